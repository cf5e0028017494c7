#include "shell/comandos.hpp"

#include <gtest/gtest.h>

namespace marlune {
namespace {

struct CasoPortao {
  const char* nome;
  const char* janela;
  std::optional<std::string> endereco;
  bool admitido;
};

// Os endereços da página vêm da origem deste build (marlune://localhost no
// Linux, http://marlune.localhost no Windows).
TEST(Portao, SoAJanelaMainNaOrigemDoAplicativo) {
  const std::string app = ORIGEM_DO_APP.texto();
  const CasoPortao casos[] = {
      {"página do app", "main", app + "/index.html", true},
      {"página do app com hash", "main", app + "/index.html#/pedidos?x=1", true},
      {"outra janela", "outra", app + "/index.html", false},
      {"rótulo vazio", "", app + "/index.html", false},
      {"página da web", "main", "https://mal.example/", false},
      {"about:blank", "main", "about:blank", false},
      {"sem endereço", "main", std::nullopt, false},
      {"lixo", "main", "::::", false},
  };
  for (const auto& c : casos) {
    Chamador chamador{c.janela, [&c] { return c.endereco; }};
    auto r = portao(chamador);
    EXPECT_EQ(r.has_value(), c.admitido) << c.nome;
    if (!r) {
      EXPECT_EQ(r.error().code, "JANELA_NEGADA");
      EXPECT_EQ(r.error().message, "Comando disponível só na janela do aplicativo");
      EXPECT_EQ(r.error().status, 0);
    }
  }
}

struct CasoOrigem {
  const char* nome;
  const char* endereco;
  bool linux, windows;
};

TEST(Portao, OrigemDoAplicativoEmCadaSistema) {
  const CasoOrigem casos[] = {
      {"esquema privado", "marlune://localhost/index.html", true, false},
      {"host em maiúsculas no esquema", "marlune://LOCALHOST/index.html", false, false},
      {"outro host no esquema", "marlune://mal.example/index.html", false, false},
      {"porta no esquema", "marlune://localhost:1/index.html", false, false},
      {"usuário no esquema", "marlune://x@localhost/index.html", false, false},
      {"localhost por http", "http://localhost/index.html", false, false},
      {"host reservado", "http://marlune.localhost/index.html", false, true},
      {"host reservado em maiúsculas", "http://Marlune.LOCALHOST/", false, true},
      {"host reservado por https", "https://marlune.localhost/index.html", false, false},
      {"host reservado com porta", "http://marlune.localhost:81/", false, false},
      {"host reservado com senha", "http://a:b@marlune.localhost/", false, false},
      {"outro host sob .localhost", "http://outro.localhost/", false, false},
      {"host reservado como sufixo", "http://x.marlune.localhost/", false, false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(na_origem_do_app(c.endereco, ORIGEM_LINUX), c.linux) << c.nome;
    EXPECT_EQ(na_origem_do_app(c.endereco, ORIGEM_WINDOWS), c.windows) << c.nome;
  }
}

}  // namespace
}  // namespace marlune
