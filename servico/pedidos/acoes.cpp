// Quem vê cada pedido e que comandos pode rodar nele agora: a mesma regra lista e confere.
#include "pedidos/pedido.hpp"

#include <algorithm>
#include <map>

namespace servico {

// The first match wins: team, then requester or follower, then manager of the requester's sector.
// A team member who opened the request is therefore "equipe", which is why acoesPara tests
// solicitanteId and extras again instead of relying on this label.
std::optional<std::string> relacao(const Referencia& r, const Pedido& p, const Pessoa& eu,
                                   const std::vector<std::int64_t>& extras) {
  if (r.equipe(eu.id, p.espacoId)) return "equipe";
  if (p.solicitanteId == eu.id || std::find(extras.begin(), extras.end(), eu.id) != extras.end())
    return "solicitante";
  const Pessoa* sol = r.pessoa(p.solicitanteId);
  if (sol && r.gestorDoSetor(eu.id, sol->setorId)) {
    if (p.status == "aprovacao") return "aprovador";
    // Com o espaço fechado, o gestor só aprova: cada pessoa vê os próprios pedidos.
    if (r.espacos.at(p.espacoId).config.value("espaco", json::object()).value("gestorVeSetor", true)) return "gestor";
  }
  return std::nullopt;
}

// One person can hold several roles at once, so each flag is worked out separately and the blocks
// below add to the same list. Without a relation the list is empty.
std::vector<std::string> acoesPara(const Referencia& r, const Pedido& p, const Pessoa& eu,
                                   const std::vector<std::int64_t>& extras) {
  std::vector<std::string> a;
  auto rel = relacao(r, p, eu, extras);
  if (!rel) return a;
  const Espaco& e = r.espacos.at(p.espacoId);
  const std::string papel = r.papel(eu.id, p.espacoId);
  const bool triador = papel == "admin" || papel == "triador";
  const bool equipe = *rel == "equipe";
  const bool quemPediu = p.solicitanteId == eu.id;
  const bool acompanha = std::find(extras.begin(), extras.end(), eu.id) != extras.end();
  const Pessoa* sol = r.pessoa(p.solicitanteId);
  const bool gestor = sol && r.gestorDoSetor(eu.id, sol->setorId);
  const bool interna = e.destino == "interna";
  const std::string& s = p.status;

  // Uses the manager flag and not the relation, so a manager who is also on the team can still
  // decide. Managers can't decide on their own request.
  if (s == "aprovacao" && gestor && !quemPediu) {
    a.push_back("aprovar");
    a.push_back("negar");
  }
  // Triage keeps three commands once the request leaves "triagem"; accepting, prioritising and
  // refusing are offered only there. Other team members can just ask for information, and only in
  // a space with internal destination.
  if (equipe && triador) {
    if (s == "triagem") {
      for (const char* x : {"aceitar", "redirecionar", "prioridade", "mesclar", "pedir_info", "recusar"}) a.push_back(x);
      // Só pede a sugestão enquanto nenhuma foi aplicada ou descartada: depois disso não há o que mostrar.
      if (e.config.value("ia", json::object()).value("ativa", true) && !p.iaFechada) a.push_back("aplicar_ia");
    } else if (s == "fila" || s == "atendimento") {
      for (const char* x : {"redirecionar", "mesclar", "pedir_info"}) a.push_back(x);
    }
  } else if (equipe && (s == "fila" || s == "atendimento") && interna) {
    a.push_back("pedir_info");
  }
  if (equipe && interna) {
    if (s == "fila") a.push_back("assumir");
    // With no one responsible the comparison is false, so only triage can resolve.
    if (s == "atendimento" && (p.responsavelId == eu.id || triador)) a.push_back("resolver");
  }
  bool ehSolicitante = quemPediu || acompanha;
  const bool reabre = e.config.value("espaco", json::object()).value("permiteReabrir", true);
  if (quemPediu && s == "resolvido") {
    a.push_back("confirmar");
    if (reabre) a.push_back("reabrir");
  }
  // A closed request comes back only if it had been resolved and wasn't merged into another.
  if (quemPediu && s == "encerrado" && reabre && p.resolvidoEm && !p.mescladoEm) a.push_back("reabrir");
  // Quem decide a aprovação não entra como solicitante do que está decidindo.
  if (!equipe && !ehSolicitante && ATIVOS.contains(s)) a.push_back("seguir");
  if (quemPediu && (s == "aprovacao" || ATIVOS.contains(s))) a.push_back("cancelar");
  // "resolvido" still accepts replies, even if FINAIS lists it.
  bool aberta = !FINAIS.contains(s) || s == "resolvido";
  if (aberta && (equipe || ehSolicitante)) a.push_back("responder");
  if (equipe && s != "cancelado") a.push_back("nota_interna");
  return a;
}

namespace {

// Each text completes "Não dá para … um pedido", hence the trailing prepositions in some of them.
const std::map<std::string, std::string> VERBOS = {
    {"aprovar", "aprovar"},           {"negar", "negar"},
    {"aceitar", "aceitar"},           {"redirecionar", "redirecionar"},
    {"prioridade", "mudar a prioridade de"}, {"mesclar", "mesclar"},
    {"pedir_info", "pedir informação sobre"}, {"recusar", "recusar"},
    {"aplicar_ia", "aplicar a sugestão da IA em"}, {"assumir", "assumir"},
    {"resolver", "marcar como resolvido"}, {"confirmar", "confirmar"},
    {"reabrir", "reabrir"},           {"seguir", "acompanhar"},
    {"cancelar", "cancelar"},         {"responder", "escrever em"},
    {"nota_interna", "escrever nota interna em"}};

// Actions absent from this table get the general sentence in exigirAcao.
const std::map<std::string, std::string> SEM_PERMISSAO = {
    {"aprovar", "Só o gestor do setor de quem pediu decide esta aprovação."},
    {"negar", "Só o gestor do setor de quem pediu decide esta aprovação."},
    {"resolver", "Só quem atende o pedido ou a triagem marca como resolvido."},
    {"confirmar", "Só quem pediu confirma a solução."},
    {"reabrir", "Só quem pediu reabre o pedido."},
    {"cancelar", "Só quem pediu cancela o pedido."},
    {"nota_interna", "Só o time escreve notas internas."},
    {"responder", "Você não participa da conversa deste pedido."}};

std::string minusculaInicial(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

}  // namespace

// Tells two refusals apart: a conflict when the same person could run the action with the request
// in another state, and a prohibition when no state would allow it. Both answers come from running
// acoesPara on altered copies, so a new rule there is followed here without further changes.
void exigirAcao(const Referencia& r, const Pedido& p, const Pessoa& eu, const std::vector<std::int64_t>& extras,
                const std::string& acao) {
  auto tem = [&](const Pedido& x) {
    auto a = acoesPara(r, x, eu, extras);
    return std::find(a.begin(), a.end(), acao) != a.end();
  };
  if (tem(p)) return;
  if (acao == "aplicar_ia" && p.iaFechada) {
    Pedido x = p;
    x.iaFechada = false;
    if (tem(x)) conflito("Essa sugestão não vale mais. Recarregue o pedido.");
  }
  // For example, a requester who tries "confirmar" in "fila" passes once the copy is "resolvido",
  // and reads "Não dá para confirmar um pedido na fila." A triager who didn't open the request
  // fails in each status and gets the SEM_PERMISSAO text.
  for (const auto& outro : STATUS) {
    if (outro == p.status) continue;
    Pedido x = p;
    x.status = outro;
    x.iaFechada = false;
    // Reopening from "encerrado" needs a resolution time. Only its presence is tested, so the
    // creation time serves.
    if (outro == "encerrado" && !x.resolvidoEm) x.resolvidoEm = p.criadoEm;
    if (tem(x)) {
      auto v = VERBOS.find(acao);
      conflito("Não dá para " + (v == VERBOS.end() ? std::string("fazer isso com") : v->second) + " um pedido " +
               minusculaInicial(statusRotulo(p.status, false)) + ".");
    }
  }
  auto m = SEM_PERMISSAO.find(acao);
  proibido(m == SEM_PERMISSAO.end() ? "Você não pode fazer isso neste pedido." : m->second);
}

// Unreadable text and an unknown number give the same not-found answer; an existing request with
// no relation to the person is forbidden instead.
Pedido pedidoVisivel(Ctx& c, Quadro& q, const std::string& texto) {
  auto n = numeroDe(texto);
  if (!n) naoEncontrado("Pedido não encontrado.");
  auto p = pedidoPorNumero(c.db(), *n);
  if (!p) naoEncontrado("Pedido não encontrado.");
  if (!relacao(c.ref(), *p, *c.eu, q.extras(p->id))) proibido("Este pedido não está visível para você.");
  return *p;
}

}  // namespace servico
