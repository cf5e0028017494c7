# Raízes TLS embutidas: a lista pública do Debian (ca-certificates) e, só no
# build de desenvolvimento, a CA do serviço local, que o próprio serviço cria
# quando falta e troca quando é de antes da restrição a localhost. Incluído pelo
# CMakeLists do topo; também roda como script (-P).

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${PUBLICO}" _publico)
  set(_dev "")
  if(NOT "${DEV_CA}" STREQUAL "")
    if(NOT "${SERVICO}" STREQUAL "")
      # A cada build, antes de embutir: o serviço cria a CA que falta e troca uma antiga (sem a
      # restrição a localhost), como faria ao subir; assim o build e o serviço confiam na mesma.
      # Com tudo em dia, não muda nada.
      execute_process(COMMAND "${SERVICO}" --dados "${DADOS}" --preparar-certificados RESULT_VARIABLE _r OUTPUT_QUIET)
      if(NOT _r EQUAL 0 OR NOT EXISTS "${DEV_CA}")
        message(FATAL_ERROR "O serviço local não preparou a CA de desenvolvimento em ${DEV_CA}")
      endif()
    elseif(NOT EXISTS "${DEV_CA}" AND CRUZADO)
      # O build para Windows não tem o serviço: sem a CA dele, só as raízes públicas.
      message(STATUS "Sem a CA de desenvolvimento em ${DEV_CA}: só as raízes públicas")
    elseif(NOT EXISTS "${DEV_CA}")
      message(FATAL_ERROR "A CA de desenvolvimento ${DEV_CA} não existe e este build não cria o serviço local: construa o preset dev antes")
    endif()
    if(EXISTS "${DEV_CA}")
      file(READ "${DEV_CA}" _dev)
    endif()
  endif()
  foreach(_t IN ITEMS "${_publico}" "${_dev}")
    string(FIND "${_t}" ")RAIZ\"" _pos)
    if(NOT _pos EQUAL -1)
      message(FATAL_ERROR "Texto PEM inesperado: contém o delimitador do literal")
    endif()
  endforeach()
  file(WRITE "${SAIDA}.tmp"
    "// Gerado por cmake/Raizes.cmake; não editar.\n#include <string_view>\n"
    "namespace marlune::tls {\n"
    "std::string_view pem_publico() {\n  static constexpr char t[] = R\"RAIZ(${_publico})RAIZ\";\n  return {t, sizeof t - 1};\n}\n"
    "std::string_view pem_desenvolvimento() {\n  static constexpr char t[] = R\"RAIZ(${_dev})RAIZ\";\n  return {t, sizeof t - 1};\n}\n"
    "}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${SAIDA}.tmp" "${SAIDA}")
  file(REMOVE "${SAIDA}.tmp")
  return()
endif()

set(MARLUNE_RAIZES_PUBLICAS "/etc/ssl/certs/ca-certificates.crt" CACHE FILEPATH "Lista pública de raízes (ca-certificates)")
if(NOT EXISTS "${MARLUNE_RAIZES_PUBLICAS}")
  message(FATAL_ERROR "Falta ${MARLUNE_RAIZES_PUBLICAS} (pacote ca-certificates)")
endif()
set(MARLUNE_RAIZES_CPP ${CMAKE_BINARY_DIR}/gerado/raizes.cpp)

set(_dev_ca "")
set(_servico "")
set(_depende "")
if(MARLUNE_DEBUG)
  set(_dev_ca "${MARLUNE_DEV_CA}")
  # Os builds com sanitizer (só testes) vêm depois do dev, que já deixou a CA no lugar.
  if(MARLUNE_SERVICO AND NOT MARLUNE_SANITIZER AND EXISTS ${CMAKE_SOURCE_DIR}/servico/CMakeLists.txt)
    set(_servico "$<TARGET_FILE:marlune-servico>")
    set(_depende marlune-servico)
  endif()
endif()

# Roda a cada build (é barato) para pegar uma CA recriada pelo serviço; só
# reescreve o arquivo gerado quando o conteúdo muda.
add_custom_target(marlune_raizes_geradas
  COMMAND ${CMAKE_COMMAND} -DPUBLICO=${MARLUNE_RAIZES_PUBLICAS} -DDEV_CA=${_dev_ca} -DDADOS=${MARLUNE_DEV_DADOS}
          -DSERVICO=${_servico} -DSAIDA=${MARLUNE_RAIZES_CPP} -DCRUZADO=${CMAKE_CROSSCOMPILING} -P ${CMAKE_CURRENT_LIST_DIR}/Raizes.cmake
  BYPRODUCTS ${MARLUNE_RAIZES_CPP}
  COMMENT "Raízes TLS embutidas"
  VERBATIM)
if(_depende)
  add_dependencies(marlune_raizes_geradas ${_depende})
endif()
