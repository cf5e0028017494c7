// Quem pode abrir pedidos: a regra do espaço e a de cada tipo.
#pragma once

#include "dados/referencia.hpp"

#include <optional>
#include <string>

namespace servico {

// O motivo (para mostrar a quem pede) de a pessoa não abrir pedidos no espaço, ou nada quando abre.
std::optional<std::string> motivoEspaco(const Referencia& r, const Espaco& e, const Pessoa& p);
// O mesmo para um tipo do espaço.
std::optional<std::string> motivoTipo(const Referencia& r, const Tipo& t, const Pessoa& p);

}  // namespace servico
