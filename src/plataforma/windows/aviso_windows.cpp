// Um programa de janela que não abre precisa dizer o porquê a quem o abriu
// pelo menu Iniciar, que não vê a saída de erro nem o registro.
#include "plataforma/janela.hpp"

#include "plataforma/windows/texto_windows.hpp"

#include <marlune/config.hpp>

#include <windows.h>

#include <cstdlib>
#include <string_view>

namespace marlune {
namespace {

// Só no build de desenvolvimento: os testes sob o Wine não têm quem feche a caixa.
bool avisos_desligados() {
  if constexpr (!config::debug) return false;
  const char* v = std::getenv("MARLUNE_SEM_AVISOS");
  return v && std::string_view(v) == "1";
}

}  // namespace

void avisar_falha_ao_iniciar(const Erro& erro) {
  if (avisos_desligados()) return;
  std::string texto;
  if (erro.code == "SEM_VISAO_WEB") {
    texto =
        "A Marlune mostra as telas pelo Microsoft Edge WebView2 Runtime, que não está instalado neste "
        "computador.\n\nPara instalar, baixe o \"Evergreen Bootstrapper\" em "
        "https://developer.microsoft.com/microsoft-edge/webview2/ (ou peça à equipe de TI) e abra a Marlune "
        "de novo.\n\nDetalhe: " +
        erro.message;
  } else {
    texto = "A Marlune não pôde ser iniciada.\n\n" + erro.message +
            "\n\nO registro fica em %LOCALAPPDATA%\\Marlune\\marlune.log.";
  }
  auto largo_ = windows::largo(texto).value_or(L"A Marlune não pôde ser iniciada.");
  MessageBoxW(nullptr, largo_.c_str(), L"Marlune", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace marlune
