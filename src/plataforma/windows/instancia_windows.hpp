// Uma instância por pessoa: a primeira partida numa sessão do Windows fica com
// um objeto nomeado da sessão e uma janela de mensagens; a segunda acha essa
// janela, avisa a primeira (que traz a sua janela para a frente) e sai.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace marlune::windows {

class InstanciaUnica {
 public:
  InstanciaUnica(const InstanciaUnica&) = delete;
  InstanciaUnica& operator=(const InstanciaUnica&) = delete;
  ~InstanciaUnica();

  // nullptr quando outra instância já roda nesta sessão: ela já foi avisada.
  // `ao_ser_chamada` roda na thread que chamou, pelo laço de mensagens dela.
  static std::unique_ptr<InstanciaUnica> reivindicar(std::string_view app_id, std::function<void()> ao_ser_chamada);

 private:
  InstanciaUnica() = default;
  static LRESULT CALLBACK receber(HWND janela, UINT mensagem, WPARAM w, LPARAM l);

  HANDLE objeto_ = nullptr;
  HWND janela_ = nullptr;
  std::wstring classe_;
  std::function<void()> ao_ser_chamada_;
};

}  // namespace marlune::windows
