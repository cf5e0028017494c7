// Registro das fases da partida para a medição em bench/shell: com
// MARLUNE_FASES=1, e só no build de desenvolvimento, cada fase vira uma linha
// "[marlune] fase <nome> <ms>" no stderr, em ms desde o início do processo.
// Desligado, custa uma comparação.
#pragma once

#include <string_view>

namespace marlune::fases {

bool ligadas();
void marcar(std::string_view nome);
// O início do processo em ms da época Unix: a página conta do mesmo zero.
double inicio_na_epoca_ms();

}  // namespace marlune::fases
