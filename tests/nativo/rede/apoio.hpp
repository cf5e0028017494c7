// Peças comuns dos testes de rede: sessão de exemplo, respostas JSON e o Cliente de teste.
#pragma once

#include "rede/api.hpp"
#include "sessao/login.hpp"
#include "sessao/guardado.hpp"
#include "plataforma/cofre_memoria.hpp"
#include "servidor_teste.hpp"

#include <gtest/gtest.h>

#include <future>

namespace teste {

using marlune::api::Json;

inline const marlune::Sessao sessao_velha{"velho", "r1", "2099-01-01T00:00:00Z", "2099-02-01T00:00:00Z"};

inline Json tokens(const std::string& access, const std::string& expira = "2099-01-01T00:00:00Z") {
  return Json{{"success", true},
              {"data",
               {{"tokens",
                 {{"accessToken", access},
                  {"refreshToken", "r-" + access},
                  {"expiraEm", expira},
                  {"refreshExpiraEm", "2099-02-01T00:00:00Z"}}},
                {"pessoa", {{"nome", "Maria"}}}}}};
}

inline void json(httplib::Response& res, int status, const Json& corpo) {
  res.status = status;
  res.set_content(corpo.dump(), "application/json");
}

inline std::shared_ptr<marlune::CofreMemoria> cofre_com(const marlune::Sessao& s, const marlune::url::Url& base) {
  return std::make_shared<marlune::CofreMemoria>(marlune::escrever_guardado(s, base.origem()));
}

inline std::shared_ptr<marlune::Cliente> cliente(const marlune::url::Url& base, std::shared_ptr<marlune::Cofre> cofre,
                                                 marlune::OpcoesCliente o = {}) {
  if (!o.raizes) o.raizes = raizes_de_teste();
  auto c = marlune::Cliente::criar(base, base.origem(), std::move(cofre), std::move(o));
  if (!c) throw std::runtime_error(c.error().message);
  return *c;
}

inline std::optional<marlune::Sessao> sessao_de(const marlune::CofreMemoria& cofre) {
  auto t = cofre.conteudo();
  if (!t) return std::nullopt;
  return marlune::ler_guardado(*t)->sessao;
}

// O programa nunca espera uma troca; os testes esperam, por estas formas síncronas.
template <class T, class F>
marlune::Resultado<T> esperar(F&& comecar) {
  auto p = std::make_shared<std::promise<marlune::Resultado<T>>>();
  auto f = p->get_future();
  comecar([p](marlune::Resultado<T> r) { p->set_value(std::move(r)); });
  return f.get();
}

namespace sinc {
using marlune::Cliente;
using marlune::RespostaApi;
using marlune::Resultado;

inline Resultado<RespostaApi> chamada(Cliente& c, std::string_view metodo, std::string_view caminho, const Json& corpo,
                                      const std::optional<std::string>& chave) {
  return esperar<RespostaApi>([&](auto r) { c.chamada(metodo, caminho, corpo, chave, r); });
}
inline Resultado<Json> solicitar_codigo(Cliente& c, std::string_view email) {
  return esperar<Json>([&](auto r) { marlune::login::solicitar_codigo(c, email, r); });
}
inline Resultado<Json> verificar(Cliente& c, std::string_view email, std::string_view codigo) {
  return esperar<Json>([&](auto r) { marlune::login::verificar(c, email, codigo, r); });
}
inline Resultado<Json> entrar_como(Cliente& c, std::string_view email, bool dev) {
  return esperar<Json>([&](auto r) { marlune::login::entrar_como(c, email, dev, r); });
}
inline Resultado<Json> sair(Cliente& c) {
  return esperar<Json>([&](auto r) { marlune::login::sair(c, r); });
}
inline Resultado<Json> status(Cliente& c) {
  return esperar<Json>([&](auto r) { marlune::login::status(c, r); });
}
}  // namespace sinc

}  // namespace teste
