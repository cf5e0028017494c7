// Ida e volta entre UTF-8 e UTF-16: o que o Windows recebe e devolve.
#include "comum/utf16.hpp"

#include <gtest/gtest.h>

using namespace marlune;

TEST(Utf16, IdaEVolta) {
  struct Caso {
    std::string utf8;
    std::u16string utf16;
  };
  const Caso casos[] = {
      {"", u""},
      {"https://exemplo.com/a?b=1", u"https://exemplo.com/a?b=1"},
      {"https://exemplo.com/ação/çé", u"https://exemplo.com/ação/çé"},
      {"https://例え.jp/パス", u"https://例え.jp/パス"},
      // Fora do plano básico: vira um par de substitutos.
      {"https://x.com/\xF0\x9F\x98\x80", u"https://x.com/\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : casos) {
    auto ida = utf8_para_utf16(c.utf8);
    ASSERT_TRUE(ida) << c.utf8;
    EXPECT_EQ(*ida, c.utf16) << c.utf8;
    auto volta = utf16_para_utf8(*ida);
    ASSERT_TRUE(volta) << c.utf8;
    EXPECT_EQ(*volta, c.utf8);
  }
  EXPECT_EQ(utf8_para_utf16("\xF0\x9F\x98\x80")->size(), 2u);
}

TEST(Utf16, TextoMalformadoERecusado) {
  const std::u16string substitutos_sozinhos[] = {
      std::u16string(1, char16_t{0xD800}),                       // alto no fim
      std::u16string(1, char16_t{0xDC00}),                       // baixo sem alto
      std::u16string{char16_t{0xD83D}, u'a'},                    // alto seguido de outra coisa
      std::u16string{u'x', char16_t{0xDE00}, char16_t{0xD83D}},  // invertidos
  };
  for (const auto& t : substitutos_sozinhos) EXPECT_FALSE(utf16_para_utf8(t)) << static_cast<int>(t[0]);

  const std::string utf8_ruim[] = {
      "\x80",              // continuação sem início
      "\xC3",              // sequência cortada
      "\xC0\xAF",          // forma longa demais de "/"
      "\xE0\x80\xAF",      // idem, em três bytes
      "\xED\xA0\x80",      // substituto codificado
      "\xF4\x90\x80\x80",  // além de U+10FFFF
      "\xFF",
      "a\xE2\x82",  // cortada no fim
  };
  for (const auto& t : utf8_ruim) EXPECT_FALSE(utf8_para_utf16(t)) << t.size();
}
