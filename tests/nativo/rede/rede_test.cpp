// O Cliente contra um servidor HTTPS de verdade em loopback: renovação,
// limites de tamanho, corpos, falhas de transporte, reuso de conexões e HTTP/2.
#include "apoio.hpp"

#include <condition_variable>
#include <future>
#include <thread>

using namespace marlune;
using namespace teste;

namespace {

// The match is exact, scheme and case included. A request without Authorization yields an empty
// string here and so counts as not authorized.
bool com_bearer(const httplib::Request& req, const std::string& token) {
  return req.get_header_value("Authorization") == "Bearer " + token;
}

// Renewal in the middle of a write. The first attempt goes out with the old token and gets 401,
// the refresh brings "novo", and the same request is repeated. The caller sees just the final 201,
// never the 401 in between.
TEST(Rede, Renova401ERepeteComAMesmaChave) {
  Servidor s;
  s.http().Post("/api/pedidos", [](const httplib::Request& req, httplib::Response& res) {
    // The token alone decides the answer, so a repeat still carrying "velho" would get 401 again
    // and the 201 below would never come.
    if (com_bearer(req, "novo")) return json(res, 201, {{"success", true}, {"data", {{"numero", "PED-1"}}}});
    json(res, 401, {{"success", false}});
  });
  s.http().Post("/api/auth/refresh", [](const httplib::Request&, httplib::Response& res) {
    json(res, 200, tokens("novo"));
  });
  s.iniciar();
  auto cofre = cofre_com(sessao_velha, s.base());
  auto c = cliente(s.base(), cofre);

  auto r = sinc::chamada(*c, "POST", "/api/pedidos", Json{{"tipo", "x"}}, "chave-0001");
  // ASSERT and not EXPECT: the next line dereferences r, which holds no value on failure.
  ASSERT_TRUE(r) << r.error().message;
  // json() wraps status and body in one object. The body is the service's envelope as received,
  // not unwrapped.
  EXPECT_EQ(r->json(), (Json{{"status", 201}, {"body", {{"success", true}, {"data", {{"numero", "PED-1"}}}}}}));

  auto rs = s.recebidos();
  // Exactly three requests: attempt, refresh, repeat. The indexes below depend on this order and
  // count, hence the ASSERT.
  ASSERT_EQ(rs.size(), 3u);
  EXPECT_EQ(rs[0].caminho, "/api/pedidos");
  EXPECT_EQ(rs[0].cabecalho("Authorization"), "Bearer velho");
  EXPECT_EQ(rs[1].caminho, "/api/auth/refresh");
  // The refresh identifies itself by the refresh token in the body alone. The expired access token
  // and the caller's Idempotency-Key must not leak into it, as the next two checks confirm.
  EXPECT_EQ(rs[1].corpo, R"({"refreshToken":"r1"})");
  EXPECT_EQ(rs[1].cabecalho("Authorization"), "<ausente>");
  EXPECT_EQ(rs[1].cabecalho("Idempotency-Key"), "<ausente>");
  EXPECT_EQ(rs[2].cabecalho("Authorization"), "Bearer novo");
  // Attempt and repeat must match in key, body and type. With a new key on the repeat, the service
  // could not tell it from a second order.
  for (const auto* p : {&rs[0], &rs[2]}) {
    EXPECT_EQ(p->cabecalho("Idempotency-Key"), "chave-0001");
    EXPECT_EQ(p->corpo, R"({"tipo":"x"})");
    EXPECT_EQ(p->cabecalho("Content-Type"), "application/json");
  }
  for (const auto& p : rs) {
    EXPECT_EQ(p.cabecalho("User-Agent"), "MarluneDesktop/0.2.1");
    EXPECT_EQ(p.cabecalho("Accept"), "application/json");
  }
  // The renewed session has to reach the vault too, not just memory; otherwise a restart would
  // bring back "velho".
  EXPECT_EQ(sessao_de(*cofre)->access, "novo");
}

// With an empty vault the client answers by itself: a normal result with status 401 and a
// ready-made body, not a transport error. Callers therefore handle "no session" along the same
// path as a 401 from the service.
TEST(Rede, SemSessaoNadaESentado) {
  Servidor s;
  s.iniciar();
  auto c = cliente(s.base(), std::make_shared<CofreMemoria>());
  auto r = sinc::chamada(*c, "GET", "/api/me", nullptr, std::nullopt);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->json(), Json::parse(R"({"status":401,"body":{"success":false,"error":{"code":"AUTH_REQUIRED","message":"Entre para continuar"}}})"));
  // The server was up and reachable, so the empty list shows that the client chose not to send,
  // not that sending failed.
  EXPECT_TRUE(s.recebidos().empty());
}

// Renovação que falha sem ser 401: a chamada falha com o erro do serviço e a sessão fica.
TEST(Rede, RenovacaoQueFalhaMantemASessao) {
  // Two shapes of failed refresh: one with the service's error envelope, whose code and message
  // are passed on, and one with no body, where the code is derived from the status (500 gives
  // HTTP_500) and the message is the default one.
  struct Caso {
    Json corpo;
    Erro esperado;
  } casos[] = {
      {{{"success", false}, {"error", {{"code", "INSTAVEL"}, {"message", "Serviço instável"}}}},
       {500, "INSTAVEL", "Serviço instável"}},
      {nullptr, {500, "HTTP_500", "A Marlune não conseguiu concluir agora. Tente de novo."}},
  };
  // Server, vault and client are new in each round, so no session or count is carried from one
  // case into the next.
  for (const auto& caso : casos) {
    Servidor s;
    s.http().Get("/api/me", [](const httplib::Request&, httplib::Response& res) { json(res, 401, {}); });
    s.http().Post("/api/auth/refresh", [&](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      // A null corpo leaves the response with status 500 and nothing else, which is the case that
      // forces the derived code.
      if (!caso.corpo.is_null()) res.set_content(caso.corpo.dump(), "application/json");
    });
    s.iniciar();
    auto cofre = cofre_com(sessao_velha, s.base());
    auto c = cliente(s.base(), cofre);
    auto r = sinc::chamada(*c, "GET", "/api/me", nullptr, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), caso.esperado);
    // The session is checked in both places it lives, the client's memory and the vault. A 500
    // says nothing about the refresh token, so dropping either copy would log the user out over a
    // passing failure.
    EXPECT_EQ(c->sessao().ler()->sessao, sessao_velha);
    EXPECT_EQ(sessao_de(*cofre), sessao_velha);
  }
}

// Sessão acabada: renovação respondida 401, ou 401 de novo depois de renovar.
TEST(Rede, SessaoEncerradaPeloServico) {
  // The number is the status of the refresh. With 401 the refresh token itself is refused; with
  // 200 the renewal works but /api/me still refuses the new token.
  for (int status_renovacao : {401, 200}) {
    Servidor s;
    s.http().Get("/api/me", [](const httplib::Request&, httplib::Response& res) {
      json(res, 401, {{"success", false}, {"error", {{"code", "TOKEN"}}}});
    });
    s.http().Post("/api/auth/refresh", [&](const httplib::Request&, httplib::Response& res) {
      // On success the refresh hands out a well-formed session, so the second round fails only
      // because /api/me answers 401 regardless of the token.
      json(res, status_renovacao, status_renovacao == 200 ? tokens("novo") : Json::object());
    });
    s.iniciar();
    auto cofre = cofre_com(sessao_velha, s.base());
    auto c = cliente(s.base(), cofre);
    auto r = sinc::chamada(*c, "GET", "/api/me", nullptr, std::nullopt);
    // An ended session is not an error of the call: the service's own 401 body, with code TOKEN,
    // reaches the caller.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_EQ(r->corpo["error"]["code"], "TOKEN");
    // Refresh 401: one attempt and no repeat, so 1. Refresh 200: attempt plus one repeat, so 2. A
    // third request would mean the client renews in a loop.
    EXPECT_EQ(s.quantos("/api/me"), status_renovacao == 200 ? 2u : 1u);
    EXPECT_FALSE(c->sessao().ler()->sessao);
    EXPECT_FALSE(cofre->conteudo());
    // With the session gone the next call is answered locally: the code changes from TOKEN to
    // AUTH_REQUIRED and the server's count stays as it was.
    auto depois = sinc::chamada(*c, "GET", "/api/me", nullptr, std::nullopt);
    EXPECT_EQ(depois->corpo["error"]["code"], "AUTH_REQUIRED");
    EXPECT_EQ(s.quantos("/api/me"), status_renovacao == 200 ? 2u : 1u);
  }
}

// Token que "expira" pelo relógio: renova antes; se o novo também expira, o relógio perde a confiança.
TEST(Rede, RenovacaoAntecipadaEDesconfiancaDoRelogio) {
  Servidor s;
  s.http().Get("/api/me", [](const httplib::Request& req, httplib::Response& res) {
    // The old token would get 401 here, so a single request answered 200 proves that the renewal
    // came first.
    json(res, com_bearer(req, "novo") ? 200 : 401, Json::object());
  });
  s.http().Post("/api/auth/refresh", [](const httplib::Request&, httplib::Response& res) {
    // The new token expires at the very second the clock shows, so by that clock it is already due
    // for renewal when it arrives.
    json(res, 200, tokens("novo", "2026-01-01T00:00:00Z"));
  });
  s.iniciar();
  Sessao vencendo = sessao_velha;
  // Ten seconds after the fixed clock, inside the 20-second window of expira_em_breve, so the
  // client renews before sending anything.
  vencendo.expira = "2026-01-01T00:00:10Z";
  OpcoesCliente o;
  // A clock that stands still keeps both calls at the same instant and makes the result
  // independent of the machine's date.
  o.relogio = [] { return std::int64_t{1767225600}; };  // 2026-01-01T00:00:00Z
  auto c = cliente(s.base(), cofre_com(vencendo, s.base()), o);
  ASSERT_EQ(sinc::chamada(*c, "GET", "/api/me", nullptr, std::nullopt)->status, 200);
  EXPECT_EQ(s.quantos("/api/auth/refresh"), 1u);
  EXPECT_EQ(s.quantos("/api/me"), 1u);  // já foi com o token novo
  // A token that looks expired the moment it is issued points to a wrong local clock. From here on
  // the client stops renewing ahead of time.
  EXPECT_TRUE(c->desconfia_do_relogio());
  ASSERT_EQ(sinc::chamada(*c, "GET", "/api/me", nullptr, std::nullopt)->status, 200);
  // Without the distrust this second call would refresh again, and so would each one after it. The
  // count staying at 1 is the point of the test.
  EXPECT_EQ(s.quantos("/api/auth/refresh"), 1u);
}

// O servidor de teste comprime JSON sozinho; este tipo ele deixa como está.
constexpr const char* tipo_cru = "application/octet-stream";

// n is the size on the wire, quotes included: n = 5 gives "aaa" between two quotes. It must be at
// least 2, because n - 2 is unsigned and would wrap around.
std::string json_de_tamanho(std::size_t n) { return "\"" + std::string(n - 2, 'a') + "\""; }

TEST(Rede, LimiteDe16MiB) {
  // 16,777,216 bytes, counted on the raw body. Each route pair sits right at this edge: the limit
  // itself passes and one byte more fails.
  constexpr std::size_t limite = 16u * 1024u * 1024u;
  Servidor s;
  // Body set whole, so its length is declared in the headers before the first byte arrives.
  auto fixo = [](std::size_t n) {
    return [n](const httplib::Request&, httplib::Response& res) {
      res.status = 203;
      res.set_content(json_de_tamanho(n), tipo_cru);
    };
  };
  // Same body in chunks, with no declared length. The client can notice the excess only by
  // counting as the data comes in, a different path from the one above.
  auto em_pedacos = [](std::size_t n) {
    return [n](const httplib::Request&, httplib::Response& res) {
      res.status = 203;
      // The provider runs after this handler has returned, so the text lives in a shared_ptr that
      // the inner lambda keeps a copy of.
      auto corpo = std::make_shared<std::string>(json_de_tamanho(n));
      res.set_chunked_content_provider(tipo_cru, [corpo](std::size_t ofs, httplib::DataSink& sink) {
        // ofs is how much has already been sent. Without done() the chunked body would never get
        // its end marker and the client would keep waiting.
        if (ofs >= corpo->size()) {
          sink.done();
          return true;
        }
        // Pieces of 256 KiB: the limit takes exactly 64 of them, and limit + 1 needs a 65th with a
        // single byte.
        const std::size_t k = std::min<std::size_t>(256 * 1024, corpo->size() - ofs);
        return sink.write(corpo->data() + ofs, k);
      });
    };
  };
  s.http().Get("/api/fixo", fixo(limite));
  s.http().Get("/api/fixo1", fixo(limite + 1));
  s.http().Get("/api/pedacos", em_pedacos(limite));
  s.http().Get("/api/pedacos1", em_pedacos(limite + 1));
  s.iniciar();
  auto c = cliente(s.base(), cofre_com(sessao_velha, s.base()));
  for (std::string rota : {"/api/fixo", "/api/pedacos"}) {
    auto r = sinc::chamada(*c, "GET", rota, nullptr, std::nullopt);
    ASSERT_TRUE(r) << rota << ": " << r.error().message;
    EXPECT_EQ(r->status, 203);
    // The parsed string has lost its two quotes, hence limite - 2. A truncated body would not have
    // parsed at all.
    EXPECT_EQ(r->corpo.get_ref<const std::string&>().size(), limite - 2) << rota;
  }
  for (std::string rota : {"/api/fixo1", "/api/pedacos1"}) {
    auto r = sinc::chamada(*c, "GET", rota, nullptr, std::nullopt);
    ASSERT_FALSE(r) << rota;
    // The error keeps the 203 from the service, so the size check happens after the status is
    // known and does not replace it with 0.
    EXPECT_EQ(r.error(), (Erro{203, "RESPOSTA_GRANDE", "Resposta grande demais para o aplicativo"})) << rota;
  }
}

// What the client makes of unusual bodies. In these cases the call itself succeeds with the real
// status; a body that cannot be read as JSON is swapped for the fixed invalid-response body.
TEST(Rede, CorposDasRespostas) {
  const Json dados = {{"success", true}, {"data", {{"lista", Json::array({1, 2, 3})}}}};
  Servidor s;
  s.http().Get("/api/html", [](const httplib::Request&, httplib::Response& res) {
    res.status = 502;
    res.set_content("<html><body>Bad Gateway</body></html>", "text/html");
  });
  s.http().Delete("/api/vazio", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  // The redirect must come back as a plain 302. The server counts /api/destino at the end to show
  // that nobody went there.
  s.http().Get("/api/mudou", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/api/destino");
  });
  s.http().Get("/api/destino", [&](const httplib::Request&, httplib::Response& res) { json(res, 200, dados); });
  for (std::string codificacao : {"gzip", "br"}) {
    s.http().Get("/api/" + codificacao, [=](const httplib::Request& req, httplib::Response& res) {
      // The client has to announce the encoding before the server may use it. This check runs on
      // the server's thread, inside the handler.
      EXPECT_NE(req.get_header_value("Accept-Encoding").find(codificacao), std::string::npos);
      res.set_header("Content-Encoding", codificacao);
      res.set_content(codificacao == "gzip" ? gzip(dados.dump()) : brotli(dados.dump()), tipo_cru);
    });
  }
  // Aninhamento de 100 mil níveis: tratado como JSON inválido, sem estourar a pilha.
  const std::size_t n = 100'000;
  // 200,000 bytes of brackets, and about 600,000 for the objects below. Both are far under the 16
  // MiB limit, so it is the depth and not the size that gets refused.
  const std::string arrays = std::string(n, '[') + std::string(n, ']');
  std::string objetos;
  for (std::size_t i = 0; i < n; ++i) objetos += R"({"a":)";
  objetos += "1" + std::string(n, '}');
  s.http().Get("/api/fundo-arrays", [&](const httplib::Request&, httplib::Response& res) { res.set_content(arrays, tipo_cru); });
  s.http().Get("/api/fundo-objetos", [&](const httplib::Request&, httplib::Response& res) { res.set_content(objetos, tipo_cru); });
  s.iniciar();
  auto c = cliente(s.base(), cofre_com(sessao_velha, s.base()));
  struct Caso {
    std::string metodo, rota;
    int status;
    Json corpo;
  } casos[] = {
      {"GET", "/api/html", 502, api::corpo_resposta_invalida()},
      {"DELETE", "/api/vazio", 204, nullptr},
      {"GET", "/api/mudou", 302, nullptr},
      {"GET", "/api/gzip", 200, dados},
      {"GET", "/api/br", 200, dados},
      {"GET", "/api/fundo-arrays", 200, api::corpo_resposta_invalida()},
      {"GET", "/api/fundo-objetos", 200, api::corpo_resposta_invalida()},
  };
  for (const auto& caso : casos) {
    // Writes need an idempotency key or the client refuses them before sending. Here only DELETE
    // counts as a write; the GETs go without one.
    auto r = sinc::chamada(*c, caso.metodo, caso.rota, nullptr,
                        api::eh_escrita(caso.metodo) ? std::optional<std::string>("chave-0002") : std::nullopt);
    ASSERT_TRUE(r) << caso.rota << ": " << r.error().message;
    EXPECT_EQ(r->status, caso.status) << caso.rota;
    EXPECT_EQ(r->corpo, caso.corpo) << caso.rota;
  }
  // Zero hits on the Location target: the redirect was reported, not followed.
  EXPECT_EQ(s.quantos("/api/destino"), 0u);
}

// Three ways for a call to fail without a response: the time limit, a port nobody listens on, and
// a certificate that is not accepted. Each gives status 0, and the last two share the same error.
TEST(Rede, FalhasDeTransporte) {
  // Declared before the server on purpose: the handler uses them by reference, and the server,
  // destroyed first, joins its thread before they go away.
  std::mutex m;
  std::condition_variable cv;
  bool soltar = false;
  Servidor s;
  s.http().Get("/api/lento", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock t(m);
    // Waits for the test to release it, for at most 5 seconds, so that a broken test cannot hang
    // the server forever.
    cv.wait_for(t, std::chrono::seconds(5), [&] { return soltar; });
    json(res, 200, Json::object());
  });
  s.iniciar();
  OpcoesCliente rapido;
  // Far below the handler's 5 seconds, so the client gives up first.
  rapido.tempo_pedido = std::chrono::milliseconds(300);
  auto lento = cliente(s.base(), cofre_com(sessao_velha, s.base()), rapido);
  auto r = sinc::chamada(*lento, "GET", "/api/lento", nullptr, std::nullopt);
  {
    // The handler is released before the ASSERT, which may return from the test early. Otherwise
    // the server's destructor would wait out the rest of the 5 seconds.
    std::lock_guard t(m);
    soltar = true;
  }
  cv.notify_all();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), (Erro{0, "TEMPO_ESGOTADO", "A Marlune demorou demais para responder. Tente de novo."}));

  const Erro sem_conexao{0, "SEM_CONEXAO", "Não foi possível falar com a Marlune. Confira a conexão e tente de novo."};
  auto fechada = *url::analisar("https://127.0.0.1:" + std::to_string(porta_fechada()) + "/");
  auto ninguem = cliente(fechada, cofre_com(sessao_velha, fechada));
  EXPECT_EQ(sinc::chamada(*ninguem, "GET", "/api/me", nullptr, std::nullopt).error(), sem_conexao);

  // Sem a CA de teste, só com as raízes embutidas: o certificado não é aceito.
  auto raizes = tls::embutidas();
  ASSERT_TRUE(raizes);
  OpcoesCliente embutidas;
  embutidas.raizes = *raizes;
  // Same server and route as the first case, but only the accepted roots differ. The handshake
  // fails, so the slow handler is not reached.
  auto desconfiado = cliente(s.base(), cofre_com(sessao_velha, s.base()), embutidas);
  EXPECT_EQ(sinc::chamada(*desconfiado, "GET", "/api/lento", nullptr, std::nullopt).error(), sem_conexao);
}

TEST(Rede, ConexoesReaproveitadas) {
  Servidor s;
  s.http().Get("/api/me", [](const httplib::Request&, httplib::Response& res) { json(res, 200, Json::object()); });
  s.iniciar();
  auto c = cliente(s.base(), cofre_com(sessao_velha, s.base()));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(sinc::chamada(*c, "GET", "/api/me", nullptr, std::nullopt)->status, 200);
  // Seen from the server: ten calls in a row, one remote port. The next line checks that the
  // client's own counter agrees.
  EXPECT_EQ(s.conexoes(), 1u);
  EXPECT_EQ(c->transporte().conexoes_abertas(), 1u);
}

// Com mais de 8 trocas sempre abertas em HTTP/1.1, a conexão liberada serve a
// próxima troca em vez de ser fechada (e outra aberta, com TLS de novo).
TEST(Rede, MuitasChamadasSeguidasReaproveitamConexoes) {
  Servidor s;
  s.http().Get("/api/me", [](const httplib::Request&, httplib::Response& res) {
    // Long enough for the calls to overlap; with instant answers a few connections could serve
    // them all and the test would prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    json(res, 200, Json::object());
  });
  s.iniciar();
  auto c = cliente(s.base(), cofre_com(sessao_velha, s.base()));
  constexpr int em_voo = 20, total = 200;
  std::mutex m;
  std::condition_variable cv;
  // iniciadas starts at 20 because the loop below launches that many without counting them.
  int iniciadas = em_voo, feitas = 0, ok = 0;
  // One call whose callback starts the next one. It is a std::function so that the lambda can
  // refer to itself by name.
  std::function<void()> uma = [&] {
    c->chamada("GET", "/api/me", nullptr, std::nullopt, [&](Resultado<RespostaApi> r) {
      bool outra = false;
      {
        std::lock_guard t(m);
        ++feitas;
        ok += r && r->status == 200;
        // Claims a slot and counts it in one step, under the lock. At 199 it goes to 200 and one
        // more call starts; the next callback sees 200 and stops, so the total is exact.
        if (iniciadas < total) outra = ++iniciadas > 0;
        cv.notify_all();
      }
      // Outside the lock, since the new call's callback also takes m and std::mutex cannot be
      // locked twice by the same thread.
      if (outra) uma();
    });
  };
  // Starts 20 chains. Each finished call launches its successor, which keeps about 20 in flight
  // until 200 have been started.
  for (int i = 0; i < em_voo; ++i) uma();
  std::unique_lock t(m);
  ASSERT_TRUE(cv.wait_for(t, std::chrono::seconds(60), [&] { return feitas == total; }));
  EXPECT_EQ(ok, total);
  // Uma conexão por troca aberta, e não uma por troca.
  EXPECT_LE(c->transporte().conexoes_abertas(), static_cast<std::uint64_t>(em_voo + 4));
}

// Twenty requests sent at once over a proxy that speaks HTTP/2 must share one connection. The test
// drives the transport directly, since it needs the protocol version and no session.
TEST(Rede, Http2PorAlpnComMultiplexacao) {
  // Plain HTTP: TLS and ALPN end at the proxy, which talks to this backend in clear.
  Servidor backend(false);
  backend.http().Get("/api/me", [](const httplib::Request&, httplib::Response& res) {
    // Keeps the twenty requests open at the same time, so they have to be multiplexed and not
    // merely queued one after another.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    json(res, 200, Json{{"ok", true}});
  });
  backend.iniciar();
  ProxyH2 proxy(backend.porta());
  auto t = rede::Transporte::criar({std::chrono::seconds(10), std::chrono::seconds(45), raizes_de_teste(), nullptr});
  ASSERT_TRUE(t);
  const std::string url = "https://127.0.0.1:" + std::to_string(proxy.porta()) + "/api/me";
  std::vector<std::future<Resultado<rede::Resposta>>> futuros;
  for (int i = 0; i < 20; ++i) {
    // The callback owns a share of the promise and so keeps it alive after this loop round ends.
    // It also keeps the lambda copyable, as a promise can only be moved.
    auto p = std::make_shared<std::promise<Resultado<rede::Resposta>>>();
    // The future is taken before sending, because the answer may arrive before the next statement
    // runs.
    futuros.push_back(p->get_future());
    (*t)->enviar(rede::Pedido{url, "GET", {}, {}, "tok"},
                 [p](Resultado<rede::Resposta> r) { p->set_value(std::move(r)); });
  }
  for (auto& f : futuros) {
    auto r = f.get();
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->status, 200);
    // Without this check twenty successful HTTP/1.1 exchanges would look just as good.
    EXPECT_EQ(r->versao_http, CURL_HTTP_VERSION_2_0);
    EXPECT_EQ(r->corpo, R"({"ok":true})");
  }
  EXPECT_EQ((*t)->conexoes_abertas(), 1u);
}

}  // namespace
