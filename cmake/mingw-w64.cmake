# Compilação cruzada para Windows x86_64 com o mingw-w64 do Debian (threads
# posix, para std::thread e std::jthread). Tudo estático: o .exe anda sozinho.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_host x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_host}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_host}-g++-posix)
set(CMAKE_RC_COMPILER ${_host}-windres)
set(CMAKE_AR ${_host}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_host}-ranlib CACHE FILEPATH "")

# As bibliotecas de terceiros feitas por scripts/dependencias-windows.
if(NOT MARLUNE_DEPS_WINDOWS)
  if(DEFINED ENV{MARLUNE_DEPS_WINDOWS})
    set(MARLUNE_DEPS_WINDOWS "$ENV{MARLUNE_DEPS_WINDOWS}/prefixo")
  else()
    set(MARLUNE_DEPS_WINDOWS "${CMAKE_CURRENT_LIST_DIR}/../build/deps-windows/prefixo")
  endif()
endif()
get_filename_component(MARLUNE_DEPS_WINDOWS "${MARLUNE_DEPS_WINDOWS}" ABSOLUTE)
set(MARLUNE_DEPS_WINDOWS "${MARLUNE_DEPS_WINDOWS}" CACHE PATH "Prefixo das bibliotecas do Windows")

set(CMAKE_FIND_ROOT_PATH ${MARLUNE_DEPS_WINDOWS} /usr/${_host})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# A zlib do Debian vem estática e de importação: só a estática serve.
set(ZLIB_USE_STATIC_LIBS ON)

set(ENV{PKG_CONFIG_LIBDIR} "${MARLUNE_DEPS_WINDOWS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_USE_STATIC_LIBS ON)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
find_program(_wine NAMES wine64 wine PATHS /usr/lib/wine)
if(_wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${_wine})
endif()
