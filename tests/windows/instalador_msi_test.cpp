// O instalador do Windows de ponta a ponta, sob o Wine: o manifesto e o .msi
// assinado vêm do serviço de desenvolvimento (nativo), a assinatura é conferida
// aqui e o msiexec /passive instala a versão nova na pasta da pessoa.
#include "plataforma/instalador.hpp"
#include "plataforma/windows/instalador_windows.hpp"
#include "plataforma/windows/texto_windows.hpp"
#include "atualizacao/minisign.hpp"
#include "atualizacao/pacote_assinado.hpp"

#include <gtest/gtest.h>

#include <windows.h>
#include <msi.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace marlune;

namespace {

std::string variavel(const char* nome) {
  const char* v = std::getenv(nome);
  if (!v || !*v) throw std::runtime_error(std::string("falta ") + nome + " (o teste roda por atualizacao_msi.sh)");
  return v;
}

std::string ler(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

OpcoesInstalador opcoes() {
  OpcoesInstalador o;
  o.endereco_manifesto = variavel("MARLUNE_TESTE_MANIFESTO");
  o.plataforma = "windows-x86_64";
  o.versao_atual = "0.2.1";
  o.chave_publica = variavel("MARLUNE_TESTE_CHAVE");
  o.agente = "Marlune-Atualizador/0.2.1 (windows-x86_64)";
  o.raizes_pem = ler(variavel("MARLUNE_TESTE_CA"));
  return o;
}

// A versão do produto instalado com este código de atualização, se houver.
std::optional<std::wstring> versao_instalada(const std::wstring& codigo_atualizacao) {
  wchar_t produto[39] = {};
  if (MsiEnumRelatedProductsW(codigo_atualizacao.c_str(), 0, 0, produto) != ERROR_SUCCESS) return std::nullopt;
  wchar_t versao[64] = {};
  DWORD n = 64;
  if (MsiGetProductInfoW(produto, L"VersionString", versao, &n) != ERROR_SUCCESS) return std::nullopt;
  return std::wstring(versao, n);
}

std::filesystem::path instalado() {
  const char* local = std::getenv("LOCALAPPDATA");
  return std::filesystem::path(local ? local : "") / "Programs" / "Marlune" / "marlune.exe";
}

}  // namespace

TEST(InstaladorWindows, BaixaConfereEInstalaOMsiNovo) {
  const auto codigo = *windows::largo("{" + variavel("MARLUNE_TESTE_CODIGO_ATUALIZACAO") + "}");
  ASSERT_FALSE(versao_instalada(codigo)) << "o prefixo do Wine já tem a Marlune";

  bool encerrou = false;
  auto o = opcoes();
  o.encerrar = [&] { encerrou = true; };
  auto instalador = criar_instalador(std::move(o));
  ASSERT_TRUE(instalador) << instalador.error().message;

  auto lancamento = (*instalador)->procurar({});
  ASSERT_TRUE(lancamento) << lancamento.error().message;
  ASSERT_TRUE(lancamento->has_value());
  EXPECT_EQ((*lancamento)->versao, "0.3.0");

  auto pacote = (*instalador)->baixar(**lancamento, {});
  ASSERT_TRUE(pacote) << pacote.error().message;
  EXPECT_TRUE(windows::parece_msi(*pacote));

  // Um byte trocado e a mesma assinatura: recusado.
  auto chave = minisign::ler_chave_publica(opcoes().chave_publica);
  auto assinatura = minisign::ler_assinatura((*lancamento)->assinatura);
  ASSERT_TRUE(chave && assinatura);
  auto adulterado = *pacote;
  adulterado[adulterado.size() / 2] ^= 0x01;
  EXPECT_FALSE(conferir_pacote(*chave, *assinatura, **lancamento, "windows-x86_64", "0.2.1", adulterado));

  auto r = (*instalador)->instalar(*pacote);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(encerrou) << "o programa tem que terminar para o msiexec trocar os arquivos";

  // O msiexec segue sozinho; aqui só se espera o resultado dele.
  std::optional<std::wstring> versao;
  for (int i = 0; i < 600 && !(versao = versao_instalada(codigo)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(versao) << "o msiexec não instalou o .msi em 120 s";
  EXPECT_EQ(*windows::estreito(*versao), "0.3.0");
  for (int i = 0; i < 100 && !std::filesystem::exists(instalado()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(std::filesystem::exists(instalado())) << instalado().string();
}

TEST(InstaladorWindows, RecusaPacoteQueNaoEMsi) {
  bool encerrou = false;
  auto o = opcoes();
  o.encerrar = [&] { encerrou = true; };
  auto instalador = criar_instalador(std::move(o));
  ASSERT_TRUE(instalador) << instalador.error().message;
  const std::vector<std::uint8_t> tar(1024, 0x1F);
  auto r = (*instalador)->instalar(tar);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "o pacote baixado não é um instalador do Windows (.msi)");
  EXPECT_FALSE(encerrou);
}

// O .msi vai para uma pasta nova e sorteada no perfil da pessoa; enquanto a alça vive, ninguém
// escreve nem apaga o arquivo; a próxima partida limpa o que sobrou.
TEST(InstaladorWindows, GravaOMsiNumaPastaPropriaESeguraOArquivo) {
  std::vector<std::uint8_t> msi = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  msi.resize(3u << 20, 0x5A);  // maior que um pedaço de escrita
  auto a = windows::gravar_msi(msi);
  auto b = windows::gravar_msi(msi);
  ASSERT_TRUE(a) << a.error().message;
  ASSERT_TRUE(b) << b.error().message;
  const std::filesystem::path pa(a->caminho), pb(b->caminho);
  const char* local = std::getenv("LOCALAPPDATA");
  ASSERT_TRUE(local);
  const auto base = std::filesystem::path(local) / "Marlune" / "atualizacoes";
  EXPECT_EQ(pa.parent_path().parent_path(), base);
  EXPECT_NE(pa.parent_path(), pb.parent_path()) << "cada gravação numa pasta nova";
  EXPECT_EQ(pa.parent_path().filename().string().size(), 32u) << "nome sorteado, não previsível";
  EXPECT_EQ(std::filesystem::file_size(pa), msi.size());

  // Ler pode (é o que o msiexec faz); escrever e apagar, não.
  HANDLE leitor = CreateFileW(a->caminho.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(leitor, INVALID_HANDLE_VALUE);
  if (leitor != INVALID_HANDLE_VALUE) CloseHandle(leitor);
  HANDLE escritor = CreateFileW(a->caminho.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(escritor, INVALID_HANDLE_VALUE) << "o arquivo conferido não pode ser trocado";
  if (escritor != INVALID_HANDLE_VALUE) CloseHandle(escritor);
  EXPECT_FALSE(DeleteFileW(a->caminho.c_str()));

  a->alca.reset();
  b->alca.reset();
  windows::limpar_atualizacoes_antigas();
  EXPECT_FALSE(std::filesystem::exists(pa.parent_path()));
  EXPECT_FALSE(std::filesystem::exists(pb.parent_path()));
  EXPECT_TRUE(std::filesystem::exists(base));

  const std::vector<std::uint8_t> tar(1024, 0x1F);
  auto r = windows::gravar_msi(tar);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "o pacote baixado não é um instalador do Windows (.msi)");
}
