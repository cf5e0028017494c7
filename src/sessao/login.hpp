// Entrar e sair sem que a página veja um token: pedir o código, trocar o
// código (ou o e-mail de teste) por uma sessão, encerrar, e o estado da sessão.
// Tudo termina por retorno (uma vez só); nenhuma thread espera a rede.
#pragma once

#include "rede/api.hpp"

namespace marlune::login {

inline constexpr std::string_view caminho_me = "/api/me?incluir=contadores,inicio,painel";

void solicitar_codigo(Cliente& cliente, std::string_view email, RetornoJson retorno);
// data.pessoa (ou null) depois de guardar a nova sessão.
void verificar(Cliente& cliente, std::string_view email, std::string_view codigo, RetornoJson retorno);
void entrar_como(Cliente& cliente, std::string_view email, bool build_de_desenvolvimento, RetornoJson retorno);
// null; COFRE quando o chaveiro não apagou (a memória fica limpa mesmo assim).
void sair(Cliente& cliente, RetornoJson retorno);
// {logado, pessoa, me, aviso}, membros ausentes quando não se aplicam.
void status(Cliente& cliente, RetornoJson retorno);
// O aquecimento de partida: GET /api/me uma vez, guardado para o primeiro status.
void aquecer(Cliente& cliente);

// O mapeamento do GET /api/me para o estado da sessão.
Resultado<api::Json> estado_de_me(const Resultado<RespostaApi>& chamada);

}  // namespace marlune::login
