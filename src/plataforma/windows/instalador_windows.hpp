// Peças do instalador do Windows que os testes usam sozinhas.
#pragma once

#include "comum/erro.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace marlune::windows {

bool parece_msi(std::span<const std::uint8_t> pacote);

// O .msi gravado e a alça que o segura: enquanto ela vive, ninguém escreve nem apaga o arquivo
// (só lê, como o msiexec).
struct MsiGravado {
  std::wstring caminho;
  std::shared_ptr<void> alca;
};
// Grava o .msi conferido numa pasta nova, de nome aleatório, em %LOCALAPPDATA%\Marlune\atualizacoes,
// com CREATE_NEW, e confere pela alça guardada que o arquivo é o pacote conferido.
Resultado<MsiGravado> gravar_msi(std::span<const std::uint8_t> pacote);
// Apaga o que sobrou de atualizações anteriores (o que ainda está em uso fica para a próxima).
void limpar_atualizacoes_antigas();
// Inicia "msiexec /i <msi> /passive" sem esperar por ele.
Resultado<void> iniciar_msiexec(const std::wstring& msi);

}  // namespace marlune::windows
