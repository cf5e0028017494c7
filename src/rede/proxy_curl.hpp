// O proxy escolhido aplicado a uma troca do libcurl: o mesmo no cliente do
// serviço e no baixador das atualizações.
#pragma once

#include "rede/proxy.hpp"

#include <curl/curl.h>

namespace marlune::rede {

// Direto desliga também as variáveis de ambiente, que o libcurl leria sozinho.
// Pelo proxy, um túnel (CONNECT) leva o TLS de ponta a ponta até o destino.
bool usar_proxy(CURL* h, const Proxy& proxy);

}  // namespace marlune::rede
