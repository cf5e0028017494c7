// Modelo de decisão e notificações: valores fora do lugar voltam 400 com o campo, e os que passam
// mudam o que o serviço faz (classificação, métricas, quem é avisado).
#include "cliente_teste.hpp"

namespace teste {
namespace {

// These tests change the admin configuration over HTTP and then look at what the service does with
// it. SetUp keeps an admin session that mudar uses to PATCH one section, and the effects are read
// back through other routes: the config package, the classifier, the suggestion metrics and a
// requester's notifications. Refused values must return 400 with the field at fault. Settings
// build up inside a test, so the order of the calls decides what each expectation means.
class ConfigIntegracao : public ServicoTeste {
 protected:
  void SetUp() override {
    ServicoTeste::SetUp();
    admin_ = entrar("tereza.lima");
  }
  // The section name is pasted straight into the path, so it may bring its own query:
  // "notificacoes?espaco=facilities" directs the same PATCH at another space.
  Resp mudar(const std::string& secao, const json& corpo) { return enviar("PATCH", "/api/admin/config/" + secao, corpo, admin_); }
  std::string admin_;
};

TEST_F(ConfigIntegracao, ValoresForaDoLugarVoltamComOCampo) {
  struct Caso {
    std::string secao;
    json corpo;
    // Nested values are reported by dotted path down to the first key that is not accepted: an
    // unknown role gives "matriz.aberto.diretor", while an unknown event stops at
    // "matriz.explodiu".
    std::string campo;
  } casos[] = {
      {"ia", {{"modelo", "gpt"}}, "modelo"},
      {"ia", {{"limiarAuto", 0.2}}, "limiarAuto"},
      {"ia", {{"limiarSugerir", "0.5"}}, "limiarSugerir"},
      {"ia", {{"limiarDuplicata", 0.99}}, "limiarDuplicata"},
      {"ia", {{"calibracao", "diaria"}}, "calibracao"},
      {"ia", {{"perguntas", {{"tipo", 1}}}}, "perguntas.tipo"},
      {"ia", {{"endpoint", "ftp://modelo"}}, "endpoint"},
      {"vandro", {{"reconciliacaoMin", 15}}, "reconciliacaoMin"},
      {"vandro", {{"revisaoManualAposHoras", 2}}, "revisaoManualAposHoras"},
      {"vandro", {{"eventos", {{"moved", true}}}}, "eventos.moved"},
      {"notificacoes", {{"canais", {{"email", "sim"}}}}, "canais.email"},
      {"notificacoes", {{"matriz", {{"aberto", {{"diretor", true}}}}}}, "matriz.aberto.diretor"},
      {"notificacoes", {{"matriz", {{"explodiu", {{"gestor", true}}}}}}, "matriz.explodiu"},
  };
  for (const auto& c : casos) {
    Resp r = mudar(c.secao, c.corpo);
    EXPECT_EQ(r.status, 400) << c.corpo.dump();
    EXPECT_EQ(r.body["error"]["campo"], c.campo) << c.corpo.dump();
  }
  json ia = ler("/api/admin/config", admin_).data()["config"]["ia"];
  EXPECT_EQ(ia["modelo"], "heuristica") << "nada das recusas ficou gravado";
  EXPECT_EQ(ia["limiarAuto"], 0.6);
}

TEST_F(ConfigIntegracao, WorkspaceDoVandroFicaNoEspacoEVoltaNoPacote) {
  // Reads the package again at each call, so the checks see the stored value and not the echo of
  // the PATCH.
  auto workspace = [&] { return ler("/api/admin/config", admin_).data()["espaco"]["vandroWorkspaceId"]; };
  EXPECT_TRUE(workspace().is_null());
  Resp r = enviar("PATCH", "/api/admin/espaco", {{"vandroWorkspaceId", "ws-tec-01"}}, admin_);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.data()["vandroWorkspaceId"], "ws-tec-01");
  EXPECT_EQ(workspace(), "ws-tec-01");
  struct Caso {
    const char* nome;
    json valor;
  } recusas[] = {{"número", 42}, {"lista", json::array({"ws"})}, {"longo demais", std::string(201, 'w')}};
  for (const auto& c : recusas) {
    Resp x = enviar("PATCH", "/api/admin/espaco", {{"vandroWorkspaceId", c.valor}}, admin_);
    EXPECT_EQ(x.status, 400) << c.nome;
    EXPECT_EQ(x.body["error"]["campo"], "vandroWorkspaceId") << c.nome;
  }
  EXPECT_EQ(workspace(), "ws-tec-01") << "nada das recusas ficou gravado";
  // Null and a text of blanks both clear the field. Each round first stores ws-x again, otherwise
  // the second value would pass just because the first had already left null.
  for (const json& vazio : {json(nullptr), json("  ")}) {
    ASSERT_EQ(enviar("PATCH", "/api/admin/espaco", {{"vandroWorkspaceId", "ws-x"}}, admin_).status, 200);
    ASSERT_EQ(enviar("PATCH", "/api/admin/espaco", {{"vandroWorkspaceId", vazio}}, admin_).status, 200);
    EXPECT_TRUE(workspace().is_null()) << vazio.dump();
  }
  EXPECT_TRUE(ler("/api/admin/config?espaco=facilities", admin_).data()["espaco"]["vandroWorkspaceId"].is_null())
      << "cada espaço tem o seu";
}

TEST_F(ConfigIntegracao, LimiaresDaIaMudamAClassificacao) {
  std::string lia = entrar("lia.moreira");
  json texto = {{"espaco", "tecnologia"}, {"titulo", "Erro no ERP ao lançar nota fiscal"}};
  // Same text and same requester each time, so a different action points to the configuration
  // changed in between.
  auto acao = [&] { return escrever("/api/ia/classificar", texto, lia).data()["acao"]["tipo"].get<std::string>(); };
  EXPECT_EQ(acao(), "aplicar");
  ASSERT_EQ(mudar("ia", {{"autoAplicar", false}}).status, 200);
  EXPECT_EQ(acao(), "sugerir");
  ASSERT_EQ(mudar("ia", {{"autoAplicar", true}, {"limiarSugerir", 0.95}}).status, 200);
  EXPECT_EQ(acao(), "nenhuma");
  // limiarSugerir goes back down to 0.3 so that "nenhuma" is now explained by the model being off
  // and not by the 0.95 of the step before.
  ASSERT_EQ(mudar("ia", {{"limiarSugerir", 0.3}, {"modelo", "off"}}).status, 200);
  EXPECT_EQ(acao(), "nenhuma");
  ASSERT_EQ(escrever("/api/admin/config/ia/restaurar", json::object(), admin_).status, 200);
  EXPECT_EQ(acao(), "aplicar");
}

TEST_F(ConfigIntegracao, MetricasContamAsSugestoesDecididas) {
  std::string rafael = entrar("rafael.dias");
  auto metricas = [&] { return ler("/api/admin/ia/metricas?dias=30", admin_).data(); };
  // Counts are compared with this first reading, so the test does not depend on how many decisions
  // the sample data already holds.
  json antes = metricas();
  ASSERT_TRUE(antes["resumo"].is_string()) << antes.dump();
  json ia = ler("/api/pedidos/PED-1053/ia", rafael).data();
  ASSERT_EQ(escrever("/api/pedidos/PED-1053/triagem/aplicar-ia", {{"sugestaoId", ia["sugestaoId"]}}, rafael).status, 200);
  json outra = ler("/api/pedidos/PED-1046/ia", rafael).data();
  ASSERT_EQ(escrever("/api/pedidos/PED-1046/ia/descartar", {{"sugestaoId", outra["sugestaoId"]}}, rafael).status, 200);
  json depois = metricas();
  EXPECT_EQ(depois["aceitas"], antes["aceitas"].get<int>() + 1);
  EXPECT_EQ(depois["descartadas"], antes["descartadas"].get<int>() + 1);
  int a = depois["aceitas"], d = depois["descartadas"];
  // The 100.0 forces a floating division before rounding: 2 accepted and 1 discarded give 66.67,
  // so "67%". One of each was just decided, so the divisor is not zero.
  EXPECT_EQ(depois["resumo"], std::to_string(static_cast<int>(std::lround(100.0 * a / (a + d)))) + "% das sugestões aceitas");
  EXPECT_NE(depois["detalhe"].get<std::string>().find("últimos 30 dias"), std::string::npos);
  EXPECT_EQ(ler("/api/admin/ia/metricas?dias=0", admin_).status, 400);
  EXPECT_EQ(ler("/api/admin/ia/metricas", rafael).status, 403);
}

TEST_F(ConfigIntegracao, MatrizDeAvisosDecideQuemSabeDoResolvido) {
  std::string bruna = entrar("bruna.costa"), lia = entrar("lia.moreira");
  // Matches both the number and the phrase, since the same request may have given lia notices of
  // other events. A notice without a numero counts as no match.
  auto avisos = [&](const std::string& n) {
    int k = 0;
    json itens = ler("/api/notificacoes?limite=50", lia).data()["itens"];
    for (const auto& i : itens)
      if (i.value("numero", "") == n && i["texto"].get<std::string>().find("foi resolvido") != std::string::npos) ++k;
    return k;
  };
  ASSERT_EQ(ler("/api/pedidos/PED-1025", bruna).data()["espaco"]["slug"], "facilities");
  // Only one cell of the matrix is sent. It must be switched off before the request is resolved,
  // as the notice could otherwise already exist when it is counted.
  ASSERT_EQ(mudar("notificacoes?espaco=facilities", {{"matriz", {{"resolvido", {{"solicitante", false}}}}}}).status, 200);
  ASSERT_EQ(escrever("/api/pedidos/PED-1025/resolver", {{"resolucao", "Trocado o cabo."}}, bruna).status, 200);
  EXPECT_EQ(avisos("PED-1025"), 0);
  json n = ler("/api/admin/config?espaco=facilities", admin_).data()["config"]["notificacoes"];
  EXPECT_EQ(n["matriz"]["resolvido"]["solicitante"], false);
  EXPECT_EQ(n["matriz"]["aberto"]["gestor"], true) << "o resto da matriz continua";
}

}  // namespace
}  // namespace teste
