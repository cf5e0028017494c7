#!/usr/bin/python3
"""Espera, pela árvore de acessibilidade (AT-SPI), o título da tela de entrada
dentro do processo dado: é o que a página desenha depois de app_info e
auth_status, sem WebDriver (o build de release não aceita automação).
    tela_de_entrada.py PID [SEGUNDOS]"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

TITULO = "Entrar na Marlune"


def achar(no, profundidade=0):
    if no is None or profundidade > 60:
        return False
    try:
        if no.get_role() == Atspi.Role.HEADING and no.get_name() == TITULO:
            return True
        filhos = no.get_child_count()
    except gi.repository.GLib.Error:
        return False
    return any(achar(no.get_child_at_index(i), profundidade + 1) for i in range(filhos))


def main():
    pid = int(sys.argv[1])
    prazo = time.monotonic() + (float(sys.argv[2]) if len(sys.argv) > 2 else 40)
    Atspi.init()
    while time.monotonic() < prazo:
        area = Atspi.get_desktop(0)
        for i in range(area.get_child_count()):
            app = area.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == pid and achar(app):
                    print(f"tela de entrada: \"{TITULO}\" na árvore do processo {pid}")
                    return 0
            except gi.repository.GLib.Error:
                continue
        time.sleep(0.5)
    print(f"tela de entrada: \"{TITULO}\" não apareceu no processo {pid}", file=sys.stderr)
    return 1


sys.exit(main())
