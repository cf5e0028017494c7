// Chamadas simultâneas: nenhuma thread presa por troca em voo, uma renovação
// só para quem viu o mesmo token, o aquecimento dividido com o primeiro
// auth_status e o encerramento com chamadas abertas. Também rodam sob TSan.
#include "apoio.hpp"
#include "sessao/comandos_sessao.hpp"
#include "sessao/login.hpp"

#include <algorithm>
#include <condition_variable>
#include <future>
#include <thread>

using namespace marlune;
using namespace teste;

namespace {

// Um ponto onde o servidor segura respostas até o teste soltar (ou 10 s).
struct Represa {
  std::mutex m;
  std::condition_variable cv;
  int chegaram = 0;
  bool solta = false;

  void segurar() {
    std::unique_lock t(m);
    ++chegaram;
    cv.notify_all();
    cv.wait_for(t, std::chrono::seconds(10), [&] { return solta; });
  }
  bool esperar_chegarem(int n) {
    std::unique_lock t(m);
    return cv.wait_for(t, std::chrono::seconds(20), [&] { return chegaram >= n; });
  }
  void soltar() {
    std::lock_guard t(m);
    solta = true;
    cv.notify_all();
  }
};

// 50 chamadas paradas no servidor não prendem as duas threads de trabalho: a
// rápida, despachada depois delas, responde antes de qualquer parada.
TEST(ConcorrenciaRede, ChamadaRapidaNaoEsperaAsParadas) {
  Represa represa;
  Servidor s;
  s.http().Get("/api/relatorio", [&](const httplib::Request&, httplib::Response& res) {
    represa.segurar();
    json(res, 200, Json{{"pesado", true}});
  });
  s.http().Get("/api/me", [](const httplib::Request&, httplib::Response& res) { json(res, 200, Json{{"ok", 1}}); });
  s.iniciar();
  Executor executor(2);
  Despachante d({"api_request"}, executor);
  d.registrar("api_request", comando_api_request(cliente(s.base(), cofre_com(sessao_velha, s.base()))));
  const Chamador chamador{"main", [] { return std::optional<std::string>("marlune://localhost/index.html"); }};

  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> ordem;
  auto anotar = [&](std::string quem) {
    return [&, quem](Resposta r) {
      std::lock_guard t(m);
      ordem.push_back(quem + ":" + (r.tipo == Resposta::Tipo::valor ? r.valor["status"].dump() : r.valor.dump()));
      cv.notify_all();
    };
  };
  for (int i = 0; i < 50; ++i)
    d.despachar("api_request", R"({"method":"GET","path":"/api/relatorio"})", chamador, anotar("parada"));
  ASSERT_TRUE(represa.esperar_chegarem(50));
  d.despachar("api_request", R"({"method":"GET","path":"/api/me"})", chamador, anotar("rapida"));
  {
    std::unique_lock t(m);
    ASSERT_TRUE(cv.wait_for(t, std::chrono::seconds(5), [&] { return !ordem.empty(); }));
    EXPECT_EQ(ordem, std::vector<std::string>{"rapida:200"});
  }
  represa.soltar();
  std::unique_lock t(m);
  ASSERT_TRUE(cv.wait_for(t, std::chrono::seconds(20), [&] { return ordem.size() == 51u; }));
  EXPECT_EQ(std::count(ordem.begin(), ordem.end(), "parada:200"), 50);
}

// 100 chamadas com o token velho levam 401: uma renovação só, e cada uma é
// repetida com o token novo, sem uma thread por chamada.
TEST(ConcorrenciaRede, CemChamadasCom401UmaRenovacao) {
  constexpr int n = 100;
  Represa represa;
  Servidor s;
  s.http().Get(R"(/api/pedidos/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Authorization") == "Bearer novo") return json(res, 200, Json{{"n", req.matches[1]}});
    {
      std::lock_guard t(represa.m);
      ++represa.chegaram;
      represa.cv.notify_all();
    }
    json(res, 401, Json::object());
  });
  // A renovação só responde quando as 100 já levaram 401 com o token velho.
  s.http().Post("/api/auth/refresh", [&](const httplib::Request&, httplib::Response& res) {
    represa.esperar_chegarem(n);
    json(res, 200, tokens("novo"));
  });
  s.iniciar();
  auto c = cliente(s.base(), cofre_com(sessao_velha, s.base()));
  std::vector<std::future<Resultado<RespostaApi>>> futuros;
  for (int i = 0; i < n; ++i) {
    auto p = std::make_shared<std::promise<Resultado<RespostaApi>>>();
    futuros.push_back(p->get_future());
    c->chamada("GET", "/api/pedidos/" + std::to_string(i), nullptr, std::nullopt,
               [p](Resultado<RespostaApi> r) { p->set_value(std::move(r)); });
  }
  for (int i = 0; i < n; ++i) {
    auto r = futuros[i].get();
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->corpo["n"], std::to_string(i));
  }
  EXPECT_EQ(s.quantos("/api/auth/refresh"), 1u);
  int com_velho = 0, com_novo = 0;
  for (const auto& r : s.recebidos()) {
    com_velho += r.cabecalho("Authorization") == "Bearer velho";
    com_novo += r.cabecalho("Authorization") == "Bearer novo";
  }
  EXPECT_EQ(com_velho, n);
  EXPECT_EQ(com_novo, n);
}

// Encerrar o Cliente com chamadas no servidor: cada uma termina com
// SEM_CONEXAO antes de o destrutor voltar.
TEST(ConcorrenciaRede, EncerrarComChamadasEmVoo) {
  Represa represa;
  Servidor s;
  s.http().Get("/api/relatorio", [&](const httplib::Request&, httplib::Response& res) {
    represa.segurar();
    json(res, 200, Json::object());
  });
  s.iniciar();
  auto c = cliente(s.base(), cofre_com(sessao_velha, s.base()));
  std::atomic<int> sem_conexao{0}, outras{0};
  for (int i = 0; i < 50; ++i)
    c->chamada("GET", "/api/relatorio", nullptr, std::nullopt, [&](Resultado<RespostaApi> r) {
      if (!r && r.error().code == "SEM_CONEXAO")
        ++sem_conexao;
      else
        ++outras;
    });
  ASSERT_TRUE(represa.esperar_chegarem(50));
  c.reset();
  EXPECT_EQ(sem_conexao.load(), 50);
  EXPECT_EQ(outras.load(), 0);
  represa.soltar();
}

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
      ts.emplace_back([&, i] { rs[i] = sinc::chamada(*c, "GET", "/api/fila", nullptr, std::nullopt); });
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
        auto r = sinc::chamada(*c, "GET", "/api/pedidos/" + std::to_string(i), nullptr, std::nullopt);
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
    for (int i = 0; i < 4; ++i) ts.emplace_back([&, i] { rs[i] = sinc::status(*c); });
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
