#include "rede/api.hpp"

#include <ctime>

namespace marlune {

api::Json RespostaApi::json() const {
  api::Json j;
  j["status"] = status;
  j["body"] = corpo;
  return j;
}

Resultado<std::shared_ptr<Cliente>> Cliente::criar(const Enderecos& enderecos, std::shared_ptr<Cofre> cofre) {
  return criar(enderecos.api, enderecos.origem_api, std::move(cofre), OpcoesCliente{});
}

Resultado<std::shared_ptr<Cliente>> Cliente::criar(url::Url base, std::string origem, std::shared_ptr<Cofre> cofre,
                                                   OpcoesCliente opcoes) {
  auto transporte = rede::Transporte::criar({opcoes.tempo_conexao, opcoes.tempo_pedido, opcoes.raizes});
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
      sessao_(std::move(origem), std::move(cofre)) {}

bool Cliente::expirando(const Sessao& sessao) const {
  return !desconfianca_.load() && expira_em_breve(sessao.expira, agora());
}

Resultado<RespostaApi> Cliente::enviar(const std::string& url, std::string_view metodo,
                                       const std::optional<api::Json>& corpo, const std::optional<std::string>& chave,
                                       const std::optional<std::string>& token) {
  rede::Pedido p{url, std::string(metodo), std::nullopt, chave, token};
  if (corpo) p.corpo = corpo->dump(-1, ' ', false, api::Json::error_handler_t::replace);
  auto r = transporte_->enviar(std::move(p));
  if (!r) return falha(r.error());
  return RespostaApi{r->status, api::ler_corpo(r->corpo)};
}

Resultado<std::optional<Renovado>> Cliente::renovar(std::uint64_t geracao_vista) {
  std::lock_guard trava(renovacao_);
  auto lida = sessao_.ler();
  if (!lida) return falha(lida.error());
  if (!lida->sessao) return std::optional<Renovado>();
  if (lida->geracao != geracao_vista) return std::optional<Renovado>(Renovado{lida->sessao->access, lida->geracao});

  auto url = api::endereco_auth("/api/auth/refresh", base_);
  if (!url) return falha(url.error());
  api::Json corpo;
  corpo["refreshToken"] = lida->sessao->refresh;
  auto r = enviar(*url, "POST", corpo, std::nullopt, std::nullopt);
  if (!r) return falha(r.error());
  if (r->status == 401) {
    if (auto limpo = sessao_.limpar(); !limpo) return falha(limpo.error());
    return std::optional<Renovado>();
  }
  if (r->status < 200 || r->status > 299) return falha(api::erro_do_servico(r->status, r->corpo));
  auto tokens = ler_tokens(r->corpo);
  if (!tokens) return api::resposta_invalida(r->status);
  const std::uint64_t g = sessao_.substituir(*tokens);
  return std::optional<Renovado>(Renovado{tokens->access, g});
}

Resultado<RespostaApi> Cliente::chamada(std::string_view metodo, std::string_view caminho, const api::Json& corpo,
                                        const std::optional<std::string>& chave) {
  auto url = api::conferir_endereco(metodo, caminho, base_);
  if (!url) return falha(url.error());
  if (auto ok = api::conferir_chave_e_corpo(metodo, corpo, chave); !ok) return falha(ok.error());

  auto lida = sessao_.ler();
  if (!lida) return falha(lida.error());
  const RespostaApi sem_sessao{401, api::corpo_sem_sessao()};
  if (!lida->sessao) return sem_sessao;

  std::string token = lida->sessao->access;
  std::uint64_t geracao = lida->geracao;
  if (expirando(*lida->sessao)) {
    auto novo = renovar(geracao);
    if (!novo) return falha(novo.error());
    if (!*novo) return sem_sessao;
    token = (*novo)->access;
    geracao = (*novo)->geracao;
    // Se o token recém-obtido já "expira", o relógio daqui está errado: dali em diante só o 401 decide.
    if (auto agora_lida = sessao_.ler(); agora_lida && agora_lida->sessao && expirando(*agora_lida->sessao))
      desconfianca_.store(true);
  }

  const std::optional<api::Json> corpo_enviado = corpo.is_null() ? std::nullopt : std::optional<api::Json>(corpo);
  auto primeira = enviar(*url, metodo, corpo_enviado, chave, token);
  if (!primeira) return falha(primeira.error());
  if (primeira->status != 401) return *primeira;

  auto novo = renovar(geracao);
  if (!novo) return falha(novo.error());
  if (!*novo) return *primeira;

  auto segunda = enviar(*url, metodo, corpo_enviado, chave, (*novo)->access);
  if (!segunda) return falha(segunda.error());
  if (segunda->status != 401) return *segunda;

  std::lock_guard trava(renovacao_);
  auto atual = sessao_.ler();
  if (atual && atual->geracao == (*novo)->geracao) {
    if (auto limpo = sessao_.limpar(); !limpo) return falha(limpo.error());
  }
  return *segunda;
}

Resultado<api::Json> Cliente::resposta_inicial(const std::function<Resultado<api::Json>()>& fazer) {
  std::call_once(inicial_feita_, [&] { inicial_.emplace(fazer()); });
  return *inicial_;
}

}  // namespace marlune
