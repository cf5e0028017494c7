# Integração com o desktop e o pacote .deb: o que `cmake --install` põe no
# sistema e o que o CPack empacota. Os PNGs do ícone saem do SVG neste build.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(_pacote ${CMAKE_SOURCE_DIR}/pacote)
set(_saida ${CMAKE_BINARY_DIR}/pacote)
set(_id ${MARLUNE_APP_ID})

# A data da versão é a do commit (a mesma em qualquer máquina que construa).
execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%cs
                OUTPUT_VARIABLE MARLUNE_DATA_VERSAO OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%cD
                OUTPUT_VARIABLE _data_changelog OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT MARLUNE_DATA_VERSAO)
  string(TIMESTAMP MARLUNE_DATA_VERSAO "%Y-%m-%d" UTC)
  string(TIMESTAMP _data_changelog "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
set(MARLUNE_PAGINA "${MARLUNE_API_URL}")
string(REGEX REPLACE "^https://([^/:]+).*$" "\\1" _host "${MARLUNE_API_URL}")

configure_file(${_pacote}/marlune.desktop.in ${_saida}/${_id}.desktop @ONLY)
configure_file(${_pacote}/marlune.metainfo.xml.in ${_saida}/${_id}.metainfo.xml @ONLY)
configure_file(${_pacote}/marlune.1.in ${_saida}/marlune.1 @ONLY)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)
set(MARLUNE_TAMANHOS_ICONE 16 24 32 48 64 128 256 512)
set(_gerados)
foreach(t IN LISTS MARLUNE_TAMANHOS_ICONE)
  set(_png ${_saida}/icones/${t}x${t}/${_id}.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_saida}/icones/${t}x${t}
    COMMAND ${RSVG_CONVERT} -w ${t} -h ${t} -o ${_png} ${_pacote}/marlune.svg
    DEPENDS ${_pacote}/marlune.svg VERBATIM)
  list(APPEND _gerados ${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${t}x${t}/apps)
endforeach()

# gzip -n: sem data dentro, o mesmo arquivo a cada build.
add_custom_command(OUTPUT ${_saida}/marlune.1.gz
  COMMAND ${GZIP} -9nkf ${_saida}/marlune.1
  DEPENDS ${_saida}/marlune.1 VERBATIM)
file(WRITE ${_saida}/changelog
  "marlune (${PROJECT_VERSION}) stable; urgency=medium\n\n"
  "  * Versão ${PROJECT_VERSION}.\n\n"
  " -- Marlune <marlune@${_host}>  ${_data_changelog}\n")
add_custom_command(OUTPUT ${_saida}/changelog.gz
  COMMAND ${GZIP} -9nkf ${_saida}/changelog
  DEPENDS ${_saida}/changelog VERBATIM)
add_custom_target(marlune_pacote_arquivos ALL DEPENDS ${_gerados} ${_saida}/marlune.1.gz ${_saida}/changelog.gz)

install(TARGETS marlune RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_saida}/${_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_saida}/${_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_pacote}/marlune.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${_id}.svg)
install(FILES ${_saida}/marlune.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_pacote}/copyright ${_saida}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/marlune)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marlune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cliente de desktop da Marlune, pedidos e orquestração")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Abra, acompanhe e aprove pedidos aos times da empresa, e configure os\nespaços (catálogo, regras, prazos e papéis), numa janela própria que\nguarda a sessão no chaveiro do sistema.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Marlune <marlune@${_host}>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MARLUNE_API_URL})
# Depends sai das bibliotecas que o executável usa, nunca escrito à mão.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/pacotes)
include(CPack)
