# Leitores da atualização automática: manifesto e versões; assinatura minisign e pacote.
marlune_fuzz(NOME atualizacao_manifesto ALVO alvo_atualizacao_manifesto.cpp
             FONTES ${PROJECT_SOURCE_DIR}/src/atualizacao/manifesto.cpp ${PROJECT_SOURCE_DIR}/src/atualizacao/versao_semantica.cpp)
marlune_fuzz(NOME atualizacao_assinatura ALVO alvo_atualizacao_assinatura.cpp
             FONTES ${PROJECT_SOURCE_DIR}/src/atualizacao/minisign.cpp ${PROJECT_SOURCE_DIR}/src/atualizacao/pacote.cpp
             LIBS -lsodium -lz)
foreach(_t IN ITEMS fuzz_atualizacao_manifesto fuzz_atualizacao_assinatura)
  if(TEST ${_t})
    set_tests_properties(${_t} PROPERTIES LABELS "fuzz;atualizacao")
  endif()
endforeach()
