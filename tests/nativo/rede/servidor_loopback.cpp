// O servidor de loopback dos testes de rede como programa à parte, para um
// cliente que roda em outro processo (o build do Windows, sob o Wine). Escreve
// "porta N", "fechada N" e "ca CAMINHO" e serve até a entrada padrão fechar.
// Em /api/teste/* ele conta o que recebeu.
#include "apoio.hpp"

#include <iostream>
#include <thread>

using namespace teste;

namespace {

// The server compresses JSON on its own but not this type, so the bytes on the wire are exactly
// those set here.
constexpr const char* tipo_cru = "application/octet-stream";
// The client's 16 MiB limit; the two routes below serve this size and one byte more.
constexpr std::size_t limite = 16u * 1024u * 1024u;

}  // namespace

// Routes first, then the start, then the three lines on standard output. The other process can
// connect as soon as it reads them, because the server is already listening.
int main() {
  Servidor s;
  auto& h = s.http();
  h.Post("/api/pedidos", [](const httplib::Request& req, httplib::Response& res) {
    // Any token other than "novo" gets 401, which makes the client renew and repeat.
    if (req.get_header_value("Authorization") == "Bearer novo")
      return json(res, 201, {{"success", true}, {"data", {{"numero", "PED-1"}}}});
    json(res, 401, {{"success", false}});
  });
  h.Post("/api/auth/refresh", [](const httplib::Request&, httplib::Response& res) { json(res, 200, tokens("novo")); });
  for (auto [rota, n] : {std::pair{"/api/fixo", limite}, std::pair{"/api/fixo1", limite + 1}}) {
    // n is copied into the handler, which runs long after this loop has ended.
    h.Get(rota, [n = n](const httplib::Request&, httplib::Response& res) {
      res.status = 203;
      res.set_content("\"" + std::string(n - 2, 'a') + "\"", tipo_cru);
    });
  }
  // Accents and an emoji, 2 and 4 bytes in UTF-8, show whether the text survives decompression in
  // the other process.
  const Json dados = {{"success", true}, {"data", {{"lista", Json::array({1, 2, 3})}, {"nome", "ação 😀"}}}};
  for (std::string codificacao : {"gzip", "br"}) {
    h.Get("/api/" + codificacao, [=](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", codificacao);
      res.set_content(codificacao == "gzip" ? gzip(dados.dump()) : brotli(dados.dump()), tipo_cru);
    });
  }
  h.Get("/api/lento", [](const httplib::Request&, httplib::Response& res) {
    // A client with a time limit under 2 seconds gives up before the answer.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    json(res, 200, Json::object());
  });
  h.Get("/api/me", [](const httplib::Request&, httplib::Response& res) { json(res, 200, Json::object()); });
  h.Get("/api/teste/recebidos", [&s](const httplib::Request&, httplib::Response& res) {
    Json lista = Json::array();
    for (const auto& r : s.recebidos()) {
      // Requests to the test routes themselves are left out, so that asking for the list does not
      // change it.
      if (r.caminho.rfind("/api/teste/", 0) == 0) continue;
      lista.push_back({{"metodo", r.metodo},
                       {"caminho", r.caminho},
                       {"corpo", r.corpo},
                       {"authorization", r.cabecalho("Authorization")},
                       {"idempotency", r.cabecalho("Idempotency-Key")},
                       {"agente", r.cabecalho("User-Agent")},
                       {"porta", r.porta_remota}});
    }
    json(res, 200, {{"success", true}, {"data", {{"recebidos", lista}}}});
  });
  s.iniciar();
  // The port exists only after iniciar. endl also flushes; through a pipe the lines could
  // otherwise sit in the buffer while the reader waits.
  std::cout << "porta " << s.porta() << "\nfechada " << porta_fechada() << "\nca " << certificados().ca << std::endl;
  std::string linha;
  // The lines read are thrown away. What matters is the end of input, which comes when the other
  // process closes the pipe or exits.
  while (std::getline(std::cin, linha)) {
  }
  return 0;
}
