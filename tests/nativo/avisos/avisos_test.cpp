// O que vira aviso na área de notificações: uma sequência de focos, sessões e
// respostas do serviço contra o que aparece e o que sai.
#include "avisos/avisos.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace marlune::avisos {
namespace {

constexpr std::int64_t T0 = 1'800'000'000'000;  // ms: 2027-01-15T08:00:00Z
std::string iso(std::int64_t ms) {
  std::time_t t = ms / 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char b[32];
  std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return b;
}
Item item(std::string id, std::int64_t criado_ms, bool lida = false, std::optional<std::string> numero = "PED-1046") {
  return Item{id, "Texto " + id, "ph-chat-circle", iso(criado_ms), std::move(numero), lida};
}
std::vector<std::string> ids(const std::vector<AvisoSistema>& v) {
  std::vector<std::string> r;
  for (const auto& a : v) r.push_back(a.id);
  return r;
}

// Logado, janela saindo da frente em T0: pronta para perguntar.
Avisos atras_desde_t0() {
  Avisos a("Marlune");
  (void)a.sessao(true, T0 - 10'000);
  a.foco(false, T0);
  return a;
}

TEST(Avisos, SemeiaNaSaidaDoFocoEMostraSoOQueChegouDepois) {
  Avisos a = atras_desde_t0();
  ASSERT_EQ(a.proxima_pergunta(), T0);
  a.perguntou(T0);
  // Tudo o que já existia ao sair da frente é velho, lido ou não.
  auto r = a.respondeu({item("3", T0 - 5'000), item("2", T0 - 60'000), item("1", T0 - 90'000, true)}, T0 + 200);
  EXPECT_TRUE(r.vazia());
  EXPECT_EQ(a.proxima_pergunta(), T0 + 200 + intervalo_ms);

  a.perguntou(T0 + 60'200);
  r = a.respondeu({item("4", T0 + 30'000), item("3", T0 - 5'000), item("2", T0 - 60'000)}, T0 + 60'300);
  ASSERT_EQ(ids(r.mostrar), std::vector<std::string>{"aviso-4"});
  EXPECT_EQ(r.mostrar[0].titulo, "Marlune");
  EXPECT_EQ(r.mostrar[0].corpo, "Texto 4");
  EXPECT_EQ(r.mostrar[0].icone, "mail-message-new");

  // A mesma resposta de novo não mostra nada; lida em outro lugar, o aviso sai.
  a.perguntou(T0 + 120'300);
  EXPECT_TRUE(a.respondeu({item("4", T0 + 30'000), item("3", T0 - 5'000)}, T0 + 120'400).vazia());
  a.perguntou(T0 + 180'400);
  r = a.respondeu({item("4", T0 + 30'000, true), item("3", T0 - 5'000)}, T0 + 180'500);
  EXPECT_TRUE(r.mostrar.empty());
  EXPECT_EQ(r.retirar, std::vector<std::string>{"aviso-4"});
}

TEST(Avisos, PerguntaAtrasadaPeloLimiteNaoEngoleOQueChegouDepoisDaSaida) {
  Avisos a = atras_desde_t0();
  a.perguntou(T0);
  (void)a.respondeu({}, T0);
  // Volta para a frente e sai de novo 10 s depois: só pode perguntar um minuto após a última.
  a.foco(true, T0 + 5'000);
  EXPECT_EQ(a.proxima_pergunta(), std::nullopt);
  a.foco(false, T0 + 10'000);
  ASSERT_EQ(a.proxima_pergunta(), T0 + intervalo_ms);
  a.perguntou(T0 + intervalo_ms);
  auto r = a.respondeu({item("8", T0 + 30'000), item("7", T0 + 8'000)}, T0 + intervalo_ms);
  // A 7 chegou com a janela na frente (o sino mostrou); a 8, depois da saída.
  EXPECT_EQ(ids(r.mostrar), std::vector<std::string>{"aviso-8"});
}

TEST(Avisos, MaisDeTresDeUmaVezViramUmResumoQueSaiQuandoTodasForemLidas) {
  Avisos a = atras_desde_t0();
  a.perguntou(T0);
  (void)a.respondeu({}, T0);
  a.perguntou(T0 + 60'000);
  auto r = a.respondeu({item("a", T0 + 4'000), item("b", T0 + 3'000), item("c", T0 + 2'000)}, T0 + 60'000);
  EXPECT_EQ(ids(r.mostrar), (std::vector<std::string>{"aviso-c", "aviso-b", "aviso-a"}));

  a.perguntou(T0 + 120'000);
  std::vector<Item> quatro = {item("g", T0 + 90'000), item("f", T0 + 80'000), item("e", T0 + 70'000),
                              item("d", T0 + 65'000)};
  r = a.respondeu(quatro, T0 + 120'000);
  ASSERT_EQ(ids(r.mostrar), std::vector<std::string>{"resumo"});
  EXPECT_EQ(r.mostrar[0].corpo, "4 novas notificações na Marlune");

  for (auto& i : quatro) i.lida = true;
  quatro.pop_back();  // uma delas saiu da lista: não conta como lida
  a.perguntou(T0 + 180'000);
  EXPECT_TRUE(a.respondeu(quatro, T0 + 180'000).retirar.empty());
  a.perguntou(T0 + 240'000);
  std::vector<Item> todas = quatro;
  todas.push_back(item("d", T0 + 65'000, true));
  EXPECT_EQ(a.respondeu(todas, T0 + 240'000).retirar, std::vector<std::string>{"resumo"});

  EXPECT_EQ(a.clicou("resumo").hash, "#/avisos");
}

TEST(Avisos, OCliqueMarcaComoLidaEAbreOPedidoSoPeloNumero) {
  Avisos a = atras_desde_t0();
  a.perguntou(T0);
  (void)a.respondeu({}, T0);
  a.perguntou(T0 + 60'000);
  (void)a.respondeu({item("9", T0 + 1'000, false, "PED-1046"), item("10", T0 + 2'000, false, std::nullopt),
                     item("11", T0 + 3'000, false, "PED-12\"/><x")},
                    T0 + 60'000);
  struct Caso {
    const char* id;
    std::optional<std::string> lida;
    const char* hash;
  };
  for (const Caso& c : {Caso{"aviso-9", "9", "#/p/1046"}, Caso{"aviso-10", std::nullopt, ""},
                        Caso{"aviso-11", std::nullopt, ""}, Caso{"aviso-9", std::nullopt, ""}}) {
    auto d = a.clicou(c.id);
    EXPECT_EQ(d.marcar_lida, c.lida) << c.id;
    EXPECT_EQ(d.hash, c.hash) << c.id;
  }
}

TEST(Avisos, FimOuTrocaDeSessaoRetiraTudoEParaDePerguntar) {
  Avisos a = atras_desde_t0();
  a.perguntou(T0);
  (void)a.respondeu({}, T0);
  a.perguntou(T0 + 60'000);
  (void)a.respondeu({item("1", T0 + 1'000), item("2", T0 + 2'000)}, T0 + 60'000);

  // Outra pessoa entrou: os avisos da anterior saem, e o que ela já tinha não aparece.
  auto r = a.sessao(true, T0 + 70'000);
  EXPECT_EQ(r.retirar, (std::vector<std::string>{"aviso-1", "aviso-2"}));
  ASSERT_EQ(a.proxima_pergunta(), T0 + 120'000);
  a.perguntou(T0 + 120'000);
  EXPECT_TRUE(a.respondeu({item("50", T0 + 65'000), item("51", T0 + 69'000)}, T0 + 120'000).vazia());

  // A sessão acabou com uma pergunta em voo: a resposta que chega depois não mostra nada.
  a.perguntou(T0 + 180'000);
  EXPECT_TRUE(a.sessao(false, T0 + 181'000).retirar.empty());
  EXPECT_EQ(a.proxima_pergunta(), std::nullopt);
  EXPECT_TRUE(a.respondeu({item("52", T0 + 180'500)}, T0 + 182'000).vazia());
  EXPECT_EQ(a.proxima_pergunta(), std::nullopt);
}

TEST(Avisos, FalhaNaoMostraNadaEEsperaCadaVezMaisAteCincoMinutos) {
  Avisos a = atras_desde_t0();
  std::int64_t agora = T0;
  std::vector<std::int64_t> esperas;
  for (int i = 0; i < 5; ++i) {
    a.perguntou(agora);
    a.falhou(agora);
    esperas.push_back(*a.proxima_pergunta() - agora);
    agora = *a.proxima_pergunta();
  }
  EXPECT_EQ(esperas, (std::vector<std::int64_t>{60'000, 120'000, 240'000, 300'000, 300'000}));
  // Voltar para a frente e sair de novo no meio da espera não a fura.
  a.foco(true, agora - 200'000);
  a.foco(false, agora - 199'000);
  EXPECT_EQ(a.proxima_pergunta(), agora);
  a.perguntou(agora);
  EXPECT_TRUE(a.respondeu({}, agora).vazia());
  EXPECT_EQ(a.proxima_pergunta(), agora + intervalo_ms);
}

TEST(Avisos, RespostasComAJanelaNaFrenteNaoMostramNada) {
  Avisos a = atras_desde_t0();
  a.perguntou(T0);
  a.foco(true, T0 + 100);
  EXPECT_TRUE(a.respondeu({item("1", T0 + 50)}, T0 + 200).vazia());
  EXPECT_EQ(a.proxima_pergunta(), std::nullopt);
}

TEST(Avisos, LeituraDaRespostaEInstantes) {
  using J = nlohmann::ordered_json;
  auto ok = ler_itens(J::parse(R"({"itens":[{"id":"7","texto":"<b>oi</b>","icone":"ph-x","criadoEm":"2026-12-18T05:00:00Z",
      "lida":false,"numero":"PED-3"},{"id":"8","texto":"t","lida":true}],"naoLidas":1})"));
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[0].texto, "<b>oi</b>");
  EXPECT_EQ((*ok)[0].numero, "PED-3");
  EXPECT_FALSE((*ok)[1].numero);
  for (const char* ruim : {R"([])", R"({"itens":{}})", R"({"itens":[{"texto":"t","lida":false}]})",
                           R"({"itens":[{"id":"1","texto":"t","lida":"não"}]})", R"({"itens":[3]})"})
    EXPECT_FALSE(ler_itens(J::parse(ruim))) << ruim;

  struct Caso {
    const char* texto;
    std::optional<std::int64_t> esperado;
  };
  for (const Caso& c : {Caso{"1970-01-01T00:00:00Z", 0}, Caso{"2026-12-18T05:00:00Z", 1797570000},
                        Caso{"2026-12-18T02:00:00.250-03:00", 1797570000}, Caso{"2024-02-29T12:00:00+01:30", 1709202600},
                        Caso{"2026-12-18 05:00:00Z", std::nullopt}, Caso{"2026-12-18T05:00:00", std::nullopt},
                        Caso{"2026-13-01T00:00:00Z", std::nullopt}, Caso{"2026-12-18T05:00:00Zx", std::nullopt}})
    EXPECT_EQ(instante(c.texto), c.esperado) << c.texto;
}

}  // namespace
}  // namespace marlune::avisos
