#!/usr/bin/env bash
# Um tinyproxy e um servidor HTTP com o script de configuração automática
# (proxy.pac, que manda tudo para o tinyproxy, menos direto.empresa.example), em
# loopback, enquanto o programa roda. uso: com_proxy.sh PROGRAMA [ARGUMENTOS...]
# Exporta MARLUNE_TESTE_PROXY_PORTA, MARLUNE_TESTE_PROXY_LOG (caminho visto
# pelo Wine), MARLUNE_TESTE_PAC (endereço do script) e MARLUNE_TESTE_MUDO (a
# porta de um servidor que aceita conexões e nunca responde).
set -euo pipefail
command -v tinyproxy > /dev/null || { echo "falta o tinyproxy (scripts/setup o instala)" >&2; exit 1; }
pasta="$(mktemp -d /tmp/marlune-proxy-windows-XXXXXX)"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$pasta"' EXIT

porta="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
cat > "$pasta/tinyproxy.conf" << FIM
Port $porta
Listen 127.0.0.1
Timeout 30
LogFile "$pasta/tinyproxy.log"
LogLevel Connect
MaxClients 50
Allow 127.0.0.1
FIM
tinyproxy -d -c "$pasta/tinyproxy.conf" > "$pasta/tinyproxy.txt" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  (exec 3<> "/dev/tcp/127.0.0.1/$porta") 2> /dev/null && break
  sleep 0.05
done

mkdir "$pasta/pac"
cat > "$pasta/pac/proxy.pac" << FIM
function FindProxyForURL(url, host) {
  if (host == "direto.empresa.example") return "DIRECT";
  return "PROXY 127.0.0.1:$porta; DIRECT";
}
FIM
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$pasta/pac" > "$pasta/pac.txt" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q ' port [0-9]' "$pasta/pac.txt" && break; sleep 0.05; done
porta_pac="$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$pasta/pac.txt" | head -n 1)"
[ -n "$porta_pac" ] || { echo "o servidor do proxy.pac não subiu" >&2; exit 1; }

# Um servidor de script que aceita a conexão e nunca responde.
python3 -u -c 'import socket, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(50); print(s.getsockname()[1])
while True: time.sleep(60)' > "$pasta/mudo.txt" &
pids+=($!)
for _ in $(seq 100); do [ -s "$pasta/mudo.txt" ] && break; sleep 0.05; done
porta_mudo="$(head -n 1 "$pasta/mudo.txt")"
[ -n "$porta_mudo" ] || { echo "o servidor mudo não subiu" >&2; exit 1; }

unset http_proxy https_proxy all_proxy no_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY NO_PROXY
export MARLUNE_TESTE_PROXY_PORTA="$porta" MARLUNE_TESTE_PROXY_LOG="Z:$pasta/tinyproxy.log"
export MARLUNE_TESTE_PAC="http://127.0.0.1:$porta_pac/proxy.pac" MARLUNE_TESTE_MUDO="$porta_mudo"
"$@"
