#!/usr/bin/env bash
# Uma instância por pessoa, sob o Wine: a segunda partida sai com 0 e a
# primeira é avisada (e então sai, no alvo do teste); e o reinício.
# uso: uma_instancia.sh WINE ALVO.exe
set -uo pipefail
wine="$1" alvo="$2"
pasta="$(mktemp -d)"
trap 'kill "$primeira" 2>/dev/null; rm -rf "$pasta"' EXIT
"$wine" "$alvo" > "$pasta/primeira.txt" 2>&1 &
primeira=$!
for _ in $(seq 600); do
  grep -q primeira "$pasta/primeira.txt" && break
  kill -0 "$primeira" 2>/dev/null || break
  sleep 0.1
done
grep -q primeira "$pasta/primeira.txt" || { echo "[instancia] a primeira não ficou com a instância:" >&2; cat "$pasta/primeira.txt" >&2; exit 1; }

"$wine" "$alvo" > "$pasta/segunda.txt" 2>&1
codigo=$?
[ "$codigo" -eq 0 ] || { echo "[instancia] a segunda saiu com $codigo" >&2; exit 1; }
grep -q segunda "$pasta/segunda.txt" || { echo "[instancia] a segunda também ficou com a instância:" >&2; cat "$pasta/segunda.txt" >&2; exit 1; }

wait "$primeira"
codigo=$?
grep -q avisada "$pasta/primeira.txt" || { echo "[instancia] a primeira não foi avisada:" >&2; cat "$pasta/primeira.txt" >&2; exit 1; }
[ "$codigo" -eq 0 ] || { echo "[instancia] a primeira saiu com $codigo" >&2; exit 1; }
echo "[instancia] segunda partida ok"

# O reinício: o processo novo nasce antes de o velho soltar a instância, e
# mesmo assim fica com ela (senão a atualização fecharia o programa).
"$wine" "$alvo" relancar "Z:$pasta/reinicio.txt" || { echo "[instancia] o relançamento falhou" >&2; exit 1; }
wineserver -w
[ "$(tr -d '\r' < "$pasta/reinicio.txt" 2>/dev/null)" = "primeira" ] || {
  echo "[instancia] o processo do reinício não ficou com a instância: $(cat "$pasta/reinicio.txt" 2>/dev/null)" >&2
  exit 1
}
echo "[instancia] reinício ok"
