// Cada família de rotas registra as suas.
#pragma once

#include "api/http.hpp"

namespace servico {

void rotasAuth(httplib::Server& srv, Estado& s);
void rotasPessoa(httplib::Server& srv, Estado& s);
void rotasPedidos(httplib::Server& srv, Estado& s);
void rotasAcoes(httplib::Server& srv, Estado& s);
void rotasInicio(httplib::Server& srv, Estado& s);
void rotasCatalogo(httplib::Server& srv, Estado& s);
// download/latest.json e os pacotes ao lado, quando o serviço foi aberto com uma pasta de atualizações.
void registrarAtualizacoes(httplib::Server& srv, Estado& s);

}  // namespace servico
