// A renovação do token de acesso: uma de cada vez pela trava de renovação,
// que fica com ela durante a troca com o serviço. Quem esperava na fila e vê
// outra geração leva o token já obtido, sem ir à rede.
#include "rede/api.hpp"

namespace marlune {

namespace {

Resultado<std::optional<Renovado>> ler_renovacao(DepositoSessao& sessao, const Resultado<RespostaApi>& r) {
  if (!r) return falha(r.error());
  if (r->status == 401) {
    if (auto limpo = sessao.limpar(); !limpo) return falha(limpo.error());
    return std::optional<Renovado>();
  }
  if (r->status < 200 || r->status > 299) return falha(api::erro_do_servico(r->status, r->corpo));
  auto tokens = ler_tokens(r->corpo);
  if (!tokens) return api::resposta_invalida(r->status);
  const std::uint64_t g = sessao.substituir(*tokens);
  return std::optional<Renovado>(Renovado{tokens->access, g});
}

}  // namespace

void Cliente::renovar(std::uint64_t geracao_vista, RetornoRenovado retorno) {
  // Lê e grava a sessão (o chaveiro): nunca na thread do laço da rede.
  postar([this, geracao_vista, retorno = std::move(retorno)]() mutable { renovar_com_trava(geracao_vista, std::move(retorno)); });
}

void Cliente::renovar_com_trava(std::uint64_t geracao_vista, RetornoRenovado retorno) {
  renovacao_.adquirir([this, geracao_vista, retorno = std::move(retorno)](TravaAssincrona::PosseCompartilhada posse) {
    auto devolver = [&](Resultado<std::optional<Renovado>> r) {
      posse.reset();
      retorno(std::move(r));
    };
    auto lida = sessao_.ler();
    if (!lida) return devolver(falha(lida.error()));
    if (!lida->sessao) return devolver(std::optional<Renovado>());
    if (lida->geracao != geracao_vista) return devolver(std::optional<Renovado>(Renovado{lida->sessao->access, lida->geracao}));

    auto url = api::endereco_auth("/api/auth/refresh", base_);
    if (!url) return devolver(falha(url.error()));
    api::Json corpo;
    corpo["refreshToken"] = lida->sessao->refresh;
    enviar(*url, "POST", corpo.dump(), std::nullopt, std::nullopt,
           na_continuacao<Resultado<RespostaApi>>([this, posse = std::move(posse), retorno](Resultado<RespostaApi> r) mutable {
             auto resultado = ler_renovacao(sessao_, r);
             posse.reset();
             retorno(std::move(resultado));
           }));
  });
}

}  // namespace marlune
