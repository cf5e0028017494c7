#include "rede/api.hpp"

#include <ctime>

namespace marlune {

namespace {
constexpr std::size_t corpo_lido_no_laco = 64 * 1024;
}  // namespace

api::Json RespostaApi::json() const {
  api::Json j;
  j["status"] = status;
  j["body"] = corpo;
  return j;
}

Resultado<std::shared_ptr<Cliente>> Cliente::criar(const Enderecos& enderecos, std::shared_ptr<Cofre> cofre,
                                                   std::shared_ptr<ProxyDoSistema> proxy) {
  OpcoesCliente opcoes;
  opcoes.proxy = std::move(proxy);
  return criar(enderecos.api, enderecos.origem_api, std::move(cofre), std::move(opcoes));
}

Resultado<std::shared_ptr<Cliente>> Cliente::criar(url::Url base, std::string origem, std::shared_ptr<Cofre> cofre,
                                                   OpcoesCliente opcoes) {
  auto transporte = rede::Transporte::criar({opcoes.tempo_conexao, opcoes.tempo_pedido, opcoes.raizes, opcoes.proxy});
  if (!transporte) return falha("HTTP", "cliente HTTP da Marlune");
  return std::shared_ptr<Cliente>(new Cliente(std::move(base), std::move(origem), std::move(cofre),
                                              std::move(opcoes), std::move(*transporte)));
}

Cliente::Cliente(url::Url base, std::string origem, std::shared_ptr<Cofre> cofre, OpcoesCliente opcoes,
                 std::unique_ptr<rede::Transporte> transporte)
    : base_(std::move(base)),
      relogio_(opcoes.relogio ? std::move(opcoes.relogio)
                              : std::function<std::int64_t()>([] { return static_cast<std::int64_t>(std::time(nullptr)); })),
      transporte_(std::move(transporte)),
      sessao_(std::move(origem), std::move(cofre)),
      renovacao_([this](std::function<void()> f) { postar(std::move(f)); }),
      continuacoes_(opcoes.threads_continuacao ? opcoes.threads_continuacao : 1) {}

Cliente::~Cliente() {
  // Primeiro o laço para: os retornos pendentes vão às continuações, que o
  // Executor (destruído antes dos outros membros) termina de rodar.
  transporte_->encerrar();
}

bool Cliente::expirando(const Sessao& sessao) const {
  return !desconfianca_.load() && expira_em_breve(sessao.expira, agora());
}

void Cliente::enviar(std::string url, std::string metodo, std::optional<std::string> corpo,
                     std::optional<std::string> chave, std::optional<std::string> token, RetornoResposta retorno) {
  rede::Pedido p{std::move(url), std::move(metodo), std::move(corpo), std::move(chave), std::move(token)};
  transporte_->enviar(std::move(p), [this, retorno = std::move(retorno)](Resultado<rede::Resposta> r) mutable {
    auto concluir = [](RetornoResposta& ret, Resultado<rede::Resposta>& resposta) {
      if (!resposta) return ret(falha(resposta.error()));
      ret(RespostaApi{resposta->status, api::ler_corpo(resposta->corpo)});
    };
    // Corpo pequeno é lido no próprio laço, sem troca de thread; um grande
    // vai para uma continuação para não atrasar as outras trocas.
    if (!r || r->corpo.size() <= corpo_lido_no_laco) return concluir(retorno, r);
    postar([concluir, retorno = std::move(retorno), r = std::move(r)]() mutable { concluir(retorno, r); });
  });
}

void Cliente::resposta_inicial(const std::function<void(RetornoJson)>& fazer, RetornoJson retorno) {
  {
    std::unique_lock t(inicial_mutex_);
    if (inicial_) {
      auto pronta = *inicial_;
      t.unlock();
      return retorno(std::move(pronta));
    }
    esperando_inicial_.push_back(std::move(retorno));
    if (inicial_comecou_) return;
    inicial_comecou_ = true;
  }
  fazer([this](Resultado<api::Json> r) {
    std::vector<RetornoJson> todos;
    {
      std::lock_guard t(inicial_mutex_);
      inicial_.emplace(r);
      todos.swap(esperando_inicial_);
    }
    for (auto& f : todos) f(r);
  });
}

}  // namespace marlune
