#!/usr/bin/env python3
"""Outra janela X de verdade que rouba o foco da janela do programa, sem gerenciador
de janelas. Com --esconder, a janela que tinha o foco também sai da tela (como
minimizada). Fica no ar até a entrada padrão fechar; então some, a janela escondida
volta e o foco volta para ela.
    outra-janela.py [--esconder]"""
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
for nome in ("XMapRaised", "XDestroyWindow", "XUnmapWindow"):
    getattr(x, nome).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

tela = x.XOpenDisplay(None)
if not tela:
    sys.exit("outra-janela: sem tela X (DISPLAY)")
esconder = "--esconder" in sys.argv[1:]
antes, volta = ctypes.c_ulong(), ctypes.c_int()
x.XGetInputFocus(tela, ctypes.byref(antes), ctypes.byref(volta))
if antes.value <= 1:
    sys.exit("outra-janela: nenhuma janela tem o foco")
# Num canto, fora da janela do programa (que abre no centro).
janela = x.XCreateSimpleWindow(tela, x.XDefaultRootWindow(tela), 0, 0, 16, 16, 0, 0, 0)
x.XMapRaised(tela, janela)
if esconder:
    x.XUnmapWindow(tela, antes.value)
x.XSync(tela, 0)
time.sleep(0.2)
x.XSetInputFocus(tela, janela, 1, 0)  # RevertToPointerRoot, CurrentTime
x.XSync(tela, 0)
print("pronta", flush=True)
sys.stdin.read()
x.XDestroyWindow(tela, janela)
if esconder:
    x.XMapRaised(tela, antes.value)
x.XSync(tela, 0)
time.sleep(0.2)
x.XSetInputFocus(tela, antes.value, 1, 0)
x.XSync(tela, 0)
