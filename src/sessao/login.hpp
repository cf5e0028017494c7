// Entrar e sair sem que a página veja um token: pedir o código, trocar o
// código (ou o e-mail de teste) por uma sessão, encerrar, e o estado da sessão.
#pragma once

#include "rede/api.hpp"

namespace marlune::login {

inline constexpr std::string_view caminho_me = "/api/me?incluir=contadores,inicio,painel";

Resultado<api::Json> solicitar_codigo(Cliente& cliente, std::string_view email);
// data.pessoa (ou null) depois de guardar a nova sessão.
Resultado<api::Json> verificar(Cliente& cliente, std::string_view email, std::string_view codigo);
Resultado<api::Json> entrar_como(Cliente& cliente, std::string_view email, bool build_de_desenvolvimento);
// null; COFRE quando o chaveiro não apagou (a memória fica limpa mesmo assim).
Resultado<api::Json> sair(Cliente& cliente);
// {logado, pessoa, me, aviso}, membros ausentes quando não se aplicam.
Resultado<api::Json> status(Cliente& cliente);
// O aquecimento de partida: GET /api/me uma vez, guardado para o primeiro status.
void aquecer(Cliente& cliente);

// O mapeamento do GET /api/me para o estado da sessão.
Resultado<api::Json> estado_de_me(const Resultado<RespostaApi>& chamada);

}  // namespace marlune::login
