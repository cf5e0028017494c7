/*
 * Checks the web files built into the program and the steps that serve them to the window.
 * caminho_pedido turns a requested address into a path, or nothing if the address is outside the
 * app's origin; abrir finds the file for a path; responder_do_app wraps it in a status, headers
 * and body, or a 404.
 */
#include "shell/embutidos.hpp"
#include "shell/servir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace marlune::embutidos {
namespace {

TEST(Embutidos, ServeOArquivoIgualAoDaPastaWeb) {
  auto index = abrir("/index.html");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->tipo, "text/html; charset=utf-8");
  // Binary mode keeps line endings as they are on disk; without it, Windows would convert them and
  // the comparison could fail on identical files.
  std::ifstream f(std::string(MARLUNE_WEB_DIR) + "/index.html", std::ios::binary);
  std::string original{std::istreambuf_iterator<char>(f), {}};
  EXPECT_EQ(index->dados, original);
}

TEST(Embutidos, FontesEIconesVemDoBuild) {
  for (auto caminho : {"/fonts/onest-latin.woff2", "/fonts/ibm-plex-mono-500-latin-ext.woff2", "/fonts/phosphor.woff2"}) {
    auto a = abrir(caminho);
    ASSERT_TRUE(a) << caminho;
    EXPECT_EQ(a->tipo, "font/woff2");
    // Every WOFF2 file begins with these four bytes, so this tells a real font from other content
    // under the same name.
    EXPECT_EQ(a->dados.substr(0, 4), "wOF2") << caminho;
  }
  auto css = abrir("/css/phosphor.css");
  ASSERT_TRUE(css);
  // Seen from /css/, this relative address leads to /fonts/phosphor.woff2, the same path opened
  // above.
  EXPECT_NE(css->dados.find("../fonts/phosphor.woff2"), std::string::npos);
  EXPECT_EQ(css->dados.find("Phosphor.ttf"), std::string::npos);
  EXPECT_FALSE(abrir("/nao-existe.js"));
  // Paths need the leading slash; the same file is found with it.
  EXPECT_FALSE(abrir("index.html"));
}

// One row of the table below; an empty caminho means the address must be refused.
struct CasoPedido {
  const char* endereco;
  const OrigemApp& origem;
  std::optional<std::string> caminho;
};

// Os dois sistemas pedem pela mesma tabela; só a origem muda.
TEST(Embutidos, EnderecoDaOrigemViraCaminhoDaTabela) {
  // Query and fragment are cut, an empty path becomes /index.html and .. is resolved. Host case
  // and an explicit port 80 make no difference for http, but another scheme, port or host, or a
  // user before the host, is refused. The host must match whole: marlune.localhost.mal.example
  // only starts like the right one.
  const CasoPedido casos[] = {
      {"marlune://localhost/index.html", ORIGEM_LINUX, "/index.html"},
      {"marlune://localhost/", ORIGEM_LINUX, "/index.html"},
      {"marlune://localhost", ORIGEM_LINUX, "/index.html"},
      {"marlune://localhost/js/views/config-prazos.js?v=1#x", ORIGEM_LINUX, "/js/views/config-prazos.js"},
      {"marlune://outro/index.html", ORIGEM_LINUX, std::nullopt},
      {"http://marlune.localhost/index.html", ORIGEM_LINUX, std::nullopt},
      {"http://marlune.localhost/", ORIGEM_WINDOWS, "/index.html"},
      {"http://marlune.localhost", ORIGEM_WINDOWS, "/index.html"},
      {"http://MARLUNE.localhost:80/css/marlune.css", ORIGEM_WINDOWS, "/css/marlune.css"},
      {"http://marlune.localhost/fonts/phosphor.woff2?x#y", ORIGEM_WINDOWS, "/fonts/phosphor.woff2"},
      {"http://marlune.localhost/js/../index.html", ORIGEM_WINDOWS, "/index.html"},
      {"https://marlune.localhost/index.html", ORIGEM_WINDOWS, std::nullopt},
      {"http://marlune.localhost:8080/index.html", ORIGEM_WINDOWS, std::nullopt},
      {"http://x@marlune.localhost/index.html", ORIGEM_WINDOWS, std::nullopt},
      {"http://mal.localhost/index.html", ORIGEM_WINDOWS, std::nullopt},
      {"http://marlune.localhost.mal.example/index.html", ORIGEM_WINDOWS, std::nullopt},
      {"marlune://localhost/index.html", ORIGEM_WINDOWS, std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(caminho_pedido(c.endereco, c.origem), c.caminho) << c.endereco;
}

TEST(Embutidos, RespostaLevaAPoliticaEOTipo) {
  auto r = responder_do_app("/js/marlune-api.js", "default-src 'self'");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.tipo, "text/javascript; charset=utf-8");
  EXPECT_EQ(r.corpo, abrir("/js/marlune-api.js")->dados);
  // The exact text matters: headers are separated by CRLF, with none after the last.
  EXPECT_EQ(r.cabecalhos_em_texto(),
            "Content-Security-Policy: default-src 'self'\r\nX-Content-Type-Options: nosniff\r\n"
            "Cache-Control: no-cache\r\nContent-Type: text/javascript; charset=utf-8");

  // A missing file still gets the security policy, and its body is plain text, so the path
  // repeated in it is not treated as HTML.
  auto falta = responder_do_app("/nao-existe.js", "default-src 'self'");
  EXPECT_EQ(falta.status, 404);
  EXPECT_EQ(falta.tipo, "text/plain; charset=utf-8");
  EXPECT_EQ(falta.corpo, "Arquivo não encontrado: /nao-existe.js");
  EXPECT_NE(falta.cabecalhos_em_texto().find("Content-Security-Policy: default-src 'self'"), std::string::npos);
}

}  // namespace
}  // namespace marlune::embutidos
