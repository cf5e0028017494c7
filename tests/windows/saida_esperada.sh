#!/usr/bin/env bash
# Roda um comando e confere o código de saída e uma linha da saída de erro.
# uso: saida_esperada.sh CODIGO REGEX comando [args]
set -uo pipefail
esperado="$1" padrao="$2"
shift 2
erro="$(mktemp)"
trap 'rm -f "$erro"' EXIT
"$@" 2> "$erro" > /dev/null
codigo=$?
cat "$erro" >&2
[ "$codigo" -eq "$esperado" ] || { echo "saiu com $codigo, esperado $esperado" >&2; exit 1; }
grep -Eq "$padrao" "$erro" || { echo "nenhuma linha da saída de erro casa com: $padrao" >&2; exit 1; }
