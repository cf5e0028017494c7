// O registro do pedido como as telas o leem, em lista (enxuto) ou detalhe (completo).
#include "pedidos/pedido.hpp"

#include <algorithm>

namespace servico {

namespace {

// Builds the progress steps by finding the index of the current one: steps before it are done, and
// it alone is current. With no approval step, "resolvido" has index 4, so the four before it are
// done and "Encerrado" is still ahead. When the status is "encerrado", the last step counts as
// done and none is current.
json trilha(const Ctx& c, const Pedido& p) {
  const Tipo* t = c.ref().tipos.contains(p.tipoId) ? &c.ref().tipos.at(p.tipoId) : nullptr;
  std::vector<std::pair<std::string, std::string>> passos = {{"enviado", "Enviado"}};
  // The status is tested as well as the type, so an order sitting in approval still finds its step
  // when its type does not ask for approval.
  if ((t && t->exigeAprovacao) || p.status == "aprovacao") passos.push_back({"aprovacao", "Aprovação"});
  passos.insert(passos.end(), {{"triagem", "Triagem"},
                               {"fila", "Na fila"},
                               {"atendimento", "Em atendimento"},
                               {"resolvido", "Resolvido"},
                               {"encerrado", "Encerrado"}});
  // Esperando quem pediu, o pedido segue na etapa em que estava quando a pergunta saiu.
  std::string atual = p.status == "aguardando" ? p.statusAnterior.value_or("atendimento") : p.status;
  // The saved previous status can itself be "aguardando", which has no step in the list; without
  // this the search would fail and the trail would fall back to "Enviado".
  if (atual == "aguardando") atual = "atendimento";
  auto it = std::find_if(passos.begin(), passos.end(), [&](const auto& x) { return x.first == atual; });
  // A status with no step, such as "cancelado", lands on index 0, so "Enviado" shows as the
  // current step.
  std::size_t idx = it == passos.end() ? 0 : static_cast<std::size_t>(it - passos.begin());
  json v = json::array();
  for (std::size_t i = 0; i < passos.size(); ++i)
    v.push_back({{"rotulo", passos[i].second}, {"feito", i < idx || (i == idx && p.status == "encerrado")},
                 {"atual", i == idx && p.status != "encerrado"}});
  return v;
}

// Cuts by position, so it relies on dataLocal giving the month at offset 5 and the day at offset
// 8: "2024-03-15" becomes "15/03".
std::string dataCurta(std::int64_t t) {
  std::string d = dataLocal(t);
  return d.substr(8, 2) + "/" + d.substr(5, 2);
}

// Picks one sentence by status, with different wording for the requester in the states that wait
// on them. Whatever status is left at the end reads as cancelled, so a new status needs its own
// branch before that. The path and space must exist in the reference data, since at() throws on an
// unknown id.
std::string proximoPasso(const Ctx& c, const Pedido& p, const Calculo& k, bool quemPediu) {
  const auto& r = c.ref();
  const Pessoa* sol = r.pessoa(p.solicitanteId);
  const Caminho& cam = r.caminhos.at(p.caminhoId);
  const Espaco& e = r.espacos.at(p.espacoId);
  if (p.status == "aprovacao")
    return "O gestor do " + (sol && !sol->setorNome.empty() ? sol->setorNome : std::string("setor")) +
           " decide se o pedido segue para o time.";
  if (p.status == "triagem") return "O time de " + e.nome + " confere o pedido e define o caminho.";
  if (p.status == "fila")
    return (k.posicao ? std::to_string(*k.posicao) + "º na fila de " + cam.nomeCompleto + ". " : std::string()) +
           "Alguém do time assume em breve.";
  if (p.status == "atendimento") {
    const Pessoa* resp = p.responsavelId ? r.pessoa(*p.responsavelId) : nullptr;
    return resp ? resp->nome + " está cuidando do pedido." : "O time está cuidando do pedido.";
  }
  if (p.status == "aguardando")
    return quemPediu ? "O time precisa da sua resposta para continuar."
                     : "Esperando a resposta de " + (sol ? sol->nome : std::string("quem pediu")) + ".";
  if (p.status == "resolvido") {
    // The date comes from the space's own closing rule, counted from the moment of resolution; if
    // that moment is not recorded, it counts from now.
    std::string t = dataCurta(fechaSozinhoEm(e, p.resolvidoEm.value_or(c.agora)));
    return quemPediu ? "Confirme se ficou resolvido. Sem resposta, encerra sozinho em " + t + "."
                     : "Esperando a confirmação de quem pediu. Sem resposta, encerra sozinho em " + t + ".";
  }
  if (p.status == "encerrado")
    return p.mescladoEm ? "Mesclado em " + numeroTexto(*p.mescladoEm) + "." : std::string("Pedido encerrado.");
  return "Pedido cancelado.";
}

// Gives null when the order has no external code, so the screens can tell "not linked" from
// "linked but not yet synced".
json vinculo(const Ctx& c, const Pedido& p) {
  if (!p.vinculoCode) return nullptr;
  const Caminho& cam = c.ref().caminhos.at(p.caminhoId);
  // A missing sync state counts as pending, while a value other than "ok" or "pendente" is shown
  // as a failure being retried.
  std::string sync = p.vinculoSync.value_or("pendente");
  std::string txt = sync == "ok"        ? "Sincronizado " + haQuanto(c.agora - p.vinculoSyncEm.value_or(c.agora))
                    : sync == "pendente" ? std::string("Sincronização pendente")
                                         : std::string("Falha ao sincronizar · tentando de novo");
  json labels = json::array();
  for (const auto& l : p.labels) labels.push_back({{"nome", l}});
  // The team stored on the order wins; the key of its path fills in when none was stored.
  return {{"code", *p.vinculoCode},
          {"url", vandroBase(c.s) + "/issue/" + *p.vinculoCode},
          {"time", {{"key", p.vinculoTime.value_or(cam.timeKey)}}},
          {"labels", labels},
          {"statusSync", sync},
          {"statusSyncTexto", txt},
          {"ultimoSyncEm", p.vinculoSyncEm ? json(iso(*p.vinculoSyncEm)) : json(nullptr)}};
}

// Limits are in bytes, not characters: text up to 220 bytes passes whole, and longer text keeps at
// most 217 plus the ellipsis, which takes 3 bytes in UTF-8.
std::string resumo(const std::string& d) {
  if (d.size() <= 220) return d;
  // Index 217 is the first byte dropped. While it is a UTF-8 continuation byte the cut moves back,
  // so a two-byte letter at 216 and 217 is dropped whole instead of leaving half a character,
  // which the JSON library refuses to serialize.
  std::size_t corte = 217;
  while (corte > 0 && (static_cast<unsigned char>(d[corte]) & 0xC0) == 0x80) --corte;
  return d.substr(0, corte) + "…";
}

}  // namespace

// Needs a person in c.eu, because the status label, the actions and the private entries depend on
// who is reading. Extras, SLA and score come from the Quadro passed in, so a list can share one
// across its rows.
json registro(Ctx& c, Quadro& q, const Pedido& p, Forma forma) {
  const auto& r = c.ref();
  const Espaco& e = r.espacos.at(p.espacoId);
  const Caminho& cam = r.caminhos.at(p.caminhoId);
  const Tipo& t = r.tipos.at(p.tipoId);
  const auto& extras = q.extras(p.id);
  Calculo k = q.calcular(p);
  bool quemPediu = p.solicitanteId == c.eu->id;
  auto rel = relacao(r, p, *c.eu, extras);
  bool equipe = rel && *rel == "equipe";

  json j = {{"numero", numeroTexto(p.numero)},
            {"titulo", p.titulo},
            {"status", p.status},
            {"statusRotulo", statusRotulo(p.status, quemPediu)},
            {"posicao", k.posicao ? json(*k.posicao) : json(nullptr)},
            {"responsavel", r.refPessoa(p.responsavelId)},
            {"solicitante", r.refPessoa(p.solicitanteId)},
            {"caminho", r.caminhoJson(cam)},
            {"tipo", {{"slug", t.slug}, {"nome", t.nome}, {"icone", t.icone}}},
            {"nivel", p.nivel},
            {"sla", q.sla(p, k)},
            {"prazos", {{"resolucaoMin", k.prazoMin}}},
            {"score", q.score(p, k)},
            {"idadeTexto", idadeTexto(k.idadeMin)},
            {"acoes", acoesPara(r, p, *c.eu, extras)},
            {"labels", p.labels},
            {"vinculo", vinculo(c, p)},
            {"confidencial", p.confidencial},
            {"descricaoResumo", resumo(p.descricao)},
            {"criadoEm", iso(p.criadoEm)},
            {"espaco", {{"slug", e.slug}, {"nome", e.nome}, {"destino", e.destino}}}};
  // The list form leaves before the message, history and merge queries, so a long list does not
  // run them for every row.
  if (forma == Forma::Lista) return j;

  Nivel n = r.nivel(e, p.nivel);
  j["filaTotal"] = k.filaTotal;
  j["nivelRotulo"] = n.rotulo;
  j["nivelNota"] = p.nivelNota ? json(*p.nivelNota) : json(nullptr);
  json ex = json::array();
  for (auto id : extras) ex.push_back(r.refPessoa(id));
  j["solicitantesExtras"] = ex;
  j["relacao"] = rel.value_or("");
  j["quemPediu"] = quemPediu;
  j["trilha"] = trilha(c, p);
  j["proximoPasso"] = proximoPasso(c, p, k, quemPediu);
  j["descricao"] = p.descricao;
  j["campos"] = p.campos;
  // Looks up the label in the space's configured questions; a value whose option has since been
  // removed or renamed is shown as its own label.
  auto rotuloDe = [&](const char* pergunta, const std::string& valor) -> json {
    const json& qs = e.config.value("perguntas", json::object());
    if (qs.contains(pergunta))
      for (const auto& o : qs[pergunta].value("opcoes", json::array()))
        if (o.value("valor", "") == valor) return {{"valor", valor}, {"rotulo", o.value("rotulo", valor)}};
    return {{"valor", valor}, {"rotulo", valor}};
  };
  j["impacto"] = rotuloDe("impacto", p.impacto);
  j["urgencia"] = rotuloDe("urgencia", p.urgencia);
  json msgs = json::array();
  {
    auto m = c.db().consulta(
        "SELECT autor_id, corpo, visibilidade, criado_em FROM mensagens WHERE pedido_id = ? ORDER BY criado_em, id", p.id);
    while (m.passo()) {
      std::string vis = m.texto(2);
      if (vis == "interna" && !equipe) continue;
      json autor = r.refPessoa(m.inteiroOpc(0));
      // Membership is judged against this order's space, so the same author may be marked as team
      // in one order and not in another. The check skips messages whose author did not resolve to
      // an object.
      if (autor.is_object()) autor["equipe"] = r.equipe(autor["id"].get<std::int64_t>(), p.espacoId);
      msgs.push_back({{"autor", autor}, {"corpo", m.texto(1)}, {"criadoEm", iso(m.inteiro(3))}, {"visibilidade", vis}});
    }
  }
  j["mensagens"] = msgs;
  json hist = json::array();
  {
    auto h = c.db().consulta(
        "SELECT ator_id, texto, trechos, criado_em, tipo FROM historico WHERE pedido_id = ? ORDER BY criado_em, id", p.id);
    while (h.passo()) {
      // Entries of type "nota" follow the same rule as internal messages: the reader must have the
      // team relation.
      if (h.texto(4) == "nota" && !equipe) continue;
      json item = {{"ator", r.refPessoa(h.inteiroOpc(0), false)}, {"texto", h.texto(1)}, {"criadoEm", iso(h.inteiro(3))}};
      if (!h.nulo(2)) item["trechos"] = json::parse(h.texto(2));
      hist.push_back(item);
    }
  }
  j["historico"] = hist;
  // From here, absent values leave their key out, unlike nivelNota, which is sent as null.
  if (p.previsao) j["previsao"] = *p.previsao;
  if (p.sprint) {
    // Parses without exceptions: sprint text that is not valid JSON comes back as discarded and is
    // sent as a plain string.
    json sp = json::parse(*p.sprint, nullptr, false);
    j["sprint"] = sp.is_discarded() ? json(*p.sprint) : sp;
  }
  if (p.mescladoEm) j["mescladoEm"] = numeroTexto(*p.mescladoEm);
  json mesclados = json::array();
  {
    // Merged orders point to their target by its visible number, not by its id.
    auto m = c.db().consulta("SELECT numero FROM pedidos WHERE mesclado_em = ? ORDER BY numero", p.numero);
    while (m.passo()) mesclados.push_back(numeroTexto(m.inteiro(0)));
  }
  j["mesclados"] = mesclados;
  return j;
}

}  // namespace servico
