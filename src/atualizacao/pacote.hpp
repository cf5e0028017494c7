// Formato do pacote de atualização no Linux: um .tar.gz (ustar ou GNU, como o
// `tar czf` e o scripts/assinar-pacote produzem) que contém um arquivo regular
// chamado "marlune", o novo executável. Outras entradas são ignoradas.
#pragma once

#include "comum/erro.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace marlune {

inline constexpr std::string_view nome_no_pacote = "marlune";

// Só é chamado com um pacote de assinatura já conferida; ainda assim recusa
// qualquer coisa malformada em vez de confiar nos tamanhos que o arquivo diz.
Resultado<std::vector<std::uint8_t>> executavel_do_pacote(std::span<const std::uint8_t> pacote);

}  // namespace marlune
