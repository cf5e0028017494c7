// Prazos, nível pela matriz e pesos do score lidos da configuração do espaço, com os padrões por baixo.
#pragma once

#include "dados/referencia.hpp"

#include <string>
#include <vector>

namespace servico {

// O vocabulário do formulário (eu/equipe, espera/atrapalha) no das regras e da matriz (pessoa/setor, esperar/contorno).
std::string impactoDaRegra(const std::string& v);
std::string urgenciaDaRegra(const std::string& v);
// O nível para a resposta do formulário (eu/equipe/empresa × espera/atrapalha/parado).
std::string nivelDaMatriz(const Espaco& e, const std::string& impacto, const std::string& urgencia);

struct Pesos {
  double prioridade = 1, prazo = 1, idade = 1;
  int estouro = 25, tetoIdade = 40, bonusSolicitante = 5, prazoMax = 50, idadePorDia = 4;
};
Pesos pesosDoEspaco(const Espaco& e);

bool pausaAguardando(const Espaco& e);
bool pausaAprovacao(const Espaco& e);

}  // namespace servico
