// Troca de verdade: uma cópia do programa-alvo numa pasta temporária acha a
// versão nova no serviço de desenvolvimento, é substituída e recomeça como ela,
// com os mesmos argumentos.
#include "apoio.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = apoio::fs;

// The program under test runs as a real process from app_, which holds nothing else. Keys,
// certificate and captured output stay outside that folder, so any file left behind by the swap
// shows up in arquivos_da_pasta.
class Reinicio : public ::testing::Test {
 protected:
  void SetUp() override {
    chaves_ = apoio::criar_chaves(pasta_.caminho(), "oficial");
    app_ = pasta_.caminho() / "app";
    fs::create_directories(app_);
    alvo_ = app_ / "alvo";
    fs::copy_file(ALVO_V1, alvo_);
    // These bits add up to 0750: 0700 for the owner, 0040 and 0010 for the group. The swap must
    // carry them over to the new file.
    fs::permissions(alvo_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }

  // Roda o alvo com argumentos que o reinício tem que repetir; devolve a saída.
  std::string rodar() {
    auto ca = pasta_.caminho() / "ca.pem";
    apoio::gravar_arquivo(ca, servico_.ca_pem());
    // This is the shell form, with quotes that keep 'com espaço' as one argument.
    args_ = servico_.base() + "/download/latest.json " + ca.string() + " " + chaves_.publica_base64() +
            " extra 'com espaço'";
    auto saida = pasta_.caminho() / "saida.txt";
    erros_ = pasta_.caminho() / "erros.txt";
    // Removing ALVO_REINICIOU keeps a value inherited from the test runner out of the first run.
    // The restarted program writes to the same redirected files, so the output holds both runs in
    // order.
    int r = std::system(("env -u ALVO_REINICIOU '" + alvo_.string() + "' " + args_ + " >'" + saida.string() +
                         "' 2>'" + erros_.string() + "'")
                            .c_str());
    // GoogleTest's ASSERT macros need a void function, and this one returns the output.
    EXPECT_EQ(r, 0) << apoio::ler_arquivo(erros_);
    // Now the form the program prints, without the shell quotes. Tests have to call rodar() before
    // building their expected text from args_.
    args_ = servico_.base() + "/download/latest.json " + ca.string() + " " + chaves_.publica_base64() +
            " extra com espaço";
    return apoio::ler_arquivo(saida);
  }

  unsigned modo() {
    // Zeroed first, so a failed stat yields mode 0 and the comparison fails.
    struct stat s {};
    ::stat(alvo_.c_str(), &s);
    // The mask drops the file type bits and keeps the permissions.
    return s.st_mode & 07777;
  }

  std::vector<std::string> arquivos_da_pasta() {
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(app_)) nomes.push_back(e.path().filename().string());
    return nomes;
  }

  apoio::PastaTemporaria pasta_;
  apoio::ServicoDeDesenvolvimento servico_;
  apoio::Chaves chaves_;
  fs::path app_, alvo_, erros_;
  std::string args_;
};

TEST_F(Reinicio, TrocaOExecutavelERecomecaComoAVersaoNova) {
  apoio::empacotar(chaves_, ALVO_V2, "0.3.0", servico_.base() + "/download", servico_.atualizacoes());

  auto texto = rodar();
  // The first run is 0.2.1 and reaches pronta. The second is already 0.3.0, so the same manifest
  // offers it nothing newer and it ends in nada.
  EXPECT_EQ(texto, "versao=0.2.1 " + args_ +
                       "\n"
                       "estado={\"estado\":\"pronta\",\"versao\":\"0.3.0\"}\n"
                       "versao=0.3.0 " +
                       args_ +
                       "\n"
                       "estado={\"estado\":\"nada\"}\n");
  EXPECT_EQ(apoio::ler_arquivo(alvo_), apoio::ler_arquivo(ALVO_V2));
  EXPECT_EQ(modo(), 0750u);
  EXPECT_EQ(arquivos_da_pasta(), std::vector<std::string>{"alvo"});
  EXPECT_EQ(apoio::ler_arquivo(erros_), "");
}

TEST_F(Reinicio, PacoteQueNaoInstalaRecomecaSemTroca) {
  // Assinado direito, mas sem o executável dentro.
  auto conteudo = pasta_.caminho() / "c";
  fs::create_directories(conteudo);
  apoio::gravar_arquivo(conteudo / "outro", "x");
  auto pacote = servico_.atualizacoes() / "p.tar.gz";
  apoio::rodar("tar -czf '" + pacote.string() + "' -C '" + conteudo.string() + "' outro");
  // The trusted comment is written by hand with the version and platform the manifest claims, so
  // the package passes those checks and fails when it is opened.
  auto assinatura = apoio::assinar(chaves_, pacote, false, "marlune 0.3.0 linux-" MARLUNE_ARCH " p.tar.gz");
  apoio::gravar_arquivo(servico_.atualizacoes() / "latest.json",
                        R"({"version":"0.3.0","url":")" + servico_.base() + R"(/download/p.tar.gz","signature":")" +
                            assinatura + "\"}");

  auto texto = rodar();
  auto pronta = "estado={\"estado\":\"pronta\",\"versao\":\"0.3.0\"}\n";
  // After the failed installation the old program starts again, downloads the same version and
  // stops at pronta without a further restart.
  EXPECT_EQ(texto, "versao=0.2.1 " + args_ + "\n" + pronta + "versao=0.2.1 " + args_ + "\n" + pronta);
  EXPECT_EQ(apoio::ler_arquivo(erros_),
            "[marlune] atualização: falha ao instalar: pacote inválido: sem o arquivo \"marlune/bin/marlune\"\n");
  EXPECT_EQ(apoio::ler_arquivo(alvo_), apoio::ler_arquivo(ALVO_V1));
  EXPECT_EQ(arquivos_da_pasta(), std::vector<std::string>{"alvo"});
}

TEST_F(Reinicio, SemVersaoNovaOReinicioResponde) {
  // The contents are ALVO_V2 but the published version equals the running one, and the version
  // decides.
  apoio::empacotar(chaves_, ALVO_V2, "0.2.1", servico_.base() + "/download", servico_.atualizacoes());

  auto texto = rodar();
  // One run appears, and the restart request is answered with null.
  EXPECT_EQ(texto, "versao=0.2.1 " + args_ + "\nestado={\"estado\":\"nada\"}\nresposta=null\n");
  EXPECT_EQ(apoio::ler_arquivo(alvo_), apoio::ler_arquivo(ALVO_V1));
}

}  // namespace
