// Os avisos no Windows: um ícone na área de notificação que só existe enquanto
// há aviso mostrado, e o balão dele (que o Windows 10 e 11 mostram como
// notificação). O balão tem um aviso de cada vez: o último mostrado.
#pragma once

#include "comum/erro.hpp"
#include "plataforma/area_de_avisos.hpp"

#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace marlune::windows {

// O texto que cabe num campo de `capacidade` wchar_t, terminador incluído:
// cortado com "…" no fim, sem separar um par de substitutos.
std::wstring caber_no_campo(std::wstring_view texto, std::size_t capacidade);

class AvisosWindows final : public AreaDeAvisos {
 public:
  // O identificador do ícone junto com a janela (uID).
  static constexpr UINT ID_ICONE = 1;
  // As mensagens do ícone voltam com este código.
  static constexpr UINT MSG_ICONE = WM_APP + 0x33;

  // Na thread principal: a janela das mensagens do ícone é dela.
  static Resultado<std::unique_ptr<AvisosWindows>> criar();
  AvisosWindows(const AvisosWindows&) = delete;
  AvisosWindows& operator=(const AvisosWindows&) = delete;
  ~AvisosWindows() override;

  void mostrar(const AvisoSistema& aviso) override;
  void retirar(const std::string& id) override;
  void ao_clicar(std::function<void(const std::string& id)> retorno) override;

  // O mesmo que mostrar, com a falha do sistema como valor (mostrar só a registra).
  // O aviso conta como mostrado mesmo assim: o ícone volta quando a barra
  // de tarefas avisar que (re)começou.
  Resultado<void> exibir(const AvisoSistema& aviso);

  // A janela que recebe as mensagens do ícone; os testes mandam mensagens a ela.
  HWND janela() const { return janela_; }
  // O que esta área acredita: se o sistema aceitou o ícone e qual aviso está no balão.
  bool com_icone() const { return com_icone_; }
  const std::optional<std::string>& no_balao() const { return no_balao_; }

 private:
  AvisosWindows() = default;
  static LRESULT CALLBACK receber(HWND janela, UINT mensagem, WPARAM w, LPARAM l);
  LRESULT tratar(UINT mensagem, WPARAM w, LPARAM l);
  void clicado(const std::optional<std::string>& id);

  NOTIFYICONDATAW dados_base() const;
  Resultado<void> colocar_icone();
  Resultado<void> colocar_balao();
  void tirar_balao();
  void tirar_icone();

  HWND janela_ = nullptr;
  UINT msg_barra_criada_ = 0;
  struct DestruirIcone {
    void operator()(HICON icone) const { DestroyIcon(icone); }
  };
  using Icone = std::unique_ptr<std::remove_pointer_t<HICON>, DestruirIcone>;
  static Icone carregar_icone(int metrica_x, int metrica_y);

  Icone icone_pequeno_;
  Icone icone_grande_;
  std::function<void(const std::string&)> retorno_;

  // Os ids mostrados, do mais antigo ao mais recente.
  std::vector<std::string> mostrados_;
  std::optional<std::string> no_balao_;
  std::wstring titulo_;
  std::wstring corpo_;
  bool com_icone_ = false;
  bool versao_4_ = false;
  // O balão atual já chegou ao sistema: recriar o ícone não o repete.
  bool balao_entregue_ = false;
};

Resultado<std::unique_ptr<AreaDeAvisos>> criar_area_de_avisos_windows();

// O que os avisos usam da janela principal, aqui e não no shell para poder
// ser testado sem a visão web.

// Restaura a janela minimizada e a põe no primeiro plano. O clique num aviso
// nosso dá ao processo o direito de tomar o primeiro plano.
void trazer_janela_para_frente(HWND janela);

// O script que leva a página ao hash da interface: o hash vai como texto JSON
// (só ASCII, bytes inválidos trocados), nunca como código.
std::string script_do_hash(std::string_view hash);

// Acompanha se a janela está na frente: ela, ou uma janela dela (como uma
// caixa de mensagem), no primeiro plano, visível e não minimizada.
class FocoDaJanela {
 public:
  // A janela manda esta a si mesma: durante a ativação o primeiro plano
  // ainda é o de antes, e só depois dela o estado é o de verdade.
  static constexpr UINT MSG_CONFERIR = WM_APP + 0x34;

  // Na thread da janela (que pode ainda não existir). O estado de agora
  // chega pelo laço logo depois; daí em diante, só as mudanças.
  void ao_mudar(HWND janela, std::function<void(bool na_frente)> retorno);
  // Toda mensagem da janela passa por aqui antes; true quando era a de
  // conferir, que já foi tratada.
  bool observar(HWND janela, UINT mensagem);

 private:
  void pedir_conferencia(HWND janela);

  std::function<void(bool)> retorno_;
  std::optional<bool> na_frente_;
  bool conferencia_pedida_ = false;
};

}  // namespace marlune::windows
