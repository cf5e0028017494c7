// Pedidos: campos que as telas leem, permissões, idempotência e uma jornada completa.
#include "cliente_teste.hpp"

#include <algorithm>

namespace teste {
namespace {

// No ajustar override here, so these tests run with the options the base fixture gives them.
class Pedidos : public ServicoTeste {};

// Returns false instead of failing when the field is null or not an array, so a negative check
// also passes if the list is absent. Pair it with a positive check on the same list, as the
// journey test does with "cancelar" and "assumir".
bool tem(const json& lista, const std::string& x) {
  return lista.is_array() && std::find(lista.begin(), lista.end(), json(x)) != lista.end();
}

// Cada família, com os membros que as telas leem (ponteiros JSON sobre `data`).
TEST_F(Pedidos, CamposQueAsTelasLeem) {
  std::string tereza = entrar("tereza.lima"), lia = entrar("lia.moreira"), otavio = entrar("otavio.prado");
  // The token in quem matters as much as the route: /api/inicio appears twice, and Tereza and Lia
  // are expected to get different fields. A number in a pointer is an array index, so
  // "/semana/6/hoje" needs at least seven entries, and "/itens/0/..." fails if that person's list
  // is empty.
  struct Caso {
    std::string quem, rota;
    std::vector<std::string> campos;
  } casos[] = {
      {tereza, "/api/me?incluir=contadores,inicio,painel",
       {"/papel", "/papelRotulo", "/gestorDe", "/pessoa/id", "/pessoa/nome", "/pessoa/email", "/pessoa/iniciais",
        "/pessoa/cor", "/pessoa/setorNome", "/espacoAtual/id", "/espacoAtual/nome", "/espacos/0/destino",
        "/contadores/fila", "/contadores/notificacoesNaoLidas", "/inicio/visao", "/painel/semana"}},
      {otavio, "/api/nav/contadores", {"/meus", "/setor", "/aprovacoes", "/fila", "/notificacoesNaoLidas"}},
      {lia, "/api/notificacoes?limite=20", {"/itens/0/id", "/itens/0/texto", "/itens/0/icone", "/itens/0/criadoEm",
                                            "/itens/0/lida", "/naoLidas"}},
      {tereza, "/api/busca?q=erp", {"/q", "/pedidos/0/numero", "/pedidos/0/dica", "/tipos/0/slug", "/tipos/0/texto",
                                    "/caminhos/0/time", "/pessoas"}},
      {tereza, "/api/pedidos?escopo=fila&ordem=score&pageSize=200",
       {"/total", "/itens/0/numero", "/itens/0/statusRotulo", "/itens/0/caminho/nomeCompleto", "/itens/0/caminho/timeKey",
        "/itens/0/score/total", "/itens/0/score/prioridade", "/itens/0/score/config/bonusSolicitante",
        "/itens/0/idadeTexto", "/itens/0/acoes", "/itens/0/labels", "/itens/0/confidencial", "/itens/0/solicitante/setor",
        "/itens/0/sla/texto", "/itens/0/nivel"}},
      {otavio, "/api/pedidos?escopo=aprovacoes&pageSize=200",
       {"/itens/0/descricaoResumo", "/itens/0/prazos/resolucaoMin", "/itens/0/tipo/icone", "/itens/0/acoes"}},
      {lia, "/api/pedidos/PED-1029",
       {"/relacao", "/quemPediu", "/trilha/0/rotulo", "/proximoPasso", "/mensagens/0/corpo", "/historico/0/texto",
        "/filaTotal", "/espaco/destino", "/impacto/rotulo", "/urgencia/rotulo", "/campos", "/solicitantesExtras",
        "/nivelRotulo", "/vinculo/code", "/vinculo/statusSyncTexto"}},
      {tereza, "/api/pedidos/PED-1046/ia", {"/sugestaoId", "/cartao/eyebrow", "/cartao/distribuicao/0/pct", "/cartao/acoes",
                                            "/diferencas"}},
      {tereza, "/api/pedidos/PED-1046/score", {"/numero", "/parcelas/0/rotulo", "/parcelas/0/valor", "/total"}},
      {tereza, "/api/inicio",
       {"/visao", "/saudacao/texto", "/chip/triagem", "/kpis/semDonoMaisDeUmDiaUtil", "/proximoDaTriagem/caminhoSlug",
        "/topoDaFila/scoreMax", "/topoDaFila/itens/0/score/bonus", "/feed/0/ha", "/aguardandoSolicitante/0/solicitante/nome",
        "/cargaPorCaminho/0/wip", "/totalAtivos", "/insights"}},
      {lia, "/api/inicio", {"/visao", "/kpis/abertos", "/kpis/confirmadosPorMim", "/meusAbertos/0/info", "/catalogo/0/slug",
                            "/precisaDeVoce/tipo", "/espaco/nome"}},
      {tereza, "/api/painel?periodo=30d",
       {"/periodo/rotulo", "/kpis/metaSla", "/kpis/abertosNoPeriodo", "/semana/6/hoje", "/slaSerie/7", "/statusAtual/fila",
        "/slaPorCaminho", "/slaPorSetor"}},
      {lia, "/api/catalogo", {"/podeAbrir", "/espaco/destino", "/tipos/0/selos/aprovacaoGestor", "/tipos/0/campos/0/chave",
                              "/perguntas/impacto/opcoes/0/valor", "/perguntas/urgencia/pergunta"}},
      {tereza, "/api/filas", {"/total", "/caminhos/0/caminho/ativo", "/caminhos/0/time/key", "/caminhos/0/wip/ativos",
                              "/caminhos/0/ordemGerenciada"}},
      {tereza, "/api/espaco", {"/niveis/0/resolucaoHoras", "/labels/0/cor", "/config/sla/alertaPct",
                               "/config/score/bonusSolicitante"}},
      {tereza, "/api/setores", {"/0/nome"}},
  };
  for (const auto& c : casos) {
    Resp r = ler(c.rota, c.quem);
    // A route that does not answer 200 ends the whole table here, while a missing field below only
    // records a failure, so one run lists all the fields missing from the routes it reaches.
    ASSERT_EQ(r.status, 200) << c.rota << " " << r.body.dump();
    EXPECT_EQ(r.body["success"], true);
    EXPECT_TRUE(r.body["requestId"].is_string());
    // contains() looks only at presence: a field that is there with a null value passes. Checks on
    // values belong in the other tests.
    for (const auto& campo : c.campos)
      EXPECT_TRUE(r.data().contains(json::json_pointer(campo))) << c.rota << " sem " << campo;
  }
}

TEST_F(Pedidos, Permissoes) {
  std::string lia = entrar("lia.moreira"), otavio = entrar("otavio.prado"), helena = entrar("helena.castro"),
              bruna = entrar("bruna.costa");
  // PED-1046 está em triagem; PED-1055 espera o gestor de Operações; PED-1058 o do Financeiro.
  EXPECT_EQ(escrever("/api/pedidos/PED-1053/triagem/aceitar", json::object(), lia).status, 403) << "quem pede não tria";
  EXPECT_EQ(escrever("/api/pedidos/PED-1046/triagem/aceitar", json::object(), bruna).status, 403) << "atendente não tria";
  EXPECT_EQ(ler("/api/pedidos/PED-1046", lia).status, 403) << "pedido de outra pessoa";
  EXPECT_EQ(ler("/api/pedidos?escopo=fila&pageSize=200", lia).status, 403);
  EXPECT_EQ(escrever("/api/pedidos/PED-1058/aprovacao", {{"decisao", "aprovar"}}, otavio).status, 403)
      << "gestor de Operações não aprova pedido do Financeiro";
  // The refused approval has to come before Otávio's: his moves PED-1055 on to triage, and after
  // that a refusal would no longer show that Helena lacks the right.
  EXPECT_EQ(escrever("/api/pedidos/PED-1055/aprovacao", {{"decisao", "aprovar"}}, helena).status, 403);
  Resp ok = escrever("/api/pedidos/PED-1055/aprovacao", {{"decisao", "aprovar"}}, otavio);
  ASSERT_EQ(ok.status, 200) << ok.body.dump();
  EXPECT_EQ(ok.data()["pedido"]["status"], "triagem");
  EXPECT_EQ(ler("/api/pedidos/PED-9999", lia).status, 404);
  EXPECT_EQ(ler("/api/me", "").status, 401);
  // The last argument of chamar is the repetition key. Left empty, the write is answered with 400
  // even though the person is logged in.
  EXPECT_EQ(chamar("POST", "/api/pedidos/PED-1042/seguir", json::object(), lia, "").status, 400) << "sem chave";
  Resp semTipo = escrever("/api/pedidos", {{"titulo", "x"}}, lia);
  EXPECT_EQ(semTipo.status, 400);
  EXPECT_EQ(semTipo.body["error"]["code"], "VALIDATION_ERROR");
}

TEST_F(Pedidos, MesclarNuncaEmConfidencial) {
  std::string rafael = entrar("rafael.dias");
  // PED-1035 está na fila e é confidencial; PED-1022 está em atendimento.
  Resp alvo = escrever("/api/pedidos/PED-1047/triagem/mesclar", {{"alvo", "PED-1035"}}, rafael);
  EXPECT_EQ(alvo.status, 409);
  EXPECT_EQ(alvo.body["error"]["message"], "Não dá para mesclar em um pedido confidencial.");
  // Merging a request into itself is a bad request (400), while a confidential target is a
  // conflict (409). Neither refusal may use up PED-1047, because the valid merge below needs it
  // still in triage.
  EXPECT_EQ(escrever("/api/pedidos/PED-1047/triagem/mesclar", {{"alvo", "PED-1047"}}, rafael).status, 400);
  // Read before the merge, since the merge itself raises the score: a total of 40 here must come
  // back as 50.
  int antes = ler("/api/pedidos/PED-1022", rafael).data()["score"]["total"];
  Resp ok = escrever("/api/pedidos/PED-1047/triagem/mesclar", {{"alvo", "PED-1022"}, {"viaIa", true}}, rafael);
  ASSERT_EQ(ok.status, 200) << ok.body.dump();
  EXPECT_EQ(ok.data()["alvo"]["numero"], "PED-1022");
  EXPECT_EQ(ok.data()["alvo"]["score"].get<int>(), antes + 10) << "André e a Júlia, que o acompanhava, valem o bônus";
  EXPECT_EQ(ok.data()["pedido"]["status"], "encerrado");
  // Held in a variable because the loop below walks data that lives inside the response; looping
  // over the call directly would leave it reading a destroyed temporary.
  Resp alvoDepois = ler("/api/pedidos/PED-1022", rafael);
  bool andre = false;
  for (const auto& x : alvoDepois.data()["solicitantesExtras"]) andre |= x["nome"] == "André Lopes";
  EXPECT_TRUE(andre) << "quem pediu o duplicado passa a acompanhar o original";
}

TEST_F(Pedidos, RepeticaoComAMesmaChaveNaoAbreDuasVezes) {
  std::string lia = entrar("lia.moreira");
  json corpo = {{"tipo", "problema-computador"}, {"titulo", "Mouse falhando"}, {"impacto", "eu"}, {"urgencia", "espera"}};
  // The seed may already give Lia open requests, so the test compares with this starting count and
  // not with a fixed number.
  auto antes = ler("/api/nav/contadores", lia).data()["meus"].get<int>();
  Resp a = chamar("POST", "/api/pedidos", corpo, lia, "chave-fixa-123");
  // Same person, body and key: the repeat answers 201 like the first call and carries the same
  // number, so the client needs no special case for a retry.
  Resp b = chamar("POST", "/api/pedidos", corpo, lia, "chave-fixa-123");
  ASSERT_EQ(a.status, 201) << a.body.dump();
  EXPECT_EQ(b.status, 201);
  EXPECT_EQ(a.data()["pedido"]["numero"], b.data()["pedido"]["numero"]);
  // Equal numbers alone would not rule out a second stored request; the count does. It must be
  // read before the call with the other key, which opens one more and would make it antes + 2.
  EXPECT_EQ(ler("/api/nav/contadores", lia).data()["meus"].get<int>(), antes + 1);
  // The key, not the content, decides what counts as a repeat: an identical body under a new key
  // opens a new request.
  Resp outra = chamar("POST", "/api/pedidos", corpo, lia, "chave-fixa-456");
  EXPECT_NE(outra.data()["pedido"]["numero"], a.data()["pedido"]["numero"]);
  // A mesma chave de outra pessoa não devolve a resposta da primeira.
  std::string otavio = entrar("otavio.prado");
  Resp deOutro = chamar("POST", "/api/pedidos", corpo, otavio, "chave-fixa-123");
  EXPECT_EQ(deOutro.data()["pedido"]["solicitante"]["nome"], "Otávio Prado");
}

// Takes one request through aprovacao, triagem, fila, atendimento, resolvido and encerrado. Lia
// opens and confirms, Helena approves, Rafael accepts and Bruna takes and resolves it. Each step
// needs the status left by the one before, so the steps cannot be reordered, and the main calls
// use ASSERT to stop at the first break.
TEST_F(Pedidos, JornadaCompletaNaFilaInterna) {
  std::string lia = entrar("lia.moreira"), helena = entrar("helena.castro"), rafael = entrar("rafael.dias"),
              bruna = entrar("bruna.costa");
  auto contadores = [&](const std::string& t) { return ler("/api/nav/contadores", t).data(); };
  // Starting counts for Helena. Opening the request must raise both by one, and approving it must
  // bring the approvals back to this value.
  int aprovacoesAntes = contadores(helena)["aprovacoes"], notifHelena = contadores(helena)["notificacoesNaoLidas"];

  Resp aberto = escrever("/api/pedidos",
                         {{"espaco", "facilities"}, {"tipo", "mobiliario"}, {"titulo", "Cadeira nova para a conciliação"},
                          {"campos", {{"item", "Cadeira"}}}, {"impacto", "eu"}, {"urgencia", "atrapalha"}},
                         lia);
  ASSERT_EQ(aberto.status, 201) << aberto.body.dump();
  std::string n = aberto.data()["pedido"]["numero"];
  std::string base = "/api/pedidos/" + n;
  EXPECT_EQ(aberto.data()["pedido"]["status"], "aprovacao");
  EXPECT_EQ(aberto.data()["rota"]["caminho"]["nome"], "Mobiliário e layout");
  EXPECT_EQ(contadores(helena)["aprovacoes"].get<int>(), aprovacoesAntes + 1);
  EXPECT_EQ(contadores(helena)["notificacoesNaoLidas"].get<int>(), notifHelena + 1);
  EXPECT_TRUE(tem(ler(base, helena).data()["acoes"], "aprovar"));
  EXPECT_EQ(ler(base, helena).data()["relacao"], "aprovador");

  Resp aprovado = escrever(base + "/aprovacao", {{"decisao", "aprovar"}}, helena);
  ASSERT_EQ(aprovado.status, 200) << aprovado.body.dump();
  EXPECT_EQ(aprovado.data()["pedido"]["status"], "triagem");
  EXPECT_EQ(contadores(helena)["aprovacoes"].get<int>(), aprovacoesAntes);

  Resp aceito = escrever(base + "/triagem/aceitar", json::object(), rafael);
  ASSERT_EQ(aceito.status, 200) << aceito.body.dump();
  // pf refers to data inside aceito, so aceito must stay alive and unchanged while pf is in use.
  const json& pf = aceito.data()["pedido"];
  EXPECT_EQ(pf["status"], "fila");
  EXPECT_TRUE(pf["posicao"].is_number_integer());
  EXPECT_TRUE(pf["vinculo"].is_null()) << "fila interna não cria task no Vandro";
  Resp vistoPelaLia = ler(base, lia);
  EXPECT_EQ(vistoPelaLia.data()["statusRotulo"], "Na fila");
  // The actions depend on who reads: for the same queued request Lia may cancel but not take it,
  // while Bruna is offered "assumir" further down.
  EXPECT_TRUE(tem(vistoPelaLia.data()["acoes"], "cancelar"));
  EXPECT_FALSE(tem(vistoPelaLia.data()["acoes"], "assumir"));
  bool avisada = false;
  Resp notifs = ler("/api/notificacoes?limite=5", lia);
  // Only five notifications are requested, so the one for this request must be among them. value()
  // with a default copes with items that have no numero.
  for (const auto& i : notifs.data()["itens"]) avisada |= i.value("numero", "") == n;
  EXPECT_TRUE(avisada);

  ASSERT_TRUE(tem(ler(base, bruna).data()["acoes"], "assumir"));
  Resp assumido = escrever(base + "/assumir", json::object(), bruna);
  ASSERT_EQ(assumido.status, 200);
  EXPECT_EQ(assumido.data()["pedido"]["status"], "atendimento");
  EXPECT_EQ(assumido.data()["pedido"]["responsavel"]["nome"], "Bruna Costa");
  // posicao was an integer while the request was in the queue; once someone takes it, it has no
  // place there and the field becomes null.
  EXPECT_TRUE(assumido.data()["pedido"]["posicao"].is_null());

  // Tried while the request is still in atendimento: confirming is a conflict until it is
  // resolved, and the refused call must not stop the resolver call that follows.
  EXPECT_EQ(escrever(base + "/confirmar", json::object(), lia).status, 409) << "ainda não resolvido";
  Resp resolvido = escrever(base + "/resolver", {{"nota", "Cadeira trocada."}}, bruna);
  ASSERT_EQ(resolvido.status, 200);
  EXPECT_EQ(resolvido.data()["pedido"]["status"], "resolvido");
  Resp paraLia = ler(base, lia);
  EXPECT_TRUE(tem(paraLia.data()["acoes"], "confirmar"));
  EXPECT_TRUE(tem(paraLia.data()["acoes"], "reabrir"));
  EXPECT_NE(paraLia.data()["proximoPasso"].get<std::string>().find("Sem resposta, encerra sozinho em"), std::string::npos);
  EXPECT_EQ(ler("/api/inicio", lia).data()["precisaDeVoce"]["tipo"], "confirmar");

  // Read after the resolution and before the confirmation: a resolved request still counts among
  // Lia's own, and only confirming takes it off.
  int meusAntes = contadores(lia)["meus"];
  Resp confirmado = escrever(base + "/confirmar", json::object(), lia);
  ASSERT_EQ(confirmado.status, 200);
  EXPECT_EQ(confirmado.data()["pedido"]["status"], "encerrado");
  EXPECT_EQ(contadores(lia)["meus"].get<int>(), meusAntes - 1);
  // Six writes brought the request here (open, approve, accept, take, resolve, confirm), so at
  // least six history entries are expected. The lower bound leaves room for extra ones.
  EXPECT_GE(ler(base, lia).data()["historico"].size(), 6u);
}

TEST_F(Pedidos, ComigoEhOQueEstaComQuemPergunta) {
  std::string bruna = entrar("bruna.costa"), rafael = entrar("rafael.dias");
  const std::string comigo = "/api/pedidos?escopo=fila&ordem=score&pageSize=200&responsavel=eu";
  // Checks that the listed requests belong to the given person and that the Início count equals
  // the list total, then returns that total so callers can compare before and after. It uses
  // EXPECT because the fatal ASSERT macros return without a value and do not compile in a lambda
  // that returns int.
  auto conferir = [&](const std::string& token, const std::string& nome) {
    Resp r = ler(comigo, token);
    EXPECT_EQ(r.status, 200) << r.body.dump();
    for (const auto& p : r.data()["itens"]) EXPECT_EQ(p["responsavel"]["nome"], nome) << p["numero"];
    EXPECT_EQ(ler("/api/inicio", token).data()["comigo"], r.data()["total"]) << nome;
    return r.data()["total"].get<int>();
  };
  int antes = conferir(bruna, "Bruna Costa");
  EXPECT_GT(antes, 0) << "a semente deixa pedidos com a Bruna";
  // No minimum is asked of Rafael. With an empty list the name loop checks nothing, and what
  // remains is that both counts agree.
  conferir(rafael, "Rafael Dias");

  // Assumir um da fila interna faz ele aparecer no "comigo" e na contagem do Início.
  std::string lia = entrar("lia.moreira"), helena = entrar("helena.castro");
  Resp aberto = escrever("/api/pedidos",
                         {{"espaco", "facilities"}, {"tipo", "mobiliario"}, {"titulo", "Mesa para a conciliação"},
                          {"campos", {{"item", "Mesa"}}}, {"impacto", "eu"}, {"urgencia", "atrapalha"}},
                         lia);
  ASSERT_EQ(aberto.status, 201) << aberto.body.dump();
  std::string livre = aberto.data()["pedido"]["numero"];
  // Approval and triage only prepare the request: it must reach the queue without an owner, so
  // that the check after them can show Bruna's total unchanged before she takes it.
  ASSERT_EQ(escrever("/api/pedidos/" + livre + "/aprovacao", {{"decisao", "aprovar"}}, helena).status, 200);
  ASSERT_EQ(escrever("/api/pedidos/" + livre + "/triagem/aceitar", json::object(), rafael).status, 200);
  EXPECT_EQ(conferir(bruna, "Bruna Costa"), antes) << "na fila ainda não é de ninguém";
  ASSERT_EQ(escrever("/api/pedidos/" + livre + "/assumir", json::object(), bruna).status, 200);
  EXPECT_EQ(conferir(bruna, "Bruna Costa"), antes + 1);
  // Guardado numa variável: o laço sobre um temporário leria memória já liberada.
  Resp lista = ler(comigo, bruna);
  // Stays null if the loop finds no match, which is what the is_object check after it detects.
  json meu;
  for (const auto& p : lista.data()["itens"])
    if (p["numero"] == livre) meu = p;
  ASSERT_TRUE(meu.is_object()) << livre << " no comigo";
  EXPECT_TRUE(tem(meu["acoes"], "resolver")) << meu["acoes"].dump();

  // An unsupported value is refused by name instead of being ignored; ignoring it would return the
  // unfiltered queue as if the filter had worked.
  Resp ruim = ler("/api/pedidos?escopo=fila&responsavel=rafael", bruna);
  EXPECT_EQ(ruim.status, 400);
  EXPECT_EQ(ruim.body["error"]["message"], "Filtro inválido: responsavel.");
}

TEST_F(Pedidos, PedirInformacaoPausaEARespostaRetoma) {
  std::string rafael = entrar("rafael.dias"), lia = entrar("lia.moreira");
  // PED-1053 é da Lia e está em triagem.
  Resp pedido = escrever("/api/pedidos/PED-1053/triagem/pedir-info", {{"texto", "Qual banco?"}}, rafael);
  ASSERT_EQ(pedido.status, 200) << pedido.body.dump();
  EXPECT_EQ(pedido.data()["pedido"]["status"], "aguardando");
  Resp visto = ler("/api/pedidos/PED-1053", lia);
  // One stored status, two labels: the person who must answer reads "Aguardando você", and the
  // triager reads "Aguardando solicitante".
  EXPECT_EQ(visto.data()["statusRotulo"], "Aguardando você");
  EXPECT_NE(visto.data()["sla"]["texto"].get<std::string>().find("pausado"), std::string::npos);
  EXPECT_EQ(ler("/api/pedidos/PED-1053", rafael).data()["statusRotulo"], "Aguardando solicitante");
  // Two refusals with different causes: the requester may not write internal notes (403), and a
  // text of spaces alone counts as empty (400). The valid reply after them is the one checked for
  // the return to triage.
  EXPECT_EQ(escrever("/api/pedidos/PED-1053/mensagens", {{"corpo", "x"}, {"visibilidade", "interna"}}, lia).status, 403);
  EXPECT_EQ(escrever("/api/pedidos/PED-1053/mensagens", {{"corpo", "  "}}, lia).status, 400);
  Resp resposta = escrever("/api/pedidos/PED-1053/mensagens", {{"corpo", "Banco do Norte."}, {"visibilidade", "publica"}}, lia);
  ASSERT_EQ(resposta.status, 200);
  EXPECT_EQ(resposta.data()["pedido"]["status"], "triagem");
  Resp nota = escrever("/api/pedidos/PED-1053/mensagens", {{"corpo", "ver log"}, {"visibilidade", "interna"}}, rafael);
  ASSERT_EQ(nota.status, 200);
  Resp final = ler("/api/pedidos/PED-1053", lia);
  // Without this, the loop below would pass on an empty list and prove nothing about hidden notes.
  ASSERT_FALSE(final.data()["mensagens"].empty());
  for (const auto& m : final.data()["mensagens"]) EXPECT_NE(m["visibilidade"], "interna");
  // Rafael must see exactly one message more than Lia, the internal note just written. Another
  // internal message on this request in the seed would break the sum.
  EXPECT_EQ(ler("/api/pedidos/PED-1053", rafael).data()["mensagens"].size(), final.data()["mensagens"].size() + 1);
}

TEST_F(Pedidos, ClassificacaoApontaRepetidoEAcompanharPelaIa) {
  std::string lia = entrar("lia.moreira"), otavio = entrar("otavio.prado");
  json texto = {{"espaco", "tecnologia"}, {"titulo", "Boleto com vencimento errado"},
                {"descricao", "boletos da remessa saíram com data errada"}, {"tipo", "erro-erp"}};
  Resp deOutro = escrever("/api/ia/classificar", texto, otavio);
  ASSERT_EQ(deOutro.status, 200) << deOutro.body.dump();
  EXPECT_TRUE(deOutro.data()["sugestaoId"].is_string());
  ASSERT_EQ(deOutro.data()["acao"]["tipo"], "acompanhar");
  std::string n = deOutro.data()["acao"]["numero"];
  EXPECT_EQ(deOutro.data()["cartao"]["tipo"], "repetido");

  // The same text sent by Lia must not lead to request n. The empty default covers an action that
  // carries no numero, which also counts as not suggesting it.
  Resp daPropria = escrever("/api/ia/classificar", texto, lia);
  EXPECT_NE(daPropria.data()["acao"].value("numero", ""), n) << "não sugere acompanhar o próprio pedido";

  EXPECT_EQ(ler("/api/pedidos/" + n, otavio).status, 403);
  // The same call is made three times: without the ia flag it gives 403, with it 200, and once
  // more 409 because Otávio already follows. The first must come before he follows, since
  // following is what gives him access.
  EXPECT_EQ(escrever("/api/pedidos/" + n + "/seguir", json::object(), otavio).status, 403) << "sem a IA, não vê";
  Resp seguiu = escrever("/api/pedidos/" + n + "/seguir", {{"ia", true}}, otavio);
  ASSERT_EQ(seguiu.status, 200) << seguiu.body.dump();
  EXPECT_EQ(ler("/api/pedidos/" + n, otavio).data()["relacao"], "solicitante");
  EXPECT_EQ(escrever("/api/pedidos/" + n + "/seguir", {{"ia", true}}, otavio).status, 409) << "já acompanha";
  EXPECT_EQ(escrever("/api/ia/classificar", {{"titulo", "curto"}}, otavio).status, 400);
}

// Um laço de classificações esbarra no limite; a pessoa seguinte não paga por ele.
TEST_F(Pedidos, ClassificacaoTemLimitePorPessoa) {
  std::string lia = entrar("lia.moreira"), rafael = entrar("rafael.dias");
  json texto = {{"espaco", "tecnologia"}, {"titulo", "Notebook não liga depois da atualização"}};
  int aceitas = 0;
  Resp r;
  // The bound of 40 lies above the expected 30, so the limit is reached inside the loop; if it
  // stopped working, the test would end with aceitas at 40 instead of running on. r is declared
  // outside so the refused response can be checked afterwards.
  for (int i = 0; i < 40; ++i) {
    r = escrever("/api/ia/classificar", texto, lia);
    if (r.status != 200) break;
    ++aceitas;
  }
  EXPECT_EQ(aceitas, 30);
  ASSERT_EQ(r.status, 429) << r.body.dump();
  EXPECT_EQ(r.body["error"]["code"], "RATE_LIMITED");
  // Must run before the clock moves: only while Lia is still blocked does Rafael's 200 show that
  // the limit is counted per person.
  EXPECT_EQ(escrever("/api/ia/classificar", texto, rafael).status, 200);
  avancar(61);
  EXPECT_EQ(escrever("/api/ia/classificar", texto, lia).status, 200) << "a janela é de um minuto";
}

// Aprovado, o pedido segue como teria seguido sem aprovação: com aceite automático (do tipo ou da
// regra que casou na abertura) vai direto para a fila, sem passar pela triagem.
TEST_F(Pedidos, AprovadoComAceiteAutomaticoSegueComoSemAprovacao) {
  std::string tereza = entrar("tereza.lima"), lia = entrar("lia.moreira"), helena = entrar("helena.castro");
  struct Caso {
    const char* nome;
    std::string espaco, tipo;
    json campos;
    bool pelaRegra;
  } casos[] = {
      {"tipo, fila interna", "facilities", "mobiliario", {{"item", "Cadeira"}}, false},
      {"tipo, Vandro", "tecnologia", "relatorio-bi", {{"frequencia", "Semanal"}}, false},
      {"regra, fila interna", "facilities", "mobiliario", {{"item", "Mesa"}}, true},
  };
  // Drops the approval entry, the one difference expected between the two histories, so that the
  // rest can be compared as whole lists, order included.
  auto historico = [](const json& pedido) {
    std::vector<std::string> v;
    for (const auto& h : pedido["historico"])
      if (h["texto"] != "aprovou o pedido") v.push_back(h["texto"]);
    return v;
  };
  for (const auto& c : casos) {
    std::string q = "?espaco=" + c.espaco;
    // Read before the test adds its rule, so pacote["regras"] holds only the earlier ones and the
    // new id cannot appear twice in the order built below.
    json pacote = ler("/api/admin/config" + q, tereza).data();
    std::string tipoId;
    for (const auto& t : pacote["tipos"])
      if (t["slug"] == c.tipo) tipoId = t["id"];
    ASSERT_FALSE(tipoId.empty()) << c.nome;
    std::string aprovacao = "/api/admin/tipos/" + tipoId;
    // Both flags are set each time because the third case reuses the mobiliario type, which the
    // first left without approval. With pelaRegra the type's automatic acceptance is turned off,
    // so only the rule can supply it.
    ASSERT_EQ(enviar("PATCH", aprovacao, {{"exigeAprovacao", true}, {"aceiteAutomatico", !c.pelaRegra}}, tereza).status, 200);
    if (c.pelaRegra) {
      // For "Mesa" the condition becomes {"==": [{"var": "campos.item"}, "Mesa"]}, which matches
      // the item sent when the request is opened.
      Resp g = escrever("/api/admin/regras" + q,
                        {{"quando", {{"==", json::array({{{"var", "campos.item"}}, c.campos["item"]})}}}}, tereza);
      ASSERT_EQ(g.status, 201) << g.body.dump();
      std::string id = g.data()["id"];
      // The new rule goes first, followed by the existing ones that are not fixed, in their old
      // order. Fixed rules are left out of the list sent.
      json ordem = json::array({id});
      for (const auto& r : pacote["regras"])
        if (!r["fixa"].get<bool>()) ordem.push_back(r["id"]);
      ASSERT_EQ(escrever("/api/admin/regras/reordenar" + q, {{"ids", ordem}}, tereza).status, 200);
      // From here aprovacao points to the rule instead of the type, so the later PATCH that lifts
      // the approval, and the DELETE at the end, act on the rule.
      aprovacao = "/api/admin/regras/" + id;
      ASSERT_EQ(enviar("PATCH", aprovacao, {{"exigeAprovacao", true}, {"aceiteAutomatico", true}}, tereza).status, 200);
    }
    json campos = json::object();
    for (const auto& [k, v] : c.campos.items()) campos[k] = v;
    // Sends the same request on each call, so the two results differ only through the
    // configuration in force at that moment.
    auto abrir = [&] {
      Resp r = escrever("/api/pedidos", {{"espaco", c.espaco}, {"tipo", c.tipo}, {"titulo", std::string("Pedido por ") + c.nome},
                                         {"campos", campos}, {"impacto", "eu"}, {"urgencia", "atrapalha"}},
                        lia);
      EXPECT_EQ(r.status, 201) << r.body.dump();
      return r.data()["pedido"];
    };

    json aprovado = abrir();
    ASSERT_EQ(aprovado["status"], "aprovacao") << c.nome;
    Resp a = escrever("/api/pedidos/" + aprovado["numero"].get<std::string>() + "/aprovacao", {{"decisao", "aprovar"}}, helena);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    // Replaced by the version after the approval; the comparisons below need the final state, not
    // the one that was waiting.
    aprovado = a.data()["pedido"];

    // In the rule case the type still has exigeAprovacao true at this point, so the direct request
    // reaches the queue only if the matching rule's value prevails over the type's.
    ASSERT_EQ(enviar("PATCH", aprovacao, {{"exigeAprovacao", false}}, tereza).status, 200);
    json direto = abrir();

    // Checked against a fixed value as well, because two requests stuck in the same wrong status
    // would still be equal to each other.
    EXPECT_EQ(aprovado["status"], "fila") << c.nome;
    EXPECT_EQ(aprovado["status"], direto["status"]) << c.nome;
    EXPECT_EQ(aprovado["caminho"], direto["caminho"]) << c.nome;
    // Only the presence of a link is compared, since each request would have its own task. The
    // next check fixes which side is right: none for facilities, one for tecnologia.
    EXPECT_EQ(aprovado["vinculo"].is_null(), direto["vinculo"].is_null()) << c.nome;
    EXPECT_EQ(aprovado["vinculo"].is_null(), c.espaco == "facilities") << c.nome;
    EXPECT_EQ(historico(aprovado), historico(direto)) << c.nome;
    EXPECT_EQ(escrever("/api/pedidos/" + aprovado["numero"].get<std::string>() + "/triagem/aceitar", json::object(), tereza).status,
              409)
        << c.nome << ": não há triagem a aceitar";
    if (c.pelaRegra) {
      // Removes the rule so that it cannot match requests opened by a case added after this one.
      ASSERT_EQ(enviar("DELETE", aprovacao, json::object(), tereza).status, 200);
    }
  }
}

}  // namespace
}  // namespace teste
