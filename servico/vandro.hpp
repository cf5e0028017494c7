// O Vandro de mentira: páginas das tasks e o catálogo de times, projetos e labels que a administração
// copia para o cache dela.
#pragma once

#include "banco.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace servico {

// Entradas {id, data} de um modelo (team, project, label) como o Vandro as descreve agora.
nlohmann::json vandroEntradas(Banco& db, const std::string& modelo);
// Troca o cache do serviço pelo que o Vandro tem agora.
void atualizarCacheVandro(Banco& db, std::int64_t agora);
std::string idTimeVandro(const std::string& key);

}  // namespace servico
