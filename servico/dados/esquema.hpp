// Esquema do banco e sua versão; criado e migrado pelo próprio serviço.
#pragma once

#include "base/banco.hpp"

namespace servico {

inline constexpr int VERSAO_ESQUEMA = 11;

// Cria as tabelas que faltam. Devolve true quando o banco estava vazio.
bool prepararEsquema(Banco& db);
// As tasks do Vandro de mentira para os pedidos já ligados (migração e dados de exemplo).
void copiarTasksVandro(Banco& db);

}  // namespace servico
