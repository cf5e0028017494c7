// Formato do pacote de atualização no Linux: um .tar.gz de um só membro (ustar,
// ou GNU sem nomes longos, como o scripts/assinar-pacote produz) que contém
// exatamente uma entrada "marlune", um arquivo regular: o novo executável.
// Outras entradas são ignoradas; cabeçalhos pax e de nome longo, recusados.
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
