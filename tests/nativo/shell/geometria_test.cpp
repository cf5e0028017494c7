#include "shell/geometria.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace marlune {
namespace {

// Monitores de uma mesa comum: o principal com a barra de tarefas embaixo e um
// secundário à esquerda, em coordenadas negativas e um pouco mais baixo.
const Retangulo PRINCIPAL{0, 0, 1920, 1040};
const Retangulo ESQUERDA{-1280, 0, 1280, 984};
const Retangulo DIREITA{1920, 0, 1920, 1040};
const Tamanho MINIMO{960, 640};
const Tamanho PADRAO{1440, 900};

GeometriaSalva em(int x, int y, int largura, int altura, bool maximizada = false) {
  return GeometriaSalva{{largura, altura}, Ponto{x, y}, maximizada};
}

GeometriaSalva so_tamanho(int largura, int altura) { return GeometriaSalva{{largura, altura}, std::nullopt, false}; }

struct CasoPosicao {
  const char* nome;
  std::optional<GeometriaSalva> salva;
  std::vector<Retangulo> areas;
  Retangulo esperado;
  bool posicao_salva;
};

TEST(Geometria, VoltaInteiraParaUmMonitorQueExiste) {
  const CasoPosicao casos[] = {
      {"sem nada salvo: padrão centrado na principal", std::nullopt, {PRINCIPAL, ESQUERDA}, {240, 70, 1440, 900}, false},
      {"sem nada salvo, a principal vem primeiro mesmo à esquerda", std::nullopt, {ESQUERDA, PRINCIPAL},
       {-1280, 42, 1280, 900}, false},
      {"sem nada salvo e tela pequena: encolhe até a área", std::nullopt, {{0, 0, 1280, 720}}, {0, 0, 1280, 720}, false},
      {"dentro da principal fica onde estava", em(100, 50, 1100, 700), {PRINCIPAL}, {100, 50, 1100, 700}, true},
      {"monitor que sumiu à direita: entra pela borda", em(5000, 100, 1100, 700), {PRINCIPAL}, {820, 100, 1100, 700},
       true},
      {"monitor que sumiu: vai para o mais próximo", em(5000, 100, 1100, 700), {PRINCIPAL, DIREITA},
       {2740, 100, 1100, 700}, true},
      {"metade para fora à direita", em(1500, 200, 1100, 700), {PRINCIPAL}, {820, 200, 1100, 700}, true},
      {"barra de título acima da tela", em(300, -300, 1100, 700), {PRINCIPAL}, {300, 0, 1100, 700}, true},
      {"embaixo da barra de tarefas", em(300, 900, 1100, 700), {PRINCIPAL}, {300, 340, 1100, 700}, true},
      {"maior que a área livre: encolhe até ela", em(0, 0, 2500, 1400), {PRINCIPAL}, {0, 0, 1920, 1040}, true},
      {"no secundário à esquerda, coordenadas negativas", em(-1200, 100, 1100, 700), {PRINCIPAL, ESQUERDA},
       {-1200, 100, 1100, 700}, true},
      {"entre os dois, mais no da esquerda", em(-600, 100, 1100, 700), {PRINCIPAL, ESQUERDA}, {-1100, 100, 1100, 700},
       true},
      {"entre os dois, mais no principal", em(-400, 100, 1100, 700), {PRINCIPAL, ESQUERDA}, {0, 100, 1100, 700}, true},
      {"o da esquerda foi desligado", em(-1200, 100, 1100, 700), {PRINCIPAL}, {0, 100, 1100, 700}, true},
      {"mais alto que o secundário", em(-1200, 100, 1100, 1000), {PRINCIPAL, ESQUERDA}, {-1200, 0, 1100, 984}, true},
      {"abaixo do mínimo: cresce até ele", em(100, 100, 400, 300), {PRINCIPAL}, {100, 100, 960, 640}, true},
      {"mínimo maior que o monitor: o mínimo vence, no canto", em(50, 50, 1100, 700), {{0, 0, 800, 600}},
       {0, 0, 960, 640}, true},
      {"só o tamanho (Wayland), maior que a principal", so_tamanho(2500, 1400), {PRINCIPAL, ESQUERDA},
       {0, 0, 1920, 1040}, false},
      {"só o tamanho (Wayland), que cabe", so_tamanho(1100, 700), {PRINCIPAL}, {410, 170, 1100, 700}, false},
      {"monitor de área vazia não conta", em(5000, 100, 1100, 700), {{3000, 0, 0, 0}, PRINCIPAL},
       {820, 100, 1100, 700}, true},
      {"sem monitor conhecido: só o mínimo", em(10, 20, 400, 300), {}, {10, 20, 960, 640}, true},
  };
  for (const auto& c : casos) {
    auto p = posicionar(c.salva, c.areas, MINIMO, PADRAO);
    EXPECT_EQ(p.retangulo, c.esperado) << c.nome << ": " << p.retangulo.x << "," << p.retangulo.y << " "
                                       << p.retangulo.largura << "x" << p.retangulo.altura;
    EXPECT_EQ(p.posicao_salva, c.posicao_salva) << c.nome;
    EXPECT_FALSE(p.maximizada) << c.nome;
  }
}

TEST(Geometria, MaximizadaVoltaMaximizadaSobreORetanguloNormalConferido) {
  auto p = posicionar(em(5000, 100, 1100, 700, true), {PRINCIPAL}, MINIMO, PADRAO);
  EXPECT_TRUE(p.maximizada);
  EXPECT_EQ(p.retangulo, (Retangulo{820, 100, 1100, 700}));
  EXPECT_FALSE(posicionar(std::nullopt, {PRINCIPAL}, MINIMO, PADRAO).maximizada);
}

struct CasoLeitura {
  const char* nome;
  std::string texto;
  std::optional<GeometriaSalva> esperado;
  const char* motivo = "";  // um trecho da mensagem, quando falha
};

TEST(Geometria, LeSoOQueEscreveu) {
  const std::string grande = R"({"versao":1,"largura":1100,"altura":700,"maximizada":false,"x":1,"y":2,"nota":")" +
                             std::string(5000, 'a') + "\"}";
  const CasoLeitura casos[] = {
      {"completo", R"({"versao":1,"largura":1100,"altura":700,"x":-1200,"y":40,"maximizada":false})",
       em(-1200, 40, 1100, 700)},
      {"maximizada", R"({"versao":1,"largura":1100,"altura":700,"x":0,"y":0,"maximizada":true})",
       em(0, 0, 1100, 700, true)},
      {"sem posição (Wayland)", R"({"versao":1,"largura":1100,"altura":700,"maximizada":false})",
       so_tamanho(1100, 700)},
      {"campo a mais é ignorado", R"({"versao":1,"largura":1100,"altura":700,"maximizada":false,"tema":"x"})",
       so_tamanho(1100, 700)},
      {"vazio", "", std::nullopt, "não é JSON"},
      {"lixo", "\x01\xff\xfe janela=grande", std::nullopt, "não é JSON"},
      {"cortado no meio", R"({"versao":1,"largura":1100,"alt)", std::nullopt, "não é JSON"},
      {"lista", "[1100,700]", std::nullopt, "não é um objeto"},
      {"número solto", "1100", std::nullopt, "não é um objeto"},
      {"sem versão", R"({"largura":1100,"altura":700,"maximizada":false})", std::nullopt, "\"versao\""},
      {"versão futura", R"({"versao":2,"largura":1100,"altura":700,"maximizada":false})", std::nullopt,
       "versão 2"},
      {"sem largura", R"({"versao":1,"altura":700,"maximizada":false})", std::nullopt, "falta o campo \"largura\""},
      {"sem maximizada", R"({"versao":1,"largura":1100,"altura":700})", std::nullopt,
       "falta o campo \"maximizada\""},
      {"só x", R"({"versao":1,"largura":1100,"altura":700,"x":5,"maximizada":false})", std::nullopt, "juntos"},
      {"largura em texto", R"({"versao":1,"largura":"1100","altura":700,"maximizada":false})", std::nullopt,
       "não é um número inteiro"},
      {"largura fracionária", R"({"versao":1,"largura":1100.5,"altura":700,"maximizada":false})", std::nullopt,
       "não é um número inteiro"},
      {"y nulo", R"({"versao":1,"largura":1100,"altura":700,"x":1,"y":null,"maximizada":false})", std::nullopt,
       "\"y\""},
      {"maximizada em número", R"({"versao":1,"largura":1100,"altura":700,"maximizada":1})", std::nullopt,
       "\"maximizada\""},
      {"largura zero", R"({"versao":1,"largura":0,"altura":700,"maximizada":false})", std::nullopt, "fora da faixa"},
      {"altura negativa", R"({"versao":1,"largura":1100,"altura":-700,"maximizada":false})", std::nullopt,
       "fora da faixa"},
      {"largura enorme", R"({"versao":1,"largura":1000000000000,"altura":700,"maximizada":false})", std::nullopt,
       "fora da faixa"},
      {"largura além de 64 bits", R"({"versao":1,"largura":18446744073709551615,"altura":700,"maximizada":false})",
       std::nullopt, "fora da faixa"},
      {"x muito longe", R"({"versao":1,"largura":1100,"altura":700,"x":-2147483648,"y":0,"maximizada":false})",
       std::nullopt, "fora da faixa"},
      {"número que só cabe em ponto flutuante", R"({"versao":1,"largura":1e400,"altura":700,"maximizada":false})",
       std::nullopt, "não é JSON"},
      {"grande demais", grande, std::nullopt, "grande demais"},
  };
  for (const auto& c : casos) {
    auto r = ler_geometria(c.texto);
    if (c.esperado) {
      ASSERT_TRUE(r.has_value()) << c.nome << ": " << r.error().message;
      EXPECT_EQ(*r, *c.esperado) << c.nome;
    } else {
      ASSERT_FALSE(r.has_value()) << c.nome;
      EXPECT_EQ(r.error().code, "GEOMETRIA") << c.nome;
      EXPECT_NE(r.error().message.find(c.motivo), std::string::npos) << c.nome << ": " << r.error().message;
    }
  }
}

TEST(Geometria, OQueEscreveVoltaIgualEComVersao) {
  for (const auto& g : {em(-1200, 40, 1100, 700, true), so_tamanho(960, 640), em(0, 0, 1, 1)}) {
    const auto texto = escrever_geometria(g);
    EXPECT_NE(texto.find("\"versao\": 1"), std::string::npos) << texto;
    auto lida = ler_geometria(texto);
    ASSERT_TRUE(lida.has_value()) << texto << lida.error().message;
    EXPECT_EQ(*lida, g) << texto;
  }
}

}  // namespace
}  // namespace marlune
