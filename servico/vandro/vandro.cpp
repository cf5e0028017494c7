// O Vandro de mentira por dentro: as tasks que ele guarda, o recebimento da outbox e o catálogo de
// times, projetos e labels que a administração copia.
#include "vandro/vandro.hpp"

#include "pedidos/pedido.hpp"

#include <algorithm>
#include <cctype>

namespace servico {

namespace {

struct Time {
  const char* key;
  const char* nome;
};
// Fixed catalogue, served only through vandroEntradas; the ids are derived from the keys by
// idTimeVandro, so changing a key changes the id that copies hold.
const Time TIMES[] = {{"INF", "Infraestrutura"}, {"ACE", "Acessos"},          {"SIS", "Sistemas"},
                      {"DAD", "Dados"},          {"OPS", "Operações de TI"}, {"TEL", "Telefonia"},
                      {"MRL", "Marlune"}};
const std::pair<const char*, const char*> PROJETOS[] = {
    {"pj-sustentacao", "Sustentação 2027"}, {"pj-erp", "Migração do ERP"}, {"pj-galpoes", "Wi-Fi dos galpões"}};

// Each byte that isalnum rejects becomes its own dash, with no collapsing: "Rede 2" gives
// "lb-rede-2". The unsigned char matters because the cctype functions are undefined for negative
// values.
std::string idLabel(const std::string& nome) {
  std::string id = "lb-";
  for (unsigned char ch : nome) id += std::isalnum(ch) ? static_cast<char>(std::tolower(ch)) : '-';
  return id;
}

}  // namespace

std::optional<std::string> receberNoVandro(Banco& db, std::int64_t espaco, const std::string& chave, const std::string& tipo,
                                           const json& dados, std::int64_t agora) {
  // Simulated outage, counted down per space: with restantes at 2, the next two deliveries get the
  // 503 and leave 1, then 0, and the third goes through. It runs before the key check and records
  // nothing, so the same key can be sent again.
  if (auto n = db.inteiro("SELECT restantes FROM vandro_falhas WHERE espaco_id = ? AND restantes > 0", espaco)) {
    db.executar("UPDATE vandro_falhas SET restantes = ? WHERE espaco_id = ?", *n - 1, espaco);
    return "503 · Vandro indisponível agora";
  }
  // A key already recorded counts as accepted and returns before any validation, so a repeat
  // succeeds even if its task has since been marked as deleted.
  if (db.inteiro("SELECT 1 FROM vandro_recebidos WHERE chave = ?", chave)) return std::nullopt;
  std::string code = dados.value("code", "");
  // A task marked excluida counts as missing, so moving, renaming or ordering it ends in the 404
  // below.
  bool existe = !code.empty() &&
                db.inteiro("SELECT 1 FROM vandro_tasks WHERE espaco_id = ? AND code = ? AND excluida = 0", espaco, code);
  // Creation is tested before existe because it is the one type that needs no earlier task; the
  // other types fall to the 404 when the code is empty or unknown.
  if (tipo == "criar_task") {
    if (code.empty()) return "400 · task sem código";
    db.executar(
        "INSERT OR REPLACE INTO vandro_tasks (code, espaco_id, pedido_numero, titulo, estado, nivel, atualizada_em) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        code, espaco, numeroDe(dados.value("pedido", "")), dados.value("titulo", ""), dados.value("estado", "a_fazer"),
        dados.value("nivel", ""), agora);
  } else if (!existe) {
    return "404 · a task " + code + " não existe no Vandro";
  } else if (tipo == "mover_task") {
    db.executar("UPDATE vandro_tasks SET estado = ?, atualizada_em = ? WHERE code = ?", dados.value("estado", ""), agora, code);
  } else if (tipo == "atualizar_task") {
    db.executar("UPDATE vandro_tasks SET titulo = ?, atualizada_em = ? WHERE code = ?", dados.value("titulo", ""), agora, code);
  } else if (tipo == "ordenar") {
    db.executar("UPDATE vandro_tasks SET nivel = ?, atualizada_em = ? WHERE code = ?", dados.value("nivel", ""), agora, code);
  }
  // Reached only on acceptance: the error returns above skip it, so a refused delivery is judged
  // afresh when it comes again. An unrecognised type for an existing task changes no task but
  // still uses up its key.
  db.executar("INSERT INTO vandro_recebidos (chave, recebido_em) VALUES (?, ?)", chave, agora);
  return std::nullopt;
}

// Deleted tasks stay in the result with excluida true, so a caller can tell a deletion from a code
// that was never there. A space without tasks gives an empty object, not null.
json tasksDoVandro(Banco& db, std::int64_t espaco) {
  json r = json::object();
  auto q = db.consulta("SELECT code, estado, excluida FROM vandro_tasks WHERE espaco_id = ?", espaco);
  while (q.passo()) r[q.texto(0)] = {{"estado", q.texto(1)}, {"excluida", q.inteiro(2) != 0}};
  return r;
}

std::string idTimeVandro(const std::string& key) {
  std::string id = "tm-";
  for (unsigned char ch : key) id += static_cast<char>(std::tolower(ch));
  return id;
}

// An unknown model gives an empty array rather than an error.
json vandroEntradas(Banco& db, const std::string& modelo) {
  json v = json::array();
  if (modelo == "team") {
    for (const auto& t : TIMES) v.push_back({{"id", idTimeVandro(t.key)}, {"data", {{"key", t.key}, {"name", t.nome}}}});
  } else if (modelo == "project") {
    for (const auto& [id, nome] : PROJETOS) v.push_back({{"id", id}, {"data", {{"name", nome}}}});
  } else if (modelo == "label") {
    // As labels do Vandro são as que os espaços ligados a ele usam.
    std::vector<std::string> nomes;
    // Each row holds a JSON array of labels; entries without nome are skipped, and a name shared
    // by several spaces is listed once, in the order first met.
    auto q = db.consulta("SELECT labels FROM espacos WHERE destino = 'vandro'");
    while (q.passo())
      for (const auto& l : json::parse(q.texto(0)))
        if (l.contains("nome") && std::find(nomes.begin(), nomes.end(), l["nome"].get<std::string>()) == nomes.end())
          nomes.push_back(l["nome"].get<std::string>());
    for (const auto& n : nomes) v.push_back({{"id", idLabel(n)}, {"data", {{"name", n}}}});
  }
  return v;
}

void atualizarCacheVandro(Banco& db, std::int64_t agora) {
  // Emptying the table first also drops labels that no space uses any longer, which inserting
  // alone would leave behind.
  db.executar("DELETE FROM vandro_cache");
  for (const char* modelo : {"team", "project", "label"})
    for (const auto& e : vandroEntradas(db, modelo))
      db.executar("INSERT INTO vandro_cache (modelo, id, dados, atualizado_em) VALUES (?,?,?,?)", modelo,
                  e["id"].get<std::string>(), e["data"].dump(), agora);
}

}  // namespace servico
