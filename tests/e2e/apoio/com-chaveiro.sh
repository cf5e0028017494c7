#!/usr/bin/env bash
# Roda um comando numa sessão D-Bus própria, com um chaveiro (gnome-keyring)
# destrancado e um HOME descartável: o cofre de verdade, sem perguntar nada.
set -euo pipefail
if [ -z "${MARLUNE_DENTRO_DO_CHAVEIRO:-}" ]; then
  casa="$(mktemp -d /tmp/marlune-chaveiro-XXXXXX)"
  export HOME="$casa" XDG_DATA_HOME="$casa/.local/share" XDG_CACHE_HOME="$casa/.cache" XDG_CONFIG_HOME="$casa/.config"
  export XDG_RUNTIME_DIR="$casa/run"
  mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export MARLUNE_DENTRO_DO_CHAVEIRO=1
  exec dbus-run-session -- "$0" "$@"
fi
printf %s marlune-teste | gnome-keyring-daemon --unlock --components=secrets >/dev/null
gdbus wait --session --timeout 10 org.freedesktop.secrets
exec "$@"
