/*
 * Calls commands through the dispatcher as the page would, with a name, JSON text and a caller,
 * and checks the kind of response. A recusa means the name or the args were not accepted, an erro
 * comes from the window check or from the command itself, and a valor is success. Each test builds
 * its own Montagem, which registers the shell commands with a fake link opener, and sends calls
 * through chamar, which waits for the response. The opener's list of addresses shows whether a
 * link command really got that far.
 */
#include "shell/app_info.hpp"
#include "shell/comandos.hpp"

#include <marlune/config.hpp>

#include <gtest/gtest.h>

#include <future>

namespace marlune {
namespace {

// Replaces the system browser: it records the address and answers with consegue. The address is
// recorded even when the answer is false, so the list counts attempts, not successes.
class AbridorDeTeste : public Abridor {
 public:
  bool abrir(const std::string& endereco) override {
    abertos.push_back(endereco);
    return consegue;
  }
  std::vector<std::string> abertos;
  bool consegue = true;
};

// Member order matters: the dispatcher is built with the executor, so the executor is declared
// first, which also makes it the last of the two to be destroyed.
struct Montagem {
  Executor executor{2};
  std::shared_ptr<AbridorDeTeste> abridor = std::make_shared<AbridorDeTeste>();
  Despachante despachante{{"app_info", "abrir_link", "lento"}, executor};
  // The address the calling page claims to be at; tests change it to simulate a page from
  // elsewhere.
  std::string endereco = "marlune://localhost/index.html";

  Montagem() {
    auto e = std::make_shared<Enderecos>(Enderecos{*conferir_endereco_base("https://localhost:8443/"),
                                                   *conferir_endereco_base("https://vandro.empresa.example/"),
                                                   "https://localhost:8443"});
    registrar_comandos_shell(despachante, e, abridor);
  }

  // Makes the callback interface synchronous by blocking on a future until the response arrives. A
  // command that never answers would hang the test here.
  Resposta chamar(std::string_view nome, std::string_view args, std::string janela = "main") {
    std::promise<Resposta> p;
    auto f = p.get_future();
    // The address is passed as a function, so it is read when the dispatcher asks for it, not when
    // the Chamador is built.
    despachante.despachar(nome, args, Chamador{std::move(janela), [this] { return std::optional(endereco); }},
                          [&p](Resposta r) { p.set_value(std::move(r)); });
    return f.get();
  }
};

TEST(Despachante, RecusaComandosForaDaListaEArgumentosMalFormados) {
  Montagem m;
  // "lento" está na lista de acesso mas não foi registrado; "window_resize" nem está na lista.
  for (auto nome : {"window_resize", "lento", "api_request", ""}) {
    auto r = m.chamar(nome, "{}");
    EXPECT_EQ(r.tipo, Resposta::Tipo::recusa) << nome;
    EXPECT_FALSE(r.texto.empty());
  }
  // In order: three JSON values that are not objects, cut-off JSON, a url of the wrong type and a
  // missing url. None may reach the opener.
  for (auto args : {"[]", "1", "\"x\"", "{", "{\"url\": 3}", "{}"}) {
    auto r = m.chamar("abrir_link", args);
    EXPECT_EQ(r.tipo, Resposta::Tipo::recusa) << args;
  }
  EXPECT_TRUE(m.abridor->abertos.empty());
}

// Argumentos aninhados além do limite são recusados antes de qualquer leitura recursiva.
TEST(Despachante, RecusaArgumentosFundosDemais) {
  Montagem m;
  const std::size_t n = 100'000;
  // The link is a permitted one, so depth is the only reason left for a refusal.
  const std::string url = R"("url":"https://vandro.empresa.example/issue/OPS-1042")";
  const std::string arrays = "{" + url + R"(,"x":)" + std::string(n, '[') + std::string(n, ']') + "}";
  std::string objetos = "{" + url + ",";
  for (std::size_t i = 0; i < n; ++i) objetos += R"("a":{)";
  // The loop opened n objects inside the outer one, so n + 1 closing braces are needed.
  objetos += std::string(n, '}') + "}";
  // The cast gives both pointers the same type; a braced list in a range for can't mix const and
  // non-const pointers.
  for (const std::string* args : {&arrays, static_cast<const std::string*>(&objetos)}) {
    auto r = m.chamar("abrir_link", *args);
    EXPECT_EQ(r.tipo, Resposta::Tipo::recusa);
    EXPECT_EQ(r.texto, "Argumentos inválidos para o comando abrir_link");
  }
  // No limite ainda passa.
  const std::string no_limite = "{" + url + R"(,"x":)" + std::string(255, '[') + std::string(255, ']') + "}";
  EXPECT_EQ(m.chamar("abrir_link", no_limite).tipo, Resposta::Tipo::valor);
  EXPECT_TRUE(m.abridor->abertos.size() == 1u);
}

TEST(Despachante, AppInfoTrazOsFatosDoBuildEmOrdem) {
  Montagem m;
  auto r = m.chamar("app_info", "{}");
  ASSERT_EQ(r.tipo, Resposta::Tipo::valor);
  std::vector<std::string> chaves;
  for (auto& [k, v] : r.valor.items()) chaves.push_back(k);
  // Compares the keys as a sequence, so a reordered, extra or missing field fails.
  EXPECT_EQ(chaves, (std::vector<std::string>{"versao", "shell", "os", "arch", "debug", "api", "vandro"}));
  EXPECT_EQ(r.valor["versao"], "0.2.1");
  EXPECT_EQ(r.valor["debug"], config::debug);
  EXPECT_EQ(r.valor["api"], "https://localhost:8443");
  // The base address was given with a final slash in Montagem and comes out without it.
  EXPECT_EQ(r.valor["vandro"], "https://vandro.empresa.example");
}

TEST(Despachante, PortaoRodaAntesDeQualquerComando) {
  Montagem m;
  // The link itself is permitted; only the window name can cause this error.
  auto outra = m.chamar("abrir_link", R"({"url":"https://localhost:8443/x"})", "secundaria");
  ASSERT_EQ(outra.tipo, Resposta::Tipo::erro);
  EXPECT_EQ(outra.valor["code"], "JANELA_NEGADA");
  // Now the window is the right one but its page is at a foreign address, and even the harmless
  // app_info is denied.
  m.endereco = "https://mal.example/";
  auto fora = m.chamar("app_info", "{}");
  ASSERT_EQ(fora.tipo, Resposta::Tipo::erro);
  EXPECT_EQ(fora.valor.dump(), R"({"status":0,"code":"JANELA_NEGADA","message":"Comando disponível só na janela do aplicativo"})");
  EXPECT_TRUE(m.abridor->abertos.empty());
}

TEST(Despachante, AbrirLinkEntregaAoAbridorOuFalha) {
  Montagem m;
  auto ok = m.chamar("abrir_link", R"({"url":"https://vandro.empresa.example/issue/OPS-1042"})");
  ASSERT_EQ(ok.tipo, Resposta::Tipo::valor);
  EXPECT_TRUE(ok.valor.is_null());
  EXPECT_EQ(m.abridor->abertos, std::vector<std::string>{"https://vandro.empresa.example/issue/OPS-1042"});

  auto negado = m.chamar("abrir_link", R"({"url":"https://mal.example/"})");
  ASSERT_EQ(negado.tipo, Resposta::Tipo::erro);
  EXPECT_EQ(negado.valor["code"], "LINK_NEGADO");

  // A permitted link that the opener can't open gives LINK_FALHOU, distinct from LINK_NEGADO for a
  // link that is not permitted.
  m.abridor->consegue = false;
  auto falhou = m.chamar("abrir_link", R"({"url":"https://localhost:8443/"})");
  ASSERT_EQ(falhou.tipo, Resposta::Tipo::erro);
  EXPECT_EQ(falhou.valor["code"], "LINK_FALHOU");
  EXPECT_EQ(falhou.valor["message"], "Não foi possível abrir o navegador");
}

TEST(Despachante, TarefaRespondeDeOutraThread) {
  Montagem m;
  std::thread::id thread_do_comando;
  // Montagem lists lento without registering it, so the test can supply its own command. The
  // thread id is stored before concluir, and chamar returns only after the response, so the
  // comparison below reads a finished value.
  m.despachante.registrar("lento", Comando{Execucao::tarefa, sem_argumentos,
                                           [&](const Args&, Concluir concluir) {
                                             thread_do_comando = std::this_thread::get_id();
                                             concluir(nlohmann::ordered_json{{"ok", true}});
                                           }});
  auto r = m.chamar("lento", "{}");
  ASSERT_EQ(r.tipo, Resposta::Tipo::valor);
  EXPECT_EQ(r.valor["ok"], true);
  EXPECT_NE(thread_do_comando, std::this_thread::get_id());
}

}  // namespace
}  // namespace marlune
