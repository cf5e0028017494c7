// Os dois comandos pequenos que não falam com o serviço: app_info e abrir_link.
#pragma once

#include "shell/comandos.hpp"
#include "rede/enderecos.hpp"
#include "plataforma/abridor.hpp"

#include <memory>

namespace marlune {

nlohmann::ordered_json app_info(const Enderecos& enderecos);

void registrar_comandos_shell(Despachante& despachante, std::shared_ptr<const Enderecos> enderecos,
                              std::shared_ptr<Abridor> abridor);

}  // namespace marlune
