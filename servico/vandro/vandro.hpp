// O Vandro de mentira por dentro: as tasks que ele guarda, o recebimento da outbox e o catálogo de times,
// projetos e labels que a administração copia. As páginas e a API dele ficam em servidor_vandro.
#pragma once

#include "base/banco.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace servico {

// Entradas {id, data} de um modelo (team, project, label) como o Vandro as descreve agora.
nlohmann::json vandroEntradas(Banco& db, const std::string& modelo);
// Troca o cache do serviço pelo que o Vandro tem agora.
void atualizarCacheVandro(Banco& db, std::int64_t agora);
std::string idTimeVandro(const std::string& key);

// O Vandro de mentira recebendo um envio da outbox. A mesma chave de idempotência não repete o efeito.
// Devolve o erro como o Vandro o daria, ou nada quando aceitou.
std::optional<std::string> receberNoVandro(Banco& db, std::int64_t espaco, const std::string& chave, const std::string& tipo,
                                           const nlohmann::json& dados, std::int64_t agora);
// code → {estado, excluida} das tasks do espaço.
nlohmann::json tasksDoVandro(Banco& db, std::int64_t espaco);

}  // namespace servico
