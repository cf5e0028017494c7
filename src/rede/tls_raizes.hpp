// As raízes confiáveis do programa: a lista pública embutida no executável (e,
// só no build de desenvolvimento, a CA do serviço local), nunca o repositório
// do sistema. Serve o cliente do serviço e os downloads da atualização.
#pragma once

#include "comum/erro.hpp"

#include <curl/curl.h>

#include <memory>
#include <string_view>

struct x509_store_st;

namespace marlune::tls {

class Raizes {
 public:
  // Lê todos os certificados PEM do texto; falha se nenhum for lido.
  static Resultado<std::shared_ptr<const Raizes>> de_pem(std::string_view pem);
  ~Raizes();
  Raizes(const Raizes&) = delete;
  Raizes& operator=(const Raizes&) = delete;

  std::size_t quantidade() const { return quantidade_; }
  x509_store_st* repositorio() const { return repositorio_; }

 private:
  Raizes(x509_store_st* repositorio, std::size_t quantidade) : repositorio_(repositorio), quantidade_(quantidade) {}
  x509_store_st* repositorio_;
  std::size_t quantidade_;
};

// As raízes do build, lidas uma única vez. Falha só se o texto embutido estiver vazio.
Resultado<std::shared_ptr<const Raizes>> embutidas();

// Instala as raízes num handle: CAINFO e CAPATH nulos e o repositório posto no
// SSL_CTX de cada conexão. As raízes precisam viver tanto quanto o handle.
CURLcode instalar(CURL* handle, const Raizes& raizes);

// Os textos PEM gerados no build (lista pública; CA de desenvolvimento ou vazio).
std::string_view pem_publico();
std::string_view pem_desenvolvimento();

}  // namespace marlune::tls
