#include "shell/embutidos.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace marlune::embutidos {
namespace {

TEST(Embutidos, ServeOArquivoIgualAoDaPastaWeb) {
  auto index = abrir("/index.html");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->tipo, "text/html; charset=utf-8");
  std::ifstream f(std::string(MARLUNE_WEB_DIR) + "/index.html", std::ios::binary);
  std::string original{std::istreambuf_iterator<char>(f), {}};
  EXPECT_EQ(index->dados, original);
}

TEST(Embutidos, FontesEIconesVemDoBuild) {
  for (auto caminho : {"/fonts/onest-latin.woff2", "/fonts/ibm-plex-mono-500-latin-ext.woff2", "/fonts/phosphor.woff2"}) {
    auto a = abrir(caminho);
    ASSERT_TRUE(a) << caminho;
    EXPECT_EQ(a->tipo, "font/woff2");
    EXPECT_EQ(a->dados.substr(0, 4), "wOF2") << caminho;
  }
  auto css = abrir("/css/phosphor.css");
  ASSERT_TRUE(css);
  EXPECT_NE(css->dados.find("../fonts/phosphor.woff2"), std::string::npos);
  EXPECT_EQ(css->dados.find("Phosphor.ttf"), std::string::npos);
  EXPECT_FALSE(abrir("/nao-existe.js"));
  EXPECT_FALSE(abrir("index.html"));
}

}  // namespace
}  // namespace marlune::embutidos
