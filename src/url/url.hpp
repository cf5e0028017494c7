// Análise e serialização de URLs segundo o WHATWG URL Standard.
// Esquemas especiais (http, https, ws, wss, ftp, file) completos; esquemas não
// especiais com host opaco e caminho opaco, como o padrão define — o portão lê
// o endereço da página, que está no esquema privado do aplicativo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marlune::url {

struct Url {
  std::string esquema;                 // minúsculo, sem ":"
  std::string usuario;                 // já codificado
  std::string senha;                   // já codificada
  std::optional<std::string> host;     // serializado (ASCII; IPv6 entre colchetes); nullopt sem autoridade
  std::optional<std::uint16_t> porta;  // nullopt quando ausente ou a padrão do esquema
  std::string caminho;                 // serializado ("/" no mínimo para esquemas especiais)
  std::optional<std::string> query;    // sem o "?"
  std::optional<std::string> fragmento;  // sem o "#"

  std::string href() const;    // serialização completa
  std::string origem() const;  // "esquema://host[:porta]" para especiais; "null" (opaca) nos outros
  bool especial() const;
  std::optional<std::uint16_t> porta_efetiva() const;  // porta, ou a padrão do esquema
};

// nullopt quando a entrada não é uma URL absoluta válida (falha do parser).
std::optional<Url> analisar(std::string_view entrada);

std::optional<std::uint16_t> porta_padrao(std::string_view esquema);

}  // namespace marlune::url
