// Comandos sobre pedidos: quem pode o quê em cada estado, recusas e os efeitos de cada comando.
#include "cliente_teste.hpp"

#include <algorithm>
#include <set>

namespace teste {
namespace {

// Sends ticket commands over HTTPS and checks their effects through the eyes of the different
// people involved. The helpers log each person in on first use and read tickets, counters and
// notifications under that person's token. A typical test records a counter or ticket, sends a
// command, then reads again as the requester, the attendant or the manager. Counters are compared
// as differences from a value read earlier, so the tests do not depend on the seed's absolute
// totals.
class Acoes : public ServicoTeste {
 protected:
  std::string token(const std::string& login) {
    // Each person logs in once and the token is reused. A test that moves the clock past the
    // token's lifetime has to clear this map, or later calls would send expired tokens.
    if (!tokens_.contains(login)) tokens_[login] = entrar(login);
    return tokens_[login];
  }
  json pedido(const std::string& n, const std::string& login) { return ler("/api/pedidos/" + n, token(login)).data(); }
  json contadores(const std::string& login) { return ler("/api/nav/contadores", token(login)).data(); }
  int naoLidas(const std::string& login) { return contadores(login)["notificacoesNaoLidas"].get<int>(); }
  bool avisado(const std::string& login, const std::string& n, const std::string& trecho) {
    // Only a page of up to ten notifications is searched, so the expected one has to be among
    // those returned. Number and excerpt must match in the same item.
    Resp r = ler("/api/notificacoes?limite=10", token(login));
    for (const auto& i : r.data()["itens"])
      if (i.value("numero", "") == n && i["texto"].get<std::string>().find(trecho) != std::string::npos) return true;
    return false;
  }
  static bool contem(const json& lista, const std::string& campo, const std::string& valor) {
    return std::any_of(lista.begin(), lista.end(), [&](const json& x) { return x.value(campo, "") == valor; });
  }
  // Takes the final entry as the latest event, so the history must not be empty.
  static std::string ultimoHistorico(const json& p) { return p["historico"].back()["texto"].get<std::string>(); }

  // GoogleTest builds a new fixture object for each test, so tokens are not carried from one
  // service to the next.
  std::map<std::string, std::string> tokens_;
};

// What is offered depends on both the person and the state: for PED-1068 Rafael gets nine commands
// while Bruna gets only responder and nota_interna.
TEST_F(Acoes, CadaPessoaRecebeExatamenteOsComandosDoEstado) {
  struct Caso {
    std::string quem, numero;
    std::set<std::string> acoes;
  } casos[] = {
      {"lia.moreira", "PED-1015", {"confirmar", "reabrir", "responder"}},  // resolvido
      {"lia.moreira", "PED-1029", {"cancelar", "responder"}},              // aguardando
      {"lia.moreira", "PED-1002", {"reabrir"}},                            // encerrado
      {"lia.moreira", "PED-1011", {}},                                     // cancelado
      {"otavio.prado", "PED-1055", {"aprovar", "negar"}},                  // aprovação do setor
      {"otavio.prado", "PED-1022", {"responder"}},                         // acompanha
      {"otavio.prado", "PED-1021", {"seguir"}},                            // do setor, sem acompanhar
      {"rafael.dias", "PED-1068",
       {"aceitar", "redirecionar", "prioridade", "mesclar", "pedir_info", "recusar", "aplicar_ia", "responder",
        "nota_interna"}},
      {"bruna.costa", "PED-1068", {"responder", "nota_interna"}},
      {"rafael.dias", "PED-1034", {"redirecionar", "mesclar", "pedir_info", "responder", "nota_interna"}},  // fila, Vandro
      {"bruna.costa", "PED-1042", {"pedir_info", "assumir", "responder", "nota_interna"}},          // fila interna
      {"bruna.costa", "PED-1024", {"pedir_info", "responder", "nota_interna"}},                     // com o Rafael
      {"bruna.costa", "PED-1025", {"pedir_info", "resolver", "responder", "nota_interna"}},         // com ela
  };
  for (const auto& c : casos) {
    json p = pedido(c.numero, c.quem);
    // Comparing as a set ignores the order in which the service lists the commands.
    std::set<std::string> recebidas(p["acoes"].begin(), p["acoes"].end());
    EXPECT_EQ(recebidas, c.acoes) << c.quem << " em " << c.numero << " (" << p["status"] << ")";
    // The set would hide a repeated command: two entries of responder collapse into one, and only
    // the size comparison shows it.
    EXPECT_EQ(p["acoes"].size(), recebidas.size()) << "sem repetição";
  }
}

// The expected statuses separate three causes: 403 when the person may not do it, 409 when the
// ticket's state does not allow it and 400 when the request itself carries an unacceptable value.
TEST_F(Acoes, RecusaDizSeFaltaPermissaoSeEhOEstadoOuSeOPedidoVeioErrado) {
  struct Caso {
    std::string quem, caminho;
    json corpo;
    int status;
  } casos[] = {
      {"lia.moreira", "/api/pedidos/PED-1035/confirmar", json::object(), 409},
      {"lia.moreira", "/api/pedidos/PED-1011/reabrir", json::object(), 409},
      {"lia.moreira", "/api/pedidos/PED-1002/mensagens", {{"corpo", "oi"}}, 409},
      {"lia.moreira", "/api/pedidos/PED-1053/triagem/aceitar", json::object(), 403},
      {"lia.moreira", "/api/pedidos/PED-1053/mensagens", {{"corpo", "x"}, {"visibilidade", "interna"}}, 403},
      {"otavio.prado", "/api/pedidos/PED-1050/aprovacao", {{"decisao", "aprovar"}}, 409},
      {"otavio.prado", "/api/pedidos/PED-1055/aprovacao", {{"decisao", "talvez"}}, 400},
      {"bruna.costa", "/api/pedidos/PED-1024/resolver", json::object(), 403},
      {"rafael.dias", "/api/pedidos/PED-1034/triagem/prioridade", {{"nivel", "P1"}}, 409},
      {"rafael.dias", "/api/pedidos/PED-1068/triagem/prioridade", {{"nivel", "P9"}}, 400},
      {"rafael.dias", "/api/pedidos/PED-1068/triagem/redirecionar", {{"caminho", "nao-existe"}}, 400},
      {"rafael.dias", "/api/pedidos/PED-1068/triagem/mesclar", {{"alvo", "PED-1041"}}, 400},
      {"rafael.dias", "/api/pedidos/PED-1068/triagem/pedir-info", {{"texto", " "}}, 400},
  };
  for (const auto& c : casos) {
    std::string antes = pedido("PED-" + c.caminho.substr(16, 4), c.quem).dump();
    Resp r = escrever(c.caminho, c.corpo, token(c.quem));
    EXPECT_EQ(r.status, c.status) << c.quem << " " << c.caminho << " " << r.body.dump();
    EXPECT_EQ(r.body["success"], false);
    EXPECT_FALSE(r.body["error"]["code"].get<std::string>().empty());
    EXPECT_FALSE(r.body["error"]["message"].get<std::string>().empty());
    EXPECT_EQ(pedido("PED-" + c.caminho.substr(16, 4), c.quem).dump(), antes) << "recusa não muda nada";
  }
  // Repeats the first row to pin the exact wording, which names the state that blocks the command.
  // escrever takes a new idempotency key, so this is a separate attempt.
  EXPECT_EQ(escrever("/api/pedidos/PED-1035/confirmar", json::object(), token("lia.moreira")).body["error"]["message"],
            "Não dá para confirmar um pedido na fila.");
}

TEST_F(Acoes, RespostaDeQuemPediuDevolveOPedidoAoTimeEAcordaOPrazo) {
  // PED-1029: da Lia, no Vandro, aguardando desde o atendimento da Bruna.
  json antes = pedido("PED-1029", "tereza.lima");
  ASSERT_EQ(antes["status"], "aguardando");
  EXPECT_TRUE(contem(ler("/api/inicio", token("tereza.lima")).data()["aguardandoSolicitante"], "numero", "PED-1029"));
  // Read before the reply is sent, so the later check can require exactly one more unread
  // notification.
  int daBruna = naoLidas("bruna.costa");

  Resp r = escrever("/api/pedidos/PED-1029/mensagens", {{"corpo", "O extrato é do Banco do Norte."}, {"visibilidade", "publica"}},
                    token("lia.moreira"));
  ASSERT_EQ(r.status, 200) << r.body.dump();
  // Refers into r's body instead of copying it, so r has to stay alive while p is used.
  const json& p = r.data()["pedido"];
  EXPECT_EQ(p["status"], "atendimento") << "volta para onde estava";
  EXPECT_EQ(p["sla"]["texto"].get<std::string>().find("pausado"), std::string::npos);
  EXPECT_EQ(std::count(p["labels"].begin(), p["labels"].end(), json("Aguardando solicitante")), 0);
  EXPECT_EQ(naoLidas("bruna.costa"), daBruna + 1);
  json inicio = ler("/api/inicio", token("tereza.lima")).data();
  EXPECT_FALSE(contem(inicio["aguardandoSolicitante"], "numero", "PED-1029"));
  // Searches only the first three feed entries, so the event must appear near the top. Adding 3 to
  // begin() also requires the feed to have at least three items.
  EXPECT_TRUE(std::any_of(inicio["feed"].begin(), inicio["feed"].begin() + 3, [](const json& e) {
    return e["tipo"] == "Mensagem de quem pede" && e["numero"] == "PED-1029";
  })) << inicio["feed"].dump();
}

TEST_F(Acoes, ResolvidoMostraOPrazoCumpridoEEncerraSozinhoSemResposta) {
  // PED-1042: da Lia, na fila interna de Facilities.
  ASSERT_EQ(escrever("/api/pedidos/PED-1042/assumir", json::object(), token("bruna.costa")).status, 200);
  Resp r = escrever("/api/pedidos/PED-1042/resolver", {{"nota", "Copos repostos."}}, token("bruna.costa"));
  ASSERT_EQ(r.status, 200) << r.body.dump();
  // rfind with position 0 is a prefix test, so the text must begin with these words and may go on
  // with details.
  EXPECT_EQ(r.data()["pedido"]["sla"]["texto"].get<std::string>().rfind("resolvido no prazo", 0), 0u)
      << r.data()["pedido"]["sla"];
  json daLia = pedido("PED-1042", "lia.moreira");
  EXPECT_NE(daLia["proximoPasso"].get<std::string>().find("Sem resposta, encerra sozinho em"), std::string::npos);
  // Taken after the resolution, while PED-1042 and PED-1015 are both resolved but not yet closed.
  // Both leave the count later, hence the difference of 2.
  int meus = contadores("lia.moreira")["meus"];

  // 10 * 86400 is 864000 seconds, ten days. No command closes the ticket; the next read must
  // already show it closed.
  avancar(10 * 86400);
  tokens_.clear();  // as sessões venceram junto
  json depois = pedido("PED-1042", "lia.moreira");
  EXPECT_EQ(depois["status"], "encerrado");
  EXPECT_NE(ultimoHistorico(depois).find("encerrou sozinho"), std::string::npos);
  // The same single command the table of states expects for a closed ticket.
  EXPECT_EQ(depois["acoes"], json::array({"reabrir"}));
  EXPECT_TRUE(avisado("lia.moreira", "PED-1042", "encerrado sem resposta"));
  EXPECT_EQ(pedido("PED-1015", "lia.moreira")["status"], "encerrado") << "o outro resolvido da Lia também venceu";
  EXPECT_EQ(contadores("lia.moreira")["meus"].get<int>(), meus - 2);
}

TEST_F(Acoes, MesclarPelaIaLigaOsDoisPedidosESeusSolicitantes) {
  std::string rafael = token("rafael.dias");
  json ia = ler("/api/pedidos/PED-1068/ia", rafael).data();
  ASSERT_EQ(ia["duplicata"]["numero"], "PED-1022") << ia.dump();
  // The text must contain number, separator and title joined exactly this way, because the
  // interface looks for that run to highlight it.
  EXPECT_NE(ia["cartao"]["texto"].get<std::string>().find("PED-1022 · " + ia["duplicata"]["titulo"].get<std::string>()),
            std::string::npos)
      << "o texto traz o destaque que a tela põe em negrito";
  // Measured from another person's session before the merge; the duplicate must then leave that
  // queue and lower the count by one.
  int fila = contadores("tereza.lima")["fila"];

  Resp r = escrever("/api/pedidos/PED-1068/triagem/mesclar", {{"alvo", "PED-1022"}, {"viaIa", true}}, rafael);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.data()["pedido"]["mescladoEm"], "PED-1022");
  // A merged ticket keeps only the internal note, so the conversation goes on in the target
  // ticket.
  EXPECT_EQ(r.data()["pedido"]["acoes"], json::array({"nota_interna"}));
  json alvo = pedido("PED-1022", "rafael.dias");
  EXPECT_EQ(alvo["mesclados"], json::array({"PED-1068"}));
  EXPECT_TRUE(contem(alvo["solicitantesExtras"], "nome", "Pedro Nunes"));
  // History entries are also split into pieces with a bold flag. Index 1 is the second piece,
  // which must be the number of the merged ticket.
  EXPECT_EQ(alvo["historico"].back()["trechos"][1], json({{"texto", "PED-1068"}, {"negrito", true}}));
  EXPECT_EQ(pedido("PED-1022", "pedro.nunes")["relacao"], "solicitante") << "quem pediu o duplicado segue o original";
  EXPECT_TRUE(avisado("pedro.nunes", "PED-1068", "PED-1022"));
  EXPECT_EQ(contadores("tereza.lima")["fila"].get<int>(), fila - 1);
  // Once merged, the ticket has no suggestion left: the request still answers, but with null data.
  EXPECT_TRUE(ler("/api/pedidos/PED-1068/ia", rafael).data().is_null());
}

TEST_F(Acoes, CancelarAvisaQuemDecidiriaOuCuidariaEMoveOsContadores) {
  std::string lia = token("lia.moreira");
  // PED-1058 espera a Helena; PED-1023 está em atendimento no Vandro.
  int aprovacoes = contadores("helena.castro")["aprovacoes"], meus = contadores("lia.moreira")["meus"];
  Resp a = escrever("/api/pedidos/PED-1058/cancelar", {{"motivo", "Consegui um emprestado."}}, lia);
  ASSERT_EQ(a.status, 200) << a.body.dump();
  EXPECT_EQ(contadores("helena.castro")["aprovacoes"].get<int>(), aprovacoes - 1);
  EXPECT_TRUE(avisado("helena.castro", "PED-1058", "cancelado"));

  // Read before cancelling because the responsible person and the task code are needed afterwards
  // to check the notification and the history text.
  json antes = pedido("PED-1023", "tereza.lima");
  // The ticket shows a display name while the helpers need a login. Anyone other than Bruna is
  // taken to be Rafael.
  std::string responsavel = antes["responsavel"]["nome"].get<std::string>() == "Bruna Costa" ? "bruna.costa" : "rafael.dias";
  Resp b = escrever("/api/pedidos/PED-1023/cancelar", json::object(), lia);
  ASSERT_EQ(b.status, 200) << b.body.dump();
  EXPECT_EQ(b.data()["pedido"]["status"], "cancelado");
  EXPECT_TRUE(b.data()["pedido"]["acoes"].empty());
  EXPECT_EQ(ultimoHistorico(pedido("PED-1023", "tereza.lima")),
            "task " + antes["vinculo"]["code"].get<std::string>() + " movida para Cancelado no Vandro");
  EXPECT_TRUE(avisado(responsavel, "PED-1023", "cancelado"));
  EXPECT_EQ(contadores("lia.moreira")["meus"].get<int>(), meus - 2);
}

TEST_F(Acoes, SugestaoDaIaAplicadaOuDescartadaSaiDoPedido) {
  std::string rafael = token("rafael.dias");
  // PED-1053: a IA sugere outro caminho.
  json ia = ler("/api/pedidos/PED-1053/ia", rafael).data();
  ASSERT_TRUE(ia["diferencas"].contains("caminho")) << ia.dump();
  // The id returned by the read goes back with the command, tying the action to the suggestion
  // that was seen.
  Resp ap = escrever("/api/pedidos/PED-1053/triagem/aplicar-ia", {{"sugestaoId", ia["sugestaoId"]}}, rafael);
  ASSERT_EQ(ap.status, 200) << ap.body.dump();
  // The para side of the difference is the proposed value, so the ticket must now have exactly
  // that path.
  EXPECT_EQ(ap.data()["pedido"]["caminho"]["slug"], ia["diferencas"]["caminho"]["para"]["slug"]);
  EXPECT_NE(ultimoHistorico(ap.data()["pedido"]).find("aplicou a sugestão da IA: caminho"), std::string::npos);

  json outra = ler("/api/pedidos/PED-1046/ia", rafael).data();
  Resp d1 = escrever("/api/pedidos/PED-1046/ia/descartar", {{"sugestaoId", outra["sugestaoId"]}}, rafael);
  ASSERT_EQ(d1.status, 200) << d1.body.dump();
  // escrever generates a new key for each call, so these are new commands on an already discarded
  // suggestion. Discarding and applying must both be refused with 409.
  EXPECT_EQ(escrever("/api/pedidos/PED-1046/ia/descartar", {{"sugestaoId", outra["sugestaoId"]}}, rafael).status, 409);
  EXPECT_EQ(escrever("/api/pedidos/PED-1046/triagem/aplicar-ia", {{"sugestaoId", outra["sugestaoId"]}}, rafael).status, 409);
  // Applied and discarded suggestions must end the same way: the command is no longer offered and
  // the suggestion reads as null.
  for (const auto& n : {"PED-1053", "PED-1046"}) {
    json p = pedido(n, "rafael.dias");
    EXPECT_EQ(std::count(p["acoes"].begin(), p["acoes"].end(), json("aplicar_ia")), 0) << n;
    EXPECT_TRUE(ler(std::string("/api/pedidos/") + n + "/ia", rafael).data().is_null()) << n;
  }
}

TEST_F(Acoes, SementeTemCadaEstadoParaQuemPedeEParaOGestor) {
  // Collects the distinct statuses from one page of up to 200 tickets, so a state found only
  // beyond that page would be reported as absent.
  auto estados = [&](const std::string& escopo, const std::string& login) {
    std::set<std::string> s;
    Resp r = ler("/api/pedidos?escopo=" + escopo + "&aba=todos&pageSize=200", token(login));
    for (const auto& i : r.data()["itens"])
      s.insert(i["status"].get<std::string>());
    return s;
  };
  const std::set<std::string> todos = {"aprovacao", "triagem",   "fila",      "atendimento",
                                       "aguardando", "resolvido", "encerrado", "cancelado"};
  // Equality works both ways: it fails if one of the eight states is missing and also if a status
  // outside the list appears.
  EXPECT_EQ(estados("meus", "lia.moreira"), todos);
  EXPECT_EQ(estados("setor", "otavio.prado"), todos);
  for (const auto& quem : {"tereza.lima", "rafael.dias", "bruna.costa"})
    EXPECT_FALSE(estados("meus", quem).empty()) << quem << " também abre pedidos";
  // Keeps at least one long conversation in the seed, returned whole by a single read of the
  // ticket.
  EXPECT_GE(pedido("PED-1061", "bruna.costa")["mensagens"].size(), 100u);
  EXPECT_FALSE(ler("/api/inicio", token("lia.moreira")).data()["avisos"].empty());
}

}  // namespace
}  // namespace teste
