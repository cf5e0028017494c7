// Formato do pacote de atualização no Linux: o arquivo por usuário, um .tar.gz
// de um só membro (ustar, ou GNU sem nomes longos, como o scripts/release e o
// scripts/assinar-pacote produzem) com o conteúdo do pacote sob a raiz
// "marlune/". Dele só se tira a entrada "marlune/bin/marlune", que tem que
// aparecer uma vez e ser um arquivo regular: o novo executável. Outras entradas
// são ignoradas; cabeçalhos pax e de nome longo, recusados.
#pragma once

#include "comum/erro.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace marlune {

inline constexpr std::string_view nome_no_pacote = "marlune/bin/marlune";

// Só é chamado com um pacote de assinatura já conferida; ainda assim recusa
// qualquer coisa malformada em vez de confiar nos tamanhos que o arquivo diz.
Resultado<std::vector<std::uint8_t>> executavel_do_pacote(std::span<const std::uint8_t> pacote);

}  // namespace marlune
