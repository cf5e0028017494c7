// Entrada por código, troca de tokens e sessão: o que o cliente do desktop espera do serviço.
#include "cliente_teste.hpp"
#include "api/http.hpp"

#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>

namespace teste {
namespace {

// Address in its normal form, trimmed and in lower case. It is also the key used to read codes and
// to query the database.
const std::string LIA = "lia.moreira@empresa.example";

class Auth : public ServicoTeste {};

// Changes only the last digit, wrapping 9 to 0: 123456 becomes 123457 and 123459 becomes 123450.
// The result always differs and still has six digits, so it is refused as wrong (401) and not as
// malformed (400). The input needs at least six characters.
std::string outroCodigo(const std::string& c) {
  std::string o = c;
  o[5] = o[5] == '9' ? '0' : static_cast<char>(o[5] + 1);
  return o;
}

TEST_F(Auth, CodigoErradoCertoReusadoEVencido) {
  // Sent with spaces and capitals on purpose: the code is then looked up under the normal form, so
  // this fails if the service doesn't normalise the address.
  Resp pedido = chamar("POST", "/api/auth/codigo", {{"email", "  Lia.Moreira@Empresa.Example "}});
  ASSERT_EQ(pedido.status, 200) << pedido.body.dump();
  std::string mascara = pedido.data()["email"];
  EXPECT_EQ(mascara.find("lia.moreira"), std::string::npos) << "o endereço volta mascarado";
  EXPECT_NE(mascara.find("@empresa.example"), std::string::npos);
  std::string codigo = codigoDe(LIA);
  ASSERT_EQ(codigo.size(), 6u);

  // The wrong attempt comes before the right one to show that a single error doesn't use up the
  // code.
  Resp errado = chamar("POST", "/api/auth/verificar", {{"email", LIA}, {"codigo", outroCodigo(codigo)}, {"cliente", "desktop"}});
  EXPECT_EQ(errado.status, 401);
  EXPECT_EQ(errado.body["success"], false);
  EXPECT_FALSE(errado.body["error"]["requestId"].get<std::string>().empty());

  Resp certo = chamar("POST", "/api/auth/verificar", {{"email", LIA}, {"codigo", codigo}, {"cliente", "desktop"}});
  ASSERT_EQ(certo.status, 200) << certo.body.dump();
  const json& t = certo.data()["tokens"];
  for (const char* k : {"accessToken", "refreshToken", "expiraEm", "refreshExpiraEm"}) EXPECT_TRUE(t[k].is_string()) << k;
  // Expiry times are in UTC, with whole seconds and a final Z; a fraction or an offset would not
  // match.
  EXPECT_TRUE(std::regex_match(t["expiraEm"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  EXPECT_EQ(certo.data()["pessoa"]["email"], LIA);

  Resp reusado = chamar("POST", "/api/auth/verificar", {{"email", LIA}, {"codigo", codigo}, {"cliente", "desktop"}});
  EXPECT_EQ(reusado.status, 401) << "o código vale uma vez só";

  ASSERT_EQ(chamar("POST", "/api/auth/codigo", {{"email", LIA}}).status, 200);
  std::string novo = codigoDe(LIA);
  // Moves the service's clock forward 11 minutes instead of waiting, just past the ten-minute life
  // of the code.
  avancar(11 * 60);
  EXPECT_EQ(chamar("POST", "/api/auth/verificar", {{"email", LIA}, {"codigo", novo}, {"cliente", "desktop"}}).status, 401)
      << "vencido depois de 10 minutos";

  // O banco nunca guarda o código nem o token em claro.
  EXPECT_FALSE(s_->db().inteiro("SELECT COUNT(*) FROM codigos WHERE hash = ?", novo).value_or(0));
  // Nem um hash sem chave: com só o banco, testar o milhão de códigos não acharia nada.
  EXPECT_FALSE(s_->db().inteiro("SELECT COUNT(*) FROM codigos WHERE hash = ?", servico::hashHex(LIA + ":" + novo)).value_or(0));
  // This test asked for two codes, one used and one expired. Both rows remain, each with a hash of
  // 64 characters.
  EXPECT_EQ(s_->db().inteiro("SELECT COUNT(*) FROM codigos WHERE email = ? AND length(hash) = 64", LIA).value_or(0), 2);
  EXPECT_FALSE(s_->db().inteiro("SELECT COUNT(*) FROM tokens WHERE hash = ?", t["accessToken"].get<std::string>()).value_or(0));
}

// Um POST vindo de outro endereço de loopback (127.0.0.N): para o serviço, outro cliente.
Resp deCliente(int n, int porta, const std::filesystem::path& ca, const std::string& caminho, const json& corpo) {
  // The request is written by hand over a socket because the source address must be chosen before
  // connecting. On failure the test is marked and the response returned is the default one, or one
  // whose body didn't parse.
  Resp r;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in origem{}, destino{};
  origem.sin_family = destino.sin_family = AF_INET;
  // The low byte is n, so n = 2 gives 127.0.0.2. The source port stays 0 and the system picks a
  // free one.
  origem.sin_addr.s_addr = htonl(0x7f000000u | static_cast<std::uint32_t>(n));
  destino.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  destino.sin_port = htons(static_cast<std::uint16_t>(porta));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&origem), sizeof origem) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&destino), sizeof destino) != 0) {
    ::close(fd);
    ADD_FAILURE() << "sem conexão a partir de 127.0.0." << n;
    return r;
  }
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_load_verify_locations(ctx, ca.c_str(), nullptr);
  // With peer verification on and only the test's CA loaded, the handshake fails if the server
  // presents a certificate from another issuer.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, fd);
  SSL_set_tlsext_host_name(ssl, "localhost");
  std::string texto = corpo.dump(), lido;
  // Connection: close makes the server end the connection after replying, so the read loop can run
  // to the end without interpreting the length of the response.
  std::string pedido = "POST " + caminho + " HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                       "Accept: application/json\r\nConnection: close\r\nContent-Length: " +
                       std::to_string(texto.size()) + "\r\n\r\n" + texto;
  // If the handshake or the write fails, lido stays empty and the format check below reports it.
  if (SSL_connect(ssl) == 1 && SSL_write(ssl, pedido.data(), static_cast<int>(pedido.size())) > 0) {
    char buf[4096];
    for (int k; (k = SSL_read(ssl, buf, sizeof buf)) > 0;) lido.append(buf, static_cast<std::size_t>(k));
  }
  // SSL_free doesn't close a descriptor given through SSL_set_fd, so the socket is closed
  // separately.
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  ::close(fd);
  auto fim = lido.find("\r\n\r\n");
  if (lido.rfind("HTTP/1.1 ", 0) != 0 || fim == std::string::npos) {
    ADD_FAILURE() << "resposta estranha: " << lido;
    return r;
  }
  // In "HTTP/1.1 429 ..." the status takes the three characters from position 9, which is why the
  // prefix is checked first.
  r.status = std::stoi(lido.substr(9, 3));
  // Parsing without exceptions gives a discarded value when the body isn't JSON. The bytes are
  // taken as they come, so a chunked response would not parse.
  r.body = json::parse(lido.substr(fim + 4), nullptr, false);
  return r;
}

TEST_F(Auth, TentativasDemaisInvalidamOCodigoELimiteDePedidos) {
  ASSERT_EQ(chamar("POST", "/api/auth/codigo", {{"email", LIA}}).status, 200);
  std::string codigo = codigoDe(LIA);
  // Cinco erros, de dois clientes (um só para antes, no limite dele).
  auto verificar = [&](int cliente, const std::string& cod) {
    return deCliente(cliente, e_->porta(), dados_ / "ca.pem", "/api/auth/verificar",
                     {{"email", LIA}, {"codigo", cod}, {"cliente", "desktop"}});
  };
  // i / 3 sends attempts 0 to 2 from client 2 and attempts 3 and 4 from client 3. Each stays
  // within the limit of three errors per client, so all five answer 401 and count against the
  // code.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(verificar(2 + i / 3, outroCodigo(codigo)).status, 401);
  // Client 4 has no errors of its own, so the refusal of the right code can only come from the
  // code being invalidated.
  EXPECT_EQ(verificar(4, codigo).status, 401) << "depois de cinco erros o código deixa de valer";

  int status = 200;
  // One code was already requested above. The loop stops at the first answer other than 200, so
  // the test requires a limit but not its exact position.
  for (int i = 0; i < 6 && status == 200; ++i) status = chamar("POST", "/api/auth/codigo", {{"email", LIA}}).status;
  EXPECT_EQ(status, 429);
}

// Limites por cliente: um cliente sozinho não esgota os códigos de outra pessoa, não queima o código
// dela errando, nem testa palpites espalhados por muitas contas; e há um teto de erros no serviço.
TEST_F(Auth, LimitesPorClienteENoServico) {
  const auto ca = dados_ / "ca.pem";
  const int porta = e_->porta();
  auto codigo = [&](int cliente, const std::string& email) {
    return deCliente(cliente, porta, ca, "/api/auth/codigo", {{"email", email}}).status;
  };
  auto verificar = [&](int cliente, const std::string& email, const std::string& cod) {
    return deCliente(cliente, porta, ca, "/api/auth/verificar", {{"email", email}, {"codigo", cod}, {"cliente", "desktop"}});
  };
  // O atacante (127.0.0.2) pede códigos da Lia até o limite dele; a Lia (127.0.0.3) ainda recebe o dela.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(codigo(2, LIA), 200);
  // Fourth request from the same client, with three accepted so far for this address.
  Resp limitado = deCliente(2, porta, ca, "/api/auth/codigo", {{"email", LIA}});
  EXPECT_EQ(limitado.status, 429);
  EXPECT_EQ(limitado.body["error"]["message"], "Muitas tentativas. Espere alguns minutos e tente de novo.");
  ASSERT_EQ(codigo(3, LIA), 200);
  // Read after client 3's request, so it is the code from the latest issue.
  const std::string certo = codigoDe(LIA);

  // Errando, o atacante para antes de queimar o código (cinco erros): nem o certo ele testa mais.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(verificar(2, LIA, outroCodigo(certo)).status, 401);
  // The limit is checked ahead of the code: after three errors even the right one answers 429 for
  // this client. Three errors are fewer than the five that invalidate the code, so client 3 can
  // still use it.
  EXPECT_EQ(verificar(2, LIA, certo).status, 429);
  EXPECT_EQ(verificar(3, LIA, certo).status, 200) << "o código da Lia segue valendo para ela";

  // O limite de sempre por endereço continua, somando os clientes.
  EXPECT_EQ(codigo(4, LIA), 200);
  // Accepted so far for the address: three from client 2, one from client 3 and one from client 4.
  // The attempt refused with 429 didn't count, or client 4 would already have been blocked.
  EXPECT_EQ(codigo(21, LIA), 429) << "cinco pedidos da Lia na janela, de três clientes";

  // Palpites por muitas contas: vinte erros por cliente, e duzentos no serviço inteiro.
  auto email = [](int i) { return "pessoa" + std::to_string(i) + "@empresa.example"; };
  // One guess per address, so no single account reaches its own limit and only the client's total
  // of twenty grows.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(verificar(5, email(i), "123456").status, 401);
  EXPECT_EQ(verificar(5, email(20), "123456").status, 429) << "outra conta, o mesmo cliente";
  // Nine clients with 20 guesses each add 180 to the 20 from client 5 and the 3 from client 2, 203
  // in all. The answers aren't checked here because the ceiling of 200 is reached before the loop
  // ends.
  for (int cliente = 6; cliente < 15; ++cliente)
    for (int i = 0; i < 20; ++i) verificar(cliente, email(i), "123456");
  EXPECT_EQ(verificar(20, email(0), "123456").status, 429) << "duzentos erros no serviço: um cliente novo também espera";

  // Sixteen minutes take the clock past the window for all the limits above; the two lines below
  // check the guesses and the code requests.
  avancar(16 * 60);
  EXPECT_EQ(verificar(20, email(0), "123456").status, 401) << "passada a janela, volta a conferir";
  EXPECT_EQ(codigo(2, LIA), 200);
}

TEST_F(Auth, EntradasInvalidas) {
  struct Caso {
    const char* rota;
    json corpo;
    int status;
    // nullptr means that the row checks the status but not the text of the message.
    const char* mensagem;
  } casos[] = {
      {"/api/auth/codigo", {{"email", "sem-arroba"}}, 400, "Digite um e-mail válido."},
      {"/api/auth/codigo", {{"email", "a@.b"}}, 400, "Digite um e-mail válido."},
      {"/api/auth/verificar", {{"email", LIA}, {"codigo", "12345"}}, 400, "O código tem 6 números."},
      {"/api/auth/verificar", {{"email", LIA}, {"codigo", "12a456"}}, 400, "O código tem 6 números."},
      {"/api/dev/entrar", {{"email", "ninguem@empresa.example"}}, 404, nullptr},
      {"/api/auth/refresh", {{"refreshToken", "inventado"}}, 401, nullptr},
  };
  for (const auto& c : casos) {
    Resp r = chamar("POST", c.rota, c.corpo);
    EXPECT_EQ(r.status, c.status) << c.rota << " " << c.corpo.dump();
    if (c.mensagem) {
      EXPECT_EQ(r.body["error"]["message"], c.mensagem);
    }
    EXPECT_EQ(r.body["success"], false);
  }
  // Sent directly through the HTTP client because chamar takes a json value and couldn't send
  // malformed text.
  auto bruto = cli_->Post("/api/auth/codigo", "{nao é json", "application/json");
  ASSERT_TRUE(bruto);
  EXPECT_EQ(bruto->status, 400);
  EXPECT_EQ(json::parse(bruto->body)["error"]["code"], "VALIDATION_ERROR");
}

TEST_F(Auth, RefreshGiraEReusoEncerraASessao) {
  Resp entrada = chamar("POST", "/api/dev/entrar", {{"email", LIA}, {"cliente", "desktop"}});
  ASSERT_EQ(entrada.status, 200);
  std::string refresh1 = entrada.data()["tokens"]["refreshToken"];

  Resp r2 = chamar("POST", "/api/auth/refresh", {{"refreshToken", refresh1}});
  ASSERT_EQ(r2.status, 200) << r2.body.dump();
  std::string acesso2 = r2.data()["tokens"]["accessToken"], refresh2 = r2.data()["tokens"]["refreshToken"];
  EXPECT_NE(refresh2, refresh1);
  EXPECT_EQ(ler("/api/me", acesso2).status, 200);

  // Presenting the old token again is what triggers the end of the session, so it must come before
  // the next check: refresh2 has not been used yet, and its 401 can only come from that reuse.
  EXPECT_EQ(chamar("POST", "/api/auth/refresh", {{"refreshToken", refresh1}}).status, 401) << "refresh antigo recusado";
  EXPECT_EQ(chamar("POST", "/api/auth/refresh", {{"refreshToken", refresh2}}).status, 401)
      << "o reuso encerra a família inteira";
  EXPECT_EQ(ler("/api/me", acesso2).status, 401);
}

TEST_F(Auth, AcessoVenceESairEncerra) {
  Resp entrada = chamar("POST", "/api/dev/entrar", {{"email", LIA}, {"cliente", "desktop"}});
  std::string acesso = entrada.data()["tokens"]["accessToken"], refresh = entrada.data()["tokens"]["refreshToken"];
  EXPECT_EQ(ler("/api/me", acesso).status, 200);
  // Past the life of the access token but not of the refresh token, which still renews the session
  // below.
  avancar(16 * 60);
  EXPECT_EQ(ler("/api/me", acesso).status, 401);
  EXPECT_EQ(chamar("POST", "/api/auth/sair", nullptr, acesso).status, 401) << "sair com token vencido é 401";
  Resp novo = chamar("POST", "/api/auth/refresh", {{"refreshToken", refresh}});
  ASSERT_EQ(novo.status, 200);
  std::string acesso2 = novo.data()["tokens"]["accessToken"];
  EXPECT_EQ(chamar("POST", "/api/auth/sair", nullptr, acesso2).status, 200);
  EXPECT_EQ(ler("/api/me", acesso2).status, 401);
  // The refresh token issued last was never used, so this shows that signing out ends it together
  // with the access token.
  EXPECT_EQ(chamar("POST", "/api/auth/refresh", {{"refreshToken", novo.data()["tokens"]["refreshToken"]}}).status, 401);
}

TEST_F(Auth, EntrarDeDesenvolvimentoDevolveAPessoa) {
  Resp r = chamar("POST", "/api/dev/entrar", {{"email", LIA}});
  EXPECT_EQ(r.status, 200);
  const json& p = r.data()["pessoa"];
  EXPECT_EQ(p["nome"], "Lia Moreira");
  EXPECT_EQ(p["cor"], "#6a3535");
  EXPECT_EQ(p["setorNome"], "Financeiro");
}

}  // namespace
}  // namespace teste
