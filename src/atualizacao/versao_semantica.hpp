// Versões semânticas (maior.menor.correção[-pré][+build]) e a sua ordem.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marlune {

struct VersaoSemantica {
  std::uint64_t maior = 0;
  std::uint64_t menor = 0;
  std::uint64_t correcao = 0;
  std::vector<std::string> pre;  // identificadores depois do "-"; o build não entra na ordem

  // Precedência semântica: a pré-versão vem antes da versão final.
  std::strong_ordering operator<=>(const VersaoSemantica& outra) const;
  bool operator==(const VersaoSemantica& outra) const { return (*this <=> outra) == 0; }
};

// nullopt quando o texto não é uma versão semântica válida (aceita um "v" inicial).
std::optional<VersaoSemantica> ler_versao(std::string_view texto);

}  // namespace marlune
