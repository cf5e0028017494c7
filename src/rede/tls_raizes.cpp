/*
 * Parses PEM text into an OpenSSL certificate store and makes libcurl verify servers against it.
 * The built-in store is created once and shared through shared_ptr, while each TLS context takes
 * its own reference when libcurl calls back during connection setup.
 */
#include "rede/tls_raizes.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>
#include <optional>

namespace marlune::tls {

namespace {

Falha sem_raizes() { return falha("TLS", "cliente HTTP da Marlune: nenhuma raiz confiável embutida"); }

std::size_t acrescentar(X509_STORE* repositorio, std::string_view pem) {
  if (pem.empty()) return 0;
  // The memory BIO reads the caller's buffer without copying it, so the text must stay alive
  // through the loop.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                &BIO_free);
  if (!bio) return 0;
  std::size_t n = 0;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    // The store takes its own reference, so ours is released whether or not the add succeeded.
    if (X509_STORE_add_cert(repositorio, cert) == 1) ++n;
    X509_free(cert);
  }
  ERR_clear_error();  // o fim do texto deixa um "no start line" na fila
  return n;
}

CURLcode no_contexto(CURL*, void* contexto, void* dados) {
  auto* raizes = static_cast<const Raizes*>(dados);
  // The set1 form adds a reference; the context can then free its store without taking the one
  // Raizes owns.
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(contexto), raizes->repositorio());
  return CURLE_OK;
}

}  // namespace

Resultado<std::shared_ptr<const Raizes>> Raizes::de_pem(std::string_view pem) {
  X509_STORE* repositorio = X509_STORE_new();
  if (!repositorio) return sem_raizes();
  const std::size_t n = acrescentar(repositorio, pem);
  // No Raizes exists yet to own the store, so it is freed by hand here.
  if (n == 0) {
    X509_STORE_free(repositorio);
    return sem_raizes();
  }
  return std::shared_ptr<const Raizes>(new Raizes(repositorio, n));
}

Raizes::~Raizes() { X509_STORE_free(repositorio_); }

Resultado<std::shared_ptr<const Raizes>> embutidas() {
  static std::once_flag uma_vez;
  // A failure is kept as well: later calls get the same error without parsing again.
  static std::optional<Resultado<std::shared_ptr<const Raizes>>> resultado;
  std::call_once(uma_vez, [] {
    std::string pem(pem_publico());
    // Without this line break, the END line of one text and the BEGIN line of the next would join
    // and break PEM parsing.
    if (!pem.empty() && pem.back() != '\n') pem.push_back('\n');
    pem += pem_desenvolvimento();
    resultado = Raizes::de_pem(pem);
  });
  return *resultado;
}

CURLcode instalar(CURL* handle, const Raizes& raizes) {
  // Sem isso o libcurl ainda consultaria /etc/ssl/certs pelo CAPATH padrão.
  if (CURLcode c = curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr)) return c;
  if (CURLcode c = curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr)) return c;
  if (CURLcode c = curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &no_contexto)) return c;
  // The cast only satisfies the void pointer option; no_contexto reads it back as const.
  if (CURLcode c = curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, static_cast<void*>(const_cast<Raizes*>(&raizes)))) return c;
  if (CURLcode c = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L)) return c;
  // The value 2 makes libcurl require that the certificate match the host name.
  return curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
}

}  // namespace marlune::tls
