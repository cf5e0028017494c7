// O proxy de cada endereço: a escolha a partir do que o sistema respondeu e a
// lembrança por origem. Lógica pura: quem pergunta ao sistema é o adaptador.
#pragma once

#include "url/url.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marlune::rede {

struct Proxy {
  std::string endereco;  // "http://host:porta", sem credenciais; vazio: direto
  std::optional<std::string> usuario, senha;  // Basic, vindos do próprio endereço, já decodificados
  bool direto() const { return endereco.empty(); }
  // Para o registro e as mensagens: nunca as credenciais.
  std::string descrever() const { return direto() ? "direto" : endereco; }
  bool operator==(const Proxy&) const = default;
};

// A resposta do sistema para um endereço vem em ordem de preferência ("direct://",
// "http://[usuario:senha@]host:porta", "socks5://…"); vale a primeira que este
// cliente sabe usar, e sem nenhuma, direto. Endereços de loopback vão direto, a
// não ser que a lista de exceções do sistema traga "<-loopback>".
Proxy escolher_proxy(const std::vector<std::string>& resposta, const url::Url& destino, bool loopback_pelo_proxy);

bool eh_loopback(std::string_view host);

// A escolha vale por origem por alguns minutos; uma falha ao passar pelo proxy
// faz perguntar de novo na próxima chamada.
class LembrancaDeProxy {
 public:
  static constexpr std::int64_t validade_ms = 5 * 60'000;
  std::optional<Proxy> achar(const std::string& origem, std::int64_t agora_ms) const;
  void guardar(const std::string& origem, Proxy proxy, std::int64_t agora_ms);
  void esquecer(const std::string& origem);

 private:
  struct Entrada {
    Proxy proxy;
    std::int64_t ate_ms;
  };
  std::map<std::string, Entrada> por_origem_;
};

}  // namespace marlune::rede
