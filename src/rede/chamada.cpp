// A chamada intermediada como uma sequência de etapas ligadas por retorno:
// sessão, renovação antecipada, envio, renovação no 401 e a segunda tentativa.
#include "rede/api.hpp"

namespace marlune {

namespace {

struct Chamada : std::enable_shared_from_this<Chamada> {
  Cliente& cliente;
  std::string url, metodo;
  std::optional<std::string> corpo, chave;
  RetornoResposta retorno;
  std::string token;
  std::uint64_t geracao = 0;

  Chamada(Cliente& c, std::string u, std::string m, std::optional<std::string> b, std::optional<std::string> k,
          RetornoResposta r)
      : cliente(c), url(std::move(u)), metodo(std::move(m)), corpo(std::move(b)), chave(std::move(k)),
        retorno(std::move(r)) {}

  static RespostaApi sem_sessao() { return RespostaApi{401, api::corpo_sem_sessao()}; }

  void comecar() {
    auto lida = cliente.sessao().ler();
    if (!lida) return retorno(falha(lida.error()));
    if (!lida->sessao) return retorno(sem_sessao());
    token = lida->sessao->access;
    geracao = lida->geracao;
    if (!cliente.expirando(*lida->sessao)) return enviar_primeira();
    cliente.renovar(geracao, [eu = shared_from_this()](Resultado<std::optional<Renovado>> novo) {
      if (!novo) return eu->retorno(falha(novo.error()));
      if (!*novo) return eu->retorno(sem_sessao());
      eu->token = (*novo)->access;
      eu->geracao = (*novo)->geracao;
      // Se o token recém-obtido já "expira", o relógio daqui está errado: dali em diante só o 401 decide.
      auto agora = eu->cliente.sessao().ler();
      if (agora && agora->sessao && eu->cliente.expirando(*agora->sessao)) eu->cliente.desconfiar_do_relogio();
      eu->enviar_primeira();
    });
  }

  void enviar_primeira() {
    cliente.enviar(url, metodo, corpo, chave, token, [eu = shared_from_this()](Resultado<RespostaApi> primeira) {
      if (!primeira || primeira->status != 401) return eu->retorno(std::move(primeira));
      eu->renovar_e_repetir(std::move(*primeira));
    });
  }

  void renovar_e_repetir(RespostaApi primeira) {
    cliente.renovar(geracao, [eu = shared_from_this(), primeira = std::move(primeira)](
                                 Resultado<std::optional<Renovado>> novo) mutable {
      if (!novo) return eu->retorno(falha(novo.error()));
      if (!*novo) return eu->retorno(std::move(primeira));
      const std::uint64_t g = (*novo)->geracao;
      eu->cliente.enviar(eu->url, eu->metodo, eu->corpo, eu->chave, (*novo)->access,
                         [eu, g](Resultado<RespostaApi> segunda) {
                           if (!segunda || segunda->status != 401) return eu->retorno(std::move(segunda));
                           eu->encerrar_se_ainda_atual(g, std::move(*segunda));
                         });
    });
  }

  // Segundo 401 seguido: a sessão acabou, a menos que outro login ou renovação já a tenha trocado.
  void encerrar_se_ainda_atual(std::uint64_t g, RespostaApi segunda) {
    cliente.postar([eu = shared_from_this(), g, segunda = std::move(segunda)]() mutable {
      eu->encerrar_com_trava(g, std::move(segunda));
    });
  }

  void encerrar_com_trava(std::uint64_t g, RespostaApi segunda) {
    cliente.trava_renovacao().adquirir(
        [eu = shared_from_this(), g, segunda = std::move(segunda)](TravaAssincrona::PosseCompartilhada posse) {
          auto atual = eu->cliente.sessao().ler();
          Resultado<RespostaApi> r = segunda;
          if (atual && atual->geracao == g) {
            if (auto limpo = eu->cliente.sessao().limpar(); !limpo) r = falha(limpo.error());
          }
          posse.reset();
          eu->retorno(std::move(r));
        });
  }
};

}  // namespace

void Cliente::chamada(std::string_view metodo, std::string_view caminho, const api::Json& corpo,
                      const std::optional<std::string>& chave, RetornoResposta retorno) {
  auto url = api::conferir_endereco(metodo, caminho, base_);
  if (!url) return retorno(falha(url.error()));
  if (auto ok = api::conferir_chave_e_corpo(metodo, corpo, chave); !ok) return retorno(falha(ok.error()));
  std::optional<std::string> texto;
  if (!corpo.is_null()) texto = corpo.dump(-1, ' ', false, api::Json::error_handler_t::replace);
  std::make_shared<Chamada>(*this, std::move(*url), std::string(metodo), std::move(texto), chave, std::move(retorno))
      ->comecar();
}

}  // namespace marlune
