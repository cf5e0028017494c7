// Servidor HTTPS de teste em loopback (cpp-httplib) com uma CA descartável,
// rotas definidas por teste e o registro de cada pedido recebido.
#pragma once

#include <httplib.h>  // as definições (OpenSSL, zlib, brotli) vêm do pkg-config

#include "rede/tls_raizes.hpp"
#include "url/url.hpp"

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace teste {

struct Certificados {
  std::string dir, ca, cert, chave;
};
// Gera (uma vez por processo) a CA e o certificado de 127.0.0.1/localhost.
const Certificados& certificados();
std::shared_ptr<const marlune::tls::Raizes> raizes_de_teste();

struct Recebido {
  std::string metodo, caminho, corpo;
  httplib::Headers cabecalhos;
  int porta_remota = 0;
  std::string cabecalho(const std::string& nome) const {
    auto it = cabecalhos.find(nome);
    return it == cabecalhos.end() ? std::string("<ausente>") : it->second;
  }
};

class Servidor {
 public:
  explicit Servidor(bool tls = true);
  ~Servidor();
  httplib::Server& http() { return *srv_; }
  void iniciar();  // depois de definir as rotas
  int porta() const { return porta_; }
  marlune::url::Url base() const;
  std::vector<Recebido> recebidos() const;
  std::size_t quantos(const std::string& caminho) const;
  std::size_t conexoes() const;  // portas remotas distintas

 private:
  std::unique_ptr<httplib::Server> srv_;
  int porta_ = 0;
  std::jthread thread_;
  mutable std::mutex m_;
  std::vector<Recebido> recebidos_;
  bool tls_;
};

// nghttpx na frente de um servidor sem TLS: HTTP/2 por ALPN.
class ProxyH2 {
 public:
  explicit ProxyH2(int porta_backend);
  ~ProxyH2();
  int porta() const { return porta_; }

 private:
  pid_t pid_ = -1;
  int porta_ = 0;
};

// Uma porta de loopback onde ninguém escuta.
int porta_fechada();

// Corpos comprimidos como um servidor os mandaria.
std::string gzip(const std::string& dados);
std::string brotli(const std::string& dados);

}  // namespace teste
