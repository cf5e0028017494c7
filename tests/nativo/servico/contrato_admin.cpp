// Administração do espaço: só o admin mexe, o que é recusado e por quê, e o efeito no resto do serviço
// (catálogo, roteamento, nomes nas listas).
#include "cliente_teste.hpp"

#include <algorithm>

namespace teste {
namespace {

// Fixture for the admin tests. The tests read the configuration once through pacote, take real ids
// out of it with idPor or idFixa, send changes, and often read it again to compare the two
// snapshots by value.
class Admin : public ServicoTeste {
 protected:
  // EXPECT is used because gtest's ASSERT macros work only in void functions. A failed read
  // therefore marks the test and still returns whatever data() gives, so later lines may fail as a
  // consequence.
  json pacote(const std::string& token) {
    Resp r = ler("/api/admin/config", token);
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.data();
  }
  // The first match wins. The "" default covers an absent member only: a member present as null or
  // a number makes value() throw. With no match the test is marked as failed and an empty id comes
  // back, so a route built from it ends in a slash.
  static std::string idPor(const json& lista, const char* membro, const std::string& valor) {
    for (const auto& x : lista)
      if (x.value(membro, "") == valor) return x["id"];
    ADD_FAILURE() << "sem " << membro << " = " << valor;
    return "";
  }
  // The fallback rule is recognised by its fixa flag, not by its position. Because p is const,
  // operator[] can't insert a missing key, so each rule visited must carry fixa.
  static std::string idFixa(const json& p) {
    for (const auto& g : p["regras"])
      if (g["fixa"] == true) return g["id"];
    ADD_FAILURE() << "sem a regra senão";
    return "";
  }
  // The defaults matter to the routing test: impact "eu" with urgency "espera" gives level P4
  // there, so a higher level shows that a rule raised it. The response is returned unchecked
  // because callers expect 201 in some cases and 403 in others.
  Resp abrir(const std::string& token, const std::string& tipo, const json& campos = json::object(),
             const std::string& impacto = "eu", const std::string& urgencia = "espera") {
    return escrever("/api/pedidos",
                    {{"tipo", tipo}, {"titulo", "Pedido de teste"}, {"campos", campos}, {"impacto", impacto},
                     {"urgencia", urgencia}},
                    token);
  }
};

TEST_F(Admin, SoQuemAdministraMexeNaConfiguracao) {
  std::string tereza = entrar("tereza.lima");
  // The administrator's snapshot has two uses: it supplies ids that exist, so a refusal can't be
  // blamed on a missing record, and it is the baseline for the last comparison.
  json p = pacote(tereza);
  std::string tipo = idPor(p["tipos"], "slug", "software"), cam = idPor(p["caminhos"], "slug", "suporte"),
              regra = p["regras"][0]["id"];
  // One row per admin route and method. Several bodies are empty objects or empty id lists, and
  // 403 is still expected, so the permission answer must win over any complaint about the content.
  struct Caso {
    std::string metodo, caminho;
    // The GET rows hold nullptr here because the loop sends them through ler, which takes no body.
    json corpo;
  } casos[] = {
      {"GET", "/api/admin/config", nullptr},
      {"PATCH", "/api/admin/espaco", {{"nome", "Outro"}}},
      {"PATCH", "/api/admin/calendario", {{"inicio", "09:00"}}},
      {"PATCH", "/api/admin/config/sla", {{"alertaPct", 50}}},
      {"POST", "/api/admin/config/sla/restaurar", json::object()},
      {"POST", "/api/admin/tipos", json::object()},
      {"PATCH", "/api/admin/tipos/" + tipo, {{"nome", "Outro"}}},
      {"DELETE", "/api/admin/tipos/" + tipo, json::object()},
      {"POST", "/api/admin/tipos/reordenar", {{"ids", json::array()}}},
      {"POST", "/api/admin/caminhos", json::object()},
      {"PATCH", "/api/admin/caminhos/" + cam, {{"nome", "Outro"}}},
      {"DELETE", "/api/admin/caminhos/" + cam, json::object()},
      {"POST", "/api/admin/caminhos/reordenar", {{"ids", json::array()}}},
      {"POST", "/api/admin/regras", {{"quando", {{"==", {{{"var", "tipo"}}, "software"}}}}}},
      {"PATCH", "/api/admin/regras/" + regra, {{"labels", {"x"}}}},
      {"DELETE", "/api/admin/regras/" + regra, json::object()},
      {"POST", "/api/admin/regras/reordenar", {{"ids", json::array()}}},
      {"GET", "/api/admin/vandro/cache?model=team", nullptr},
      {"POST", "/api/admin/vandro/cache/atualizar", json::object()},
  };
  // Rafael é triador nos dois espaços; Lia só pede.
  for (const std::string login : {"rafael.dias", "lia.moreira"}) {
    std::string token = entrar(login);
    for (const auto& c : casos) {
      Resp r = c.metodo == "GET" ? ler(c.caminho, token) : enviar(c.metodo, c.caminho, c.corpo, token);
      // EXPECT lets the loop go on after a mismatch, so one run reports each route that answers
      // differently, with login, method and path in the message.
      EXPECT_EQ(r.status, 403) << login << " " << c.metodo << " " << c.caminho;
      EXPECT_EQ(r.body["error"]["message"], "Só quem administra este espaço mexe na configuração.");
    }
  }
  // Compares the whole package, so a refused call that still wrote a visible value would show up
  // here even though it answered 403.
  EXPECT_EQ(pacote(tereza), p) << "nada mudou com as recusas";
}

TEST_F(Admin, PacoteTemOQueAsSecoesLeem) {
  json p = pacote(entrar("tereza.lima"));
  // Each entry is a JSON pointer. Index 0 also demands that the list has at least one item, and
  // contains() returns false instead of throwing when a step is missing. A key whose value is null
  // still counts as present, which suits optional links such as politicaSlaId.
  for (const char* campo :
       {"/espaco/nome", "/espaco/slug", "/espaco/setorId", "/espaco/quemPodeAbrir", "/espaco/setoresPermitidos",
        "/espaco/gestorVeSetor", "/espaco/criarTask", "/espaco/resolvidoFechaDias", "/espaco/destino", "/setores/0/nome",
        "/calendario/diasSemana", "/calendario/inicio", "/config/sla/alertaPct", "/config/notificacoes",
        "/tipos/0/slug", "/tipos/0/posicao", "/tipos/0/pedidos", "/tipos/0/caminhoPadraoId", "/tipos/0/politicaSlaId",
        "/tipos/0/formSchema/campos/0/chave", "/caminhos/0/nomeCompleto", "/caminhos/0/profundidade",
        "/caminhos/0/pedidosAbertos", "/caminhos/0/vandro/teamKey", "/caminhosInativos/0/nome", "/arvore/0/filhos",
        "/regras/0/descricao", "/regras/0/caminho/nomeCompleto", "/politicasSla/0/nome", "/opcoes/icones/0",
        "/opcoes/cores/0"})
    EXPECT_TRUE(p.contains(json::json_pointer(campo))) << "sem " << campo;
  // The sentence is generated from the stored condition, and this relies on the seed data having
  // that rule in first place.
  EXPECT_EQ(p["regras"][0]["descricao"], "Tipo é Rede e Wi-Fi e Impacto é Empresa toda");
  EXPECT_EQ(p["regras"].back()["fixa"], true) << "a senão fica por último";
  // Em ordem de árvore: cada sub-caminho vem logo depois do caminho que o contém.
  for (std::size_t i = 0; i < p["caminhos"].size(); ++i) {
    const json& k = p["caminhos"][i];
    // A null paiId marks a root, which has no parent to look for.
    if (k["paiId"].is_null()) continue;
    // The search covers only the items before i, so a parent found later in the list counts as
    // missing. Siblings may stand between parent and child. For i = 0 the range is empty, so a
    // first item with a parent fails.
    auto pai = std::find_if(p["caminhos"].begin(), p["caminhos"].begin() + static_cast<long>(i),
                            [&](const json& x) { return x["id"] == k["paiId"]; });
    EXPECT_NE(pai, p["caminhos"].begin() + static_cast<long>(i)) << k["nome"];
  }
}

// Table of invalid changes, each expected to answer 400 and to name the offending field in
// error.campo. The cases share one space and one snapshot, so each row must stay invalid: an
// accepted one would alter the data for the rows after it and break the final comparison.
TEST_F(Admin, RecusasApontamOCampo) {
  std::string tereza = entrar("tereza.lima");
  json p = pacote(tereza);
  // The tree cases need rede to be a child of infra in the seed: only then does putting infra
  // under rede close a loop.
  std::string infra = idPor(p["caminhos"], "slug", "infra"), rede = idPor(p["caminhos"], "slug", "rede"),
              tipo = idPor(p["tipos"], "slug", "software"), fixa = idFixa(p), regra = p["regras"][0]["id"];
  // Holds the ids of all rules, the fixed one included, and that inclusion is what gets the
  // reorder refused. ReordenarPersiste leaves the fixed rule out and gets 200.
  json comuns = json::array();
  for (const auto& g : p["regras"]) comuns.push_back(g["id"]);
  // Starts as the valid tree order. The swap below breaks it only because the seed puts the parent
  // at index 0 and its child at index 1; a new first path in the seed would change what this case
  // tests.
  json filhoAntes = json::array();
  for (const auto& k : p["caminhos"]) filhoAntes.push_back(k["id"]);
  std::swap(filhoAntes[0], filhoAntes[1]);  // Rede antes de Infraestrutura
  // Builds the smallest form field and never adds opcoes, which is why the "selecao" case is
  // refused while "texto" and "data" fail only on their key.
  auto campo = [](const char* chave, const char* qual) { return json{{"chave", chave}, {"rotulo", "Campo"}, {"tipo", qual}}; };
  struct Caso {
    std::string nome, metodo, caminho;
    json corpo;
    // Expected error.campo. Nested fields use a dotted path with zero-based indexes: with "local"
    // given twice, the second one is blamed, hence formSchema.campos.1.chave.
    std::string campo;
  } casos[] = {
      {"operador desconhecido", "PATCH", "/api/admin/regras/" + regra, {{"quando", {{"xor", {{{"var", "tipo"}}, "x"}}}}}, "quando"},
      {"variável desconhecida", "POST", "/api/admin/regras", {{"quando", {{"==", {{{"var", "cor"}}, "azul"}}}}}, "quando"},
      {"condição que não é expressão", "POST", "/api/admin/regras", {{"quando", "tipo = x"}}, "quando"},
      {"ciclo na árvore", "PATCH", "/api/admin/caminhos/" + infra, {{"paiId", rede}}, "paiId"},
      {"dentro de si mesmo", "PATCH", "/api/admin/caminhos/" + infra, {{"paiId", infra}}, "paiId"},
      {"filho antes do pai", "POST", "/api/admin/caminhos/reordenar", {{"ids", filhoAntes}}, "ids"},
      {"chave repetida", "PATCH", "/api/admin/tipos/" + tipo,
       {{"formSchema", {{"campos", {campo("local", "texto"), campo("local", "data")}}}}}, "formSchema.campos.1.chave"},
      {"chave fora do padrão", "PATCH", "/api/admin/tipos/" + tipo,
       {{"formSchema", {{"campos", {campo("1local", "texto")}}}}}, "formSchema.campos.0.chave"},
      {"seleção sem opções", "PATCH", "/api/admin/tipos/" + tipo,
       {{"formSchema", {{"campos", {campo("sistema", "selecao")}}}}}, "formSchema.campos.0.opcoes"},
      {"excluir a senão", "DELETE", "/api/admin/regras/" + fixa, json::object(), "fixa"},
      {"mover a senão", "POST", "/api/admin/regras/reordenar", {{"ids", comuns}}, "ids"},
      {"condição na senão", "PATCH", "/api/admin/regras/" + fixa, {{"quando", {{"==", {{{"var", "tipo"}}, "x"}}}}}, "quando"},
      {"slug com maiúscula", "PATCH", "/api/admin/espaco", {{"slug", "Tecnologia"}}, "slug"},
      {"slug com hífen na frente", "PATCH", "/api/admin/espaco", {{"slug", "-tec"}}, "slug"},
      {"slug de 42", "PATCH", "/api/admin/espaco", {{"slug", std::string(42, 'a')}}, "slug"},
      {"cor fora da paleta", "PATCH", "/api/admin/caminhos/" + rede, {{"cor", "#123456"}}, "cor"},
      {"lista sem setores", "PATCH", "/api/admin/espaco", {{"quemPodeAbrir", "lista"}}, "setoresPermitidos"},
      {"tipo para setores sem setores", "PATCH", "/api/admin/tipos/" + tipo, {{"quemPodeAbrir", "setores"}}, "setoresPermitidos"},
      {"nível fora da matriz", "PATCH", "/api/admin/config/prioridade", {{"matriz", {{"eu", {{"espera", "P9"}}}}}}, "matriz"},
      {"teto abaixo do piso", "PATCH", "/api/admin/regras/" + regra,
       {{"prioridadeMinima", "P2"}, {"prioridadeMaxima", "P3"}}, "prioridadeMaxima"},
      {"WIP acima de 50", "PATCH", "/api/admin/caminhos/" + rede, {{"limiteWip", 51}}, "limiteWip"},
      {"time fora do cache", "PATCH", "/api/admin/caminhos/" + rede, {{"vandroTeamId", "tm-nenhum"}}, "vandroTeamId"},
      {"campo desconhecido", "PATCH", "/api/admin/tipos/" + tipo, {{"cor", "azul"}}, "cor"},
      {"seção sem padrões", "POST", "/api/admin/config/regras/restaurar", json::object(), "secao"},
  };
  for (const auto& c : casos) {
    Resp r = enviar(c.metodo, c.caminho, c.corpo, tereza);
    // EXPECT keeps the loop running, and c.nome in each message tells which row failed.
    EXPECT_EQ(r.status, 400) << c.nome << ": " << r.body.dump();
    EXPECT_EQ(r.body["error"]["campo"], c.campo) << c.nome;
    EXPECT_FALSE(r.body["error"]["message"].get<std::string>().empty()) << c.nome;
  }
  // The single comparison after the loop covers all the rows above, including any that answered
  // 400 after a partial write.
  EXPECT_EQ(pacote(tereza), p) << "nenhuma recusa gravou nada";
  // This request is well formed but clashes with the role of that path, so the answer is 409 and
  // not the 400 of the table.
  EXPECT_EQ(enviar("DELETE", "/api/admin/caminhos/" + idPor(p["caminhos"], "slug", "triagem-geral"), json::object(), tereza).status,
            409) << "a triagem geral não sai";
  // An unknown section name is a missing resource, 404. A known name that has no defaults to
  // restore, such as regras in the table, is a 400 on secao.
  EXPECT_EQ(enviar("PATCH", "/api/admin/config/nada", json::object(), tereza).status, 404);
}

TEST_F(Admin, RegrasDecidemOCaminhoEmOrdem) {
  // One administrator and two requesters from different departments. The first requester's
  // department is in the new rule's list and the second's is not, so the same request type can
  // take two routes.
  std::string tereza = entrar("tereza.lima"), lia = entrar("lia.moreira"), otavio = entrar("otavio.prado");
  json p = pacote(tereza);
  // The extra braces around {"var", "setor"} matter: they make it an object, so "in" receives an
  // array of two operands. With single braces the json library would see two pairs that start with
  // a string and build one object, {"var": "setor", "Financeiro": "Jurídico"}.
  Resp nova = escrever("/api/admin/regras",
                       {{"quando", {{"and", {{{"==", {{{"var", "tipo"}}, "problema-computador"}}},
                                             {{"in", {{{"var", "setor"}}, {"Financeiro", "Jurídico"}}}}}}}}},
                       tereza);
  // ASSERT, because the next call needs the id of the created rule.
  ASSERT_EQ(nova.status, 201) << nova.body.dump();
  EXPECT_EQ(nova.data()["descricao"], "Tipo é Problema no computador e Setor de quem pede é um de \"Financeiro\", \"Jurídico\"");
  // The rule is created with its condition alone and gets destination, label and minimum level in
  // a second step, so this also checks that a PATCH can complete an existing rule.
  Resp mudada = enviar("PATCH", "/api/admin/regras/" + nova.data()["id"].get<std::string>(),
                       {{"caminhoId", idPor(p["caminhos"], "slug", "bi")}, {"labels", {"financeiro"}}, {"prioridadeMinima", "P2"}},
                       tereza);
  ASSERT_EQ(mudada.status, 200) << mudada.body.dump();
  EXPECT_EQ(mudada.data()["caminho"]["nomeCompleto"], "Sistemas › BI e relatórios");

  // The rows cover the order of decision: a matching rule wins, then the default path of the type,
  // then the fixed rule. In the first row the minimum P2 lifts the usual P4; in the second the
  // department doesn't match, so the type's default, Suporte, applies and P4 stays.
  struct Caso {
    std::string nome, quem, tipo;
    json campos;
    std::string caminho, nivel;
  } casos[] = {
      {"regra nova casa", lia, "problema-computador", json::object(), "Sistemas › BI e relatórios", "P2"},
      {"outro setor fica no padrão do tipo", otavio, "problema-computador", json::object(), "Suporte", "P4"},
      {"regra da semente pelo campo do formulário", lia, "acesso-sistema", {{"sistema", "ERP"}}, "Sistemas › ERP", "P4"},
      {"campo com outro valor fica no padrão", lia, "acesso-sistema", {{"sistema", "VPN"}}, "Infraestrutura › Acessos", "P4"},
      {"tipo sem caminho padrão cai na senão", lia, "outro", json::object(), "Triagem geral", "P4"},
  };
  for (const auto& c : casos) {
    Resp r = abrir(c.quem, c.tipo, c.campos);
    ASSERT_EQ(r.status, 201) << c.nome << ": " << r.body.dump();
    // In rota, caminho.nome carries the full name with its parent, unlike the package, where nome
    // and nomeCompleto are separate.
    EXPECT_EQ(r.data()["rota"]["caminho"]["nome"], c.caminho) << c.nome;
    EXPECT_EQ(r.data()["pedido"]["nivel"], c.nivel) << c.nome;
  }
  // Opens the first row's request again to check that the rule's label reaches the request, along
  // with the path and level already verified.
  Resp comLabel = abrir(lia, "problema-computador");
  EXPECT_EQ(comLabel.data()["pedido"]["labels"], json({"financeiro"}));

  // A senão com outro caminho passa a receber o tipo sem padrão.
  ASSERT_EQ(enviar("PATCH", "/api/admin/regras/" + idFixa(p), {{"caminhoId", idPor(p["caminhos"], "slug", "suporte")}}, tereza).status,
            200);
  // The same type landed in "Triagem geral" in the table above, so the new destination can only
  // come from the change to the fixed rule, which may get another path though not a condition.
  EXPECT_EQ(abrir(lia, "outro").data()["rota"]["caminho"]["nome"], "Suporte");
}

TEST_F(Admin, ReordenarPersiste) {
  std::string tereza = entrar("tereza.lima"), lia = entrar("lia.moreira");
  json p = pacote(tereza);
  // Inserting at the front reverses the order: rules a, b, c are sent as c, b, a. The fixed rule
  // is skipped because a list containing it is refused.
  json regras = json::array();
  for (const auto& g : p["regras"])
    if (g["fixa"] == false) regras.insert(regras.begin(), g["id"]);
  ASSERT_EQ(escrever("/api/admin/regras/reordenar", {{"ids", regras}}, tereza).status, 200);

  // Only active types are sent, and the reread below applies the same filter; without it the two
  // lists would differ by the inactive ones.
  json tipos = json::array();
  for (const auto& t : p["tipos"])
    if (t["ativo"] == true) tipos.push_back(t["id"]);
  std::swap(tipos[0], tipos[1]);
  Resp rt = escrever("/api/admin/tipos/reordenar", {{"ids", tipos}}, tereza);
  ASSERT_EQ(rt.status, 200) << rt.body.dump();
  // The answer already comes in the new order, so a client can use it without reading again.
  EXPECT_EQ(rt.data()[0]["id"], tipos[0]);

  // Sistemas (com os filhos) antes de Infraestrutura: a subárvore vai junto.
  std::vector<std::string> sistemas, resto;
  // The loop below splits the paths into this root with its direct children and all the others,
  // keeping the relative order inside each group. A grandchild would go to the second group, which
  // still places it after its parent.
  std::string idSistemas = idPor(p["caminhos"], "slug", "sistemas");
  for (const auto& k : p["caminhos"])
    (k["id"] == idSistemas || k["paiId"] == idSistemas ? sistemas : resto).push_back(k["id"]);
  // Parents must precede their children in the list sent. Putting the whole first group ahead of
  // the rest respects that for both groups.
  json caminhos = sistemas;
  for (const auto& x : resto) caminhos.push_back(x);
  ASSERT_EQ(escrever("/api/admin/caminhos/reordenar", {{"ids", caminhos}}, tereza).status, 200);

  // The comparisons use a fresh read instead of the replies, which is what shows that the order
  // was stored.
  json depois = pacote(tereza);
  json lidas = json::array(), lidos = json::array(), lidosCam = json::array();
  for (const auto& g : depois["regras"])
    if (g["fixa"] == false) lidas.push_back(g["id"]);
  for (const auto& t : depois["tipos"])
    if (t["ativo"] == true) lidos.push_back(t["id"]);
  for (const auto& k : depois["caminhos"]) lidosCam.push_back(k["id"]);
  EXPECT_EQ(lidas, regras);
  EXPECT_EQ(lidos, tipos);
  EXPECT_EQ(lidosCam, caminhos);
  // arvore is the nested form of the same paths, so its first root has to follow the flat order.
  EXPECT_EQ(depois["arvore"][0]["id"], idSistemas);
  EXPECT_EQ(depois["regras"].back()["fixa"], true);
  // After the swap the old second type comes first. The index 1 taken from the old package is
  // right as long as its first two types are active, since inactive ones were left out of the list
  // that was swapped.
  EXPECT_EQ(ler("/api/catalogo", lia).data()["tipos"][0]["slug"], p["tipos"][1]["slug"]) << "o catálogo segue a ordem";
}

TEST_F(Admin, MudancasAparecemNasOutrasRotas) {
  std::string tereza = entrar("tereza.lima"), lia = entrar("lia.moreira");
  json p = pacote(tereza);
  std::string bi = idPor(p["caminhos"], "slug", "bi");
  // Only the name is sent. The full name in the reply is the parent's name joined to the new one,
  // so it is expected to follow without being set.
  Resp renomeado = enviar("PATCH", "/api/admin/caminhos/" + bi, {{"nome", "Painéis"}}, tereza);
  ASSERT_EQ(renomeado.status, 200) << renomeado.body.dump();
  EXPECT_EQ(renomeado.data()["nomeCompleto"], "Sistemas › Painéis");
  // Os pedidos de relatório no BI mostram o nome novo na fila e no detalhe.
  Resp lista = ler("/api/pedidos?escopo=fila&caminho=bi&pageSize=200", tereza);
  // The filter caminho=bi still finds requests after the rename, so the slug doesn't follow the
  // name. The size is asserted first because the next lines read item 0.
  ASSERT_GT(lista.data()["itens"].size(), 0u);
  EXPECT_EQ(lista.data()["itens"][0]["caminho"]["nomeCompleto"], "Sistemas › Painéis");
  std::string n = lista.data()["itens"][0]["numero"];
  EXPECT_EQ(ler("/api/pedidos/" + n, tereza).data()["caminho"]["nomeCompleto"], "Sistemas › Painéis");
  // Accumulated with |= because the position of the path among the queues isn't fixed.
  bool naFila = false;
  json filas = ler("/api/filas", tereza).data();
  for (const auto& k : filas["caminhos"]) naFila |= k["caminho"]["nomeCompleto"] == "Sistemas › Painéis";
  EXPECT_TRUE(naFila);

  // An empty object is enough to create a type; the name and form arrive in the PATCH that
  // follows.
  Resp novo = escrever("/api/admin/tipos", json::object(), tereza);
  ASSERT_EQ(novo.status, 201) << novo.body.dump();
  std::string id = novo.data()["id"];
  Resp form = enviar("PATCH", "/api/admin/tipos/" + id,
                     {{"nome", "Crachá"}, {"formSchema", {{"campos", {{{"chave", "andar"}, {"rotulo", "Andar"}, {"tipo", "selecao"},
                                                                        {"opcoes", {"1º", "2º"}}, {"obrigatorio", true}}}}}}},
                     tereza);
  ASSERT_EQ(form.status, 200) << form.body.dump();
  // Reads the catalogue again on each call, as a requester, so every use sees the current state. A
  // null json means the type isn't listed. Indexing that null temporary yields another null, so a
  // missing type fails the comparison instead of throwing.
  auto noCatalogo = [&](const std::string& nome) {
    json cat = ler("/api/catalogo", lia).data();
    for (const auto& t : cat["tipos"])
      if (t["nome"] == nome) return t;
    return json();
  };
  EXPECT_EQ(noCatalogo("Crachá")["campos"][0]["opcoes"], json({"1º", "2º"}));
  // DELETE on a type deactivates it and keeps the record: the same id accepts ativo = true two
  // lines below and the type returns to the catalogue.
  ASSERT_EQ(enviar("DELETE", "/api/admin/tipos/" + id, json::object(), tereza).status, 200);
  EXPECT_TRUE(noCatalogo("Crachá").is_null()) << "desativado sai do catálogo";
  ASSERT_EQ(enviar("PATCH", "/api/admin/tipos/" + id, {{"ativo", true}}, tereza).status, 200);
  EXPECT_FALSE(noCatalogo("Crachá").is_null());

  Resp time = enviar("PATCH", "/api/admin/caminhos/" + bi, {{"vandroTeamId", "tm-dad"}}, tereza);
  ASSERT_EQ(time.status, 200) << time.body.dump();
  // Only the team id was sent; the key is filled in by the service. An id absent from the cache is
  // refused, as RecusasApontamOCampo checks.
  EXPECT_EQ(time.data()["vandro"]["teamKey"], "DAD");
  // Escolhido um time, ainda dá para voltar a nenhum: nulo e texto vazio limpam o time e a chave dele.
  for (const json& nenhum : {json(nullptr), json("")}) {
    // The team is set again in each pass. Otherwise the second value, the empty text, would be
    // tried on a path already cleared and would prove nothing.
    ASSERT_EQ(enviar("PATCH", "/api/admin/caminhos/" + bi, {{"vandroTeamId", "tm-dad"}}, tereza).status, 200);
    Resp limpo = enviar("PATCH", "/api/admin/caminhos/" + bi, {{"vandroTeamId", nenhum}, {"vandroProjectId", nenhum}}, tereza);
    ASSERT_EQ(limpo.status, 200) << limpo.body.dump();
    const json& v = limpo.data()["vandro"];
    // Two shapes count as cleared: no vandro object at all, or one whose team id, team key and
    // project id are all null. In the second shape the three keys must exist.
    EXPECT_TRUE(v.is_null() || (v["teamId"].is_null() && v["teamKey"].is_null() && v["projectId"].is_null())) << v.dump();
  }
  Resp times = ler("/api/admin/vandro/cache?model=team", tereza);
  ASSERT_GT(times.data().size(), 0u);
  EXPECT_TRUE(times.data()[0]["data"].contains("key"));
  EXPECT_EQ(escrever("/api/admin/vandro/cache/atualizar", json::object(), tereza).status, 200);
}

// Escolhida uma política de SLA, o tipo pode voltar a nenhuma (vale o prazo do nível).
TEST_F(Admin, PoliticaDeSlaDoTipoVoltaANenhuma) {
  std::string tereza = entrar("tereza.lima");
  json p = pacote(tereza);
  ASSERT_FALSE(p["politicasSla"].empty());
  std::string tipo = "/api/admin/tipos/" + idPor(p["tipos"], "slug", "software");
  // Kept as json so that the comparison with the reply also covers the type of the id, not just
  // its text.
  json politica = p["politicasSla"][0]["id"];
  for (const json& nenhuma : {json(nullptr), json("")}) {
    // Choosing the policy in each pass gives both the null and the empty text something to clear.
    Resp escolhida = enviar("PATCH", tipo, {{"politicaSlaId", politica}}, tereza);
    ASSERT_EQ(escolhida.status, 200) << escolhida.body.dump();
    EXPECT_EQ(escolhida.data()["politicaSlaId"], politica);
    Resp limpa = enviar("PATCH", tipo, {{"politicaSlaId", nenhuma}}, tereza);
    ASSERT_EQ(limpa.status, 200) << limpa.body.dump();
    EXPECT_TRUE(limpa.data()["politicaSlaId"].is_null()) << nenhuma.dump();
  }
  for (const auto& t : pacote(tereza)["tipos"]) {
    if (t["slug"] == "software") {
      EXPECT_TRUE(t["politicaSlaId"].is_null()) << "o pacote relido também";
    }
  }
  // Clearing accepts null and "", but an id that matches no policy is still an error tied to the
  // field.
  EXPECT_EQ(enviar("PATCH", tipo, {{"politicaSlaId", "999999"}}, tereza).body["error"]["campo"], "politicaSlaId");
}

// Checks two separate limits, first on one type and then on the whole space. The limit on the type
// stays in force during the second half, which is why that half opens another type.
TEST_F(Admin, QuemPodeAbrirRecusaSetor) {
  std::string tereza = entrar("tereza.lima"), lia = entrar("lia.moreira"), bruna = entrar("bruna.costa"),
              otavio = entrar("otavio.prado");
  json p = pacote(tereza);
  std::string tecnologia = idPor(p["setores"], "nome", "Tecnologia"), operacoes = idPor(p["setores"], "nome", "Operações");
  Resp so = enviar("PATCH", "/api/admin/tipos/" + idPor(p["tipos"], "slug", "software"),
                   {{"quemPodeAbrir", "setores"}, {"setoresPermitidos", {tecnologia}}}, tereza);
  ASSERT_EQ(so.status, 200) << so.body.dump();
  // The form is filled in, and the same body gets 201 from a person of the permitted department
  // below, so this 403 comes from the department and not from the content.
  Resp recusado = abrir(lia, "software", {{"programa", "Editor"}});
  EXPECT_EQ(recusado.status, 403);
  EXPECT_EQ(recusado.body["error"]["message"], "O seu setor não abre pedidos de Instalar programa.");
  json catalogo = ler("/api/catalogo", lia).data();
  // Without this, an empty catalogue would let the loop below pass without checking anything.
  ASSERT_FALSE(catalogo["tipos"].empty());
  for (const auto& t : catalogo["tipos"]) EXPECT_NE(t["slug"], "software");
  EXPECT_EQ(abrir(bruna, "software", {{"programa", "Editor"}}).status, 201);

  // The listed department is neither the first requester's nor the one allowed for the type, so
  // the two limits can't be confused.
  Resp espaco = enviar("PATCH", "/api/admin/espaco", {{"quemPodeAbrir", "lista"}, {"setoresPermitidos", {operacoes}}}, tereza);
  ASSERT_EQ(espaco.status, 200) << espaco.body.dump();
  EXPECT_EQ(espaco.data()["setoresPermitidos"], json({operacoes}));
  Resp cat = ler("/api/catalogo", lia);
  // A limit on a type removes that type from the catalogue, while a limit on the space keeps the
  // catalogue readable and explains the refusal in motivo.
  EXPECT_EQ(cat.data()["podeAbrir"], false);
  EXPECT_EQ(cat.data()["motivo"], "O seu setor não abre pedidos em Tecnologia.");
  EXPECT_EQ(abrir(lia, "problema-computador").status, 403);
  EXPECT_EQ(abrir(otavio, "problema-computador").status, 201);
}

TEST_F(Admin, GestorSoVeOSetorQuandoOEspacoDeixa) {
  std::string tereza = entrar("tereza.lima"), otavio = entrar("otavio.prado");
  // Numbers of the department's requests opened by other people. The manager's own are left out
  // because they may stay visible after the switch, and the later check expects an empty list.
  auto deOutros = [&] {
    json l = ler("/api/pedidos?escopo=setor&aba=todos&espaco=tecnologia&pageSize=200", otavio).data();
    json v = json::array();
    for (const auto& x : l["itens"])
      if (x["solicitante"]["nome"] != "Otávio Prado") v.push_back(x["numero"]);
    return v;
  };
  // Has to be read before the switch is turned off, since it supplies the request whose access is
  // then lost.
  json antes = deOutros();
  std::string doSetor;
  for (const auto& n : antes)
    if (doSetor.empty() && ler("/api/pedidos/" + n.get<std::string>(), otavio).data()["relacao"] == "gestor") doSetor = n;
  // Stops here if no request is visible purely as manager. One seen as approver would stay open
  // after the change and spoil the 403 check. The search stops asking for details once one is
  // found.
  ASSERT_FALSE(doSetor.empty());
  int contador = ler("/api/nav/contadores", otavio).data()["setor"];
  ASSERT_EQ(enviar("PATCH", "/api/admin/espaco", {{"gestorVeSetor", false}}, tereza).status, 200);
  EXPECT_EQ(deOutros(), json::array());
  // The rule must hold on the direct route too, not just in the list: knowing the number is not
  // enough.
  EXPECT_EQ(ler("/api/pedidos/" + doSetor, otavio).status, 403);
  // Only a drop is required, not zero, so requests the manager sees for other reasons may still
  // count.
  EXPECT_LT(ler("/api/nav/contadores", otavio).data()["setor"].get<int>(), contador);
  EXPECT_EQ(ler("/api/pedidos/PED-1055", otavio).data()["relacao"], "aprovador") << "aprovar continua com o gestor";
}

TEST_F(Admin, SecaoMesclaERestaura) {
  std::string tereza = entrar("tereza.lima");
  // Serves as the expected result of the restore at the end, so the test needs the seed to leave
  // this section at its defaults.
  json antes = pacote(tereza)["config"]["score"];
  Resp a = enviar("PATCH", "/api/admin/config/score", {{"pesoPrazo", 1.5}, {"faixa", {{"min", 1}}}}, tereza);
  ASSERT_EQ(a.status, 200) << a.body.dump();
  Resp b = enviar("PATCH", "/api/admin/config/score", {{"faixa", {{"max", 9}}}}, tereza);
  EXPECT_EQ(b.data()["pesoPrazo"], 1.5);
  EXPECT_EQ(b.data()["pesoPrioridade"], antes["pesoPrioridade"]);
  // The first PATCH sent faixa {min: 1} and the second {max: 9}. A merge of the top level alone
  // would replace faixa and lose min; the expected result keeps both.
  EXPECT_EQ(b.data()["faixa"], json({{"min", 1}, {"max", 9}})) << "a mescla é funda";
  EXPECT_EQ(pacote(tereza)["config"]["score"], b.data());
  // Undoes both changes at once, including the nested one, and the lines below check the reply and
  // a new read against the starting values.
  Resp r = escrever("/api/admin/config/score/restaurar", json::object(), tereza);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.data(), antes);
  EXPECT_EQ(pacote(tereza)["config"]["score"], antes);
}

// Um registro de outro espaço responde como um que não existe: o 403 contaria que o id existe.
TEST_F(Admin, RegistroDeOutroEspacoComoInexistente) {
  std::string tereza = entrar("tereza.lima");
  json pessoas = ler("/api/admin/pessoas?espaco=tecnologia", tereza).data();
  std::string rafaelId;
  for (const auto& p : pessoas)
    if (p["email"] == "rafael.dias@empresa.example") rafaelId = p["id"];
  // The promotion applies to one space only. The person then passes the admin check there while
  // holding no admin role in the other, so what is tested is the lookup of the record and not the
  // general refusal.
  ASSERT_EQ(enviar("PATCH", "/api/admin/pessoas/" + rafaelId + "/papel?espaco=tecnologia", {{"papel", "admin"}}, tereza)
                .status,
            200);
  std::string rafael = entrar("rafael.dias");
  // Gives real ids from the other space and the baseline for the last comparison.
  json facilities = ler("/api/admin/config?espaco=facilities", tereza).data();
  struct Caso {
    // colecao is the key in the package and rota the route prefix, which ends in a slash so that
    // the id can be appended.
    std::string colecao, rota;
    json corpo;
  } casos[] = {
      {"caminhos", "/api/admin/caminhos/", {{"nome", "Outro nome"}}},
      {"tipos", "/api/admin/tipos/", {{"nome", "Outro nome"}}},
      {"regras", "/api/admin/regras/", {{"labels", json::array()}}},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.colecao);
    ASSERT_FALSE(facilities[k.colecao].empty());
    const std::string deFacilities = facilities[k.colecao][0]["id"];
    for (const char* metodo : {"PATCH", "DELETE"}) {
      Resp alheio = enviar(metodo, k.rota + deFacilities + "?espaco=tecnologia", k.corpo, rafael);
      // Reference answer: the same method, route, body and person, with an id taken to be
      // nonexistent.
      Resp inexistente = enviar(metodo, k.rota + "987654?espaco=tecnologia", k.corpo, rafael);
      EXPECT_EQ(alheio.status, 404) << metodo << " " << alheio.body.dump();
      // Code and message must match exactly, or the difference would reveal that the id exists
      // elsewhere. The bodies aren't compared whole because errors also carry a requestId.
      EXPECT_EQ(alheio.body["error"]["code"], inexistente.body["error"]["code"]);
      EXPECT_EQ(alheio.body["error"]["message"], inexistente.body["error"]["message"]);
    }
  }
  EXPECT_EQ(ler("/api/admin/config?espaco=facilities", tereza).data()["caminhos"], facilities["caminhos"])
      << "nada mudou em Facilities";
}

}  // namespace
}  // namespace teste
