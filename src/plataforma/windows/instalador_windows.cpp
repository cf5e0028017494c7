// Instalador do Windows: o baixador comum traz o pacote conferido, que é o
// próprio instalador .msi. Ele vai para uma pasta nova e privada no perfil
// local da pessoa e o msiexec o roda no modo passivo (mostra o progresso, não
// pergunta nada) depois que este processo termina e solta os arquivos.
#include "plataforma/instalador.hpp"
#include "plataforma/windows/instalador_windows.hpp"
#include "plataforma/windows/pasta_windows.hpp"
#include "plataforma/windows/texto_windows.hpp"

#include "atualizacao/baixador.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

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
    if (auto r = windows::iniciar_msiexec(msi->caminho); !r) return r;
    // A alça fica com o instalador até o processo terminar: o msiexec lê o mesmo arquivo conferido.
    msi_ = std::move(msi->alca);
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
  std::shared_ptr<void> msi_;
};

}  // namespace

namespace windows {

bool parece_msi(std::span<const std::uint8_t> pacote) {
  // Todo .msi é um arquivo composto do OLE.
  static constexpr std::array<std::uint8_t, 8> assinatura{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return pacote.size() > assinatura.size() && std::equal(assinatura.begin(), assinatura.end(), pacote.begin());
}

namespace {

std::shared_ptr<void> segurar(HANDLE h) {
  return std::shared_ptr<void>(h, [](void* x) { CloseHandle(static_cast<HANDLE>(x)); });
}

std::optional<std::wstring> pasta_das_atualizacoes() {
  auto base = pasta_local_da_marlune();
  if (!base) return std::nullopt;
  std::wstring pasta = *base + L"\\atualizacoes";
  if (!CreateDirectoryW(pasta.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
  return pasta;
}

std::optional<std::wstring> nome_aleatorio() {
  std::array<unsigned char, 16> bytes{};
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    return std::nullopt;
  static constexpr wchar_t hex[] = L"0123456789abcdef";
  std::wstring s;
  for (auto b : bytes) s += {hex[b >> 4], hex[b & 15]};
  return s;
}

bool escrever_tudo(HANDLE arquivo, std::span<const std::uint8_t> pacote) {
  std::size_t escrito = 0;
  while (escrito < pacote.size()) {
    DWORD agora = 0;
    const auto pedaco = static_cast<DWORD>(std::min<std::size_t>(pacote.size() - escrito, 1u << 20));
    if (!WriteFile(arquivo, pacote.data() + escrito, pedaco, &agora, nullptr) || agora == 0) return false;
    escrito += agora;
  }
  return FlushFileBuffers(arquivo) != 0;
}

// Lê o arquivo inteiro pela alça e compara com o pacote conferido.
bool igual_ao_pacote(HANDLE arquivo, std::span<const std::uint8_t> pacote) {
  LARGE_INTEGER tamanho{};
  if (!GetFileSizeEx(arquivo, &tamanho) || static_cast<std::uint64_t>(tamanho.QuadPart) != pacote.size()) return false;
  std::vector<std::uint8_t> buf(1u << 20);
  std::size_t lido = 0;
  while (lido < pacote.size()) {
    DWORD agora = 0;
    const auto pedaco = static_cast<DWORD>(std::min<std::size_t>(pacote.size() - lido, buf.size()));
    if (!ReadFile(arquivo, buf.data(), pedaco, &agora, nullptr) || agora == 0) return false;
    if (!std::equal(buf.begin(), buf.begin() + agora, pacote.begin() + static_cast<std::ptrdiff_t>(lido))) return false;
    lido += agora;
  }
  return true;
}

}  // namespace

Resultado<MsiGravado> gravar_msi(std::span<const std::uint8_t> pacote) {
  if (!parece_msi(pacote)) return erro("o pacote baixado não é um instalador do Windows (.msi)");
  auto base = pasta_das_atualizacoes();
  if (!base) return erro("não foi possível criar a pasta das atualizações: " + do_sistema());
  auto nome = nome_aleatorio();
  if (!nome) return erro("não foi possível sortear o nome do instalador");
  // Pasta nova (falha se já existir) e arquivo novo: nada preparado antes por outro entra no lugar.
  const std::wstring pasta = *base + L"\\" + *nome;
  if (!CreateDirectoryW(pasta.c_str(), nullptr)) return erro("não foi possível criar a pasta do instalador: " + do_sistema());
  const std::wstring caminho = pasta + L"\\marlune-" + nome->substr(0, 8) + L".msi";
  HANDLE escrita = CreateFileW(caminho.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (escrita == INVALID_HANDLE_VALUE) {
    const std::string motivo = do_sistema();
    RemoveDirectoryW(pasta.c_str());
    return erro("não foi possível criar o instalador: " + motivo);
  }
  const bool escreveu = escrever_tudo(escrita, pacote);
  std::string falhou = escreveu ? std::string() : do_sistema();
  CloseHandle(escrita);
  // Aberto de novo só para leitura, sem partilhar escrita nem remoção, e conferido por essa alça.
  HANDLE leitura = escreveu ? CreateFileW(caminho.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr)
                            : INVALID_HANDLE_VALUE;
  if (escreveu && leitura == INVALID_HANDLE_VALUE) falhou = do_sistema();
  auto alca = leitura == INVALID_HANDLE_VALUE ? nullptr : segurar(leitura);
  if (alca && !igual_ao_pacote(leitura, pacote)) {
    alca.reset();
    falhou = "o arquivo gravado não é o pacote conferido";
  }
  if (!alca) {
    DeleteFileW(caminho.c_str());
    RemoveDirectoryW(pasta.c_str());
    return erro("não foi possível gravar o instalador: " + falhou);
  }
  return MsiGravado{caminho, std::move(alca)};
}

void limpar_atualizacoes_antigas() {
  auto base = pasta_das_atualizacoes();
  if (!base) return;
  std::error_code ec;
  for (const auto& pasta : std::filesystem::directory_iterator(*base, ec)) {
    std::error_code ignorado;
    std::filesystem::remove_all(pasta.path(), ignorado);
  }
}

Resultado<void> iniciar_msiexec(const std::wstring& msi) {
  std::array<wchar_t, MAX_PATH + 1> sistema{};
  const UINT n = GetSystemDirectoryW(sistema.data(), static_cast<UINT>(sistema.size()));
  if (n == 0 || n > sistema.size()) return erro("não foi possível achar a pasta do sistema: " + do_sistema());
  const std::wstring msiexec = std::wstring(sistema.data(), n) + L"\\msiexec.exe";
  // O caminho é nosso (pasta do perfil + nome sorteado) e um nome de arquivo do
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
  // O .msi de uma atualização anterior já foi lido pelo msiexec: sai agora.
  windows::limpar_atualizacoes_antigas();
  auto encerrar = opcoes.encerrar;
  auto baixador = Baixador::criar(std::move(opcoes));
  if (!baixador) return falha(baixador.error());
  return std::shared_ptr<Instalador>(std::make_shared<InstaladorWindows>(std::move(*baixador), std::move(encerrar)));
}

}  // namespace marlune
