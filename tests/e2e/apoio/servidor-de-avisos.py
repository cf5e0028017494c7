#!/usr/bin/python3
"""Um servidor de notificações do freedesktop só para os testes, na sessão D-Bus
de quem o roda: grava cada Notify e CloseNotification como uma linha JSON no
arquivo dado e, a cada linha "clicar <id>" na entrada padrão, manda o
ActionInvoked da ação "default" daquele aviso, como um clique no balão.
    servidor-de-avisos.py ARQUIVO"""
import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" name="app_name" direction="in"/><arg type="u" name="replaces_id" direction="in"/>
      <arg type="s" name="app_icon" direction="in"/><arg type="s" name="summary" direction="in"/>
      <arg type="s" name="body" direction="in"/><arg type="as" name="actions" direction="in"/>
      <arg type="a{sv}" name="hints" direction="in"/><arg type="i" name="expire_timeout" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" name="id" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>"""

arquivo = open(sys.argv[1], "a", buffering=1)
conexao = None
proximo = [1]


def gravar(registro):
    arquivo.write(json.dumps(registro, ensure_ascii=False) + "\n")


def chamada(con, remetente, caminho, interface, metodo, parametros, invocacao):
    if metodo == "GetCapabilities":
        invocacao.return_value(GLib.Variant("(as)", (["actions", "body", "body-markup"],)))
    elif metodo == "GetServerInformation":
        invocacao.return_value(GLib.Variant("(ssss)", ("avisos-de-teste", "marlune", "1", "1.2")))
    elif metodo == "Notify":
        app, troca, icone, titulo, corpo, acoes, dicas, _ = parametros.unpack()
        nid = troca or proximo[0]
        if not troca:
            proximo[0] += 1
        gravar({"tipo": "notify", "id": nid, "app": app, "icone": icone, "titulo": titulo, "corpo": corpo,
                "acoes": list(acoes), "dicas": sorted(dicas.keys())})
        invocacao.return_value(GLib.Variant("(u)", (nid,)))
    elif metodo == "CloseNotification":
        (nid,) = parametros.unpack()
        gravar({"tipo": "close", "id": nid})
        con.emit_signal(None, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                        "NotificationClosed", GLib.Variant("(uu)", (nid, 3)))
        invocacao.return_value(None)


def no_barramento(con, nome):
    global conexao
    conexao = con
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    con.register_object("/org/freedesktop/Notifications", info, chamada, None, None)


def pronto(con, nome):
    print("pronto", flush=True)


def perdido(con, nome):
    print("o nome org.freedesktop.Notifications já tem dono", file=sys.stderr, flush=True)
    laco.quit()


def entrada(canal, condicao):
    linha = sys.stdin.readline()
    if not linha:
        laco.quit()
        return False
    partes = linha.split()
    if len(partes) == 2 and partes[0] == "clicar" and conexao:
        conexao.emit_signal(None, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                            "ActionInvoked", GLib.Variant("(us)", (int(partes[1]), "default")))
        conexao.flush_sync(None)
        print("clicado", partes[1], flush=True)
    return True


laco = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                 no_barramento, pronto, perdido)
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP, entrada)
laco.run()
