/*
 * State files are read and replaced whole, each named inside the Marlune folder of the local
 * profile. Reading tells a missing file (an empty optional) from a real failure. Writing fills a
 * neighbouring .tmp file, flushes it and renames it over the old one, so the final name doesn't
 * point to a half-written file.
 */
#include "plataforma/estado_local.hpp"

#include "plataforma/windows/pasta_windows.hpp"
#include "plataforma/windows/texto_windows.hpp"

#include <windows.h>

namespace marlune {
namespace {

Resultado<std::wstring> caminho_largo(std::string_view nome) {
  auto pasta = windows::pasta_local_da_marlune();
  if (!pasta) return falha("ESTADO", "não foi possível criar a pasta da Marlune em %LOCALAPPDATA%");
  auto largo = windows::largo(nome);
  if (!largo) return falha("ESTADO", "nome de arquivo de estado inválido");
  return *pasta + L"\\" + *largo;
}

std::string em_texto(const std::wstring& caminho) { return windows::estreito(caminho).value_or("?"); }

// Fecha o arquivo em qualquer saída.
struct Arquivo {
  // CreateFileW reports failure with this value and not with null, so the destructor also copes
  // with a file that never opened.
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Arquivo() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

}  // namespace

Resultado<std::string> caminho_de_estado(std::string_view nome) {
  auto caminho = caminho_largo(nome);
  if (!caminho) return falha(caminho.error());
  return em_texto(*caminho);
}

Resultado<std::optional<std::string>> ler_estado(std::string_view nome, std::size_t limite) {
  auto caminho = caminho_largo(nome);
  if (!caminho) return falha(caminho.error());
  Arquivo a;
  // Without FILE_SHARE_WRITE nobody can open the file for writing while it is read, so the size
  // measured below holds. If a writer already has it open, this call fails and the error is
  // returned.
  a.h = CreateFileW(caminho->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (a.h == INVALID_HANDLE_VALUE) {
    const DWORD codigo = GetLastError();
    if (codigo == ERROR_FILE_NOT_FOUND || codigo == ERROR_PATH_NOT_FOUND) return std::optional<std::string>();
    return falha("ESTADO", "não foi possível ler " + em_texto(*caminho) + ": " + windows::texto_do_erro(codigo));
  }
  LARGE_INTEGER tamanho{};
  if (!GetFileSizeEx(a.h, &tamanho))
    return falha("ESTADO", "não foi possível ler " + em_texto(*caminho) + ": " + windows::texto_do_erro(GetLastError()));
  // Checked before the buffer is allocated. The limit is inclusive: with limite 100, a file of 100
  // bytes passes and one of 101 is refused.
  if (tamanho.QuadPart < 0 || static_cast<unsigned long long>(tamanho.QuadPart) > limite)
    return falha("ESTADO", em_texto(*caminho) + " é grande demais");
  std::string texto(static_cast<std::size_t>(tamanho.QuadPart), '\0');
  DWORD lido = 0;
  // An empty file skips the read and comes back as an empty string, which differs from the empty
  // optional of a missing file.
  if (!texto.empty() && !ReadFile(a.h, texto.data(), static_cast<DWORD>(texto.size()), &lido, nullptr))
    return falha("ESTADO", "não foi possível ler " + em_texto(*caminho) + ": " + windows::texto_do_erro(GetLastError()));
  texto.resize(lido);
  return std::optional<std::string>(std::move(texto));
}

Resultado<void> gravar_estado(std::string_view nome, std::string_view conteudo) {
  auto caminho = caminho_largo(nome);
  if (!caminho) return falha(caminho.error());
  const std::wstring temporario = *caminho + L".tmp";
  auto erro = [&](const std::string& o_que) {
    // The code is saved first because DeleteFileW may change the thread's last error.
    const DWORD codigo = GetLastError();
    DeleteFileW(temporario.c_str());
    return falha("ESTADO", o_que + " " + em_texto(*caminho) + ": " + windows::texto_do_erro(codigo));
  };
  {
    // This scope closes the handle before the rename: the file is opened without sharing, so
    // MoveFileExW would fail while it is still open.
    Arquivo a;
    // CREATE_ALWAYS empties a .tmp left behind by an interrupted write.
    a.h = CreateFileW(temporario.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (a.h == INVALID_HANDLE_VALUE) return erro("não foi possível gravar");
    DWORD escrito = 0;
    if (!WriteFile(a.h, conteudo.data(), static_cast<DWORD>(conteudo.size()), &escrito, nullptr) ||
        escrito != conteudo.size())
      return erro("não foi possível gravar");
    // No disco antes da troca: depois de uma queda o nome aponta para o arquivo inteiro.
    if (!FlushFileBuffers(a.h)) return erro("não foi possível gravar");
  }
  if (!MoveFileExW(temporario.c_str(), caminho->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return erro("não foi possível trocar");
  return {};
}

}  // namespace marlune
