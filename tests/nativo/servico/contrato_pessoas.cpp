// Pessoas do espaço: papel, desativação (sessão e entrada recusadas), convite e a regra de quem muda
// o que vale para a organização inteira.
#include "cliente_teste.hpp"

#include <map>

namespace teste {
namespace {

// Checks the people administration rules from outside, through HTTP calls: role changes,
// deactivation, invitations and who may do each of them. The tests sign people in, find ids
// through pessoa, send a PATCH or an invitation, and then read the state back with another
// request, so a correct status alone is not enough to pass. Two kinds of authority run through the
// cases: administering one space, and administering them all, which organization-wide changes
// need. Steps within a test share the service's state, so their order matters: refusals are tried
// before the accepted changes that would alter their starting point.
class Pessoas : public ServicoTeste {
 protected:
  // Finds the person by exact email in the list of one space. The space matters because papel is
  // read from that space's row. If nobody matches, the failure is recorded but the test goes on
  // with an empty object, so turning its missing "id" into a string throws.
  json pessoa(const std::string& token, const std::string& login, const std::string& espaco = "tecnologia") {
    Resp r = ler("/api/admin/pessoas?espaco=" + espaco, token);
    EXPECT_EQ(r.status, 200) << r.body.dump();
    for (const auto& p : r.data())
      if (p["email"] == login + "@empresa.example") return p;
    ADD_FAILURE() << "sem " << login;
    return json::object();
  }
};

TEST_F(Pessoas, DesativadaPerdeASessaoENaoEntraMais) {
  std::string tereza = entrar("tereza.lima"), lia = entrar("lia.moreira");
  // Proves the session works before the deactivation; without this, the 401 further down could
  // come from a token that was never valid.
  ASSERT_EQ(ler("/api/me", lia).status, 200);
  std::string id = pessoa(tereza, "lia.moreira")["id"];
  Resp d = enviar("PATCH", "/api/admin/pessoas/" + id, {{"ativo", false}}, tereza);
  ASSERT_EQ(d.status, 200) << d.body.dump();
  EXPECT_EQ(d.data()["ativo"], false);

  EXPECT_EQ(ler("/api/me", lia).status, 401) << "a sessão aberta cai na próxima chamada";
  Resp dev = chamar("POST", "/api/dev/entrar", {{"email", "lia.moreira@empresa.example"}});
  EXPECT_EQ(dev.status, 403);
  EXPECT_EQ(dev.body["error"]["message"], "Este acesso foi desativado. Fale com quem administra a Marlune.");
  // The code request still answers 200 for a deactivated person, so the status cannot show the
  // refusal. Only the outbox check that follows does.
  ASSERT_EQ(chamar("POST", "/api/auth/codigo", {{"email", "lia.moreira@empresa.example"}}).status, 200);
  EXPECT_EQ(codigoDe("lia.moreira@empresa.example"), "") << "nenhum código vai para quem foi desativado";

  json lista = ler("/api/admin/config", tereza).data()["pessoas"];
  // Starts false and turns true only on a row with the same id and ativo false, so a person
  // missing from the package fails just like one still active.
  bool achou = false;
  for (const auto& p : lista)
    if (p["id"] == id) achou = p["ativo"] == false;
  EXPECT_TRUE(achou) << "continua no pacote, desativada";

  ASSERT_EQ(enviar("PATCH", "/api/admin/pessoas/" + id, {{"ativo", true}}, tereza).status, 200);
  Resp volta = chamar("POST", "/api/dev/entrar", {{"email", "lia.moreira@empresa.example"}});
  EXPECT_EQ(volta.status, 200) << "reativada entra de novo";
}

TEST_F(Pessoas, PapelNovoApareceNoProximoMe) {
  // Bruna signs in before her role changes and keeps the same token throughout. The later
  // "triador" therefore shows that the change reaches a session already open, with no new sign-in.
  std::string tereza = entrar("tereza.lima"), bruna = entrar("bruna.costa");
  EXPECT_EQ(ler("/api/me", bruna).data()["papel"], "atendente");
  std::string id = pessoa(tereza, "bruna.costa")["id"];
  Resp r = enviar("PATCH", "/api/admin/pessoas/" + id + "/papel?espaco=tecnologia", {{"papel", "triador"}}, tereza);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.data()["papel"], "triador");
  EXPECT_EQ(ler("/api/me", bruna).data()["papel"], "triador");

  // Gestor é um por setor: quem geria o Financeiro deixa de gerir.
  std::string helena = entrar("helena.castro"), lia = pessoa(tereza, "lia.moreira")["id"];
  // Helena must manage something at this point, or the empty gestorDe expected after Lia's
  // promotion would prove nothing.
  ASSERT_FALSE(ler("/api/me", helena).data()["gestorDe"].empty());
  Resp g = enviar("PATCH", "/api/admin/pessoas/" + lia + "/papel", {{"papel", "gestor"}}, tereza);
  ASSERT_EQ(g.status, 200) << g.body.dump();
  EXPECT_EQ(g.data()["papel"], "gestor");
  // The comparison is with an empty array, so a null or absent gestorDe would fail too. No request
  // names Helena: her loss of the sector and her fall to solicitante are side effects of promoting
  // Lia.
  EXPECT_EQ(ler("/api/me", helena).data()["gestorDe"], json::array());
  EXPECT_EQ(pessoa(tereza, "helena.castro")["papel"], "solicitante");

  Resp ruim = enviar("PATCH", "/api/admin/pessoas/" + id + "/papel", {{"papel", "dono"}}, tereza);
  EXPECT_EQ(ruim.status, 400);
  EXPECT_EQ(ruim.body["error"]["campo"], "papel");
}

TEST_F(Pessoas, OQueValeParaAOrganizacaoPedeAdminDeTodos) {
  std::string tereza = entrar("tereza.lima");
  std::string rafaelId = pessoa(tereza, "rafael.dias")["id"], liaId = pessoa(tereza, "lia.moreira")["id"],
              terezaId = pessoa(tereza, "tereza.lima")["id"], otavioId = pessoa(tereza, "otavio.prado")["id"];
  // Rafael passa a administrar só a Tecnologia: isso vale só no espaço e a Tereza pode.
  ASSERT_EQ(enviar("PATCH", "/api/admin/pessoas/" + rafaelId + "/papel?espaco=tecnologia", {{"papel", "admin"}}, tereza)
                .status,
            200);
  std::string rafael = entrar("rafael.dias");
  const std::string msg =
      "Gestor, setor e acesso valem para a organização inteira: só quem administra todos os espaços muda isso.";
  // Each row is a PATCH sent by Rafael, who administers Tecnologia alone. The last one covers the
  // opposite direction: Otávio is already gestor, so giving him triador would take that role away,
  // and this is refused just as granting gestor to Lia is.
  struct Caso {
    std::string caminho;
    json corpo;
  } proibidos[] = {
      {"/api/admin/pessoas/" + liaId + "?espaco=tecnologia", {{"ativo", false}}},
      {"/api/admin/pessoas/" + liaId + "?espaco=tecnologia", {{"setorId", nullptr}}},
      {"/api/admin/pessoas/" + liaId + "/papel?espaco=tecnologia", {{"papel", "gestor"}}},
      {"/api/admin/pessoas/" + otavioId + "/papel?espaco=tecnologia", {{"papel", "triador"}}},
  };
  for (const auto& c : proibidos) {
    Resp r = enviar("PATCH", c.caminho, c.corpo, rafael);
    EXPECT_EQ(r.status, 403) << c.caminho << " " << c.corpo.dump();
    EXPECT_EQ(r.body["error"]["message"], msg);
  }
  Resp conv = escrever("/api/admin/convites?espaco=tecnologia",
                       {{"email", "nova@empresa.example"}, {"nome", "Nova Pessoa"}, {"papel", "gestor"}}, rafael);
  EXPECT_EQ(conv.status, 403);
  // Read with Tereza's token after the refusals, to catch a change that was applied even though
  // the answer was 403.
  EXPECT_EQ(pessoa(tereza, "lia.moreira")["ativo"], true) << "nada mudou com as recusas";
  EXPECT_EQ(pessoa(tereza, "otavio.prado")["papel"], "gestor");

  // O que o estado não deixa: 409 com o motivo.
  struct Conflito {
    std::string caminho;
    json corpo;
    std::string mensagem;
  } conflitos[] = {
      {"/api/admin/pessoas/" + terezaId, {{"ativo", false}}, "Você não pode desativar a si mesmo."},
      {"/api/admin/pessoas/" + terezaId + "/papel", {{"papel", "triador"}}, "Você não pode tirar o seu próprio papel de admin."},
  };
  // Tereza has the authority for both changes, so these answers are 409 and not 403: what blocks
  // them is that she is the target of her own request.
  for (const auto& c : conflitos) {
    Resp r = enviar("PATCH", c.caminho, c.corpo, tereza);
    EXPECT_EQ(r.status, 409) << c.caminho;
    EXPECT_EQ(r.body["error"]["message"], c.mensagem);
  }
  // Lia targets herself here, yet gets 403 and not the 409 Tereza got for the same change: the
  // permission check comes before the rule about oneself. Signing in at this point also relies on
  // Rafael's attempt to deactivate her having failed.
  Resp lia = enviar("PATCH", "/api/admin/pessoas/" + liaId, {{"ativo", false}}, entrar("lia.moreira"));
  EXPECT_EQ(lia.status, 403) << "quem não administra nada nem chega à regra";
  EXPECT_EQ(lia.body["error"]["message"], "Só quem administra este espaço mexe na configuração.");
}

TEST_F(Pessoas, ConviteCriaAPessoaComPapelEEntra) {
  std::string tereza = entrar("tereza.lima");
  Resp r = escrever("/api/admin/convites?espaco=facilities",
                    {{"email", " Nova.Pessoa@Empresa.example "}, {"nome", "Nova Pessoa"}, {"papel", "atendente"}}, tereza);
  ASSERT_EQ(r.status, 201) << r.body.dump();
  // The address was sent with capitals and a space at each end; it must come back trimmed and in
  // lower case. The whole object is compared, so an extra field would also fail.
  EXPECT_EQ(r.data()["convite"], json({{"email", "nova.pessoa@empresa.example"}, {"enviado", true}}));
  EXPECT_EQ(r.data()["pessoa"]["iniciais"], "NP");
  EXPECT_EQ(r.data()["pessoa"]["setor"], nullptr);
  std::string nova = entrar("nova.pessoa");
  json me = ler("/api/me", nova).data();
  // The invitation was made in facilities, so the first sign-in must land in that space with the
  // invited role.
  EXPECT_EQ(me["espacoAtual"]["slug"], "facilities");
  EXPECT_EQ(me["papel"], "atendente");

  // Repeats the address already in its normalized form. The 409 shows that duplicates are found by
  // the stored address, not by the text typed in the first invitation.
  Resp de_novo = escrever("/api/admin/convites", {{"email", "nova.pessoa@empresa.example"}, {"nome", "Outra"}}, tereza);
  EXPECT_EQ(de_novo.status, 409);
  // Each body breaks one rule: nothing before the @, no @ at all, and a name made only of a space.
  for (const json& corpo : {json{{"email", "@empresa.example"}, {"nome", "X"}}, json{{"email", "sem-arroba"}, {"nome", "X"}},
                            json{{"email", "x@empresa.example"}, {"nome", " "}}}) {
    Resp ruim = escrever("/api/admin/convites", corpo, tereza);
    EXPECT_EQ(ruim.status, 400) << corpo.dump();
  }
}

// Quem muda quem: o admin de um espaço não mexe em quem administra outro, nem no que vale para a organização.
TEST_F(Pessoas, QuemMudaQuem) {
  std::string tereza = entrar("tereza.lima");
  // Rafael administra só a Tecnologia; Helena, só Facilities; Tereza é a única que administra todos.
  const std::string rafaelId = pessoa(tereza, "rafael.dias")["id"], helenaId = pessoa(tereza, "helena.castro")["id"],
                    terezaId = pessoa(tereza, "tereza.lima")["id"];
  ASSERT_EQ(enviar("PATCH", "/api/admin/pessoas/" + rafaelId + "/papel?espaco=tecnologia", {{"papel", "admin"}}, tereza)
                .status,
            200);
  ASSERT_EQ(enviar("PATCH", "/api/admin/pessoas/" + helenaId + "/papel?espaco=facilities", {{"papel", "admin"}}, tereza)
                .status,
            200);
  std::string operacoes;
  const json setores = ler("/api/admin/config", tereza).data()["setores"];
  for (const auto& st : setores)
    if (st["nome"] == "Operações") operacoes = st["id"];
  // Stops here if the sector was not found, because an empty setorId would make the sector cases
  // fail for an unrelated reason.
  ASSERT_FALSE(operacoes.empty());
  // Rafael signs in after becoming admin. Helena has no token because she is only ever a target.
  const std::map<std::string, std::string> tokens = {
      {"rafael", entrar("rafael.dias")}, {"tereza", tereza}, {"lia", entrar("lia.moreira")}};
  const std::map<std::string, std::string> ids = {{"rafael", rafaelId}, {"helena", helenaId}, {"tereza", terezaId}};

  const std::string org =
      "Gestor, setor e acesso valem para a organização inteira: só quem administra todos os espaços muda isso.";
  const std::string semAdmin = "Só quem administra este espaço mexe na configuração.";
  struct Caso {
    const char* quem;
    const char* alvo;  // "" no convite: a pessoa é nova
    // One of "papel", "setor", "desativar" or "convite". Another word would fall through to the
    // invitation branch below, so a typo here would send the wrong request.
    const char* mudanca;
    int status;
    // Left empty on accepted cases, which skips the message check.
    std::string mensagem;
  };
  // Recusas antes: o que passa muda o estado dos casos seguintes.
  const Caso casos[] = {
      {"rafael", "rafael", "papel", 409, "Você não pode tirar o seu próprio papel de admin."},
      {"rafael", "rafael", "setor", 403, org},
      {"rafael", "rafael", "desativar", 403, org},
      {"rafael", "helena", "papel", 403, org},
      {"rafael", "helena", "setor", 403, org},
      {"rafael", "helena", "desativar", 403, org},
      {"rafael", "tereza", "papel", 403, org},
      {"rafael", "tereza", "setor", 403, org},
      {"rafael", "tereza", "desativar", 403, org},
      {"rafael", "", "convite", 403, org},
      {"lia", "lia", "papel", 403, semAdmin},
      {"lia", "helena", "setor", 403, semAdmin},
      {"lia", "tereza", "desativar", 403, semAdmin},
      {"lia", "", "convite", 403, semAdmin},
      {"tereza", "tereza", "papel", 409, "Você não pode tirar o seu próprio papel de admin."},
      {"tereza", "tereza", "desativar", 409, "Você não pode desativar a si mesmo."},
      {"tereza", "tereza", "setor", 200, ""},
      {"tereza", "helena", "papel", 200, ""},
      {"tereza", "helena", "setor", 200, ""},
      {"tereza", "helena", "desativar", 200, ""},
      {"tereza", "", "convite", 201, ""},
  };
  // Gives each invitation its own address. In table order, Rafael's is convidada1, Lia's
  // convidada2 and Tereza's convidada3, so the final checks look for the first two, the refused
  // ones. Reordering the invitation rows changes these numbers.
  int convites = 0;
  for (const auto& k : casos) {
    SCOPED_TRACE(std::string(k.quem) + " → " + k.alvo + ": " + k.mudanca);
    const std::string& token = tokens.at(k.quem);
    // Lia is not in ids, so her id is looked up on the spot. The empty target of an invitation
    // takes the same path, but that branch does not use the id.
    const std::string id = ids.contains(k.alvo) ? ids.at(k.alvo) : pessoa(tereza, "lia.moreira")["id"].get<std::string>();
    // Copied into a std::string so that the comparisons below look at the text and not at the
    // pointers.
    const std::string mudanca = k.mudanca;
    Resp r = mudanca == "papel"
                 ? enviar("PATCH", "/api/admin/pessoas/" + id + "/papel?espaco=tecnologia", {{"papel", "triador"}}, token)
             : mudanca == "setor"
                 ? enviar("PATCH", "/api/admin/pessoas/" + id + "?espaco=tecnologia", {{"setorId", operacoes}}, token)
             : mudanca == "desativar"
                 ? enviar("PATCH", "/api/admin/pessoas/" + id + "?espaco=tecnologia", {{"ativo", false}}, token)
                 : escrever("/api/admin/convites?espaco=tecnologia",
                            {{"email", "convidada" + std::to_string(++convites) + "@empresa.example"},
                             {"nome", "Convidada"},
                             {"setorId", operacoes}},
                            token);
    EXPECT_EQ(r.status, k.status) << r.body.dump();
    if (!k.mensagem.empty()) {
      EXPECT_EQ(r.body["error"]["message"], k.mensagem);
    }
  }
  // As recusas não mudaram nada: a organização segue com quem a administra.
  EXPECT_EQ(pessoa(tereza, "tereza.lima")["papel"], "admin");
  // Tereza is checked in a second space because losing admin in either one would end her authority
  // over all of them.
  EXPECT_EQ(pessoa(tereza, "tereza.lima", "facilities")["papel"], "admin");
  EXPECT_EQ(pessoa(tereza, "tereza.lima")["ativo"], true);
  const std::string todas = ler("/api/admin/pessoas?espaco=tecnologia", tereza).data().dump();
  EXPECT_EQ(todas.find("convidada1@"), std::string::npos);
  EXPECT_EQ(todas.find("convidada2@"), std::string::npos);
}

}  // namespace
}  // namespace teste
