#!/usr/bin/env bash
# O marlune.exe de verdade numa máquina sem a visão web (o Wine não a tem):
# sai com 1 (não com um código de queda), diz a razão na saída de erro e
# deixa a mesma linha em %LOCALAPPDATA%\Marlune\marlune.log.
# uso: sem_visao_web.sh REGEX WINE marlune.exe
set -uo pipefail
padrao="$1"
shift
registro_de() { find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/Marlune/marlune.log' 2>/dev/null | head -1; }
antes="$(registro_de)"
[ -z "$antes" ] || rm -f "$antes"
MARLUNE_SEM_AVISOS=1 bash "$(dirname "$0")/saida_esperada.sh" 1 "$padrao" "$@" || exit 1
registro="$(registro_de)"
[ -n "$registro" ] || { echo "[registro] marlune.log não foi escrito" >&2; exit 1; }
grep -Eq "$padrao" "$registro" || { echo "[registro] marlune.log não tem a linha:" >&2; cat "$registro" >&2; exit 1; }
echo "[registro] ok: $registro"
