/*
 * Loads requests and derives what is shown about them: labels, deadline use, score and place in
 * the queue; it also records history and sends notices. Quadro is a snapshot for one context: it
 * loads the followers when built, ranks the queues at the first need and remembers each result by
 * request id. calcular is the entry point and adds the queue place to what base computes, while
 * sla and score only format that result as JSON. For notices, avisa consults the space's matrix by
 * event and role, and notificar then applies the channel settings.
 */
#include "pedidos/pedido.hpp"

#include "base/log.hpp"
#include "dados/prazos.hpp"

#include <algorithm>
#include <cmath>

namespace servico {

// Read by position in lerPedido, so a column added or moved here must change the indexes there
// too. The last one becomes iaFechada: true once a suggestion of the request has left "aberta". It
// names pedidos.id, so the query has to use that table without an alias.
const char* const COLUNAS_PEDIDO =
    "id, numero, espaco_id, tipo_id, caminho_id, titulo, descricao, campos, impacto, urgencia, nivel, nivel_nota, "
    "status, status_anterior, solicitante_id, responsavel_id, criado_em, sla_inicio, pausa_min, pausado_desde, "
    "primeira_resposta_em, resolvido_em, encerrado_em, confidencial, labels, ajuste, mesclado_em, vinculo_code, "
    "vinculo_sync, vinculo_time, vinculo_sync_em, previsao, sprint, ia_sugestao_id, "
    "EXISTS (SELECT 1 FROM sugestoes s WHERE s.pedido_id = pedidos.id AND s.estado <> 'aberta')";

Pedido lerPedido(const Consulta& c) {
  Pedido p;
  p.id = c.inteiro(0);
  p.numero = c.inteiro(1);
  p.espacoId = c.inteiro(2);
  p.tipoId = c.inteiro(3);
  p.caminhoId = c.inteiro(4);
  p.titulo = c.texto(5);
  p.descricao = c.texto(6);
  // campos and labels must hold valid JSON text; parsing throws on an empty or broken value.
  p.campos = json::parse(c.texto(7));
  p.impacto = c.texto(8);
  p.urgencia = c.texto(9);
  p.nivel = c.texto(10);
  p.nivelNota = c.textoOpc(11);
  p.status = c.texto(12);
  p.statusAnterior = c.textoOpc(13);
  p.solicitanteId = c.inteiro(14);
  p.responsavelId = c.inteiroOpc(15);
  p.criadoEm = c.inteiro(16);
  p.slaInicio = c.inteiroOpc(17);
  p.pausaMin = c.inteiro(18);
  p.pausadoDesde = c.inteiroOpc(19);
  p.primeiraRespostaEm = c.inteiroOpc(20);
  p.resolvidoEm = c.inteiroOpc(21);
  p.encerradoEm = c.inteiroOpc(22);
  p.confidencial = c.inteiro(23) != 0;
  p.labels = json::parse(c.texto(24));
  p.ajuste = c.inteiro(25);
  p.mescladoEm = c.inteiroOpc(26);
  p.vinculoCode = c.textoOpc(27);
  p.vinculoSync = c.textoOpc(28);
  p.vinculoTime = c.textoOpc(29);
  p.vinculoSyncEm = c.inteiroOpc(30);
  p.previsao = c.textoOpc(31);
  p.sprint = c.textoOpc(32);
  p.iaSugestaoId = c.inteiroOpc(33);
  p.iaFechada = c.inteiro(34) != 0;
  return p;
}

std::optional<Pedido> pedidoPorNumero(Banco& db, std::int64_t numero) {
  auto v = pedidosOnde(db, "numero = ?", numero);
  if (v.empty()) return std::nullopt;
  return v.front();
}

// The second argument changes only "aguardando", whose label depends on who reads it. An unknown
// status is shown as triage.
std::string statusRotulo(const std::string& s, bool paraQuemPediu) {
  if (s == "aprovacao") return "Em aprovação";
  if (s == "triagem") return "Em triagem";
  if (s == "fila") return "Na fila";
  if (s == "atendimento") return "Em atendimento";
  if (s == "aguardando") return paraQuemPediu ? "Aguardando você" : "Aguardando solicitante";
  if (s == "resolvido") return "Resolvido";
  if (s == "encerrado") return "Encerrado";
  if (s == "cancelado") return "Cancelado";
  return "Em triagem";
}

std::string numeroTexto(std::int64_t n) { return "PED-" + std::to_string(n); }

// Accepts "PED-12", "ped-12" and "12", all giving 12. A bare "PED-" keeps its letters and fails
// the digit test, as does "Ped-12". The nine-digit limit keeps stoll from overflowing.
std::optional<std::int64_t> numeroDe(const std::string& s) {
  std::string d = s;
  if (d.size() > 4 && (d.compare(0, 4, "PED-") == 0 || d.compare(0, 4, "ped-") == 0)) d = d.substr(4);
  if (d.empty() || d.size() > 9 || !std::all_of(d.begin(), d.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    return std::nullopt;
  return std::stoll(d);
}

// One query loads the followers of all requests, so lists don't query again for each row.
Quadro::Quadro(Ctx& c) : c_(c) {
  auto q = c.db().consulta("SELECT pedido_id, pessoa_id FROM extras ORDER BY criado_em");
  while (q.passo()) extras_[q.inteiro(0)].push_back(q.inteiro(1));
}

// Returns a reference without copying, to a shared empty list when there are no followers; a
// non-empty one is valid only while the Quadro lives.
const std::vector<std::int64_t>& Quadro::extras(std::int64_t pedidoId) {
  static const std::vector<std::int64_t> nenhum;
  auto it = extras_.find(pedidoId);
  return it == extras_.end() ? nenhum : it->second;
}

namespace {
std::string minutosTexto(std::int64_t m) {
  if (m < 60) return std::to_string(m) + " min úteis";
  return numero1(static_cast<double>(m) / 60.0) + " h úteis";
}
}  // namespace

// A type's own resolution time overrides that of the level. A type missing from the reference also
// falls back to the level.
std::int64_t prazoResolucaoMin(const Referencia& r, const Pedido& p) {
  const Tipo* t = r.tipos.contains(p.tipoId) ? &r.tipos.at(p.tipoId) : nullptr;
  return t && t->resolucaoMin ? *t->resolucaoMin : r.nivel(r.espacos.at(p.espacoId), p.nivel).resolucaoMin;
}

// Computes everything except the queue place. It is kept apart from calcular because posicoes
// needs these totals to rank the queue; calling calcular from there would go round in circles.
Calculo Quadro::base(const Pedido& p) {
  const auto& r = c_.ref();
  const Espaco& e = r.espacos.at(p.espacoId);
  Nivel n = r.nivel(e, p.nivel);
  Calculo k;
  k.prazoMin = prazoResolucaoMin(r, p);
  k.primeiraRespostaMin = n.primeiraRespostaMin;
  // Sem pausa em "aguardando", o tempo parado conta como qualquer outro.
  bool pausa = pausaAguardando(e);
  // The clock stops at the resolution, or else at the closing; otherwise it runs until now.
  std::int64_t fim = c_.agora;
  if (p.resolvidoEm) fim = *p.resolvidoEm;
  else if (p.encerradoEm) fim = *p.encerradoEm;
  k.idadeMin = minutosUteis(p.criadoEm, std::max(fim, p.criadoEm), e.calendario);
  if (p.slaInicio) {
    k.temSla = true;
    std::int64_t usado = minutosUteis(*p.slaInicio, fim, e.calendario);
    // pausaMin holds pauses already finished, and pausadoDesde marks the one still running. With
    // 300 working minutes since the start, 60 in finished pauses and 40 in the current one, 200
    // count as used; against a deadline of 400 the consumption is 0.5.
    if (pausa) usado -= p.pausaMin;
    if (pausa && p.pausadoDesde) usado -= minutosUteis(*p.pausadoDesde, fim, e.calendario);
    k.usadoMin = std::max<std::int64_t>(0, usado);
    k.consumo = k.prazoMin > 0 ? static_cast<double>(k.usadoMin) / static_cast<double>(k.prazoMin) : 0;
    // Using exactly the whole deadline is still on time; one minute more is overdue.
    k.estourado = k.usadoMin > k.prazoMin;
    if (p.status == "aguardando" && pausa)
      k.slaTexto = "pausado · " + std::to_string(static_cast<int>(std::lround(k.consumo * 100))) + "% usado";
    else if (p.resolvidoEm && (p.status == "resolvido" || p.status == "encerrado"))
      k.slaTexto = k.estourado ? "resolvido fora do prazo · passou " + minutosTexto(k.usadoMin - k.prazoMin)
                               : "resolvido no prazo · " + std::to_string(static_cast<int>(std::lround(k.consumo * 100))) +
                                     "% usado";
    else if (FINAIS.contains(p.status))
      k.slaTexto = p.status == "cancelado" ? "cancelado" : "encerrado sem solução";
    else if (k.estourado)
      k.slaTexto = "estourou há " + minutosTexto(k.usadoMin - k.prazoMin);
    else
      k.slaTexto = "vence em " + minutosTexto(k.prazoMin - k.usadoMin);
  }
  const Pesos w = pesosDoEspaco(e);
  k.extras = static_cast<int>(extras(p.id).size());
  k.prioridade = static_cast<int>(std::lround(n.base * w.prioridade));
  // Deadline points grow with consumption but stop at 100%, where the fixed overdue bonus takes
  // over, so a very late request doesn't climb without limit. Requests outside ATIVOS earn none.
  if (k.temSla && ATIVOS.contains(p.status))
    k.prazo = static_cast<int>(std::lround(std::min(k.consumo, 1.0) * w.prazoMax * w.prazo)) + (k.estourado ? w.estouro : 0);
  // Age counts in working days: 960 working minutes on a calendar of 480 a day are 2 days. The
  // minimum of 1 avoids dividing by zero when the calendar has no hours.
  double dias = static_cast<double>(k.idadeMin) / std::max(1, e.calendario.minutosPorDia());
  k.idade = static_cast<int>(std::lround(std::min<double>(w.tetoIdade, dias * w.idadePorDia) * w.idade));
  k.bonus = k.extras * w.bonusSolicitante;
  k.total = k.prioridade + k.prazo + k.idade + k.bonus + static_cast<int>(p.ajuste);
  return k;
}

void Quadro::posicoes() {
  // Created before the query so that an empty queue also counts as ranked and isn't read again.
  posicoes_.emplace();
  std::map<std::int64_t, std::vector<std::pair<int, const Pedido*>>> porCaminho;
  auto fila = pedidosOnde(c_.db(), "status = 'fila'");
  for (const auto& p : fila) porCaminho[p.caminhoId].push_back({base(p).total, &p});
  for (auto& [_, v] : porCaminho) {
    // Higher totals come first and, on a tie, the older request. The pointers refer to elements of
    // fila, which must not change while they are in use.
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first > b.first;
      return a.second->criadoEm < b.second->criadoEm;
    });
    int i = 0;
    for (const auto& [__, p] : v) (*posicoes_)[p->id] = {++i, static_cast<int>(v.size())};
  }
}

Calculo Quadro::calcular(const Pedido& p) {
  // The id alone is the key, so a request changed after its first calculation still gets the old
  // result; use a new Quadro after writing.
  if (auto it = calculados_.find(p.id); it != calculados_.end()) return it->second;
  Calculo k = base(p);
  if (p.status == "fila") {
    if (!posicoes_) posicoes();
    if (auto it = posicoes_->find(p.id); it != posicoes_->end()) {
      k.posicao = it->second.first;
      k.filaTotal = it->second.second;
    }
  } else if (p.status == "triagem") {
    // A request in triage has no place yet, so only the size of its path's queue is filled in.
    auto qtd = c_.db().inteiro("SELECT COUNT(*) FROM pedidos WHERE status = 'fila' AND caminho_id = ?", p.caminhoId);
    k.filaTotal = static_cast<int>(qtd.value_or(0));
  }
  calculados_[p.id] = k;
  return k;
}

json Quadro::sla(const Pedido& p, const Calculo& k) const {
  (void)p;
  if (!k.temSla) return nullptr;
  // Consumption is rounded to three decimals, so two thirds goes out as 0.667.
  return {{"consumo", std::round(k.consumo * 1000) / 1000},
          {"estourado", k.estourado},
          {"texto", k.slaTexto},
          {"usadoMin", k.usadoMin},
          {"prazos", {{"resolucaoMin", k.prazoMin}, {"primeiraRespostaMin", k.primeiraRespostaMin}}}};
}

json Quadro::score(const Pedido& p, const Calculo& k) const {
  const Espaco& e = c_.ref().espacos.at(p.espacoId);
  int bonus = pesosDoEspaco(e).bonusSolicitante;
  return {{"total", k.total},         {"prioridade", k.prioridade}, {"prazo", k.prazo},
          {"idade", k.idade},         {"bonus", k.bonus},           {"ajuste", p.ajuste},
          {"config", {{"bonusSolicitante", bonus}}}};
}

std::string vandroBase(const Estado& s) {
  return "https://localhost:" + std::to_string(s.opcoes().portaVandro);
}

void historico(Ctx& c, const Pedido& p, std::optional<std::int64_t> ator, const std::string& tipo,
               const std::string& texto, const json& trechos) {
  // With no excerpts the column receives SQL NULL, not the JSON text "null".
  c.db().executar("INSERT INTO historico (pedido_id, ator_id, tipo, texto, trechos, criado_em) VALUES (?,?,?,?,?,?)",
                  p.id, ator, tipo, texto,
                  trechos.is_null() ? std::optional<std::string>() : std::optional<std::string>(trechos.dump()),
                  c.agora);
}

// Silence has to be explicit: only a false in the matrix blocks the notice. A null event, a
// missing entry or a malformed matrix lets it through.
bool avisa(const Espaco& e, const char* evento, const char* papel) {
  if (!evento) return true;
  const json& n = e.config.value("notificacoes", json::object());
  const json& m = n.is_object() ? n.value("matriz", json::object()) : json::object();
  if (!m.is_object() || !m.contains(evento) || !m[evento].is_object() || !m[evento].contains(papel)) return true;
  return m[evento][papel] != false;
}

void notificar(Ctx& c, std::int64_t pessoa, const std::string& texto, const std::string& icone,
               std::optional<std::int64_t> numero, bool email) {
  // Os canais são do espaço do pedido; aviso sem pedido sai por todos.
  json canais = json::object();
  if (numero)
    if (auto espaco = c.db().inteiro("SELECT espaco_id FROM pedidos WHERE numero = ?", *numero))
      if (auto it = c.ref().espacos.find(*espaco); it != c.ref().espacos.end())
        canais = it->second.config.value("notificacoes", json::object()).value("canais", json::object());
  auto ligado = [&](const char* canal, bool padrao) {
    // A channel that is missing or not boolean uses its default: portal and email on, Teams off.
    return canais.is_object() && canais.contains(canal) && canais[canal].is_boolean() ? canais[canal].get<bool>() : padrao;
  };
  if (ligado("portal", true))
    c.db().executar("INSERT INTO notificacoes (pessoa_id, texto, icone, numero, email, criado_em) VALUES (?,?,?,?,?,?)",
                    pessoa, texto, icone, numero, email, c.agora);
  const Pessoa* p = c.ref().pessoa(pessoa);
  // A caixa de saída guarda só os códigos de entrada; os avisos por e-mail e Teams aparecem no log.
  if (email && p && ligado("email", true)) log("aviso por e-mail para " + p->email + ": " + texto);
  if (p && ligado("teams", false)) log("aviso no Teams para " + p->nome + ": " + texto);
}

std::vector<std::int64_t> quemAtende(const Ctx& c, const Pedido& p) {
  // A responsible person is ignored while the request is in "fila". Outside it, a request with no
  // one responsible also falls through to the attendants below.
  if (p.responsavelId && p.status != "fila") return {*p.responsavelId};
  // Na fila o pedido é de quem atende o caminho; o papel de atendente é do espaço do caminho.
  std::vector<std::int64_t> v;
  // The path may belong to a different space from the request's, so p.espacoId would pick the
  // wrong attendants.
  const std::int64_t espaco = c.ref().caminhos.at(p.caminhoId).espacoId;
  for (const auto& [k, papel] : c.ref().papeis)
    if (k.second == espaco && papel == "atendente")
      if (const Pessoa* pessoa = c.ref().pessoa(k.first); pessoa && pessoa->ativo) v.push_back(k.first);
  return v;
}

void avisarAtendentes(Ctx& c, const Pedido& p, const std::string& texto, const std::string& icone, const char* evento) {
  // The matrix consulted is that of the request's space, even when the attendants come from the
  // path's. Whoever triggered the event isn't notified; without a current person, every attendant
  // found is.
  if (!avisa(c.ref().espacos.at(p.espacoId), evento, "atendente")) return;
  for (auto id : quemAtende(c, p))
    if (!c.eu || id != c.eu->id) notificar(c, id, texto, icone, p.numero, false);
}

}  // namespace servico
