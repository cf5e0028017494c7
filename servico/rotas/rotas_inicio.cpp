// Início (as duas faces) e Painel: números prontos a partir dos pedidos e do histórico.
#include "rotas/paineis.hpp"
#include "rotas/rotas.hpp"

#include <algorithm>
#include <cmath>

namespace servico {

namespace {

// Indexed by diaSemanaLocal, where Sunday is 0. DIAS_CURTOS uses the same index, so both arrays
// must keep this order.
const char* const DIAS_SEMANA[] = {"domingo", "segunda-feira", "terça-feira", "quarta-feira",
                                   "quinta-feira", "sexta-feira", "sábado"};
const char* const DIAS_CURTOS[] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
const char* const MESES[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                             "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};

json saudacao(const Ctx& c) {
  std::string d = dataLocal(c.agora);
  // Reads month and day by fixed position in a date shaped like 2024-03-09: position 5 gives 3 and
  // position 8 gives 9. Months start at 1, hence MESES[mes - 1] below.
  int mes = std::stoi(d.substr(5, 2)), dia = std::stoi(d.substr(8, 2));
  // The offset is added before the modulo so that the hour is local. Hour 12 already gives "Boa
  // tarde" and hour 18 "Boa noite".
  std::int64_t hora = ((c.agora + FUSO_SEG) % DIA) / 3600;
  std::string oi = hora < 12 ? "Bom dia" : hora < 18 ? "Boa tarde" : "Boa noite";
  std::string nome = c.eu->nome.substr(0, c.eu->nome.find(' '));
  return {{"dataIso", iso(c.agora)},
          {"data", std::string(DIAS_SEMANA[diaSemanaLocal(c.agora)]) + ", " + std::to_string(dia) + " de " + MESES[mes - 1]},
          {"texto", oi + ", " + nome + "."}};
}

// For a name without a space, find returns npos and substr then keeps the whole name.
std::string primeiroNome(const std::string& n) { return n.substr(0, n.find(' ')); }

// The limit is in bytes, not letters. 137 bytes plus the three bytes of the ellipsis in UTF-8 make
// 140, so a shortened text is never longer than one that passes untouched.
std::string resumoCurto(const std::string& t) {
  if (t.size() <= 140) return t;
  // The loop below steps back while the byte at the cut is a UTF-8 continuation byte, so no letter
  // is split. If byte 137 is the second half of "ã", the cut moves to 136.
  std::size_t corte = 137;
  while (corte > 0 && (static_cast<unsigned char>(t[corte]) & 0xC0) == 0x80) --corte;
  return t.substr(0, corte) + "…";
}

// Picks the most specific text for the status. A pedido in "fila" without a position, or in
// "atendimento" without a responsavel, falls through to the plain status label.
std::string info(const Ctx& c, const Pedido& p, const Calculo& k) {
  if (p.status == "fila" && k.posicao) return std::to_string(*k.posicao) + "º na fila";
  if (p.status == "atendimento" && p.responsavelId) return "com " + primeiroNome(c.ref().pessoa(*p.responsavelId)->nome);
  if (p.status == "aguardando")
    return p.solicitanteId == c.eu->id ? "aguardando você" : "aguardando " + primeiroNome(c.ref().pessoa(p.solicitanteId)->nome);
  return statusRotulo(p.status, false);
}

// Returns pedidos of every status from the spaces where the person is admin, triador or atendente.
// Callers that want only open work must filter by ATIVOS themselves.
std::vector<Pedido> daEquipe(Ctx& c) {
  return pedidosOnde(c.db(),
                     "espaco_id IN (SELECT espaco_id FROM papeis WHERE pessoa_id = ? AND "
                     "papel IN ('admin','triador','atendente'))",
                     c.eu->id);
}

// Takes the unfiltered list and skips inactive pedidos itself. maisVelho points into v, which is
// why v must not change during the call.
json insights(Ctx& c, Quadro& q, const std::vector<Pedido>& v) {
  json r = json::array();
  int estourados = 0;
  const Pedido* maisVelho = nullptr;
  std::int64_t idadeMax = 0;
  std::map<std::int64_t, int> porCaminho;
  for (const auto& p : v) {
    if (!ATIVOS.contains(p.status)) continue;
    Calculo k = q.calcular(p);
    if (k.estourado) ++estourados;
    // The strict comparison keeps the first pedido on a tie, and one with age 0 is never picked
    // because idadeMax starts at 0.
    if (!p.responsavelId && k.idadeMin > idadeMax) {
      idadeMax = k.idadeMin;
      maisVelho = &p;
    }
    porCaminho[p.caminhoId]++;
  }
  if (estourados)
    r.push_back({{"texto", std::to_string(estourados) + (estourados == 1 ? " pedido está" : " pedidos estão") + " com o prazo estourado."},
                 {"icone", "ph-clock"}, {"tom", "alerta"}});
  for (const auto& [id, n] : porCaminho) {
    const Caminho& k = c.ref().caminhos.at(id);
    // Reaching the limit is enough: 5 active pedidos against a limit of 5 already raise the alert
    // and show as (5/5).
    if (k.limiteWip && n >= *k.limiteWip)
      r.push_back({{"texto", k.nomeCompleto + " está no limite de WIP (" + std::to_string(n) + "/" + std::to_string(*k.limiteWip) + ")."},
                   {"icone", "ph-gauge"}, {"tom", "alerta"}, {"caminho", k.slug}});
  }
  if (maisVelho)
    r.push_back({{"texto", numeroTexto(maisVelho->numero) + " está sem dono " + idadeTexto(idadeMax) + "."},
                 {"icone", "ph-user"}, {"tom", "info"}, {"numero", numeroTexto(maisVelho->numero)}});
  // The good-news line appears only if none of the three checks above added anything, so the
  // screen always has at least one entry.
  if (r.empty()) r.push_back({{"texto", "Tudo dentro do prazo e dos limites de WIP."}, {"icone", "ph-check-circle"}, {"tom", "ok"}});
  return r;
}

// The table is static and so built once, on the first call. A tipo that is not in it still gets a
// usable label and icon, "Evento".
json rotuloFeed(const std::string& tipo) {
  static const std::map<std::string, std::pair<const char*, const char*>> m = {
      {"abertura", {"Pedido novo", "ph-plus-circle"}}, {"aceito", {"Aceite", "ph-check-circle"}},
      {"vandro", {"Webhook do Vandro", "ph-planet"}},   {"assumido", {"Assumido", "ph-user"}},
      {"resolvido", {"Resolvido", "ph-check-circle"}},  {"confirmado", {"Confirmado", "ph-check-circle"}},
      {"resposta", {"Resposta de quem pede", "ph-chat-circle"}}, {"pedir_info", {"Pergunta", "ph-eye"}},
      {"aprovado", {"Aprovação", "ph-check-square"}},   {"negado", {"Negado", "ph-x-circle"}},
      {"cancelado", {"Cancelado", "ph-x-circle"}},      {"recusado", {"Recusado", "ph-x-circle"}},
      {"mesclado", {"Mesclagem", "ph-arrows-merge"}},   {"redirecionado", {"Redirecionado", "ph-arrow-bend-up-right"}},
      {"encerrado", {"Encerrado", "ph-check-circle"}},  {"reaberto", {"Reaberto", "ph-arrows-clockwise"}},
      {"prioridade", {"Prioridade", "ph-flag"}},        {"ia", {"Sugestão da IA", "ph-sparkle"}},
      {"seguir", {"Acompanhamento", "ph-arrows-merge"}}, {"mensagem", {"Mensagem de quem pede", "ph-chat-circle"}}};
  auto it = m.find(tipo);
  if (it == m.end()) return {{"tipo", "Evento"}, {"icone", "ph-info"}};
  return {{"tipo", it->second.first}, {"icone", it->second.second}};
}

json inicioEquipe(Ctx& c) {
  const auto& r = c.ref();
  Quadro q(c);
  auto v = daEquipe(c);
  // Holds pointers into v, so v must outlive this list and must not grow or be reordered while the
  // list is in use.
  std::vector<std::pair<Calculo, const Pedido*>> ativos;
  int triagem = 0, estourados = 0, semDono = 0, comigo = 0;
  for (const auto& p : v) {
    if (!ATIVOS.contains(p.status)) continue;
    Calculo k = q.calcular(p);
    ativos.push_back({k, &p});
    // responsavelId is optional. An empty one never equals the person's id, so pedidos without an
    // owner add 0 here.
    comigo += p.responsavelId == c.eu->id;
    triagem += p.status == "triagem";
    estourados += k.estourado;
    // The limit is exclusive: a pedido without an owner counts at 601 but not at 600. dadosPainel
    // uses the same test, and the two must stay equal for both screens to agree.
    semDono += !p.responsavelId && k.idadeMin > 600;
  }
  // The rest of the method depends on this order, highest total first: the next triage item, the
  // top eight and the waiting list all read ativos from the front. Ties keep the order in which
  // daEquipe returned them.
  std::stable_sort(ativos.begin(), ativos.end(), [](const auto& a, const auto& b) { return a.first.total > b.first.total; });
  auto setorDe = [&](const Pedido& p) {
    const Pessoa* s = r.pessoa(p.solicitanteId);
    return s && !s->setorNome.empty() ? s->setorNome : std::string("Sem setor");
  };
  json proximo = nullptr;
  // As ativos is sorted, the first pedido in "triagem" is the one with the highest score. If there
  // is none, proximo stays null.
  for (const auto& [k, p] : ativos)
    if (p->status == "triagem") {
      const Caminho& cam = r.caminhos.at(p->caminhoId);
      proximo = {{"numero", numeroTexto(p->numero)}, {"titulo", p->titulo}, {"rota", setorDe(*p) + " → " + cam.nomeCompleto},
                 {"score", k.total}, {"idade", {{"texto", idadeTexto(k.idadeMin)}}}, {"caminhoSlug", cam.slug}};
      break;
    }
  json topo = json::array();
  // Starts at 0, so an empty queue reports 0 as its highest score.
  int scoreMax = 0;
  for (std::size_t i = 0; i < ativos.size() && i < 8; ++i) {
    const auto& [k, p] = ativos[i];
    scoreMax = std::max(scoreMax, k.total);
    topo.push_back({{"numero", numeroTexto(p->numero)}, {"titulo", p->titulo}, {"status", p->status},
                    {"statusRotulo", statusRotulo(p->status, false)}, {"setor", setorDe(*p)},
                    {"caminho", r.caminhos.at(p->caminhoId).nomeCompleto}, {"nivel", p->nivel},
                    {"sla", k.temSla ? json{{"texto", k.slaTexto}} : json(nullptr)},
                    {"idade", {{"texto", idadeTexto(k.idadeMin)}}}, {"score", q.score(*p, k)}});
  }
  // Joins two sources into one list of the eight newest entries. Public messages count only if
  // their author has no papel in the pedido's space, so the team's own replies stay out.
  // "resposta" is left out of the historico half because the same answer would otherwise appear
  // twice.
  json feed = json::array();
  {
    // Eventos do histórico e as mensagens de quem pede (a resposta a uma pergunta já vem como mensagem).
    auto h = c.db().consulta(
        "SELECT tipo, texto, criado_em, ator_id, numero, titulo FROM ("
        " SELECT h.id AS ordem, h.tipo AS tipo, h.texto AS texto, h.criado_em AS criado_em, h.ator_id AS ator_id,"
        "  p.numero AS numero, p.titulo AS titulo FROM historico h JOIN pedidos p ON p.id = h.pedido_id"
        "  WHERE h.tipo NOT IN ('nota', 'resposta') AND p.espaco_id IN (SELECT espaco_id FROM papeis WHERE pessoa_id = ?)"
        " UNION ALL"
        " SELECT m.id, 'mensagem', m.corpo, m.criado_em, m.autor_id, p.numero, p.titulo FROM mensagens m"
        "  JOIN pedidos p ON p.id = m.pedido_id WHERE m.visibilidade = 'publica' AND m.autor_id IS NOT NULL"
        "  AND p.espaco_id IN (SELECT espaco_id FROM papeis WHERE pessoa_id = ?)"
        "  AND m.autor_id NOT IN (SELECT pessoa_id FROM papeis WHERE espaco_id = p.espaco_id)"
        ") ORDER BY criado_em DESC, ordem DESC LIMIT 8",
        c.eu->id, c.eu->id);
    while (h.passo()) {
      std::string tipo = h.texto(0);
      json e = rotuloFeed(tipo);
      // A null ator_id gives no person. That case, like an id not found in the reference data, is
      // shown as "Vandro".
      const Pessoa* quem = h.nulo(3) ? nullptr : r.pessoa(h.inteiro(3));
      std::string ator = quem ? quem->nome : "Vandro";
      e["em"] = iso(h.inteiro(2));
      e["ha"] = haQuanto(c.agora - h.inteiro(2));
      // A message is free text, so it gets "escreveu:" and is shortened. A historico text is put
      // straight after the name and must therefore read on from it as a sentence.
      e["texto"] = tipo == "mensagem" ? ator + " escreveu: " + resumoCurto(h.texto(1)) : ator + " " + h.texto(1);
      e["meta"] = numeroTexto(h.inteiro(4)) + " · " + h.texto(5);
      e["numero"] = numeroTexto(h.inteiro(4));
      feed.push_back(e);
    }
  }
  json aguardando = json::array();
  for (const auto& [k, p] : ativos)
    if (p->status == "aguardando")
      aguardando.push_back({{"numero", numeroTexto(p->numero)}, {"titulo", p->titulo},
                            {"idade", {{"texto", idadeTexto(k.idadeMin)}}}, {"solicitante", r.refPessoa(p->solicitanteId)}});
  json carga = json::array();
  for (const auto& [id, cam] : r.caminhos) {
    if (!cam.ativo || !r.equipe(c.eu->id, cam.espacoId)) continue;
    int n = 0;
    // Counts from ativos for each caminho, so one with no active pedido is still listed, with 0.
    for (const auto& [k, p] : ativos) n += p->caminhoId == id;
    // No limit is sent as wip 0, and noLimite then stays false however many pedidos there are.
    // With a limit of 5, it turns true at the fifth.
    std::int64_t wip = cam.limiteWip.value_or(0);
    carga.push_back({{"slug", cam.slug}, {"caminho", cam.nomeCompleto}, {"cor", cam.cor}, {"time", cam.timeKey},
                     {"ativos", n}, {"wip", wip}, {"noLimite", wip > 0 && n >= wip}});
  }
  int total = static_cast<int>(ativos.size());
  return {{"visao", "equipe"},
          {"saudacao", saudacao(c)},
          {"papel", r.papel(c.eu->id, espacoAtual(c).id)},
          {"chip", {{"triagem", triagem}, {"ativos", total}, {"prazoEstourado", estourados}}},
          {"kpis", {{"ativos", total}, {"emTriagem", triagem}, {"prazoEstourado", estourados}, {"semDonoMaisDeUmDiaUtil", semDono}}},
          {"proximoDaTriagem", proximo},
          {"insights", insights(c, q, v)},
          {"topoDaFila", {{"itens", topo}, {"scoreMax", scoreMax}}},
          {"feed", feed},
          {"aguardandoSolicitante", aguardando},
          {"cargaPorCaminho", carga},
          {"comigo", comigo},
          {"totalAtivos", total}};
}

json inicioPortal(Ctx& c) {
  const auto& r = c.ref();
  Quadro q(c);
  const Espaco& e = espacoAtual(c);
  // The same filter object serves up to three queries in this method. Each later query changes
  // only some fields, so the order of these assignments matters.
  Filtros f;
  f.escopo = "meus";
  f.aba = "abertos";
  auto meus = pedidosDoEscopo(c, q, f);
  // Having an entry in gestores is not enough: the entry must also be non-empty. The result
  // decides both the approvals check and the scope of the numbers further down.
  bool gestor = r.gestores.contains(c.eu->id) && !r.gestores.at(c.eu->id).empty();
  json abertos = json::array();
  json chip = nullptr, precisa = nullptr;
  for (const auto& p : meus) {
    Calculo k = q.calcular(p);
    const Caminho& cam = r.caminhos.at(p.caminhoId);
    abertos.push_back({{"numero", numeroTexto(p.numero)}, {"titulo", p.titulo}, {"status", p.status},
                       {"statusRotulo", statusRotulo(p.status, p.solicitanteId == c.eu->id)}, {"caminho", cam.nomeCompleto},
                       {"info", info(c, p, k)}, {"idade", {{"texto", idadeTexto(k.idadeMin)}}},
                       {"responsavel", r.refPessoa(p.responsavelId)}});
    bool meu = p.solicitanteId == c.eu->id;
    // Only the first matching pedido fills the chip, in the order given by pedidosDoEscopo. The
    // person must be the solicitante, and "triagem" does not qualify.
    if (chip.is_null() && meu && (p.status == "fila" || p.status == "aguardando" || p.status == "atendimento"))
      chip = {{"numero", numeroTexto(p.numero)}, {"icone", r.tipos.at(p.tipoId).icone},
              {"posicao", k.posicao ? json(*k.posicao) : json(nullptr)}, {"statusRotulo", statusRotulo(p.status, true)},
              {"caminho", cam.nomeCompleto}, {"detalhe", k.temSla ? k.slaTexto : idadeTexto(k.idadeMin)}};
    // Shares the null check with the "aguardando" case below, so whichever of the two comes first
    // in the list wins. Neither status ranks above the other.
    if (precisa.is_null() && meu && p.status == "resolvido")
      precisa = {{"tipo", "confirmar"}, {"numero", numeroTexto(p.numero)}, {"titulo", p.titulo},
                 {"texto", "resolvido" + (p.responsavelId ? " por " + r.pessoa(*p.responsavelId)->nome : std::string())},
                 {"meta", "confirme ou reabra"}};
    if (precisa.is_null() && meu && p.status == "aguardando")
      precisa = {{"tipo", "responder"}, {"numero", numeroTexto(p.numero)}, {"titulo", p.titulo},
                 {"texto", "o time precisa de uma resposta sua"}, {"meta", "prazo pausado"}};
  }
  // An approval replaces whatever the loop above chose, so for a gestor it comes before confirming
  // or answering. f.aba is still "abertos" at this point.
  if (gestor) {
    f.escopo = "aprovacoes";
    auto ap = pedidosDoEscopo(c, q, f);
    if (!ap.empty()) {
      const Pedido& p = ap.front();
      precisa = {{"tipo", "aprovacao"}, {"numero", numeroTexto(p.numero)}, {"titulo", p.titulo},
                 {"texto", r.pessoa(p.solicitanteId)->nome + " pediu"}, {"meta", idadeTexto(q.calcular(p).idadeMin)}};
    }
  }
  // Números do setor para gestor, dos próprios pedidos para os demais.
  f.escopo = gestor ? "setor" : "meus";
  // Closed pedidos are needed too, because resolvidosMes and the average time are taken from them.
  f.aba = "todos";
  auto base = pedidosDoEscopo(c, q, f);
  // Goes back from today's local midnight by the day of the month minus one: 14 days on the 15th,
  // none on the 1st.
  std::int64_t inicioMes = inicioDiaLocal(c.agora) - (std::stoi(dataLocal(c.agora).substr(8, 2)) - 1) * DIA;
  int nAbertos = 0, naFila = 0, resolvidosMes = 0;
  std::vector<double> horas;
  for (const auto& p : base) {
    // A pedido that is resolved but not yet "encerrado" still counts as open, so it can appear in
    // both nAbertos and resolvidosMes.
    nAbertos += p.status != "encerrado" && p.status != "cancelado";
    naFila += p.status == "fila";
    if (p.resolvidoEm && *p.resolvidoEm >= inicioMes) {
      ++resolvidosMes;
      // Working time is measured with the calendar of the pedido's own space, then turned from
      // minutes into hours.
      horas.push_back(static_cast<double>(minutosUteis(p.criadoEm, *p.resolvidoEm, r.espacos.at(p.espacoId).calendario)) / 60.0);
    }
  }
  // Counts confirmations made by this person, even when the other numbers are for the whole setor.
  auto confirmados = c.db().inteiro(
      "SELECT COUNT(*) FROM historico WHERE tipo = 'confirmado' AND ator_id = ? AND criado_em >= ?", c.eu->id, inicioMes);
  // Stays null when nothing was resolved this month, so the screen can tell "no data" from zero
  // hours.
  json media = nullptr;
  if (!horas.empty()) {
    double s = 0;
    for (double h : horas) s += h;
    // Rounds to one decimal: 2.5 and 4 hours average 3.25, which becomes 32.5, then 33, then 3.3.
    media = std::round(s / static_cast<double>(horas.size()) * 10) / 10;
  }
  json catalogo = json::array();
  for (const auto& [id, t] : r.tipos)
    if (t.ativo && t.espacoId == e.id)
      catalogo.push_back({{"slug", t.slug}, {"nome", t.nome}, {"descricao", t.descricao}, {"icone", t.icone},
                          {"selo", t.exigeAprovacao ? json("passa pelo gestor") : json(nullptr)}});
  json avisos = json::array();
  {
    // The inner join drops a notification whose numero matches no pedido. The id settles the order
    // of those created in the same second.
    auto n = c.db().consulta(
        "SELECT n.texto, n.criado_em, p.numero, p.titulo FROM notificacoes n JOIN pedidos p ON p.numero = n.numero "
        "WHERE n.pessoa_id = ? ORDER BY n.criado_em DESC, n.id DESC LIMIT 5",
        c.eu->id);
    while (n.passo())
      avisos.push_back({{"numero", numeroTexto(n.inteiro(2))}, {"titulo", n.texto(3)}, {"texto", n.texto(0)},
                        {"ha", haQuanto(c.agora - n.inteiro(1))}});
  }
  return {{"visao", "portal"},
          {"saudacao", saudacao(c)},
          {"chip", chip},
          {"precisaDeVoce", precisa},
          {"kpis",
           {{"escopo", gestor ? "setor" : "meus"}, {"abertos", nAbertos}, {"naFila", naFila}, {"resolvidosNoMes", resolvidosMes},
            {"confirmadosPorMim", confirmados.value_or(0)}, {"tempoMedioSolucaoHorasUteis", media}}},
          {"espaco", {{"nome", e.nome}}},
          {"meusAbertos", abertos},
          {"catalogo", catalogo},
          {"avisos", avisos}};
}

// Takes a copy because it sorts. An empty list gives -1, which dadosPainel turns into null. {10,
// 20, 40} gives 20, and {10, 20, 40, 90} gives the mean of the middle two, 30.
double mediana(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Null means nothing to measure, which differs from 0 percent. 2 of 3 gives 67.
json pct(int ok, int total) { return total ? json(std::lround(100.0 * ok / total)) : json(nullptr); }

}  // namespace

// Whoever serves on a team in at least one space gets the team view, even if they also open
// pedidos of their own.
json dadosInicio(Ctx& c) { return c.ref().equipeEmAlgum(c.eu->id) ? inicioEquipe(c) : inicioPortal(c); }

json dadosPainel(Ctx& c, const std::string& periodoPedido) {
  const auto& r = c.ref();
  // An unknown period is not an error: it becomes "mes", and the reply returns the key actually
  // used.
  std::string periodo = periodoPedido == "semana" || periodoPedido == "30d" ? periodoPedido : "mes";
  std::int64_t hoje = inicioDiaLocal(c.agora);
  std::int64_t inicioMes = hoje - (std::stoi(dataLocal(c.agora).substr(8, 2)) - 1) * DIA;
  // Weeks start on Monday. With Sunday as 0, Monday gives (1 + 6) % 7 = 0 days back and Sunday
  // gives 6.
  std::int64_t inicioSemana = hoje - ((diaSemanaLocal(c.agora) + 6) % 7) * DIA;
  // "30d" counts back from the current moment, while the other two periods begin at a local
  // midnight.
  std::int64_t inicio = periodo == "semana" ? inicioSemana : periodo == "30d" ? c.agora - 30 * DIA : inicioMes;
  // Length of the period so far, used to compare it with an equally long stretch just before it.
  // At noon on the 10th, "mes" is 9.5 days long and is compared with the 9.5 days before the 1st.
  std::int64_t duracao = c.agora - inicio;
  Quadro q(c);
  auto v = daEquipe(c);
  const Espaco& e = espacoAtual(c);
  // The target comes from the current space, with 90 as the default, although the pedidos may come
  // from several spaces.
  int meta = e.config.value("sla", json::object()).value("metaSla", 90);
  int abertosPeriodo = 0, abertosMes = 0, abertosSemana = 0, semDono = 0;
  int okPeriodo = 0, resPeriodo = 0, okAntes = 0, resAntes = 0;
  std::vector<double> primeira, solucao;
  // The zeros are required: the loop reads each counter with get<int>() before adding to it, and
  // that throws on a null value.
  json status = {{"triagem", 0}, {"fila", 0}, {"atendimento", 0}, {"aguardando", 0}, {"resolvidosNoPeriodo", 0}};
  std::map<std::int64_t, std::pair<int, int>> porCaminho;
  std::map<std::string, std::pair<int, int>> porSetor;
  std::vector<std::pair<int, int>> semanas(8);
  std::vector<int> dias(7);
  for (const auto& p : v) {
    const Calendario& cal = r.espacos.at(p.espacoId).calendario;
    Calculo k = q.calcular(p);
    abertosPeriodo += p.criadoEm >= inicio;
    abertosMes += p.criadoEm >= inicioMes;
    abertosSemana += p.criadoEm >= inicioSemana;
    // Compares local midnights, so the result is in whole days. Today is 0 and goes to slot 6, six
    // days ago goes to slot 0, and older pedidos are skipped.
    std::int64_t d = (hoje - inicioDiaLocal(p.criadoEm)) / DIA;
    if (d >= 0 && d < 7) dias[static_cast<std::size_t>(6 - d)]++;
    if (ATIVOS.contains(p.status)) {
      status[p.status] = status[p.status].get<int>() + 1;
      semDono += !p.responsavelId && k.idadeMin > 600;
    }
    // Selected by creation date, not by response date. The clock starts at slaInicio when there is
    // one, otherwise at creation.
    if (p.primeiraRespostaEm && p.criadoEm >= inicio)
      primeira.push_back(static_cast<double>(minutosUteis(p.slaInicio.value_or(p.criadoEm), *p.primeiraRespostaEm, cal)));
    // Everything below concerns resolved pedidos only, so the counts of opened and active ones
    // must stay above this line.
    if (!p.resolvidoEm) continue;
    bool ok = !k.estourado;
    // Selected by resolution date, so a pedido opened before the period still counts if it was
    // resolved within it.
    if (*p.resolvidoEm >= inicio) {
      ++resPeriodo;
      okPeriodo += ok;
      status["resolvidosNoPeriodo"] = status["resolvidosNoPeriodo"].get<int>() + 1;
      solucao.push_back(static_cast<double>(minutosUteis(p.criadoEm, *p.resolvidoEm, cal)) / 60.0);
    } else if (*p.resolvidoEm >= inicio - duracao) {
      ++resAntes;
      okAntes += ok;
    }
    // Blocks of seven days counted back from now, not calendar weeks. Resolved 10 days ago gives
    // block 1, which goes to slot 6; the newest block is slot 7, so the series runs from old to
    // new.
    std::int64_t semana = (c.agora - *p.resolvidoEm) / (7 * DIA);
    if (semana >= 0 && semana < 8) {
      auto& s = semanas[static_cast<std::size_t>(7 - semana)];
      ++s.first;
      s.second += ok;
    }
    // Always the last 30 days, whatever period was asked for. The setor table below is likewise
    // fixed to the current month.
    if (*p.resolvidoEm >= c.agora - 30 * DIA) {
      auto& x = porCaminho[p.caminhoId];
      ++x.first;
      x.second += ok;
    }
    if (*p.resolvidoEm >= inicioMes) {
      const Pessoa* s = r.pessoa(p.solicitanteId);
      auto& x = porSetor[s && !s->setorNome.empty() ? s->setorNome : "Sem setor"];
      ++x.first;
      x.second += ok;
    }
  }
  json semana = json::array();
  int semanaTotal = 0;
  for (int i = 0; i < 7; ++i) {
    // Undoes the slot numbering used when filling dias: i = 6 is today and i = 0 is six days ago.
    std::int64_t dia = hoje - (6 - i) * DIA;
    // Asks for the weekday at midday, well away from either end of the day.
    semana.push_back({{"dia", DIAS_CURTOS[diaSemanaLocal(dia + 12 * 3600)]}, {"abertos", dias[static_cast<std::size_t>(i)]}, {"hoje", i == 6}});
    semanaTotal += dias[static_cast<std::size_t>(i)];
  }
  json serie = json::array();
  // A week with nothing resolved gives null, so the series always has eight points.
  for (const auto& [n, ok] : semanas) serie.push_back({{"pct", pct(ok, n)}});
  json slaCam = json::array();
  for (const auto& [id, x] : porCaminho) {
    const Caminho& k = r.caminhos.at(id);
    slaCam.push_back({{"slug", k.slug}, {"caminho", k.nomeCompleto}, {"cor", k.cor}, {"time", k.timeKey},
                      {"pedidos", x.first}, {"pct", pct(x.second, x.first)}});
  }
  json slaSetor = json::array();
  for (const auto& [nome, x] : porSetor) slaSetor.push_back({{"setor", nome}, {"pedidos", x.first}, {"pct", pct(x.second, x.first)}});
  // The difference in points is sent only if both periods have resolved pedidos: 92 now and 88
  // before give 4, and a null on either side gives null.
  json cumprido = pct(okPeriodo, resPeriodo), antes = pct(okAntes, resAntes);
  double pm = mediana(primeira), sm = mediana(solucao);
  return {{"visao", "equipe"},
          {"periodo", {{"chave", periodo}, {"rotulo", periodo == "semana" ? "na semana" : periodo == "30d" ? "em 30 dias" : "no mês"}}},
          {"kpis",
           {{"metaSla", meta}, {"abertosNoPeriodo", abertosPeriodo}, {"abertosNoMes", abertosMes},
            {"abertosNaSemana", abertosSemana},
            {"deltaSlaPts", cumprido.is_null() || antes.is_null() ? json(nullptr) : json(cumprido.get<int>() - antes.get<int>())},
            {"slaCumpridoPct", cumprido},
            {"primeiraRespostaMedianaMin", pm < 0 ? json(nullptr) : json(std::lround(pm))},
            {"solucaoMedianaHorasUteis", sm < 0 ? json(nullptr) : json(std::round(sm * 10) / 10)},
            {"semDonoMaisDeUmDiaUtil", semDono}}},
          {"semana", semana},
          {"semanaTotal", semanaTotal},
          {"slaSerie", serie},
          {"statusAtual", status},
          {"insights", insights(c, q, v)},
          {"slaPorCaminho", slaCam},
          {"slaPorSetor", slaSetor}};
}

void rotasInicio(httplib::Server& srv, Estado& s) {
  rota(srv, s, "GET", "/api/inicio", Acesso::Pessoa, [](Ctx& c) -> Resposta { return {200, dadosInicio(c)}; });
  rota(srv, s, "GET", "/api/painel", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    // dadosPainel makes no access check of its own, so another caller would have to repeat this
    // one.
    if (!c.ref().equipeEmAlgum(c.eu->id)) proibido("O painel é só para quem atende.");
    return {200, dadosPainel(c, c.query("periodo").value_or("mes"))};
  });
}

}  // namespace servico
