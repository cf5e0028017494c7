// Comandos de login e o comando api_request contra o servidor de teste.
#include "apoio.hpp"
#include "sessao/comandos_sessao.hpp"
#include "sessao/login.hpp"

using namespace marlune;
using namespace teste;

namespace {

// Runs a command directly, without the dispatcher: esperar supplies the callback that the command
// answers through and returns its result. conferir is not called here, so args that fail the check
// still reach the command.
Resultado<Json> executar(const Comando& comando, const Args& args) {
  return esperar<Json>([&](auto r) { comando.executar(args, r); });
}

// Order matters in a login: the new session is obtained first, and only then is the old one closed
// on the server. A refused code must therefore leave the old session usable.
TEST(Login, VerificarEncerraASessaoAntigaEGuardaANova) {
  Servidor s;
  s.http().Post("/api/auth/verificar", [](const httplib::Request& req, httplib::Response& res) {
    // Only the exact text 123456 gets tokens, so the later call with spaces around the code passes
    // only if they are trimmed before sending.
    if (Json::parse(req.body)["codigo"] == "123456") return json(res, 200, tokens("novo"));
    json(res, 422, {{"success", false}, {"error", {{"code", "CODIGO_INVALIDO"}, {"message", "Código errado."}}}});
  });
  s.http().Post("/api/auth/sair", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  s.iniciar();
  auto cofre = cofre_com(sessao_velha, s.base());
  auto c = cliente(s.base(), cofre);

  auto recusado = sinc::verificar(*c, "maria@x.com", "654321");
  EXPECT_EQ(recusado.error(), (Erro{422, "CODIGO_INVALIDO", "Código errado."}));
  EXPECT_EQ(sessao_de(*cofre), sessao_velha);
  // No logout goes out after a refusal; otherwise a mistyped code would end a session that is
  // still in use.
  EXPECT_EQ(s.quantos("/api/auth/sair"), 0u);

  auto r = sinc::verificar(*c, "  Maria@X.com ", " 123456 ");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(*r, (Json{{"nome", "Maria"}}));
  auto rs = s.recebidos();
  // The three are the refused login at index 0, the accepted one at index 1 and the logout of the
  // old session at index 2.
  ASSERT_EQ(rs.size(), 3u);
  EXPECT_EQ(rs[1].corpo, R"({"email":"maria@x.com","codigo":"123456","cliente":"desktop"})");
  // The login goes out without a token even though the vault still holds the old session.
  EXPECT_EQ(rs[1].cabecalho("Authorization"), "<ausente>");
  EXPECT_EQ(rs[2].caminho, "/api/auth/sair");
  // The logout carries the old token, not the new one, or it would end the session that was just
  // opened.
  EXPECT_EQ(rs[2].cabecalho("Authorization"), "Bearer velho");
  EXPECT_EQ(rs[2].corpo, "");
  EXPECT_EQ(sessao_de(*cofre)->access, "novo");
}

TEST(Login, RespostasQueNaoServem) {
  Servidor s;
  s.http().Post("/api/auth/verificar", [](const httplib::Request&, httplib::Response& res) {
    // The body claims success but has an accessToken and nothing else, so a 200 status alone is
    // not enough to start a session.
    json(res, 200, {{"success", true}, {"data", {{"tokens", {{"accessToken", "a"}}}}}});
  });
  s.http().Post("/api/auth/codigo", [](const httplib::Request& req, httplib::Response& res) {
    EXPECT_EQ(req.body, R"({"email":"ana@x.com"})");
    json(res, 200, {{"success", false}});
  });
  s.iniciar();
  auto c = cliente(s.base(), std::make_shared<CofreMemoria>());
  EXPECT_EQ(sinc::verificar(*c, "a@x.com", "123456").error(),
            (Erro{200, "RESPOSTA_INVALIDA", "A Marlune respondeu algo inesperado. Tente de novo."}));
  EXPECT_EQ(sinc::solicitar_codigo(*c, "ANA@x.com").error().code, "RESPOSTA_INVALIDA");
  EXPECT_EQ(sinc::verificar(*c, "a@x.com", "12345").error().message, "O código tem 6 números.");
  // Both values are bad here, and the message is about the e-mail, so the e-mail is checked before
  // the code.
  EXPECT_EQ(sinc::verificar(*c, "a@xcom", "12345").error().message, "Digite um e-mail válido.");
  EXPECT_FALSE(c->sessao().ler()->sessao);
}

// The last argument of entrar_como says whether this is a development build.
TEST(Login, EntrarComoSoNoBuildDeDesenvolvimento) {
  Servidor s;
  s.http().Post("/api/dev/entrar", [](const httplib::Request& req, httplib::Response& res) {
    EXPECT_EQ(req.body, R"({"email":"gestor@x.com","cliente":"desktop"})");
    json(res, 200, tokens("dev"));
  });
  s.iniciar();
  auto cofre = std::make_shared<CofreMemoria>();
  auto c = cliente(s.base(), cofre);
  EXPECT_EQ(sinc::entrar_como(*c, "gestor@x.com", false).error(), (Erro{404, "NOT_FOUND", "Indisponível"}));
  // With false, the 404 is produced locally: the server has a handler for the route but receives
  // no request.
  EXPECT_TRUE(s.recebidos().empty());
  ASSERT_TRUE(sinc::entrar_como(*c, "Gestor@x.com", true));
  EXPECT_EQ(sessao_de(*cofre)->access, "dev");
}

TEST(Login, SairComTokenVencidoRenovaSoParaEncerrar) {
  Servidor s;
  s.http().Post("/api/auth/sair", [](const httplib::Request& req, httplib::Response& res) {
    // Refusing the stored token with 401 forces the whole path: logout with velho, refresh, then
    // logout again with novo, which gets 204.
    res.status = req.get_header_value("Authorization") == "Bearer novo" ? 204 : 401;
  });
  s.http().Post("/api/auth/refresh", [](const httplib::Request&, httplib::Response& res) {
    json(res, 200, tokens("novo"));
  });
  s.iniciar();
  auto cofre = cofre_com(sessao_velha, s.base());
  auto c = cliente(s.base(), cofre);
  auto r = sinc::sair(*c);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->is_null());
  // Two logouts: the first got 401 with the old token, the second was sent after the refresh.
  EXPECT_EQ(s.quantos("/api/auth/sair"), 2u);
  EXPECT_FALSE(cofre->conteudo());
  EXPECT_EQ(cofre->gravacoes, 0);  // os tokens da renovação não foram guardados
}

// Logout must end the local session even when the service can't be reached; only a failure to
// erase the vault is reported to the caller.
TEST(Login, SairSemRedeLimpaAssimMesmo) {
  auto fechada = *url::analisar("https://127.0.0.1:" + std::to_string(porta_fechada()) + "/");
  auto cofre = cofre_com(sessao_velha, fechada);
  auto c = cliente(fechada, cofre);
  auto r = sinc::sair(*c);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->is_null());
  EXPECT_FALSE(cofre->conteudo());

  // The first logout emptied the vault, so the record is put back. Its origin has to match the
  // client's address, because a record from another origin is ignored. A new client is needed to
  // read it, as the first one already holds its state in memory.
  cofre->definir(escrever_guardado(sessao_velha, fechada.origem()));
  auto c2 = cliente(fechada, cofre);
  cofre->falhar_remocao = true;
  // Anything the failed removal prints is captured and dropped, so it stays out of the test
  // output; the text is not checked.
  testing::internal::CaptureStderr();
  auto falhou = sinc::sair(*c2);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(falhou.error(), (Erro{0, "COFRE", "Não foi possível apagar a sessão do chaveiro do sistema"}));
  // The error concerns the vault only: in memory the session is already gone.
  EXPECT_FALSE(c2->sessao().ler()->sessao);
}

TEST(Login, StatusComChaveiroIlegivel) {
  Servidor s;
  s.iniciar();
  auto cofre = cofre_com(sessao_velha, s.base());
  // Set before the client exists, so that its first read of the vault is the one that fails.
  cofre->falhar_leitura = true;
  auto c = cliente(s.base(), cofre);
  // The warm-up runs before the first status and must not swallow the read failure: the warning
  // still has to show up in the status that follows.
  login::aquecer(*c);
  EXPECT_EQ(sinc::status(*c)->dump(),
            R"({"logado":false,"aviso":"Não foi possível ler a sessão no chaveiro do sistema"})");
  // The warning is given once. From then on the client simply counts as logged out, and with no
  // session neither status asks the server.
  EXPECT_EQ(sinc::status(*c)->dump(), R"({"logado":false})");
  EXPECT_TRUE(s.recebidos().empty());
}

TEST(Login, EstadoDeMe) {
  // Builds the answer of /api/me by hand, so the mapping from status and body to login state is
  // tested without a server.
  auto de = [](int status, Json corpo) { return login::estado_de_me(RespostaApi{static_cast<std::uint16_t>(status), corpo}); };
  EXPECT_EQ(de(200, Json::object())->dump(), R"({"logado":true})");
  EXPECT_EQ(de(200, {{"data", {{"x", 1}}}})->dump(), R"({"logado":true,"me":{"x":1}})");
  // A 401 is a valid answer meaning logged out, not an error. A 503 says nothing about the login,
  // so it stays an error, with a code made from the status when the body has none.
  EXPECT_EQ(de(401, nullptr)->dump(), R"({"logado":false})");
  EXPECT_EQ(de(503, nullptr).error().code, "HTTP_503");
  EXPECT_EQ(login::estado_de_me(Resultado<RespostaApi>(api::sem_conexao())).error().code, "SEM_CONEXAO");
}

// Pelo despachante, como a página chama: o corpo chega ao serviço na ordem em que foi escrito.
TEST(Login, CorpoChegaNaOrdemDaPagina) {
  Servidor s;
  s.http().Post("/api/pedidos", [](const httplib::Request&, httplib::Response& res) { json(res, 201, Json::object()); });
  s.iniciar();
  Executor executor(1);
  Despachante d({"api_request"}, executor);
  d.registrar("api_request", comando_api_request(cliente(s.base(), cofre_com(sessao_velha, s.base()))));
  // The keys are deliberately out of alphabetical order (tipo before campos, zona before area), so
  // a JSON type that sorts keys at any step would change the text and fail the final comparison.
  const std::string corpo = R"({"tipo":"acesso","titulo":"VPN","campos":{"zona":"b","area":"a"},"impacto":"alto"})";
  auto r = esperar<Json>([&](auto retorno) {
    d.despachar("api_request",
                R"({"method":"POST","path":"/api/pedidos","idempotencyKey":"chave-0003","body":)" + corpo + "}",
                Chamador{"main", [] { return std::optional<std::string>("marlune://localhost/index.html"); }},
                [retorno](Resposta resposta) {
                  // Turns the dispatcher's three kinds of response into a Resultado: a value
                  // passes through, while a refusal or an error becomes a failure whose message
                  // carries both the text and the JSON, so the assertion below can show it.
                  if (resposta.tipo == Resposta::Tipo::valor) return retorno(resposta.valor);
                  retorno(falha("RECUSA", resposta.texto + resposta.valor.dump()));
                });
  });
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ((*r)["status"], 201);
  ASSERT_EQ(s.recebidos().size(), 1u);
  EXPECT_EQ(s.recebidos()[0].corpo, corpo);
}

TEST(Login, ComandoApiRequest) {
  Servidor s;
  s.http().Get("/api/me", [](const httplib::Request&, httplib::Response& res) {
    json(res, 200, Json::parse(R"({"success":true,"data":{"z":1,"a":2}})"));
  });
  s.iniciar();
  auto cmd = comando_api_request(cliente(s.base(), cofre_com(sessao_velha, s.base())));
  EXPECT_EQ(cmd.execucao, Execucao::tarefa);
  // conferir returns nullopt when the args are accepted and a value when they are refused. A null
  // idempotencyKey counts as not given, but a number in its place is refused, as is a missing or
  // non-text method.
  EXPECT_TRUE(cmd.conferir(Args::parse(R"({"method":"GET","path":"/api/me"})")) == std::nullopt);
  EXPECT_TRUE(cmd.conferir(Args::parse(R"({"method":"GET","path":"/api/me","idempotencyKey":null})")) ==
              std::nullopt);
  EXPECT_TRUE(cmd.conferir(Args::parse(R"({"method":"GET","path":"/api/me","idempotencyKey":5})")));
  EXPECT_TRUE(cmd.conferir(Args::parse(R"({"method":1,"path":"/api/me"})")));
  EXPECT_TRUE(cmd.conferir(Args::parse(R"({"path":"/api/me"})")));

  auto r = executar(cmd, Args::parse(R"({"method":"get","path":"/api/me","body":null})"));
  ASSERT_TRUE(r);
  // The lowercase get was accepted, and z still comes before a, so the response body keeps its
  // order too.
  EXPECT_EQ(r->dump(), R"({"status":200,"body":{"success":true,"data":{"z":1,"a":2}}})");
  EXPECT_EQ(executar(cmd, Args::parse(R"({"method":"","path":"/api/me"})")).error().code,
            "METODO_INVALIDO");
  // A POST needs an idempotency key, and null does not count as one. The args have valid types, so
  // this rule belongs to the command itself and not to conferir.
  EXPECT_EQ(executar(cmd, Args::parse(R"({"method":"POST","path":"/api/x","idempotencyKey":null})"))
                .error()
                .code,
            "CHAVE_AUSENTE");
}

}  // namespace
