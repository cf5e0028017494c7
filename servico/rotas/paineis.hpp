// Leituras compostas que mais de uma rota devolve (/api/me traz as três junto).
#pragma once

#include "pedidos/pedido.hpp"

namespace servico {

json contadores(Ctx& c);
json dadosInicio(Ctx& c);
json dadosPainel(Ctx& c, const std::string& periodo);

// Condição SQL sobre pedidos (sem apelido ou com o apelido p): o espaço deixa o gestor ver o setor inteiro.
inline const std::string GESTOR_VE_SETOR =
    "espaco_id IN (SELECT id FROM espacos WHERE json_extract(config, '$.espaco.gestorVeSetor') IS NOT 0)";

// Pedidos de um escopo (meus, setor, aprovacoes, fila), já filtrados pelo que a pessoa vê.
struct Filtros {
  std::string escopo, aba, caminho, setor, tipo, sla, idade, espaco, ordem;
  std::string responsavel;  // "eu": só o que está com quem pergunta
};
std::vector<Pedido> pedidosDoEscopo(Ctx& c, Quadro& q, const Filtros& f);

}  // namespace servico
