# Peças do build cruzado para Windows que o build do Linux não precisa.

# A plataforma do CMake prefere as bibliotecas de importação (.dll.a); aqui só
# as estáticas servem, senão o .exe passa a pedir DLLs (zlib1.dll) que o
# Windows não tem.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# nlohmann/json só tem cabeçalhos: usa os do Debian, numa pasta que traz só eles
# (/usr/include inteiro misturaria os cabeçalhos da glibc com os do mingw).
set(_json ${CMAKE_BINARY_DIR}/terceiros/include)
file(MAKE_DIRECTORY ${_json})
if(NOT EXISTS ${_json}/nlohmann)
  file(CREATE_LINK /usr/include/nlohmann ${_json}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_json})

if(NOT EXISTS ${MARLUNE_DEPS_WINDOWS}/.prontos/curl)
  message(FATAL_ERROR "Faltam as bibliotecas do Windows em ${MARLUNE_DEPS_WINDOWS}: rode scripts/dependencias-windows")
endif()

# Tudo estático: o alvo do pkg-config ganha as dependências privadas (Libs.private).
function(marlune_estatico prefixo)
  set_property(TARGET PkgConfig::${prefixo} APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${${prefixo}_STATIC_LIBRARIES})
  set_property(TARGET PkgConfig::${prefixo} APPEND PROPERTY INTERFACE_LINK_DIRECTORIES ${${prefixo}_STATIC_LIBRARY_DIRS})
  set_property(TARGET PkgConfig::${prefixo} APPEND PROPERTY INTERFACE_COMPILE_OPTIONS ${${prefixo}_STATIC_CFLAGS_OTHER})
endfunction()

# Uma ferramenta do build, que roda nesta máquina: compilada pelo compilador
# dela, fora do CMake cruzado. O caminho fica em MARLUNE_FERRAMENTA_<nome>.
find_program(MARLUNE_CXX_NATIVO NAMES c++ g++ REQUIRED)
function(marlune_ferramenta_nativa nome fonte)
  set(_saida ${CMAKE_BINARY_DIR}/ferramentas/${nome})
  add_custom_command(OUTPUT ${_saida}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/ferramentas
    COMMAND ${MARLUNE_CXX_NATIVO} -std=c++20 -O2 ${fonte} -o ${_saida} ${ARGN}
    DEPENDS ${fonte} VERBATIM)
  add_custom_target(${nome}_nativa DEPENDS ${_saida})
  set(MARLUNE_FERRAMENTA_${nome} ${_saida} PARENT_SCOPE)
endfunction()

# O SDK da visão web do sistema (cabeçalhos e carregador), que scripts/setup
# baixa pelo cliente do NuGet na versão de cmake/webview2/webview2.csproj.
# Sem ele o marlune.exe sai sem janela e diz isso ao iniciar.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/webview2/webview2.csproj _wv2 REGEX "Microsoft.Web.WebView2")
string(REGEX MATCH "\\[([0-9.]+)\\]" _wv2 "${_wv2}")
set(MARLUNE_WEBVIEW2_VERSAO ${CMAKE_MATCH_1})
if(DEFINED ENV{XDG_CACHE_HOME})
  set(_cache $ENV{XDG_CACHE_HOME})
else()
  set(_cache $ENV{HOME}/.cache)
endif()
set(MARLUNE_WEBVIEW2_SDK "${_cache}/marlune/nuget/microsoft.web.webview2/${MARLUNE_WEBVIEW2_VERSAO}/build/native"
    CACHE PATH "A pasta build/native do pacote Microsoft.Web.WebView2")
if(EXISTS ${MARLUNE_WEBVIEW2_SDK}/include/WebView2.h AND EXISTS ${MARLUNE_WEBVIEW2_SDK}/x64/WebView2Loader.dll)
  set(MARLUNE_JANELA_WINDOWS ON)
  # O cabeçalho inclui "EventToken.h"; o mingw-w64 o tem em minúsculas.
  set(_compat ${CMAKE_BINARY_DIR}/terceiros/webview2)
  file(MAKE_DIRECTORY ${_compat})
  find_file(MARLUNE_EVENTTOKEN_H eventtoken.h REQUIRED)
  file(CREATE_LINK ${MARLUNE_EVENTTOKEN_H} ${_compat}/EventToken.h SYMBOLIC)
  add_library(marlune_webview2_sdk INTERFACE IMPORTED)
  set_target_properties(marlune_webview2_sdk PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_compat};${MARLUNE_WEBVIEW2_SDK}/include"
    INTERFACE_COMPILE_OPTIONS "-Wno-unknown-pragmas")
  # O carregador do SDK é uma biblioteca do MSVC que o mingw não liga: vai a
  # DLL, ao lado do .exe e no .msi, carregada pelo caminho do .exe.
  set(MARLUNE_WEBVIEW2_CARREGADOR ${MARLUNE_WEBVIEW2_SDK}/x64/WebView2Loader.dll)
else()
  set(MARLUNE_JANELA_WINDOWS OFF)
  message(WARNING "Sem o SDK Microsoft.Web.WebView2 ${MARLUNE_WEBVIEW2_VERSAO} em ${MARLUNE_WEBVIEW2_SDK}: "
                  "o marlune.exe sai sem janela (scripts/setup o baixa quando há o dotnet)")
endif()
