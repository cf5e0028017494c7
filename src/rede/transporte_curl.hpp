// O transporte HTTPS do cliente: um laço curl_multi numa thread própria,
// alimentado por uma fila, com um único conjunto de conexões reaproveitadas
// (HTTP/2 multiplexado quando o servidor aceita, HTTP/1.1 senão).
#pragma once

#include "comum/erro.hpp"
#include "plataforma/proxy_do_sistema.hpp"
#include "rede/tls_raizes.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace marlune::rede {

struct Pedido {
  std::string url;
  std::string metodo;                  // GET, POST, PUT, PATCH ou DELETE
  std::optional<std::string> corpo;    // JSON compacto
  std::optional<std::string> chave;    // Idempotency-Key
  std::optional<std::string> token;    // Authorization: Bearer
};

struct Resposta {
  std::uint16_t status = 0;
  std::string corpo;   // já descomprimido, no máximo 16 MiB
  long versao_http = 0;  // CURL_HTTP_VERSION_*
};

struct Opcoes {
  std::chrono::milliseconds tempo_conexao{10'000};
  std::chrono::milliseconds tempo_pedido{45'000};
  std::shared_ptr<const tls::Raizes> raizes;
  // Sem ele, tudo vai direto (nem as variáveis de ambiente contam).
  std::shared_ptr<ProxyDoSistema> proxy;
};

class Transporte {
 public:
  using Retorno = std::function<void(Resultado<Resposta>)>;

  static Resultado<std::unique_ptr<Transporte>> criar(Opcoes opcoes);
  ~Transporte();  // encerra, se ninguém encerrou antes
  Transporte(const Transporte&) = delete;
  Transporte& operator=(const Transporte&) = delete;

  // O retorno roda na thread do laço (deve ser curto), ou já nesta thread
  // quando o transporte está encerrado. Nenhuma thread espera a troca.
  void enviar(Pedido pedido, Retorno retorno);

  // Para o laço: as trocas abertas terminam com SEM_CONEXAO e as próximas
  // falham na hora. Volta depois que o último retorno rodou.
  void encerrar();

  // Conexões novas abertas até agora (as reaproveitadas não contam).
  std::uint64_t conexoes_abertas() const;

  struct Estado;

 private:
  explicit Transporte(std::unique_ptr<Estado> estado);
  std::unique_ptr<Estado> estado_;
};

}  // namespace marlune::rede
