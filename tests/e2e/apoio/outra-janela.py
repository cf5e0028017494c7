#!/usr/bin/env python3
"""Outra janela X de verdade que rouba o foco (e, com --cobrir, cobre a tela toda),
para a janela do programa perder o foco ou ficar escondida sem gerenciador de janelas.
Fica no ar até a entrada padrão fechar; então some e devolve o foco a quem o tinha.
    outra-janela.py [--cobrir]"""
import ctypes
import sys
import time

x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
for nome in ("XMapRaised", "XDestroyWindow"):
    getattr(x, nome).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XDisplayWidth.argtypes = x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]

tela = x.XOpenDisplay(None)
if not tela:
    sys.exit("outra-janela: sem tela X (DISPLAY)")
cobrir = "--cobrir" in sys.argv[1:]
antes, volta = ctypes.c_ulong(), ctypes.c_int()
x.XGetInputFocus(tela, ctypes.byref(antes), ctypes.byref(volta))
largura, altura = (x.XDisplayWidth(tela, 0), x.XDisplayHeight(tela, 0)) if cobrir else (16, 16)
# Sem cobrir, fica num canto fora da janela do programa: só o foco muda.
janela = x.XCreateSimpleWindow(tela, x.XDefaultRootWindow(tela), 0, 0, largura, altura, 0, 0, 0)
x.XMapRaised(tela, janela)
x.XSync(tela, 0)
time.sleep(0.2)
x.XSetInputFocus(tela, janela, 1, 0)  # RevertToPointerRoot, CurrentTime
x.XSync(tela, 0)
print("pronta", flush=True)
sys.stdin.read()
x.XDestroyWindow(tela, janela)
x.XSync(tela, 0)
if antes.value > 1:
    x.XSetInputFocus(tela, antes.value, 1, 0)
x.XSync(tela, 0)
