# A regra de abrir_link e a conferência dos endereços base.
marlune_fuzz(NOME link ALVO alvo_link.cpp
  FONTES ${PROJECT_SOURCE_DIR}/src/shell/link.cpp ${PROJECT_SOURCE_DIR}/src/rede/enderecos.cpp ${MARLUNE_FONTES_URL}
  LIBS -lidn2)
