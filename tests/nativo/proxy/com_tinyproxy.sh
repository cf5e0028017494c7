#!/usr/bin/env bash
# Roda um programa com um tinyproxy de verdade em loopback, numa porta livre.
# uso: com_tinyproxy.sh [--senha USUARIO:SENHA [--credenciais]] [--gsettings] [--fora-do-ar] -- PROGRAMA [ARGUMENTOS...]
# Exporta MARLUNE_TESTE_PROXY (http://127.0.0.1:PORTA) e MARLUNE_TESTE_PROXY_LOG.
# Com --gsettings, o proxy vai nas configurações do GNOME (backend keyfile numa
# pasta própria), e não nas variáveis de ambiente; com --credenciais, o usuário e
# a senha vão no endereço do proxy; com --fora-do-ar, ninguém escuta na porta.
set -euo pipefail
senha="" gsettings=0 credenciais=0 fora=0
while [ "$1" != "--" ]; do
  case "$1" in
    --senha) senha="$2"; shift 2 ;;
    --gsettings) gsettings=1; shift ;;
    --credenciais) credenciais=1; shift ;;
    --fora-do-ar) fora=1; shift ;;
    *) echo "opção desconhecida: $1" >&2; exit 2 ;;
  esac
done
shift
pasta="$(mktemp -d /tmp/marlune-proxy-XXXXXX)"
porta="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
{
  echo "Port $porta"
  echo "Listen 127.0.0.1"
  echo "Timeout 30"
  echo "LogFile \"$pasta/tinyproxy.log\""
  echo "LogLevel Info"
  echo "MaxClients 50"
  echo "Allow 127.0.0.1"
  [ -n "$senha" ] && echo "BasicAuth ${senha%%:*} ${senha#*:}"
} > "$pasta/tinyproxy.conf"
pid=""
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; wait 2>/dev/null; rm -rf "$pasta"' EXIT
if [ "$fora" = 0 ]; then
  tinyproxy -d -c "$pasta/tinyproxy.conf" > "$pasta/saida.txt" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$porta") 2>/dev/null && break
    sleep 0.05
  done
fi
export MARLUNE_TESTE_PROXY="http://127.0.0.1:$porta" MARLUNE_TESTE_PROXY_LOG="$pasta/tinyproxy.log"
unset http_proxy https_proxy all_proxy no_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY NO_PROXY
if [ "$gsettings" = 1 ]; then
  export GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME="$pasta/config" XDG_CURRENT_DESKTOP=GNOME
  gsettings set org.gnome.system.proxy mode manual
  gsettings set org.gnome.system.proxy.https host 127.0.0.1
  gsettings set org.gnome.system.proxy.https port "$porta"
  gsettings set org.gnome.system.proxy ignore-hosts "['<-loopback>']"
else
  endereco="$MARLUNE_TESTE_PROXY"
  [ "$credenciais" = 1 ] && endereco="http://$senha@127.0.0.1:$porta"
  export https_proxy="$endereco" no_proxy="<-loopback>"
fi
"$@"
