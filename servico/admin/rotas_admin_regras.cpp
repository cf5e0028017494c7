// Administração do roteamento: regras em ordem, a "senão" fixa por último.
#include "admin/admin.hpp"
#include "pedidos/roteamento.hpp"

#include <algorithm>

namespace servico {

namespace {

// Creates, edits, reorders and deletes the routing rules of a space, keeping the common rules
// numbered from 1 and the fixed one after them. Each handler first finds its target and checks
// admin rights, validates against the in-memory reference, writes to the database, reloads the
// reference and answers from the new one. The checks throw, so a rejected request leaves before
// its first write. The handlers run under the lock and inside the transaction that rota opens.
// Creating, reordering and deleting all end in renumerar, which rewrites the whole sequence.
const char* const MSG_FIXA = "A regra \"senão\" fica sempre por último e só muda o caminho.";
// Plain string comparison orders these from P1 to P4, and the floor and ceiling check in
// patchRegra depends on that.
const std::vector<std::string> NIVEIS = {"P1", "P2", "P3", "P4"};

// The returned reference points into the loaded Referencia. It outlives a reload within the same
// call, because the replaced one is kept until the next call begins, but it then shows the old
// values.
const Regra& regraDaRota(Ctx& c) {
  exigirAlgumAdmin(c);
  std::int64_t id = idDaRota(c.req.matches[1], "Regra não encontrada.");
  for (const auto& g : c.ref().regras)
    if (g.id == id) {
      exigirAdminDoRegistro(c, g.espacoId, "Regra não encontrada.");
      return g;
    }
  naoEncontrado("Regra não encontrada.");
}

// As comuns ficam 1..n na ordem dada; a "senão" fica com n + 1.
void renumerar(Ctx& c, std::int64_t espacoId, const std::vector<std::int64_t>& comuns) {
  // Ids 7 and 3 get 1 and 2, and the fixed rule 3. With no common rules the fixed one gets 1.
  int ordem = 0;
  for (auto id : comuns) c.db().executar("UPDATE regras SET ordem = ? WHERE id = ?", ++ordem, id);
  c.db().executar("UPDATE regras SET ordem = ? WHERE espaco_id = ? AND fixa = 1", ordem + 1, espacoId);
}

// Nothing is sorted here: the result follows the sequence of r.regras as loaded, so it reflects a
// renumbering only after a reload.
std::vector<std::int64_t> comunsEmOrdem(const Referencia& r, std::int64_t espacoId) {
  std::vector<std::int64_t> v;
  for (const auto& g : r.regras)
    if (g.espacoId == espacoId && !g.fixa) v.push_back(g.id);
  return v;
}

json condicao(const json& v) {
  if (auto erro = erroCondicao(v)) invalidoCampo("quando", *erro);
  return v;
}

// A malformed id becomes end(), so one test rejects bad, unknown, foreign and inactive paths
// alike. The end() test must come first, since the others dereference the iterator.
std::int64_t caminhoAtivo(Ctx& c, const json& v, std::int64_t espacoId) {
  auto id = idDe(v);
  auto it = id ? c.ref().caminhos.find(*id) : c.ref().caminhos.end();
  if (it == c.ref().caminhos.end() || it->second.espacoId != espacoId || !it->second.ativo)
    invalidoCampo("caminhoId", "Escolha um caminho ativo deste espaço.");
  return *id;
}

// Null and the empty string both clear the level; other values must be in NIVEIS.
std::optional<std::string> nivelOuNulo(const json& v, const std::string& campo) {
  if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) return std::nullopt;
  return umDe(v, campo, NIVEIS, "A prioridade precisa ser P1, P2, P3 ou P4.");
}

// Three states: null is stored as absent, which is different from an explicit false.
std::optional<bool> simOuHerda(const json& v, const std::string& campo) {
  if (v.is_null()) return std::nullopt;
  return booleano(v, campo);
}

Resposta patchRegra(Ctx& c) {
  const Regra& g = regraDaRota(c);
  recusarDesconhecidos(c.corpo, {"quando", "caminhoId", "labels", "prioridadeMinima", "prioridadeMaxima",
                                 "exigeAprovacao", "aceiteAutomatico"});
  // Changes go to a copy, so fields missing from the body keep their values when the UPDATE writes
  // all the columns.
  Regra n = g;
  for (const auto& [campo, v] : c.corpo.items()) {
    // Comes before the general test on fixed rules, which would otherwise answer "quando" with the
    // less specific message.
    if (g.fixa && campo == "quando")
      invalidoCampo(campo, "A regra \"senão\" não tem condição: ela pega o que nenhuma outra pegou.");
    if (g.fixa && campo != "caminhoId") invalidoCampo(campo, MSG_FIXA);
    if (campo == "quando") n.quando = condicao(v);
    else if (campo == "caminhoId") n.caminhoId = caminhoAtivo(c, v, g.espacoId);
    else if (campo == "labels") n.labels = listaDeTextos(v, campo, 20, 60);
    else if (campo == "prioridadeMinima") n.prioridadeMinima = nivelOuNulo(v, campo);
    else if (campo == "prioridadeMaxima") n.prioridadeMaxima = nivelOuNulo(v, campo);
    else if (campo == "exigeAprovacao") n.exigeAprovacao = simOuHerda(v, campo);
    else n.aceiteAutomatico = simOuHerda(v, campo);
  }
  // Piso P3 e teto P2: vale de P2 a P3. Teto abaixo do piso não deixa nível nenhum.
  if (n.prioridadeMinima && n.prioridadeMaxima && *n.prioridadeMaxima > *n.prioridadeMinima)
    invalidoCampo(c.corpo.contains("prioridadeMaxima") ? "prioridadeMaxima" : "prioridadeMinima",
                  "O teto de prioridade não pode ficar abaixo do piso.");
  // Keeps the three states in the column: true is 1, false is 0, absent is NULL.
  auto opc = [](const std::optional<bool>& b) { return b ? std::optional<std::int64_t>(*b ? 1 : 0) : std::nullopt; };
  c.db().executar(
      "UPDATE regras SET quando = ?, caminho_id = ?, labels = ?, prioridade_minima = ?, prioridade_maxima = ?, "
      "exige_aprovacao = ?, aceite_automatico = ? WHERE id = ?",
      n.quando.dump(), n.caminhoId, n.labels.dump(), n.prioridadeMinima, n.prioridadeMaxima, opc(n.exigeAprovacao),
      opc(n.aceiteAutomatico), g.id);
  std::int64_t id = g.id;
  c.s.recarregarReferencia();
  // Looks the rule up again by id, because g still holds the values from before the UPDATE.
  for (const auto& x : c.ref().regras)
    if (x.id == id) return {200, registroRegra(c, x)};
  naoEncontrado("Regra não encontrada.");
}

Resposta novaRegra(Ctx& c) {
  const Espaco& e = espacoAdministrado(c);
  std::int64_t espacoId = e.id;
  recusarDesconhecidos(c.corpo, {"quando", "caminhoId"});
  if (!c.corpo.contains("quando")) invalidoCampo("quando", "Envie a condição da regra.");
  json quando = condicao(c.corpo["quando"]);
  const Regra* fixa = c.ref().regraFixa(espacoId);
  // An omitted path is taken from the fixed rule; 0 marks that there is neither a path in the body
  // nor a fixed rule to copy from.
  std::int64_t caminho = c.corpo.contains("caminhoId") ? caminhoAtivo(c, c.corpo["caminhoId"], espacoId)
                         : fixa                        ? fixa->caminhoId
                                                       : 0;
  if (!caminho) conflito("O espaço ainda não tem a regra \"senão\".");
  auto comuns = comunsEmOrdem(c.ref(), espacoId);
  // With three common rules the new one gets 4, the number the fixed rule held until then;
  // renumerar below moves the fixed rule to 5.
  c.db().executar("INSERT INTO regras (espaco_id, ordem, fixa, quando, caminho_id) VALUES (?,?,0,?,?)", espacoId,
                  static_cast<std::int64_t>(comuns.size() + 1), quando.dump(), caminho);
  std::int64_t id = c.db().ultimoId();
  // The list was read before the INSERT and the reference is not reloaded yet, so the new id has
  // to be added by hand to be numbered last.
  comuns.push_back(id);
  renumerar(c, espacoId, comuns);
  c.s.recarregarReferencia();
  for (const auto& x : c.ref().regras)
    if (x.id == id) return {201, registroRegra(c, x)};
  naoEncontrado("Regra não encontrada.");
}

Resposta reordenarRegras(Ctx& c) {
  const Espaco& e = espacoAdministrado(c);
  std::int64_t espacoId = e.id;
  // A missing member comes back as a JSON null, so the array test also covers a body without ids.
  const json& ids = c.membro("ids");
  if (!ids.is_array()) invalidoCampo("ids", "Envie ids com as regras na nova ordem, sem a \"senão\".");
  const Regra* fixa = c.ref().regraFixa(espacoId);
  std::vector<std::int64_t> pedidos;
  for (const auto& x : ids) {
    auto id = idDe(x);
    if (!id) invalidoCampo("ids", "Id de regra inválido na lista.");
    if (fixa && *id == fixa->id) invalidoCampo("ids", MSG_FIXA);
    pedidos.push_back(*id);
  }
  // Sorted copies are compared, so missing, foreign and repeated ids all show up: with rules 3, 5
  // and 7, a request of 7, 3, 3 sorts to 3, 3, 7 and is refused. The list pedidos itself stays
  // unsorted, as it carries the requested order.
  auto a = comunsEmOrdem(c.ref(), espacoId), b = pedidos;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  if (a != b) invalidoCampo("ids", "A lista precisa ter cada regra do espaço uma vez, sem a \"senão\".");
  renumerar(c, espacoId, pedidos);
  c.s.recarregarReferencia();
  json lista = json::array();
  for (auto id : comunsEmOrdem(c.ref(), espacoId)) lista.push_back(idTexto(id));
  return {200, {{"ids", lista}}};
}

}  // namespace

// Acesso::Pessoa only requires a session and an idempotency key; admin rights are checked inside
// each handler. The group captured in the PATCH and DELETE paths is the id that regraDaRota reads.
void rotasAdminRegras(httplib::Server& srv, Estado& s) {
  rota(srv, s, "POST", "/api/admin/regras", Acesso::Pessoa, novaRegra);
  rota(srv, s, "POST", "/api/admin/regras/reordenar", Acesso::Pessoa, reordenarRegras);
  rota(srv, s, "PATCH", R"(/api/admin/regras/([^/]+))", Acesso::Pessoa, patchRegra);
  rota(srv, s, "DELETE", R"(/api/admin/regras/([^/]+))", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Regra& g = regraDaRota(c);
    if (g.fixa) invalidoCampo("fixa", "A regra \"senão\" não pode ser excluída: ela pega o que nenhuma outra pegou.");
    std::int64_t espacoId = g.espacoId, id = g.id;
    c.db().executar("DELETE FROM regras WHERE id = ?", id);
    // The reference still contains the deleted rule, so its id is removed before renumbering.
    // Deleting 9 from 4, 9, 6 leaves 4 at 1, 6 at 2 and the fixed rule at 3, with no gap.
    auto comuns = comunsEmOrdem(c.ref(), espacoId);
    std::erase(comuns, id);
    renumerar(c, espacoId, comuns);
    c.s.recarregarReferencia();
    return {200, {{"id", idTexto(id)}}};
  });
}

}  // namespace servico
