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

TEST(Portao, SoAJanelaMainNaOrigemDoAplicativo) {
  const CasoPortao casos[] = {
      {"página do app", "main", "marlune://localhost/index.html", true},
      {"página do app com hash", "main", "marlune://localhost/index.html#/pedidos?x=1", true},
      {"host em maiúsculas", "main", "marlune://LOCALHOST/index.html", false},
      {"outra janela", "outra", "marlune://localhost/index.html", false},
      {"rótulo vazio", "", "marlune://localhost/index.html", false},
      {"outro host no esquema", "main", "marlune://mal.example/index.html", false},
      {"porta no esquema", "main", "marlune://localhost:1/index.html", false},
      {"usuário no esquema", "main", "marlune://x@localhost/index.html", false},
      {"página da web", "main", "https://mal.example/", false},
      {"localhost por http", "main", "http://localhost/index.html", false},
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

}  // namespace
}  // namespace marlune
