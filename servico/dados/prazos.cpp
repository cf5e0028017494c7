/*
 * Reads a space's priority matrix, score weights and pause switches from its stored configuration,
 * with a default behind each one. secaoConfig yields an empty object for a missing section, so
 * lookups fall through to the default instead of failing. Nothing is cached per space, so a
 * changed config counts from the next call.
 */
#include "dados/prazos.hpp"

#include "dados/config_padrao.hpp"

#include <algorithm>
#include <cmath>

namespace servico {

namespace {

bool umDos(const std::vector<std::string>& v, const std::string& x) { return std::find(v.begin(), v.end(), x) != v.end(); }

}  // namespace

std::string impactoDaRegra(const std::string& v) {
  if (v == "eu") return "pessoa";
  if (v == "equipe") return "setor";
  return v;
}
std::string urgenciaDaRegra(const std::string& v) {
  if (v == "espera") return "esperar";
  if (v == "atrapalha") return "contorno";
  return v;
}

std::string nivelDaMatriz(const Espaco& e, const std::string& impacto, const std::string& urgencia) {
  std::string i = impactoDaRegra(impacto), u = urgenciaDaRegra(urgencia);
  static const json padrao = configPadrao("prioridade", true)["matriz"];
  // The space's own cell is tried first, then the default matrix. A cell that is missing or holds
  // something outside NIVEIS, say "P9", is skipped rather than returned; when neither matrix gives
  // a level, the answer is P3.
  for (const json* m : {&secaoConfig(secaoConfig(e.config, "prioridade"), "matriz"), &padrao}) {
    auto a = m->find(i);
    if (a == m->end() || !a->is_object()) continue;
    auto b = a->find(u);
    if (b != a->end() && b->is_string() && umDos(NIVEIS, b->get<std::string>())) return b->get<std::string>();
  }
  return "P3";
}

Pesos pesosDoEspaco(const Espaco& e) {
  json s = configPadrao("score", true);
  // Merged key by key: a stored {"estouro": 30} changes that one weight and leaves the other
  // defaults standing.
  s.update(secaoConfig(e.config, "score"));
  Pesos p;
  p.prioridade = s.value("pesoPrioridade", 1.0);
  p.prazo = s.value("pesoPrazo", 1.0);
  p.idade = s.value("pesoIdade", 1.0);
  p.estouro = s.value("estouro", 25);
  p.tetoIdade = s.value("tetoIdade", 40);
  p.bonusSolicitante = s.value("bonusSolicitante", 5);
  p.prazoMax = s.value("prazoMax", 50);
  p.idadePorDia = s.value("idadePorDia", 4);
  return p;
}

// Both switches count as on until the space stores false for them.
bool pausaAguardando(const Espaco& e) { return secaoConfig(secaoConfig(e.config, "sla"), "pausa").value("aguardando", true); }
bool pausaAprovacao(const Espaco& e) { return secaoConfig(secaoConfig(e.config, "sla"), "pausa").value("aprovacao", true); }

}  // namespace servico
