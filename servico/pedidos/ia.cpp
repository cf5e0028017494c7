/*
 * Scores free text against the space's types and its open requests by counting shared word stems.
 * Everything rests on termos, which turns text into a set of stems: ranquear orders the types by
 * it, and maisParecido finds the closest request through semelhanca. For a saved request,
 * sugestaoTriagem returns the stored open suggestion or builds one from those two results. For a
 * form still being filled in, classificar chooses between following a similar request, a type and
 * nothing, and stores a new row on each call. Both save through guardar and need a current person
 * in c.eu.
 */
#include "pedidos/ia.hpp"

#include "pedidos/abertura.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace servico {

namespace {

// Has to run before termos walks the bytes: an accented letter takes two bytes in UTF-8, which the
// letter test would not read as one letter. Each pair becomes a single unaccented lowercase
// letter, so the text gets shorter and the search can resume at the same position.
std::string semAcento(std::string s) {
  static const std::pair<const char*, char> mapa[] = {
      {"á", 'a'}, {"à", 'a'}, {"â", 'a'}, {"ã", 'a'}, {"é", 'e'}, {"ê", 'e'}, {"í", 'i'}, {"ó", 'o'},
      {"ô", 'o'}, {"õ", 'o'}, {"ú", 'u'}, {"ç", 'c'}, {"Á", 'a'}, {"É", 'e'}, {"Í", 'i'}, {"Ó", 'o'},
      {"Ú", 'u'}, {"Ç", 'c'}, {"Ã", 'a'}, {"Õ", 'o'}, {"Â", 'a'}, {"Ê", 'e'}, {"Ô", 'o'}};
  for (const auto& [de, para] : mapa) {
    std::string d = de;
    for (auto pos = s.find(d); pos != std::string::npos; pos = s.find(d, pos)) s.replace(pos, d.size(), 1, para);
  }
  return s;
}

// Compared after accents and capitals are gone but before the cut to five letters, so entries must
// be whole, lowercase and unaccented, as in "nao".
const std::set<std::string> VAZIAS = {"para", "com", "que", "nao", "uma", "dos", "das", "por", "sem", "mais", "esta",
                                      "isso", "essa", "esse", "meu", "minha", "tem", "ser", "como", "hoje", "ontem",
                                      "depois", "desde", "aqui", "quando", "muito", "toda", "todo", "outro", "outra"};

std::set<std::string> termos(const std::string& texto) {
  std::string s = semAcento(texto);
  std::set<std::string> t;
  std::string cur;
  // Words under three letters and those in VAZIAS are dropped; the rest are cut to five letters so
  // that related forms meet. "Impressão" and "impressoras" both become "impre" and count as the
  // same stem.
  auto fecha = [&] {
    if (cur.size() >= 3 && !VAZIAS.contains(cur)) t.insert(cur.substr(0, 5));
    cur.clear();
  };
  for (char ch : s) {
    if (std::isalnum(static_cast<unsigned char>(ch)))
      cur += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    else
      fecha();
  }
  // The last word has no separator after it, so it must be closed here or it would be lost.
  fecha();
  return t;
}

// The pointer refers to an entry in the Referencia's own map, so a candidate must not outlive it.
struct Candidato {
  const Tipo* tipo;
  double pontos;
};

// quem: só os tipos que essa pessoa abre (no formulário); sem ninguém, todos (a triagem).
std::vector<Candidato> ranquear(const Referencia& r, const Espaco& e, const std::string& texto, const Pessoa* quem = nullptr) {
  auto t = termos(texto);
  std::vector<Candidato> v;
  for (const auto& [id, tipo] : r.tipos) {
    if (tipo.espacoId != e.id || !tipo.ativo) continue;
    if (quem && motivoTipo(r, tipo, *quem)) continue;
    auto chaves = termos(tipo.palavras + " " + tipo.nome);
    double n = 0;
    for (const auto& x : t) n += chaves.contains(x) ? 1.0 : 0.0;
    // A type earns one point for each distinct stem it shares. The 0.2 puts "outro" ahead when
    // nothing matches, yet keeps it under the 1 point the callers require and behind a type with a
    // single match.
    v.push_back({&tipo, n + (tipo.slug == "outro" ? 0.2 : 0.0)});
  }
  // Being stable, the sort leaves equal scores in the order of r.tipos, so the same text gives the
  // same ranking.
  std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.pontos > b.pontos; });
  return v;
}

// Shares among the first three candidates. The 0.3 added to each keeps the sum above zero when
// nothing matched. Scores of 2, 1 and 0 become 2.3, 1.3 and 0.3 over 3.9, shown as 59, 33 and 8.
// Each share is rounded alone, so the total may miss 100 slightly. An empty ranking gives an empty
// list.
json distribuicao(const Referencia& r, const std::vector<Candidato>& v) {
  double soma = 0;
  for (std::size_t i = 0; i < v.size() && i < 3; ++i) soma += v[i].pontos + 0.3;
  json d = json::array();
  for (std::size_t i = 0; i < v.size() && i < 3; ++i)
    d.push_back({{"rotulo", v[i].tipo->nome + " · " + r.caminhos.at(v[i].tipo->caminhoId).nomeCompleto},
                 {"icone", v[i].tipo->icone},
                 {"pct", std::lround((v[i].pontos + 0.3) / soma * 100)},
                 {"top", i == 0}});
  return d;
}

// With no stem in common, the request stays empty and p stays 0; callers check both.
struct Parecido {
  std::optional<Pedido> pedido;
  double p = 0;
};

// Sem o próprio pedido e, no formulário novo, sem os que a pessoa já pede ou acompanha.
Parecido maisParecido(Ctx& c, const Espaco& e, const std::string& texto, std::int64_t excluir,
                      std::optional<std::int64_t> pessoa = std::nullopt) {
  std::set<std::int64_t> meus;
  if (pessoa) {
    auto q = c.db().consulta("SELECT id FROM pedidos WHERE solicitante_id = ? UNION SELECT pedido_id FROM extras WHERE pessoa_id = ?",
                             *pessoa, *pessoa);
    while (q.passo()) meus.insert(q.inteiro(0));
  }
  Parecido melhor;
  for (auto& o : pedidosOnde(c.db(), "espaco_id = ? AND status IN ('aprovacao','triagem','fila','atendimento','aguardando')",
                             e.id)) {
    // Confidential requests are skipped here because the callers put the number and title of the
    // match in the card.
    if (o.id == excluir || o.confidencial || meus.contains(o.id)) continue;
    // Ao oferecer para alguém acompanhar, só pedidos de tipos que essa pessoa abriria.
    if (pessoa) {
      auto t = c.ref().tipos.find(o.tipoId);
      const Pessoa* quem = c.ref().pessoa(*pessoa);
      if (t == c.ref().tipos.end() || !quem || motivoTipo(c.ref(), t->second, *quem)) continue;
    }
    double s = semelhanca(texto, o.titulo + " " + o.descricao);
    // The strict comparison keeps the first of equal matches and rejects a similarity of 0.
    if (s > melhor.p) melhor = {o, s};
  }
  return melhor;
}

// Guarda para quem a sugestão foi feita e, quando ela oferece acompanhar um pedido, qual:
// só essa oferta deixa a pessoa seguir um pedido que ela ainda não vê.
std::string guardar(Ctx& c, std::optional<std::int64_t> pedido, const json& dados,
                    std::optional<std::int64_t> oferece = std::nullopt) {
  c.db().executar(
      "INSERT INTO sugestoes (pedido_id, pessoa_id, oferece_pedido_id, dados, criado_em) VALUES (?, ?, ?, ?, ?)", pedido,
      c.eu->id, oferece, dados.dump(), c.agora);
  // Has to be read right after the insert, before another insert replaces the last id.
  return std::to_string(c.db().ultimoId());
}

}  // namespace

// Shared stems divided by the mean size of the two sets, rounded down. The result lies between 0
// and 1, and an empty set gives 0 instead of a division by zero. With 4 and 9 stems and 3 in
// common, the divisor is 4 + 5/2 = 6 and the result 0.5, just under the default duplicate limit of
// 0.55.
double semelhanca(const std::string& a, const std::string& b) {
  auto x = termos(a), y = termos(b);
  if (x.empty() || y.empty()) return 0;
  double comum = 0;
  for (const auto& t : x) comum += y.contains(t) ? 1.0 : 0.0;
  return comum / static_cast<double>(std::min(x.size(), y.size()) + (std::max(x.size(), y.size()) - std::min(x.size(), y.size())) / 2);
}

// Reading can also write: the first call for a request in triage stores the suggestion, and later
// ones return that same row, so card and id stay stable while it is open.
json sugestaoTriagem(Ctx& c, Quadro& q, const Pedido& p) {
  (void)q;
  if (p.status != "triagem") return nullptr;
  {
    auto s = c.db().consulta("SELECT id, dados FROM sugestoes WHERE pedido_id = ? AND estado = 'aberta' ORDER BY id DESC LIMIT 1",
                             p.id);
    if (s.passo()) {
      json d = json::parse(s.texto(1));
      d["sugestaoId"] = std::to_string(s.inteiro(0));
      return d;
    }
    // An open row would have returned above, so rows counted here are closed. One is enough to
    // prevent a new suggestion after the earlier one was handled.
    auto fechada = c.db().inteiro("SELECT COUNT(*) FROM sugestoes WHERE pedido_id = ?", p.id);
    if (fechada.value_or(0) > 0) return nullptr;
  }
  const auto& r = c.ref();
  const Espaco& e = r.espacos.at(p.espacoId);
  std::string texto = p.titulo + " " + p.descricao;
  auto ranking = ranquear(r, e, texto);
  const Caminho& atual = r.caminhos.at(p.caminhoId);
  // Under 1 point no stem matched, so the current path is kept rather than moving the request on a
  // guess.
  const Caminho* sugerido = ranking.empty() || ranking.front().pontos < 1 ? &atual : &r.caminhos.at(ranking.front().tipo->caminhoId);
  auto t = termos(texto);
  // These are stems as termos leaves them, cut to five letters; a longer word written here would
  // never match.
  bool grave = t.contains("parad") || t.contains("urgen") || t.contains("todos") || t.contains("rejei");
  std::string nivel = p.nivel;
  // Raises the priority by a single step: "P3" becomes "P2" and "P2" becomes "P1". "P1" and "P0"
  // stay put. The arithmetic on the second character relies on one-digit levels.
  if (grave && p.nivel > "P1") nivel = std::string("P") + static_cast<char>(p.nivel[1] - 1);
  Parecido dup = maisParecido(c, e, texto, p.id);
  bool temDup = dup.pedido && dup.p >= e.config.value("ia", json::object()).value("limiarDuplicata", 0.55);

  json diferencas = json::object();
  if (nivel != p.nivel) diferencas["nivel"] = {{"de", p.nivel}, {"para", nivel}};
  if (sugerido->id != atual.id)
    diferencas["caminho"] = {{"de", {{"slug", atual.slug}}}, {"para", {{"slug", sugerido->slug}, {"nome", sugerido->nomeCompleto}}}};
  json acoes = json::array();
  // Applying is offered only when something would change, and stops being the primary button when
  // a duplicate is found, since merging takes that place.
  if (!diferencas.empty()) acoes.push_back({{"id", "aplicar"}, {"rotulo", "Aplicar sugestão"}, {"primaria", !temDup}, {"icone", "ph-sparkle"}});
  json cartao;
  if (temDup) {
    std::string ref = numeroTexto(dup.pedido->numero) + " · " + dup.pedido->titulo;
    acoes.push_back({{"id", "mesclar"}, {"rotulo", "Mesclar em " + numeroTexto(dup.pedido->numero)}, {"primaria", true},
                     {"icone", "ph-arrows-merge"}, {"alvo", numeroTexto(dup.pedido->numero)}});
    cartao = {{"tipo", "duplicata"}, {"eyebrow", "Possível duplicata"}, {"origem", "modelo local · texto dos pedidos abertos"},
              {"confianca", dup.p >= 0.75 ? "alta" : "media"},
              {"confiancaRotulo", dup.p >= 0.75 ? "confiança alta" : "confiança média"},
              {"texto", std::to_string(std::lround(dup.p * 100)) + "% de chance de ser o mesmo que " + ref +
                            ". Mesclar soma quem pediu ao score do original."}};
  } else {
    cartao = {{"tipo", "classificado"}, {"eyebrow", "Sugestão de triagem"}, {"origem", "modelo local · tipos e histórico"},
              {"confianca", ranking.empty() || ranking.front().pontos < 2 ? "media" : "alta"},
              {"confiancaRotulo", ranking.empty() || ranking.front().pontos < 2 ? "confiança média" : "confiança alta"},
              {"texto", "Parece " + (ranking.empty() ? std::string("um pedido comum") : ranking.front().tipo->nome) +
                            ", no caminho " + sugerido->nomeCompleto + ", com prioridade " + nivel + "."}};
  }
  acoes.push_back({{"id", "descartar"}, {"rotulo", "Descartar"}, {"primaria", false}});
  Nivel n = r.nivel(e, nivel);
  cartao["distribuicao"] = distribuicao(r, ranking);
  cartao["fatos"] = json::array({{{"rotulo", "Caminho"}, {"valor", sugerido->nomeCompleto},
                                  {"detalhe", sugerido->id == atual.id ? "mantém" : "hoje: " + atual.nomeCompleto}},
                                 {{"rotulo", "Prioridade"}, {"valor", nivel + " · " + n.rotulo},
                                  {"detalhe", nivel == p.nivel ? "mantém" : "hoje: " + p.nivel}}});
  cartao["ajuda"] = "Aplicar muda só o que aparece acima e fica no histórico.";
  cartao["acoes"] = acoes;
  json dados = {{"cartao", cartao}, {"diferencas", diferencas}};
  if (temDup)
    dados["duplicata"] = {{"numero", numeroTexto(dup.pedido->numero)}, {"titulo", dup.pedido->titulo},
                          {"p", std::round(dup.p * 100) / 100}};
  else
    dados["duplicata"] = nullptr;
  // The row is saved before the id exists, so the stored JSON lacks it; the reading branch at the
  // top adds it from the id column.
  dados["sugestaoId"] = guardar(c, p.id, dados);
  return dados;
}

// The first case that fits wins: suggestions switched off, a similar open request, a type with at
// least one matching stem, then nothing. Each outcome carries an "acao" and a sugestaoId, even
// when there is no card.
json classificar(Ctx& c, Quadro& q, const Espaco& e, const std::string& titulo, const std::string& descricao,
                 const std::string& tipoEscolhido) {
  (void)q;
  const auto& r = c.ref();
  std::string texto = titulo + " " + descricao;
  // The form has no saved request to exclude, hence the 0. Passing the person applies the filters
  // on what they already follow and which types they may open.
  Parecido dup = maisParecido(c, e, texto, 0, c.eu->id);
  auto ranking = ranquear(r, e, texto, c.eu);
  json dados;
  std::optional<std::int64_t> oferece;
  const json cfg = e.config.value("ia", json::object());
  // A missing or non-numeric setting falls back to the default instead of throwing.
  auto limiar = [&](const char* k, double padrao) { return cfg.contains(k) && cfg[k].is_number() ? cfg[k].get<double>() : padrao; };
  bool desligado = cfg.value("modelo", json("heuristica")) == "off";
  if (desligado) {
    dados["acao"] = {{"tipo", "nenhuma"}};
  } else if (dup.pedido && dup.p >= limiar("limiarDuplicata", 0.55)) {
    // Recorded with the suggestion, since the offer to follow is tied to this particular request.
    oferece = dup.pedido->id;
    std::string num = numeroTexto(dup.pedido->numero);
    dados["cartao"] = {{"tipo", "repetido"}, {"eyebrow", "Parece com um pedido aberto"}, {"origem", "modelo local"},
                       {"confianca", dup.p >= 0.75 ? "alta" : "media"},
                       {"confiancaRotulo", dup.p >= 0.75 ? "confiança alta" : "confiança média"},
                       {"texto", std::to_string(std::lround(dup.p * 100)) + "% parecido com " + num + " · " +
                                     dup.pedido->titulo + ". Acompanhar soma você como solicitante e sobe o score."},
                       {"acoes", json::array({{{"id", "acompanhar"}, {"rotulo", "Acompanhar " + num}, {"primaria", true},
                                               {"icone", "ph-arrows-merge"}, {"alvo", num}},
                                              {{"id", "nao"}, {"rotulo", "Não é o mesmo"}, {"primaria", false}}})}};
    dados["acao"] = {{"tipo", "acompanhar"}, {"numero", num}, {"titulo", dup.pedido->titulo}};
  } else if (!ranking.empty() && ranking.front().pontos >= 1) {
    const Tipo& melhor = *ranking.front().tipo;
    double soma = 0;
    for (std::size_t i = 0; i < ranking.size() && i < 3; ++i) soma += ranking[i].pontos + 0.3;
    // The same share distribuicao shows for the first item, before rounding. Scores of 1, 0 and 0
    // give 1.3/1.9 = 0.68, enough to preselect with the default 0.6; 1, 1 and 0 give 1.3/2.9 =
    // 0.45, which only suggests. With at most three entries the leader holds at least a third, so
    // the early return below needs a limiarSugerir above that.
    double pct = (ranking.front().pontos + 0.3) / soma;
    // Os limiares da configuração: abaixo de sugerir não há cartão; a pré-seleção só com autoAplicar.
    bool aplicar = cfg.value("autoAplicar", json(true)) != false && pct >= limiar("limiarAuto", 0.6);
    if (pct < limiar("limiarSugerir", 0.3)) {
      dados["acao"] = {{"tipo", "nenhuma"}};
      dados["sugestaoId"] = guardar(c, std::nullopt, dados, oferece);
      return dados;
    }
    dados["acao"] = {{"tipo", aplicar ? "aplicar" : "sugerir"}, {"tipoSlug", melhor.slug}, {"campos", json::object()}};
    if (aplicar)
      dados["cartao"] = {{"tipo", "classificado"}, {"eyebrow", "Classificado pela Marlune"}, {"origem", "modelo local"},
                         {"confianca", "alta"}, {"confiancaRotulo", "confiança alta"},
                         {"texto", "Parece " + melhor.nome + ". Você ainda pode trocar o tipo."},
                         {"distribuicao", distribuicao(r, ranking)},
                         {"acoes", json::array({{{"id", "manter"}, {"rotulo", "Está certo"}, {"primaria", false}}})}};
    else
      dados["cartao"] = {{"tipo", "sugerida"}, {"eyebrow", "Talvez seja outro tipo"}, {"origem", "modelo local"},
                         {"confianca", "media"}, {"confiancaRotulo", "confiança média"},
                         {"texto", "Pelo texto, parece " + melhor.nome + "."},
                         {"distribuicao", distribuicao(r, ranking)},
                         {"acoes", json::array({{{"id", "usar"}, {"rotulo", "Usar " + melhor.nome}, {"primaria", true},
                                                 {"icone", "ph-sparkle"}, {"alvo", melhor.slug}},
                                                {{"id", "manter"}, {"rotulo", "Manter"}, {"primaria", false}}})}};
    // The person has already chosen this type, so the card would propose nothing new; the action
    // remains in the answer.
    if (melhor.slug == tipoEscolhido && !aplicar) dados.erase("cartao");
  } else {
    dados["acao"] = {{"tipo", "nenhuma"}};
  }
  dados["sugestaoId"] = guardar(c, std::nullopt, dados, oferece);
  return dados;
}

}  // namespace servico
