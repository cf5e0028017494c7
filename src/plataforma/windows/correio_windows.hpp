// Leva funções de qualquer thread para a thread da janela, por uma janela só
// de mensagens: a visão web só aceita chamadas da thread que a criou, e uma
// mensagem de thread se perderia num laço modal (caixa de mensagem, arrastar).
#pragma once

#include "comum/erro.hpp"

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace marlune::windows {

class Correio {
 public:
  Correio() = default;
  Correio(const Correio&) = delete;
  Correio& operator=(const Correio&) = delete;
  ~Correio();

  // Na thread da janela, antes do laço de mensagens.
  Resultado<void> abrir();
  // Depois de fechado, o que chegar é descartado.
  void fechar();
  // De qualquer thread.
  void postar(std::function<void()> f);

 private:
  static LRESULT CALLBACK receber(HWND janela, UINT mensagem, WPARAM w, LPARAM l);
  void entregar();

  std::mutex trava_;
  HWND janela_ = nullptr;  // sob trava_
  std::deque<std::function<void()>> fila_;  // sob trava_
};

}  // namespace marlune::windows
