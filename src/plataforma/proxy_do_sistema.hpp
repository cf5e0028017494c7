// O proxy que o sistema manda usar em cada endereço (as configurações do
// ambiente, um script de configuração automática, as variáveis de ambiente).
// A consulta pode demorar: nunca na thread da página nem no laço da rede.
#pragma once

#include "comum/erro.hpp"

#include <memory>
#include <string>
#include <vector>

namespace marlune {

class ProxyDoSistema {
 public:
  virtual ~ProxyDoSistema() = default;
  // As entradas em ordem de preferência, como URIs: "direct://", "http://host:porta", …
  virtual Resultado<std::vector<std::string>> consultar(const std::string& url) = 0;
  // A lista de exceções do sistema traz "<-loopback>": o loopback também passa pelo proxy.
  virtual bool loopback_pelo_proxy() = 0;
  // A configuração em vigor, para a linha da partida; nunca com credenciais.
  virtual std::string descrever() = 0;
};

std::shared_ptr<ProxyDoSistema> proxy_do_sistema();

}  // namespace marlune
