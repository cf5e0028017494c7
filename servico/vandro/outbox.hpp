// A integração com o Vandro do lado do serviço: o que muda num pedido ligado vira um envio da outbox
// (com chave de idempotência própria e novas tentativas), os webhooks recebidos são aplicados pela
// inbox e a reconciliação confere as tasks e corrige o que divergiu. Tudo roda com a trava do serviço.
#pragma once

#include "api/http.hpp"
#include "pedidos/pedido.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace servico {

// O estado da task que corresponde a um status de pedido, e o contrário (vazio: não muda o pedido).
std::string estadoTaskDe(const std::string& status);
std::optional<std::string> statusDeEstadoTask(const std::string& estado);

void enfileirarVandro(Ctx& c, const Pedido& p, const std::string& tipo, json dados);
// Num espaço ligado ao Vandro, dá ao pedido o código da task e manda criá-la.
void criarVinculo(Ctx& c, Pedido& p);
// Envios que a mudança de um pedido ligado gera (status, título, prioridade).
void enfileirarMudancas(Ctx& c, const Pedido& antes, const Pedido& depois);

// Por que a integração do espaço está pausada (sem chave, chave vencida); vazio quando não está.
std::optional<std::string> pausaVandro(Estado& s, std::int64_t espaco, std::int64_t agora);

json itensOutbox(Banco& db, std::int64_t espaco, std::int64_t limite);
json contagemOutbox(Banco& db, std::int64_t espaco);
json estadoReconciliacao(Banco& db, std::int64_t espaco);
// Devolve o id do item ou lança o erro da API (404, 409).
void reenviarOutbox(Ctx& c, std::int64_t espaco, const std::string& id);
void descartarOutbox(Ctx& c, std::int64_t espaco, const std::string& id);
void pedirReconciliacao(Banco& db, std::int64_t espaco);

// Webhooks: "t=<segundos>,v1=<hmac hex>" sobre "<t>.<corpo>", e o recebimento (assinatura, filtro dos
// eventos ligados, inbox sem repetir id). status 204 quando aceito.
std::string assinaturaWebhook(const std::string& segredo, std::int64_t t, const std::string& corpo);
struct Recebimento {
  int status = 204;
  std::string code, mensagem;
};
Recebimento receberWebhookVandro(Estado& s, const Espaco& e, const std::string& assinatura, const std::string& corpo,
                                 std::int64_t agora);

// Uma passada do worker: entrega o que venceu, aplica a inbox e reconcilia quando é hora ou foi pedido.
void trabalharVandro(Estado& s);

}  // namespace servico
