// Comandos sobre um pedido: cada um confere a mesma regra que monta `acoes`, muda o pedido,
// escreve o histórico e avisa quem precisa saber.
#include "dados/prazos.hpp"
#include "pedidos/abertura.hpp"
#include "pedidos/ia.hpp"
#include "rotas/rotas.hpp"
#include "vandro/outbox.hpp"

#include <algorithm>

namespace servico {

namespace {

using Efeito = std::function<json(Ctx&, Quadro&, Pedido&)>;

// The fallback keeps a notice readable when the id is no longer in the reference data.
std::string nomeDe(const Ctx& c, std::int64_t id) {
  const Pessoa* p = c.ref().pessoa(id);
  return p ? p->nome : "alguém";
}

// Goes through the roles of the space, keyed by person and space, and picks admins and triagers.
// Whoever is acting is left out, as in the other two helpers. avisa decides first, by event and
// audience, whether the space wants the notice at all.
void avisarTriadores(Ctx& c, const Pedido& p, const std::string& texto, const std::string& icone,
                     const char* evento = nullptr) {
  if (!avisa(c.ref().espacos.at(p.espacoId), evento, "triador")) return;
  for (const auto& [k, papel] : c.ref().papeis)
    if (k.second == p.espacoId && (papel == "admin" || papel == "triador") && k.first != c.eu->id)
      notificar(c, k.first, texto, icone, p.numero, false);
}

void avisarSolicitantes(Ctx& c, Quadro& q, const Pedido& p, const std::string& texto, const std::string& icone,
                        const char* evento = nullptr) {
  if (!avisa(c.ref().espacos.at(p.espacoId), evento, "solicitante")) return;
  // The last argument is true in notices to those who asked and false in those to the team and
  // managers. The main requester and the extras are tested apart, so an extra who acts still lets
  // the others know.
  if (p.solicitanteId != c.eu->id) notificar(c, p.solicitanteId, texto, icone, p.numero, true);
  for (auto id : q.extras(p.id))
    if (id != c.eu->id) notificar(c, id, texto, icone, p.numero, true);
}

// Managers are found through the sector of the requester, so a requester who is unknown or has no
// sector produces no notice. Someone who manages their own sector is skipped as well. Unlike the
// two helpers above, it does not ask avisa.
void avisarGestores(Ctx& c, const Pedido& p, const std::string& texto, const std::string& icone) {
  const Pessoa* sol = c.ref().pessoa(p.solicitanteId);
  if (!sol) return;
  for (const auto& [pessoa, setores] : c.ref().gestores)
    if (sol->setorId && setores.contains(*sol->setorId) && pessoa != c.eu->id && pessoa != p.solicitanteId)
      notificar(c, pessoa, texto, icone, p.numero, false);
}

// Only writes the message, signed by whoever is acting. Callers send their own notice, which lets
// one action produce a message and a single notice about both.
void mensagemPublica(Ctx& c, const Pedido& p, const std::string& corpo) {
  c.db().executar("INSERT INTO mensagens (pedido_id, autor_id, corpo, visibilidade, criado_em) VALUES (?,?,?,'publica',?)",
                  p.id, c.eu->id, corpo, c.agora);
}

// Builds the formatted version of a history line, where true marks bold: {{"mesclou em ", false},
// {para, true}} becomes two pieces with the number in bold. Joined, the pieces should read like
// the plain text passed beside them.
json trechos(std::initializer_list<std::pair<std::string, bool>> partes) {
  json t = json::array();
  for (const auto& [texto, negrito] : partes) t.push_back({{"texto", texto}, {"negrito", negrito}});
  return t;
}

// Uma task que deixa de valer no Vandro fica registrada no histórico, como chegaria pelo webhook.
void cancelarTask(Ctx& c, const Pedido& p) {
  // With no linked task there is nothing to record, so recusar and cancelar can call this without
  // testing first.
  if (!p.vinculoCode) return;
  c.db().executar("UPDATE pedidos SET vinculo_sync = 'ok', vinculo_sync_em = ? WHERE id = ?", c.agora, p.id);
  historico(c, p, std::nullopt, "vandro", "task " + *p.vinculoCode + " movida para Cancelado no Vandro");
}

// Changes the row and p together, so later steps of the same effect see the new status. An effect
// that needs the old one has to copy it before calling, as pedirInfo and cancelar do.
void mudarStatus(Ctx& c, Pedido& p, const std::string& status) {
  c.db().executar("UPDATE pedidos SET status = ? WHERE id = ?", status, p.id);
  p.status = status;
}

// Turns the time since the pause began into working minutes of the space's calendar and adds them
// to pausa_min. A pause from 10:00 to 11:30 inside working hours adds 90. When the order is not
// paused it does nothing, so a second call cannot count the same pause twice.
void retomarPrazo(Ctx& c, Pedido& p) {
  if (!p.pausadoDesde) return;
  const Espaco& e = c.ref().espacos.at(p.espacoId);
  std::int64_t pausa = minutosUteis(*p.pausadoDesde, c.agora, e.calendario);
  // One UPDATE adds the pause, clears its start and takes the waiting label out. The labels are
  // rebuilt from those that differ, so the others stay and the list ends as '[]' if it was the
  // only one.
  c.db().executar(
      "UPDATE pedidos SET pausa_min = pausa_min + ?, pausado_desde = NULL, "
      "labels = COALESCE((SELECT json_group_array(value) FROM json_each(labels) WHERE value <> 'Aguardando solicitante'), '[]') "
      "WHERE id = ?",
      pausa, p.id);
  // Keeps p in step with the row; left set, it would make another call with the same p add the
  // pause again.
  p.pausadoDesde.reset();
}

// Registra POST /api/pedidos/<n><sufixo>: a pessoa precisa ter `acao` nas ações do pedido.
void comando(httplib::Server& srv, Estado& s, const std::string& sufixo, const std::string& acao, Efeito efeito) {
  // acao and efeito are captured by value, because the handler runs long after comando has
  // returned.
  rota(srv, s, "POST", "/api/pedidos/([^/]+)" + sufixo, Acesso::Pessoa, [acao, efeito](Ctx& c) -> Resposta {
    Quadro q(c);
    Pedido p = pedidoVisivel(c, q, c.req.matches[1]);
    // An empty acao means the needed permission depends on the body. The effect, or the lambda
    // around it, then has to check it before changing anything.
    if (!acao.empty()) exigirAcao(c.ref(), p, *c.eu, q.extras(p.id), acao);
    // Copied before the effect runs, since effects change p in place and enfileirarMudancas needs
    // both states to compare.
    Pedido antes = p;
    json extra = efeito(c, q, p);
    // Read back from the table, because effects write many columns by SQL that they do not copy
    // into p.
    Pedido novo = *pedidoPorNumero(c.db(), p.numero);
    enfileirarMudancas(c, antes, novo);
    // Read once more to pick up anything enfileirarMudancas may have written to the row. The board
    // is new for the same reason: q was made before the effect.
    novo = *pedidoPorNumero(c.db(), p.numero);
    Quadro depois(c);
    json data = {{"pedido", registro(c, depois, novo, Forma::Detalhe)}};
    // Effects with nothing to add return null and are skipped. An object is merged beside
    // "pedido", as mesclar does with "alvo", so an effect must not use the key "pedido" itself.
    if (extra.is_object()) data.update(extra);
    return {200, data};
  });
}

// Approval leads to one of two states, by the flag kept when the order was opened: straight to the
// queue, or to triage. A refusal cancels it. The reason is used only in the refusal, where it
// becomes both a public message and part of the history.
json aprovacao(Ctx& c, Quadro& q, Pedido& p) {
  std::string decisao = c.texto("decisao", true, "Diga se aprova ou nega.", 20);
  if (decisao != "aprovar" && decisao != "negar") invalido("A decisão precisa ser aprovar ou negar.");
  auto motivo = c.textoOpc("motivo", 2000);
  if (decisao == "aprovar") {
    const Espaco& e = c.ref().espacos.at(p.espacoId);
    // Aprovado, segue como teria seguido sem aprovação: o aceite automático pula a triagem.
    bool aceite = c.db().inteiro("SELECT aceite_automatico FROM pedidos WHERE id = ?", p.id).value_or(0) != 0;
    mudarStatus(c, p, aceite ? "fila" : "triagem");
    // Com a pausa em aprovação o prazo começa agora; sem ela, já corria desde a abertura.
    if (!p.slaInicio || pausaAprovacao(e))
      c.db().executar("UPDATE pedidos SET sla_inicio = ? WHERE id = ?", c.agora, p.id);
    historico(c, p, c.eu->id, "aprovado", "aprovou o pedido");
    if (aceite) {
      const Caminho& k = c.ref().caminhos.at(p.caminhoId);
      historico(c, p, std::nullopt, "aceito", "entrou direto na fila de " + k.nomeCompleto,
                json::array({{{"texto", "entrou direto na fila de "}, {"negrito", false}},
                             {{"texto", k.nomeCompleto}, {"negrito", true}}}));
      // In the queue the order needs its link at once, as there is no triage step left to create
      // it.
      criarVinculo(c, p);
      avisarSolicitantes(c, q, p, numeroTexto(p.numero) + " foi aprovado e entrou na fila de " + k.nomeCompleto,
                         "ph-check-square", "fila");
      avisarAtendentes(c, p, numeroTexto(p.numero) + " entrou na fila de " + k.nomeCompleto, "ph-queue", "fila");
    } else {
      // On the way to triage the link is made now only if the space asks for it on routing. The
      // default leaves it for aceitar, which calls criarVinculo itself.
      if (e.config.value("espaco", json::object()).value("criarTask", "depois_da_triagem") == "ao_rotear") criarVinculo(c, p);
      avisarSolicitantes(c, q, p, numeroTexto(p.numero) + " foi aprovado e entrou na triagem", "ph-check-square", "triagem");
      avisarTriadores(c, p, numeroTexto(p.numero) + " chegou na triagem", "ph-tray", "triagem");
    }
  } else {
    mudarStatus(c, p, "cancelado");
    c.db().executar("UPDATE pedidos SET encerrado_em = ? WHERE id = ?", c.agora, p.id);
    if (motivo) mensagemPublica(c, p, "Negado: " + *motivo);
    historico(c, p, c.eu->id, "negado", motivo ? "negou o pedido: " + *motivo : "negou o pedido");
    avisarSolicitantes(c, q, p, numeroTexto(p.numero) + " foi negado pelo gestor", "ph-x-circle");
  }
  return nullptr;
}

json aceitar(Ctx& c, Quadro& q, Pedido& p) {
  mudarStatus(c, p, "fila");
  // COALESCE keeps an earlier first response: if pedirInfo already answered, accepting later does
  // not move that time. The other actions of the team that count as a response use the same form.
  c.db().executar("UPDATE pedidos SET primeira_resposta_em = COALESCE(primeira_resposta_em, ?) WHERE id = ?", c.agora, p.id);
  // Comes before vinculoCode is tested below, so a link set in p by this call gets its history
  // line.
  criarVinculo(c, p);
  const Caminho& k = c.ref().caminhos.at(p.caminhoId);
  historico(c, p, c.eu->id, "aceito", "aceitou na fila de " + k.nomeCompleto,
            json::array({{{"texto", "aceitou na fila de "}, {"negrito", false}}, {{"texto", k.nomeCompleto}, {"negrito", true}}}));
  if (p.vinculoCode) historico(c, p, std::nullopt, "vandro", "task " + *p.vinculoCode + " criada no Vandro");
  avisarSolicitantes(c, q, p, numeroTexto(p.numero) + " entrou na fila de " + k.nomeCompleto, "ph-check-circle", "fila");
  avisarAtendentes(c, p, numeroTexto(p.numero) + " entrou na fila de " + k.nomeCompleto, "ph-queue", "fila");
  return nullptr;
}

json redirecionar(Ctx& c, Quadro& q, Pedido& p) {
  std::string slug = c.texto("caminho", true, "Escolha um caminho.", 100);
  const Caminho* novo = c.ref().caminhoPorSlug(p.espacoId, slug);
  if (!novo || !novo->ativo) invalido("Escolha um caminho ativo deste espaço.");
  // Choosing the present path is accepted but changes nothing: no history line, no notice.
  if (novo->id == p.caminhoId) return nullptr;
  const Caminho& antigo = c.ref().caminhos.at(p.caminhoId);
  // The team of the task follows the new path only when there is a task; without a code
  // vinculo_time stays null.
  c.db().executar("UPDATE pedidos SET caminho_id = ?, vinculo_time = CASE WHEN vinculo_code IS NULL THEN NULL ELSE ? END "
                  "WHERE id = ?",
                  novo->id, novo->timeKey, p.id);
  historico(c, p, c.eu->id, "redirecionado", "redirecionou de " + antigo.nomeCompleto + " para " + novo->nomeCompleto,
            json::array({{{"texto", "redirecionou para "}, {"negrito", false}}, {{"texto", novo->nomeCompleto}, {"negrito", true}}}));
  avisarSolicitantes(c, q, p, numeroTexto(p.numero) + " mudou para " + novo->nomeCompleto, "ph-arrow-bend-up-right", "fila");
  // Na fila, quem atende o caminho novo passa a ter o pedido; em atendimento, o responsável fica sabendo.
  Pedido movido = p;
  // A copy carries the new path so that avisarAtendentes looks at the people there, while p still
  // holds the path the order came from.
  movido.caminhoId = novo->id;
  if (p.status == "fila" || p.status == "atendimento")
    avisarAtendentes(c, movido, numeroTexto(p.numero) + " mudou para " + novo->nomeCompleto, "ph-arrow-bend-up-right",
                     p.status == "fila" ? "fila" : "atendimento");
  return nullptr;
}

json prioridade(Ctx& c, Quadro&, Pedido& p) {
  std::string nivel = c.texto("nivel", true, "Escolha um nível de prioridade.", 4);
  const Espaco& e = c.ref().espacos.at(p.espacoId);
  auto niveis = c.ref().niveis(e);
  if (std::none_of(niveis.begin(), niveis.end(), [&](const Nivel& n) { return n.nivel == nivel; }))
    invalido("Nível de prioridade inválido: use P1, P2, P3 ou P4.");
  // Tested before the setting below, so sending the level it already has succeeds even where
  // adjustment is turned off.
  if (nivel == p.nivel) return nullptr;
  const json& cfg = e.config.value("prioridade", json::object());
  if (!cfg.value("ajusteAteAceite", true)) conflito("Neste espaço a prioridade de entrada não é ajustada na triagem.");
  // Only the row changes. p.nivel still holds the old level, which the history line needs for its
  // "de P3 para P1".
  c.db().executar("UPDATE pedidos SET nivel = ?, nivel_nota = ? WHERE id = ?", nivel,
                  "ajustada na triagem por " + c.eu->nome, p.id);
  // registrarAjuste controls only the history line; the level and its note are changed either way.
  if (cfg.value("registrarAjuste", true)) historico(c, p, c.eu->id, "prioridade", "mudou a prioridade de " + p.nivel + " para " + nivel,
            trechos({{"mudou a prioridade de " + p.nivel + " para ", false}, {nivel, true}}));
  return nullptr;
}

// Closes p in favour of another order of the same space. The people who asked move to the target,
// both histories get a line, the target receives an internal note with what p said, and the open
// suggestions of p are settled. The target's own status and requester stay as they were.
json mesclar(Ctx& c, Quadro& q, Pedido& p) {
  std::string alvoTxt = c.texto("alvo", true, "Escolha o pedido de destino.", 20);
  auto n = numeroDe(alvoTxt);
  if (!n) invalido("Número de pedido inválido.");
  if (*n == p.numero) invalido("Escolha outro pedido: não dá para mesclar um pedido nele mesmo.");
  auto alvo = pedidoPorNumero(c.db(), *n);
  if (!alvo || alvo->espacoId != p.espacoId) invalido("Escolha um pedido de destino deste espaço.");
  // The merge makes everyone who asked in p a follower of the target, which a confidential order
  // must not gain this way.
  if (alvo->confidencial) conflito("Não dá para mesclar em um pedido confidencial.");
  if (!ATIVOS.contains(alvo->status)) conflito("Só dá para mesclar em um pedido ativo.");
  // Affects only the wording of the history. An absent or non-boolean value compares as false.
  bool viaIa = c.membro("viaIa") == true;
  std::vector<std::int64_t> novos = {p.solicitanteId};
  for (auto id : q.extras(p.id)) novos.push_back(id);
  // The target's requester is skipped, as they already follow it by right. Someone already among
  // its extras is covered by OR IGNORE, so the two lists can overlap.
  for (auto id : novos)
    if (id != alvo->solicitanteId)
      c.db().executar("INSERT OR IGNORE INTO extras (pedido_id, pessoa_id, criado_em) VALUES (?,?,?)", alvo->id, id, c.agora);
  mudarStatus(c, p, "encerrado");
  // Despite its name, mesclado_em receives the target's number and not a time; the time goes to
  // encerrado_em. Clearing pausado_desde keeps a closed order from looking paused.
  c.db().executar("UPDATE pedidos SET mesclado_em = ?, encerrado_em = ?, pausado_desde = NULL WHERE id = ?", alvo->numero,
                  c.agora, p.id);
  const std::string de = numeroTexto(p.numero), para = numeroTexto(alvo->numero);
  const std::string via = viaIa ? " pela sugestão da IA" : "";
  historico(c, p, c.eu->id, "mesclado", "mesclou em " + para + via, trechos({{"mesclou em ", false}, {para, true}, {via, false}}));
  historico(c, *alvo, c.eu->id, "mesclado", "juntou " + de + " a este pedido" + via,
            trechos({{"juntou ", false}, {de, true}, {" a este pedido" + via, false}}));
  // As duas conversas contam a mesma história: a do duplicado ganha o aviso, a do original o que o duplicado dizia.
  c.db().executar("INSERT INTO mensagens (pedido_id, autor_id, corpo, visibilidade, criado_em) VALUES (?,?,?,'interna',?)",
                  alvo->id, c.eu->id, de + " (" + p.titulo + ") foi juntado a este pedido." +
                                          (p.descricao.empty() ? "" : " Quem pediu escreveu: " + p.descricao),
                  c.agora);
  // Stops suggestions still open for p from being applied or discarded later, since both actions
  // accept only 'aberta'.
  c.db().executar("UPDATE sugestoes SET estado = 'aplicada' WHERE pedido_id = ? AND estado = 'aberta'", p.id);
  avisarSolicitantes(c, q, p, de + " foi juntado a " + para + " · você recebe as atualizações dele", "ph-arrows-merge");
  if (alvo->responsavelId && *alvo->responsavelId != c.eu->id)
    notificar(c, *alvo->responsavelId, de + " foi juntado a " + para, "ph-arrows-merge", alvo->numero, false);
  // Made after the inserts, so the score returned is worked out on the data as the merge left it,
  // new followers included.
  Quadro depois(c);
  Calculo k = depois.calcular(*alvo);
  return {{"alvo", {{"numero", numeroTexto(alvo->numero)}, {"score", k.total}}}};
}

json pedirInfo(Ctx& c, Quadro& q, Pedido& p) {
  std::string texto = c.texto("texto", true, "Escreva o que você precisa saber.", 5000);
  // Taken before mudarStatus overwrites it. It goes to status_anterior, which mensagem reads to
  // put the order back where it was once the requester answers.
  std::string anterior = p.status;
  mudarStatus(c, p, "aguardando");
  // pausado_desde starts the pause that retomarPrazo later closes and turns into working minutes.
  c.db().executar("UPDATE pedidos SET status_anterior = ?, pausado_desde = ? WHERE id = ?", anterior, c.agora, p.id);
  // The label concerns only spaces whose orders go to Vandro. '$[#]' appends at the end of the
  // array, and NOT EXISTS keeps a repeated request from adding it twice; retomarPrazo takes it
  // out.
  if (c.ref().espacos.at(p.espacoId).destino == "vandro")
    c.db().executar("UPDATE pedidos SET labels = json_insert(labels, '$[#]', 'Aguardando solicitante') WHERE id = ? AND "
                    "NOT EXISTS (SELECT 1 FROM json_each(labels) WHERE value = 'Aguardando solicitante')",
                    p.id);
  mensagemPublica(c, p, texto);
  c.db().executar("UPDATE pedidos SET primeira_resposta_em = COALESCE(primeira_resposta_em, ?) WHERE id = ?", c.agora, p.id);
  historico(c, p, c.eu->id, "pedir_info", "pediu informação; o prazo ficou pausado");
  avisarSolicitantes(c, q, p, "O time precisa de você em " + numeroTexto(p.numero), "ph-eye", "aguardando");
  // Sem responsável o pedido ainda é da triagem: não há quem atenda para avisar.
  if (p.responsavelId)
    avisarAtendentes(c, p, numeroTexto(p.numero) + " aguarda a resposta de quem pediu", "ph-hourglass", "aguardando");
  return nullptr;
}

// The reason is mandatory because it goes to the requester as a public message. A pause still open
// is dropped without being added to pausa_min, since the order ends here.
json recusar(Ctx& c, Quadro& q, Pedido& p) {
  std::string motivo = c.texto("motivo", true, "Escreva o motivo da recusa.", 2000);
  mudarStatus(c, p, "cancelado");
  c.db().executar("UPDATE pedidos SET encerrado_em = ?, pausado_desde = NULL WHERE id = ?", c.agora, p.id);
  mensagemPublica(c, p, "Recusado: " + motivo);
  historico(c, p, c.eu->id, "recusado", "recusou o pedido: " + motivo);
  cancelarTask(c, p);
  avisarSolicitantes(c, q, p, numeroTexto(p.numero) + " foi recusado", "ph-x-circle");
  return nullptr;
}

json aplicarIa(Ctx& c, Quadro&, Pedido& p) {
  std::string id = c.texto("sugestaoId", true, "Falta a sugestão.", 20);
  // Digits only and at most 18 of them, so stoll can neither fail nor overflow 64 bits. The limit
  // of 20 in the line above would still let through numbers that do not fit.
  if (!std::all_of(id.begin(), id.end(), ::isdigit) || id.size() > 18) invalido("Sugestão inválida.");
  // Tying the id to this order and to the open state means a suggestion of another order, or one
  // already used, ends in the same conflict.
  auto s = c.db().consulta("SELECT dados FROM sugestoes WHERE id = ? AND pedido_id = ? AND estado = 'aberta'",
                           std::stoll(id), p.id);
  if (!s.passo()) conflito("Essa sugestão não vale mais. Recarregue o pedido.");
  json d = json::parse(s.texto(0));
  // A suggestion without differences changes no field, yet is still marked as applied and leaves a
  // plain history line.
  const json& dif = d.value("diferencas", json::object());
  std::vector<std::string> mudou;
  if (dif.contains("nivel")) {
    std::string nivel = dif["nivel"]["para"].get<std::string>();
    c.db().executar("UPDATE pedidos SET nivel = ?, nivel_nota = 'sugerida pela IA' WHERE id = ?", nivel, p.id);
    mudou.push_back("prioridade " + nivel);
  }
  if (dif.contains("caminho")) {
    // Looked up again by slug, as the path may have been turned off since the suggestion was made.
    const Caminho* k = c.ref().caminhoPorSlug(p.espacoId, dif["caminho"]["para"]["slug"].get<std::string>());
    if (!k || !k->ativo) conflito("O caminho sugerido não está mais ativo. Descarte a sugestão e escolha outro.");
    c.db().executar("UPDATE pedidos SET caminho_id = ? WHERE id = ?", k->id, p.id);
    mudou.push_back("caminho " + k->nomeCompleto);
  }
  c.db().executar("UPDATE sugestoes SET estado = 'aplicada' WHERE id = ?", std::stoll(id));
  std::string resumo;
  // Joins what changed with " e ": a level and a path give "prioridade P2 e caminho" followed by
  // the path's full name.
  for (const auto& m : mudou) resumo += (resumo.empty() ? "" : " e ") + m;
  historico(c, p, c.eu->id, "ia", resumo.empty() ? "aplicou a sugestão da IA" : "aplicou a sugestão da IA: " + resumo,
            resumo.empty() ? json(nullptr) : trechos({{"aplicou a sugestão da IA: ", false}, {resumo, true}}));
  return nullptr;
}

json descartarIa(Ctx& c, Quadro&, Pedido& p) {
  // comando registers this effect with no action, so membership of the team is checked here.
  if (!c.ref().equipe(c.eu->id, p.espacoId)) proibido("Só o time descarta sugestões.");
  std::string id = c.texto("sugestaoId", true, "Falta a sugestão.", 20);
  if (!std::all_of(id.begin(), id.end(), ::isdigit) || id.size() > 18) invalido("Sugestão inválida.");
  // The query gives no value when no row matches, and that is what tells a closed or foreign
  // suggestion apart.
  if (!c.db().inteiro("SELECT 1 FROM sugestoes WHERE id = ? AND pedido_id = ? AND estado = 'aberta'", std::stoll(id), p.id))
    conflito("Essa sugestão não vale mais. Recarregue o pedido.");
  c.db().executar("UPDATE sugestoes SET estado = 'descartada' WHERE id = ?", std::stoll(id));
  historico(c, p, c.eu->id, "ia", "descartou a sugestão da IA");
  return nullptr;
}

// Whoever calls becomes the person in charge, replacing the one recorded before, if any. Taking
// the order also counts as the first response when there was none.
json assumir(Ctx& c, Quadro& q, Pedido& p) {
  mudarStatus(c, p, "atendimento");
  c.db().executar("UPDATE pedidos SET responsavel_id = ?, primeira_resposta_em = COALESCE(primeira_resposta_em, ?) WHERE id = ?",
                  c.eu->id, c.agora, p.id);
  historico(c, p, c.eu->id, "assumido", "assumiu o pedido");
  avisarSolicitantes(c, q, p, c.eu->nome + " assumiu " + numeroTexto(p.numero), "ph-user", "atendimento");
  return nullptr;
}

json resolver(Ctx& c, Quadro& q, Pedido& p) {
  auto nota = c.textoOpc("nota", 5000);
  mudarStatus(c, p, "resolvido");
  // This time is also where reabrir starts counting what must stay out of the deadline.
  c.db().executar("UPDATE pedidos SET resolvido_em = ? WHERE id = ?", c.agora, p.id);
  if (nota) mensagemPublica(c, p, *nota);
  historico(c, p, c.eu->id, "resolvido", "marcou como resolvido");
  avisarSolicitantes(c, q, p, numeroTexto(p.numero) + " foi resolvido · confirme", "ph-check-circle", "resolvido");
  return nullptr;
}

json confirmar(Ctx& c, Quadro&, Pedido& p) {
  mudarStatus(c, p, "encerrado");
  c.db().executar("UPDATE pedidos SET encerrado_em = ? WHERE id = ?", c.agora, p.id);
  historico(c, p, c.eu->id, "confirmado", "confirmou a solução");
  // Someone who confirms an order they handle themselves gets no notice of their own act.
  if (p.responsavelId && *p.responsavelId != c.eu->id)
    notificar(c, *p.responsavelId, numeroTexto(p.numero) + " foi confirmado por quem pediu", "ph-check-circle", p.numero, false);
  return nullptr;
}

json reabrir(Ctx& c, Quadro&, Pedido& p) {
  const Espaco& e = c.ref().espacos.at(p.espacoId);
  // Counts from the resolution, or from the closing when there is none, or from now, which leaves
  // no interval to discount. With a calendar from 9 to 18 on working days, an order resolved at
  // 16:00 and reopened at 10:00 the next day adds 120 + 60 = 180 minutes.
  std::int64_t desde = p.resolvidoEm.value_or(p.encerradoEm.value_or(c.agora));
  mudarStatus(c, p, "triagem");
  // O tempo em que ficou resolvido não conta no prazo.
  c.db().executar(
      "UPDATE pedidos SET pausa_min = pausa_min + ?, resolvido_em = NULL, encerrado_em = NULL, responsavel_id = NULL, "
      "status_anterior = NULL WHERE id = ?",
      minutosUteis(desde, c.agora, e.calendario), p.id);
  // Reaberto, o pedido ganha um prazo novo: o risco dele pode ser avisado de novo.
  c.db().executar("DELETE FROM avisos_prazo WHERE pedido_id = ?", p.id);
  historico(c, p, c.eu->id, "reaberto", "reabriu o pedido");
  avisarTriadores(c, p, numeroTexto(p.numero) + " foi reaberto", "ph-arrows-clockwise");
  return nullptr;
}

json cancelar(Ctx& c, Quadro&, Pedido& p) {
  auto motivo = c.textoOpc("motivo", 2000);
  // Kept from before the change, because it decides below who hears about it: the managers while
  // approval was pending, then the person in charge, or the triagers if nobody had taken it.
  const std::string antes = p.status;
  mudarStatus(c, p, "cancelado");
  c.db().executar("UPDATE pedidos SET encerrado_em = ?, pausado_desde = NULL WHERE id = ?", c.agora, p.id);
  if (motivo) mensagemPublica(c, p, "Cancelado: " + *motivo);
  historico(c, p, c.eu->id, "cancelado", motivo ? "cancelou o pedido: " + *motivo : "cancelou o pedido");
  cancelarTask(c, p);
  const std::string texto = numeroTexto(p.numero) + " foi cancelado por quem pediu";
  if (antes == "aprovacao") avisarGestores(c, p, texto, "ph-x-circle");
  else if (p.responsavelId) notificar(c, *p.responsavelId, texto, "ph-x-circle", p.numero, false);
  else avisarTriadores(c, p, texto, "ph-x-circle");
  return nullptr;
}

// One route serves three cases. An internal note stays with the team; a public message from the
// team counts as a response and goes to those who asked; one from anybody else goes to the person
// in charge or to triage, and ends a wait for information.
json mensagem(Ctx& c, Quadro& q, Pedido& p) {
  std::string corpo = c.texto("corpo", true, "Escreva a mensagem.", 10000);
  std::string vis = c.textoOpc("visibilidade", 20).value_or("publica");
  if (vis != "publica" && vis != "interna") invalido("A visibilidade precisa ser publica ou interna.");
  // The permission depends on the visibility just read, which is why comando registers this route
  // with no action. It has to come before the insert.
  exigirAcao(c.ref(), p, *c.eu, q.extras(p.id), vis == "interna" ? "nota_interna" : "responder");
  c.db().executar("INSERT INTO mensagens (pedido_id, autor_id, corpo, visibilidade, criado_em) VALUES (?,?,?,?,?)", p.id,
                  c.eu->id, corpo, vis, c.agora);
  bool equipe = c.ref().equipe(c.eu->id, p.espacoId);
  if (vis == "interna") {
    historico(c, p, c.eu->id, "nota", "escreveu uma nota interna");
    // Leaves early so that a note neither counts as first response, nor notifies anyone, nor ends
    // a pause.
    return nullptr;
  }
  if (equipe) {
    c.db().executar("UPDATE pedidos SET primeira_resposta_em = COALESCE(primeira_resposta_em, ?) WHERE id = ?", c.agora, p.id);
    avisarSolicitantes(c, q, p, "Nova resposta em " + numeroTexto(p.numero), "ph-chat-circle");
  } else {
    // Only a message from outside the team resumes the deadline; the team can write again while it
    // waits without losing the pause.
    if (p.status == "aguardando") {
      retomarPrazo(c, p);
      // Volta para onde estava; em atendimento sem ninguém cuidando, para a fila.
      std::string volta = p.statusAnterior.value_or("fila");
      // The saved status is used only if the order can still go on from it. A saved "aguardando",
      // left by two requests in a row, would keep it waiting, so it goes to the queue, as does
      // "atendimento" when nobody is in charge.
      if (volta == "aguardando" || !ATIVOS.contains(volta) || (volta == "atendimento" && !p.responsavelId)) volta = "fila";
      mudarStatus(c, p, volta);
      // Used once: cleared so that a later wait starts from its own saved status.
      c.db().executar("UPDATE pedidos SET status_anterior = NULL WHERE id = ?", p.id);
      historico(c, p, c.eu->id, "resposta", "respondeu; o prazo voltou a correr");
      if (p.vinculoCode)
        historico(c, p, std::nullopt, "vandro", "label Aguardando solicitante retirada da task " + *p.vinculoCode);
    }
    if (p.responsavelId)
      notificar(c, *p.responsavelId, "Resposta de " + nomeDe(c, c.eu->id) + " em " + numeroTexto(p.numero), "ph-chat-circle",
                p.numero, false);
    else
      avisarTriadores(c, p, "Mensagem nova em " + numeroTexto(p.numero), "ph-chat-circle");
  }
  return nullptr;
}

}  // namespace

void rotasAcoes(httplib::Server& srv, Estado& s) {
  comando(srv, s, "/aprovacao", "", [](Ctx& c, Quadro& q, Pedido& p) {
    const json& decisao = c.membro("decisao");
    // Picks the permission from the raw body before aprovacao validates it. Any value other than
    // "negar" is checked as an approval, and aprovacao then refuses those that are neither.
    exigirAcao(c.ref(), p, *c.eu, q.extras(p.id), decisao == "negar" ? "negar" : "aprovar");
    return aprovacao(c, q, p);
  });
  // From here on the third argument names the action comando requires before the effect runs. The
  // two empty ones, for discarding a suggestion and for messages, check it inside their own
  // effect.
  comando(srv, s, "/triagem/aceitar", "aceitar", aceitar);
  comando(srv, s, "/triagem/redirecionar", "redirecionar", redirecionar);
  comando(srv, s, "/triagem/prioridade", "prioridade", prioridade);
  comando(srv, s, "/triagem/mesclar", "mesclar", mesclar);
  comando(srv, s, "/triagem/pedir-info", "pedir_info", pedirInfo);
  comando(srv, s, "/triagem/recusar", "recusar", recusar);
  comando(srv, s, "/triagem/aplicar-ia", "aplicar_ia", aplicarIa);
  comando(srv, s, "/ia/descartar", "", descartarIa);
  comando(srv, s, "/assumir", "assumir", assumir);
  comando(srv, s, "/resolver", "resolver", resolver);
  comando(srv, s, "/confirmar", "confirmar", confirmar);
  comando(srv, s, "/reabrir", "reabrir", reabrir);
  comando(srv, s, "/cancelar", "cancelar", cancelar);
  comando(srv, s, "/mensagens", "", mensagem);

  // Seguir pode vir de quem ainda não vê o pedido, mas só pela sugestão da IA no formulário novo:
  // o `ia` do corpo não prova nada; vale uma classificação feita para esta pessoa que ofereceu este pedido.
  rota(srv, s, "POST", R"(/api/pedidos/([^/]+)/seguir)", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    // Registered with rota and not comando, because comando starts with pedidoVisivel, while this
    // route has to consider people who have no relation to the order yet.
    Quadro q(c);
    auto n = numeroDe(c.req.matches[1]);
    if (!n) naoEncontrado("Pedido não encontrado.");
    auto p = pedidoPorNumero(c.db(), *n);
    if (!p) naoEncontrado("Pedido não encontrado.");
    auto rel = relacao(c.ref(), *p, *c.eu, q.extras(p->id));
    // The team and the requesters are turned away with different errors. A person with some other
    // relation already sees the order and goes on without needing an offer.
    if (rel && *rel == "equipe") proibido("Quem atende o pedido não entra como solicitante.");
    if (rel && *rel == "solicitante") conflito("Você já acompanha este pedido.");
    if (!rel) {
      // The flag only opens the way to the query: the offer must be recorded for this same person
      // and this same order, and a confidential order is refused before the query runs.
      bool viaIa = c.membro("ia") == true;
      bool oferecido = viaIa && !p->confidencial &&
                       c.db()
                           .inteiro("SELECT 1 FROM sugestoes WHERE pessoa_id = ? AND oferece_pedido_id = ? LIMIT 1",
                                    c.eu->id, p->id)
                           .has_value();
      // A oferta pode ser de antes de o espaço ou o tipo fecharem para a pessoa: a regra vale de novo agora.
      const Pessoa& eu = *c.eu;
      auto tipo = c.ref().tipos.find(p->tipoId);
      // Both motive functions give nothing when the person may open such an order, hence the
      // negations. A type no longer in the reference data counts as a refusal.
      bool abriria = !motivoEspaco(c.ref(), c.ref().espacos.at(p->espacoId), eu) && tipo != c.ref().tipos.end() &&
                     !motivoTipo(c.ref(), tipo->second, eu);
      if (!oferecido || !abriria) proibido("Este pedido não está visível para você.");
    }
    // An order awaiting approval is named apart from ATIVOS, so it can be followed before the
    // decision, although mesclar does not accept it as a target.
    if (p->status != "aprovacao" && !ATIVOS.contains(p->status)) conflito("Só dá para acompanhar um pedido em andamento.");
    // Repeating the insert for someone already in extras has no effect on the table.
    c.db().executar("INSERT OR IGNORE INTO extras (pedido_id, pessoa_id, criado_em) VALUES (?,?,?)", p->id, c.eu->id, c.agora);
    historico(c, *p, c.eu->id, "seguir", "passou a acompanhar o pedido");
    if (p->responsavelId)
      notificar(c, *p->responsavelId, c.eu->nome + " passou a acompanhar " + numeroTexto(p->numero), "ph-arrows-merge",
                p->numero, false);
    // Built after the insert, so the order sent back is composed with the new follower already in
    // place.
    Quadro depois(c);
    return {200, {{"pedido", registro(c, depois, *p, Forma::Detalhe)}}};
  });
}

}  // namespace servico
