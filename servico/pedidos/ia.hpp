// Sugestões da "IA": heurística local por semelhança de texto com os tipos e os pedidos abertos.
#pragma once

#include "pedidos/pedido.hpp"

namespace servico {

// Sugestão de triagem de um pedido (null quando não há o que sugerir).
json sugestaoTriagem(Ctx& c, Quadro& q, const Pedido& p);
// Classificação do formulário de novo pedido.
json classificar(Ctx& c, Quadro& q, const Espaco& e, const std::string& titulo, const std::string& descricao,
                 const std::string& tipoEscolhido);
double semelhanca(const std::string& a, const std::string& b);

}  // namespace servico
