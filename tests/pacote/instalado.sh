#!/usr/bin/env bash
# O executável tirado do .deb abre sob Xvfb, numa sessão D-Bus e num HOME
# descartáveis: a janela tem a classe da entrada do desktop (o dock agrupa os
# dois), a página chega à tela de entrada e a atualização fica com o
# gerenciador de pacotes.
#   tests/pacote/instalado.sh EXECUTAVEL APP_ID CAPTURA.png
set -euo pipefail
marlune="$1"; app_id="$2"; captura="$3"
# Código de saída de dentro da tela quando o programa não achou servidor gráfico.
sem_tela=75
if [ -z "${MARLUNE_DENTRO_DA_TELA:-}" ]; then
  casa="$(mktemp -d /tmp/marlune-instalado-XXXXXX)"
  trap 'rm -rf "$casa"' EXIT
  export HOME="$casa" XDG_DATA_HOME="$casa/dados" XDG_CACHE_HOME="$casa/cache" XDG_CONFIG_HOME="$casa/config"
  export MARLUNE_DENTRO_DA_TELA=1 WEBKIT_DISABLE_DMABUF_RENDERER=1
  # Uma tela virtual que não abre é do ambiente, não do programa: tenta-se
  # uma segunda, e o que o Xvfb disse fica no relato.
  for tentativa in 1 2; do
    codigo=0
    dbus-run-session -- xvfb-run -a -e "$casa/xvfb.txt" -s "-screen 0 1600x1000x24" "$0" "$@" || codigo=$?
    [ "$codigo" = "$sem_tela" ] || exit "$codigo"
    echo "instalado: a tela virtual não abriu (tentativa $tentativa); o Xvfb disse:" >&2
    cat "$casa/xvfb.txt" >&2 || true
    ls -la /tmp/.X11-unix /tmp/.X*-lock >&2 2>/dev/null || true
    pgrep -a Xvfb >&2 || true
  done
  exit 1
fi

"$marlune" 2>"$HOME/erros.txt" &
prog=$!
trap 'kill "$prog" 2>/dev/null || true' EXIT

# A janela "Marlune" de nível mais alto com a classe do id do aplicativo (a
# janela-líder de 10x10 que o GDK cria não conta).
janela=""
for _ in $(seq 1 100); do
  janela="$(xwininfo -root -children 2>/dev/null |
    awk -v c="(\"$app_id\" \"$app_id\")" '$2 == "\"Marlune\":" && $3 " " $4 == c && $5 !~ /^10x10/ { print $1 }')"
  [ -n "$janela" ] && break
  if ! kill -0 "$prog" 2>/dev/null; then
    cat "$HOME/erros.txt" >&2
    echo "instalado: o programa saiu (tela $DISPLAY)" >&2
    grep -q "nenhum servidor gráfico disponível" "$HOME/erros.txt" && exit "$sem_tela"
    exit 1
  fi
  sleep 0.2
done
[ -n "$janela" ] || { echo "instalado: nenhuma janela Marlune com a classe $app_id" >&2; exit 1; }

# O título da tela de entrada, pela árvore de acessibilidade do processo.
/usr/bin/python3 "$(dirname "$0")/tela_de_entrada.py" "$prog" 40
# Do pacote do sistema: não se atualiza sozinho, e diz isso uma vez.
linha="[marlune] atualização: instalado pelo pacote do sistema; quem o atualiza é o gerenciador de pacotes"
[ "$(grep -cxF "$linha" "$HOME/erros.txt")" = 1 ] ||
  { cat "$HOME/erros.txt" >&2; echo "instalado: o aviso do pacote do sistema não saiu uma vez" >&2; exit 1; }
import -window "$janela" "$captura"
echo "instalado: janela $janela com a classe $app_id; captura em $captura"
