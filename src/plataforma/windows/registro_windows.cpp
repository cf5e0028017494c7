// Um programa de janela do Windows não tem console: cada linha vai para
// %LOCALAPPDATA%\Marlune\marlune.log e, quando há uma saída de erro (um
// console, ou o redirecionamento de quem o iniciou), também para ela.
#include "comum/registro.hpp"

#include "plataforma/windows/pasta_windows.hpp"

#include <windows.h>

#include <mutex>
#include <optional>
#include <string>

namespace marlune {
namespace {

// Acima disto o arquivo vira marlune.log.1 e recomeça: o registro não cresce sem fim.
constexpr LONGLONG LIMITE_DO_ARQUIVO = 1024 * 1024;

std::mutex& trava() {
  static std::mutex t;
  return t;
}

HANDLE saida_de_erro() {
  static const HANDLE saida = [] {
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    if (h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN) return h;
    // Iniciado de um prompt: escreve no console de quem o chamou.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
      h = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                      nullptr);
      if (h != INVALID_HANDLE_VALUE) return h;
    }
    return INVALID_HANDLE_VALUE;
  }();
  return saida;
}

const std::optional<std::wstring>& arquivo() {
  static const std::optional<std::wstring> caminho = []() -> std::optional<std::wstring> {
    auto pasta = windows::pasta_local_da_marlune();
    if (!pasta) return std::nullopt;
    return *pasta + L"\\marlune.log";
  }();
  return caminho;
}

void escrever(HANDLE h, const std::string& texto) {
  DWORD escrito = 0;
  WriteFile(h, texto.data(), static_cast<DWORD>(texto.size()), &escrito, nullptr);
}

void no_arquivo(const std::string& texto) {
  const auto& caminho = arquivo();
  if (!caminho) return;
  WIN32_FILE_ATTRIBUTE_DATA dados{};
  if (GetFileAttributesExW(caminho->c_str(), GetFileExInfoStandard, &dados)) {
    const LONGLONG tamanho = (static_cast<LONGLONG>(dados.nFileSizeHigh) << 32) | dados.nFileSizeLow;
    if (tamanho > LIMITE_DO_ARQUIVO) MoveFileExW(caminho->c_str(), (*caminho + L".1").c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  HANDLE h = CreateFileW(caminho->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  escrever(h, texto);
  CloseHandle(h);
}

}  // namespace

void registrar_linha(std::string_view linha) {
  std::lock_guard<std::mutex> guarda(trava());
  std::string texto(linha);
  if (HANDLE h = saida_de_erro(); h != INVALID_HANDLE_VALUE) escrever(h, texto + "\n");
  no_arquivo(texto + "\r\n");
}

}  // namespace marlune
