// O Cliente do build do Windows (sob o Wine) contra o servidor de loopback que
// roda nativo, em outro processo: o mesmo laço curl_multi e as mesmas raízes
// embutidas que no Linux, agora com o TLS e os sockets do Windows.
#include "rede/api.hpp"
#include "sessao/guardado.hpp"
#include "plataforma/cofre_memoria.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <set>
#include <sstream>

using namespace marlune;
using api::Json;

namespace {

// An empty variable counts as missing too. Throwing here names the variable that was not set,
// where an empty path or port would fail later and less clearly.
std::string variavel(const char* nome) {
  const char* v = std::getenv(nome);
  if (!v || !*v) throw std::runtime_error(std::string("falta ") + nome + " (o teste roda por com_servidor.sh)");
  return v;
}

struct Ambiente {
  url::Url base;
  int fechada = 0;
  std::shared_ptr<const tls::Raizes> raizes;
};

// The static is built on the first call and then shared by the tests in this process. If the
// lambda throws, it stays unbuilt, so the next call tries again and reports the same cause.
const Ambiente& ambiente() {
  static const Ambiente a = [] {
    std::ifstream f(variavel("MARLUNE_TESTE_CA"), std::ios::binary);
    std::stringstream pem;
    pem << f.rdbuf();
    auto raizes = tls::Raizes::de_pem(pem.str());
    if (!raizes) throw std::runtime_error(raizes.error().message);
    return Ambiente{*url::analisar("https://localhost:" + variavel("MARLUNE_TESTE_PORTA") + "/"),
                    std::stoi(variavel("MARLUNE_TESTE_FECHADA")), *raizes};
  }();
  return a;
}

// The dates are far ahead, so the first request still goes out with "velho" and it is the server's
// answer that sets off the renewal.
const Sessao sessao_velha{"velho", "r1", "2099-01-01T00:00:00Z", "2099-02-01T00:00:00Z"};

// The vault starts out holding the session tied to the origin of base, the same origin that
// cliente() hands to Cliente::criar. Every call makes a new vault, so a renewal in one test leaves
// the others on "velho".
std::shared_ptr<CofreMemoria> cofre_com(const url::Url& base) {
  return std::make_shared<CofreMemoria>(escrever_guardado(sessao_velha, base.origem()));
}

// The test CA is filled in only when the caller left raizes empty, which lets a test choose other
// roots.
std::shared_ptr<Cliente> cliente(const url::Url& base, std::shared_ptr<Cofre> cofre, OpcoesCliente o = {}) {
  if (!o.raizes) o.raizes = ambiente().raizes;
  auto c = Cliente::criar(base, base.origem(), std::move(cofre), std::move(o));
  if (!c) throw std::runtime_error(c.error().message);
  return *c;
}
std::shared_ptr<Cliente> cliente() { return cliente(ambiente().base, cofre_com(ambiente().base)); }

// Turns the callback into a blocking call: get() waits until the callback fulfils the promise.
// This thread does nothing meanwhile, so the callback has to come from elsewhere or before
// c.chamada returns. A promise can't be copied; sharing it lets the lambda be copied and keeps the
// promise alive.
Resultado<RespostaApi> chamada(Cliente& c, std::string_view metodo, std::string_view caminho, const Json& corpo = nullptr,
                               std::optional<std::string> chave = std::nullopt) {
  auto p = std::make_shared<std::promise<Resultado<RespostaApi>>>();
  auto f = p->get_future();
  c.chamada(metodo, caminho, corpo, chave, [p](Resultado<RespostaApi> r) { p->set_value(std::move(r)); });
  return f.get();
}

// O que o servidor recebeu até agora, sem as consultas de teste.
Json recebidos() {
  // Asks through a client of its own, so the query does not touch the session or the connection of
  // the client being tested.
  auto r = chamada(*cliente(), "GET", "/api/teste/recebidos");
  if (!r) throw std::runtime_error(r.error().message);
  return r->corpo["data"]["recebidos"];
}

}  // namespace

TEST(GatewayWindows, Renova401ERepeteComAMesmaChave) {
  auto cofre = cofre_com(ambiente().base);
  auto c = cliente(ambiente().base, cofre);
  // The server's list also holds requests from earlier tests, so the count taken now marks where
  // this test's entries begin.
  const auto antes = recebidos().size();
  auto r = chamada(*c, "POST", "/api/pedidos", Json{{"tipo", "ação"}}, "chave-0001");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->json(), (Json{{"status", 201}, {"body", {{"success", true}, {"data", {{"numero", "PED-1"}}}}}}));

  auto todos = recebidos();
  // The three are the POST with the old token, the renewal and the repeated POST. With antes at 4,
  // the total is 7 and entries 4, 5 and 6 become ultimos[0] to ultimos[2].
  ASSERT_EQ(todos.size(), antes + 3);
  const Json ultimos(todos.begin() + static_cast<std::ptrdiff_t>(antes), todos.end());
  EXPECT_EQ(ultimos[0]["authorization"], "Bearer velho");
  EXPECT_EQ(ultimos[1]["caminho"], "/api/auth/refresh");
  EXPECT_EQ(ultimos[1]["idempotency"], "<ausente>");
  EXPECT_EQ(ultimos[2]["authorization"], "Bearer novo");
  // Both attempts must carry the same key and the same body text, or the server could not tell the
  // repeat from a second order.
  for (int i : {0, 2}) {
    EXPECT_EQ(ultimos[i]["idempotency"], "chave-0001");
    EXPECT_EQ(ultimos[i]["corpo"], R"({"tipo":"ação"})");
  }
  EXPECT_EQ(ultimos[0]["agente"], "MarluneDesktop/0.2.1");
  // The new token must reach the vault too, not just the client's memory.
  EXPECT_EQ(ler_guardado(*cofre->conteudo())->sessao.access, "novo");
}

TEST(GatewayWindows, CorposComprimidosELimiteDe16MiB) {
  auto c = cliente();
  const Json dados = {{"success", true}, {"data", {{"lista", Json::array({1, 2, 3})}, {"nome", "ação 😀"}}}};
  for (const char* rota : {"/api/gzip", "/api/br"}) {
    auto r = chamada(*c, "GET", rota);
    ASSERT_TRUE(r) << rota << ": " << r.error().message;
    EXPECT_EQ(r->corpo, dados) << rota;
  }
  auto cabe = chamada(*c, "GET", "/api/fixo");
  ASSERT_TRUE(cabe) << cabe.error().message;
  // 16 MiB is 16,777,216 bytes. The two quotes of the JSON string take 2 of them, leaving
  // 16,777,214 characters, so a body exactly at the limit is accepted.
  EXPECT_EQ(cabe->corpo.get_ref<const std::string&>().size(), 16u * 1024u * 1024u - 2);
  auto grande = chamada(*c, "GET", "/api/fixo1");
  ASSERT_FALSE(grande);
  EXPECT_EQ(grande.error(), (Erro{203, "RESPOSTA_GRANDE", "Resposta grande demais para o aplicativo"}));
}

TEST(GatewayWindows, FalhasDeTransporte) {
  OpcoesCliente rapido;
  // The short limit belongs to this client alone; the others keep the default time.
  rapido.tempo_pedido = std::chrono::milliseconds(300);
  auto lento = cliente(ambiente().base, cofre_com(ambiente().base), rapido);
  EXPECT_EQ(chamada(*lento, "GET", "/api/lento").error(),
            (Erro{0, "TEMPO_ESGOTADO", "A Marlune demorou demais para responder. Tente de novo."}));

  const Erro sem_conexao{0, "SEM_CONEXAO", "Não foi possível falar com a Marlune. Confira a conexão e tente de novo."};
  auto fechada = *url::analisar("https://127.0.0.1:" + std::to_string(ambiente().fechada) + "/");
  EXPECT_EQ(chamada(*cliente(fechada, cofre_com(fechada)), "GET", "/api/me").error(), sem_conexao);

  // Só com as raízes embutidas, o certificado da CA de teste não é aceito.
  auto embutidas = tls::embutidas();
  ASSERT_TRUE(embutidas);
  OpcoesCliente o;
  // With raizes already set, cliente() does not put the test CA in its place; otherwise the
  // request would connect and this case would prove nothing.
  o.raizes = *embutidas;
  EXPECT_EQ(chamada(*cliente(ambiente().base, cofre_com(ambiente().base), o), "GET", "/api/me").error(), sem_conexao);
}

TEST(GatewayWindows, ConexaoReaproveitada) {
  auto c = cliente();
  const auto antes = recebidos().size();
  for (int i = 0; i < 10; ++i) ASSERT_EQ(chamada(*c, "GET", "/api/me")->status, 200);
  auto todos = recebidos();
  std::set<int> portas;
  // The set folds equal ports together, so ten requests over one connection leave a single entry.
  for (std::size_t i = antes; i < todos.size(); ++i) portas.insert(todos[i]["porta"].get<int>());
  EXPECT_EQ(portas.size(), 1u);
  EXPECT_EQ(c->transporte().conexoes_abertas(), 1u);
}
