// Prazo em risco: o aviso sai quando o consumo chega ao alerta do espaço, uma vez para cada prazo.
#include "pedidos/pedido.hpp"

#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace servico {

namespace {

// Cada pedido ativo que chegou ao alerta num prazo ainda não avisado: grava o prazo como avisado e chama `avisar`.
template <typename Avisar>
void prazosQueChegaramAoAlerta(Ctx& c, Avisar avisar) {
  std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> avisados;  // pedido → (início, tamanho) já avisado
  auto a = c.db().consulta("SELECT pedido_id, sla_inicio, prazo_min FROM avisos_prazo");
  while (a.passo()) avisados[a.inteiro(0)] = {a.inteiro(1), a.inteiro(2)};
  auto ativos = pedidosOnde(c.db(),
                            "status IN ('triagem', 'fila', 'atendimento', 'aguardando') AND sla_inicio IS NOT NULL");
  if (ativos.empty()) return;
  Quadro q(c);
  const auto& r = c.ref();
  for (const auto& p : ativos) {
    const Espaco& e = r.espacos.at(p.espacoId);
    // O tamanho do prazo sai antes do consumo: o já avisado não paga a conta do calendário.
    const std::int64_t prazo = prazoResolucaoMin(r, p);
    if (auto it = avisados.find(p.id); it != avisados.end() && it->second == std::make_pair(*p.slaInicio, prazo)) continue;
    Calculo k = q.calcular(p);
    const json& sla = e.config.value("sla", json::object());
    std::int64_t alerta = sla.is_object() && sla.value("alertaPct", json()).is_number_integer()
                              ? sla["alertaPct"].get<std::int64_t>() : 75;
    if (!k.temSla || k.prazoMin <= 0 || k.usadoMin * 100 < alerta * k.prazoMin) continue;
    c.db().executar(
        "INSERT INTO avisos_prazo (pedido_id, sla_inicio, prazo_min, avisado_em) VALUES (?,?,?,?) "
        "ON CONFLICT(pedido_id) DO UPDATE SET sla_inicio = excluded.sla_inicio, prazo_min = excluded.prazo_min, "
        "avisado_em = excluded.avisado_em",
        p.id, *p.slaInicio, k.prazoMin, c.agora);
    avisar(q, p, e, k);
  }
}

}  // namespace

void avisarPrazosEmRisco(Ctx& c) {
  prazosQueChegaramAoAlerta(c, [&c](Quadro& q, const Pedido& p, const Espaco& e, const Calculo& k) {
    const auto& r = c.ref();
    std::set<std::int64_t> para;
    if (avisa(e, "sla", "gestor"))
      if (const Pessoa* sol = r.pessoa(p.solicitanteId); sol && sol->setorId)
        for (const auto& [pessoa, setores] : r.gestores)
          if (setores.contains(*sol->setorId) && pessoa != p.solicitanteId) para.insert(pessoa);
    if (avisa(e, "sla", "triador"))
      for (const auto& [chave, papel] : r.papeis)
        if (chave.second == p.espacoId && (papel == "admin" || papel == "triador")) para.insert(chave.first);
    if (avisa(e, "sla", "atendente"))
      for (auto id : quemAtende(c, p)) para.insert(id);
    std::set<std::int64_t> solicitantes;
    if (avisa(e, "sla", "solicitante")) {
      solicitantes.insert(p.solicitanteId);
      for (auto id : q.extras(p.id)) solicitantes.insert(id);
    }
    const int pct = static_cast<int>(std::lround(k.consumo * 100));
    const std::string texto = numeroTexto(p.numero) + (k.estourado ? " passou do prazo (" : " está com o prazo em risco (") +
                              std::to_string(pct) + "% consumido)";
    for (auto id : para)
      if (!solicitantes.contains(id)) notificar(c, id, texto, "ph-timer", p.numero, false);
    for (auto id : solicitantes) notificar(c, id, texto, "ph-timer", p.numero, true);
  });
}

void marcarPrazosJaAvisados(Ctx& c) {
  prazosQueChegaramAoAlerta(c, [](Quadro&, const Pedido&, const Espaco&, const Calculo&) {});
}

}  // namespace servico
