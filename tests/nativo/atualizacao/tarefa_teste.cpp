// A tarefa de atualização contra um servidor HTTPS local, com pacotes
// assinados por chaves feitas no teste, e os dois comandos.
#include "apoio.hpp"
#include "atualizacao/atualizacao.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace marlune;
using namespace std::chrono_literals;
using Fase = EstadoAtualizacao::Fase;

namespace {

const std::string AGENTE = "Marlune-Atualizador/teste";

// Espera uma condição por até alguns segundos.
template <class F>
bool ate(F condicao, std::chrono::milliseconds limite = 10s) {
  auto fim = std::chrono::steady_clock::now() + limite;
  // The condition is tested before the clock, so one that already holds returns without sleeping,
  // and a timeout is reported just after a failed test.
  while (!condicao()) {
    if (std::chrono::steady_clock::now() > fim) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The installer runs as version 0.2.1 against a local HTTPS server whose certificate it is given.
// Some tests call verificar_uma_vez on atualizacao_ directly, while those that start a
// TarefaAtualizacao create their own shared state. The task is a local variable of the test body,
// so it stops before the server and the log it uses are destroyed.
class Tarefa : public ::testing::Test {
 protected:
  void SetUp() override {
    chaves_ = apoio::criar_chaves(pasta_.caminho(), "oficial");
    executavel_ = pasta_.caminho() / "novo";
    apoio::gravar_arquivo(executavel_, "#!/bin/sh\necho 0.3.0\n");
    instalador_ = instalador_com(chaves_);
  }

  std::shared_ptr<Instalador> instalador_com(const apoio::Chaves& chaves) {
    OpcoesInstalador o;
    // The path and query are there to be discarded: the manifest address is built from the origin
    // alone.
    o.endereco_manifesto = endereco_do_manifesto(servidor_.base() + "/qualquer/caminho?x=1");
    o.plataforma = "linux-" MARLUNE_ARCH;
    o.versao_atual = "0.2.1";
    o.chave_publica = chaves.publica_base64();
    o.agente = AGENTE;
    o.raizes_pem = servidor_.ca_pem();
    auto r = criar_instalador(std::move(o));
    // Not an ASSERT, because this function returns a value. On failure it gives a null pointer.
    EXPECT_TRUE(r) << r.error().message;
    return r ? *r : nullptr;
  }

  // Publica a versão com o script de assinatura; devolve o caminho do pacote no servidor.
  std::string publicar(const std::string& versao, const apoio::Chaves& chaves) {
    // The folder is named after the version, so packages of different versions don't overwrite
    // each other.
    auto saida = pasta_.caminho() / ("pub-" + versao);
    auto pacote = apoio::empacotar(chaves, executavel_, versao, servidor_.base() + "/download", saida);
    auto caminho = "/download/" + pacote.filename().string();
    servidor_.manifesto(apoio::ler_arquivo(saida / "latest.json"));
    servidor_.arquivo(caminho, apoio::ler_arquivo(pacote));
    // The package, its signature and its path are kept so that a test can damage the content,
    // reuse the signature under another manifest or sign the same file again.
    pacote_ = apoio::ler_arquivo(pacote);
    assinatura_ = apoio::base64(apoio::ler_arquivo(pacote.string() + ".minisig"));
    arquivo_ = pacote;
    return caminho;
  }

  // Um manifesto forjado: a versão dada apontando para um pacote já publicado.
  void oferecer(const std::string& versao, const std::string& caminho, const std::string& assinatura) {
    // The version here is plain text that no signature covers, which is what allows a genuine
    // package to be offered under a version it wasn't signed for.
    servidor_.manifesto(R"({"version":")" + versao + R"(","platforms":{"linux-)" MARLUNE_ARCH R"(":{"url":")" +
                        servidor_.base() + caminho + R"(","signature":")" + assinatura + "\"}}}");
  }

  Registrar registrar() {
    return [this](const std::string& linha) {
      // Lines may arrive from the task's thread while the test reads them, so writing and copying
      // take the same lock.
      std::lock_guard trava(trava_log_);
      log_.push_back(linha);
    };
  }
  std::vector<std::string> log() {
    std::lock_guard trava(trava_log_);
    return log_;
  }

  apoio::PastaTemporaria pasta_;
  apoio::Servidor servidor_;
  apoio::Chaves chaves_;
  apoio::fs::path executavel_;
  std::shared_ptr<Instalador> instalador_;
  std::string pacote_, assinatura_;
  apoio::fs::path arquivo_;
  Atualizacao atualizacao_;
  std::mutex trava_log_;
  std::vector<std::string> log_;
};

TEST_F(Tarefa, VersaoNovaPassaPorBaixandoEFicaPronta) {
  publicar("0.3.0", chaves_);
  // The server holds the package back, otherwise baixando could pass too quickly to be seen.
  servidor_.segurar();
  std::thread volta([&] { verificar_uma_vez(atualizacao_, *instalador_, registrar()); });
  // Not an ASSERT: leaving the test here would destroy a thread that hasn't been joined and end
  // the whole program.
  EXPECT_TRUE(ate([&] { return atualizacao_.estado() == EstadoAtualizacao{Fase::baixando, "0.3.0"}; }));
  // Nothing can be taken until the download has finished.
  EXPECT_FALSE(atualizacao_.retirar());
  // This must come before the join, since the thread is waiting for the held package.
  servidor_.soltar();
  volta.join();

  EXPECT_EQ(atualizacao_.estado(), (EstadoAtualizacao{Fase::pronta, "0.3.0"}));
  EXPECT_EQ(atualizacao_.estado().json().dump(), R"({"estado":"pronta","versao":"0.3.0"})");
  EXPECT_TRUE(log().empty());
  auto [agente, aceitar] = servidor_.ultimo_download();
  EXPECT_EQ(agente, AGENTE);
  EXPECT_EQ(aceitar, "application/octet-stream");
  auto pendente = atualizacao_.retirar();
  ASSERT_TRUE(pendente);
  EXPECT_EQ(pendente->lancamento.versao, "0.3.0");
  EXPECT_EQ(std::string(pendente->pacote.begin(), pendente->pacote.end()), pacote_);
  // Taking the package empties the slot, so it can't be installed twice.
  EXPECT_FALSE(atualizacao_.retirar());
}

TEST_F(Tarefa, MesmaVersaoOuMenorFicaEmNada) {
  // A pre-release sorts below its final version, so 0.2.1-rc.1 is older than the running 0.2.1.
  for (const char* versao : {"0.2.1", "0.2.0", "0.1.9", "0.2.1-rc.1"}) {
    publicar(versao, chaves_);
    verificar_uma_vez(atualizacao_, *instalador_, registrar());
    EXPECT_EQ(atualizacao_.estado().json().dump(), R"({"estado":"nada"})") << versao;
  }
  EXPECT_TRUE(log().empty());
  // The versions are compared before any download, so the server has no package request to report.
  EXPECT_EQ(servidor_.ultimo_download().first, "") << "nenhum pacote devia ser pedido";
}

TEST_F(Tarefa, FalhasVoltamANadaComUmaLinhaNoLog) {
  auto outra = apoio::criar_chaves(pasta_.caminho(), "intrusa");
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    const char* trecho;
  };
  // Each preparar runs in the loop just before its check, because the server holds one manifest at
  // a time and a later row would replace an earlier one.
  const Caso casos[] = {
      {"assinatura de outro arquivo",
       [&] {
         auto caminho = publicar("0.3.0", chaves_);
         // The signature was made before this extra byte, so what is served no longer matches it.
         servidor_.arquivo(caminho, pacote_ + "x");
       },
       "assinatura do pacote não confere"},
      {"chave de outro id", [&] { publicar("0.3.0", outra); }, "assinatura feita com outra chave"},
      {"pacote truncado",
       [&] {
         auto caminho = publicar("0.3.0", chaves_);
         servidor_.arquivo(caminho, pacote_.substr(0, pacote_.size() - 10));
       },
       "assinatura do pacote não confere"},
      {"pacote 404", [&] { servidor_.arquivo(publicar("0.3.0", chaves_), ""); },
       "Download request failed with status: 404"},
      {"manifesto 404", [&] { servidor_.manifesto(""); }, "Download request failed with status: 404"},
      {"manifesto ilegível", [&] { servidor_.manifesto("<html>"); }, "manifesto inválido"},
      // Assinados de verdade, mas publicados como outra coisa.
      {"pacote antigo num manifesto de versão nova",
       [&] {
         // The package and its signature are both genuine. The version in the signed comment is
         // what exposes the mismatch with the manifest, which stops an old release from being
         // passed off as 0.3.0.
         auto caminho = publicar("0.2.0", chaves_);
         oferecer("0.3.0", caminho, assinatura_);
       },
       "o pacote foi assinado como versão 0.2.0, mas o manifesto diz 0.3.0"},
      {"pacote de outra plataforma",
       [&] {
         auto caminho = publicar("0.3.0", chaves_);
         // The same file is signed again with the right key and version, leaving the platform in
         // the signed comment as the one thing wrong.
         oferecer("0.3.0", caminho, apoio::assinar(chaves_, arquivo_, false, "marlune 0.3.0 windows-x86_64 p"));
       },
       "o pacote foi assinado para windows-x86_64"},
  };
  for (const auto& c : casos) {
    log_.clear();
    c.preparar();
    verificar_uma_vez(atualizacao_, *instalador_, registrar());
    // A failure must leave the state as if nothing had been found and keep no package, so a later
    // check starts afresh.
    EXPECT_EQ(atualizacao_.estado(), EstadoAtualizacao{}) << c.nome;
    EXPECT_FALSE(atualizacao_.retirar()) << c.nome;
    auto linhas = log();
    // Exactly one line per failure: silence would hide it, and a second line would report it
    // twice.
    ASSERT_EQ(linhas.size(), 1u) << c.nome;
    EXPECT_TRUE(linhas[0].starts_with("[marlune] atualização: ")) << linhas[0];
    EXPECT_NE(linhas[0].find(c.trecho), std::string::npos) << c.nome << ": " << linhas[0];
  }
}

TEST_F(Tarefa, SoHttpsComAsRaizesDoPrograma) {
  publicar("0.3.0", chaves_);
  struct Caso {
    const char* nome;
    std::string manifesto;
    std::string raizes;
    const char* trecho;
  };
  auto http = "http://" + servidor_.base().substr(8) + "/download/latest.json";
  const Caso casos[] = {
      // As raízes embutidas não conhecem o certificado do servidor de teste.
      {"certificado fora das raízes", servidor_.base() + "/download/latest.json", "", "SSL"},
      {"http", http, servidor_.ca_pem(), "falha na requisição"},
  };
  for (const auto& c : casos) {
    // The fields are filled by position, so this list depends on the order in which
    // OpcoesInstalador declares them.
    OpcoesInstalador o{c.manifesto, "linux-" MARLUNE_ARCH, "0.2.1", chaves_.publica_base64(), AGENTE, c.raizes, {}};
    auto instalador = criar_instalador(std::move(o));
    ASSERT_TRUE(instalador) << c.nome;
    log_.clear();
    verificar_uma_vez(atualizacao_, **instalador, registrar());
    EXPECT_EQ(atualizacao_.estado(), EstadoAtualizacao{}) << c.nome;
    ASSERT_EQ(log().size(), 1u) << c.nome;
    EXPECT_NE(log()[0].find(c.trecho), std::string::npos) << c.nome << ": " << log()[0];
  }
  // Both attempts have to fail before the server sees a manifest request.
  EXPECT_EQ(servidor_.pedidos_de_manifesto(), 0);
}

TEST_F(Tarefa, ProntaNaoPedeOManifestoDeNovo) {
  publicar("0.3.0", chaves_);
  auto atualizacao = std::make_shared<Atualizacao>();
  // The first value is the wait before the first check, the second the pause between checks.
  TarefaAtualizacao tarefa(atualizacao, instalador_, registrar(), Tempos{0ms, 20ms});
  ASSERT_TRUE(ate([&] { return atualizacao->estado().fase == Fase::pronta; }));
  std::this_thread::sleep_for(300ms);  // umas quinze voltas
  // With 300 ms and a pause of 20 ms the task has time for some fifteen rounds, yet a version
  // already downloaded keeps it from asking again.
  EXPECT_EQ(servidor_.pedidos_de_manifesto(), 1);
  EXPECT_EQ(atualizacao->estado(), (EstadoAtualizacao{Fase::pronta, "0.3.0"}));
}

TEST_F(Tarefa, EsperaAntesDaPrimeiraVerificacaoENaoRepeteUmaFalha) {
  publicar("0.3.0", chaves_);
  {
    auto atualizacao = std::make_shared<Atualizacao>();
    // An hour of waiting means no request during the test. Leaving the block destroys the task,
    // which has to wake up from that wait.
    TarefaAtualizacao tarefa(atualizacao, instalador_, registrar(), Tempos{1h, 1h});
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(servidor_.pedidos_de_manifesto(), 0);
    EXPECT_EQ(atualizacao->estado(), EstadoAtualizacao{});
  }  // e parar não espera a hora inteira

  servidor_.manifesto("");
  auto atualizacao = std::make_shared<Atualizacao>();
  TarefaAtualizacao tarefa(atualizacao, instalador_, registrar(), Tempos{0ms, 1h});
  // The log is what tells that the check is over, because a failed one returns to the same nada
  // state it started from.
  ASSERT_TRUE(ate([&] { return !log().empty(); }));
  std::this_thread::sleep_for(200ms);
  // The next check is an hour away, so a failure must not bring on an immediate retry.
  EXPECT_EQ(servidor_.pedidos_de_manifesto(), 1);
  EXPECT_EQ(log().size(), 1u);
}

TEST_F(Tarefa, PararNoMeioDoDownloadNaoEsperaARede) {
  publicar("0.3.0", chaves_);
  servidor_.segurar();
  // Declared outside the block so the state can be read after the task is gone.
  auto atualizacao = std::make_shared<Atualizacao>();
  {
    TarefaAtualizacao tarefa(atualizacao, instalador_, registrar(), Tempos{0ms, 1h});
    ASSERT_TRUE(ate([&] { return atualizacao->estado().fase == Fase::baixando; }));
  }  // o servidor continua segurando o pacote: só a parada encerra o download
  // Stopping drops the unfinished download and returns from baixando to nada. It isn't a failure,
  // so nothing is logged.
  EXPECT_EQ(atualizacao->estado(), EstadoAtualizacao{});
  EXPECT_TRUE(log().empty()) << log()[0];
}

// The base path is dropped, port 8443 is kept, and 443 disappears because it is the default for
// https.
TEST(Manifesto, EnderecoNaOrigemDoServico) {
  EXPECT_EQ(endereco_do_manifesto("https://api.exemplo.com/"), "https://api.exemplo.com/download/latest.json");
  EXPECT_EQ(endereco_do_manifesto("https://localhost:8443/"), "https://localhost:8443/download/latest.json");
  EXPECT_EQ(endereco_do_manifesto("https://api.exemplo.com:443/base/"), "https://api.exemplo.com/download/latest.json");
}

// Um instalador que só anota o que lhe pedem.
class InstaladorAnotado : public Instalador {
 public:
  // Success with an empty optional means the search worked and found no new version, which is
  // different from an error.
  Resultado<std::optional<Lancamento>> procurar(std::stop_token) override { return std::optional<Lancamento>{}; }
  Resultado<std::vector<std::uint8_t>> baixar(const Lancamento&, std::stop_token) override {
    return std::vector<std::uint8_t>{};
  }
  Resultado<void> instalar(std::span<const std::uint8_t> pacote) override {
    // The span is a view of someone else's bytes, so they are copied. The attempt is recorded
    // before the failure is decided, so refused installations count too.
    instalados.emplace_back(pacote.begin(), pacote.end());
    if (falhar_instalacao) return falha("ATUALIZACAO", "sem permissão");
    return {};
  }
  // The result is an error and not a Resultado, since a restart that works replaces the process
  // and has nothing to return to.
  Erro reiniciar() override {
    ++reinicios;
    return Erro{0, "ATUALIZACAO", "exec recusado"};
  }

  bool falhar_instalacao = false;
  std::vector<std::string> instalados;
  int reinicios = 0;
};

// The two commands are called through a real Despachante, with the installer replaced by one that
// records its calls.
class Comandos : public ::testing::Test {
 protected:
  void SetUp() override {
    registrar_comandos_atualizacao(despachante_, atualizacao_, instalador_, [this](const std::string& l) {
      log_.push_back(l);
    });
  }

  std::string chamar(const std::string& comando) {
    // This text survives if the callback hasn't run by the time despachar returns, so a command
    // left without an answer fails its comparison.
    std::string saida = "sem resposta";
    Chamador chamador{"main", [] { return std::optional<std::string>("marlune://localhost/index.html"); }};
    despachante_.despachar(comando, "{}", chamador, [&](Resposta r) {
      // A refusal gets a prefix, so it can't be mistaken for a value.
      saida = r.tipo == Resposta::Tipo::recusa ? "recusa: " + r.texto : r.valor.dump();
    });
    return saida;
  }

  // Members are built in declaration order, and the dispatcher below receives this executor in its
  // constructor.
  Executor executor_{1};
  Despachante despachante_{{"atualizacao_status", "atualizacao_reiniciar"}, executor_};
  std::shared_ptr<Atualizacao> atualizacao_ = std::make_shared<Atualizacao>();
  std::shared_ptr<InstaladorAnotado> instalador_ = std::make_shared<InstaladorAnotado>();
  std::vector<std::string> log_;
};

TEST_F(Comandos, StatusNasTresFormas) {
  EXPECT_EQ(chamar("atualizacao_status"), R"({"estado":"nada"})");
  atualizacao_->definir({Fase::baixando, "0.3.0"});
  EXPECT_EQ(chamar("atualizacao_status"), R"({"estado":"baixando","versao":"0.3.0"})");
  atualizacao_->definir({Fase::pronta, "0.3.0"});
  EXPECT_EQ(chamar("atualizacao_status"), R"({"estado":"pronta","versao":"0.3.0"})");
}

TEST_F(Comandos, ReiniciarSemVersaoProntaNaoFazNada) {
  for (auto estado : {EstadoAtualizacao{}, EstadoAtualizacao{Fase::baixando, "0.3.0"}}) {
    atualizacao_->definir(estado);
    // The package is stored although the state isn't pronta, to show that the state decides and a
    // filled slot isn't enough.
    atualizacao_->guardar(Pendente{{"0.3.0", "u", "s"}, {1, 2, 3}});
    EXPECT_EQ(chamar("atualizacao_reiniciar"), "null");
    EXPECT_TRUE(instalador_->instalados.empty());
    EXPECT_EQ(instalador_->reinicios, 0);
    // Taking the package also empties the slot for the next round.
    EXPECT_TRUE(atualizacao_->retirar()) << "o pacote guardado não é tocado";
  }
  EXPECT_TRUE(log_.empty());
}

TEST_F(Comandos, ReiniciarComVersaoProntaInstalaERecomeca) {
  // The package goes in before the state says pronta, so the state isn't announced without
  // something to install.
  atualizacao_->guardar(Pendente{{"0.3.0", "u", "s"}, {'p', 'k'}});
  atualizacao_->definir({Fase::pronta, "0.3.0"});
  // O reinício de mentira falha, e a página recebe null em vez de ficar sem resposta.
  EXPECT_EQ(chamar("atualizacao_reiniciar"), "null");
  EXPECT_EQ(instalador_->instalados, std::vector<std::string>{"pk"});
  EXPECT_EQ(instalador_->reinicios, 1);
  // The package left the slot when it was installed, even though the restart then failed.
  EXPECT_FALSE(atualizacao_->retirar());
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], "[marlune] atualização: falha ao reiniciar: exec recusado");

  // Com o espaço já vazio, só reinicia; com a instalação falhando, anota e reinicia igual.
  log_.clear();
  // The state is still pronta but the slot is empty, so the installed count stays at 1 while the
  // restarts go from 1 to 2.
  EXPECT_EQ(chamar("atualizacao_reiniciar"), "null");
  EXPECT_EQ(instalador_->instalados.size(), 1u);
  EXPECT_EQ(instalador_->reinicios, 2);
  instalador_->falhar_instalacao = true;
  atualizacao_->guardar(Pendente{{"0.3.0", "u", "s"}, {'p'}});
  log_.clear();
  EXPECT_EQ(chamar("atualizacao_reiniciar"), "null");
  EXPECT_EQ(instalador_->reinicios, 3);
  // One line for the installation and one for the restart, in that order: a failed installation
  // doesn't cancel the restart.
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0], "[marlune] atualização: falha ao instalar: sem permissão");
}

TEST_F(Comandos, SemInstaladorTudoFicaEmNada) {
  Despachante d{{"atualizacao_status", "atualizacao_reiniciar"}, executor_};
  auto a = std::make_shared<Atualizacao>();
  registrar_comandos_atualizacao(d, a, nullptr);
  // Even a state forced to pronta must not matter here, because there is no installer to act on
  // it.
  a->definir({Fase::pronta, "9.9.9"});
  std::string saida;
  Chamador chamador{"main", [] { return std::optional<std::string>("marlune://localhost/"); }};
  d.despachar("atualizacao_reiniciar", "{}", chamador, [&](Resposta r) { saida = r.valor.dump(); });
  // Both commands stay registered without an installer, so the page gets null instead of an
  // unknown command error.
  EXPECT_EQ(saida, "null");
  // With nothing to search or download with, no task is created.
  EXPECT_EQ(iniciar_tarefa_atualizacao(a, nullptr), nullptr);
}

}  // namespace
