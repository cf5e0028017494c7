// Chamadas simultâneas: uma renovação só para quem viu o mesmo token, e o
// aquecimento dividido com o primeiro auth_status. Também rodam sob TSan.
#include "apoio.hpp"
#include "sessao/login.hpp"

#include <condition_variable>
#include <thread>

using namespace marlune;
using namespace teste;

namespace {

TEST(ConcorrenciaRede, Dois401ComOMesmoTokenUmaRenovacao) {
  std::mutex m;
  std::condition_variable cv;
  int com_velho = 0;
  Servidor s;
  s.http().Get("/api/fila", [&](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Authorization") == "Bearer novo") return json(res, 200, Json{{"ok", 1}});
    // Segura o primeiro 401 até o segundo chegar: os dois viram o token velho.
    std::unique_lock t(m);
    ++com_velho;
    cv.notify_all();
    cv.wait_for(t, std::chrono::seconds(5), [&] { return com_velho >= 2; });
    json(res, 401, Json::object());
  });
  s.http().Post("/api/auth/refresh", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    json(res, 200, tokens("novo"));
  });
  s.iniciar();
  auto c = cliente(s.base(), cofre_com(sessao_velha, s.base()));
  std::vector<Resultado<RespostaApi>> rs(2, falha("NADA", ""));
  {
    std::vector<std::jthread> ts;
    for (int i = 0; i < 2; ++i)
      ts.emplace_back([&, i] { rs[i] = c->chamada("GET", "/api/fila", nullptr, std::nullopt); });
  }
  for (auto& r : rs) {
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->status, 200);
  }
  EXPECT_EQ(s.quantos("/api/auth/refresh"), 1u);
  EXPECT_EQ(s.quantos("/api/fila"), 4u);
}

TEST(ConcorrenciaRede, MuitasChamadasComTokenVencendo) {
  Servidor s;
  s.http().Get(R"(/api/pedidos/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    json(res, req.get_header_value("Authorization") == "Bearer novo" ? 200 : 401, Json{{"n", req.matches[1]}});
  });
  s.http().Post("/api/auth/refresh", [](const httplib::Request&, httplib::Response& res) {
    json(res, 200, tokens("novo"));
  });
  s.iniciar();
  Sessao vencida = sessao_velha;
  vencida.expira = "2000-01-01T00:00:00Z";
  auto c = cliente(s.base(), cofre_com(vencida, s.base()));
  std::atomic<int> ok{0};
  {
    std::vector<std::jthread> ts;
    for (int i = 0; i < 24; ++i)
      ts.emplace_back([&, i] {
        auto r = c->chamada("GET", "/api/pedidos/" + std::to_string(i), nullptr, std::nullopt);
        if (r && r->status == 200 && r->corpo["n"] == std::to_string(i)) ++ok;
      });
  }
  EXPECT_EQ(ok, 24);
  EXPECT_EQ(s.quantos("/api/auth/refresh"), 1u);
}

TEST(ConcorrenciaRede, AquecimentoEPrimeiroStatusFazemUmaChamada) {
  Servidor s;
  s.http().Get("/api/me", [](const httplib::Request& req, httplib::Response& res) {
    EXPECT_EQ(req.get_param_value("incluir"), "contadores,inicio,painel");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    json(res, 200, Json{{"success", true}, {"data", {{"pessoa", {{"nome", "Maria"}}}, {"contadores", 3}}}});
  });
  s.iniciar();
  auto c = cliente(s.base(), cofre_com(sessao_velha, s.base()));
  std::vector<Resultado<Json>> rs(4, falha("NADA", ""));
  {
    std::vector<std::jthread> ts;
    ts.emplace_back([&] { login::aquecer(*c); });
    for (int i = 0; i < 4; ++i) ts.emplace_back([&, i] { rs[i] = login::status(*c); });
  }
  const Json esperado = Json::parse(
      R"({"logado":true,"pessoa":{"nome":"Maria"},"me":{"pessoa":{"nome":"Maria"},"contadores":3}})");
  for (auto& r : rs) {
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, esperado);
    EXPECT_EQ(r->dump(), esperado.dump());  // ordem dos membros
  }
  // Aquecimento + primeiro status dividem uma; os outros três perguntam de novo.
  EXPECT_EQ(s.quantos("/api/me"), 4u);
}

}  // namespace
