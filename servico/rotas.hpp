// Cada família de rotas registra as suas.
#pragma once

#include "http.hpp"

namespace servico {

void rotasAuth(httplib::Server& srv, Servico& s);
void rotasPessoa(httplib::Server& srv, Servico& s);
void rotasPedidos(httplib::Server& srv, Servico& s);
void rotasAcoes(httplib::Server& srv, Servico& s);
void rotasInicio(httplib::Server& srv, Servico& s);
void rotasCatalogo(httplib::Server& srv, Servico& s);

}  // namespace servico
