// Quem administra, a leitura dos corpos e os registros do pacote da configuração.
#include "admin/admin.hpp"
#include "dados/config_padrao.hpp"
#include "pedidos/roteamento.hpp"

#include <algorithm>
#include <set>

namespace servico {

// Resolves which space a request administers: the current one, or the one named by ?espaco=. The
// caller's right is checked on the space finally chosen, so a slug cannot lead to a space the
// caller does not administer.
const Espaco& espacoAdministrado(Ctx& c) {
  const Espaco* e = &espacoAtual(c);
  if (auto slug = c.query("espaco"); slug && !slug->empty()) {
    // Comes before the slug lookup, so someone who administers nothing gets the same refusal for
    // existing and unknown slugs.
    exigirAlgumAdmin(c);
    e = c.ref().espacoPorSlug(*slug);
    if (!e) naoEncontrado("Espaço não encontrado.");
  }
  exigirAdmin(c, e->id);
  return *e;
}

// The keys of papeis are pairs whose first part is the person. One admin entry in any space is
// enough; which space it is has to be checked separately with exigirAdmin.
void exigirAlgumAdmin(Ctx& c) {
  for (const auto& [k, papel] : c.ref().papeis)
    if (k.first == c.eu->id && papel == "admin") return;
  proibido(MSG_SO_ADMIN);
}

// Requires admin in this exact space; being admin elsewhere does not help.
void exigirAdmin(Ctx& c, std::int64_t espacoId) {
  if (c.ref().papel(c.eu->id, espacoId) != "admin") proibido(MSG_SO_ADMIN);
}

// Same test as exigirAdmin, but answers "not found" with the caller's message, so a record from a
// space the person does not administer looks the same as one that does not exist.
void exigirAdminDoRegistro(Ctx& c, std::int64_t espacoId, const std::string& msg) {
  if (c.ref().papel(c.eu->id, espacoId) != "admin") naoEncontrado(msg);
}

// Digits only, so signs and spaces count as not found. The limit of 18 digits keeps stoll from
// overflowing: the largest value, 999999999999999999, fits in 64 bits, while some 19-digit numbers
// do not.
std::int64_t idDaRota(const std::string& texto, const std::string& msg) {
  if (texto.empty() || texto.size() > 18 || !std::all_of(texto.begin(), texto.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    naoEncontrado(msg);
  return std::stoll(texto);
}

// Ids leave in the answers as text; idDe accepts them back as text or as a number.
std::string idTexto(std::int64_t id) { return std::to_string(id); }

// Reads an id from a body: 7 and "7" both give 7. Text follows the same rule of 1 to 18 digits as
// idDaRota, while an integer passes as it came, without a range check. Anything else gives nullopt
// and the caller decides what to answer, usually after also checking that the id exists.
std::optional<std::int64_t> idDe(const json& v) {
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (!v.is_string()) return std::nullopt;
  const std::string s = v.get<std::string>();
  if (s.empty() || s.size() > 18 || !std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    return std::nullopt;
  return std::stoll(s);
}

json idOuNulo(const std::optional<std::int64_t>& id) { return id ? json(idTexto(*id)) : json(nullptr); }

// Null becomes empty text, so an optional field needs no test before the call; where the text is
// required, textoObrig refuses the empty result.
std::string textoLivre(const json& v, const std::string& campo, std::size_t max) {
  if (v.is_null()) return "";
  if (!v.is_string()) invalidoCampo(campo, "O campo " + campo + " precisa ser um texto.");
  std::string s = v.get<std::string>();
  auto a = s.find_first_not_of(" \t\r\n");
  // Trims both ends: in "  oi " the first useful index is 2 and the last is 3, so 3 - 2 + 1 takes
  // two characters. Text with only blanks becomes empty.
  s = a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
  // Measured after trimming and in bytes, so accents count double: "ação" uses 6 of the maximum.
  if (s.size() > max) invalidoCampo(campo, "O campo " + campo + " passou do tamanho máximo (" + std::to_string(max) + ").");
  return s;
}

// The check comes after trimming, so a field filled only with spaces is refused like an absent
// one. campo names the field in the error; rotulo is the wording shown to the person.
std::string textoObrig(const json& v, const std::string& campo, const std::string& rotulo, std::size_t max) {
  std::string s = textoLivre(v, campo, max);
  if (s.empty()) invalidoCampo(campo, "Preencha " + rotulo + ".");
  return s;
}

// Strict on type: 0, 1 and "true" are refused rather than converted.
bool booleano(const json& v, const std::string& campo) {
  if (!v.is_boolean()) invalidoCampo(campo, "O campo " + campo + " precisa ser verdadeiro ou falso.");
  return v.get<bool>();
}

// Both limits are inclusive. The type is tested first, so text does not reach get and 5.0, a
// decimal in JSON, is refused.
std::int64_t inteiroEntre(const json& v, const std::string& campo, std::int64_t min, std::int64_t max,
                          const std::string& msg) {
  if (!v.is_number_integer() || v.get<std::int64_t>() < min || v.get<std::int64_t>() > max) invalidoCampo(campo, msg);
  return v.get<std::int64_t>();
}

// Returns the trimmed texts in the order received, without repeats.
json listaDeTextos(const json& v, const std::string& campo, std::size_t maxItens, std::size_t maxTexto) {
  if (!v.is_array()) invalidoCampo(campo, "O campo " + campo + " precisa ser uma lista de textos.");
  // The limit counts what was sent, before repeats are dropped: three equal items with a maximum
  // of two are refused.
  if (v.size() > maxItens) invalidoCampo(campo, "A lista " + campo + " tem itens demais (no máximo " + std::to_string(maxItens) + ").");
  json saida = json::array();
  for (const auto& x : v) {
    std::string s = textoLivre(x, campo, maxTexto);
    if (s.empty()) invalidoCampo(campo, "A lista " + campo + " tem um item vazio.");
    // Compares after trimming, so "a" and " a" become a single item.
    if (std::find(saida.begin(), saida.end(), json(s)) == saida.end()) saida.push_back(s);
  }
  return saida;
}

// Each id must be a loaded sector; one unknown id refuses the whole list. Repeats are compared
// after conversion, so 3 and "3" yield one entry, and an empty list is accepted.
std::vector<std::int64_t> setoresDe(const Referencia& r, const json& v, const std::string& campo) {
  if (!v.is_array()) invalidoCampo(campo, "Os setores vieram num formato inválido.");
  std::vector<std::int64_t> ids;
  for (const auto& x : v) {
    auto id = idDe(x);
    if (!id || !r.setores.contains(*id)) invalidoCampo(campo, "Setor desconhecido na lista.");
    if (std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
  }
  return ids;
}

// Exact comparison, with no trimming or change of case. Null is not text and is refused, so
// callers with an optional field must handle it beforehand.
std::string umDe(const json& v, const std::string& campo, const std::vector<std::string>& validos,
                 const std::string& msg) {
  if (!v.is_string() || std::find(validos.begin(), validos.end(), v.get<std::string>()) == validos.end())
    invalidoCampo(campo, msg);
  return v.get<std::string>();
}

// Checks only the names of the keys, not their values, and stops at the first one not listed. A
// new field must be added to the caller's list or the request is refused here.
void recusarDesconhecidos(const json& corpo, const std::vector<std::string>& conhecidos) {
  for (const auto& [k, _] : corpo.items())
    if (std::find(conhecidos.begin(), conhecidos.end(), k) == conhecidos.end())
      invalidoCampo(k, "Campo desconhecido: " + k + ".");
}

// Name, slug, destination and workspace come from the space itself; the rest comes from the
// "espaco" section of its configuration, with a default for each key that is missing.
json registroEspaco(const Espaco& e) {
  const json& x = e.config.value("espaco", json::object());
  json setores = json::array();
  // An entry that idDe cannot read becomes null in the list instead of being dropped.
  for (const auto& s : x.value("setoresPermitidos", json::array())) setores.push_back(idOuNulo(idDe(s)));
  return {{"id", idTexto(e.id)},
          {"nome", e.nome},
          {"slug", e.slug},
          {"destino", e.destino},
          {"setorId", idOuNulo(idDe(x.value("setorId", json())))},
          {"quemPodeAbrir", x.value("quemPodeAbrir", "todos")},
          {"setoresPermitidos", setores},
          {"gestorVeSetor", x.value("gestorVeSetor", true)},
          {"criarTask", x.value("criarTask", "depois_da_triagem")},
          {"resolvidoFechaDias", x.value("resolvidoFechaDias", 5)},
          {"permiteReabrir", x.value("permiteReabrir", true)},
          {"confidencialPadrao", x.value("confidencialPadrao", false)},
          {"vandroWorkspaceId", e.vandroWorkspaceId ? json(*e.vandroWorkspaceId) : json(nullptr)}};
}

json registroCalendario(const json& g) {
  // Na API, 1 = segunda … 7 = domingo; por dentro o domingo é 0.
  std::vector<int> dias;
  // Without configured days, Monday to Friday is assumed. Entries that are not integers are
  // skipped.
  for (const auto& d : g.value("dias", json::array({1, 2, 3, 4, 5})))
    if (d.is_number_integer()) dias.push_back(d.get<int>() == 0 ? 7 : d.get<int>());
  // Sorted after the conversion so that Sunday goes last: stored [0, 1, 6] becomes [7, 1, 6] and
  // leaves as [1, 6, 7].
  std::sort(dias.begin(), dias.end());
  return {{"diasSemana", dias},
          {"inicio", g.value("inicio", "08:00")},
          {"fim", g.value("fim", "18:00")},
          {"fuso", g.value("fuso", "America/Bahia")},
          {"feriadosRegioes", g.value("feriadosRegioes", json::array())},
          {"feriados", g.value("feriados", json::array())}};
}

// The count covers requests in any status, unlike the one in registroCaminho. It costs one query
// per type, so a list of types makes as many queries as it has items.
json registroTipo(Ctx& c, const Tipo& t) {
  json setores = json::array();
  for (auto s : t.setoresPermitidos) setores.push_back(idTexto(s));
  auto pedidos = c.db().inteiro("SELECT COUNT(*) FROM pedidos WHERE tipo_id = ?", t.id).value_or(0);
  return {{"id", idTexto(t.id)},
          {"nome", t.nome},
          {"slug", t.slug},
          {"descricao", t.descricao},
          {"icone", t.icone},
          {"ativo", t.ativo},
          {"posicao", t.ordem},
          {"pedidos", pedidos},
          {"exigeAprovacao", t.exigeAprovacao},
          {"aceiteAutomatico", t.aceiteAutomatico},
          {"confidencial", t.confidencial},
          {"caminhoPadraoId", idOuNulo(t.caminhoPadraoId)},
          {"politicaSlaId", idOuNulo(t.politicaSlaId)},
          {"quemPodeAbrir", t.quemPodeAbrir},
          {"setoresPermitidos", setores},
          {"formSchema", {{"campos", t.campos}}}};
}

json registroCaminho(Ctx& c, const Caminho& k) {
  const auto& r = c.ref();
  int profundidade = 0;
  // Climbs from parent to parent counting levels: a root gives 0, a grandchild gives 2. It stops
  // at a parent that is not loaded, and the limit of 64 ends the climb if the parents form a loop.
  for (auto p = k.paiId; p && r.caminhos.contains(*p) && profundidade < 64; p = r.caminhos.at(*p).paiId) ++profundidade;
  auto abertos = c.db().inteiro(
      "SELECT COUNT(*) FROM pedidos WHERE caminho_id = ? AND status IN ('triagem','fila','atendimento','aguardando')", k.id);
  json vandro = nullptr;
  // With no team, project or label the whole object stays null, so the screen can tell "not
  // linked" from "linked with empty fields".
  if (k.vandroTeamId || k.vandroProjectId || !k.labels.empty()) {
    json ids = json::array();
    // The path stores label names, and the ids come from the local cache. A name with no row there
    // is skipped, so labelIds can be shorter than labels and positions in the two need not match.
    for (const auto& nome : k.labels) {
      auto q = c.db().consulta("SELECT id FROM vandro_cache WHERE modelo = 'label' AND json_extract(dados, '$.name') = ?",
                               nome.get<std::string>());
      if (q.passo()) ids.push_back(q.texto(0));
    }
    vandro = {{"teamId", k.vandroTeamId ? json(*k.vandroTeamId) : json(nullptr)},
              {"teamKey", k.timeKey.empty() ? json(nullptr) : json(k.timeKey)},
              {"projectId", k.vandroProjectId ? json(*k.vandroProjectId) : json(nullptr)},
              {"labelIds", ids}};
  }
  return {{"id", idTexto(k.id)},
          {"nome", k.nome},
          {"nomeCompleto", k.nomeCompleto},
          {"slug", k.slug},
          {"cor", k.cor},
          {"paiId", idOuNulo(k.paiId)},
          {"profundidade", profundidade},
          {"ativo", k.ativo},
          {"triagemGeral", k.triagemGeral},
          {"pedidosAbertos", abertos.value_or(0)},
          {"limiteWip", k.limiteWip ? json(*k.limiteWip) : json(nullptr)},
          {"ordemGerenciada", k.ordemGerenciada},
          {"estadoEntrada", k.estadoEntrada},
          {"labels", k.labels},
          {"vandro", vandro}};
}

json registroRegra(Ctx& c, const Regra& g) {
  const auto& r = c.ref();
  json caminho = nullptr;
  // If the path is not loaded, caminho goes out as null, but caminhoId is still sent.
  if (auto it = r.caminhos.find(g.caminhoId); it != r.caminhos.end())
    caminho = {{"id", idTexto(it->first)}, {"cor", it->second.cor}, {"nome", it->second.nome},
               {"nomeCompleto", it->second.nomeCompleto}, {"ativo", it->second.ativo}};
  // Null means the rule does not set the value, which is different from setting it to false.
  auto opc = [](const std::optional<bool>& b) { return b ? json(*b) : json(nullptr); };
  auto txt = [](const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); };
  // The fixed rule has no condition of its own: quando goes out as null and the description is a
  // set phrase instead of being built from the condition.
  return {{"id", idTexto(g.id)},
          {"ordem", g.ordem},
          {"fixa", g.fixa},
          {"quando", g.fixa ? json(nullptr) : g.quando},
          {"descricao", g.fixa ? "Senão: o que nenhuma regra acima pegou" : descreverCondicao(g.quando, r, g.espacoId)},
          {"caminhoId", idTexto(g.caminhoId)},
          {"caminho", caminho},
          {"labels", g.labels},
          {"prioridadeMinima", txt(g.prioridadeMinima)},
          {"prioridadeMaxima", txt(g.prioridadeMaxima)},
          {"exigeAprovacao", opc(g.exigeAprovacao)},
          {"aceiteAutomatico", opc(g.aceiteAutomatico)}};
}

// With soAtivos false, inactive types come too. The vector keeps pointers into the loaded
// reference data, so nothing may reload it before the list is built.
json listaTipos(Ctx& c, std::int64_t espacoId, bool soAtivos) {
  std::vector<const Tipo*> v;
  for (const auto& [id, t] : c.ref().tipos)
    if (t.espacoId == espacoId && (t.ativo || !soAtivos)) v.push_back(&t);
  // Stable, so types with the same ordem keep the order in which the map gave them.
  std::stable_sort(v.begin(), v.end(), [](const Tipo* a, const Tipo* b) { return a->ordem < b->ordem; });
  json lista = json::array();
  for (const Tipo* t : v) lista.push_back(registroTipo(c, *t));
  return lista;
}

namespace {

// Builds one level of the tree and calls itself for the children of each node. An empty pai asks
// for the roots. Each level goes through ordem again, so siblings keep its order.
json arvoreDe(const std::vector<const Caminho*>& ordem, std::optional<std::int64_t> pai, const Referencia& r) {
  json nos = json::array();
  for (const Caminho* k : ordem) {
    // A path whose parent is missing or inactive also counts as a root; otherwise it would
    // disappear from the tree together with that parent.
    bool raiz = !k->paiId || !r.caminhos.contains(*k->paiId) || !r.caminhos.at(*k->paiId).ativo;
    if (pai ? k->paiId != pai : !raiz) continue;
    nos.push_back({{"id", idTexto(k->id)}, {"filhos", arvoreDe(ordem, k->id, r)}});
  }
  return nos;
}

}  // namespace

// Gathers in one answer what the configuration screen needs, limited to the space except for the
// sectors and the people, which belong to the organization.
json pacoteConfig(Ctx& c, const Espaco& e) {
  const auto& r = c.ref();
  json setores = json::array();
  for (const auto& [id, nome] : r.setores) setores.push_back({{"id", idTexto(id)}, {"nome", nome}});
  json config = json::object();
  // A section the space has not saved is filled with its default, which depends on whether the
  // destination is vandro.
  for (const auto& s : RESTAURAVEIS) config[s] = comDicas(c, e, s, e.config.value(s, configPadrao(s, e.destino == "vandro")));
  auto ordem = r.arvore(e.id);
  json caminhos = json::array(), inativos = json::array();
  for (const Caminho* k : ordem) caminhos.push_back(registroCaminho(c, *k));
  // Inactive paths go in a list of their own, so they can be shown apart from the tree.
  for (const auto& [id, k] : r.caminhos)
    if (k.espacoId == e.id && !k.ativo) inativos.push_back(registroCaminho(c, k));
  json regras = json::array();
  for (const auto& g : r.regras)
    if (g.espacoId == e.id) regras.push_back(registroRegra(c, g));
  json politicas = json::array();
  for (const auto& [id, p] : r.politicas)
    if (p.espacoId == e.id)
      politicas.push_back({{"id", idTexto(id)}, {"nome", p.nome},
                           {"resolucaoMin", p.resolucaoMin ? json(*p.resolucaoMin) : json(nullptr)}});
  // Read straight from the database. Without a value, "{}" makes registroCalendario fill in every
  // field with its default.
  auto cal = c.db().texto("SELECT calendario FROM espacos WHERE id = ?", e.id).value_or("{}");
  return {{"espaco", registroEspaco(e)},
          {"setores", setores},
          {"calendario", registroCalendario(json::parse(cal))},
          {"config", config},
          {"tipos", listaTipos(c, e.id, false)},
          {"caminhos", caminhos},
          {"caminhosInativos", inativos},
          {"arvore", arvoreDe(ordem, std::nullopt, r)},
          {"regras", regras},
          {"politicasSla", politicas},
          {"pessoas", listaPessoas(c, e)},
          {"integracao", integracaoDoEspaco(c, e)},
          {"opcoes", {{"icones", iconesTipo()}, {"cores", coresCaminho()}, {"papeis", opcoesPapeis()}}}};
}

}  // namespace servico
