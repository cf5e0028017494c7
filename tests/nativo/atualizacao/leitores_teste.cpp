// Os leitores puros: versão semântica, manifesto, assinatura minisign, o que
// ela diz do pacote, e o pacote.
#include "apoio.hpp"
#include "atualizacao/manifesto.hpp"
#include "atualizacao/minisign.hpp"
#include "atualizacao/pacote.hpp"
#include "atualizacao/pacote_assinado.hpp"
#include "atualizacao/versao_semantica.hpp"
#include "plataforma/instalador.hpp"

#include <gtest/gtest.h>

using namespace marlune;

namespace {

TEST(VersaoSemantica, OrdemEntreVersoes) {
  struct Caso {
    const char* a;
    const char* b;
    int esperado;  // sinal de a <=> b
  };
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
    int sinal = r < 0 ? -1 : (r > 0 ? 1 : 0);
    EXPECT_EQ(sinal, c.esperado) << c.a << " <=> " << c.b;
  }
}

TEST(VersaoSemantica, TextosInvalidos) {
  for (const char* t : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0-01", "1.a.0", "1.0.0-é",
                        "1.0.0+", "-1.0.0", " 1.0.0", "99999999999999999999.0.0", "1..0"})
    EXPECT_FALSE(ler_versao(t)) << t;
}

constexpr const char* PLATAFORMA = "linux-x86_64";

TEST(Manifesto, AchaOLancamentoDestaPlataforma) {
  struct Caso {
    const char* nome;
    const char* json;
    const char* url;  // nullptr: nada mais novo
  };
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

TEST(Manifesto, RecusaOQueNaoSeLe) {
  struct Caso {
    const char* json;
    const char* trecho;
  };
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
    EXPECT_NE(r.error().message.find(c.trecho), std::string::npos) << c.json << " -> " << r.error().message;
    EXPECT_TRUE(r.error().message.starts_with("manifesto inválido: ")) << r.error().message;
  }
}

TEST(Manifesto, ChaveDePlataforma) {
  EXPECT_EQ(chave_de_plataforma("linux", "x86_64"), "linux-x86_64");
  EXPECT_EQ(chave_de_plataforma("linux", "x86_64", Artefato::pacote_deb), "linux-x86_64-deb");
}

// O do pacote do sistema (em usr/bin) nunca se troca sozinho; fora dali, só o
// executável da própria pessoa, que ela pode regravar.
TEST(Instalacao, PeloLugarDonoEPermissao) {
  struct Caso {
    const char* nome;
    const char* caminho;
    unsigned dono, usuario;
    bool gravavel;
    Instalacao esperada;
  };
  const Caso casos[] = {
      {"arquivo desempacotado pela pessoa", "/home/ana/apps/marlune/bin/marlune", 1000, 1000, true,
       Instalacao::arquivo_do_usuario},
      {"arquivo desempacotado por root", "/root/apps/marlune/bin/marlune", 0, 0, true, Instalacao::arquivo_do_usuario},
      {"pacote do sistema", "/usr/bin/marlune", 0, 1000, false, Instalacao::pacote_do_sistema},
      {"pacote do sistema rodando como root", "/usr/bin/marlune", 0, 0, true, Instalacao::pacote_do_sistema},
      {"pacote extraído em outra raiz", "/tmp/raiz/usr/bin/marlune", 0, 0, true, Instalacao::pacote_do_sistema},
      {"de outra pessoa, mesmo gravável", "/home/bia/marlune/bin/marlune", 1001, 1000, true,
       Instalacao::pacote_do_sistema},
      {"da pessoa, mas numa pasta só de leitura", "/home/ana/marlune/bin/marlune", 1000, 1000, false,
       Instalacao::pacote_do_sistema},
  };
  for (const auto& c : casos)
    EXPECT_EQ(classificar_instalacao(c.caminho, c.dono, c.usuario, c.gravavel), c.esperada) << c.nome;
}

class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    chaves_ = apoio::criar_chaves(pasta_.caminho(), "boa");
    outra_ = apoio::criar_chaves(pasta_.caminho(), "outra");
    dados_ = pasta_.caminho() / "pacote.bin";
    apoio::gravar_arquivo(dados_, std::string(100000, 'x') + "fim");
    auto chave = minisign::ler_chave_publica(chaves_.publica_base64());
    ASSERT_TRUE(chave) << chave.error().message;
    chave_ = *chave;
  }

  Resultado<void> conferir(const std::string& assinatura_base64, const std::string& conteudo) {
    auto a = minisign::ler_assinatura(assinatura_base64);
    if (!a) return falha(a.error());
    auto b = apoio::bytes(conteudo);
    return minisign::verificar(chave_, *a, b);
  }

  apoio::PastaTemporaria pasta_;
  apoio::Chaves chaves_, outra_;
  apoio::fs::path dados_;
  minisign::ChavePublica chave_;
};

TEST_F(Minisign, AceitaPreHashELegado) {
  auto conteudo = apoio::ler_arquivo(dados_);
  for (bool legado : {false, true}) {
    auto sig = apoio::assinar(chaves_, dados_, legado);
    auto a = minisign::ler_assinatura(sig);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->pre_hash, !legado);
    EXPECT_EQ(a->comentario_confiavel, "teste");
    auto r = conferir(sig, conteudo);
    EXPECT_TRUE(r) << (legado ? "legado: " : "pré-hash: ") << r.error().message;
    // O mesmo arquivo .minisig em texto, sem o Base64 do manifesto, também serve.
    EXPECT_TRUE(minisign::ler_assinatura(apoio::ler_arquivo(dados_.string() + ".minisig")));
  }
}

TEST_F(Minisign, RecusaAssinaturasQueNaoConferem) {
  auto conteudo = apoio::ler_arquivo(dados_);
  auto boa = apoio::assinar(chaves_, dados_);
  auto arquivo = apoio::ler_arquivo(dados_.string() + ".minisig");

  // Comentário confiável trocado: a assinatura do pacote ainda vale, a global não.
  auto trocado = arquivo;
  trocado.replace(trocado.find("trusted comment: teste"), 22, "trusted comment: tesTe");
  auto legado = apoio::assinar(chaves_, dados_, true);
  auto outra = apoio::assinar(outra_, dados_);

  struct Caso {
    const char* nome;
    std::string assinatura;
    std::string conteudo;
    const char* trecho;
  };
  const Caso casos[] = {
      {"um byte a mais", boa, conteudo + "!", "assinatura do pacote não confere"},
      {"um byte trocado", boa, "X" + conteudo.substr(1), "assinatura do pacote não confere"},
      {"truncado", boa, conteudo.substr(0, conteudo.size() / 2), "assinatura do pacote não confere"},
      {"legado com outro conteúdo", legado, conteudo + "!", "assinatura do pacote não confere"},
      {"outra chave", outra, conteudo, "assinatura feita com outra chave"},
      {"comentário confiável alterado", apoio::base64(trocado), conteudo,
       "assinatura do comentário confiável não confere"},
  };
  for (const auto& c : casos) {
    auto r = conferir(c.assinatura, c.conteudo);
    ASSERT_FALSE(r) << c.nome;
    EXPECT_NE(r.error().message.find(c.trecho), std::string::npos) << c.nome << ": " << r.error().message;
  }
}

TEST_F(Minisign, AlgoritmoTrocadoNoCabecalhoNaoPassa) {
  // Uma assinatura pré-hash relida como legada (e vice-versa) não pode conferir.
  auto conteudo = apoio::bytes(apoio::ler_arquivo(dados_));
  auto a = minisign::ler_assinatura(apoio::assinar(chaves_, dados_));
  ASSERT_TRUE(a);
  a->pre_hash = false;
  EXPECT_FALSE(minisign::verificar(chave_, *a, conteudo));
}

TEST_F(Minisign, FormasDaChavePublica) {
  auto arquivo = apoio::ler_arquivo(chaves_.publica);
  auto linha = arquivo.substr(arquivo.find('\n') + 1);
  linha = linha.substr(0, linha.find('\n'));
  EXPECT_EQ(chaves_.publica_base64().size(), 152u);
  for (const auto& texto : {chaves_.publica_base64(), arquivo, linha}) {
    auto c = minisign::ler_chave_publica(texto);
    ASSERT_TRUE(c) << texto;
    EXPECT_EQ(c->id, chave_.id);
    EXPECT_EQ(c->chave, chave_.chave);
  }
  // O id como o próprio minisign o escreve na primeira linha.
  EXPECT_NE(arquivo.find(minisign::id_em_texto(chave_.id)), std::string::npos);
}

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
    if (!c.trecho) {
      EXPECT_TRUE(r) << c.comentario << ": " << r.error().message;
      continue;
    }
    ASSERT_FALSE(r) << c.comentario << " com " << c.atual;
    EXPECT_EQ(r.error().code, "ASSINATURA_INVALIDA");
    EXPECT_NE(r.error().message.find(c.trecho), std::string::npos) << c.comentario << ": " << r.error().message;
  }
}

class Pacote : public ::testing::Test {
 protected:
  // Um .tar.gz feito pelo tar do sistema com as entradas dadas.
  std::vector<std::uint8_t> tar(const std::string& entradas, const std::string& opcoes = "") {
    auto arquivo = pasta_.caminho() / "p.tar.gz";
    apoio::rodar("tar " + opcoes + " -czf '" + arquivo.string() + "' -C '" + conteudo_.string() + "' " + entradas);
    return apoio::bytes(apoio::ler_arquivo(arquivo));
  }
  void SetUp() override {
    conteudo_ = pasta_.caminho() / "c";
    apoio::fs::create_directories(conteudo_ / "sub");
    apoio::fs::create_directories(conteudo_ / "marlune" / "bin");
    apoio::gravar_arquivo(conteudo_ / "marlune" / "bin" / "marlune", executavel_);
    apoio::gravar_arquivo(conteudo_ / "marlune" / "LEIAME", "outro");
    apoio::gravar_arquivo(conteudo_ / "sub" / "marlune", "não é este");
    apoio::fs::create_directories(conteudo_ / "sub" / "bin");
    apoio::gravar_arquivo(conteudo_ / "sub" / "bin" / "marlune", "nem este");
    // Nomes que não cabem nos 100 bytes do cabeçalho, fora de conteudo_.
    longos_ = pasta_.caminho() / "longos";
    apoio::fs::create_directories(longos_);
    apoio::gravar_arquivo(longos_ / nome_longo_, "x");
    apoio::fs::create_symlink(nome_longo_, longos_ / "ligacao");
  }
  // Entradas de conteudo_ seguidas de uma de longos_.
  std::string com_longo(const std::string& entrada) { return "marlune/bin/marlune -C '" + longos_.string() + "' " + entrada; }
  apoio::PastaTemporaria pasta_;
  apoio::fs::path conteudo_, longos_;
  std::string nome_longo_ = std::string(120, 'a');
  std::string executavel_ = std::string("\x7f" "ELF", 4) + std::string(70000, '\x01');
};

TEST_F(Pacote, AchaOExecutavel) {
  for (auto [entradas, opcoes] : {std::pair{"marlune", "--format=ustar"}, std::pair{"sub marlune/bin/marlune", ""},
                                  std::pair{".", "--format=gnu"}}) {
    auto r = executavel_do_pacote(tar(entradas, opcoes));
    ASSERT_TRUE(r) << entradas << " " << opcoes << ": " << r.error().message;
    EXPECT_EQ(std::string(r->begin(), r->end()), executavel_) << entradas << " " << opcoes;
  }
}

TEST_F(Pacote, RecusaPacotesMalformados) {
  auto bom = tar("marlune");
  auto sem = tar("sub marlune/LEIAME");
  std::vector<std::uint8_t> truncado(bom.begin(), bom.begin() + static_cast<long>(bom.size() / 2));
  auto corrompido = bom;
  corrompido[corrompido.size() / 2] ^= 0xFF;
  auto dois_membros = bom;
  dois_membros.insert(dois_membros.end(), bom.begin(), bom.end());
  auto com_lixo = bom;
  com_lixo.push_back('x');
  struct Caso {
    const char* nome;
    std::vector<std::uint8_t> dados;
    const char* trecho;
  };
  const Caso casos[] = {
      {"vazio", {}, "gzip"},
      {"não é gzip", apoio::bytes("marlune"), "gzip"},
      {"truncado", truncado, "gzip incompleto"},
      {"corrompido", corrompido, "gzip"},
      {"sem o executável", sem, "sem o arquivo \"marlune/bin/marlune\""},
      // O gzip do sistema lê os dois membros; o tar de dentro ganharia o que vem depois.
      {"dois membros gzip", dois_membros, "dados depois do fim do gzip"},
      {"bytes depois do gzip", com_lixo, "dados depois do fim do gzip"},
      // O tar extrai a última das duas; ler a primeira instalaria outra coisa.
      {"executável duas vezes", tar("marlune/bin/marlune ./marlune/bin/marlune"), "mais de uma entrada"},
      {"pax por entrada", tar("marlune", "--format=pax"), "cabeçalho pax"},
      {"pax global", tar("marlune", "--format=pax --pax-option=comment=x"), "cabeçalho pax"},
      {"nome longo do GNU", tar(com_longo(nome_longo_), "--format=gnu"), "nome longo do GNU"},
      {"ligação longa do GNU", tar(com_longo("ligacao"), "--format=gnu"), "nome longo do GNU"},
  };
  for (const auto& c : casos) {
    auto r = executavel_do_pacote(c.dados);
    ASSERT_FALSE(r) << c.nome;
    EXPECT_NE(r.error().message.find(c.trecho), std::string::npos) << c.nome << ": " << r.error().message;
  }
}

}  // namespace
