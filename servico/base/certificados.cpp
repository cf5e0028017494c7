#include "base/certificados.hpp"

#include "base/opcoes.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace servico {

namespace {
struct Libera {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(std::FILE* p) const { std::fclose(p); }
};
using Chave = std::unique_ptr<EVP_PKEY, Libera>;
using Cert = std::unique_ptr<X509, Libera>;
using Arquivo = std::unique_ptr<std::FILE, Libera>;

Chave novaChave() { return Chave(EVP_EC_gen("P-256")); }

Chave lerChave(const std::filesystem::path& p) {
  Arquivo f(std::fopen(p.c_str(), "rb"));
  if (!f) return nullptr;
  return Chave(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr));
}
Cert lerCert(const std::filesystem::path& p) {
  Arquivo f(std::fopen(p.c_str(), "rb"));
  if (!f) return nullptr;
  return Cert(PEM_read_X509(f.get(), nullptr, nullptr, nullptr));
}

bool gravarChave(const std::filesystem::path& p, EVP_PKEY* k) {
  std::filesystem::remove(p);
  mode_t antes = umask(077);
  Arquivo f(std::fopen(p.c_str(), "wb"));
  umask(antes);
  if (!f) return false;
  chmod(p.c_str(), 0600);
  return PEM_write_PrivateKey(f.get(), k, nullptr, nullptr, 0, nullptr, nullptr) == 1;
}
bool gravarCert(const std::filesystem::path& p, X509* c) {
  Arquivo f(std::fopen(p.c_str(), "wb"));
  return f && PEM_write_X509(f.get(), c) == 1;
}

bool extensao(X509* cert, X509* emissor, int nid, const char* valor) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, emissor, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
  if (!ext) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A CA só responde por localhost e 127.0.0.1: o build de desenvolvimento confia nela além das raízes
// públicas, e com a restrição (crítica) uma chave vazada não serve para se passar por outro endereço.
constexpr const char* RESTRICAO_NOMES = "critical,permitted;DNS:localhost,permitted;IP:127.0.0.1/255.255.255.255";

X509_EXTENSION* restricaoEsperada() {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, nullptr, 0);
  return X509V3_EXT_conf_nid(nullptr, &ctx, NID_name_constraints, RESTRICAO_NOMES);
}

// A CA tem exatamente a restrição de nomes de hoje; uma CA antiga, sem ela, é trocada.
bool caRestrita(X509* ca) {
  int i = X509_get_ext_by_NID(ca, NID_name_constraints, -1);
  if (i < 0 || X509_get_ext_by_NID(ca, NID_name_constraints, i) >= 0) return false;
  X509_EXTENSION* tem = X509_get_ext(ca, i);
  X509_EXTENSION* quer = restricaoEsperada();
  if (!quer) return false;
  bool igual = X509_EXTENSION_get_critical(tem) == X509_EXTENSION_get_critical(quer) &&
               ASN1_OCTET_STRING_cmp(X509_EXTENSION_get_data(tem), X509_EXTENSION_get_data(quer)) == 0;
  X509_EXTENSION_free(quer);
  return igual;
}

Cert montar(EVP_PKEY* chave, const char* nome, X509* emissor, EVP_PKEY* chaveEmissor, long dias, bool ehCa) {
  Cert c(X509_new());
  if (!c) return nullptr;
  X509_set_version(c.get(), 2);
  unsigned char serie[16];
  RAND_bytes(serie, sizeof serie);
  serie[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serie, sizeof serie, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(c.get()));
  BN_free(bn);
  X509_gmtime_adj(X509_getm_notBefore(c.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c.get()), dias * 86400L);
  X509_set_pubkey(c.get(), chave);
  X509_NAME* n = X509_get_subject_name(c.get());
  X509_NAME_add_entry_by_txt(n, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Marlune dev"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(nome), -1, -1, 0);
  X509* quem = emissor ? emissor : c.get();
  X509_set_issuer_name(c.get(), X509_get_subject_name(quem));
  bool ok = extensao(c.get(), quem, NID_subject_key_identifier, "hash");
  if (ehCa) {
    ok = ok && extensao(c.get(), quem, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
         extensao(c.get(), quem, NID_key_usage, "critical,keyCertSign,cRLSign") &&
         extensao(c.get(), quem, NID_name_constraints, RESTRICAO_NOMES);
  } else {
    ok = ok && extensao(c.get(), quem, NID_authority_key_identifier, "keyid:always") &&
         extensao(c.get(), quem, NID_basic_constraints, "critical,CA:FALSE") &&
         extensao(c.get(), quem, NID_key_usage, "critical,digitalSignature") &&
         extensao(c.get(), quem, NID_ext_key_usage, "serverAuth") &&
         extensao(c.get(), quem, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  }
  if (!ok || X509_sign(c.get(), chaveEmissor, EVP_sha256()) == 0) return nullptr;
  return c;
}

bool servidorValido(X509* servidor, EVP_PKEY* chaveServidor, X509* ca) {
  if (!servidor || !chaveServidor) return false;
  EVP_PKEY* pubCa = X509_get0_pubkey(ca);
  if (!pubCa || X509_verify(servidor, pubCa) != 1) return false;
  if (X509_NAME_cmp(X509_get_issuer_name(servidor), X509_get_subject_name(ca)) != 0) return false;
  if (X509_check_private_key(servidor, chaveServidor) != 1) return false;
  // Vence em menos de um dia: refaz.
  return X509_cmp_time(X509_get0_notAfter(servidor), nullptr) > 0 &&
         X509_cmp_current_time(X509_get0_notAfter(servidor)) > 0 &&
         X509_check_host(servidor, "localhost", 0, 0, nullptr) == 1;
}
}  // namespace

Certificados Certificados::em(const std::filesystem::path& d) {
  return {d / "ca.pem", d / "ca.key", d / "servidor.pem", d / "servidor.key"};
}

std::string prepararCertificados(const std::filesystem::path& dados) {
  if (auto erro = prepararPasta(dados); !erro.empty()) return erro;
  std::error_code ec;
  auto c = Certificados::em(dados);

  Cert ca = lerCert(c.ca);
  Chave caChave = lerChave(c.caChave);
  if (!ca || !caChave || X509_check_private_key(ca.get(), caChave.get()) != 1 || !caRestrita(ca.get())) {
    // Chave nova também: o certificado antigo, sem restrição, não assina mais nada.
    caChave = novaChave();
    if (!caChave) return "não foi possível gerar a chave da CA";
    ca = montar(caChave.get(), "Marlune CA de desenvolvimento", nullptr, caChave.get(), 3650, true);
    if (!ca || !gravarChave(c.caChave, caChave.get()) || !gravarCert(c.ca, ca.get()))
      return "não foi possível gravar a CA em " + dados.string();
    std::filesystem::remove(c.servidor, ec);
  } else {
    chmod(c.caChave.c_str(), 0600);
  }

  Cert srv = lerCert(c.servidor);
  Chave srvChave = lerChave(c.servidorChave);
  if (servidorValido(srv.get(), srvChave.get(), ca.get())) {
    chmod(c.servidorChave.c_str(), 0600);
    return "";
  }
  srvChave = novaChave();
  if (!srvChave) return "não foi possível gerar a chave do servidor";
  srv = montar(srvChave.get(), "localhost", ca.get(), caChave.get(), 397, false);
  if (!srv || !gravarChave(c.servidorChave, srvChave.get()) || !gravarCert(c.servidor, srv.get()))
    return "não foi possível gravar o certificado do servidor em " + dados.string();
  return "";
}

}  // namespace servico
