// Valores iniciais das seções de configuração do espaço (a semente e "Restaurar padrões" usam os mesmos)
// e as opções que a administração oferece (ícones, cores).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace servico {

// Seções que voltam aos padrões; as outras são cadastros.
inline const std::vector<std::string> RESTAURAVEIS = {"sla", "prioridade", "score", "ia", "vandro", "notificacoes"};

nlohmann::json configPadrao(const std::string& secao, bool vandro);
// A configuração inteira de um espaço novo: as seções, as perguntas do formulário e o membro "espaco".
nlohmann::json configEspacoPadrao(bool vandro);

const std::vector<std::string>& iconesTipo();
const std::vector<std::string>& coresCaminho();

}  // namespace servico
