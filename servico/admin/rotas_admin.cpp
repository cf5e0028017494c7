// Administração: o pacote da configuração, o espaço, o calendário e as seções com padrões.
#include "admin/admin.hpp"
#include "base/segredos.hpp"
#include "dados/config_padrao.hpp"
#include "dados/prazos.hpp"

#include <algorithm>
#include <regex>

namespace servico {

namespace {

// Serves the administration routes for a space: reading the whole configuration, patching the
// space record, patching the calendar, and changing or restoring one named section. The handlers
// shown find the administered space first, validate the body into local copies, write the row in
// espacos, and then reload the shared reference data so that later reads see the change. Section
// changes and restores share gravarSecao, which validates, stores and answers. rotasAdmin also
// registers the route groups for types, paths, rules, people and integration.
const std::vector<std::string> CADASTROS = {"geral", "catalogo", "caminhos", "regras", "papeis"};

// Recursion happens only where both sides hold an object; arrays and scalars replace the old value
// whole, and a null is stored as null instead of removing the key. Merging {"a":{"y":3}} into
// {"a":{"x":1,"y":2}} gives {"a":{"x":1,"y":3}}.
void mesclar(json& alvo, const json& mudanca) {
  for (const auto& [k, v] : mudanca.items()) {
    if (v.is_object() && alvo.contains(k) && alvo[k].is_object()) mesclar(alvo[k], v);
    else alvo[k] = v;
  }
}

// regex_match needs the whole string to fit: one letter or digit plus up to 40 more characters,
// hence 1 to 41. An empty string or a leading hyphen fails.
bool slugValido(const std::string& s) {
  static const std::regex re(R"([a-z0-9][a-z0-9-]{0,40})");
  return std::regex_match(s, re);
}

// A chave do provedor vale para aquele endereço: trocar o endereço (também ao restaurar) a descarta.
void descartarChaveIa(Ctx& c, const Espaco& e, const json& atual, const json& endpointNovo) {
  // An absent endpoint counts as null on this side, so a section without one, compared with a null
  // new value, is no change and the key stays.
  json antes = atual.is_object() ? atual.value("endpoint", json()) : json();
  if (endpointNovo != antes) apagarSegredo(c.db(), e.id, "ia.chave");
}

Resposta patchEspaco(Ctx& c) {
  const Espaco& e = espacoAdministrado(c);
  const auto& r = c.ref();
  // This list and the loop below depend on each other: the loop's last else reads whatever key is
  // left as a boolean. A new field of another kind needs its own branch as well as an entry here.
  recusarDesconhecidos(c.corpo, {"nome", "slug", "destino", "setorId", "quemPodeAbrir", "setoresPermitidos", "gestorVeSetor",
                                 "criarTask", "resolvidoFechaDias", "permiteReabrir", "confidencialPadrao", "vandroWorkspaceId"});
  std::string nome = e.nome, slug = e.slug, destino = e.destino;
  std::optional<std::string> workspace = e.vandroWorkspaceId;
  // Edits go to a copy of the "espaco" section, so fields absent from the body keep their stored
  // values and a refused field leaves the loaded configuration untouched.
  json x = e.config.value("espaco", json::object());
  for (const auto& [k, v] : c.corpo.items()) {
    if (k == "nome") nome = textoObrig(v, k, "o nome do espaço", 80);
    else if (k == "slug") {
      if (!v.is_string() || !slugValido(v.get<std::string>()))
        invalidoCampo(k, "Endereço inválido: use de 1 a 41 letras minúsculas, números e hífen, começando por letra ou número.");
      slug = v.get<std::string>();
    } else if (k == "destino") destino = umDe(v, k, {"vandro", "interna"}, "O destino precisa ser vandro ou interna.");
    else if (k == "setorId") {
      if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) x[k] = nullptr;
      else if (auto id = idDe(v); id && r.setores.contains(*id)) x[k] = *id;
      else invalidoCampo(k, "Setor desconhecido.");
    } else if (k == "quemPodeAbrir")
      x[k] = umDe(v, k, {"todos", "gestores", "lista"}, "Quem pode abrir precisa ser todos, gestores ou lista.");
    else if (k == "setoresPermitidos") x[k] = setoresDe(r, v, k);
    else if (k == "criarTask")
      x[k] = umDe(v, k, {"ao_rotear", "depois_da_triagem"}, "Criar a task precisa ser ao_rotear ou depois_da_triagem.");
    else if (k == "resolvidoFechaDias")
      x[k] = inteiroEntre(v, k, 1, 30, "O encerramento automático vai de 1 a 30 dias úteis.");
    else if (k == "vandroWorkspaceId") {
      workspace = textoVandro(v, k);
      // A text made only of spaces or tabs counts as no workspace, so the column receives null
      // instead of blanks.
      if (workspace && workspace->find_first_not_of(" \t") == std::string::npos) workspace.reset();
    }
    else x[k] = booleano(v, k);
  }
  // Checked after the loop, on the merged state, so the order of the fields does not matter.
  // Switching to "lista" passes without sending sectors if a non-empty list was already stored,
  // and emptying the list while "lista" is in force is refused.
  if (x.value("quemPodeAbrir", "todos") == "lista" && x.value("setoresPermitidos", json::array()).empty())
    invalidoCampo("setoresPermitidos", "Escolha ao menos um setor que pode abrir.");
  if (slug != e.slug && c.db().inteiro("SELECT 1 FROM espacos WHERE slug = ? AND id <> ?", slug, e.id))
    conflito("Outro espaço já usa esse endereço.");
  // The whole config column is rewritten, so it starts from the current configuration to preserve
  // the other sections.
  json config = e.config;
  config["espaco"] = x;
  c.db().executar("UPDATE espacos SET nome = ?, slug = ?, destino = ?, config = ?, vandro_workspace_id = ? WHERE id = ?",
                  nome, slug, destino, config.dump(), workspace, e.id);
  // The id is taken before the reload, and the answer looks the space up again in the fresh data,
  // so it shows the stored result.
  std::int64_t id = e.id;
  c.s.recarregarReferencia();
  return {200, registroEspaco(c.ref().espacos.at(id))};
}

Resposta patchCalendario(Ctx& c) {
  const Espaco& e = espacoAdministrado(c);
  recusarDesconhecidos(c.corpo, {"diasSemana", "inicio", "fim", "fuso", "feriadosRegioes", "feriados"});
  // The calendar is read from its own column, with an empty object when the column gives nothing,
  // and only the fields sent are replaced.
  json cal = json::parse(c.db().texto("SELECT calendario FROM espacos WHERE id = ?", e.id).value_or("{}"));
  static const std::regex hora(R"(([01][0-9]|2[0-3]):[0-5][0-9])");
  static const std::regex data(R"(\d{4}-\d{2}-\d{2})");
  for (const auto& [k, v] : c.corpo.items()) {
    if (k == "diasSemana") {
      if (!v.is_array() || v.empty()) invalidoCampo(k, "Marque ao menos um dia útil.");
      std::vector<int> dias;
      for (const auto& d : v) {
        if (!d.is_number_integer() || d.get<int>() < 1 || d.get<int>() > 7)
          invalidoCampo(k, "Os dias úteis vão de 1 (segunda) a 7 (domingo).");
        // Only Sunday changes number: 7 % 7 is 0, while 1 to 6 stay as they are. Sending [7,1,1]
        // ends up stored as [0,1], since repeats are skipped and the list is sorted.
        int dia = d.get<int>() % 7;  // guardado como o relógio conta: 0 = domingo
        if (std::find(dias.begin(), dias.end(), dia) == dias.end()) dias.push_back(dia);
      }
      std::sort(dias.begin(), dias.end());
      cal["dias"] = dias;
    } else if (k == "inicio" || k == "fim") {
      if (!v.is_string() || !std::regex_match(v.get<std::string>(), hora))
        invalidoCampo(k, "Horário inválido: use HH:MM, de 00:00 a 23:59.");
      cal[k] = v;
    } else if (k == "fuso") cal[k] = textoObrig(v, k, "o fuso", 60);
    else if (k == "feriadosRegioes") cal[k] = listaDeTextos(v, k, 20, 20);
    else {
      // The last branch handles "feriados", the only permitted key left. The list sent replaces
      // the stored one whole, so an empty list clears the holidays.
      if (!v.is_array() || v.size() > 200) invalidoCampo(k, "Os feriados precisam ser uma lista (no máximo 200).");
      json lista = json::array();
      for (const auto& f : v) {
        if (!f.is_object() || !f.value("data", json()).is_string() || !std::regex_match(f["data"].get<std::string>(), data))
          invalidoCampo(k, "Cada feriado precisa de uma data AAAA-MM-DD.");
        // Each entry is rebuilt with just its date and name, so other members sent by the client
        // are not stored.
        lista.push_back({{"data", f["data"]}, {"nome", textoLivre(f.value("nome", json("")), k, 80)}});
      }
      cal[k] = lista;
    }
  }
  // Comparing text works because both hours are zero-padded HH:MM: "08:00" sorts before "18:00".
  // The check uses the merged calendar, so sending only "inicio" is still compared with the stored
  // end, or with 18:00 if none is stored. Equal hours are refused.
  if (cal.value("fim", "18:00") <= cal.value("inicio", "08:00"))
    invalidoCampo(c.corpo.contains("fim") ? "fim" : "inicio", "O fim do expediente precisa vir depois do início.");
  c.db().executar("UPDATE espacos SET calendario = ? WHERE id = ?", cal.dump(), e.id);
  c.s.recarregarReferencia();
  return {200, registroCalendario(cal)};
}

// As partes que o próprio serviço lê precisam continuar legíveis: um nível fora de P1–P4 na matriz
// faria a abertura de pedidos falhar.
void conferirSecao(const std::string& secao, const json& v) {
  // Runs on the complete section about to be stored, after merging, so a partial change is judged
  // together with the values it leaves in place.
  conferirPrazos(secao, v);
  if (secao == "sla" && v.contains("metaSla") &&
      (!v["metaSla"].is_number() || v["metaSla"].get<double>() < 0 || v["metaSla"].get<double>() > 100))
    invalidoCampo("metaSla", "A meta de prazo vai de 0 a 100%.");
  conferirIntegracao(secao, v);
}

std::string secaoDaRota(Ctx& c) {
  std::string secao = c.req.matches[1];
  // Only names in RESTAURAVEIS get through. The names in CADASTROS get a specific message, and the
  // rest are reported as not found; that last call must throw, since no return follows it.
  if (std::find(RESTAURAVEIS.begin(), RESTAURAVEIS.end(), secao) != RESTAURAVEIS.end()) return secao;
  if (std::find(CADASTROS.begin(), CADASTROS.end(), secao) != CADASTROS.end())
    invalidoCampo("secao", "A seção " + secao + " é um cadastro: ela muda pelos próprios registros e não tem padrões.");
  naoEncontrado("Seção de configuração desconhecida.");
}

Resposta gravarSecao(Ctx& c, const Espaco& e, const std::string& secao, const json& valor) {
  conferirSecao(secao, valor);
  json config = e.config;
  // Replaces the section whole, so callers must pass the complete value and not just the changed
  // fields.
  config[secao] = valor;
  c.db().executar("UPDATE espacos SET config = ? WHERE id = ?", config.dump(), e.id);
  c.s.recarregarReferencia();
  return {200, comDicas(c, e, secao, valor)};
}

}  // namespace

void rotasAdmin(httplib::Server& srv, Estado& s) {
  rota(srv, s, "GET", "/api/admin/config", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco& e = espacoAdministrado(c);
    return {200, pacoteConfig(c, e)};
  });
  rota(srv, s, "PATCH", "/api/admin/espaco", Acesso::Pessoa, patchEspaco);
  rota(srv, s, "PATCH", "/api/admin/calendario", Acesso::Pessoa, patchCalendario);
  rota(srv, s, "PATCH", R"(/api/admin/config/([^/]+))", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco& e = espacoAdministrado(c);
    std::string secao = secaoDaRota(c);
    // In "score" all three names are refused; in "vandro" only revisaoManualAposHoras is. Other
    // sections may carry them.
    for (const char* k : {"prazoMax", "idadePorDia", "revisaoManualAposHoras"})
      if (c.corpo.contains(k) && (secao == "score" || (secao == "vandro" && std::string(k) == "revisaoManualAposHoras")))
        invalidoCampo(k, std::string("O valor de ") + k + " é do serviço e não muda por aqui.");
    // The defaults, which depend on the space's destination, serve as the base only when the
    // section was never stored. A stored section is used as it is, without filling in its gaps.
    json valor = e.config.value(secao, configPadrao(secao, e.destino == "vandro"));
    if (!valor.is_object()) valor = json::object();
    json mudanca = c.corpo;
    if (secao == "notificacoes" && mudanca.contains("teamsWebhookUrl")) {
      // The URL is kept as a secret and then removed from the change, because anything left in
      // mudanca would be merged into the config column in plain text.
      guardarTeamsWebhook(c, e, mudanca["teamsWebhookUrl"]);
      mudanca.erase("teamsWebhookUrl");
    }
    // comDicas adds these two fields to the answer from the stored secret, so a client that sends
    // back what it received must drop them first.
    for (const char* k : {"teamsWebhookConfigurado", "teamsWebhookDica"})
      if (secao == "notificacoes" && mudanca.contains(k)) invalidoCampo(k, std::string("O valor de ") + k + " é do serviço e não muda por aqui.");
    // Must come before the merge, while valor still holds the old endpoint to compare with.
    if (secao == "ia" && mudanca.contains("endpoint")) descartarChaveIa(c, e, valor, mudanca["endpoint"]);
    mesclar(valor, mudanca);
    return gravarSecao(c, e, secao, valor);
  });
  rota(srv, s, "POST", R"(/api/admin/config/([^/]+)/restaurar)", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco& e = espacoAdministrado(c);
    std::string secao = secaoDaRota(c);
    json padrao = configPadrao(secao, e.destino == "vandro");
    // Without a stored "ia" section the defaults are compared with themselves, so nothing is
    // discarded.
    if (secao == "ia") descartarChaveIa(c, e, e.config.value("ia", padrao), padrao.value("endpoint", json()));
    return gravarSecao(c, e, secao, padrao);
  });
  rotasAdminTipos(srv, s);
  rotasAdminCaminhos(srv, s);
  rotasAdminRegras(srv, s);
  rotasAdminPessoas(srv, s);
  rotasAdminIntegracao(srv, s);
}

}  // namespace servico
