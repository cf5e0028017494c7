// Opções que mudam o que o serviço expõe: produção sem entrada de desenvolvimento, pasta de atualizações.
#include "cliente_teste.hpp"

namespace teste {
namespace {

class Producao : public ServicoTeste {
  void ajustar(servico::Opcoes& o) override { o.producao = true; }
};

TEST_F(Producao, SemEntradaDeDesenvolvimento) {
  Resp r = chamar("POST", "/api/dev/entrar", {{"email", "lia.moreira@empresa.example"}, {"cliente", "desktop"}});
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body["error"]["message"], "Indisponível");
  // The same address still gets 200 from the code route, so the 404 above belongs to the
  // development login and not to a service that refuses all calls.
  EXPECT_EQ(chamar("POST", "/api/auth/codigo", {{"email", "lia.moreira@empresa.example"}}).status, 200);
}

class Atualizacoes : public ServicoTeste {
 protected:
  void ajustar(servico::Opcoes& o) override {
    pasta_ = o.dados / "pacotes";
    std::filesystem::create_directories(pasta_);
    std::ofstream(pasta_ / "latest.json") << R"({"versao":"0.3.0"})";
    // fora.txt sits one level above the served folder, so a path that climbs out by a single step
    // names a file that exists; a 404 for it cannot be put down to a missing file.
    std::ofstream(o.dados / "fora.txt") << "não sai daqui";
    o.atualizacoes = pasta_;
  }
  std::filesystem::path pasta_;
};

TEST_F(Atualizacoes, ServeSoOQueEstaNaPasta) {
  auto r = cli_->Get("/download/latest.json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(json::parse(r->body)["versao"], "0.3.0");
  // Three spellings of the same climb (encoded slash, plain, encoded dot), then a name that is not
  // in the folder, then an empty name.
  for (const char* caminho : {"/download/..%2Ffora.txt", "/download/../fora.txt", "/download/.%2E/fora.txt",
                              "/download/marlune.db", "/download/"}) {
    auto x = cli_->Get(caminho);
    ASSERT_TRUE(x) << caminho;
    EXPECT_EQ(x->status, 404) << caminho;
    EXPECT_EQ(x->body.find("não sai daqui"), std::string::npos) << caminho;
  }
}

}  // namespace
}  // namespace teste
