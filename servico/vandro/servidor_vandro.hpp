// O Vandro de mentira como servidor próprio, na segunda porta do serviço.
#pragma once

#include "api/estado.hpp"

namespace httplib {
class Server;
}  // namespace httplib

namespace servico {

void registrarVandro(httplib::Server& srv, Estado& s);

}  // namespace servico
