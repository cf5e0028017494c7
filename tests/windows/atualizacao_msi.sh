#!/usr/bin/env bash
# A atualização do Windows contra o serviço de desenvolvimento de verdade:
# assina o .msi novo como uma versão sai (scripts/assinar-pacote), serve por
# marlune-servico --atualizacoes e roda o teste do instalador sob o Wine.
# uso: atualizacao_msi.sh SERVICO WINE TESTE.exe MSI_NOVO CODIGO_ATUALIZACAO
set -euo pipefail
servico="$1" wine="$2" teste="$3" msi="$4" codigo="$5"
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
[ -x "$servico" ] || { echo "falta $servico: construa o preset dev antes (scripts/test faz isso)" >&2; exit 1; }
pasta="$(mktemp -d)"
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$pasta"' EXIT
mkdir -p "$pasta/atualizacoes" "$pasta/dados"

minisign -G -W -p "$pasta/chave.pub" -s "$pasta/chave.key" > /dev/null
"$servico" --dados "$pasta/dados" --atualizacoes "$pasta/atualizacoes" --porta 0 --porta-vandro 0 \
  > "$pasta/servico.log" 2>&1 &
pid=$!
porta=""
for _ in $(seq 200); do
  porta="$(sed -n 's|.*ouvindo em https://127.0.0.1:\([0-9]*\).*|\1|p' "$pasta/servico.log" | head -1)"
  [ -n "$porta" ] && break
  sleep 0.1
done
[ -n "$porta" ] || { cat "$pasta/servico.log" >&2; echo "o marlune-servico não subiu" >&2; exit 1; }

"$raiz/scripts/assinar-pacote" -k "$pasta/chave.key" -a "$msi" -v 0.3.0 -p windows-x86_64 \
  -u "https://localhost:$porta/download" -o "$pasta/atualizacoes" < /dev/null > /dev/null

export MARLUNE_TESTE_MANIFESTO="https://localhost:$porta/download/latest.json"
export MARLUNE_TESTE_CHAVE="$(base64 -w0 "$pasta/chave.pub")"
export MARLUNE_TESTE_CA="Z:$pasta/dados/ca.pem"
export MARLUNE_TESTE_CODIGO_ATUALIZACAO="$codigo"
# Cada rodada instala num prefixo do Wine só dela, copiado do preparado.
if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
  cp -a "$WINEPREFIX" "$pasta/wine"
fi
export WINEPREFIX="$pasta/wine"
"$wine" "$teste"
# O msiexec pode ainda estar terminando: o prefixo só sai depois dele.
wineserver -w || true
