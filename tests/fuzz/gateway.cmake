# Regras de endereço, teste de expiração e leitor de Guardado (um alvo, três modos).
marlune_fuzz(NOME gateway
  ALVO alvo_gateway.cpp
  FONTES ${PROJECT_SOURCE_DIR}/src/rede/api_regras.cpp ${PROJECT_SOURCE_DIR}/src/comum/json_limite.cpp ${PROJECT_SOURCE_DIR}/src/sessao/guardado.cpp ${MARLUNE_FONTES_URL}
  LIBS -lidn2)
