// Referência para as telas: catálogo, classificação do formulário novo, filas, setores e o espaço.
#include "pedidos/abertura.hpp"
#include "pedidos/ia.hpp"
#include "rotas/paineis.hpp"
#include "rotas/rotas.hpp"

#include <algorithm>

namespace servico {

namespace {

// O formulário classifica a cada pausa na digitação; acima disso é um laço, não uma pessoa escrevendo.
constexpr std::int64_t CLASSIFICACOES_POR_MINUTO = 30;

// Counts this person's rows in sugestoes from the last 60 seconds that have no pedido yet, so rows
// already tied to a pedido do not use up the limit. With 29 rows the call passes, and with 30 it
// throws 429.
void conferirRitmoClassificacao(Ctx& c) {
  auto feitas = c.db().inteiro(
      "SELECT COUNT(*) FROM sugestoes WHERE pessoa_id = ? AND pedido_id IS NULL AND criado_em > ?", c.eu->id,
      c.agora - 60);
  if (feitas.value_or(0) >= CLASSIFICACOES_POR_MINUTO)
    throw ErroApi(429, "RATE_LIMITED", "Muitas tentativas. Espere um pouco e tente de novo.");
}

// An absent or empty "espaco" falls back to the current space, while an unknown slug is an error.
// Relies on naoEncontrado not returning, since the pointer is dereferenced right after it.
const Espaco& espacoDaQuery(Ctx& c) {
  if (auto slug = c.query("espaco"); slug && !slug->empty()) {
    const Espaco* e = c.ref().espacoPorSlug(*slug);
    if (!e) naoEncontrado("Espaço não encontrado.");
    return *e;
  }
  return espacoAtual(c);
}

json catalogo(Ctx& c) {
  const Espaco& e = espacoDaQuery(c);
  json tipos = json::array();
  // When the space itself is closed to the person, this reason empties the whole list in the loop
  // below and is then handed to the screen as "motivo".
  auto motivo = motivoEspaco(c.ref(), e, *c.eu);
  std::vector<const Tipo*> ordem;
  for (const auto& [id, t] : c.ref().tipos)
    if (t.ativo && t.espacoId == e.id && !motivo && !motivoTipo(c.ref(), t, *c.eu)) ordem.push_back(&t);
  // The stable sort keeps the iteration order of c.ref().tipos for types that share the same
  // ordem. Only pointers are moved, so the types themselves are not copied.
  std::stable_sort(ordem.begin(), ordem.end(), [](const Tipo* a, const Tipo* b) { return a->ordem < b->ordem; });
  for (const Tipo* tp : ordem) {
    const Tipo& t = *tp;
    tipos.push_back({{"slug", t.slug}, {"nome", t.nome}, {"descricao", t.descricao}, {"icone", t.icone},
                     {"selos", {{"aprovacaoGestor", t.exigeAprovacao}}}, {"placeholders", t.placeholders},
                     {"ajudaDetalhes", t.ajuda.empty() ? json(nullptr) : json(t.ajuda)}, {"campos", t.campos}});
  }
  // value() returns a copy, so adding "ajuda" changes this reply and not the space's config.
  json perguntas = e.config.value("perguntas", json::object());
  perguntas["ajuda"] = "Duas perguntas que dá para verificar. Ninguém precisa dizer \"é urgente\".";
  // podeAbrir follows from the filtered list. If the list is empty, the space's reason wins, and
  // the generic sentence covers an open space whose types were all filtered out.
  bool pode = !tipos.empty();
  return {{"podeAbrir", pode},
          {"motivo", pode ? json(nullptr) : json(motivo.value_or("Nenhum tipo de pedido aberto para você neste espaço."))},
          {"espaco", {{"slug", e.slug}, {"nome", e.nome}, {"destino", e.destino}}},
          {"tipos", tipos},
          {"perguntas", perguntas}};
}

json filas(Ctx& c) {
  const auto& r = c.ref();
  if (!r.equipeEmAlgum(c.eu->id)) proibido("As filas são só para quem atende.");
  std::optional<std::int64_t> so;
  // Without a slug, so stays empty and the queues of all the person's spaces are returned. There
  // is no fallback to the current space here.
  if (auto slug = c.query("espaco"); slug && !slug->empty()) so = espacoDaQuery(c).id;
  std::map<std::int64_t, int> ativos;
  int total = 0;
  auto q = c.db().consulta(
      "SELECT caminho_id, espaco_id FROM pedidos WHERE status IN ('triagem','fila','atendimento','aguardando')");
  while (q.passo()) {
    std::int64_t esp = q.inteiro(1);
    // Same space and team conditions as in the caminhos loop below, so the total and the listed
    // rows cover the same spaces.
    if ((so && esp != *so) || !r.equipe(c.eu->id, esp)) continue;
    ativos[q.inteiro(0)]++;
    ++total;
  }
  json caminhos = json::array();
  for (const auto& [id, k] : r.caminhos) {
    if ((so && k.espacoId != *so) || !r.equipe(c.eu->id, k.espacoId)) continue;
    // operator[] creates a zero for a caminho with no active pedido, so it is still listed, with
    // "ativos" 0.
    json wip = {{"ativos", ativos[id]}};
    // Without a WIP limit the "limite" key is left out altogether, not sent as null.
    if (k.limiteWip) wip["limite"] = *k.limiteWip;
    caminhos.push_back({{"caminho",
                         {{"slug", k.slug}, {"nome", k.nome}, {"nomeCompleto", k.nomeCompleto}, {"cor", k.cor}, {"ativo", k.ativo}}},
                        {"time", {{"key", k.timeKey.empty() ? json(nullptr) : json(k.timeKey)}}},
                        {"wip", wip},
                        {"ordemGerenciada", k.ordemGerenciada}});
  }
  return {{"total", total}, {"caminhos", caminhos}};
}

json espaco(Ctx& c) {
  const auto& r = c.ref();
  const Espaco& e = espacoDaQuery(c);
  json niveis = json::array();
  for (const auto& n : r.niveis(e))
    niveis.push_back({{"nivel", n.nivel}, {"rotulo", n.rotulo}, {"base", n.base}, {"resolucaoHoras", n.resolucaoHoras}});
  return {{"id", e.id},
          {"slug", e.slug},
          {"nome", e.nome},
          {"destino", e.destino},
          {"niveis", niveis},
          {"labels", e.labels},
          {"config",
           {{"sla", {{"alertaPct", e.config["sla"].value("alertaPct", 75)}, {"metaSla", e.config["sla"].value("metaSla", 90)}}},
            {"score", {{"bonusSolicitante", e.config["score"].value("bonusSolicitante", 5)}}}}}};
}

}  // namespace

// The handlers read c.eu without checking it, so these routes depend on Acesso::Pessoa.
void rotasCatalogo(httplib::Server& srv, Estado& s) {
  rota(srv, s, "GET", "/api/catalogo", Acesso::Pessoa, [](Ctx& c) -> Resposta { return {200, catalogo(c)}; });
  rota(srv, s, "GET", "/api/filas", Acesso::Pessoa, [](Ctx& c) -> Resposta { return {200, filas(c)}; });
  rota(srv, s, "GET", "/api/espaco", Acesso::Pessoa, [](Ctx& c) -> Resposta { return {200, espaco(c)}; });
  rota(srv, s, "GET", "/api/setores", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    json v = json::array();
    for (const auto& [id, nome] : c.ref().setores) v.push_back({{"id", id}, {"nome", nome}});
    return {200, v};
  });
  rota(srv, s, "POST", "/api/ia/classificar", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco* e = &espacoAtual(c);
    if (auto slug = c.textoOpc("espaco", 100)) {
      e = c.ref().espacoPorSlug(*slug);
      if (!e) naoEncontrado("Espaço não encontrado.");
    }
    // Classificar e oferecer repetidos é parte de abrir um pedido: só onde a pessoa abre.
    if (auto motivo = motivoEspaco(c.ref(), *e, *c.eu)) proibido(*motivo);
    std::string titulo = c.textoOpc("titulo", 180).value_or("");
    std::string descricao = c.textoOpc("descricao", 10000).value_or("");
    // size() counts bytes, and the joining space is one of them: 11 bytes of text across both
    // fields are enough, 10 are not. An accented letter in UTF-8 counts as two.
    if ((titulo + " " + descricao).size() < 12) invalido("Escreva um pouco mais para a classificação.");
    // Runs after the input checks, so text that is too short never reaches the count query, and
    // before Quadro and classificar, so a person over the limit causes no further work.
    conferirRitmoClassificacao(c);
    Quadro q(c);
    return {200, classificar(c, q, *e, titulo, descricao, c.textoOpc("tipo", 100).value_or(""))};
  });
}

}  // namespace servico
