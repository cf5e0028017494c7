// Dados de exemplo: pessoas, espaços, catálogo, caminhos e uns sessenta pedidos com histórico.
#pragma once

#include "base/banco.hpp"

#include <cstdint>

namespace servico {

void semear(Banco& db, std::int64_t agora);

}  // namespace servico
