// Os leitores que precisam de chaves, assinaturas e arquivos feitos pelas
// ferramentas do sistema (minisign, tar), e a classificação da instalação.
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

// O do pacote do sistema (em usr/bin) nunca se troca sozinho; fora dali, só o
// executável da própria pessoa, que ela pode regravar.
TEST(Instalacao, PeloLugarDonoEPermissao) {
  // The owner and the user are plain numeric ids, compared with each other, so the test needs no
  // real files or accounts.
  struct Caso {
    const char* nome;
    const char* caminho;
    unsigned dono, usuario;
    bool gravavel;
    Instalacao esperada;
  };
  // The path is judged first: a row ending in usr/bin/marlune gives pacote_do_sistema even with
  // owner 0, user 0 and write permission, and "/tmp/raiz/usr/bin/marlune" shows that the match
  // does not depend on where the root is. Outside usr/bin, both other conditions must hold: owner
  // 1001 against user 1000 is enough to refuse, and so is a matching owner with gravavel false.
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

// Two key pairs and one data file feed these tests. Verification uses chave_, read from the first
// pair, so whatever is signed with outra_ has to be refused.
class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    chaves_ = apoio::criar_chaves(pasta_.caminho(), "boa");
    outra_ = apoio::criar_chaves(pasta_.caminho(), "outra");
    dados_ = pasta_.caminho() / "pacote.bin";
    // This makes 100003 bytes. They start with a lowercase 'x', so putting "X" in place of the
    // first byte later on is a real change.
    apoio::gravar_arquivo(dados_, std::string(100000, 'x') + "fim");
    auto chave = minisign::ler_chave_publica(chaves_.publica_base64());
    // A fatal failure inside SetUp makes GoogleTest skip the test body, so no test runs with an
    // unread chave_.
    ASSERT_TRUE(chave) << chave.error().message;
    chave_ = *chave;
  }

  // Parsing and verification share one result. A signature that can't be parsed comes back as the
  // same kind of error as one that doesn't match, and callers check a single message.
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
  // The legacy form signs the content itself, while the pre-hash form signs a digest of it. The
  // parsed flag must follow the form used, since verificar relies on it to choose what to check.
  for (bool legado : {false, true}) {
    auto sig = apoio::assinar(chaves_, dados_, legado);
    auto a = minisign::ler_assinatura(sig);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->pre_hash, !legado);
    EXPECT_EQ(a->comentario_confiavel, "teste");
    auto r = conferir(sig, conteudo);
    // The streamed text is evaluated when the check fails, so r.error() isn't touched on success.
    EXPECT_TRUE(r) << (legado ? "legado: " : "pré-hash: ") << r.error().message;
    // O mesmo arquivo .minisig em texto, sem o Base64 do manifesto, também serve.
    EXPECT_TRUE(minisign::ler_assinatura(apoio::ler_arquivo(dados_.string() + ".minisig")));
  }
}

TEST_F(Minisign, RecusaAssinaturasQueNaoConferem) {
  auto conteudo = apoio::ler_arquivo(dados_);
  auto boa = apoio::assinar(chaves_, dados_);
  // Read right after boa is made, because dados_ is signed again below and this text must belong
  // to the first signature.
  auto arquivo = apoio::ler_arquivo(dados_.string() + ".minisig");

  // Comentário confiável trocado: a assinatura do pacote ainda vale, a global não.
  auto trocado = arquivo;
  // The 22 characters are the 17 of "trusted comment: " plus the 5 of "teste". The replacement has
  // the same length and changes a single letter, so the rest of the file stays in place.
  trocado.replace(trocado.find("trusted comment: teste"), 22, "trusted comment: tesTe");
  auto legado = apoio::assinar(chaves_, dados_, true);
  auto outra = apoio::assinar(outra_, dados_);

  struct Caso {
    const char* nome;
    std::string assinatura;
    std::string conteudo;
    const char* trecho;
  };
  // The expected fragment tells which check refused the input. A signature from outra_ must be
  // reported as a different key, not as content that doesn't match, and the changed comment must
  // get past the package signature before the global one fails. The truncated row keeps 50001 of
  // the 100003 bytes.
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
    // This has to stop the test on an unexpected success, because the next line reads the error.
    ASSERT_FALSE(r) << c.nome;
    EXPECT_NE(r.error().message.find(c.trecho), std::string::npos) << c.nome << ": " << r.error().message;
  }
}

TEST_F(Minisign, AlgoritmoTrocadoNoCabecalhoNaoPassa) {
  // Uma assinatura pré-hash relida como legada (e vice-versa) não pode conferir.
  auto conteudo = apoio::bytes(apoio::ler_arquivo(dados_));
  auto a = minisign::ler_assinatura(apoio::assinar(chaves_, dados_));
  ASSERT_TRUE(a);
  // The flag is flipped after parsing, so the id, the signature bytes and the comment remain those
  // of a valid signature. The sole difference is that bytes made over the digest are now checked
  // against the raw content.
  a->pre_hash = false;
  EXPECT_FALSE(minisign::verificar(chave_, *a, conteudo));
}

TEST_F(Minisign, FormasDaChavePublica) {
  auto arquivo = apoio::ler_arquivo(chaves_.publica);
  // The file has a comment line and then the key line. The first cut drops the comment, the second
  // drops the line break after the key.
  auto linha = arquivo.substr(arquivo.find('\n') + 1);
  linha = linha.substr(0, linha.find('\n'));
  // 152 Base64 characters stand for 112 to 114 bytes, which means publica_base64 wraps the whole
  // two-line file. The key line alone would be much shorter.
  EXPECT_EQ(chaves_.publica_base64().size(), 152u);
  // The three accepted forms must yield the same id and key: the file in Base64, the file as text,
  // and the bare key line.
  for (const auto& texto : {chaves_.publica_base64(), arquivo, linha}) {
    auto c = minisign::ler_chave_publica(texto);
    ASSERT_TRUE(c) << texto;
    EXPECT_EQ(c->id, chave_.id);
    EXPECT_EQ(c->chave, chave_.chave);
  }
  // O id como o próprio minisign o escreve na primeira linha.
  EXPECT_NE(arquivo.find(minisign::id_em_texto(chave_.id)), std::string::npos);
}

class Pacote : public ::testing::Test {
 protected:
  // Um .tar.gz feito pelo tar do sistema com as entradas dadas.
  std::vector<std::uint8_t> tar(const std::string& entradas, const std::string& opcoes = "") {
    // Each call overwrites this file, but the bytes are returned in memory, so earlier packages
    // stay usable. The entries go into the command unquoted, which lets one string carry several
    // names or another -C option.
    auto arquivo = pasta_.caminho() / "p.tar.gz";
    apoio::rodar("tar " + opcoes + " -czf '" + arquivo.string() + "' -C '" + conteudo_.string() + "' " + entradas);
    return apoio::bytes(apoio::ler_arquivo(arquivo));
  }
  // The tree holds one executable at the expected path and two decoys, sub/marlune and
  // sub/bin/marlune, whose names end alike but whose contents differ. A reader matching just the
  // end of the path would return the wrong bytes.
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
    // Here the link's own name is short and its target has 120 characters, so the archive needs
    // the long link record instead of the long name one.
    apoio::fs::create_symlink(nome_longo_, longos_ / "ligacao");
  }
  // Entradas de conteudo_ seguidas de uma de longos_.
  std::string com_longo(const std::string& entrada) { return "marlune/bin/marlune -C '" + longos_.string() + "' " + entrada; }
  apoio::PastaTemporaria pasta_;
  apoio::fs::path conteudo_, longos_;
  std::string nome_longo_ = std::string(120, 'a');
  // The literal is split because 'E' is a hexadecimal digit and would be absorbed by the \x7f
  // escape. The content has 70004 bytes, which fills 137 tar blocks of 512 bytes with 140 bytes of
  // padding that must not appear in the result.
  std::string executavel_ = std::string("\x7f" "ELF", 4) + std::string(70000, '\x01');
};

TEST_F(Pacote, AchaOExecutavel) {
  // The second pair puts the decoys ahead of the real file, and "." makes tar store names
  // beginning with "./", which the reader has to treat as the same path.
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
  // The iterator offset is signed, hence the cast from the unsigned size.
  std::vector<std::uint8_t> truncado(bom.begin(), bom.begin() + static_cast<long>(bom.size() / 2));
  auto corrompido = bom;
  // A flipped byte can surface while inflating or at the final checksum, so the row for it expects
  // just "gzip" in the message.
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
  // In the two long name rows com_longo puts the valid executable first, so a refusal proves that
  // the reader goes on checking entries after finding what it wants. The duplicate row stores the
  // path once plain and once with "./", and both must count as the same entry.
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
    // A refusal returns an error instead of partial bytes, even when a good executable came
    // earlier in the archive.
    auto r = executavel_do_pacote(c.dados);
    ASSERT_FALSE(r) << c.nome;
    EXPECT_NE(r.error().message.find(c.trecho), std::string::npos) << c.nome << ": " << r.error().message;
  }
}

}  // namespace
