# Instalador .msi por usuário, montado pelo wixl (msitools) a partir de
# pacote/windows/marlune.wxs. Só entra no build para Windows.

# O código de atualização liga todas as versões do produto: trocá-lo depois da
# primeira entrega faz a versão nova instalar ao lado da velha.
set(MARLUNE_CODIGO_ATUALIZACAO "F3BFAE4E-AEEA-49D1-A57F-E4F813C042D0" CACHE STRING
    "Código de atualização do .msi (o mesmo em todas as versões)")
set(MARLUNE_ICONE_WINDOWS "" CACHE FILEPATH "Ícone .ico do instalador e do atalho (vazio: o de pacote/marlune.svg)")

find_program(WIXL wixl REQUIRED)

# O regex do CMake não tem {n}.
string(REPEAT "[0-9A-Fa-f]" 4 _h4)
if(NOT MARLUNE_CODIGO_ATUALIZACAO MATCHES "^${_h4}${_h4}-${_h4}-${_h4}-${_h4}-${_h4}${_h4}${_h4}$")
  message(FATAL_ERROR "MARLUNE_CODIGO_ATUALIZACAO não é um GUID: '${MARLUNE_CODIGO_ATUALIZACAO}'")
endif()
if(MARLUNE_ICONE_WINDOWS AND NOT EXISTS "${MARLUNE_ICONE_WINDOWS}")
  message(FATAL_ERROR "MARLUNE_ICONE_WINDOWS não existe: ${MARLUNE_ICONE_WINDOWS}")
endif()

set(_marlune_wxs ${CMAKE_SOURCE_DIR}/pacote/windows/marlune.wxs)

# Sem um .ico dado, o do SVG do produto, em todos os tamanhos que o Windows usa.
if(NOT MARLUNE_ICONE_WINDOWS)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  find_program(MAGICK_CONVERT convert REQUIRED)
  set(_pngs)
  set(_icone_pasta ${CMAKE_BINARY_DIR}/icone)
  foreach(t 16 24 32 48 64 256)
    add_custom_command(OUTPUT ${_icone_pasta}/${t}.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_icone_pasta}
      COMMAND ${RSVG_CONVERT} -w ${t} -h ${t} -o ${_icone_pasta}/${t}.png ${CMAKE_SOURCE_DIR}/pacote/marlune.svg
      DEPENDS ${CMAKE_SOURCE_DIR}/pacote/marlune.svg VERBATIM)
    list(APPEND _pngs ${_icone_pasta}/${t}.png)
  endforeach()
  add_custom_command(OUTPUT ${_icone_pasta}/marlune.ico
    COMMAND ${MAGICK_CONVERT} ${_pngs} ${_icone_pasta}/marlune.ico
    DEPENDS ${_pngs} VERBATIM)
  set(MARLUNE_ICONE_WINDOWS ${_icone_pasta}/marlune.ico)
endif()
add_custom_target(marlune_icone DEPENDS ${MARLUNE_ICONE_WINDOWS})

# O ícone, o manifesto e a versão no próprio .exe (o que o Explorer mostra em Propriedades).
enable_language(RC)
configure_file(${CMAKE_SOURCE_DIR}/pacote/windows/marlune.rc.in ${CMAKE_BINARY_DIR}/gerado/marlune.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/gerado/marlune.rc PROPERTIES
  OBJECT_DEPENDS "${MARLUNE_ICONE_WINDOWS};${CMAKE_SOURCE_DIR}/pacote/windows/marlune.manifest")
target_sources(marlune PRIVATE ${CMAKE_BINARY_DIR}/gerado/marlune.rc)
add_dependencies(marlune marlune_icone)

# Um .msi do executável de `marlune` com a versão dada, pelo alvo `alvo` (em ALL).
function(marlune_msi_versao alvo versao saida)
  # O Windows Installer só compara três campos, e o primeiro e o segundo até 255.
  if(NOT versao MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$"
     OR CMAKE_MATCH_1 GREATER 255 OR CMAKE_MATCH_2 GREATER 255 OR CMAKE_MATCH_3 GREATER 65535)
    message(FATAL_ERROR "versão do .msi inválida: '${versao}' (esperado X.Y.Z, X e Y até 255, Z até 65535)")
  endif()
  # O wixl só acha arquivos a partir da pasta em que roda: cada .msi monta a sua.
  set(_pasta ${CMAKE_BINARY_DIR}/msi/${alvo})
  file(MAKE_DIRECTORY ${_pasta})
  set(_icone)
  set(_copiar_icone)
  if(MARLUNE_ICONE_WINDOWS)
    set(_icone -D Icone=marlune.ico)
    set(_copiar_icone COMMAND ${CMAKE_COMMAND} -E copy ${MARLUNE_ICONE_WINDOWS} ${_pasta}/marlune.ico)
  endif()
  # Como o arquivo por usuário do Linux (install --strip): sem os símbolos das
  # bibliotecas estáticas, o .exe de release cai quase pela metade.
  set(_reduzir)
  if(NOT MARLUNE_DEBUG)
    set(_reduzir COMMAND ${CMAKE_STRIP} ${_pasta}/marlune.exe)
  endif()
  # O carregador da visão web, que o .exe só procura ao lado dele.
  set(_carregador)
  set(_copiar_carregador)
  if(MARLUNE_JANELA_WINDOWS)
    set(_carregador -D Carregador=WebView2Loader.dll)
    set(_copiar_carregador COMMAND ${CMAKE_COMMAND} -E copy ${MARLUNE_WEBVIEW2_CARREGADOR} ${_pasta}/WebView2Loader.dll)
  endif()
  add_custom_command(OUTPUT ${saida}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:marlune> ${_pasta}/marlune.exe
    ${_reduzir}
    ${_copiar_icone}
    ${_copiar_carregador}
    COMMAND ${WIXL} -a x64 -o ${saida}
            -D Versao=${versao} -D Exe=marlune.exe
            -D CodigoAtualizacao=${MARLUNE_CODIGO_ATUALIZACAO} ${_icone} ${_carregador}
            ${_marlune_wxs}
    WORKING_DIRECTORY ${_pasta}
    DEPENDS marlune ${_marlune_wxs} ${MARLUNE_ICONE_WINDOWS} ${MARLUNE_WEBVIEW2_CARREGADOR}
    COMMENT "Instalador ${saida}"
    VERBATIM)
  add_custom_target(${alvo} ALL DEPENDS ${saida})
endfunction()

marlune_msi_versao(marlune_msi ${PROJECT_VERSION}
                   ${CMAKE_BINARY_DIR}/marlune-${PROJECT_VERSION}-windows-x86_64.msi)
