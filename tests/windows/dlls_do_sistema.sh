#!/usr/bin/env bash
# O .exe anda sozinho: só pede DLLs que todo Windows tem. Uma biblioteca
# ligada pela importação (zlib1.dll, libcurl.dll...) quebraria na máquina da pessoa.
# uso: dlls_do_sistema.sh OBJDUMP EXE
set -euo pipefail
objdump="$1" exe="$2"
sistema=" advapi32.dll bcrypt.dll crypt32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll shell32.dll shlwapi.dll user32.dll winhttp.dll ws2_32.dll "
dlls="$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)"
[ -n "$dlls" ] || { echo "[dlls] nenhuma DLL listada em $exe" >&2; exit 1; }
falha=0
for d in $dlls; do
  case "$sistema" in
    *" $d "*) ;;
    *) echo "[dlls] $exe pede $d, que não é do sistema" >&2; falha=1 ;;
  esac
done
[ "$falha" -eq 0 ] && echo "[dlls] ok: $(echo $dlls)"
exit "$falha"
