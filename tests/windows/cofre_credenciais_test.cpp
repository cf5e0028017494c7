// O cofre no Gerenciador de Credenciais de verdade (o do Wine, nos testes).
#include "plataforma/cofre.hpp"
#include "sessao/guardado.hpp"

#include <gtest/gtest.h>

#include <windows.h>
#include <wincred.h>

using namespace marlune;

namespace {

const std::string servico = "teste.cofre.marlune";

class CofreWindows : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(cofre->apagar()); }
  void TearDown() override { (void)cofre->apagar(); }
  std::shared_ptr<marlune::Cofre> cofre = cofre_do_sistema(servico);
};

}  // namespace

TEST_F(CofreWindows, GravaLeEApaga) {
  auto vazio = cofre->ler();
  ASSERT_TRUE(vazio) << vazio.error().message;
  EXPECT_FALSE(vazio->has_value());

  const Sessao s{"acesso-ç", "renovação", "2099-01-01T00:00:00Z", "2099-02-01T00:00:00Z"};
  const auto texto = escrever_guardado(s, "https://marlune.exemplo");
  ASSERT_TRUE(cofre->gravar(texto));
  auto lido = cofre->ler();
  ASSERT_TRUE(lido) << lido.error().message;
  ASSERT_TRUE(lido->has_value());
  EXPECT_EQ(**lido, texto);
  EXPECT_EQ(ler_guardado(**lido)->sessao.refresh, "renovação");

  // Uma gravação nova substitui a anterior; outro objeto lê a mesma entrada.
  ASSERT_TRUE(cofre->gravar("segundo"));
  EXPECT_EQ(**cofre_do_sistema(servico)->ler(), "segundo");

  ASSERT_TRUE(cofre->apagar());
  EXPECT_FALSE(cofre->ler()->has_value());
  EXPECT_TRUE(cofre->apagar()) << "apagar o que não existe conta como apagado";
}

TEST_F(CofreWindows, EntradaTemAContaFixaEOAplicativoComoAlvo) {
  ASSERT_TRUE(cofre->gravar("x"));
  PCREDENTIALW c = nullptr;
  ASSERT_TRUE(CredReadW(L"teste.cofre.marlune", CRED_TYPE_GENERIC, 0, &c));
  EXPECT_EQ(std::wstring(c->UserName), L"marlune-sessao-v1");
  EXPECT_EQ(c->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
  CredFree(c);
}

TEST_F(CofreWindows, FalhasNaoViramSemSessaoNemPerdemAAnterior) {
  ASSERT_TRUE(cofre->gravar("anterior"));
  // Grande demais para o sistema: recusado inteiro, nada cortado, a anterior fica.
  const std::string grande(CRED_MAX_CREDENTIAL_BLOB_SIZE + 1, 'a');
  auto r = cofre->gravar(grande);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "COFRE");
  EXPECT_NE(r.error().message.find("no máximo"), std::string::npos) << r.error().message;
  EXPECT_EQ(**cofre->ler(), "anterior");

  // Nome que não é UTF-8: falha (não "sem sessão"), antes de chegar ao sistema.
  auto invalido = cofre_do_sistema("\xFF");
  auto leitura = invalido->ler();
  ASSERT_FALSE(leitura);
  EXPECT_EQ(leitura.error().code, "COFRE");
  EXPECT_FALSE(invalido->gravar("x"));
  EXPECT_FALSE(invalido->apagar());
}
