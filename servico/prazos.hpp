// Prazos, nível pela matriz e pesos do score lidos da configuração do espaço, com os padrões por baixo.
#pragma once

#include "referencia.hpp"

#include <string>
#include <vector>

namespace servico {

inline const std::vector<std::string> NIVEIS = {"P1", "P2", "P3", "P4"};

std::vector<Nivel> niveisDoEspaco(const json& config);
// O nível para a resposta do formulário (eu/equipe/empresa × espera/atrapalha/parado).
std::string nivelDaMatriz(const Espaco& e, const std::string& impacto, const std::string& urgencia);

struct Pesos {
  double prioridade = 1, prazo = 1, idade = 1;
  int estouro = 25, tetoIdade = 40, bonusSolicitante = 5, prazoMax = 50, idadePorDia = 4;
};
Pesos pesosDoEspaco(const Espaco& e);

bool pausaAguardando(const Espaco& e);
bool pausaAprovacao(const Espaco& e);

// Recusa (400, com o campo) o que o serviço não conseguiria usar nas contas.
void conferirPrazos(const std::string& secao, const json& valor);

}  // namespace servico
