// Fábricas dos adaptadores da plataforma escolhida no build.
#pragma once

#include "plataforma/abridor.hpp"

#include <memory>

namespace marlune {

std::shared_ptr<Abridor> criar_abridor_do_sistema();

}  // namespace marlune
