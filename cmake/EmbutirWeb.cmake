# Empacota web/ (e as fontes que vêm do npm) numa tabela comprimida com Brotli.
set(MARLUNE_WEB_DIR ${CMAKE_SOURCE_DIR}/web)
set(MARLUNE_NPM_DIR ${CMAKE_SOURCE_DIR}/node_modules)

pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
if(CMAKE_CROSSCOMPILING)
  marlune_estatico(BROTLI)
  # A ferramenta roda nesta máquina: é compilada pelo compilador dela.
  marlune_ferramenta_nativa(marlune-embutir ${CMAKE_CURRENT_LIST_DIR}/ferramentas/embutir.cpp -lbrotlienc)
  set(_embutir ${MARLUNE_FERRAMENTA_marlune-embutir})
else()
  add_executable(marlune-embutir ${CMAKE_CURRENT_LIST_DIR}/ferramentas/embutir.cpp)
  target_link_libraries(marlune-embutir PRIVATE PkgConfig::BROTLI)
  set(_embutir marlune-embutir)
endif()

# chave no site => arquivo de origem
set(_fontes
  "/fonts/onest-latin.woff2=${MARLUNE_NPM_DIR}/@fontsource-variable/onest/files/onest-latin-wght-normal.woff2"
  "/fonts/onest-latin-ext.woff2=${MARLUNE_NPM_DIR}/@fontsource-variable/onest/files/onest-latin-ext-wght-normal.woff2"
  "/fonts/onest-symbols.woff2=${MARLUNE_NPM_DIR}/@fontsource-variable/onest/files/onest-symbols-wght-normal.woff2"
  "/fonts/ibm-plex-mono-400-latin.woff2=${MARLUNE_NPM_DIR}/@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-400-normal.woff2"
  "/fonts/ibm-plex-mono-400-latin-ext.woff2=${MARLUNE_NPM_DIR}/@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-ext-400-normal.woff2"
  "/fonts/ibm-plex-mono-500-latin.woff2=${MARLUNE_NPM_DIR}/@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-500-normal.woff2"
  "/fonts/ibm-plex-mono-500-latin-ext.woff2=${MARLUNE_NPM_DIR}/@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-ext-500-normal.woff2"
  "/fonts/phosphor.woff2=${MARLUNE_NPM_DIR}/@phosphor-icons/web/src/regular/Phosphor.woff2"
)
foreach(par IN LISTS _fontes)
  string(REGEX REPLACE "^[^=]*=" "" _arq "${par}")
  if(NOT EXISTS "${_arq}")
    message(FATAL_ERROR "Falta ${_arq}: rode scripts/setup (npm ci) antes de configurar")
  endif()
endforeach()

# A folha de ícones do pacote aponta para os arquivos ao lado dela; aqui ela
# passa a apontar só para o woff2 embutido.
set(_phosphor_css ${CMAKE_BINARY_DIR}/gerado/phosphor.css)
file(READ ${MARLUNE_NPM_DIR}/@phosphor-icons/web/src/regular/style.css _css)
string(REGEX REPLACE "src:[^;]*;" "src: url(\"../fonts/phosphor.woff2\") format(\"woff2\");" _css "${_css}")
file(GENERATE OUTPUT ${_phosphor_css} CONTENT "${_css}")

file(GLOB_RECURSE _web CONFIGURE_DEPENDS RELATIVE ${MARLUNE_WEB_DIR}
  ${MARLUNE_WEB_DIR}/*.html ${MARLUNE_WEB_DIR}/*.js ${MARLUNE_WEB_DIR}/*.css ${MARLUNE_WEB_DIR}/*.svg ${MARLUNE_WEB_DIR}/*.png)
set(_pares)
set(_deps)
foreach(rel IN LISTS _web)
  list(APPEND _pares "/${rel}=${MARLUNE_WEB_DIR}/${rel}")
  list(APPEND _deps "${MARLUNE_WEB_DIR}/${rel}")
endforeach()
list(APPEND _pares "/css/phosphor.css=${_phosphor_css}" ${_fontes})
list(APPEND _deps ${_phosphor_css})
foreach(par IN LISTS _fontes)
  string(REGEX REPLACE "^[^=]*=" "" _arq "${par}")
  list(APPEND _deps "${_arq}")
endforeach()

set(_lista ${CMAKE_BINARY_DIR}/gerado/embutidos.lista)
string(REPLACE ";" "\n" _conteudo "${_pares}")
file(GENERATE OUTPUT ${_lista} CONTENT "${_conteudo}\n")
set(MARLUNE_EMBUTIDOS_CPP ${CMAKE_BINARY_DIR}/gerado/embutidos.cpp)
add_custom_command(
  OUTPUT ${MARLUNE_EMBUTIDOS_CPP}
  COMMAND ${_embutir} ${_lista} ${MARLUNE_EMBUTIDOS_CPP}
  DEPENDS ${_embutir} ${_lista} ${_deps}
  COMMENT "Embutindo a interface (Brotli)")
add_custom_target(marlune_embutidos_gerados DEPENDS ${MARLUNE_EMBUTIDOS_CPP})
