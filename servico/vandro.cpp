// Páginas simples do Vandro de mentira: a lista de tasks e a página de cada uma.
#include "http.hpp"
#include "pedido.hpp"

#include <regex>

namespace servico {

namespace {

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

std::string pagina(const std::string& titulo, const std::string& corpo) {
  return "<!doctype html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>" + esc(titulo) +
         " · Vandro</title><style>body{font:15px system-ui,sans-serif;margin:2rem auto;max-width:720px;color:#222}"
         "table{border-collapse:collapse;width:100%}td,th{padding:.4rem;border-bottom:1px solid #ddd;text-align:left}"
         ".cod{font-family:monospace}</style></head><body><h1>" +
         esc(titulo) + "</h1>" + corpo + "</body></html>";
}

}  // namespace

void registrarVandro(httplib::Server& srv, Servico& s) {
  srv.set_tcp_nodelay(true);
  srv.Get("/", [&s](const httplib::Request&, httplib::Response& res) {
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
    const Pedido& p = v.front();
    std::string labels;
    for (const auto& l : p.labels) labels += (labels.empty() ? "" : ", ") + esc(l.get<std::string>());
    res.set_content(pagina(code + " · " + p.titulo,
                           "<p>Estado: <b>" + esc(statusRotulo(p.status, false)) + "</b></p><p>Pedido: " +
                               esc(numeroTexto(p.numero)) + "</p><p>Time: " + esc(p.vinculoTime.value_or("—")) +
                               "</p><p>Labels: " + (labels.empty() ? "—" : labels) + "</p><p>" + esc(p.descricao) +
                               "</p><p><a href=\"/\">Todas as tasks</a></p>"),
                    "text/html; charset=utf-8");
  });
  srv.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    res.set_content(pagina("Não encontrado", "<p><a href=\"/\">Todas as tasks</a></p>"), "text/html; charset=utf-8");
  });
}

}  // namespace servico
