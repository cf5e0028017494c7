// Regras de roteamento: a condição em JSONLogic (conferir, avaliar, descrever) e a escolha do caminho
// de um pedido novo.
#pragma once

#include "dados/prazos.hpp"
#include "dados/referencia.hpp"

#include <optional>
#include <string>

namespace servico {

// Variáveis que uma condição enxerga: tipo, impacto, urgencia, setor, confidencial e campos.<chave>.
// Impacto e urgência saem no vocabulário das regras (pessoa/setor/empresa, esperar/contorno/parado).
json variaveisDoPedido(const Tipo& t, const std::string& impacto, const std::string& urgencia,
                       const std::string& setor, bool confidencial, const json& campos);

// A mensagem (em português) do que a condição tem de errado, ou nada quando é aceitável.
std::optional<std::string> erroCondicao(const json& quando);
bool casa(const json& quando, const json& dados);
// A condição em linguagem natural, com os nomes do catálogo do espaço.
std::string descreverCondicao(const json& quando, const Referencia& r, std::int64_t espacoId);

struct Rota {
  const Caminho* caminho = nullptr;
  const Regra* regra = nullptr;  // nula quando valeu o caminho padrão do tipo ou a regra "senão"
};
// A primeira regra que casa decide; sem nenhuma, o caminho padrão do tipo e, sem ele, a "senão".
// Regras que apontam para caminho desativado são puladas.
Rota rotear(const Referencia& r, const Tipo& t, const json& dados);

// Piso e teto de prioridade (P1 é a mais alta) aplicados a um nível.
std::string limitarNivel(const std::string& nivel, const std::optional<std::string>& piso,
                         const std::optional<std::string>& teto);

}  // namespace servico
