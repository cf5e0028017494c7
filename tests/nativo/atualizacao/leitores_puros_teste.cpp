// Os leitores que não precisam de arquivo nem de ferramenta: versão semântica,
// manifesto, texto de chave e assinatura minisign e o comentário confiável.
// Rodam também no build do Windows.
#include "atualizacao/manifesto.hpp"
#include "atualizacao/minisign.hpp"
#include "atualizacao/pacote_assinado.hpp"
#include "atualizacao/versao_semantica.hpp"

#include <gtest/gtest.h>

using namespace marlune;

namespace {

// Each pair is read and compared, and the ordering is reduced to -1, 0 or 1 so a failure prints a
// plain number.
TEST(VersaoSemantica, OrdemEntreVersoes) {
  struct Caso {
    const char* a;
    const char* b;
    int esperado;  // sinal de a <=> b
  };
  // The pairs cover the semantic versioning rules: numbers compare as numbers (0.10.0 is above
  // 0.9.9, beta.2 below beta.11), a pre-release sits below its release, a longer pre-release is
  // above its own prefix, a numeric identifier is below a textual one, and build metadata doesn't
  // count. A leading "v" is accepted as well.
  const Caso casos[] = {
      {"0.3.0", "0.2.1", 1},           {"0.2.1", "0.2.1", 0},           {"0.2.0", "0.2.1", -1},
      {"0.10.0", "0.9.9", 1},          {"1.0.0", "0.99.99", 1},         {"1.0.0-alpha", "1.0.0", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1}, {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1}, {"1.0.0-rc.1", "1.0.0", -1}, {"1.0.0+abc", "1.0.0", 0},
      {"v0.3.0", "0.2.1", 1},          {"0.2.1-rc.1", "0.2.1", -1},
  };
  for (const auto& c : casos) {
    auto a = ler_versao(c.a), b = ler_versao(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    auto r = *a <=> *b;
    // The result of <=> can only be compared with a literal zero, so it is turned into an int
    // before being checked against the table.
    int sinal = r < 0 ? -1 : (r > 0 ? 1 : 0);
    EXPECT_EQ(sinal, c.esperado) << c.a << " <=> " << c.b;
  }
}

// Near misses that must give no version: too few or too many numbers, leading zeros (also in a
// numeric pre-release), empty identifiers after "-" or "+", a leading space, a non-ASCII letter,
// and a number of twenty nines, which doesn't fit in 64 bits.
TEST(VersaoSemantica, TextosInvalidos) {
  for (const char* t : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0-01", "1.a.0", "1.0.0-é",
                        "1.0.0+", "-1.0.0", " 1.0.0", "99999999999999999999.0.0", "1..0"})
    EXPECT_FALSE(ler_versao(t)) << t;
}

constexpr const char* PLATAFORMA = "linux-x86_64";

// The reader has two layers of result: an error for a manifest it can't use, and an empty optional
// when the manifest is fine but offers nothing newer. A null url in the table stands for the
// second.
TEST(Manifesto, AchaOLancamentoDestaPlataforma) {
  struct Caso {
    const char* nome;
    const char* json;
    const char* url;  // nullptr: nada mais novo
  };
  // The platform entry wins over the top-level members, which serve as a fallback when the
  // platform is absent. The last case has no entry for this platform and still succeeds: the
  // version isn't newer, so the missing entry doesn't matter. With 0.3.0 the same gap is an error,
  // as the next test shows.
  const Caso casos[] = {
      {"entrada da plataforma",
       R"({"version":"0.3.0","platforms":{"windows-x86_64":{"url":"https://h/w","signature":"sw"},
           "linux-x86_64":{"url":"https://h/l","signature":"sl"}}})",
       "https://h/l"},
      {"membros do topo", R"({"version":"0.3.0","notes":"x","pub_date":"2026-01-01T00:00:00Z","url":"https://h/t","signature":"st"})",
       "https://h/t"},
      {"plataforma vale mais que o topo",
       R"({"version":"0.3.0","url":"https://h/t","signature":"st","platforms":{"linux-x86_64":{"url":"https://h/l","signature":"sl"}}})",
       "https://h/l"},
      {"plataforma ausente, topo presente",
       R"({"version":"0.3.0","url":"https://h/t","signature":"st","platforms":{"windows-x86_64":{"url":"https://h/w","signature":"sw"}}})",
       "https://h/t"},
      {"arquivo e .deb nomeados: o arquivo, que se troca sozinho",
       R"({"version":"0.3.0","platforms":{"linux-x86_64-deb":{"url":"https://h/d.deb","signature":"sd"},
           "linux-x86_64":{"url":"https://h/l.tar.gz","signature":"sl"}}})",
       "https://h/l.tar.gz"},
      {"mesma versão", R"({"version":"0.2.1","url":"https://h/t","signature":"st"})", nullptr},
      {"versão menor", R"({"version":"0.2.0","url":"https://h/t","signature":"st"})", nullptr},
      {"pré-versão da atual", R"({"version":"0.2.1-rc.2","url":"https://h/t","signature":"st"})", nullptr},
      {"mesma versão sem entrada para nós", R"({"version":"0.2.1","platforms":{}})", nullptr},
  };
  for (const auto& c : casos) {
    auto r = lancamento_mais_novo(c.json, PLATAFORMA, "0.2.1");
    // The outer result is asserted before *r is touched, and *r before its fields, because each
    // one is dereferenced in the lines that follow.
    ASSERT_TRUE(r) << c.nome << ": " << r.error().message;
    if (!c.url) {
      EXPECT_FALSE(*r) << c.nome;
      continue;
    }
    ASSERT_TRUE(*r) << c.nome;
    EXPECT_EQ((*r)->versao, "0.3.0") << c.nome;
    EXPECT_EQ((*r)->url, c.url) << c.nome;
  }
}

// Unusable manifests must produce an error that names the cause, with a common prefix, so these
// messages are part of what the test fixes.
TEST(Manifesto, RecusaOQueNaoSeLe) {
  struct Caso {
    const char* json;
    const char* trecho;
  };
  // A member of the wrong type counts as missing (version 3 as a number), and so does an empty
  // url. A version that is text but can't be parsed gets its own message, which quotes the text.
  const Caso casos[] = {
      {"", "não é um objeto JSON"},
      {"[1]", "não é um objeto JSON"},
      {R"({"url":"https://h/t","signature":"st"})", "falta \"version\""},
      {R"({"version":3,"url":"https://h/t","signature":"st"})", "falta \"version\""},
      {R"({"version":"três","url":"https://h/t","signature":"st"})", "não é uma versão semântica: três"},
      {R"({"version":"0.3.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
       "sem entrada para a plataforma linux-x86_64"},
      {R"({"version":"0.3.0","platforms":[]})", "\"platforms\" não é um objeto"},
      {R"({"version":"0.3.0","platforms":{"linux-x86_64":{"url":"https://h/l"}}})", "falta \"signature\""},
      {R"({"version":"0.3.0","platforms":{"linux-x86_64":{"signature":"s","url":""}}})", "falta \"url\""},
  };
  for (const auto& c : casos) {
    auto r = lancamento_mais_novo(c.json, PLATAFORMA, "0.2.1");
    ASSERT_FALSE(r) << c.json;
    // Only a fragment of the message is compared, so its wording around that fragment may change;
    // the prefix is checked apart, at the start of the text.
    EXPECT_NE(r.error().message.find(c.trecho), std::string::npos) << c.json << " -> " << r.error().message;
    EXPECT_TRUE(r.error().message.starts_with("manifesto inválido: ")) << r.error().message;
  }
}

// Without a third argument the key is just system and architecture. The .deb artefact adds a
// suffix, which keeps the two Linux entries apart in one manifest.
TEST(Manifesto, ChaveDePlataforma) {
  EXPECT_EQ(chave_de_plataforma("linux", "x86_64"), "linux-x86_64");
  EXPECT_EQ(chave_de_plataforma("linux", "x86_64", Artefato::pacote_deb), "linux-x86_64-deb");
  EXPECT_EQ(chave_de_plataforma("windows", "x86_64"), "windows-x86_64");
}

// Both readers must refuse text that is empty, isn't Base64, or has the right lines around a key
// or signature that is too short. They return a failed result, so a bad key from outside is an
// ordinary error for the caller.
TEST(MinisignLeitura, TextosMalformados) {
  for (const char* t : {"", "abc", "RWQ=", "dW50cnVzdGVkIGNvbW1lbnQ6IHgK", "untrusted comment: x\nRWQ\n"})
    EXPECT_FALSE(minisign::ler_chave_publica(t)) << t;
  for (const char* t : {"", "%%%", "dW50cnVzdGVkIGNvbW1lbnQ6IHgK", "untrusted comment: x\nRUQ=\ntrusted comment: y\nAAAA\n"})
    EXPECT_FALSE(minisign::ler_assinatura(t)) << t;
}

TEST(ComentarioConfiavel, VersaoEPlataformaDoLancamento) {
  const Lancamento lancamento{"0.3.0", "https://h/p.tar.gz", "s"};
  struct Caso {
    const char* comentario;
    const char* atual;
    const char* trecho;  // nulo: aceito
  };
  // The file name at the end is optional, but the name, version and platform are required.
  // "0.3.0+outro" is refused although build metadata doesn't affect ordering, so the signed
  // version has to match the manifest more strictly than by rank. With 0.3.0 already running, a
  // matching 0.3.0 package is refused too: equal isn't newer.
  const Caso casos[] = {
      {"marlune 0.3.0 linux-x86_64 marlune-0.3.0-linux-x86_64.tar.gz", "0.2.1", nullptr},
      {"marlune 0.3.0 linux-x86_64", "0.2.1", nullptr},
      // Um pacote velho, bem assinado, num manifesto que promete outra versão.
      {"marlune 0.2.0 linux-x86_64 marlune-0.2.0-linux-x86_64.tar.gz", "0.2.1", "assinado como versão 0.2.0, mas o manifesto diz 0.3.0"},
      {"marlune 0.3.0+outro linux-x86_64 p", "0.2.1", "assinado como versão 0.3.0+outro"},
      {"marlune 0.3.0 windows-x86_64 p", "0.2.1", "assinado para windows-x86_64, mas este programa é linux-x86_64"},
      {"marlune 0.3.0 linux-x86_64 p", "0.3.0", "não é mais nova que a atual, 0.3.0"},
      {"marlune 0.3.0 linux-x86_64 p", "0.4.0", "não é mais nova"},
      {"teste", "0.2.1", "não diz a versão e a plataforma"},
      {"marlune 0.3.0", "0.2.1", "não diz a versão e a plataforma"},
      {"outro 0.3.0 linux-x86_64 p", "0.2.1", "não diz a versão e a plataforma"},
      {"", "0.2.1", "não diz a versão e a plataforma"},
  };
  for (const auto& c : casos) {
    auto r = conferir_comentario(c.comentario, lancamento, "linux-x86_64", c.atual);
    // A null fragment marks a comment that must be accepted; there is no error to inspect, so the
    // loop moves on.
    if (!c.trecho) {
      EXPECT_TRUE(r) << c.comentario << ": " << r.error().message;
      continue;
    }
    ASSERT_FALSE(r) << c.comentario << " com " << c.atual;
    // The refusals share one code, whatever the reason; the message fragment is what tells a wrong
    // version from a wrong platform or a malformed comment.
    EXPECT_EQ(r.error().code, "ASSINATURA_INVALIDA");
    EXPECT_NE(r.error().message.find(c.trecho), std::string::npos) << c.comentario << ": " << r.error().message;
  }
}

}  // namespace
