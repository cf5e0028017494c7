// O Vandro de mentira na porta dele: as páginas das tasks, a API que a reconciliação lê e os webhooks
// assinados que ele manda quando alguém move uma task.
#include "vandro/servidor_vandro.hpp"

#include "api/http.hpp"
#include "base/log.hpp"
#include "base/segredos.hpp"
#include "pedidos/pedido.hpp"
#include "vandro/outbox.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>

namespace servico {

namespace {

// Makes stored text fit for HTML content and quoted attributes. It must run once per value, at the
// point where the value enters the markup.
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

// Only the title is escaped here, both in the head and in the heading. Corpo arrives as finished
// HTML, so escaping its values is the job of each handler.
std::string pagina(const std::string& titulo, const std::string& corpo) {
  return "<!doctype html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>" + esc(titulo) +
         " · Vandro</title><style>body{font:15px system-ui,sans-serif;margin:2rem auto;max-width:720px;color:#222}"
         "table{border-collapse:collapse;width:100%}td,th{padding:.4rem;border-bottom:1px solid #ddd;text-align:left}"
         ".cod{font-family:monospace}</style></head><body><h1>" +
         esc(titulo) + "</h1>" + corpo + "</body></html>";
}

// The states the PATCH route accepts. backlog and bloqueado have no match in statusDeEstadoTask,
// so moving a task to one of them leaves the status of the pedido as it is.
const char* const ESTADOS_TASK[] = {"backlog", "a_fazer", "fazendo", "bloqueado", "feito", "cancelado"};

// A null corpo sends the status alone, which is how the 204 answers below go out without a body.
void respostaJson(httplib::Response& res, int status, const json& corpo) {
  res.status = status;
  if (!corpo.is_null()) res.set_content(corpo.dump(), "application/json");
}

// A API fala com quem tem a chave de um espaço ligado ao Vandro (a que a administração guardou).
std::optional<std::int64_t> espacoDaChave(Estado& s, const httplib::Request& req) {
  std::string h = req.get_header_value("Authorization");
  // rfind from position 0 tests only the start of the header; the 7 below is the length of "Bearer
  // " with its space.
  if (h.rfind("Bearer ", 0) != 0) return std::nullopt;
  std::string chave = h.substr(7);
  for (const auto& [id, e] : s.ref().espacos) {
    if (e.destino != "vandro") continue;
    auto valor = valorDoSegredo(s.db(), s.opcoes().dados, id, "vandro.chave");
    auto sg = segredo(s.db(), id, "vandro.chave");
    // The lengths must match before the comparison below, which reads the same number of bytes
    // from both sides.
    if (!valor || !sg || valor->size() != chave.size()) continue;
    // The same limit as in pausaVandro: at the exact second of expiry the key no longer works.
    if (sg->expiraEm && *sg->expiraEm <= s.agora()) continue;
    // CRYPTO_memcmp takes the same time wherever the first difference is, so the response time
    // does not tell how much of a key was right.
    if (CRYPTO_memcmp(valor->data(), chave.data(), chave.size()) == 0) return id;
  }
  return std::nullopt;
}

// Como o Vandro de verdade: uma mudança na task vira um webhook assinado com o segredo guardado.
// Sem segredo guardado o webhook não sai, e só a reconciliação percebe a mudança.
void mandarWebhook(Estado& s, std::int64_t espaco, const std::string& tipo, const json& dados) {
  auto segredoWh = valorDoSegredo(s.db(), s.opcoes().dados, espaco, "vandro.webhook");
  if (!segredoWh) return;
  // Turned into text once, because the signature covers these exact bytes; dumping the object
  // again for the call could not be relied on to match a changed layout. The random id sets each
  // event apart from the earlier ones.
  std::string corpo = json{{"id", "evt_" + aleatorio(12)}, {"type", tipo}, {"data", dados}}.dump();
  std::int64_t agora = s.agora();
  auto r = receberWebhookVandro(s, s.ref().espacos.at(espaco), assinaturaWebhook(*segredoWh, agora, corpo), corpo, agora);
  if (r.status != 204) log("webhook do Vandro recusado: " + r.mensagem);
}

void registrarApiVandro(httplib::Server& srv, Estado& s) {
  srv.Get("/v1/tasks", [&s](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard t(s.trava());
    auto espaco = espacoDaChave(s, req);
    if (!espaco) return respostaJson(res, 401, {{"erro", "chave inválida"}});
    std::int64_t pagina = 1;
    if (req.has_param("page")) {
      std::string p = req.get_param_value("page");
      // The order matters: with the digits and the length of up to 6 checked first, stoll can
      // neither throw nor overflow. Page 0 is refused because it would give a negative offset.
      if (p.empty() || p.size() > 6 || !std::all_of(p.begin(), p.end(), ::isdigit) || std::stoll(p) < 1)
        return respostaJson(res, 400, {{"erro", "page inválida"}});
      pagina = std::stoll(p);
    }
    json tasks = json::array();
    // Asks for one row more than the page of 100 to learn whether another page follows. With 250
    // tasks, page 1 reads 101 rows, drops the last and announces page 2; page 3 starts at offset
    // 200, reads 50 and returns a null proxima. The order by code keeps the pages consistent
    // between calls.
    auto q = s.db().consulta(
        "SELECT code, titulo, estado, nivel, atualizada_em FROM vandro_tasks WHERE espaco_id = ? AND excluida = 0 "
        "ORDER BY code LIMIT 101 OFFSET ?",
        *espaco, (pagina - 1) * 100);
    while (q.passo())
      tasks.push_back({{"code", q.texto(0)}, {"titulo", q.texto(1)}, {"estado", q.texto(2)},
                       {"nivel", q.textoOpc(3) ? json(*q.textoOpc(3)) : json(nullptr)}, {"atualizadaEm", iso(q.inteiro(4))}});
    bool mais = tasks.size() > 100;
    if (mais) tasks.erase(tasks.end() - 1);
    respostaJson(res, 200, {{"tasks", tasks}, {"proxima", mais ? json(pagina + 1) : json(nullptr)}});
  });
  // Alguém move a task no quadro do Vandro.
  srv.Patch(R"(/v1/tasks/([A-Za-z0-9_-]{1,40}))", [&s](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard t(s.trava());
    auto espaco = espacoDaChave(s, req);
    if (!espaco) return respostaJson(res, 401, {{"erro", "chave inválida"}});
    json corpo = json::parse(req.body, nullptr, false);
    // Broken JSON, a body that is not an object and an estado that is not text all become an empty
    // string, which is not in the list and so gets the 400 below.
    std::string estado = corpo.is_object() && corpo.value("estado", json()).is_string() ? corpo["estado"].get<std::string>() : "";
    if (std::find(std::begin(ESTADOS_TASK), std::end(ESTADOS_TASK), estado) == std::end(ESTADOS_TASK))
      return respostaJson(res, 400, {{"erro", "estado desconhecido"}});
    std::string code = req.matches[1];
    if (!s.db().inteiro("SELECT 1 FROM vandro_tasks WHERE espaco_id = ? AND code = ? AND excluida = 0", *espaco, code))
      return respostaJson(res, 404, {{"erro", "task não encontrada"}});
    s.db().executar("UPDATE vandro_tasks SET estado = ?, atualizada_em = ? WHERE code = ?", estado, s.agora(), code);
    // Goes out after the update, so the task already holds the state that the event announces. The
    // pedido does not change here: it follows when the worker applies its inbox.
    mandarWebhook(s, *espaco, "task.updated", {{"code", code}, {"estado", estado}});
    respostaJson(res, 200, {{"code", code}, {"estado", estado}});
  });
  srv.Delete(R"(/v1/tasks/([A-Za-z0-9_-]{1,40}))", [&s](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard t(s.trava());
    auto espaco = espacoDaChave(s, req);
    if (!espaco) return respostaJson(res, 401, {{"erro", "chave inválida"}});
    std::string code = req.matches[1];
    if (!s.db().inteiro("SELECT 1 FROM vandro_tasks WHERE espaco_id = ? AND code = ? AND excluida = 0", *espaco, code))
      return respostaJson(res, 404, {{"erro", "task não encontrada"}});
    // The row stays, only flagged, and the lookup above ignores flagged rows, so deleting the same
    // task a second time answers 404.
    s.db().executar("UPDATE vandro_tasks SET excluida = 1, atualizada_em = ? WHERE code = ?", s.agora(), code);
    mandarWebhook(s, *espaco, "task.deleted", {{"code", code}});
    respostaJson(res, 204, nullptr);
  });
  // Só do serviço de desenvolvimento: as próximas n entregas da outbox falham como uma queda do Vandro.
  srv.Post("/v1/simular/indisponivel", [&s](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard t(s.trava());
    auto espaco = espacoDaChave(s, req);
    if (!espaco) return respostaJson(res, 401, {{"erro", "chave inválida"}});
    json corpo = json::parse(req.body, nullptr, false);
    // The type is checked before get, which would throw on text or on a missing field.
    if (!corpo.is_object() || !corpo.value("entregas", json()).is_number_integer() || corpo["entregas"].get<int>() < 0 ||
        corpo["entregas"].get<int>() > 1000)
      return respostaJson(res, 400, {{"erro", "entregas vai de 0 a 1000"}});
    // Replaces the earlier count and does not add to it, so sending 0 ends the simulation.
    s.db().executar("INSERT OR REPLACE INTO vandro_falhas (espaco_id, restantes) VALUES (?, ?)", *espaco,
                    corpo["entregas"].get<int>());
    respostaJson(res, 204, nullptr);
  });
}

}  // namespace

void registrarVandro(httplib::Server& srv, Estado& s) {
  srv.set_tcp_nodelay(true);
  // As páginas abrem no navegador, sem chave: pedido confidencial fica fora delas, como se não existisse.
  srv.Get("/", [&s](const httplib::Request&, httplib::Response& res) {
    std::lock_guard t(s.trava());
    std::string linhas;
    // The list comes from vandro_tasks, so it shows the raw state of each task. The subquery drops
    // a task as soon as a confidential pedido carries its code.
    auto q = s.db().consulta(
        "SELECT code, titulo, estado FROM vandro_tasks t WHERE excluida = 0 AND NOT EXISTS "
        "(SELECT 1 FROM pedidos p WHERE p.vinculo_code = t.code AND p.confidencial = 1) ORDER BY atualizada_em DESC, code");
    while (q.passo())
      linhas += "<tr><td class=\"cod\"><a href=\"/issue/" + esc(q.texto(0)) + "\">" + esc(q.texto(0)) + "</a></td><td>" +
                esc(q.texto(1)) + "</td><td>" + esc(q.texto(2)) + "</td></tr>";
    res.set_content(pagina("Tasks", "<table><tr><th>Task</th><th>Título</th><th>Estado</th></tr>" + linhas + "</table>"),
                    "text/html; charset=utf-8");
  });
  srv.Get(R"(/issue/([A-Za-z0-9_-]{1,40}))", [&s](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard t(s.trava());
    std::string code = req.matches[1];
    auto v = pedidosOnde(s.db(), "vinculo_code = ?", code);
    // An unknown code and a confidential pedido get the same page and the same 404, so the answer
    // does not reveal which of the two it was.
    if (v.empty() || v.front().confidencial) {
      res.status = 404;
      res.set_content(pagina("Task não encontrada", "<p>Nenhuma task com o código <span class=\"cod\">" + esc(code) +
                                                        "</span>.</p><p><a href=\"/\">Todas as tasks</a></p>"),
                      "text/html; charset=utf-8");
      return;
    }
    const Pedido& p = v.front();
    std::string labels;
    for (const auto& l : p.labels) labels += (labels.empty() ? "" : ", ") + esc(l.get<std::string>());
    // Unlike the list, this page is built from the pedido: the state shown is the label of its
    // status, and it can differ from the task until the two are in step.
    res.set_content(pagina(code + " · " + p.titulo,
                           "<p>Estado: <b>" + esc(statusRotulo(p.status, false)) + "</b></p><p>Pedido: " +
                               esc(numeroTexto(p.numero)) + "</p><p>Time: " + esc(p.vinculoTime.value_or("—")) +
                               "</p><p>Labels: " + (labels.empty() ? "—" : labels) + "</p><p>" + esc(p.descricao) +
                               "</p><p><a href=\"/\">Todas as tasks</a></p>"),
                    "text/html; charset=utf-8");
  });
  registrarApiVandro(srv, s);
  srv.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Also covers the API routes on this server: their JSON errors already have a body and pass
    // unchanged, while an unknown path gets this page.
    if (!res.body.empty()) return;
    res.set_content(pagina("Não encontrado", "<p><a href=\"/\">Todas as tasks</a></p>"), "text/html; charset=utf-8");
  });
}

}  // namespace servico
