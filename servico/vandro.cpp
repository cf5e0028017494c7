// Páginas simples do Vandro de mentira: a lista de tasks e a página de cada uma.
#include "vandro.hpp"

#include "http.hpp"
#include "pedido.hpp"

#include <algorithm>
#include <cctype>

#include <regex>

namespace servico {

namespace {

// Replaces the five characters that matter in HTML text and quoted attributes, in a single pass so
// that an ampersand it has just written is not escaped again. UTF-8 bytes pass through unchanged.
// Applying it twice to the same text would show the entities on the page.
std::string esc(const std::string& s) {
  std::string o;
  for (char ch : s) {
    switch (ch) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      case '\'': o += "&#39;"; break;
      default: o += ch;
    }
  }
  return o;
}

// Escapes the title but inserts corpo as it is, because corpo carries markup. Callers must
// therefore pass each piece of stored text through esc before building it.
std::string pagina(const std::string& titulo, const std::string& corpo) {
  return "<!doctype html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>" + esc(titulo) +
         " · Vandro</title><style>body{font:15px system-ui,sans-serif;margin:2rem auto;max-width:720px;color:#222}"
         "table{border-collapse:collapse;width:100%}td,th{padding:.4rem;border-bottom:1px solid #ddd;text-align:left}"
         ".cod{font-family:monospace}</style></head><body><h1>" +
         esc(titulo) + "</h1>" + corpo + "</body></html>";
}

struct Time {
  const char* key;
  const char* nome;
};
// The keys feed idTimeVandro, so changing one also changes the id of its entry: INF gives tm-inf.
const Time TIMES[] = {{"INF", "Infraestrutura"}, {"ACE", "Acessos"},          {"SIS", "Sistemas"},
                      {"DAD", "Dados"},          {"OPS", "Operações de TI"}, {"TEL", "Telefonia"},
                      {"MRL", "Marlune"}};
const std::pair<const char*, const char*> PROJETOS[] = {
    {"pj-sustentacao", "Sustentação 2027"}, {"pj-erp", "Migração do ERP"}, {"pj-galpoes", "Wi-Fi dos galpões"}};

// Works byte by byte: letters and digits are lowered and every other byte becomes a dash, so
// "Wi-Fi 2" gives lb-wi-fi-2. In the default C locale an accented UTF-8 letter takes two bytes and
// gives two dashes. The unsigned char keeps those bytes within the range std::isalnum accepts.
std::string idLabel(const std::string& nome) {
  std::string id = "lb-";
  for (unsigned char ch : nome) id += std::isalnum(ch) ? static_cast<char>(std::tolower(ch)) : '-';
  return id;
}

}  // namespace

std::string idTimeVandro(const std::string& key) {
  std::string id = "tm-";
  for (unsigned char ch : key) id += static_cast<char>(std::tolower(ch));
  return id;
}

// Teams and projects come from the fixed tables, labels from the database. An unknown modelo
// yields an empty array, not an error.
json vandroEntradas(Banco& db, const std::string& modelo) {
  json v = json::array();
  if (modelo == "team") {
    for (const auto& t : TIMES) v.push_back({{"id", idTimeVandro(t.key)}, {"data", {{"key", t.key}, {"name", t.nome}}}});
  } else if (modelo == "project") {
    for (const auto& [id, nome] : PROJETOS) v.push_back({{"id", id}, {"data", {{"name", nome}}}});
  } else if (modelo == "label") {
    // As labels do Vandro são as que os espaços ligados a ele usam.
    std::vector<std::string> nomes;
    // Collects the names in the order they are first met and drops exact repeats, so a label used
    // by two espacos appears once. Entries without "nome" are skipped, and a labels column that is
    // not valid JSON makes the parse throw.
    auto q = db.consulta("SELECT labels FROM espacos WHERE destino = 'vandro'");
    while (q.passo())
      for (const auto& l : json::parse(q.texto(0)))
        if (l.contains("nome") && std::find(nomes.begin(), nomes.end(), l["nome"].get<std::string>()) == nomes.end())
          nomes.push_back(l["nome"].get<std::string>());
    for (const auto& n : nomes) v.push_back({{"id", idLabel(n)}, {"data", {{"name", n}}}});
  }
  return v;
}

// Empties the table first, so entries that no longer exist do not linger. It opens no transaction
// of its own: the delete and the inserts form one step only inside a transaction of the caller.
void atualizarCacheVandro(Banco& db, std::int64_t agora) {
  db.executar("DELETE FROM vandro_cache");
  for (const char* modelo : {"team", "project", "label"})
    for (const auto& e : vandroEntradas(db, modelo))
      db.executar("INSERT INTO vandro_cache (modelo, id, dados, atualizado_em) VALUES (?,?,?,?)", modelo,
                  e["id"].get<std::string>(), e["data"].dump(), agora);
}

void registrarVandro(httplib::Server& srv, Servico& s) {
  srv.set_tcp_nodelay(true);
  srv.Get("/", [&s](const httplib::Request&, httplib::Response& res) {
    // Held until the page is built, since the query and its cursor use the database shared with
    // the other threads.
    std::lock_guard t(s.trava());
    std::string linhas;
    auto q = s.db().consulta(
        "SELECT vinculo_code, titulo, status FROM pedidos WHERE vinculo_code IS NOT NULL ORDER BY vinculo_sync_em DESC");
    while (q.passo())
      linhas += "<tr><td class=\"cod\"><a href=\"/issue/" + esc(q.texto(0)) + "\">" + esc(q.texto(0)) + "</a></td><td>" +
                esc(q.texto(1)) + "</td><td>" + esc(statusRotulo(q.texto(2), false)) + "</td></tr>";
    res.set_content(pagina("Tasks", "<table><tr><th>Task</th><th>Título</th><th>Estado</th></tr>" + linhas + "</table>"),
                    "text/html; charset=utf-8");
  });
  // The pattern limits the code to 40 plain characters; any other path matches no route and ends
  // in the error handler below. matches[0] would be the whole path, so the code is matches[1].
  srv.Get(R"(/issue/([A-Za-z0-9_-]{1,40}))", [&s](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard t(s.trava());
    std::string code = req.matches[1];
    auto v = pedidosOnde(s.db(), "vinculo_code = ?", code);
    if (v.empty()) {
      res.status = 404;
      res.set_content(pagina("Task não encontrada", "<p>Nenhuma task com o código <span class=\"cod\">" + esc(code) +
                                                        "</span>.</p><p><a href=\"/\">Todas as tasks</a></p>"),
                      "text/html; charset=utf-8");
      return;
    }
    // A reference into v, which has to stay alive until the page is written.
    const Pedido& p = v.front();
    std::string labels;
    // Each label is escaped here as it joins the list, which is why the finished string goes into
    // the page below without another esc.
    for (const auto& l : p.labels) labels += (labels.empty() ? "" : ", ") + esc(l.get<std::string>());
    res.set_content(pagina(code + " · " + p.titulo,
                           "<p>Estado: <b>" + esc(statusRotulo(p.status, false)) + "</b></p><p>Pedido: " +
                               esc(numeroTexto(p.numero)) + "</p><p>Time: " + esc(p.vinculoTime.value_or("—")) +
                               "</p><p>Labels: " + (labels.empty() ? "—" : labels) + "</p><p>" + esc(p.descricao) +
                               "</p><p><a href=\"/\">Todas as tasks</a></p>"),
                    "text/html; charset=utf-8");
  });
  srv.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Keeps the page the issue route wrote for an unknown code. The handler fills in only empty
    // answers and leaves their status as it was.
    if (!res.body.empty()) return;
    res.set_content(pagina("Não encontrado", "<p><a href=\"/\">Todas as tasks</a></p>"), "text/html; charset=utf-8");
  });
}

}  // namespace servico
