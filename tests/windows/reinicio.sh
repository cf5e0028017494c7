#!/usr/bin/env bash
# O reinício do Windows sob o Wine: o processo novo recebe os mesmos
# argumentos (com espaço e fora do ASCII) e o velho termina.
# uso: reinicio.sh WINE ALVO.exe
set -euo pipefail
wine="$1" alvo="$2"
pasta="$(mktemp -d)"
trap 'rm -rf "$pasta"' EXIT
minisign -G -W -p "$pasta/chave.pub" -s "$pasta/chave.key" > /dev/null
export MARLUNE_TESTE_CHAVE="$(base64 -w0 "$pasta/chave.pub")"
"$wine" "$alvo" "Z:$pasta/saida.txt" "com espaço" "ação 😀"
# O processo novo segue depois que o velho sai.
wineserver -w
esperado="$(printf 'Z:%s/saida.txt\ncom espaço\nação 😀\n' "$pasta")"
[ -f "$pasta/saida.txt" ] || { echo "[reinicio] o processo novo não rodou" >&2; exit 1; }
recebido="$(cat "$pasta/saida.txt")"
[ "$recebido" = "$esperado" ] || {
  printf '[reinicio] argumentos diferentes:\n%s\nesperado:\n%s\n' "$recebido" "$esperado" >&2
  exit 1
}
echo "[reinicio] ok"
