# Regras de endereço, teste de expiração e leitor de Guardado (um alvo, três modos).
marlune_fuzz(NOME gateway
  ALVO alvo_gateway.cpp
  FONTES ${PROJECT_SOURCE_DIR}/src/api_regras.cpp ${PROJECT_SOURCE_DIR}/src/guardado.cpp
         ${PROJECT_SOURCE_DIR}/src/url.cpp ${PROJECT_SOURCE_DIR}/src/url_host.cpp
         ${PROJECT_SOURCE_DIR}/src/url_idna.cpp
  LIBS -lidn2)
