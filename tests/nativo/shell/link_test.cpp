#include "shell/link.hpp"

#include <gtest/gtest.h>

namespace marlune {
namespace {

Enderecos enderecos() {
  return Enderecos{*conferir_endereco_base("https://marlune.empresa.example/"),
                   *conferir_endereco_base("https://vandro.empresa.example/"), "https://marlune.empresa.example"};
}

struct CasoLink {
  const char* nome;
  std::string texto;
  bool aberto;
};

TEST(AbrirLink, RegraDeEnderecos) {
  const std::string v = "https://vandro.empresa.example";
  const std::string m = "https://marlune.empresa.example";
  const CasoLink casos[] = {
      {"vandro raiz", v + "/", true},
      {"vandro raiz sem barra", v, true},
      {"vandro tarefa", v + "/issue/OPS-12", true},
      {"vandro tarefa minúscula", v + "/issue/ops-12", true},
      {"vandro tarefa com fragmento", v + "/issue/OPS-12#c1", true},
      {"12 letras e 9 dígitos", v + "/issue/ABCDEFGHIJKL-123456789", true},
      {"dez dígitos", v + "/issue/ABCDEFGHIJKL-1234567890", false},
      {"13 letras", v + "/issue/ABCDEFGHIJKLM-1", false},
      {"barra final", v + "/issue/OPS-12/", false},
      {"sem traço", v + "/issue/OPS12", false},
      {"com query", v + "/issue/OPS-12?x=1", false},
      {"raiz com query", v + "/?x", false},
      {"prefixo vazio", v + "/issue/-12", false},
      {"dois traços", v + "/issue/OPS-1-2", false},
      {"letra não ASCII", v + "/issue/OPSÉ-12", false},
      {"outro caminho", v + "/projects/OPS", false},
      {"vandro por http", "http://vandro.empresa.example/", false},
      {"marlune qualquer caminho", m + "/pedidos/PED-1?x=1#y", true},
      {"marlune porta padrão explícita", "https://marlune.empresa.example:443/a", true},
      {"marlune outra porta", "https://marlune.empresa.example:8443/a", false},
      {"marlune por http", "http://marlune.empresa.example/pedidos", false},
      {"usuário antes do host", "https://joao@marlune.empresa.example/", false},
      {"usuário e senha", "https://a:b@marlune.empresa.example/", false},
      {"barra invertida", "https://marlune.empresa.example\\@mal.example/", false},
      {"outro host", "https://mal.example/", false},
      {"espaço no fim", m + "/ ", false},
      {"espaço no começo", " " + m + "/", false},
      {"quebra de linha", m + "/\n", false},
      {"tab", m + "/\tx", false},
      {"DEL", m + "/\x7f", false},
      {"sem ://", "mailto:a@b.example", false},
      {"javascript", "javascript://marlune.empresa.example/%0aalert(1)", false},
      {"esquema relativo", "//marlune.empresa.example/", false},
  };
  auto e = enderecos();
  for (const auto& c : casos) {
    auto r = conferir_link(c.texto, e);
    EXPECT_EQ(r.has_value(), c.aberto) << c.nome << ": " << c.texto;
    if (!r) {
      EXPECT_EQ(r.error(), link_negado()) << c.nome;
    }
  }
}

TEST(AbrirLink, LimiteDeTamanhoEmBytes) {
  auto e = enderecos();
  const std::string base = "https://marlune.empresa.example/";
  std::string exato = base + std::string(link_tamanho_maximo - base.size(), 'a');
  ASSERT_EQ(exato.size(), 2048u);
  EXPECT_TRUE(conferir_link(exato, e));
  EXPECT_FALSE(conferir_link(exato + "a", e));
  // Bytes não ASCII contam pelo tamanho em UTF-8.
  std::string com_acento = base + std::string(link_tamanho_maximo - base.size() - 1, 'a') + "é";
  EXPECT_FALSE(conferir_link(com_acento, e));
}

TEST(AbrirLink, DevolveAFormaNormalizada) {
  auto e = enderecos();
  auto r = conferir_link("https://MARLUNE.empresa.example:443/a/../b c", e);
  EXPECT_FALSE(r);  // o espaço já recusa
  auto n = conferir_link("https://MARLUNE.empresa.example:443/a/../pedidos/é", e);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, "https://marlune.empresa.example/pedidos/%C3%A9");
}

}  // namespace
}  // namespace marlune
