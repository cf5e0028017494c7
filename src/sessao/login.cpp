/*
 * Runs login, logout and the session state as chains of callbacks over Cliente, with no thread
 * waiting for the network. Input is checked before a request goes out, and each failure ends the
 * chain through retorno. Changing or clearing the session happens under the renewal lock, whose
 * Posse is handed from callback to callback until the deposit is updated. The callbacks hold
 * Cliente by reference, so it must outlive every pending request.
 */
#include "sessao/login.hpp"

#include "sessao/regras_login.hpp"

namespace marlune::login {

namespace {

using api::Json;
using Posse = TravaAssincrona::PosseCompartilhada;

// A non-object or a missing member gives null, so lookups can be chained (data, then pessoa)
// without testing each level.
Json membro(const Json& j, const char* nome) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(nome);
  return it == j.end() ? Json(nullptr) : *it;
}

// POST sem portador e sem chave a um dos caminhos de autenticação.
void postar_auth(Cliente& c, std::string_view caminho, const std::optional<Json>& corpo,
                 const std::optional<std::string>& token, RetornoResposta retorno) {
  auto url = api::endereco_auth(caminho, c.base());
  // A refused address is answered right here, before anything is sent.
  if (!url) return retorno(falha(url.error()));
  std::optional<std::string> texto;
  if (corpo) texto = corpo->dump();
  c.enviar(std::move(*url), "POST", std::move(texto), std::nullopt, token, std::move(retorno));
}

// A sessão antiga é encerrada no serviço antes de a nova tomar o lugar, tudo
// com a trava de renovação, para nenhuma renovação cruzar a troca.
void trocar_por_sessao(Cliente& c, std::string_view caminho, const Json& corpo, RetornoJson retorno) {
  postar_auth(c, caminho, corpo, std::nullopt, [&c, retorno = std::move(retorno)](Resultado<RespostaApi> r) {
    if (!r) return retorno(falha(r.error()));
    auto dados = api::desembrulhar(r->status, r->corpo);
    if (!dados) return retorno(falha(dados.error()));
    // The tokens are read before the lock is taken and before the old session is touched, so a
    // malformed reply leaves the current login as it was.
    auto tokens = ler_tokens(r->corpo);
    if (!tokens) return retorno(api::resposta_invalida(r->status));
    // The rest leaves the network callback because it reads and writes the keychain. The tokens
    // and pessoa are copied, since the reply r dies with this callback.
    c.postar([&c, retorno, novos = *tokens, pessoa = membro(*dados, "pessoa")] {
      c.trava_renovacao().adquirir([&c, retorno, novos, pessoa](Posse posse) {
        auto guardar = [&c, retorno, novos, pessoa](Posse p) {
          // comecar rather than substituir: this is another login, so the bond count must rise and
          // its observer must be told.
          c.sessao().comecar(novos);
          // This hold on the lock is given up before answering, so retorno doesn't run while
          // guardar still keeps it.
          p.reset();
          retorno(pessoa);
        };
        auto antiga = c.sessao().ler();
        // With no old session, or one the keychain couldn't deliver, there is nothing to close at
        // the service and the new one is stored at once.
        if (!antiga || !antiga->sessao) return guardar(std::move(posse));
        // The result of this logout is ignored: the new session is stored even when the old one
        // couldn't be closed.
        postar_auth(c, "/api/auth/sair", std::nullopt, antiga->sessao->access,
                    c.na_continuacao<Resultado<RespostaApi>>(
                        [guardar, posse = std::move(posse)](Resultado<RespostaApi>) mutable { guardar(std::move(posse)); }));
      });
    });
  });
}

void perguntar_me(Cliente& c, RetornoJson retorno) {
  c.chamada("GET", caminho_me, nullptr, std::nullopt,
            [retorno = std::move(retorno)](Resultado<RespostaApi> r) { retorno(estado_de_me(r)); });
}

}  // namespace

void solicitar_codigo(Cliente& c, std::string_view email, RetornoJson retorno) {
  auto e = normalizar_email(email);
  if (!e) return retorno(falha(e.error()));
  Json corpo;
  corpo["email"] = *e;
  postar_auth(c, "/api/auth/codigo", corpo, std::nullopt, [retorno = std::move(retorno)](Resultado<RespostaApi> r) {
    if (!r) return retorno(falha(r.error()));
    retorno(api::desembrulhar(r->status, r->corpo));
  });
}

void verificar(Cliente& c, std::string_view email, std::string_view codigo, RetornoJson retorno) {
  auto e = normalizar_email(email);
  if (!e) return retorno(falha(e.error()));
  // Both inputs are checked before sending, so a mistyped code is answered locally without a
  // request.
  auto k = conferir_codigo(codigo);
  if (!k) return retorno(falha(k.error()));
  Json corpo;
  corpo["email"] = *e;
  corpo["codigo"] = *k;
  corpo["cliente"] = "desktop";
  trocar_por_sessao(c, "/api/auth/verificar", corpo, std::move(retorno));
}

void entrar_como(Cliente& c, std::string_view email, bool build_de_desenvolvimento, RetornoJson retorno) {
  // Outside a development build the answer is a local 404, given before the e-mail is even looked
  // at.
  if (!build_de_desenvolvimento) return retorno(falha("NOT_FOUND", "Indisponível", 404));
  auto e = normalizar_email(email);
  if (!e) return retorno(falha(e.error()));
  Json corpo;
  corpo["email"] = *e;
  corpo["cliente"] = "desktop";
  trocar_por_sessao(c, "/api/dev/entrar", corpo, std::move(retorno));
}

void sair(Cliente& c, RetornoJson retorno) {
  // The lock is held from reading the session to clearing it. Otherwise a renewal in between could
  // store new tokens after the old ones had been sent to be closed.
  c.trava_renovacao().adquirir([&c, retorno = std::move(retorno)](Posse posse) {
    auto limpar = [&c, retorno](Posse p) {
      // The outcome is kept first, then the lock is released, then the caller is answered. A
      // keychain failure is reported even though the session in memory is already gone.
      const bool limpo = static_cast<bool>(c.sessao().limpar());
      p.reset();
      if (!limpo) return retorno(api::cofre(std::string(msg_cofre_apagar)));
      retorno(Json(nullptr));
    };
    auto lida = c.sessao().ler();
    // An unreadable or absent session still goes through limpar; only the call to the service is
    // skipped.
    if (!lida || !lida->sessao) return limpar(std::move(posse));
    const Sessao sessao = *lida->sessao;
    // As respostas seguem numa continuação: limpar toca o chaveiro, nunca na thread do laço da rede.
    using Retorno = Resultado<RespostaApi>;
    postar_auth(c, "/api/auth/sair", std::nullopt, sessao.access,
                c.na_continuacao<Retorno>([&c, limpar, sessao, posse = std::move(posse)](Retorno r) mutable {
                  // Only a 401 is worth a second try. A network failure or another status ends in
                  // a local clear, so the user can log out while offline.
                  if (!r || r->status != 401) return limpar(std::move(posse));
                  // Token vencido: renova só para encerrar no serviço; os tokens novos não são guardados.
                  Json corpo;
                  corpo["refreshToken"] = sessao.refresh;
                  postar_auth(c, "/api/auth/refresh", corpo, std::nullopt,
                              c.na_continuacao<Retorno>([&c, limpar, posse = std::move(posse)](Retorno rr) mutable {
                                auto novos = rr ? ler_tokens(rr->corpo) : std::nullopt;
                                // If the renewal gives no usable tokens, the service can't be
                                // told, and the local session is cleared all the same.
                                if (!novos) return limpar(std::move(posse));
                                postar_auth(c, "/api/auth/sair", std::nullopt, novos->access,
                                            c.na_continuacao<Retorno>([limpar, posse = std::move(posse)](Retorno) mutable {
                                              limpar(std::move(posse));
                                            }));
                              }));
                }));
  });
}

// Sorts the reply into three outcomes: logged in for 2xx, logged out for 401 or a keychain
// failure, and an error for the rest. A 500 or a network failure is therefore not reported as
// logged out.
Resultado<Json> estado_de_me(const Resultado<RespostaApi>& chamada) {
  Json estado;
  if (!chamada) {
    // A keychain failure becomes a normal logged-out state carrying a warning, so the page can
    // still offer the login.
    if (chamada.error().code != "COFRE") return falha(chamada.error());
    estado["logado"] = false;
    estado["aviso"] = chamada.error().message;
    return estado;
  }
  const auto status = chamada->status;
  if (status >= 200 && status <= 299) {
    estado["logado"] = true;
    // When the body isn't an object or has no data, dados is null, and so is pessoa; the state is
    // then just logado = true.
    const Json dados = membro(chamada->corpo, "data");
    const Json pessoa = membro(dados, "pessoa");
    if (!pessoa.is_null()) estado["pessoa"] = pessoa;
    if (!dados.is_null()) estado["me"] = dados;
    return estado;
  }
  if (status == 401) {
    estado["logado"] = false;
    return estado;
  }
  return falha(api::erro_do_servico(status, chamada->corpo));
}

void status(Cliente& c, RetornoJson retorno) {
  // The first status goes through resposta_inicial, the same entry aquecer uses, so it can take
  // the answer of the startup request. Later ones ask again.
  if (c.primeiro_status())
    return c.resposta_inicial([&c](RetornoJson pronto) { perguntar_me(c, std::move(pronto)); }, std::move(retorno));
  perguntar_me(c, std::move(retorno));
}

void aquecer(Cliente& c) {
  // The empty callback drops the result here; the call matters only for what resposta_inicial
  // keeps.
  c.resposta_inicial([&c](RetornoJson pronto) { perguntar_me(c, std::move(pronto)); }, [](Resultado<Json>) {});
}

}  // namespace marlune::login
