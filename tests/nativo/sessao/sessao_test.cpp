// O depósito da sessão com o cofre em memória: gerações, leitura única do
// chaveiro, registros inválidos ou de outro serviço, e a gravação que falha.
#include "plataforma/cofre_memoria.hpp"
#include "sessao/sessao.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace marlune;

namespace {

const std::string origem = "https://api.exemplo.com.br";
const Sessao s1{"a1", "r1", "2026-01-01T00:00:00Z", "2026-02-01T00:00:00Z"};
const Sessao s2{"a2", "r2", "2026-01-01T01:00:00Z", "2026-02-01T00:00:00Z"};

TEST(Sessao, VinculoMudaComEntradaESaidaNaoComRenovacao) {
  DepositoSessao d(origem, std::make_shared<CofreMemoria>());
  int avisos = 0;
  d.ao_mudar_vinculo([&] { ++avisos; });
  d.comecar(s1);
  d.substituir(s2);  // renovação: a mesma pessoa
  EXPECT_EQ(d.vinculo(), 1u);
  EXPECT_EQ(avisos, 1);
  ASSERT_TRUE(d.limpar());
  ASSERT_TRUE(d.limpar());  // já sem sessão: nada acabou
  d.comecar(s1);
  EXPECT_EQ(d.vinculo(), 3u);
  EXPECT_EQ(avisos, 3);
  EXPECT_EQ(d.ler()->sessao, s1);
}

TEST(Sessao, GeracoesEPersistencia) {
  auto cofre = std::make_shared<CofreMemoria>();
  DepositoSessao d(origem, cofre);
  auto l = d.ler();
  ASSERT_TRUE(l);
  EXPECT_FALSE(l->sessao);
  EXPECT_EQ(l->geracao, 0u);

  EXPECT_EQ(d.substituir(s1), 1u);
  EXPECT_EQ(cofre->conteudo(), escrever_guardado(s1, origem));
  EXPECT_EQ(d.substituir(s1), 1u);  // iguais: nem geração nova nem gravação
  EXPECT_EQ(cofre->gravacoes, 1);
  EXPECT_EQ(d.substituir(s2), 2u);
  EXPECT_EQ(cofre->gravacoes, 2);

  EXPECT_TRUE(d.limpar());
  EXPECT_EQ(d.ler()->geracao, 3u);
  EXPECT_FALSE(cofre->conteudo());
  EXPECT_TRUE(d.limpar());  // sem sessão: a geração não muda e nada é chamado
  EXPECT_EQ(d.ler()->geracao, 3u);
  EXPECT_EQ(cofre->remocoes, 1);
  EXPECT_EQ(cofre->leituras, 1);
}

TEST(Sessao, RecuperaDoChaveiroNumNovoDeposito) {
  auto cofre = std::make_shared<CofreMemoria>(escrever_guardado(s1, origem));
  DepositoSessao d(origem, cofre);
  auto l = d.ler();
  ASSERT_TRUE(l && l->sessao);
  EXPECT_EQ(*l->sessao, s1);
  EXPECT_EQ(d.substituir(s1), 0u);  // já em dia com o chaveiro: nada a gravar
  EXPECT_EQ(cofre->gravacoes, 0);
}

TEST(Sessao, RegistroInvalidoFalhaUmaVez) {
  auto cofre = std::make_shared<CofreMemoria>("{}");
  DepositoSessao d(origem, cofre);
  auto primeira = d.ler();
  ASSERT_FALSE(primeira);
  EXPECT_EQ(primeira.error(), (Erro{0, "COFRE", "Sessão local inválida; entre de novo"}));
  auto segunda = d.ler();
  ASSERT_TRUE(segunda);
  EXPECT_FALSE(segunda->sessao);
  // O registro estragado sai na próxima mudança.
  EXPECT_TRUE(d.limpar());
  EXPECT_FALSE(cofre->conteudo());
}

TEST(Sessao, LeituraQueFalha) {
  auto cofre = std::make_shared<CofreMemoria>(escrever_guardado(s1, origem));
  cofre->falhar_leitura = true;
  DepositoSessao d(origem, cofre);
  EXPECT_EQ(d.ler().error(), (Erro{0, "COFRE", "Não foi possível ler a sessão no chaveiro do sistema"}));
  EXPECT_FALSE(d.ler()->sessao);
  EXPECT_EQ(cofre->leituras, 1);
}

TEST(Sessao, OutraOrigemIgnoradaEDeixada) {
  const std::string alheio = escrever_guardado(s1, "https://outro.exemplo.com");
  for (bool com_origem_nula : {false, true}) {
    auto cofre = std::make_shared<CofreMemoria>(
        com_origem_nula ? R"({"access":"a","refresh":"r","expira":"e","refreshExpira":"x","origem":null})" : alheio);
    const auto antes = cofre->conteudo();
    DepositoSessao d(origem, cofre);
    auto l = d.ler();
    ASSERT_TRUE(l);
    EXPECT_FALSE(l->sessao);
    EXPECT_EQ(cofre->conteudo(), antes);
    d.substituir(s2);  // o login sobrescreve
    EXPECT_EQ(cofre->conteudo(), escrever_guardado(s2, origem));
  }
}

TEST(Sessao, GravacaoQueFalhaETentadaDeNovo) {
  auto cofre = std::make_shared<CofreMemoria>();
  DepositoSessao d(origem, cofre);
  cofre->falhar_gravacao = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(d.substituir(s1), 1u);  // nunca falha para quem chama
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[marlune] Não foi possível guardar a sessão no chaveiro do sistema; tento de novo na próxima mudança da "
            "sessão\n");
  EXPECT_EQ(*d.ler()->sessao, s1);  // continua em memória
  EXPECT_FALSE(cofre->conteudo());
  cofre->falhar_gravacao = false;
  EXPECT_EQ(d.substituir(s1), 1u);  // mesma sessão, mas ainda não gravada: grava agora
  EXPECT_EQ(cofre->conteudo(), escrever_guardado(s1, origem));
  d.substituir(s2);
  EXPECT_EQ(cofre->conteudo(), escrever_guardado(s2, origem));

  cofre->falhar_remocao = true;
  testing::internal::CaptureStderr();
  auto limpo = d.limpar();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(limpo.error(), (Erro{0, "COFRE", "Não foi possível apagar a sessão do chaveiro do sistema"}));
  EXPECT_FALSE(d.ler()->sessao);
  cofre->falhar_remocao = false;
  d.substituir(s1);
  EXPECT_TRUE(d.limpar());
  EXPECT_FALSE(cofre->conteudo());
}

// Muitas leituras juntas no início: o chaveiro é lido uma vez só.
TEST(ConcorrenciaSessao, CargaUnica) {
  auto cofre = std::make_shared<CofreMemoria>(escrever_guardado(s1, origem));
  DepositoSessao d(origem, cofre);
  std::vector<std::jthread> ts;
  std::atomic<int> com_sessao{0};
  for (int i = 0; i < 16; ++i)
    ts.emplace_back([&] {
      auto l = d.ler();
      if (l && l->sessao && *l->sessao == s1) ++com_sessao;
    });
  ts.clear();
  EXPECT_EQ(com_sessao, 16);
  EXPECT_EQ(cofre->leituras, 1);
}

}  // namespace
