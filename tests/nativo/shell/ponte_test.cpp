#include "shell/ponte.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace marlune {
namespace {

TEST(Ponte, SegredoSorteadoACadaVez) {
  auto a = sortear_segredo();
  auto b = sortear_segredo();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(std::regex_match(*a, std::regex("[0-9a-f]{64}"))) << *a;
  EXPECT_NE(*a, *b);
}

TEST(Ponte, SegredoConfereSoIgualEInteiro) {
  const std::string s(64, 'a');
  EXPECT_TRUE(segredo_confere(s, s));
  for (const auto& outro : {std::string(63, 'a') + "b", std::string(63, 'a'), s + "a", std::string()})
    EXPECT_FALSE(segredo_confere(s, outro)) << outro;
  EXPECT_FALSE(segredo_confere("", "")) << "sem segredo sorteado nada confere";
}

TEST(Ponte, LerMensagem) {
  const std::string segredo(64, 'f');
  struct Caso {
    const char* nome;
    std::string texto;
    bool legivel;
    bool com_segredo;
    const char* args;
  };
  const Caso casos[] = {
      {"da ponte", R"({"segredo":")" + segredo + R"(","comando":"app_info","args":{"a":1}})", true, true, R"({"a":1})"},
      {"da ponte sem args", R"({"segredo":")" + segredo + R"(","comando":"app_info"})", true, true, "{}"},
      // Um iframe ou um script que fala com o canal direto: lida, mas sem o segredo.
      {"sem segredo", R"({"comando":"app_info","args":{}})", true, false, "{}"},
      {"segredo errado", R"({"segredo":")" + std::string(64, 'e') + R"(","comando":"app_info"})", true, false, "{}"},
      {"segredo pela metade", R"({"segredo":")" + segredo.substr(0, 32) + R"(","comando":"app_info"})", true, false,
       "{}"},
      {"segredo que não é texto", R"({"segredo":1,"comando":"app_info"})", true, false, "{}"},
      {"args de outro tipo seguem para o despachante", R"({"comando":"app_info","args":[1]})", true, false, "[1]"},
      {"sem comando", R"({"segredo":")" + segredo + R"("})", false, false, ""},
      {"comando que não é texto", R"({"comando":3})", false, false, ""},
      {"não é objeto", R"(["app_info"])", false, false, ""},
      {"não é JSON", "app_info", false, false, ""},
      // A ordem dos membros é a que a página escreveu.
      {"ordem da página", R"({"segredo":")" + segredo + R"(","comando":"app_info","args":{"z":1,"a":{"y":2,"b":3}}})",
       true, true, R"({"z":1,"a":{"y":2,"b":3}})"},
      {"fundo demais", R"({"segredo":")" + segredo + R"(","comando":"app_info","args":{"x":)" +
           std::string(100'000, '[') + std::string(100'000, ']') + "}}",
       false, false, ""},
  };
  for (const auto& c : casos) {
    auto m = ler_mensagem(c.texto, segredo);
    ASSERT_EQ(m.has_value(), c.legivel) << c.nome;
    if (!m) continue;
    EXPECT_EQ(m->comando, "app_info") << c.nome;
    EXPECT_EQ(m->com_segredo, c.com_segredo) << c.nome;
    EXPECT_EQ(m->args.dump(), c.args) << c.nome;
  }
}

// No Windows a resposta volta por outro evento, ligada à chamada pelo id.
TEST(Ponte, IdDaChamada) {
  struct Caso {
    std::string id_json;
    std::optional<std::string> id;
  };
  const Caso casos[] = {
      {R"("c0ffee-1f:7")", "c0ffee-1f:7"},
      {"\"" + std::string(64, 'x') + "\"", std::string(64, 'x')},
      {"\"" + std::string(65, 'x') + "\"", std::nullopt},
      {"7", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : casos) {
    auto m = ler_mensagem(R"({"id":)" + c.id_json + R"(,"comando":"app_info"})", "s");
    ASSERT_TRUE(m) << c.id_json;
    EXPECT_EQ(m->id, c.id) << c.id_json;
  }
  EXPECT_EQ(ler_mensagem(R"({"comando":"app_info"})", "s")->id, std::nullopt);

  EXPECT_EQ(envelope(Resposta::de(nlohmann::ordered_json{{"b", 1}, {"a", 2}}), "p:1"), R"({"id":"p:1","valor":{"b":1,"a":2}})");
  EXPECT_EQ(envelope(Resposta::de(falha("COFRE", "ação"))), R"({"erro":{"status":0,"code":"COFRE","message":"ação"}})");
  EXPECT_EQ(envelope(Resposta::recusa("Comando desconhecido"), "p:2"), R"({"id":"p:2","recusa":"Comando desconhecido"})");
}

}  // namespace
}  // namespace marlune
