#pragma once

#include "shell/renderizador.hpp"

namespace marlune {

// Lê da máquina (nós de /dev/dri e o ambiente) o que decide o renderizador.
SinaisDoGl ler_sinais_do_gl();

}  // namespace marlune
