// Pedido resolvido sem resposta de quem pediu: encerra sozinho depois dos dias úteis do espaço.
#include "pedidos/pedido.hpp"

namespace servico {

std::int64_t fechaSozinhoEm(const Espaco& e, std::int64_t resolvidoEm) {
  int dias = e.config.value("espaco", json::object()).value("resolvidoFechaDias", 5);
  std::int64_t t = resolvidoEm;
  // Um calendário sem dia útil nenhum não pode prender a chamada: conta-se no máximo um ano.
  for (int uteis = 0, corridos = 0; uteis < dias && corridos < 366; ++corridos) {
    t += DIA;
    if (diaUtil(t, e.calendario)) ++uteis;
  }
  return t;
}

void encerrarVencidos(Ctx& c) {
  for (auto& p : pedidosOnde(c.db(), "status = 'resolvido' AND resolvido_em IS NOT NULL")) {
    const Espaco& e = c.ref().espacos.at(p.espacoId);
    std::int64_t fim = fechaSozinhoEm(e, *p.resolvidoEm);
    if (fim > c.agora) continue;
    c.db().executar("UPDATE pedidos SET status = 'encerrado', encerrado_em = ? WHERE id = ?", fim, p.id);
    int dias = e.config.value("espaco", json::object()).value("resolvidoFechaDias", 5);
    c.db().executar("INSERT INTO historico (pedido_id, ator_id, tipo, texto, criado_em) VALUES (?, NULL, 'encerrado', ?, ?)",
                    p.id, "encerrou sozinho: sem resposta de quem pediu em " + std::to_string(dias) + " dias úteis", fim);
    notificar(c, p.solicitanteId, numeroTexto(p.numero) + " foi encerrado sem resposta", "ph-check-circle", p.numero, true);
  }
}

}  // namespace servico
