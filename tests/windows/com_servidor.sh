#!/usr/bin/env bash
# Sobe o servidor de loopback nativo e roda o teste do Windows sob o Wine
# contra ele. uso: com_servidor.sh SERVIDOR_NATIVO WINE TESTE.exe [args]
set -euo pipefail
servidor="$1" wine="$2"
shift 2
[ -x "$servidor" ] || { echo "falta $servidor: construa o preset dev antes (scripts/test faz isso)" >&2; exit 1; }
saida="$(mktemp)"
exec 3> >("$servidor" > "$saida")
trap 'exec 3>&-; rm -f "$saida"' EXIT
for _ in $(seq 100); do grep -q '^ca ' "$saida" && break; sleep 0.1; done
grep -q '^ca ' "$saida" || { echo "o servidor de loopback não subiu" >&2; exit 1; }
MARLUNE_TESTE_PORTA="$(sed -n 's/^porta //p' "$saida")"
MARLUNE_TESTE_FECHADA="$(sed -n 's/^fechada //p' "$saida")"
# O Wine vê a raiz do Linux no drive Z:.
MARLUNE_TESTE_CA="Z:$(sed -n 's/^ca //p' "$saida")"
export MARLUNE_TESTE_PORTA MARLUNE_TESTE_FECHADA MARLUNE_TESTE_CA
"$wine" "$@"
