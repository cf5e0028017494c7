// A CA já presente na pasta é reaproveitada; o certificado do servidor é refeito quando não é dela.
// A CA só vale para localhost e 127.0.0.1; uma CA de antes, sem essa restrição, é trocada.
#include "base/certificados.hpp"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

namespace {

// Runs servico::prepararCertificados on temporary folders and lets OpenSSL judge the files it
// leaves there. The helpers read PEM files back, issue certificates with chosen names and verify a
// leaf against a single root. Each test prepares a folder, in some cases after planting files in
// it, and runs the preparation again to see what is kept and what is replaced. Certificates and
// keys travel in unique_ptrs that share one deleter overloaded for both types, so an ASSERT that
// leaves a test early still releases them.
struct Libera {
  void operator()(X509* p) const { X509_free(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using Cert = std::unique_ptr<X509, Libera>;
using Chave = std::unique_ptr<EVP_PKEY, Libera>;

// Only composes the path, with a random suffix to keep runs apart. Nothing is created on disk, so
// a test that plants files has to create the folder first.
std::filesystem::path pastaNova(const char* nome) {
  std::random_device rd;
  return std::filesystem::temp_directory_path() / (std::string(nome) + std::to_string(rd()));
}

// A file that cannot be opened and a file without a readable certificate both give null, so one
// null check covers both.
Cert lerCert(const std::filesystem::path& p) {
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return nullptr;
  Cert c(PEM_read_X509(f, nullptr, nullptr, nullptr));
  std::fclose(f);
  return c;
}
Chave lerChave(const std::filesystem::path& p) {
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return nullptr;
  // With neither callback nor passphrase, OpenSSL would ask for a password on the terminal if the
  // key were encrypted, so an unattended run needs keys stored in the clear.
  Chave k(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
  std::fclose(f);
  return k;
}

// Returns void because ASSERT_NE needs that. The assertion ends only this helper, and the caller
// goes on without the extension.
void ext(X509* c, X509* emissor, int nid, const char* valor) {
  X509V3_CTX ctx;
  // There is no configuration database, so valor must be complete in itself and cannot refer to a
  // named section.
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, emissor, c, nullptr, nullptr, 0);
  X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
  ASSERT_NE(e, nullptr) << valor;
  // The certificate stores its own copy, so e still belongs to this function and is freed below.
  // The -1 appends it after the existing extensions.
  X509_add_ext(c, e, -1);
  X509_EXTENSION_free(e);
}

// Um certificado assinado por `emissor` (ou autoassinado, para uma CA) com os nomes em `san`.
Cert emitir(EVP_PKEY* chave, const char* cn, X509* emissor, EVP_PKEY* chaveEmissor, const char* san) {
  Cert c(X509_new());
  // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(c.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c.get()), 7);
  // Validity runs from one hour ago to 24 hours ahead, so the certificate is already valid when
  // the test verifies it.
  X509_gmtime_adj(X509_getm_notBefore(c.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c.get()), 86400);
  X509_set_pubkey(c.get(), chave);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(c.get()), "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  // Without an issuer the certificate names itself, which is why the subject has to be filled in
  // before this point.
  X509* quem = emissor ? emissor : c.get();
  X509_set_issuer_name(c.get(), X509_get_subject_name(quem));
  if (emissor) {
    ext(c.get(), quem, NID_basic_constraints, "critical,CA:FALSE");
    ext(c.get(), quem, NID_ext_key_usage, "serverAuth");
    ext(c.get(), quem, NID_subject_alt_name, san);
  } else {
    // pathlen:0 lets this CA sign leaves but no intermediate CA. It carries no nameConstraints,
    // which is what the test of the old CA relies on.
    ext(c.get(), quem, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    ext(c.get(), quem, NID_key_usage, "critical,keyCertSign,cRLSign");
  }
  // Signing comes last because the signature covers the fields and extensions set above; a later
  // change would invalidate it.
  X509_sign(c.get(), chaveEmissor, EVP_sha256());
  return c;
}

// O erro da verificação de `folha` com `ca` como única raiz (X509_V_OK quando passa).
int verificar(X509* folha, X509* ca) {
  X509_STORE* loja = X509_STORE_new();
  X509_STORE_add_cert(loja, ca);
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  // No intermediates are supplied, so the leaf must chain straight to ca.
  X509_STORE_CTX_init(ctx, loja, folha, nullptr);
  int ok = X509_verify_cert(ctx);
  int erro = ok == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx);
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(loja);
  return erro;
}

std::string ler(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(Certificados, CriaReaproveitaERefaz) {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path() / ("marlune-cert-" + std::to_string(rd()));
  auto a = base / "a", b = base / "b";
  ASSERT_EQ(servico::prepararCertificados(a), "");
  // Masking with 0777 drops the file type bits, leaving the permissions: 0600 is read and write
  // for the owner alone.
  for (const char* chave : {"ca.key", "servidor.key"}) {
    struct stat st {};
    ASSERT_EQ(stat((a / chave).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << chave;
  }
  std::string ca = ler(a / "ca.pem"), srv = ler(a / "servidor.pem");
  ASSERT_EQ(servico::prepararCertificados(a), "");
  EXPECT_EQ(ler(a / "servidor.pem"), srv) << "nada muda quando tudo está certo";

  // Outra pasta com a CA copiada e um certificado de servidor de outra CA.
  ASSERT_EQ(servico::prepararCertificados(b), "");
  // Certificate and key go together because issuing under this CA needs its private key. The
  // server certificate in b still comes from b's first CA, which creates the mismatch.
  std::filesystem::copy_file(a / "ca.pem", b / "ca.pem", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(a / "ca.key", b / "ca.key", std::filesystem::copy_options::overwrite_existing);
  std::string srvDeOutra = ler(b / "servidor.pem");
  ASSERT_EQ(servico::prepararCertificados(b), "");
  EXPECT_EQ(ler(b / "ca.pem"), ca) << "a CA semeada fica";
  EXPECT_NE(ler(b / "servidor.pem"), srvDeOutra) << "o certificado é refeito pela CA semeada";
  std::filesystem::remove_all(base);
}

TEST(Certificados, CaSoRespondePorLocalhost) {
  auto dados = pastaNova("marlune-cert-nomes-");
  ASSERT_EQ(servico::prepararCertificados(dados), "");
  Cert ca = lerCert(dados / "ca.pem"), servidor = lerCert(dados / "servidor.pem");
  Chave caChave = lerChave(dados / "ca.key");
  ASSERT_TRUE(ca && servidor && caChave);
  // OpenSSL writes 1 here for a critical extension, 0 for a non-critical one and a negative value
  // when it is absent or repeated.
  int critica = -1;
  auto* nc = static_cast<NAME_CONSTRAINTS*>(X509_get_ext_d2i(ca.get(), NID_name_constraints, &critica, nullptr));
  ASSERT_NE(nc, nullptr) << "a CA tem nameConstraints";
  EXPECT_EQ(critica, 1) << "e a extensão é crítica";
  NAME_CONSTRAINTS_free(nc);
  EXPECT_EQ(verificar(servidor.get(), ca.get()), X509_V_OK) << "o certificado do próprio serviço";

  // Every leaf has the CN localhost, so only the SAN varies. One name outside the permitted set is
  // enough to fail, as in the row that mixes localhost with another name.
  struct Caso {
    const char* nome;
    const char* san;
    int esperado;
  } casos[] = {
      {"localhost", "DNS:localhost", X509_V_OK},
      {"127.0.0.1", "IP:127.0.0.1", X509_V_OK},
      {"outro nome", "DNS:example.com", X509_V_ERR_PERMITTED_VIOLATION},
      {"nome que só começa com localhost", "DNS:localhost.example.com", X509_V_ERR_PERMITTED_VIOLATION},
      {"localhost e outro", "DNS:localhost,DNS:banco.example", X509_V_ERR_PERMITTED_VIOLATION},
      {"outro IP", "IP:10.0.0.1", X509_V_ERR_PERMITTED_VIOLATION},
  };
  for (const auto& c : casos) {
    Chave k(EVP_EC_gen("P-256"));
    Cert folha = emitir(k.get(), "localhost", ca.get(), caChave.get(), c.san);
    EXPECT_EQ(verificar(folha.get(), ca.get()), c.esperado)
        << c.nome << ": " << X509_verify_cert_error_string(verificar(folha.get(), ca.get()));
  }
  std::filesystem::remove_all(dados);
}

TEST(Certificados, CaSemRestricaoDeNomesETrocada) {
  auto dados = pastaNova("marlune-cert-antiga-");
  std::filesystem::create_directories(dados);
  // Uma CA como as de antes, sem nameConstraints, com um certificado de servidor válido dela.
  Chave velhaChave(EVP_EC_gen("P-256")), srvChave(EVP_EC_gen("P-256"));
  Cert velha = emitir(velhaChave.get(), "Marlune CA de desenvolvimento", nullptr, velhaChave.get(), nullptr);
  // The leaf is correctly issued by the old CA and covers both local names, so a mismatch between
  // the two is not what causes the replacement.
  Cert srv = emitir(srvChave.get(), "localhost", velha.get(), velhaChave.get(), "DNS:localhost,IP:127.0.0.1");
  auto gravar = [&](const char* nome, auto escrever) {
    std::FILE* f = std::fopen((dados / nome).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    escrever(f);
    std::fclose(f);
  };
  gravar("ca.pem", [&](std::FILE* f) { PEM_write_X509(f, velha.get()); });
  gravar("ca.key", [&](std::FILE* f) { PEM_write_PrivateKey(f, velhaChave.get(), nullptr, nullptr, 0, nullptr, nullptr); });
  gravar("servidor.pem", [&](std::FILE* f) { PEM_write_X509(f, srv.get()); });
  gravar("servidor.key", [&](std::FILE* f) { PEM_write_PrivateKey(f, srvChave.get(), nullptr, nullptr, 0, nullptr, nullptr); });

  ASSERT_EQ(servico::prepararCertificados(dados), "");
  Cert ca = lerCert(dados / "ca.pem"), servidor = lerCert(dados / "servidor.pem");
  Chave caChave = lerChave(dados / "ca.key");
  ASSERT_TRUE(ca && servidor && caChave);
  EXPECT_NE(X509_cmp(ca.get(), velha.get()), 0) << "a CA antiga foi trocada";
  EXPECT_GE(X509_get_ext_by_NID(ca.get(), NID_name_constraints, -1), 0);
  // EVP_PKEY_eq gives 1 only for equal keys and uses zero or negative values for other outcomes,
  // so the check is against 1.
  EXPECT_NE(EVP_PKEY_eq(caChave.get(), velhaChave.get()), 1) << "com chave nova";
  EXPECT_EQ(verificar(servidor.get(), ca.get()), X509_V_OK) << "o certificado do servidor foi refeito pela CA nova";
  EXPECT_NE(verificar(servidor.get(), velha.get()), X509_V_OK);

  // The second run shows that replacement happens once and does not repeat at each start.
  ASSERT_EQ(servico::prepararCertificados(dados), "");
  Cert depois = lerCert(dados / "ca.pem");
  EXPECT_EQ(X509_cmp(depois.get(), ca.get()), 0) << "a CA nova, já restrita, fica";
  std::filesystem::remove_all(dados);
}

}  // namespace
