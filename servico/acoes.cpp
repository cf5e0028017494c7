// Quem vê cada pedido e que comandos pode rodar nele agora: a mesma regra lista e confere.
#include "pedido.hpp"

#include <algorithm>

namespace servico {

// Decides how a person relates to a request and, from that, which commands to offer. The checks
// run from strongest to weakest: the space's team, then the requester or someone in extras, then a
// manager of the requester's sector. acoesPara returns an empty list without a relation, and
// pedidoVisivel refuses access on the same test.
std::optional<std::string> relacao(const Referencia& r, const Pedido& p, const Pessoa& eu,
                                   const std::vector<std::int64_t>& extras) {
  if (r.equipe(eu.id, p.espacoId)) return "equipe";
  if (p.solicitanteId == eu.id || std::find(extras.begin(), extras.end(), eu.id) != extras.end())
    return "solicitante";
  const Pessoa* sol = r.pessoa(p.solicitanteId);
  if (sol && r.gestorDoSetor(eu.id, sol->setorId)) return p.status == "aprovacao" ? "aprovador" : "gestor";
  return std::nullopt;
}

std::vector<std::string> acoesPara(const Referencia& r, const Pedido& p, const Pessoa& eu,
                                   const std::vector<std::int64_t>& extras) {
  std::vector<std::string> a;
  auto rel = relacao(r, p, eu, extras);
  if (!rel) return a;
  const Espaco& e = r.espacos.at(p.espacoId);
  const std::string papel = r.papel(eu.id, p.espacoId);
  const bool triador = papel == "admin" || papel == "triador";
  const bool equipe = *rel == "equipe";
  // Computed apart from rel because a team member who made the request has the relation "equipe"
  // but still keeps the requester's commands.
  const bool quemPediu = p.solicitanteId == eu.id;
  const bool acompanha = std::find(extras.begin(), extras.end(), eu.id) != extras.end();
  const Pessoa* sol = r.pessoa(p.solicitanteId);
  const bool gestor = sol && r.gestorDoSetor(eu.id, sol->setorId);
  const bool interna = e.destino == "interna";
  const std::string& s = p.status;

  // A manager cannot approve or deny their own request.
  if (s == "aprovacao" && gestor && !quemPediu) {
    a.push_back("aprovar");
    a.push_back("negar");
  }
  if (equipe && triador) {
    if (s == "triagem") {
      for (const char* x : {"aceitar", "redirecionar", "prioridade", "mesclar", "pedir_info", "recusar", "aplicar_ia"})
        a.push_back(x);
    } else if (s == "fila" || s == "atendimento") {
      for (const char* x : {"redirecionar", "mesclar", "pedir_info"}) a.push_back(x);
    }
  } else if (equipe && (s == "fila" || s == "atendimento") && interna) {
    a.push_back("pedir_info");
  }
  if (equipe && interna) {
    if (s == "fila") a.push_back("assumir");
    // The person responsible can resolve it, and so can a triager or admin of the space.
    if (s == "atendimento" && (p.responsavelId == eu.id || triador)) a.push_back("resolver");
  }
  bool ehSolicitante = quemPediu || acompanha;
  if (quemPediu && s == "resolvido") {
    a.push_back("confirmar");
    if (e.config.value("espaco", json::object()).value("permiteReabrir", true)) a.push_back("reabrir");
  }
  // A closed request reopens only if it has a closing date and was not merged into another. The
  // status differs from the case above, so "reabrir" is added at most once.
  if (quemPediu && s == "encerrado" && e.config.value("espaco", json::object()).value("permiteReabrir", true) &&
      p.encerradoEm && !p.mescladoEm)
    a.push_back("reabrir");
  if (!equipe && !ehSolicitante && (s == "aprovacao" || ATIVOS.contains(s))) a.push_back("seguir");
  if (quemPediu && (s == "aprovacao" || s == "triagem" || s == "fila" || s == "aguardando")) a.push_back("cancelar");
  // "resolvido" still takes replies, even if FINAIS lists it.
  bool aberta = !FINAIS.contains(s) || s == "resolvido";
  if (aberta && (equipe || ehSolicitante)) a.push_back("responder");
  if (equipe && s != "cancelado") a.push_back("nota_interna");
  return a;
}

// Text that is not a number and a number that does not exist get the same answer; a request that
// exists but is hidden gets a different one. The dereferences rely on naoEncontrado not returning.
Pedido pedidoVisivel(Ctx& c, Quadro& q, const std::string& texto) {
  auto n = numeroDe(texto);
  if (!n) naoEncontrado("Pedido não encontrado.");
  auto p = pedidoPorNumero(c.db(), *n);
  if (!p) naoEncontrado("Pedido não encontrado.");
  if (!relacao(c.ref(), *p, *c.eu, q.extras(p->id))) proibido("Este pedido não está visível para você.");
  return *p;
}

}  // namespace servico
