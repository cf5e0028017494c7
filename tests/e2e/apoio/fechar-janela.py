#!/usr/bin/env python3
"""Fecha uma janela X como o botão de fechar de um gerenciador de janelas: manda
a ela o pedido WM_DELETE_WINDOW (o programa decide o que fazer), sem destruí-la.
    fechar-janela.py ID_DA_JANELA"""
import ctypes
import sys

x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]


class Mensagem(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class Evento(ctypes.Union):
    _fields_ = [("mensagem", Mensagem), ("espaco", ctypes.c_long * 24)]


x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Evento)]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

tela = x.XOpenDisplay(None)
if not tela:
    sys.exit("fechar-janela: sem tela X (DISPLAY)")
janela = int(sys.argv[1], 0)
e = Evento()
e.mensagem.type = 33  # ClientMessage
e.mensagem.window = janela
e.mensagem.message_type = x.XInternAtom(tela, b"WM_PROTOCOLS", 0)
e.mensagem.format = 32
e.mensagem.l[0] = x.XInternAtom(tela, b"WM_DELETE_WINDOW", 0)
e.mensagem.l[1] = 0  # CurrentTime
if not x.XSendEvent(tela, janela, 0, 0, ctypes.byref(e)):
    sys.exit("fechar-janela: o servidor X recusou o pedido")
x.XSync(tela, 0)
