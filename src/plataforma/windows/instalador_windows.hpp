// Peças do instalador do Windows que os testes usam sozinhas.
#pragma once

#include "comum/erro.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace marlune::windows {

bool parece_msi(std::span<const std::uint8_t> pacote);
// Grava o .msi conferido na pasta temporária; devolve o caminho.
Resultado<std::wstring> gravar_msi(std::span<const std::uint8_t> pacote);
// Inicia "msiexec /i <msi> /passive" sem esperar por ele.
Resultado<void> iniciar_msiexec(const std::wstring& msi);

}  // namespace marlune::windows
