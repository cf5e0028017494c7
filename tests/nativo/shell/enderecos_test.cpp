#include "rede/enderecos.hpp"

#include <gtest/gtest.h>

namespace marlune {
namespace {

struct CasoEndereco {
  const char* nome;
  const char* texto;
  bool aceito;
};

TEST(EnderecoBase, AceitaSoHttpsNaRaizSemCredenciais) {
  const CasoEndereco casos[] = {
      {"raiz com barra", "https://api.empresa.example/", true},
      {"sem barra final", "https://api.empresa.example", true},
      {"porta explícita", "https://localhost:8443/", true},
      {"maiúsculas no host", "https://API.Empresa.Example/", true},
      {"com caminho", "https://api.empresa.example/api", false},
      {"com query", "https://api.empresa.example/?x=1", false},
      {"query vazia", "https://api.empresa.example/?", false},
      {"com fragmento", "https://api.empresa.example/#a", false},
      {"usuário", "https://joao@api.empresa.example/", false},
      {"usuário e senha", "https://joao:x@api.empresa.example/", false},
      {"arroba vazio", "https://@api.empresa.example/", false},
      {"http", "http://api.empresa.example/", false},
      {"barra invertida", "https://api.empresa.example\\x/", false},
      {"sem esquema", "api.empresa.example", false},
      {"autoridade vazia", "https:///x", false},
      {"outro esquema", "ftp://api.empresa.example/", false},
      {"vazio", "", false},
      {"lixo", "https://exa mple.com/", false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(conferir_endereco_base(c.texto).has_value(), c.aceito) << c.nome << ": " << c.texto;
  }
}

TEST(EnderecoBase, NormalizaEOrigemOmitePortaPadrao) {
  auto u = conferir_endereco_base("https://API.Empresa.Example:443");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->href(), "https://api.empresa.example/");
  EXPECT_EQ(u->origem(), "https://api.empresa.example");
  EXPECT_EQ(sem_barra_final(u->href()), "https://api.empresa.example");
  auto local = conferir_endereco_base("https://localhost:8443/");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->origem(), "https://localhost:8443");
}

}  // namespace
}  // namespace marlune
