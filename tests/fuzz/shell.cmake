# A regra de abrir_link e a conferência dos endereços base.
marlune_fuzz(NOME link ALVO alvo_link.cpp
  FONTES ${PROJECT_SOURCE_DIR}/src/link.cpp ${PROJECT_SOURCE_DIR}/src/enderecos.cpp ${MARLUNE_FONTES_URL}
  LIBS -lidn2)
