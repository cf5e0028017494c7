// Cliente: a única porta do programa para a rede. Confere cada chamada, anexa
// a sessão, renova o token quando preciso e devolve {status, body}. Nenhuma
// thread espera uma troca: cada etapa continua por retorno quando a anterior
// termina, e as continuações rodam num conjunto pequeno de threads de CPU.
#pragma once

#include "comum/erro.hpp"
#include "comum/executor.hpp"
#include "comum/trava_assincrona.hpp"
#include "plataforma/cofre.hpp"
#include "plataforma/proxy_do_sistema.hpp"
#include "rede/api_regras.hpp"
#include "rede/enderecos.hpp"
#include "rede/transporte_curl.hpp"
#include "sessao/sessao.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Cada retorno é chamado uma única vez: na thread do laço da rede (corpos
// pequenos), numa thread de continuação, ou já na thread de quem chamou quando
// nada precisou ir à rede. Por isso é curto e não toca o chaveiro; o que
// toca vai por Cliente::na_continuacao.
using RetornoResposta = std::function<void(Resultado<RespostaApi>)>;
using RetornoRenovado = std::function<void(Resultado<std::optional<Renovado>>)>;
using RetornoJson = std::function<void(Resultado<api::Json>)>;

// Só os testes e os benchmarks mudam isto; o programa usa os valores padrão.
struct OpcoesCliente {
  std::chrono::milliseconds tempo_conexao{10'000};
  std::chrono::milliseconds tempo_pedido{45'000};
  std::function<std::int64_t()> relogio;  // vazio: relógio do sistema
  std::shared_ptr<const tls::Raizes> raizes;  // vazio: as embutidas
  unsigned threads_continuacao = 2;
  std::shared_ptr<ProxyDoSistema> proxy;  // vazio: tudo direto
};

class Cliente {
 public:
  static Resultado<std::shared_ptr<Cliente>> criar(const Enderecos& enderecos, std::shared_ptr<Cofre> cofre,
                                                   std::shared_ptr<ProxyDoSistema> proxy = nullptr);
  static Resultado<std::shared_ptr<Cliente>> criar(url::Url base, std::string origem, std::shared_ptr<Cofre> cofre,
                                                   OpcoesCliente opcoes);
  // As chamadas ainda em voo terminam (SEM_CONEXAO) e seus retornos rodam antes que ele suma.
  ~Cliente();
  Cliente(const Cliente&) = delete;
  Cliente& operator=(const Cliente&) = delete;

  const url::Url& base() const { return base_; }
  DepositoSessao& sessao() { return sessao_; }
  // Renovação, login e logout: um de cada vez, sem prender thread na espera.
  TravaAssincrona& trava_renovacao() { return renovacao_; }
  std::int64_t agora() const { return relogio_(); }
  bool desconfia_do_relogio() const { return desconfianca_.load(); }
  const rede::Transporte& transporte() const { return *transporte_; }

  // Uma troca: status e corpo lido (vazio → null; não JSON ou fundo demais → corpo RESPOSTA_INVALIDA).
  void enviar(std::string url, std::string metodo, std::optional<std::string> corpo,
              std::optional<std::string> chave, std::optional<std::string> token, RetornoResposta retorno);

  // A chamada intermediada: regras, sessão, renovação e no máximo duas tentativas.
  void chamada(std::string_view metodo, std::string_view caminho, const api::Json& corpo,
               const std::optional<std::string>& chave, RetornoResposta retorno);

  // nullopt: a sessão acabou. Uma renovação de cada vez; quem chega durante
  // uma espera na fila e recebe o token que ela obteve.
  void renovar(std::uint64_t geracao_vista, RetornoRenovado retorno);

  // Teste de expiração com a desconfiança do relógio.
  bool expirando(const Sessao& sessao) const;
  void desconfiar_do_relogio() { desconfianca_.store(true); }

  // O primeiro auth_status pega a resposta do aquecimento; os outros perguntam de novo.
  bool primeiro_status() { return !primeiro_status_.exchange(true); }
  // Preenchida uma única vez, por quem chegar primeiro (fazer); os outros esperam na fila.
  void resposta_inicial(const std::function<void(RetornoJson)>& fazer, RetornoJson retorno);

  // Leva trabalho curto de CPU (e o chaveiro) às threads de continuação.
  void postar(std::function<void()> tarefa) { continuacoes_.postar(std::move(tarefa)); }
  template <class T>
  std::function<void(T)> na_continuacao(std::function<void(T)> retorno) {
    return [this, retorno = std::move(retorno)](T valor) mutable {
      postar([retorno = std::move(retorno), valor = std::move(valor)]() mutable { retorno(std::move(valor)); });
    };
  }

 private:
  void renovar_com_trava(std::uint64_t geracao_vista, RetornoRenovado retorno);

  Cliente(url::Url base, std::string origem, std::shared_ptr<Cofre> cofre, OpcoesCliente opcoes,
          std::unique_ptr<rede::Transporte> transporte);

  const url::Url base_;
  std::function<std::int64_t()> relogio_;
  std::unique_ptr<rede::Transporte> transporte_;
  DepositoSessao sessao_;
  std::atomic<bool> desconfianca_{false};
  std::atomic<bool> primeiro_status_{false};

  std::mutex inicial_mutex_;  // guarda os três abaixo
  bool inicial_comecou_ = false;
  std::optional<Resultado<api::Json>> inicial_;
  std::vector<RetornoJson> esperando_inicial_;

  TravaAssincrona renovacao_;
  // Por último: é o primeiro a ser destruído, e espera as continuações acabarem.
  Executor continuacoes_;
};

}  // namespace marlune
