#include "plataforma/windows/texto_windows.hpp"

#include <windows.h>

#include <cstdio>

namespace marlune::windows {

namespace {

std::string mensagem_do_sistema(DWORD codigo) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, codigo, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::optional<std::string> texto;
  if (n > 0 && buffer) texto = estreito(std::wstring_view(buffer, n));
  if (buffer) LocalFree(buffer);
  std::string saida = texto ? *texto : std::string();
  while (!saida.empty() && (saida.back() == '\n' || saida.back() == '\r' || saida.back() == ' ')) saida.pop_back();
  if (saida.empty()) saida = "erro do sistema";
  return saida;
}

}  // namespace

std::string texto_do_erro(unsigned long codigo) {
  return mensagem_do_sistema(codigo) + " (" + std::to_string(codigo) + ")";
}

std::string texto_do_hresult(long hr) {
  char hex[16];
  std::snprintf(hex, sizeof(hex), "0x%08lX", static_cast<unsigned long>(hr));
  return mensagem_do_sistema(static_cast<DWORD>(hr)) + " (" + hex + ")";
}

}  // namespace marlune::windows
