// Os seis comandos de serviço (api_request e os auth_) e o aquecimento da sessão.
#pragma once

#include "rede/api.hpp"
#include "shell/comandos.hpp"
#include "comum/executor.hpp"

#include <memory>

namespace marlune {

void registrar_comandos_servico(Despachante& despachante, std::shared_ptr<Cliente> cliente);

// Um GET /api/me em segundo plano logo na partida, antes de a página perguntar.
void iniciar_aquecimento(std::shared_ptr<Cliente> cliente, Executor& executor);

// Os comandos sem o despachante (para testes).
Comando comando_api_request(std::shared_ptr<Cliente> cliente);
Comando comando_auth_solicitar_codigo(std::shared_ptr<Cliente> cliente);
Comando comando_auth_verificar(std::shared_ptr<Cliente> cliente);
Comando comando_auth_dev_entrar(std::shared_ptr<Cliente> cliente, bool build_de_desenvolvimento);
Comando comando_auth_sair(std::shared_ptr<Cliente> cliente);
Comando comando_auth_status(std::shared_ptr<Cliente> cliente);

}  // namespace marlune
