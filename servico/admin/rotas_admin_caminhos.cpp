// Administração dos caminhos: a árvore de filas, o destino de cada uma no Vandro e o cache do Vandro.
#include "admin/admin.hpp"
#include "base/tempo.hpp"
#include "dados/config_padrao.hpp"
#include "vandro/vandro.hpp"

#include <algorithm>
#include <set>

namespace servico {

namespace {

// Manages the tree of paths in a space: creating, editing, reordering and deactivating them, plus
// listing and refreshing the cached Vandro records they can point to. Handlers that target one
// path go through caminhoDaRota, which resolves the id and checks administration rights before the
// record is used. Checks read the in-memory reference data, writes go to the database, and a
// reload follows each write to caminhos so the answer is built from the new state. Team and
// project ids are accepted only if the local Vandro cache has them.
const Caminho& caminhoDaRota(Ctx& c) {
  exigirAlgumAdmin(c);
  std::int64_t id = idDaRota(c.req.matches[1], "Caminho não encontrado.");
  auto it = c.ref().caminhos.find(id);
  if (it == c.ref().caminhos.end()) naoEncontrado("Caminho não encontrado.");
  exigirAdminDoRegistro(c, it->second.espacoId, "Caminho não encontrado.");
  return it->second;
}

// An empty result means the record is not in the cache for that model; callers turn this into a
// field error. The model is part of the search, so a project id does not pass as a team.
std::optional<json> doCache(Ctx& c, const char* modelo, const std::string& id) {
  auto dados = c.db().texto("SELECT dados FROM vandro_cache WHERE modelo = ? AND id = ?", modelo, id);
  if (!dados) return std::nullopt;
  return json::parse(*dados);
}

// O que impede desativar: a triagem geral, o caminho da regra "senão" e sub-caminhos ainda ativos.
void podeDesativar(Ctx& c, const Caminho& k) {
  if (k.triagemGeral) conflito("A triagem geral recebe o que nenhuma regra pegou e não pode ser desativada.");
  // Only the fixed rule is looked at here; other rules that lead to this path do not block the
  // deactivation.
  if (const Regra* f = c.ref().regraFixa(k.espacoId); f && f->caminhoId == k.id)
    conflito("A regra \"senão\" leva para este caminho: troque o caminho dela antes.");
  // Looking at direct children is enough to block: an active child must be deactivated first, and
  // that step applies the same check to its own children.
  for (const auto& [id, filho] : c.ref().caminhos)
    if (filho.paiId == k.id && filho.ativo) conflito("Desative os sub-caminhos de " + k.nome + " antes.");
}

Resposta patchCaminho(Ctx& c) {
  const Caminho& k = caminhoDaRota(c);
  const auto& r = c.ref();
  recusarDesconhecidos(c.corpo, {"nome", "cor", "paiId", "limiteWip", "ordemGerenciada", "estadoEntrada", "labels",
                                 "vandroTeamId", "vandroProjectId", "ativo"});
  // Changes accumulate in the copy n while k keeps the stored values, which the checks below and
  // the final comparison of parents need.
  Caminho n = k;
  bool mudouPai = false;
  for (const auto& [campo, v] : c.corpo.items()) {
    if (campo == "nome") n.nome = textoObrig(v, campo, "o nome do caminho", 80);
    else if (campo == "cor") n.cor = umDe(v, campo, coresCaminho(), "Escolha uma cor da paleta.");
    else if (campo == "limiteWip") n.limiteWip = inteiroEntre(v, campo, 1, 50, "O limite de WIP vai de 1 a 50.");
    else if (campo == "ordemGerenciada") n.ordemGerenciada = booleano(v, campo);
    else if (campo == "estadoEntrada")
      n.estadoEntrada = umDe(v, campo, {"triage", "backlog"}, "O estado de entrada precisa ser triage ou backlog.");
    else if (campo == "labels") n.labels = listaDeTextos(v, campo, 20, 60);
    else if (campo == "ativo") {
      n.ativo = booleano(v, campo);
      // The check runs only on the change from active to inactive, so repeating "ativo": false on
      // an inactive path is accepted.
      if (!n.ativo && k.ativo) podeDesativar(c, k);
      // Quem volta com o pai desativado volta para a raiz.
      if (n.ativo && n.paiId && (!r.caminhos.contains(*n.paiId) || !r.caminhos.at(*n.paiId).ativo)) n.paiId.reset();
    } else if (campo == "paiId") {
      mudouPai = true;
      // Null or empty text means the root. This comes before the general triage check, so that
      // path still accepts a request to stay at the root.
      if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) {
        n.paiId.reset();
        continue;
      }
      if (k.triagemGeral) invalidoCampo(campo, "A triagem geral fica na raiz.");
      auto pai = idDe(v);
      // An unreadable id becomes end() and falls into the same refusal as an unknown, inactive or
      // foreign parent.
      auto it = pai ? r.caminhos.find(*pai) : r.caminhos.end();
      if (it == r.caminhos.end() || it->second.espacoId != k.espacoId || !it->second.ativo)
        invalidoCampo(campo, "Escolha um caminho ativo deste espaço para ficar dentro.");
      // Climbs from the proposed parent to the root looking for the path itself. If 2 is inside 1,
      // moving 1 into 2 visits 2, then 1, and is refused; choosing itself is caught on the first
      // step. Without this, the tree would gain a cycle and climbs like this one could run
      // forever.
      for (auto p = std::optional<std::int64_t>(*pai); p && r.caminhos.contains(*p); p = r.caminhos.at(*p).paiId)
        if (*p == k.id) invalidoCampo(campo, "Um caminho não pode ficar dentro de si mesmo nem de um sub-caminho dele.");
      n.paiId = *pai;
    } else if (campo == "vandroTeamId") {
      if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) {
        // The team id and its key change together: both are cleared here, and below both come from
        // the same cached team, so the key does not outlive its team.
        n.vandroTeamId.reset();
        n.timeKey.clear();
        continue;
      }
      auto time = v.is_string() ? doCache(c, "team", v.get<std::string>()) : std::nullopt;
      if (!time) invalidoCampo(campo, "Time fora do cache do Vandro: atualize o cache e escolha de novo.");
      n.vandroTeamId = v.get<std::string>();
      n.timeKey = time->value("key", "");
    } else {
      // The only permitted field left is vandroProjectId, so a new field needs its own branch
      // before this one.
      if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) {
        n.vandroProjectId.reset();
        continue;
      }
      if (!v.is_string() || !doCache(c, "project", v.get<std::string>()))
        invalidoCampo(campo, "Projeto fora do cache do Vandro: atualize o cache e escolha de novo.");
      n.vandroProjectId = v.get<std::string>();
    }
  }
  // The position stays unless the parent really changes; sending the current parent again moves
  // nothing. The new position is one above the highest of the whole space, which also puts it
  // after the siblings: with a maximum of 7, it becomes 8.
  std::int64_t ordem = k.ordem;
  // Trocando de pai, entra por último entre os novos irmãos.
  if (mudouPai && n.paiId != k.paiId)
    ordem = c.db().inteiro("SELECT COALESCE(MAX(ordem), 0) + 1 FROM caminhos WHERE espaco_id = ?", k.espacoId).value_or(1);
  c.db().executar(
      "UPDATE caminhos SET nome = ?, cor = ?, pai_id = ?, limite_wip = ?, ordem_gerenciada = ?, estado_entrada = ?, "
      "labels = ?, vandro_team_id = ?, time_key = ?, vandro_project_id = ?, ativo = ?, ordem = ? WHERE id = ?",
      n.nome, n.cor, n.paiId, n.limiteWip, n.ordemGerenciada, n.estadoEntrada, n.labels.dump(), n.vandroTeamId, n.timeKey,
      n.vandroProjectId, n.ativo, ordem, k.id);
  std::int64_t id = k.id;
  c.s.recarregarReferencia();
  return {200, registroCaminho(c, c.ref().caminhos.at(id))};
}

Resposta novoCaminho(Ctx& c) {
  const Espaco& e = espacoAdministrado(c);
  std::string nome = "Novo caminho", slug = "novo-caminho";
  // The plain name is tried first, then numbers from 2: with "novo-caminho" and "novo-caminho-2"
  // taken, the new one is "novo-caminho-3". Name and slug advance together.
  for (int i = 2; c.ref().caminhoPorSlug(e.id, slug); ++i) {
    nome = "Novo caminho " + std::to_string(i);
    slug = "novo-caminho-" + std::to_string(i);
  }
  auto ordem = c.db().inteiro("SELECT COALESCE(MAX(ordem), 0) + 1 FROM caminhos WHERE espaco_id = ?", e.id).value_or(1);
  // A new path starts at the root, active, with a WIP limit of 5, managed order and no team; the
  // administrator adjusts the rest through PATCH.
  c.db().executar(
      "INSERT INTO caminhos (espaco_id, slug, nome, cor, limite_wip, time_key, ativo, ordem, ordem_gerenciada) "
      "VALUES (?,?,?,?,5,'',1,?,1)",
      e.id, slug, nome, coresCaminho().front(), ordem);
  // Read right after the INSERT, before another insertion on the connection could change it.
  std::int64_t id = c.db().ultimoId();
  c.s.recarregarReferencia();
  return {201, registroCaminho(c, c.ref().caminhos.at(id))};
}

Resposta reordenarCaminhos(Ctx& c) {
  const Espaco& e = espacoAdministrado(c);
  const auto& r = c.ref();
  // Copied because the tree is read again after the reload.
  std::int64_t espacoId = e.id;
  const json& ids = c.membro("ids");
  if (!ids.is_array()) invalidoCampo("ids", "Envie ids com todos os caminhos ativos em ordem de árvore.");
  std::vector<std::int64_t> ativos, pedidos;
  for (const Caminho* k : r.arvore(espacoId)) ativos.push_back(k->id);
  for (const auto& x : ids) {
    auto id = idDe(x);
    if (!id) invalidoCampo("ids", "Id de caminho inválido na lista.");
    pedidos.push_back(*id);
  }
  // Sorted copies are compared so that order is ignored but repeats count. With 3, 5 and 7 active,
  // both [3,5] and [3,5,5] are refused, while [7,3,5] goes on to the parent check. pedidos itself
  // keeps the requested order.
  auto a = ativos, b = pedidos;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  if (a != b) invalidoCampo("ids", "A lista precisa ter cada caminho ativo do espaço uma vez.");
  std::set<std::int64_t> vistos;
  for (auto id : pedidos) {
    const Caminho& k = r.caminhos.at(id);
    // An active parent must already have appeared. If 5 is inside 3, [5,3] is refused and [3,5]
    // passes. An inactive parent is not in the list, so it is not demanded.
    if (k.paiId && r.caminhos.at(*k.paiId).ativo && !vistos.contains(*k.paiId))
      invalidoCampo("ids", "Na ordem da árvore, " + k.nome + " vem depois do caminho que o contém.");
    vistos.insert(id);
  }
  int ordem = 0;
  // Positions are rewritten as 1, 2, 3 and so on in the requested order; inactive paths keep the
  // number they had.
  for (auto id : pedidos) c.db().executar("UPDATE caminhos SET ordem = ? WHERE id = ?", ++ordem, id);
  c.s.recarregarReferencia();
  json lista = json::array();
  for (const Caminho* k : c.ref().arvore(espacoId)) lista.push_back(idTexto(k->id));
  return {200, {{"ids", lista}}};
}

}  // namespace

void rotasAdminCaminhos(httplib::Server& srv, Estado& s) {
  rota(srv, s, "POST", "/api/admin/caminhos", Acesso::Pessoa, novoCaminho);
  rota(srv, s, "POST", "/api/admin/caminhos/reordenar", Acesso::Pessoa, reordenarCaminhos);
  rota(srv, s, "PATCH", R"(/api/admin/caminhos/([^/]+))", Acesso::Pessoa, patchCaminho);
  // DELETE keeps the row and only turns ativo off, so the path can return through PATCH. Here
  // podeDesativar runs even if the path is already inactive.
  rota(srv, s, "DELETE", R"(/api/admin/caminhos/([^/]+))", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Caminho& k = caminhoDaRota(c);
    podeDesativar(c, k);
    std::int64_t id = k.id;
    c.db().executar("UPDATE caminhos SET ativo = 0 WHERE id = ?", id);
    c.s.recarregarReferencia();
    return {200, registroCaminho(c, c.ref().caminhos.at(id))};
  });
  rota(srv, s, "GET", "/api/admin/vandro/cache", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    // Called only for its access check; the cache query below has no filter by space.
    espacoAdministrado(c);
    std::string modelo = c.query("model").value_or("");
    if (modelo != "team" && modelo != "project" && modelo != "label")
      invalidoCampo("model", "Escolha o modelo: team, project ou label.");
    json v = json::array();
    auto q = c.db().consulta("SELECT id, dados FROM vandro_cache WHERE modelo = ? ORDER BY rowid", modelo);
    while (q.passo()) v.push_back({{"id", q.texto(0)}, {"data", json::parse(q.texto(1))}});
    return {200, v};
  });
  rota(srv, s, "POST", "/api/admin/vandro/cache/atualizar", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    espacoAdministrado(c);
    // O Vandro de mentira responde na hora; o de verdade é lido depois, fora da chamada.
    atualizarCacheVandro(c.db(), c.agora);
    return {200, {{"atualizadoEm", iso(c.agora)}}};
  });
}

}  // namespace servico
