// Contrato do módulo de URLs para quem o usa: campos, origem e porta efetiva.
// A conformidade ampla com o padrão é coberta pelo diferencial contra o Node.
#include <gtest/gtest.h>

#include "url/url.hpp"

namespace {

using marlune::url::analisar;

struct CasoOrigem {
  const char* entrada;
  const char* origem;
  int porta_efetiva;  // -1: nenhuma
};

TEST(Url, OrigemEPortaEfetiva) {
  const CasoOrigem casos[] = {
      {"https://api.example.com/", "https://api.example.com", 443},
      {"https://API.Example.COM:443/x", "https://api.example.com", 443},
      {"https://api.example.com:8443/", "https://api.example.com:8443", 8443},
      {"http://h:80/", "http://h", 80},
      {"http://h:0/", "http://h:0", 0},
      {"https://h:65535", "https://h:65535", 65535},
      {"ws://h/", "ws://h", 80},
      {"wss://h:80/", "wss://h:80", 80},
      {"ftp://h/", "ftp://h", 21},
      {"https://user:senha@h/", "https://h", 443},
      {"https://[::1]:8443/", "https://[::1]:8443", 8443},
      {"https://ÉXAMPLE.com/", "https://xn--xample-9ua.com", 443},
      {"marlune://localhost/index.html", "null", -1},
      {"marlune://localhost:99/", "null", 99},
      {"file:///etc/hosts", "null", -1},
      {"mailto:a@b.c", "null", -1},
  };
  for (const auto& c : casos) {
    auto u = analisar(c.entrada);
    ASSERT_TRUE(u) << c.entrada;
    EXPECT_EQ(u->origem(), c.origem) << c.entrada;
    auto p = u->porta_efetiva();
    EXPECT_EQ(p ? static_cast<int>(*p) : -1, c.porta_efetiva) << c.entrada;
  }
}

TEST(Url, CamposSeparadosEPortaPadraoOmitida) {
  auto u = analisar(" \tHTTPS://us%20er:p@ss@Api.Example.com:443/a/./b/../%2e%2E/c d?q=1 2#f g\n");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->esquema, "https");
  EXPECT_EQ(u->usuario, "us%20er");
  EXPECT_EQ(u->senha, "p%40ss");
  EXPECT_EQ(u->host, "api.example.com");
  EXPECT_FALSE(u->porta);
  EXPECT_EQ(u->caminho, "/c%20d");
  EXPECT_EQ(u->query, "q=1%202");
  EXPECT_EQ(u->fragmento, "f%20g");
  EXPECT_TRUE(u->especial());
  EXPECT_EQ(u->href(), "https://us%20er:p%40ss@api.example.com/c%20d?q=1%202#f%20g");
}

TEST(Url, AusenteEVazioSaoDiferentes) {
  auto sem = analisar("https://h/");
  auto vazios = analisar("https://h/?#");
  ASSERT_TRUE(sem && vazios);
  EXPECT_FALSE(sem->query);
  EXPECT_FALSE(sem->fragmento);
  EXPECT_EQ(vazios->query, "");
  EXPECT_EQ(vazios->fragmento, "");
  EXPECT_EQ(vazios->href(), "https://h/?#");

  auto opaca = analisar("mailto:a@b.c");
  ASSERT_TRUE(opaca);
  EXPECT_FALSE(opaca->host);
  EXPECT_EQ(opaca->caminho, "a@b.c");
}

TEST(Url, Recusas) {
  for (const char* entrada : {"", "api.example.com", "/x", "//h/", "1http://h/", "https://", "https://:443/",
                              "https://h:65536/", "https://h:x/", "https://u@/", "https://a b/", "https://[::1/",
                              "https://1.2.3.256/", "https://xn--abc.com/", "https://%C3.com/", "http://h\x01/"}) {
    EXPECT_FALSE(analisar(entrada)) << entrada;
  }
  EXPECT_FALSE(analisar(std::string_view("https://a\0b.com/", 16)));
}

// Bytes que não formam UTF-8 chegam como U+FFFD, como no texto de uma página;
// no host, isso invalida a URL.
TEST(Url, Utf8MalFormado) {
  auto u = analisar("https://h/a\xFF" "b?\xC3#\xED\xA0\x80");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->caminho, "/a%EF%BF%BDb");
  EXPECT_EQ(u->query, "%EF%BF%BD");
  EXPECT_EQ(u->fragmento, "%EF%BF%BD%EF%BF%BD%EF%BF%BD");
  EXPECT_FALSE(analisar("https://h\xFF.com/"));
  EXPECT_FALSE(analisar("https://h%FF.com/"));
}

TEST(Url, PortaPadrao) {
  EXPECT_EQ(marlune::url::porta_padrao("https"), 443);
  EXPECT_EQ(marlune::url::porta_padrao("http"), 80);
  EXPECT_FALSE(marlune::url::porta_padrao("file"));
  EXPECT_FALSE(marlune::url::porta_padrao("marlune"));
}

}  // namespace
