// Prazos, matriz e pesos do score: a configuração muda as contas do próprio serviço.
#include "cliente_teste.hpp"

namespace teste {
namespace {

// Checks that changes to the deadline, priority and score settings alter what the service
// calculates, and that invalid values leave the settings untouched. Each test patches a section as
// Tereza and then looks at the effect elsewhere: in the order of the queue, in a newly opened
// request or in the configuration read back. Comparisons need a reading taken before the change,
// so the order of the steps matters.
class Prazos : public ServicoTeste {
 protected:
  json fila(const std::string& token) {
    Resp r = ler("/api/pedidos?escopo=fila&ordem=score&espaco=tecnologia&pageSize=200", token);
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.data()["itens"];
  }
  // Keeps just the request numbers, so two queues can be compared by order alone, without their
  // scores making them differ.
  static std::vector<std::string> numeros(const json& itens) {
    std::vector<std::string> v;
    for (const auto& p : itens) v.push_back(p["numero"].get<std::string>());
    return v;
  }
  static void emOrdemDeScore(const json& itens) {
    // Starts at 1 to compare each item with the one before it; ties pass. A list with zero or one
    // item passes without any check, which is why the caller asserts the size first.
    for (std::size_t i = 1; i < itens.size(); ++i)
      EXPECT_GE(itens[i - 1]["score"]["total"].get<int>(), itens[i]["score"]["total"].get<int>()) << i;
  }
  // Opens the same request each time, so a different level or deadline can only come from the
  // configuration. The details are read back with a second call by the number just created.
  json abrir(const std::string& token) {
    Resp r = escrever("/api/pedidos",
                      {{"tipo", "outro"}, {"titulo", "Pedido de prazo"}, {"campos", json::object()}, {"impacto", "eu"},
                       {"urgencia", "espera"}},
                      token);
    EXPECT_EQ(r.status, 201) << r.body.dump();
    return ler("/api/pedidos/" + r.data()["pedido"]["numero"].get<std::string>(), token).data();
  }
};

TEST_F(Prazos, PesoNovoReordenaAFila) {
  std::string tereza = entrar("tereza.lima");
  // Zeroes everything but the priority weight, so that P1 must lead whatever the age or deadline
  // of the other requests.
  ASSERT_EQ(enviar("PATCH", "/api/admin/config/score", {{"pesoPrioridade", 2}, {"pesoPrazo", 0}, {"pesoIdade", 0}, {"estouro", 0}}, tereza)
                .status,
            200);
  json soPrioridade = fila(tereza);
  ASSERT_GT(soPrioridade.size(), 3u);
  emOrdemDeScore(soPrioridade);
  for (const auto& p : soPrioridade) {
    EXPECT_EQ(p["score"]["idade"], 0) << p["numero"];
    EXPECT_EQ(p["score"]["prazo"], 0) << p["numero"];
  }
  EXPECT_EQ(soPrioridade[0]["nivel"], "P1") << "só a prioridade conta: P1 na frente";

  ASSERT_EQ(enviar("PATCH", "/api/admin/config/score", {{"pesoPrioridade", 0}, {"pesoIdade", 2}}, tereza).status, 200);
  json soIdade = fila(tereza);
  emOrdemDeScore(soIdade);
  for (const auto& p : soIdade) EXPECT_EQ(p["score"]["prioridade"], 0) << p["numero"];
  EXPECT_NE(numeros(soIdade), numeros(soPrioridade)) << "mudar os pesos muda a ordem da fila";
}

TEST_F(Prazos, PrazoEMatrizValemNoProximoPedido) {
  std::string tereza = entrar("tereza.lima"), otavio = entrar("otavio.prado");
  json antes = abrir(otavio);
  EXPECT_EQ(antes["nivel"], "P4");
  EXPECT_EQ(antes["sla"]["prazos"]["resolucaoMin"], 9600);

  Resp sla = enviar("PATCH", "/api/admin/config/sla", {{"niveis", {{"P4", {{"resolucaoMin", 600}}}}}}, tereza);
  ASSERT_EQ(sla.status, 200) << sla.body.dump();
  EXPECT_EQ(sla.data()["niveis"]["P4"]["primeiraRespostaMin"], 480) << "a mescla guarda o resto do nível";
  json depois = abrir(otavio);
  EXPECT_EQ(depois["sla"]["prazos"]["resolucaoMin"], 600);
  // The 600 minutes just configured, divided by 60, give the 10 working hours in the text.
  EXPECT_EQ(depois["sla"]["texto"], "vence em 10 h úteis");

  // "Uma pessoa" × "Pode esperar" passa a P1 e leva o prazo do P1.
  ASSERT_EQ(enviar("PATCH", "/api/admin/config/prioridade", {{"matriz", {{"pessoa", {{"esperar", "P1"}}}}}}, tereza).status,
            200);
  // The matrix cell is named pessoa and esperar, while the request sends "eu" and "espera";
  // getting P1 shows that both meet in the same cell. The deadline is then 240, not the 600 set
  // for P4.
  json urgente = abrir(otavio);
  EXPECT_EQ(urgente["nivel"], "P1");
  EXPECT_EQ(urgente["sla"]["prazos"]["resolucaoMin"], 240);
}

TEST_F(Prazos, ValoresForaDaFaixaSaoRecusados) {
  std::string tereza = entrar("tereza.lima");
  json antes = ler("/api/admin/config", tereza).data()["config"];
  struct Caso {
    std::string secao;
    json corpo;
    // The path expected in the error, down to the nested key: 12 in P1 must be reported as
    // niveis.P1.primeiraRespostaMin. The matrix case is the exception and names only "matriz".
    std::string campo;
  } casos[] = {
      {"sla", {{"alertaPct", 40}}, "alertaPct"},
      {"sla", {{"niveis", {{"P1", {{"primeiraRespostaMin", 12}}}}}}, "niveis.P1.primeiraRespostaMin"},
      {"sla", {{"niveis", {{"P2", {{"resolucaoMin", 30}}}}}}, "niveis.P2.resolucaoMin"},
      {"sla", {{"niveis", {{"P3", {{"base", 1001}}}}}}, "niveis.P3.base"},
      {"sla", {{"niveis", {{"P9", {{"base", 1}}}}}}, "niveis.P9"},
      {"score", {{"pesoIdade", 2.5}}, "pesoIdade"},
      {"score", {{"estouro", 51}}, "estouro"},
      {"score", {{"prazoMax", 80}}, "prazoMax"},
      {"prioridade", {{"matriz", {{"setor", {{"contorno", "P0"}}}}}}, "matriz"},
  };
  for (const auto& c : casos) {
    Resp r = enviar("PATCH", "/api/admin/config/" + c.secao, c.corpo, tereza);
    EXPECT_EQ(r.status, 400) << c.corpo.dump();
    EXPECT_EQ(r.body["error"]["campo"], c.campo) << c.corpo.dump();
  }
  // Compares the whole configuration with the copy taken at the start, so a refused patch that was
  // partly saved would show up.
  EXPECT_EQ(ler("/api/admin/config", tereza).data()["config"], antes);

  Resp semana = enviar("PATCH", "/api/admin/calendario", {{"diasSemana", {1, 2, 3, 4, 5, 6, 7}}}, tereza);
  ASSERT_EQ(semana.status, 200) << semana.body.dump();
  EXPECT_EQ(semana.data()["diasSemana"], json({1, 2, 3, 4, 5, 6, 7})) << "7 é domingo";
  // Sunday is 7, so 0 is not accepted as another way to write it.
  EXPECT_EQ(enviar("PATCH", "/api/admin/calendario", {{"diasSemana", {0}}}, tereza).status, 400);
}

}  // namespace
}  // namespace teste
