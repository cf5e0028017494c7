// Instalador do Windows: o baixador comum traz o pacote conferido, que é o
// próprio instalador .msi. Ele vai para a pasta temporária e o msiexec o roda
// no modo passivo (mostra o progresso, não pergunta nada) depois que este
// processo termina e solta os arquivos.
#include "plataforma/instalador.hpp"
#include "plataforma/windows/instalador_windows.hpp"
#include "plataforma/windows/texto_windows.hpp"

#include "atualizacao/baixador.hpp"

#include <windows.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cstdio>
#include <cstdlib>

namespace marlune {
namespace {

Falha erro(std::string texto) { return falha("ATUALIZACAO", std::move(texto)); }
std::string do_sistema() { return windows::texto_do_erro(GetLastError()); }

std::wstring caminho_do_executavel() {
  std::wstring caminho(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, caminho.data(), static_cast<DWORD>(caminho.size()));
    if (n == 0) return {};
    if (n < caminho.size()) {
      caminho.resize(n);
      return caminho;
    }
    caminho.resize(caminho.size() * 2);
  }
}

// Cria o processo sem janela de console e sem herdar nada; o pai não espera.
Resultado<void> criar_processo(const std::wstring& programa, std::wstring linha) {
  STARTUPINFOW inicio{};
  inicio.cb = sizeof(inicio);
  PROCESS_INFORMATION processo{};
  if (!CreateProcessW(programa.c_str(), linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &inicio,
                      &processo))
    return erro("não foi possível iniciar " + windows::estreito(programa).value_or("o processo") + ": " +
                do_sistema());
  CloseHandle(processo.hThread);
  CloseHandle(processo.hProcess);
  return {};
}

void terminar(const std::function<void()>& encerrar) {
  std::fflush(nullptr);
  if (encerrar) return encerrar();
  ExitProcess(0);
}

class InstaladorWindows final : public Instalador {
 public:
  InstaladorWindows(Baixador baixador, std::function<void()> encerrar)
      : baixador_(std::move(baixador)), encerrar_(std::move(encerrar)) {}

  Resultado<std::optional<Lancamento>> procurar(std::stop_token parar) override {
    return baixador_.procurar(std::move(parar));
  }

  Resultado<std::vector<std::uint8_t>> baixar(const Lancamento& lancamento, std::stop_token parar) override {
    return baixador_.baixar(lancamento, std::move(parar));
  }

  Resultado<void> instalar(std::span<const std::uint8_t> pacote) override {
    auto msi = windows::gravar_msi(pacote);
    if (!msi) return falha(msi.error());
    if (auto r = windows::iniciar_msiexec(*msi); !r) return r;
    terminar(encerrar_);
    return {};
  }

  Erro reiniciar() override {
    const auto executavel = caminho_do_executavel();
    if (executavel.empty()) return Erro{0, "ATUALIZACAO", "não foi possível achar o executável atual: " + do_sistema()};
    // A mesma linha de comando, como o sistema a recebeu.
    if (auto r = criar_processo(executavel, GetCommandLineW()); !r) return r.error();
    terminar(encerrar_);
    return Erro{};
  }

 private:
  Baixador baixador_;
  std::function<void()> encerrar_;
};

}  // namespace

namespace windows {

bool parece_msi(std::span<const std::uint8_t> pacote) {
  // Todo .msi é um arquivo composto do OLE.
  static constexpr std::array<std::uint8_t, 8> assinatura{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return pacote.size() > assinatura.size() && std::equal(assinatura.begin(), assinatura.end(), pacote.begin());
}

Resultado<std::wstring> gravar_msi(std::span<const std::uint8_t> pacote) {
  if (!parece_msi(pacote)) return erro("o pacote baixado não é um instalador do Windows (.msi)");
  std::array<wchar_t, MAX_PATH + 1> temporaria{};
  const DWORD n = GetTempPathW(static_cast<DWORD>(temporaria.size()), temporaria.data());
  if (n == 0 || n > temporaria.size()) return erro("não foi possível achar a pasta temporária: " + do_sistema());
  std::wstring caminho(temporaria.data(), n);
  caminho += L"marlune-atualizacao-" + std::to_wstring(GetCurrentProcessId()) + L".msi";
  HANDLE arquivo = CreateFileW(caminho.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (arquivo == INVALID_HANDLE_VALUE) return erro("não foi possível criar o instalador na pasta temporária: " + do_sistema());
  std::size_t escrito = 0;
  bool ok = true;
  while (ok && escrito < pacote.size()) {
    DWORD agora = 0;
    const auto pedaco = static_cast<DWORD>(std::min<std::size_t>(pacote.size() - escrito, 1u << 20));
    ok = WriteFile(arquivo, pacote.data() + escrito, pedaco, &agora, nullptr) && agora > 0;
    escrito += agora;
  }
  std::string falhou = ok ? std::string() : do_sistema();
  if (ok && !FlushFileBuffers(arquivo)) falhou = do_sistema(), ok = false;
  CloseHandle(arquivo);
  if (!ok) {
    DeleteFileW(caminho.c_str());
    return erro("não foi possível gravar o instalador: " + falhou);
  }
  return caminho;
}

Resultado<void> iniciar_msiexec(const std::wstring& msi) {
  std::array<wchar_t, MAX_PATH + 1> sistema{};
  const UINT n = GetSystemDirectoryW(sistema.data(), static_cast<UINT>(sistema.size()));
  if (n == 0 || n > sistema.size()) return erro("não foi possível achar a pasta do sistema: " + do_sistema());
  const std::wstring msiexec = std::wstring(sistema.data(), n) + L"\\msiexec.exe";
  // O caminho é nosso (pasta temporária + nome fixo) e um nome de arquivo do
  // Windows não tem aspas: entre aspas ele chega inteiro como um argumento.
  return criar_processo(msiexec, L"\"" + msiexec + L"\" /i \"" + msi + L"\" /passive");
}

}  // namespace windows

Instalacao instalacao_atual() {
  // O .msi instala por pessoa, na pasta de programas dela: quem atualiza é o
  // próprio programa, rodando o .msi novo.
  return Instalacao::arquivo_do_usuario;
}

Resultado<std::shared_ptr<Instalador>> criar_instalador(OpcoesInstalador opcoes) {
  auto encerrar = opcoes.encerrar;
  auto baixador = Baixador::criar(std::move(opcoes));
  if (!baixador) return falha(baixador.error());
  return std::shared_ptr<Instalador>(std::make_shared<InstaladorWindows>(std::move(*baixador), std::move(encerrar)));
}

}  // namespace marlune
