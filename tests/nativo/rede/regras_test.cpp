// Regras puras do cliente: método, endereço, chave e corpo, e-mail, código,
// teste de expiração, leitura de Guardado e o desembrulho do envelope.
#include "rede/api_regras.hpp"
#include "sessao/guardado.hpp"
#include "sessao/regras_login.hpp"

#include <gtest/gtest.h>

using namespace marlune;
using api::Json;

namespace {

// Root address with no path of its own. Dereferenced without a check because the text is fixed and
// valid.
url::Url base() { return *url::analisar("https://api.exemplo.com.br/"); }

// "" = passa; senão o código esperado.
std::string conferir(std::string metodo, const std::string& caminho, Json corpo = nullptr,
                     std::optional<std::string> chave = std::nullopt) {
  // The three rules run in the order method, address, key and body, and the first refusal wins.
  // The later ones receive the normalized method, so "get" is judged as GET. A row with two
  // mistakes would show only the earlier code.
  auto m = api::normalizar_metodo(metodo);
  if (!m) return m.error().code;
  auto u = api::conferir_endereco(*m, caminho, base());
  if (!u) return u.error().code;
  auto c = api::conferir_chave_e_corpo(*m, corpo, chave);
  if (!c) return c.error().code;
  return "";
}

TEST(Regras, MetodoEnderecoChaveECorpo) {
  // 5 bytes of prefix plus 4091 give exactly 4096, the longest address accepted. One more letter
  // makes 4097 and is refused.
  const std::string longo = "/api/" + std::string(4091, 'a');
  // Each row breaks one rule at most, so the expected code points to the rule under test. Rows
  // that pass mark the near side of a limit, next to the one that fails.
  struct Caso {
    const char* nome;
    // A malformed method ("GE T" or empty) gives METODO_INVALIDO; a well-formed one outside the
    // accepted set, such as HEAD, gives ROTA_NEGADA. In the address, colons, percent escapes and
    // UTF-8 are refused in the path but pass in the query. Reserved first segments are compared
    // whole and without regard to case: Auth is refused, authx passes.
    std::string metodo, caminho;
    // nullptr means no body. An empty object does count as one, which is why a GET with {} is
    // refused while a POST with nothing passes.
    Json corpo;
    // 8 to 200 characters; letters, digits and the signs : . _ - appear in the accepted rows,
    // space and slash in the refused ones. For GET the key is optional but is still checked when
    // present; a DELETE without one gives CHAVE_AUSENTE.
    std::optional<std::string> chave;
    std::string esperado;
  } casos[] = {
      {"get minúsculo", "get", "/api/pedidos", nullptr, {}, ""},
      {"patch com chave", "PATCH", "/api/pedidos/PED-1", Json{{"a", 1}}, "chave-123", ""},
      {"método vazio", "", "/api/x", nullptr, {}, "METODO_INVALIDO"},
      {"método com espaço", "GE T", "/api/x", nullptr, {}, "METODO_INVALIDO"},
      {"PROPFIND", "PROPFIND", "/api/x", nullptr, {}, "ROTA_NEGADA"},
      {"HEAD", "head", "/api/x", nullptr, {}, "ROTA_NEGADA"},
      {"OPTIONS", "OPTIONS", "/api/x", nullptr, {}, "ROTA_NEGADA"},
      {"/api/ sozinho", "GET", "/api/", nullptr, {}, "ROTA_NEGADA"},
      {"/api", "GET", "/api", nullptr, {}, "ROTA_NEGADA"},
      {"barra dupla", "GET", "/api/x//y", nullptr, {}, "ROTA_NEGADA"},
      {"ponto ponto", "GET", "/api/x/../y", nullptr, {}, "ROTA_NEGADA"},
      {"ponto", "GET", "/api/x/./y", nullptr, {}, "ROTA_NEGADA"},
      {"ponto no fim", "GET", "/api/x/..", nullptr, {}, "ROTA_NEGADA"},
      {"fragmento", "GET", "/api/x#y", nullptr, {}, "ROTA_NEGADA"},
      {"contrabarra", "GET", "/api/x\\y", nullptr, {}, "ROTA_NEGADA"},
      {"escape na rota", "GET", "/api/x%2Fy", nullptr, {}, "ROTA_NEGADA"},
      {"dois pontos", "GET", "/api/a:b", nullptr, {}, "ROTA_NEGADA"},
      {"espaço", "GET", "/api/a b", nullptr, {}, "ROTA_NEGADA"},
      {"tab", "GET", "/api/a\tb", nullptr, {}, "ROTA_NEGADA"},
      {"DEL", "GET", "/api/a\x7f", nullptr, {}, "ROTA_NEGADA"},
      {"4096 bytes", "GET", longo, nullptr, {}, ""},
      {"4097 bytes", "GET", longo + "a", nullptr, {}, "ROTA_NEGADA"},
      {"escape na query", "GET", "/api/x?q=a%20b", nullptr, {}, ""},
      {"UTF-8 na query", "GET", "/api/x?q=é", nullptr, {}, ""},
      {"dois pontos na query", "GET", "/api/x?t=10:30", nullptr, {}, ""},
      {"auth", "POST", "/api/auth/codigo", nullptr, "chave-123", "ROTA_NEGADA"},
      {"DEV maiúsculo", "GET", "/api/DEV/x", nullptr, {}, "ROTA_NEGADA"},
      {"Auth misto", "GET", "/api/Auth/x", nullptr, {}, "ROTA_NEGADA"},
      {"internal", "GET", "/api/internal", nullptr, {}, "ROTA_NEGADA"},
      {"integracoes", "GET", "/api/integracoes/y", nullptr, {}, "ROTA_NEGADA"},
      {"authx passa", "GET", "/api/authx", nullptr, {}, ""},
      {"UTF-8 na rota", "GET", "/api/ação", nullptr, {}, "ROTA_NEGADA"},
      {"aspas na rota", "GET", "/api/a\"b", nullptr, {}, "ROTA_NEGADA"},
      {"chaves na rota", "GET", "/api/a{b}", nullptr, {}, "ROTA_NEGADA"},
      {"crase na rota", "GET", "/api/a`b", nullptr, {}, "ROTA_NEGADA"},
      {"GET com null", "GET", "/api/x", nullptr, {}, ""},
      {"GET com {}", "GET", "/api/x", Json::object(), {}, "CORPO_EM_LEITURA"},
      {"GET com chave válida", "GET", "/api/x", nullptr, "abc:DEF.1_2-3", ""},
      {"GET com chave curta", "GET", "/api/x", nullptr, "1234567", "CHAVE_INVALIDA"},
      {"DELETE chave de 7", "DELETE", "/api/x/1", nullptr, "abcdefg", "CHAVE_INVALIDA"},
      {"DELETE chave de 8", "DELETE", "/api/x/1", nullptr, "abcdefgh", ""},
      {"chave de 200", "PUT", "/api/x", nullptr, std::string(200, 'k'), ""},
      {"chave de 201", "PUT", "/api/x", nullptr, std::string(201, 'k'), "CHAVE_INVALIDA"},
      {"chave com espaço", "POST", "/api/x", nullptr, "abcd efgh", "CHAVE_INVALIDA"},
      {"chave com barra", "POST", "/api/x", nullptr, "abcd/efgh", "CHAVE_INVALIDA"},
      {"DELETE sem chave", "DELETE", "/api/x/1", nullptr, {}, "CHAVE_AUSENTE"},
      {"POST sem corpo", "POST", "/api/x", nullptr, "chave-123", ""},
  };
  // The row's name goes into the failure message, as the codes repeat too often to tell which row
  // broke.
  for (const auto& c : casos)
    EXPECT_EQ(conferir(c.metodo, c.caminho, c.corpo, c.chave), c.esperado) << c.nome;
}

// The result is a full address ready to send: the base's origin plus the given path and query.
TEST(Regras, EnderecoResolvidoNaBase) {
  auto u = api::conferir_endereco("GET", "/api/x?q=é", base());
  ASSERT_TRUE(u);
  // The é is two bytes in UTF-8, C3 A9, and each is escaped. The ? and = keep their role and are
  // left alone.
  EXPECT_EQ(*u, "https://api.exemplo.com.br/api/x?q=%C3%A9");
  // A port other than the default must survive, or a local server would be called on 443.
  auto comPorta = *url::analisar("https://localhost:8443/");
  EXPECT_EQ(*api::conferir_endereco("GET", "/api/me", comPorta), "https://localhost:8443/api/me");
}

// The counterpart to conferir_endereco, which refuses everything under /api/auth. This one accepts
// just a fixed set of addresses, so ordinary calls and session calls cannot reach each other's
// routes.
TEST(Regras, EnderecoDeAutenticacao) {
  for (const char* c : {"/api/auth/codigo", "/api/auth/verificar", "/api/auth/refresh", "/api/auth/sair",
                        "/api/dev/entrar"})
    EXPECT_TRUE(api::endereco_auth(c, base())) << c;
  // The comparison is exact: a query added to a good address, or another letter case, is enough
  // for a refusal.
  for (const char* c : {"/api/auth/outro", "/api/auth/codigo?x=1", "/api/me", "/api/AUTH/codigo"})
    EXPECT_EQ(api::endereco_auth(c, base()).error().code, "ROTA_NEGADA") << c;
}

TEST(Regras, CorpoDaResposta) {
  // An empty body is null and not invalid, which is what lets a 204 through.
  EXPECT_TRUE(api::ler_corpo("").is_null());
  EXPECT_EQ(api::ler_corpo("{\"b\":1,\"a\":2}").dump(), "{\"b\":1,\"a\":2}");  // ordem do serviço mantida
  EXPECT_EQ(api::ler_corpo("<html>502</html>"), api::corpo_resposta_invalida());
  // The whole text has to be JSON. A valid start followed by leftovers is refused, not cut at the
  // first value.
  EXPECT_EQ(api::ler_corpo("{} lixo"), api::corpo_resposta_invalida());
}

// The envelope yields its data, or an Erro with the HTTP status plus a code and message, taken
// from the service when they are usable and from defaults when they are not.
TEST(Regras, Desembrulhar) {
  EXPECT_EQ(*api::desembrulhar(200, Json::parse(R"({"success":true,"data":{"email":"a***@b.com"}})")),
            Json::parse(R"({"email":"a***@b.com"})"));
  // Success without data is still success and gives null, so callers must not assume an object.
  EXPECT_TRUE(api::desembrulhar(201, Json::parse(R"({"success":true})"))->is_null());
  // Only the boolean true counts. The text "true" under a 200 becomes RESPOSTA_INVALIDA, which
  // keeps the 200.
  auto semSucesso = api::desembrulhar(200, Json::parse(R"({"success":"true","data":1})"));
  EXPECT_EQ(semSucesso.error(), (Erro{200, "RESPOSTA_INVALIDA", std::string(api::msg_inesperado)}));
  // Code and message are passed on as they came; requestId has no place in Erro and is dropped.
  auto doServico = api::desembrulhar(
      422, Json::parse(R"({"success":false,"error":{"code":"CODIGO_ERRADO","message":"Código errado","requestId":"r"}})"));
  EXPECT_EQ(doServico.error(), (Erro{422, "CODIGO_ERRADO", "Código errado"}));
  // The body is valid JSON but a string, with no error object to look into. The code is then built
  // from the status: 503 gives HTTP_503.
  auto semErro = api::desembrulhar(503, Json("texto"));
  EXPECT_EQ(semErro.error(), (Erro{503, "HTTP_503", std::string(api::msg_nao_concluiu)}));
  // Fields of the wrong type are treated like missing ones: the number 5 does not become a code,
  // nor null a message.
  auto tiposErrados = api::desembrulhar(500, Json::parse(R"({"error":{"code":5,"message":null}})"));
  EXPECT_EQ(tiposErrados.error(), (Erro{500, "HTTP_500", std::string(api::msg_nao_concluiu)}));
}

TEST(Regras, Email) {
  struct Caso {
    // Trimming and lowercasing follow Unicode: U+00A0 and U+3000 are removed at the ends and Á
    // becomes á, while U+2003 in the middle is refused. The length limit is 254 bytes: "@b.co"
    // takes 5, so 249 letters fit and 250 do not.
    std::string entrada;
    std::optional<std::string> saida;
  } casos[] = {
      {"  Maria.Silva@Empresa.COM.br \n", "maria.silva@empresa.com.br"},
      {"a@b.c", "a@b.c"},
      {"a@b@c.d", "a@b@c.d"},
      {"\u00A0ÁGATA@EXEMPLO.COM\u3000", "ágata@exemplo.com"},
      {"@b.com", std::nullopt},
      {"a@.com", std::nullopt},
      {"a@bcom", std::nullopt},
      {"a b@c.com", std::nullopt},
      {"a\u2003b@c.com", std::nullopt},
      {"semarroba.com", std::nullopt},
      {"", std::nullopt},
      {std::string(250, 'a') + "@b.co", std::nullopt},  // 255 bytes
      {std::string(249, 'a') + "@b.co", std::string(249, 'a') + "@b.co"},  // 254 bytes
  };
  for (const auto& c : casos) {
    auto r = normalizar_email(c.entrada);
    if (c.saida) {
      ASSERT_TRUE(r) << c.entrada;
      EXPECT_EQ(*r, *c.saida);
    } else {
      ASSERT_FALSE(r) << c.entrada;
      // Whatever the reason for the refusal, the user gets this one error.
      EXPECT_EQ(r.error(), (Erro{400, "VALIDATION_ERROR", "Digite um e-mail válido."}));
    }
  }
}

TEST(Regras, Codigo) {
  // The code stays text, so the leading zero survives. Spaces and tabs are dropped at the ends
  // only.
  EXPECT_EQ(*conferir_codigo(" 012345\t"), "012345");
  // Full-width digits are refused although they look like numbers: only ASCII 0 to 9 count. "12
  // 345" has the right length but the space is not a digit.
  for (const char* ruim : {"12345", "1234567", "12345a", "１２３４５６", "12 345", ""}) {
    auto r = conferir_codigo(ruim);
    ASSERT_FALSE(r) << ruim;
    EXPECT_EQ(r.error(), (Erro{400, "VALIDATION_ERROR", "O código tem 6 números."}));
  }
}

TEST(Regras, Expiracao) {
  const std::int64_t t = 1767225600;  // 2026-01-01T00:00:00Z
  EXPECT_EQ(segundos_de_expira("2026-01-01T00:00:00Z"), t);
  // The window is 20 seconds, edge included: with 20 left the token is already about to expire,
  // with 21 it is not yet.
  EXPECT_TRUE(expira_em_breve("2026-01-01T00:00:00Z", t - 20));
  EXPECT_FALSE(expira_em_breve("2026-01-01T00:00:00Z", t - 21));
  // The fraction of a second is accepted and ignored, so the cut falls at the same 20 and 21 as
  // without it.
  EXPECT_TRUE(expira_em_breve("2026-01-01T00:00:00.123456Z", t - 20));
  EXPECT_FALSE(expira_em_breve("2026-01-01T00:00:00.123456Z", t - 21));
  EXPECT_TRUE(expira_em_breve("2026-01-01T00:00:00Z", t + 1000));
  // Only the fixed form ending in Z is read; offsets, missing digits and other separators give
  // nullopt. Ranges are checked field by field, not against the calendar: second 60 is accepted
  // and equals the next minute (23:59:60 is t), 61 is refused, and February 31 runs on, 31 + 30 =
  // 61 days after January 1.
  struct Caso {
    const char* texto;
    std::optional<std::int64_t> segundos;
  } casos[] = {
      {"2026-01-01T00:00:00+00:00", std::nullopt},
      {"2026-01-01T00:00:00", std::nullopt},
      {"2026-01-01T00:00:0Z", std::nullopt},
      {"2026-13-01T00:00:00Z", std::nullopt},
      {"2026-00-01T00:00:00Z", std::nullopt},
      {"2026-01-00T00:00:00Z", std::nullopt},
      {"2026-01-32T00:00:00Z", std::nullopt},
      {"2026-01-01T24:00:00Z", std::nullopt},
      {"2026-01-01T00:60:00Z", std::nullopt},
      {"2026-01-01T00:00:61Z", std::nullopt},
      {"2026/01/01T00:00:00Z", std::nullopt},
      {"2026-01-01 00:00:00Z", std::nullopt},
      {"2026-0a-01T00:00:00Z", std::nullopt},
      {"2025-12-31T23:59:60Z", t},
      {"2026-02-31T00:00:00Z", t + (31 + 30) * 86400},  // corre para 3 de março
      {"1970-01-01T00:00:00Z", 0},
      {"2000-02-29T12:00:00Z", 951825600},
  };
  for (const auto& c : casos) EXPECT_EQ(segundos_de_expira(c.texto), c.segundos) << c.texto;
  // A date that cannot be read never counts as about to expire, even long after it. The client
  // then simply uses the token and leaves the decision to the service.
  EXPECT_FALSE(expira_em_breve("2026-01-01T00:00:00+00:00", t + 1000));
  EXPECT_FALSE(expira_em_breve("", t));
}

// Round trip of the stored session. The text must not change between builds, since sessions
// already saved have to stay readable.
TEST(Regras, Guardado) {
  Sessao s{"a", "r", "2026-01-01T00:00:00Z", "2026-02-01T00:00:00Z"};
  const std::string texto = escrever_guardado(s, "https://api.exemplo.com.br");
  // Compared as text and not as parsed JSON, so field names and their order are fixed too.
  EXPECT_EQ(texto,
            R"({"access":"a","refresh":"r","expira":"2026-01-01T00:00:00Z","refreshExpira":"2026-02-01T00:00:00Z","origem":"https://api.exemplo.com.br"})");
  auto lido = ler_guardado(texto);
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->sessao, s);
  EXPECT_EQ(lido->origem, "https://api.exemplo.com.br");
  // origem may be null or absent and the session is still read, with no origin. Of the five fields
  // it is the only one that may be missing.
  EXPECT_FALSE(ler_guardado(R"({"access":"a","refresh":"r","expira":"e","refreshExpira":"x","origem":null})")->origem);
  EXPECT_FALSE(ler_guardado(R"({"access":"a","refresh":"r","expira":"e","refreshExpira":"x"})")->origem);
  // Anything else out of place voids the whole record: a missing field, a number for a token, or
  // an origem that is neither text nor null. No half-read session comes out.
  for (const char* ruim : {"{}", "[]", "nada", R"({"access":"a","refresh":"r","expira":"e"})",
                           R"({"access":1,"refresh":"r","expira":"e","refreshExpira":"x"})",
                           R"({"access":"a","refresh":"r","expira":"e","refreshExpira":"x","origem":7})"})
    EXPECT_FALSE(ler_guardado(ruim)) << ruim;
}

TEST(Regras, Tokens) {
  auto corpo = [](Json tokens) { return Json{{"success", true}, {"data", {{"tokens", tokens}}}}; };
  // The service's names differ from those of Sessao: expiraEm fills expira and refreshExpiraEm
  // fills refreshExpira. The next check fixes this mapping by position.
  Json bons = {{"accessToken", "a"}, {"refreshToken", "r"}, {"expiraEm", "e"}, {"refreshExpiraEm", "x"}};
  EXPECT_EQ(ler_tokens(corpo(bons)), (Sessao{"a", "r", "e", "x"}));
  // Each copy starts out valid and has one field spoiled, so a refusal can come from that field
  // alone.
  Json vazio = bons, grande = bons, numero = bons, falta = bons;
  vazio["accessToken"] = "";
  grande["refreshToken"] = std::string(4097, 'r');
  numero["expiraEm"] = 1;
  falta.erase("refreshExpiraEm");
  // Um token com CR, LF ou NUL abriria outro cabeçalho: resposta inválida.
  Json cr = bons, lf = bons, nul = bons;
  cr["accessToken"] = "a\r\nX-Injetado: 1";
  lf["refreshToken"] = "r\n";
  // The length 3 is given explicitly. Built from the literal alone, the string would stop at the
  // NUL and be just "a", a valid token.
  nul["accessToken"] = std::string("a\0b", 3);
  for (const auto& t : {vazio, grande, numero, falta, cr, lf, nul}) EXPECT_FALSE(ler_tokens(corpo(t))) << t.dump();
  // Same case one byte shorter: 4096 is the longest token accepted, 4097 was refused above.
  grande["refreshToken"] = std::string(4096, 'r');
  EXPECT_TRUE(ler_tokens(corpo(grande)));
}

}  // namespace
