#!/bin/sh
# Roda o programa de teste com um barramento de sessão e um gnome-keyring só
# dele, com HOME e XDG descartáveis: primeiro destrancado sem diálogo, depois
# (só os testes ChaveiroTrancado) com o mesmo chaveiro trancado.
set -e
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
export HOME="$d" XDG_DATA_HOME="$d/dados" XDG_CONFIG_HOME="$d/config" XDG_CACHE_HOME="$d/cache" XDG_RUNTIME_DIR="$d/run"
mkdir -p "$d/run" && chmod 700 "$d/run"
dbus-run-session -- sh -c 'printf %s teste | gnome-keyring-daemon --unlock --components=secrets >/dev/null &&
  gdbus wait --session --timeout 5 org.freedesktop.secrets && exec "$@" --gtest_filter=-ChaveiroTrancado.*' sh "$@"
dbus-run-session -- sh -c 'gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1 &&
  gdbus wait --session --timeout 5 org.freedesktop.secrets && exec "$@" --gtest_filter=ChaveiroTrancado.*' sh "$@"
