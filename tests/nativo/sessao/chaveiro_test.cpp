// O Secret Service de verdade (roda dentro de com_chaveiro.sh): a sessão
// guardada por um Cliente é achada por outro, e o logout a apaga.
#include "apoio.hpp"
#include "sessao/login.hpp"

using namespace marlune;
using namespace teste;

namespace {

const std::string servico = "teste.gateway.marlune";

TEST(Chaveiro, EntradaUnicaPorServico) {
  auto cofre = cofre_do_sistema(servico);
  auto outro = cofre_do_sistema("outro.gateway.marlune");
  ASSERT_TRUE(cofre->apagar());
  ASSERT_TRUE(cofre->apagar());  // ausente conta como apagada
  auto vazio = cofre->ler();
  ASSERT_TRUE(vazio) << vazio.error().message;
  EXPECT_FALSE(*vazio);
  ASSERT_TRUE(cofre->gravar("{\"a\":\"ç\"}"));
  ASSERT_TRUE(cofre->gravar("{\"a\":\"é\"}"));  // substitui, não duplica
  EXPECT_EQ(*cofre->ler(), "{\"a\":\"é\"}");
  EXPECT_FALSE(*outro->ler());
  ASSERT_TRUE(cofre->apagar());
  EXPECT_FALSE(*cofre->ler());
}

TEST(Chaveiro, SessaoSobreviveAoReinicio) {
  Servidor s;
  s.http().Post("/api/auth/verificar", [](const httplib::Request&, httplib::Response& res) {
    json(res, 200, tokens("guardado"));
  });
  s.http().Post("/api/auth/sair", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  s.iniciar();
  ASSERT_TRUE(cofre_do_sistema(servico)->apagar());
  {
    auto c = cliente(s.base(), cofre_do_sistema(servico));
    ASSERT_TRUE(sinc::verificar(*c, "maria@x.com", "123456"));
  }
  auto c = cliente(s.base(), cofre_do_sistema(servico));
  auto lida = c->sessao().ler();
  ASSERT_TRUE(lida) << lida.error().message;
  ASSERT_TRUE(lida->sessao);
  EXPECT_EQ(lida->sessao->access, "guardado");
  EXPECT_EQ(*cofre_do_sistema(servico)->ler(), escrever_guardado(*lida->sessao, s.base().origem()));

  ASSERT_TRUE(sinc::sair(*c));
  EXPECT_FALSE(*cofre_do_sistema(servico)->ler());
  EXPECT_FALSE(cliente(s.base(), cofre_do_sistema(servico))->sessao().ler()->sessao);
}

}  // namespace

namespace {

// Só roda na segunda fase de com_chaveiro.sh: o chaveiro existe mas está trancado.
TEST(ChaveiroTrancado, LeituraFalhaEmVezDeSemSessao) {
  auto lido = cofre_do_sistema(servico)->ler();
  ASSERT_FALSE(lido);
  DepositoSessao d("https://127.0.0.1:1", cofre_do_sistema(servico));
  EXPECT_EQ(d.ler().error(), (Erro{0, "COFRE", "Não foi possível ler a sessão no chaveiro do sistema"}));
}

}  // namespace
