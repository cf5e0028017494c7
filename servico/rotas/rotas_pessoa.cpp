// A pessoa: /api/me, contadores do menu, notificações e a busca da paleta.
#include "rotas/paineis.hpp"
#include "rotas/rotas.hpp"

#include <algorithm>
#include <cctype>

namespace servico {

// The conditions repeat those of pedidosDoEscopo, with "meus" and "setor" matching its "abertos"
// tab, so each badge agrees with the list it opens. Change both together. Someone who manages no
// sector gets null in "setor" but 0 in "aprovacoes".
json contadores(Ctx& c) {
  const auto& r = c.ref();
  std::int64_t eu = c.eu->id;
  json j;
  // The OR sits inside a single count over pedidos, so an order where the person is both requester
  // and extra counts once.
  j["meus"] = c.db().inteiro(
                       "SELECT COUNT(*) FROM pedidos WHERE status NOT IN ('encerrado','cancelado') AND "
                       "(solicitante_id = ? OR id IN (SELECT pedido_id FROM extras WHERE pessoa_id = ?))",
                       eu, eu)
                  .value_or(0);
  // An entry with an empty set of sectors does not make someone a manager, hence the second test.
  bool gestor = r.gestores.contains(eu) && !r.gestores.at(eu).empty();
  if (gestor) {
    j["setor"] = c.db().inteiro(
                          "SELECT COUNT(*) FROM pedidos p JOIN pessoas s ON s.id = p.solicitante_id "
                          "WHERE p.status NOT IN ('encerrado','cancelado') AND " + GESTOR_VE_SETOR + " AND "
                          "s.setor_id IN (SELECT setor_id FROM gestores WHERE pessoa_id = ?)",
                          eu)
                     .value_or(0);
    j["aprovacoes"] = c.db().inteiro(
                               "SELECT COUNT(*) FROM pedidos p JOIN pessoas s ON s.id = p.solicitante_id "
                               "WHERE p.status = 'aprovacao' AND p.solicitante_id <> ? AND "
                               "s.setor_id IN (SELECT setor_id FROM gestores WHERE pessoa_id = ?)",
                               eu, eu)
                          .value_or(0);
  } else {
    j["setor"] = nullptr;
    j["aprovacoes"] = 0;
  }
  // The team test spares the query for people who work in no space; the status and role lists are
  // those of the "fila" scope.
  j["fila"] = r.equipeEmAlgum(eu)
                  ? c.db().inteiro(
                             "SELECT COUNT(*) FROM pedidos WHERE status IN ('triagem','fila','atendimento','aguardando') "
                             "AND espaco_id IN (SELECT espaco_id FROM papeis WHERE pessoa_id = ? AND "
                             "papel IN ('admin','triador','atendente'))",
                             eu)
                        .value_or(0)
                  : 0;
  j["notificacoesNaoLidas"] =
      c.db().inteiro("SELECT COUNT(*) FROM notificacoes WHERE pessoa_id = ? AND lida = 0", eu).value_or(0);
  return j;
}

namespace {

// The role depends on the current space. Having none shows as "solicitante" at the top level but
// as null in the list of spaces, while papelRotulo receives the raw value plus whether the person
// manages a sector.
json me(Ctx& c) {
  const auto& r = c.ref();
  const Espaco& atual = espacoAtual(c);
  std::string papel = r.papel(c.eu->id, atual.id);
  json gestorDe = json::array();
  // Each managed sector must exist in r.setores, because at() throws on a missing id.
  if (auto it = r.gestores.find(c.eu->id); it != r.gestores.end())
    for (auto s : it->second) gestorDe.push_back({{"id", s}, {"nome", r.setores.at(s)}});
  json espacos = json::array();
  for (const auto& [id, e] : r.espacos)
    espacos.push_back({{"id", id}, {"slug", e.slug}, {"nome", e.nome}, {"destino", e.destino},
                       {"papel", r.papel(c.eu->id, id).empty() ? json(nullptr) : json(r.papel(c.eu->id, id))}});
  const Pessoa& p = *c.eu;
  return {{"papel", papel.empty() ? "solicitante" : papel},
          {"papelRotulo", papelRotulo(papel, !gestorDe.empty())},
          {"gestorDe", gestorDe},
          {"pessoa",
           {{"id", p.id}, {"nome", p.nome}, {"email", p.email}, {"iniciais", p.iniciais}, {"cor", p.cor},
            {"setorNome", p.setorNome}}},
          {"espacoAtual", {{"id", atual.id}, {"slug", atual.slug}, {"nome", atual.nome}, {"destino", atual.destino}}},
          {"espacos", espacos}};
}

// Accents are replaced before lowercasing because tolower works byte by byte and cannot handle
// letters that take several bytes in UTF-8. "Ção" becomes "cao"; letters outside the map keep
// their bytes.
std::string minusculo(std::string s) {
  // Tira acentos comuns do português para comparar como a paleta compara.
  static const std::pair<const char*, char> mapa[] = {
      {"á", 'a'}, {"à", 'a'}, {"â", 'a'}, {"ã", 'a'}, {"é", 'e'}, {"ê", 'e'}, {"í", 'i'}, {"ó", 'o'}, {"ô", 'o'},
      {"õ", 'o'}, {"ú", 'u'}, {"ç", 'c'}, {"Á", 'a'}, {"À", 'a'}, {"Â", 'a'}, {"Ã", 'a'}, {"É", 'e'}, {"Ê", 'e'},
      {"Í", 'i'}, {"Ó", 'o'}, {"Ô", 'o'}, {"Õ", 'o'}, {"Ú", 'u'}, {"Ç", 'c'}};
  for (const auto& [de, para] : mapa) {
    std::string d = de;
    // Searching again from the same position is fine, as the plain letter just written can never
    // match an accented one.
    for (std::size_t pos = s.find(d); pos != std::string::npos; pos = s.find(d, pos)) s.replace(pos, d.size(), 1, para);
  }
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

// Only texto is normalised here, so q must already have gone through minusculo. An empty q matches
// everything.
bool contem(const std::string& texto, const std::string& q) { return q.empty() || minusculo(texto).find(q) != std::string::npos; }

// With an empty query the palette still offers the latest visible orders, while types, paths and
// people stay empty. Paths and people are searched only for those who serve in some space.
json busca(Ctx& c) {
  std::string q = minusculo(c.query("q").value_or(""));
  // If the query is all spaces, find_first_not_of returns npos and erase clears the string, which
  // then behaves as an empty query.
  q.erase(0, q.find_first_not_of(' '));
  if (q.size() > 200) q.resize(200);
  const auto& r = c.ref();
  bool equipe = r.equipeEmAlgum(c.eu->id);
  Quadro quadro(c);
  json pedidos = json::array();
  auto todos = pedidosOnde(c.db(), "1 = 1 ORDER BY criado_em DESC");
  for (const auto& p : todos) {
    // The limit counts hits, not rows read, so orders the person has no relation to do not use up
    // the eight places.
    if (pedidos.size() >= 8) break;
    if (!relacao(r, p, *c.eu, quadro.extras(p.id))) continue;
    if (!contem(numeroTexto(p.numero) + " " + p.titulo, q)) continue;
    const Tipo& t = r.tipos.at(p.tipoId);
    pedidos.push_back({{"numero", numeroTexto(p.numero)}, {"titulo", p.titulo}, {"icone", t.icone},
                       {"dica", statusRotulo(p.status, p.solicitanteId == c.eu->id)}});
  }
  json tipos = json::array(), caminhos = json::array(), pessoas = json::array();
  const Espaco& atual = espacoAtual(c);
  for (const auto& [id, t] : r.tipos) {
    if (!t.ativo || t.espacoId != atual.id || q.empty() || !contem(t.nome + " " + t.descricao, q)) continue;
    tipos.push_back({{"slug", t.slug}, {"nome", t.nome}, {"descricao", t.descricao}, {"texto", "Novo pedido de " + t.nome},
                     {"icone", t.icone}, {"selo", t.exigeAprovacao ? json("passa pelo gestor") : json(nullptr)}});
  }
  if (equipe && !q.empty()) {
    // Being on some team is not enough for paths: each must be active and belong to a space where
    // this person serves. The people search below is not tied to a space, but stops at eight.
    for (const auto& [id, k] : r.caminhos)
      if (k.ativo && r.equipe(c.eu->id, k.espacoId) && contem(k.nomeCompleto + " " + k.timeKey, q))
        caminhos.push_back({{"slug", k.slug}, {"nome", k.nomeCompleto}, {"time", k.timeKey}});
    for (const auto& [id, p] : r.pessoas)
      if (contem(p.nome + " " + p.setorNome, q) && pessoas.size() < 8)
        pessoas.push_back({{"nome", p.nome}, {"setor", p.setorNome}});
  }
  // Sends back the query as typed, not the normalised form used for matching.
  json j = {{"q", c.query("q").value_or("")}, {"pedidos", pedidos}, {"tipos", tipos}, {"caminhos", caminhos}};
  if (equipe) j["pessoas"] = pessoas;
  return j;
}

// A limit that stol cannot read or that overflows gives the same message as one outside 1 to 100.
// The unread count covers all of the person's notices, not just those listed.
json notificacoes(Ctx& c) {
  long limite = 20;
  if (auto l = c.query("limite")) {
    try {
      limite = std::stol(*l);
    } catch (...) {
      invalido("O limite precisa ser um número de 1 a 100.");
    }
    if (limite < 1 || limite > 100) invalido("O limite precisa ser um número de 1 a 100.");
  }
  json itens = json::array();
  // The id breaks ties between notices created at the same instant, keeping the order stable
  // between calls. The column numbers read below follow this SELECT.
  auto q = c.db().consulta(
      "SELECT id, texto, icone, numero, email, lida, criado_em FROM notificacoes WHERE pessoa_id = ? "
      "ORDER BY criado_em DESC, id DESC LIMIT ?",
      c.eu->id, static_cast<std::int64_t>(limite));
  while (q.passo()) {
    json n = {{"id", std::to_string(q.inteiro(0))}, {"texto", q.texto(1)}, {"icone", q.texto(2)},
              {"criadoEm", iso(q.inteiro(6))},        {"lida", q.inteiro(5) != 0},
              {"canais", q.inteiro(4) ? json::array({"app", "email"}) : json::array({"app"})}};
    // The key is left out when the notice is not about an order, so clients must not expect it in
    // every item.
    if (!q.nulo(3)) n["numero"] = numeroTexto(q.inteiro(3));
    itens.push_back(n);
  }
  auto nao = c.db().inteiro("SELECT COUNT(*) FROM notificacoes WHERE pessoa_id = ? AND lida = 0", c.eu->id).value_or(0);
  return {{"itens", itens}, {"naoLidas", nao}};
}

}  // namespace

void rotasPessoa(httplib::Server& srv, Estado& s) {
  rota(srv, s, "GET", "/api/me", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    json j = me(c);
    std::string incluir = c.query("incluir").value_or("");
    // Commas around both sides make the match exact: "contadores,inicio" becomes
    // ",contadores,inicio,", which contains ",inicio," but not ",ini,".
    auto pede = [&](const std::string& x) { return ("," + incluir + ",").find("," + x + ",") != std::string::npos; };
    if (pede("contadores")) j["contadores"] = contadores(c);
    if (pede("inicio")) j["inicio"] = dadosInicio(c);
    // People outside every team who ask for the panel get the key with null, which differs from
    // not having asked.
    if (pede("painel")) j["painel"] = c.ref().equipeEmAlgum(c.eu->id) ? dadosPainel(c, "mes") : json(nullptr);
    return {200, j};
  });
  rota(srv, s, "GET", "/api/nav/contadores", Acesso::Pessoa, [](Ctx& c) -> Resposta { return {200, contadores(c)}; });
  rota(srv, s, "GET", "/api/notificacoes", Acesso::Pessoa, [](Ctx& c) -> Resposta { return {200, notificacoes(c)}; });
  rota(srv, s, "POST", "/api/notificacoes/marcar-lidas", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    c.db().executar("UPDATE notificacoes SET lida = 1 WHERE pessoa_id = ? AND lida = 0", c.eu->id);
    // The update has just cleared all of this person's unread notices, so zero needs no new count.
    return {200, {{"naoLidas", 0}}};
  });
  rota(srv, s, "POST", R"(/api/notificacoes/([^/]+)/lida)", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    std::string id = c.req.matches[1];
    // At most 18 digits fit in 64 bits, so the stoll calls below cannot overflow.
    if (id.empty() || id.size() > 18 || !std::all_of(id.begin(), id.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      naoEncontrado("Notificação não encontrada.");
    auto dona = c.db().inteiro("SELECT pessoa_id FROM notificacoes WHERE id = ?", std::stoll(id));
    // Someone else's notice gets the same answer as a missing one, so the reply does not reveal
    // that the id exists. This must come before the update, which filters by id alone.
    if (!dona || *dona != c.eu->id) naoEncontrado("Notificação não encontrada.");
    c.db().executar("UPDATE notificacoes SET lida = 1 WHERE id = ?", std::stoll(id));
    auto nao = c.db().inteiro("SELECT COUNT(*) FROM notificacoes WHERE pessoa_id = ? AND lida = 0", c.eu->id);
    return {200, {{"naoLidas", nao.value_or(0)}}};
  });
  rota(srv, s, "GET", "/api/busca", Acesso::Pessoa, [](Ctx& c) -> Resposta { return {200, busca(c)}; });
}

}  // namespace servico
