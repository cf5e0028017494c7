#!/usr/bin/env bash
# Roda um programa sob o Wine numa tela virtual: sem tela o Wine não tem área
# de notificação, nem janelas de nível de cima. Um servidor do Wine que ainda
# esteja de pé veio de um teste sem tela; este espera que ele saia, e depois
# espera o seu sair (a tela some com o xvfb-run).
# uso: com_tela.sh WINE PROGRAMA [ARGUMENTOS...]
set -uo pipefail
wineserver -w
xvfb-run -a -s "-screen 0 1024x768x24" "$@"
codigo=$?
wineserver -w
exit "$codigo"
