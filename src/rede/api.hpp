// Cliente: a única porta do programa para a rede. Confere cada chamada, anexa
// a sessão, renova o token quando preciso e devolve {status, body}.
#pragma once

#include "rede/api_regras.hpp"
#include "rede/enderecos.hpp"
#include "comum/erro.hpp"
#include "plataforma/cofre.hpp"
#include "sessao/sessao.hpp"
#include "rede/transporte_curl.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace marlune {

// A resposta de uma chamada: todo status HTTP é resposta, não erro.
struct RespostaApi {
  std::uint16_t status = 0;
  api::Json corpo;
  api::Json json() const;  // {status, body}
};

struct Renovado {
  std::string access;
  std::uint64_t geracao = 0;
};

// Só os testes e os benchmarks mudam isto; o programa usa os valores padrão.
struct OpcoesCliente {
  std::chrono::milliseconds tempo_conexao{10'000};
  std::chrono::milliseconds tempo_pedido{45'000};
  std::function<std::int64_t()> relogio;  // vazio: relógio do sistema
  std::shared_ptr<const tls::Raizes> raizes;  // vazio: as embutidas
};

class Cliente {
 public:
  static Resultado<std::shared_ptr<Cliente>> criar(const Enderecos& enderecos, std::shared_ptr<Cofre> cofre);
  static Resultado<std::shared_ptr<Cliente>> criar(url::Url base, std::string origem, std::shared_ptr<Cofre> cofre,
                                                   OpcoesCliente opcoes);

  const url::Url& base() const { return base_; }
  DepositoSessao& sessao() { return sessao_; }
  // Renovação, login e logout: um de cada vez.
  std::mutex& trava_renovacao() { return renovacao_; }
  std::int64_t agora() const { return relogio_(); }
  bool desconfia_do_relogio() const { return desconfianca_.load(); }
  const rede::Transporte& transporte() const { return *transporte_; }

  // Uma troca: status e corpo lido (vazio → null; não JSON → corpo RESPOSTA_INVALIDA).
  Resultado<RespostaApi> enviar(const std::string& url, std::string_view metodo, const std::optional<api::Json>& corpo,
                                const std::optional<std::string>& chave, const std::optional<std::string>& token);

  // A chamada intermediada: regras, sessão, renovação e no máximo duas tentativas.
  Resultado<RespostaApi> chamada(std::string_view metodo, std::string_view caminho, const api::Json& corpo,
                                 const std::optional<std::string>& chave);

  // nullopt: a sessão acabou.
  Resultado<std::optional<Renovado>> renovar(std::uint64_t geracao_vista);

  // Teste de expiração com a desconfiança do relógio.
  bool expirando(const Sessao& sessao) const;

  // O primeiro auth_status pega a resposta do aquecimento; os outros perguntam de novo.
  bool primeiro_status() { return !primeiro_status_.exchange(true); }
  // Preenchida uma única vez, por quem chegar primeiro; os outros esperam.
  Resultado<api::Json> resposta_inicial(const std::function<Resultado<api::Json>()>& fazer);

 private:
  Cliente(url::Url base, std::string origem, std::shared_ptr<Cofre> cofre, OpcoesCliente opcoes,
          std::unique_ptr<rede::Transporte> transporte);

  const url::Url base_;
  std::function<std::int64_t()> relogio_;
  std::unique_ptr<rede::Transporte> transporte_;
  std::mutex renovacao_;
  DepositoSessao sessao_;
  std::atomic<bool> desconfianca_{false};
  std::atomic<bool> primeiro_status_{false};
  std::once_flag inicial_feita_;
  std::optional<Resultado<api::Json>> inicial_;
};

}  // namespace marlune
