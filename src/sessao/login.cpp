#include "sessao/login.hpp"

#include "sessao/regras_login.hpp"

namespace marlune::login {

namespace {

using api::Json;

Json membro(const Json& j, const char* nome) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(nome);
  return it == j.end() ? Json(nullptr) : *it;
}

// POST sem portador e sem chave a um dos caminhos de autenticação.
Resultado<RespostaApi> postar_auth(Cliente& c, std::string_view caminho, const std::optional<Json>& corpo,
                                   const std::optional<std::string>& token) {
  auto url = api::endereco_auth(caminho, c.base());
  if (!url) return falha(url.error());
  return c.enviar(*url, "POST", corpo, std::nullopt, token);
}

Resultado<Json> trocar_por_sessao(Cliente& c, std::string_view caminho, const Json& corpo) {
  auto r = postar_auth(c, caminho, corpo, std::nullopt);
  if (!r) return falha(r.error());
  auto dados = api::desembrulhar(r->status, r->corpo);
  if (!dados) return falha(dados.error());
  auto tokens = ler_tokens(r->corpo);
  if (!tokens) return api::resposta_invalida(r->status);

  std::lock_guard trava(c.trava_renovacao());
  if (auto antiga = c.sessao().ler(); antiga && antiga->sessao)
    (void)postar_auth(c, "/api/auth/sair", std::nullopt, antiga->sessao->access);
  c.sessao().substituir(*tokens);
  return membro(*dados, "pessoa");
}

}  // namespace

Resultado<Json> solicitar_codigo(Cliente& c, std::string_view email) {
  auto e = normalizar_email(email);
  if (!e) return falha(e.error());
  Json corpo;
  corpo["email"] = *e;
  auto r = postar_auth(c, "/api/auth/codigo", corpo, std::nullopt);
  if (!r) return falha(r.error());
  return api::desembrulhar(r->status, r->corpo);
}

Resultado<Json> verificar(Cliente& c, std::string_view email, std::string_view codigo) {
  auto e = normalizar_email(email);
  if (!e) return falha(e.error());
  auto k = conferir_codigo(codigo);
  if (!k) return falha(k.error());
  Json corpo;
  corpo["email"] = *e;
  corpo["codigo"] = *k;
  corpo["cliente"] = "desktop";
  return trocar_por_sessao(c, "/api/auth/verificar", corpo);
}

Resultado<Json> entrar_como(Cliente& c, std::string_view email, bool build_de_desenvolvimento) {
  if (!build_de_desenvolvimento) return falha("NOT_FOUND", "Indisponível", 404);
  auto e = normalizar_email(email);
  if (!e) return falha(e.error());
  Json corpo;
  corpo["email"] = *e;
  corpo["cliente"] = "desktop";
  return trocar_por_sessao(c, "/api/dev/entrar", corpo);
}

Resultado<Json> sair(Cliente& c) {
  std::lock_guard trava(c.trava_renovacao());
  if (auto lida = c.sessao().ler(); lida && lida->sessao) {
    auto r = postar_auth(c, "/api/auth/sair", std::nullopt, lida->sessao->access);
    if (r && r->status == 401) {
      Json corpo;
      corpo["refreshToken"] = lida->sessao->refresh;
      // Só para encerrar no serviço: os tokens novos não são guardados.
      if (auto rr = postar_auth(c, "/api/auth/refresh", corpo, std::nullopt); rr)
        if (auto novos = ler_tokens(rr->corpo))
          (void)postar_auth(c, "/api/auth/sair", std::nullopt, novos->access);
    }
  }
  if (!c.sessao().limpar()) return api::cofre(std::string(msg_cofre_apagar));
  return Json(nullptr);
}

Resultado<Json> estado_de_me(const Resultado<RespostaApi>& chamada) {
  Json estado;
  if (!chamada) {
    if (chamada.error().code != "COFRE") return falha(chamada.error());
    estado["logado"] = false;
    estado["aviso"] = chamada.error().message;
    return estado;
  }
  const auto status = chamada->status;
  if (status >= 200 && status <= 299) {
    estado["logado"] = true;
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

namespace {
Resultado<Json> perguntar_me(Cliente& c) { return estado_de_me(c.chamada("GET", caminho_me, nullptr, std::nullopt)); }
}  // namespace

Resultado<Json> status(Cliente& c) {
  if (c.primeiro_status()) return c.resposta_inicial([&c] { return perguntar_me(c); });
  return perguntar_me(c);
}

void aquecer(Cliente& c) { (void)c.resposta_inicial([&c] { return perguntar_me(c); }); }

}  // namespace marlune::login
