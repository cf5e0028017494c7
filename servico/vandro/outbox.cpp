/*
 * Keeps pedidos and their Vandro tasks in step, in both directions. Local changes become numbered
 * rows in outbox_vandro, which trabalharVandro delivers with growing waits until they arrive, go
 * to manual review or are discarded. Changes made in Vandro come back through inbox_vandro or
 * through the periodic comparison in reconciliar, and both end in aplicarEstadoTask. The column
 * vinculo_sync on the pedido records how the link stands after each step. Sequence numbers and
 * sync states are read and then written in separate statements, so callers must hold the service
 * lock.
 */
#include "vandro/outbox.hpp"

#include "api/estado.hpp"
#include "base/log.hpp"
#include "base/segredos.hpp"
#include "base/tempo.hpp"
#include "dados/config_padrao.hpp"
#include "vandro/vandro.hpp"

#include <httplib.h>

#include <algorithm>
#include <set>

namespace servico {

namespace {

constexpr std::int64_t PRIMEIRA_ESPERA = 60;
constexpr std::int64_t ESPERA_MAX = 12 * 3600;

// Returns a reference into the espaco's own config, or to a shared empty object when "vandro" is
// absent or not an object. The readers below can then call value() without a type error.
const json& configVandro(const Espaco& e) {
  static const json vazio = json::object();
  auto it = e.config.find("vandro");
  return it != e.config.end() && it->is_object() ? *it : vazio;
}

// The value is fetched as json and its type checked afterwards, because asking value() for an
// integer directly would throw on a string. A text "12", a 0 or a negative number all fall back to
// 24.
std::int64_t horasParaRevisao(const Espaco& e) {
  const json& v = configVandro(e).value("revisaoManualAposHoras", json(24));
  return v.is_number_integer() && v.get<std::int64_t>() > 0 ? v.get<std::int64_t>() : 24;
}

std::int64_t minutosEntreReconciliacoes(const Espaco& e) {
  const json& v = configVandro(e).value("reconciliacaoMin", json(10));
  return v.is_number_integer() && v.get<std::int64_t>() > 0 ? v.get<std::int64_t>() : 10;
}

// Cada nova tentativa espera o dobro da anterior: 1 min, 2 min, 4 min… até 12 h.
std::int64_t esperaApos(std::int64_t tentativas) {
  std::int64_t espera = PRIMEIRA_ESPERA;
  for (std::int64_t i = 1; i < tentativas && espera < ESPERA_MAX; ++i) espera *= 2;
  return std::min(espera, ESPERA_MAX);
}

std::string rotuloEstadoTask(const std::string& estado) {
  if (estado == "a_fazer") return "A fazer";
  if (estado == "fazendo") return "Fazendo";
  if (estado == "feito") return "Feito";
  if (estado == "cancelado") return "Cancelado";
  if (estado == "bloqueado") return "Bloqueado";
  return "Backlog";
}

// O pedido segue a task: o Vandro é quem sabe do andamento do trabalho. Pedido já fechado não reabre
// por fora: vira conflito para alguém olhar.
void aplicarEstadoTask(Ctx& c, Pedido& p, const std::string& estado, const std::string& origem) {
  auto status = statusDeEstadoTask(estado);
  bool fechado = p.status == "encerrado" || p.status == "cancelado";
  // Nothing moves when the state has no matching status (backlog, bloqueado) or when the pedido
  // already stands for it. A pedido in triagem with a task in a_fazer stays in triagem and is not
  // pushed to fila. The test comes before the closed check so that an encerrado pedido whose task
  // is feito counts as in step, not as a conflict.
  if (!status || estadoTaskDe(p.status) == estado || *status == p.status) {
    c.db().executar("UPDATE pedidos SET vinculo_sync = 'ok', vinculo_sync_em = ? WHERE id = ?", c.agora, p.id);
    return;
  }
  if (fechado) {
    c.db().executar("UPDATE pedidos SET vinculo_sync = 'conflito', vinculo_sync_em = ? WHERE id = ?", c.agora, p.id);
    historico(c, p, std::nullopt, "vandro",
              "task " + p.vinculoCode.value_or("") + " está em " + rotuloEstadoTask(estado) + " no Vandro, mas o pedido já fechou");
    return;
  }
  c.db().executar("UPDATE pedidos SET status = ?, vinculo_sync = 'ok', vinculo_sync_em = ? WHERE id = ?", *status, c.agora,
                  p.id);
  // The closing times go with the status: resolvido fills resolvido_em, cancelado fills
  // encerrado_em.
  if (*status == "resolvido") c.db().executar("UPDATE pedidos SET resolvido_em = ? WHERE id = ?", c.agora, p.id);
  if (*status == "cancelado") c.db().executar("UPDATE pedidos SET encerrado_em = ? WHERE id = ?", c.agora, p.id);
  // The copy in memory has to follow the row, since the history entry and the notices below work
  // from p.
  p.status = *status;
  historico(c, p, std::nullopt, "vandro",
            "task " + p.vinculoCode.value_or("") + " movida para " + rotuloEstadoTask(estado) + " no Vandro" + origem);
  // Quem atende fica sabendo do que mudou no Vandro: ninguém daqui fez a mudança.
  const std::string n = numeroTexto(p.numero);
  if (p.status == "fila") avisarAtendentes(c, p, n + " voltou para a fila no Vandro", "ph-queue", "fila");
  else if (p.status == "atendimento") avisarAtendentes(c, p, n + " está em atendimento no Vandro", "ph-user", "atendimento");
}

std::optional<Pedido> pedidoDaTask(Ctx& c, std::int64_t espaco, const std::string& code) {
  auto v = pedidosOnde(c.db(), "espaco_id = ? AND vinculo_code = ?", espaco, code);
  if (v.empty()) return std::nullopt;
  return v.front();
}

// Events are copied out before the first is applied, because the loop updates the same rows the
// query selects. They run in order of arrival, so the last state received wins.
void aplicarInbox(Ctx& c, std::int64_t espaco) {
  std::vector<std::tuple<std::string, std::string, std::string>> eventos;
  auto q = c.db().consulta(
      "SELECT id, tipo, COALESCE(dados, '{}') FROM inbox_vandro WHERE espaco_id = ? AND processado = 0 ORDER BY recebido_em",
      espaco);
  while (q.passo()) eventos.emplace_back(q.texto(0), q.texto(1), q.texto(2));
  for (const auto& [id, tipo, texto] : eventos) {
    // With exceptions turned off, broken JSON gives a value that is not an object; the code then
    // stays empty and no pedido is touched.
    json dados = json::parse(texto, nullptr, false);
    std::string code = dados.is_object() ? dados.value("code", "") : "";
    if (auto p = code.empty() ? std::nullopt : pedidoDaTask(c, espaco, code)) {
      if (tipo == "task.updated" && dados.value("estado", json()).is_string())
        aplicarEstadoTask(c, *p, dados["estado"].get<std::string>(), "");
      else if (tipo == "task.deleted") {
        c.db().executar("UPDATE pedidos SET vinculo_sync = 'perdido', vinculo_sync_em = ? WHERE id = ?", c.agora, p->id);
        historico(c, *p, std::nullopt, "vandro", "task " + code + " apagada no Vandro");
      }
    }
    // Marked even when the pedido is unknown or the type is not handled; otherwise the same event
    // would be read again on every pass.
    c.db().executar("UPDATE inbox_vandro SET processado = 1 WHERE espaco_id = ? AND id = ?", espaco, id);
  }
}

// Delivers what is due and records each result. The query runs before the loop and an unsent row
// blocks the later ones of its pedido, so one pass takes at most one envio per pedido: with 5 and
// 6 waiting, 5 goes now and 6 on a later pass. If 5 fails, 6 waits with it, also through manual
// review. Rows without a pedido block nothing.
void entregarOutbox(Ctx& c, const Espaco& e) {
  struct Item {
    std::string id, tipo, dados;
    std::int64_t seq, tentativas, janelaDesde;
    std::optional<std::int64_t> pedido;
  };
  std::vector<Item> itens;
  // Um envio só sai quando os anteriores do mesmo pedido já saíram: a ordem das mudanças importa.
  auto q = c.db().consulta(
      "SELECT id, tipo, dados, seq, tentativas, janela_desde, pedido_id FROM outbox_vandro o "
      "WHERE espaco_id = ? AND status = 'pendente' AND proxima_em <= ? AND NOT EXISTS ("
      "  SELECT 1 FROM outbox_vandro a WHERE a.espaco_id = o.espaco_id AND a.pedido_id = o.pedido_id AND a.seq < o.seq "
      "  AND a.status IN ('pendente', 'enviando', 'revisao_manual')) "
      "ORDER BY seq LIMIT 50",
      e.id, c.agora);
  while (q.passo())
    itens.push_back({q.texto(0), q.texto(1), q.texto(2), q.inteiro(3), q.inteiro(4), q.inteiro(5), q.inteiroOpc(6)});
  for (const auto& it : itens) {
    // Built only from the espaco and the seq, as in marlune-3-17, so every retry carries the same
    // key and can be recognised as the same envio.
    std::string chave = "marlune-" + std::to_string(e.id) + "-" + std::to_string(it.seq);
    auto erro = receberNoVandro(c.db(), e.id, chave, it.tipo, json::parse(it.dados), c.agora);
    std::int64_t tentativas = it.tentativas + 1;
    if (!erro) {
      c.db().executar(
          "UPDATE outbox_vandro SET status = 'enviado', tentativas = ?, erro = NULL, enviado_em = ? WHERE id = ?",
          tentativas, c.agora, it.id);
      // The pedido becomes ok only when none of its other envios is pending or under review; with
      // 6 still waiting, the arrival of 5 leaves it pendente.
      if (it.pedido)
        c.db().executar(
            "UPDATE pedidos SET vinculo_sync = 'ok', vinculo_sync_em = ? WHERE id = ? AND NOT EXISTS ("
            "SELECT 1 FROM outbox_vandro WHERE pedido_id = ? AND status IN ('pendente', 'revisao_manual'))",
            c.agora, *it.pedido, *it.pedido);
      continue;
    }
    // Judged only after a failed attempt. With the default of 24 h, attempt 11 falls about 17 h
    // after the start and waits 12 h more, so attempt 12, at about 29 h, is the one that sends the
    // envio to manual review. From then on the query above no longer selects it.
    bool revisao = c.agora - it.janelaDesde >= horasParaRevisao(e) * 3600;
    c.db().executar("UPDATE outbox_vandro SET status = ?, tentativas = ?, erro = ?, proxima_em = ? WHERE id = ?",
                    revisao ? "revisao_manual" : "pendente", tentativas, *erro, c.agora + esperaApos(tentativas), it.id);
    if (it.pedido)
      c.db().executar("UPDATE pedidos SET vinculo_sync = 'pendente', vinculo_sync_em = ? WHERE id = ?", c.agora, *it.pedido);
  }
}

void reconciliar(Ctx& c, const Espaco& e) {
  json tasks = tasksDoVandro(c.db(), e.id);
  // Pedidos with unsent envios are left out, because there Vandro is the side that lags. If a
  // pedido moved to atendimento while its task still says a_fazer, comparing them would push the
  // pedido back to fila.
  auto ligados = pedidosOnde(c.db(),
                             "espaco_id = ? AND vinculo_code IS NOT NULL AND NOT EXISTS (SELECT 1 FROM outbox_vandro o "
                             "WHERE o.pedido_id = pedidos.id AND o.status IN ('pendente', 'enviando', 'revisao_manual'))",
                             e.id);
  for (auto& p : ligados) {
    const std::string& code = *p.vinculoCode;
    if (!tasks.contains(code) || tasks[code].value("excluida", false)) {
      // Recorded only on the change to perdido, so a task that stays missing does not add a
      // history line at each round. If the task shows up again, the pedido goes through
      // aplicarEstadoTask below and leaves this state.
      if (p.vinculoSync != "perdido") {
        c.db().executar("UPDATE pedidos SET vinculo_sync = 'perdido', vinculo_sync_em = ? WHERE id = ?", c.agora, p.id);
        historico(c, p, std::nullopt, "vandro", "a reconciliação não achou a task " + code + " no Vandro");
      }
      continue;
    }
    // Comes after the check for a missing task, so these pedidos are still marked perdido but
    // their status is not compared.
    if (p.vinculoSync == "sem_tempo_real") continue;
    aplicarEstadoTask(c, p, tasks[code].value("estado", ""), " (reconciliação)");
  }
  // Creates the row on the first round. Clearing pedida here is what ends a request made through
  // pedirReconciliacao.
  c.db().executar(
      "INSERT INTO reconciliacao_vandro (espaco_id, ultima_em, pedida) VALUES (?, ?, 0) "
      "ON CONFLICT(espaco_id) DO UPDATE SET ultima_em = excluded.ultima_em, pedida = 0",
      e.id, c.agora);
}

std::string idDoItem(std::int64_t espaco, std::int64_t seq) {
  return "obx-" + std::to_string(espaco) + "-" + std::to_string(seq);
}

struct ItemOutbox {
  std::string status;
};

// The espaco is part of the search, so an id that belongs to another espaco is answered as not
// found. naoEncontrado leaves by throwing, so the row is read only when it exists.
ItemOutbox itemDoEspaco(Ctx& c, std::int64_t espaco, const std::string& id) {
  auto q = c.db().consulta("SELECT status FROM outbox_vandro WHERE espaco_id = ? AND id = ?", espaco, id);
  if (!q.passo()) naoEncontrado("Esse envio não está na outbox.");
  return {q.texto(0)};
}

}  // namespace

// Several statuses share a state, so the way back is not exact: encerrado becomes feito, and feito
// comes back as resolvido. Whatever is not listed falls to cancelado, so a new status needs its
// own line here.
std::string estadoTaskDe(const std::string& status) {
  if (status == "aprovacao") return "backlog";
  if (status == "triagem" || status == "fila") return "a_fazer";
  if (status == "atendimento") return "fazendo";
  if (status == "aguardando") return "bloqueado";
  if (status == "resolvido" || status == "encerrado") return "feito";
  return "cancelado";
}

std::optional<std::string> statusDeEstadoTask(const std::string& estado) {
  if (estado == "a_fazer") return "fila";
  if (estado == "fazendo") return "atendimento";
  if (estado == "feito") return "resolvido";
  if (estado == "cancelado") return "cancelado";
  return std::nullopt;
}

// Stores the envio as due at once and marks the pedido pendente in the database only, since p is
// const. A caller that keeps using its copy must update it, as criarVinculo does.
void enfileirarVandro(Ctx& c, const Pedido& p, const std::string& tipo, json dados) {
  // Numbers run per espaco and start at 1. The number also forms the row id and the idempotency
  // key, so two callers must not read the same maximum, and deleting the newest row would hand its
  // number out again.
  std::int64_t seq =
      c.db().inteiro("SELECT COALESCE(MAX(seq), 0) + 1 FROM outbox_vandro WHERE espaco_id = ?", p.espacoId).value_or(1);
  dados["pedido"] = numeroTexto(p.numero);
  c.db().executar(
      "INSERT INTO outbox_vandro (id, espaco_id, seq, tipo, pedido_id, dados, criado_em, janela_desde, proxima_em) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      idDoItem(p.espacoId, seq), p.espacoId, seq, tipo, p.id, dados.dump(), c.agora, c.agora, c.agora);
  c.db().executar("UPDATE pedidos SET vinculo_sync = 'pendente', vinculo_sync_em = ? WHERE id = ?", c.agora, p.id);
}

void enfileirarMudancas(Ctx& c, const Pedido& antes, const Pedido& depois) {
  // Only a link that existed before and is unchanged sends changes; a link just created is already
  // covered by its criar_task.
  if (!antes.vinculoCode || antes.vinculoCode != depois.vinculoCode) return;
  const std::string& code = *depois.vinculoCode;
  // The states are compared as well as the statuses: going from triagem to fila is a_fazer on both
  // sides and sends nothing.
  if (antes.status != depois.status && estadoTaskDe(antes.status) != estadoTaskDe(depois.status))
    enfileirarVandro(c, depois, "mover_task", {{"code", code}, {"estado", estadoTaskDe(depois.status)}});
  if (antes.titulo != depois.titulo || antes.caminhoId != depois.caminhoId)
    enfileirarVandro(c, depois, "atualizar_task",
                     {{"code", code}, {"titulo", depois.titulo}, {"time", depois.vinculoTime.value_or("")}});
  if (antes.nivel != depois.nivel) enfileirarVandro(c, depois, "ordenar", {{"code", code}, {"nivel", depois.nivel}});
}

// Returns the reason for the pause, and an empty optional means the integration runs. A key that
// expires exactly now already counts as expired.
std::optional<std::string> pausaVandro(Estado& s, std::int64_t espaco, std::int64_t agora) {
  auto chave = segredo(s.db(), espaco, "vandro.chave");
  if (!chave) return "nenhuma chave do Vandro guardada";
  if (chave->expiraEm && *chave->expiraEm <= agora) return "a chave do Vandro venceu";
  return std::nullopt;
}

json itensOutbox(Banco& db, std::int64_t espaco, std::int64_t limite) {
  json v = json::array();
  // The LEFT JOIN keeps envios whose pedido is missing; they come out with a null "pedido". The
  // newest come first, so the limit cuts off the oldest.
  auto q = db.consulta(
      "SELECT o.id, o.seq, o.tipo, o.status, o.tentativas, o.erro, o.enviado_em, p.numero FROM outbox_vandro o "
      "LEFT JOIN pedidos p ON p.id = o.pedido_id WHERE o.espaco_id = ? ORDER BY o.seq DESC LIMIT ?",
      espaco, limite);
  while (q.passo()) {
    auto enviado = q.inteiroOpc(6);
    auto numero = q.inteiroOpc(7);
    v.push_back({{"id", q.texto(0)},
                 {"seq", q.inteiro(1)},
                 {"tipo", q.texto(2)},
                 {"status", q.texto(3)},
                 {"tentativas", q.inteiro(4)},
                 {"erro", q.textoOpc(5) ? json(*q.textoOpc(5)) : json(nullptr)},
                 {"enviadoEm", enviado ? json(iso(*enviado)) : json(nullptr)},
                 {"pedido", numero ? json{{"numero", numeroTexto(*numero)}} : json(nullptr)}});
  }
  return v;
}

json contagemOutbox(Banco& db, std::int64_t espaco) {
  // Starts from zeros because GROUP BY gives no row for a status without envios. Sent and
  // discarded ones are not counted.
  json r = {{"pendentes", 0}, {"enviando", 0}, {"revisaoManual", 0}};
  auto q = db.consulta("SELECT status, COUNT(*) FROM outbox_vandro WHERE espaco_id = ? GROUP BY status", espaco);
  while (q.passo()) {
    std::string st = q.texto(0);
    if (st == "pendente") r["pendentes"] = q.inteiro(1);
    else if (st == "enviando") r["enviando"] = q.inteiro(1);
    else if (st == "revisao_manual") r["revisaoManual"] = q.inteiro(1);
  }
  return r;
}

json estadoReconciliacao(Banco& db, std::int64_t espaco) {
  json r = {{"ultimaEm", nullptr}, {"ultimoErro", nullptr}, {"ultimoErroEm", nullptr}};
  auto q = db.consulta("SELECT ultima_em, ultimo_erro, ultimo_erro_em FROM reconciliacao_vandro WHERE espaco_id = ?", espaco);
  // Without a row all three fields stay null. A row created by pedirReconciliacao before the first
  // round also has no ultima_em.
  if (q.passo()) {
    if (auto t = q.inteiroOpc(0)) r["ultimaEm"] = iso(*t);
    if (auto e = q.textoOpc(1)) r["ultimoErro"] = *e;
    if (auto t = q.inteiroOpc(2)) r["ultimoErroEm"] = iso(*t);
  }
  return r;
}

// Only a delivered envio is refused: a pending one skips its wait, and one under review or
// discarded returns to the queue. The attempt count is kept, so if it fails again the next wait
// goes on from the old count and does not restart at one minute.
void reenviarOutbox(Ctx& c, std::int64_t espaco, const std::string& id) {
  auto item = itemDoEspaco(c, espaco, id);
  if (item.status == "enviado") conflito("Esse envio já chegou ao Vandro.");
  // A janela da revisão manual recomeça: é uma decisão nova de quem administra.
  c.db().executar(
      "UPDATE outbox_vandro SET status = 'pendente', proxima_em = ?, janela_desde = ? WHERE espaco_id = ? AND id = ?",
      c.agora, c.agora, espaco, id);
}

// A discarded row no longer holds back the later envios of its pedido and no longer keeps that
// pedido out of reconciliar.
void descartarOutbox(Ctx& c, std::int64_t espaco, const std::string& id) {
  auto item = itemDoEspaco(c, espaco, id);
  if (item.status == "enviado") conflito("Esse envio já chegou ao Vandro.");
  if (item.status == "descartado") conflito("Esse envio já foi descartado.");
  c.db().executar("UPDATE outbox_vandro SET status = 'descartado' WHERE espaco_id = ? AND id = ?", espaco, id);
}

// Only leaves a mark, which the next worker pass that finds the integration unpaused acts on.
// Asking twice changes nothing, and the time of the last round is kept.
void pedirReconciliacao(Banco& db, std::int64_t espaco) {
  db.executar(
      "INSERT INTO reconciliacao_vandro (espaco_id, pedida) VALUES (?, 1) ON CONFLICT(espaco_id) DO UPDATE SET pedida = 1",
      espaco);
}

// One pass under the service lock, with a single c.agora for all its steps. Others that need the
// lock wait until it ends.
void trabalharVandro(Estado& s) {
  static const httplib::Request semRequisicao;
  std::lock_guard trava(s.trava());
  s.comecarChamada();
  Ctx c{s, semRequisicao, "worker-vandro"};
  c.agora = s.agora();
  // A cifra de um segredo girado não fica no banco depois da sobreposição.
  esquecerAnterioresVencidos(s.db(), c.agora);
  // Pointers into the reference data, valid because the lock is held for the whole pass.
  std::vector<const Espaco*> espacos;
  for (const auto& [_, e] : s.ref().espacos)
    if (e.destino == "vandro") espacos.push_back(&e);
  for (const Espaco* e : espacos) {
    // A inbox não depende da chave: o que o Vandro já mandou assinado vale.
    aplicarInbox(c, e->id);
    if (pausaVandro(s, e->id, c.agora)) continue;
    Transacao t(s.db());
    // Delivery goes before the comparison, so what has just arrived already counts there. Each
    // espaco commits its own transaction.
    entregarOutbox(c, *e);
    auto q = s.db().consulta("SELECT ultima_em, pedida FROM reconciliacao_vandro WHERE espaco_id = ?", e->id);
    bool devida = true;
    if (q.passo()) {
      auto ultima = q.inteiroOpc(0);
      // Due when requested, when no round has been recorded, or when the interval has passed: by
      // default, 600 s after the last one.
      devida = q.inteiro(1) != 0 || !ultima || c.agora - *ultima >= minutosEntreReconciliacoes(*e) * 60;
    }
    if (devida) reconciliar(c, *e);
    t.confirmar();
  }
}

// Does nothing for a pedido that already has a code, so a repeated call does not create a second
// task. The pedido must already be saved, since its row is updated by id.
void criarVinculo(Ctx& c, Pedido& p) {
  const Espaco& e = c.ref().espacos.at(p.espacoId);
  if (e.destino != "vandro" || p.vinculoCode) return;
  const Caminho& k = c.ref().caminhos.at(p.caminhoId);
  std::string time = k.timeKey.empty() ? "MRL" : k.timeKey;
  // The counter belongs to the time and not to the espaco, so two espacos using the same time do
  // not get the same code. The first INF task is INF-1001, and 1002 is stored for the next.
  auto prox = c.db().inteiro("SELECT proximo FROM contadores_vandro WHERE time_key = ?", time).value_or(1001);
  c.db().executar(
      "INSERT INTO contadores_vandro (time_key, proximo) VALUES (?, ?) "
      "ON CONFLICT(time_key) DO UPDATE SET proximo = excluded.proximo",
      time, prox + 1);
  p.vinculoCode = time + "-" + std::to_string(prox);
  p.vinculoSync = "ok";
  p.vinculoTime = time;
  p.vinculoSyncEm = c.agora;
  c.db().executar(
      "UPDATE pedidos SET vinculo_code = ?, vinculo_sync = 'ok', vinculo_time = ?, vinculo_sync_em = ? WHERE id = ?",
      *p.vinculoCode, time, c.agora, p.id);
  // A task nasce pela outbox: até o Vandro confirmar, o vínculo fica pendente.
  enfileirarVandro(c, p, "criar_task",
                   {{"code", *p.vinculoCode}, {"titulo", p.titulo}, {"estado", estadoTaskDe(p.status)}, {"nivel", p.nivel}});
  // enfileirarVandro has already put pendente in the row; this brings the caller's copy in line
  // with it.
  p.vinculoSync = "pendente";
}

}  // namespace servico
