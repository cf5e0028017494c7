// Administração do catálogo: tipos de pedido, o formulário curto de cada um e a ordem.
#include "admin/admin.hpp"
#include "dados/config_padrao.hpp"

#include <algorithm>
#include <regex>
#include <set>

namespace servico {

namespace {

// Manages the request types of a space: creates them with default values, edits them together with
// their form, reorders them and deactivates them. Edits are applied to a copy of the loaded type,
// checked as a whole and written in one UPDATE. After writing, each handler reloads the reference
// and builds its answer from the new one. Types are not deleted from the table, so inactive ones
// stay in the reference and still take part in the ordering.
const std::vector<std::string> TIPOS_CAMPO = {"texto", "selecao", "texto_longo", "numero", "data"};
// The error message in validarForm spells this number out, so the two must change together.
constexpr std::size_t MAX_CAMPOS = 40;

// O formulário como o serviço guarda: chaves estáveis e únicas (as regras comparam campos.<chave>).
json validarForm(const json& form) {
  // The object test comes first because value() throws on other JSON types. A missing list becomes
  // null and fails the array test.
  if (!form.is_object() || !form.value("campos", json()).is_array())
    invalidoCampo("formSchema", "O formulário precisa ter a lista campos.");
  const json& campos = form["campos"];
  if (campos.size() > MAX_CAMPOS) invalidoCampo("formSchema.campos", "O formulário tem campos demais (no máximo 40).");
  // regex_match needs the whole string to match: one letter plus up to 39 more characters gives
  // the limit of 40. Being static, the expression is compiled once.
  static const std::regex chaveRe(R"([a-z][a-z0-9_]{0,39})");
  std::set<std::string> chaves;
  json saida = json::array();
  for (std::size_t i = 0; i < campos.size(); ++i) {
    const json& f = campos[i];
    // Prefix for error fields, as in "formSchema.campos.2.chave" for the third item. When the item
    // itself is wrong, the final dot is cut off.
    std::string base = "formSchema.campos." + std::to_string(i) + ".";
    if (!f.is_object()) invalidoCampo(base.substr(0, base.size() - 1), "Cada campo do formulário precisa ser um objeto.");
    // value() returns a temporary; binding it to a const reference keeps it alive until the end of
    // the iteration.
    const json& chave = f.value("chave", json());
    if (!chave.is_string() || !std::regex_match(chave.get<std::string>(), chaveRe))
      invalidoCampo(base + "chave",
                    "Chave de campo inválida: até 40 letras minúsculas, números e _, começando por letra.");
    std::string k = chave.get<std::string>();
    // insert reports false in second when the key is already in the set.
    if (!chaves.insert(k).second) invalidoCampo(base + "chave", "A chave " + k + " aparece em dois campos do formulário.");
    std::string rotulo = textoObrig(f.value("rotulo", json()), base + "rotulo", "o rótulo do campo " + k, 120);
    std::string tipo = umDe(f.value("tipo", json("texto")), base + "tipo", TIPOS_CAMPO,
                            "Tipo de campo desconhecido em " + rotulo + ".");
    // Absent and null both mean false. contains must come first, because operator[] on a const
    // object requires the key to exist.
    bool obrigatorio = f.contains("obrigatorio") && !f["obrigatorio"].is_null() && booleano(f["obrigatorio"], base + "obrigatorio");
    json opcoes = f.contains("opcoes") && !f["opcoes"].is_null() ? listaDeTextos(f["opcoes"], base + "opcoes", 50, 120)
                                                                 : json::array();
    if (tipo == "selecao" && opcoes.empty())
      invalidoCampo(base + "opcoes", "O campo " + rotulo + " é uma seleção e precisa de ao menos uma opção.");
    // Each field is rebuilt from these six members, so anything else the client sent is dropped.
    // The result is the bare array, without the "campos" wrapper, and that is what the type
    // stores.
    saida.push_back({{"chave", k}, {"rotulo", rotulo}, {"tipo", tipo}, {"obrigatorio", obrigatorio}, {"opcoes", opcoes},
                     {"placeholder", textoLivre(f.value("placeholder", json("")), base + "placeholder", 200)}});
  }
  return saida;
}

// As with any reference into the loaded data, the result stays valid after a reload in the same
// call but keeps the old values.
const Tipo& tipoDaRota(Ctx& c) {
  exigirAlgumAdmin(c);
  std::int64_t id = idDaRota(c.req.matches[1], "Tipo de pedido não encontrado.");
  auto it = c.ref().tipos.find(id);
  if (it == c.ref().tipos.end()) naoEncontrado("Tipo de pedido não encontrado.");
  exigirAdminDoRegistro(c, it->second.espacoId, "Tipo de pedido não encontrado.");
  return it->second;
}

// Null or an empty string clears the path and gives nullopt. A value that is present but unusable
// is an error, never a silent clear.
std::optional<std::int64_t> caminhoAtivoDe(Ctx& c, const json& v, std::int64_t espacoId, const std::string& campo) {
  if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) return std::nullopt;
  auto id = idDe(v);
  auto it = id ? c.ref().caminhos.find(*id) : c.ref().caminhos.end();
  if (it == c.ref().caminhos.end() || it->second.espacoId != espacoId || !it->second.ativo)
    invalidoCampo(campo, "Escolha um caminho ativo deste espaço.");
  return *id;
}

Resposta patchTipo(Ctx& c) {
  const Tipo& t = tipoDaRota(c);
  // Used only for checks before the write; after the reload it would still point to the previous
  // reference.
  const auto& r = c.ref();
  recusarDesconhecidos(c.corpo, {"nome", "descricao", "icone", "exigeAprovacao", "aceiteAutomatico", "confidencial",
                                 "caminhoPadraoId", "politicaSlaId", "quemPodeAbrir", "setoresPermitidos", "formSchema",
                                 "ativo"});
  // The copy n receives the changes while t keeps the original, whose space is used to validate
  // paths and policies.
  Tipo n = t;
  for (const auto& [k, v] : c.corpo.items()) {
    if (k == "nome") n.nome = textoObrig(v, k, "o nome do tipo", 80);
    else if (k == "descricao") n.descricao = textoLivre(v, k, 200);
    else if (k == "icone") n.icone = umDe(v, k, iconesTipo(), "Escolha um dos ícones oferecidos.");
    else if (k == "exigeAprovacao") n.exigeAprovacao = booleano(v, k);
    else if (k == "aceiteAutomatico") n.aceiteAutomatico = booleano(v, k);
    else if (k == "confidencial") n.confidencial = booleano(v, k);
    else if (k == "ativo") n.ativo = booleano(v, k);
    else if (k == "caminhoPadraoId") n.caminhoPadraoId = caminhoAtivoDe(c, v, t.espacoId, k);
    else if (k == "politicaSlaId") {
      // Null or an empty string removes the policy. Otherwise the id must exist and belong to the
      // same space; contains runs before at, which would throw on an unknown id.
      if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) n.politicaSlaId.reset();
      else if (auto id = idDe(v); id && r.politicas.contains(*id) && r.politicas.at(*id).espacoId == t.espacoId)
        n.politicaSlaId = *id;
      else invalidoCampo(k, "Política de SLA desconhecida.");
    } else if (k == "quemPodeAbrir")
      n.quemPodeAbrir = umDe(v, k, {"todos", "gestores", "setores"}, "Quem pode abrir precisa ser todos, gestores ou setores.");
    else if (k == "setoresPermitidos") n.setoresPermitidos = setoresDe(r, v, k);
    else n.campos = validarForm(v);
  }
  // Tested on the merged result, after the loop, so the order of the members does not matter and a
  // partial edit is covered too. Sending only "setores" passes if the type already has sectors;
  // sending only an empty list to such a type fails.
  if (n.quemPodeAbrir == "setores" && n.setoresPermitidos.empty())
    invalidoCampo("setoresPermitidos", "Escolha ao menos um setor que pode abrir.");
  json setores = json::array();
  for (auto s : n.setoresPermitidos) setores.push_back(s);
  // The default path is bound twice. Choosing 7 sets both columns to 7; clearing it later makes
  // caminho_padrao_id NULL, while COALESCE leaves caminho_id at 7, since that column is mandatory.
  c.db().executar(
      "UPDATE tipos SET nome = ?, descricao = ?, icone = ?, exige_aprovacao = ?, aceite_automatico = ?, confidencial = ?, "
      "ativo = ?, caminho_padrao_id = ?, caminho_id = COALESCE(?, caminho_id), politica_sla_id = ?, quem_pode_abrir = ?, "
      "setores_permitidos = ?, campos = ? WHERE id = ?",
      n.nome, n.descricao, n.icone, n.exigeAprovacao, n.aceiteAutomatico, n.confidencial, n.ativo, n.caminhoPadraoId,
      n.caminhoPadraoId, n.politicaSlaId, n.quemPodeAbrir, setores.dump(), n.campos.dump(), t.id);
  c.s.recarregarReferencia();
  return {200, registroTipo(c, c.ref().tipos.at(n.id))};
}

Resposta novoTipo(Ctx& c) {
  const Espaco& e = espacoAdministrado(c);
  const auto& r = c.ref();
  std::string nome = "Novo tipo", slug = "novo-tipo";
  // Tries suffixes from 2 until the slug is free in this space: if novo-tipo and novo-tipo-2 are
  // taken, the result is novo-tipo-3, named "Novo tipo 3". patchTipo can change the name later but
  // does not touch the slug.
  for (int i = 2; r.tipoPorSlug(e.id, slug); ++i) {
    nome = "Novo tipo " + std::to_string(i);
    slug = "novo-tipo-" + std::to_string(i);
  }
  // caminho_id é obrigatório no esquema: fica o da regra "senão", que é o que vale sem caminho padrão.
  std::optional<std::int64_t> caminho;
  if (const Regra* f = r.regraFixa(e.id)) caminho = f->caminhoId;
  // Only matters without a fixed rule: the first path of the space found in the iteration is used,
  // and the !caminho test stops later ones from replacing it.
  for (const auto& [id, k] : r.caminhos)
    if (!caminho && k.espacoId == e.id) caminho = id;
  if (!caminho) conflito("Crie um caminho antes do primeiro tipo.");
  // Places the type after all others of the space, inactive ones included; the first type gets 1.
  auto ordem = c.db().inteiro("SELECT COALESCE(MAX(ordem), 0) + 1 FROM tipos WHERE espaco_id = ?", e.id).value_or(1);
  json placeholders = {{"titulo", "Resuma em uma frase"}, {"detalhes", "Conte com detalhes"}};
  c.db().executar(
      "INSERT INTO tipos (espaco_id, slug, nome, descricao, icone, exige_aprovacao, caminho_id, campos, placeholders, "
      "ordem) VALUES (?,?,?,'',?,0,?,'[]',?,?)",
      e.id, slug, nome, iconesTipo().front(), *caminho, placeholders.dump(), ordem);
  std::int64_t id = c.db().ultimoId();
  c.s.recarregarReferencia();
  return {201, registroTipo(c, c.ref().tipos.at(id))};
}

Resposta reordenarTipos(Ctx& c) {
  const Espaco& e = espacoAdministrado(c);
  std::int64_t espacoId = e.id;
  const json& ids = c.membro("ids");
  std::vector<std::int64_t> ativos, pedidos;
  for (const auto& [id, t] : c.ref().tipos)
    if (t.espacoId == espacoId && t.ativo) ativos.push_back(id);
  if (!ids.is_array()) invalidoCampo("ids", "Envie ids com os tipos ativos na nova ordem.");
  for (const auto& x : ids) {
    auto id = idDe(x);
    if (!id) invalidoCampo("ids", "Id de tipo inválido na lista.");
    pedidos.push_back(*id);
  }
  // Comparing sorted copies refuses missing, repeated, inactive and foreign ids at once, while
  // pedidos keeps the requested order for the UPDATEs.
  auto a = ativos, b = pedidos;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  if (a != b) invalidoCampo("ids", "A lista precisa ter cada tipo ativo do espaço uma vez.");
  // The same counter runs through both groups: three active types get 1 to 3 and two inactive ones
  // get 4 and 5.
  int ordem = 0;
  for (auto id : pedidos) c.db().executar("UPDATE tipos SET ordem = ? WHERE id = ?", ++ordem, id);
  // Os desativados ficam depois, na ordem em que estavam.
  std::vector<const Tipo*> inativos;
  // These pointers lead into the current reference, which is reloaded only after the last UPDATE.
  for (const auto& [id, t] : c.ref().tipos)
    if (t.espacoId == espacoId && !t.ativo) inativos.push_back(&t);
  // The stable sort keeps types with an equal ordem in the sequence in which they were found.
  std::stable_sort(inativos.begin(), inativos.end(), [](const Tipo* x, const Tipo* y) { return x->ordem < y->ordem; });
  for (const Tipo* t : inativos) c.db().executar("UPDATE tipos SET ordem = ? WHERE id = ?", ++ordem, t->id);
  c.s.recarregarReferencia();
  return {200, listaTipos(c, espacoId, true)};
}

}  // namespace

void rotasAdminTipos(httplib::Server& srv, Estado& s) {
  rota(srv, s, "POST", "/api/admin/tipos", Acesso::Pessoa, novoTipo);
  rota(srv, s, "POST", "/api/admin/tipos/reordenar", Acesso::Pessoa, reordenarTipos);
  rota(srv, s, "PATCH", R"(/api/admin/tipos/([^/]+))", Acesso::Pessoa, patchTipo);
  rota(srv, s, "DELETE", R"(/api/admin/tipos/([^/]+))", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Tipo& t = tipoDaRota(c);
    std::int64_t id = t.id;
    // Only switches the type off. The row stays, so the lookup after the reload finds it, and a
    // PATCH with ativo true brings it back. Its ordem is unchanged until the next reordering.
    c.db().executar("UPDATE tipos SET ativo = 0 WHERE id = ?", id);
    c.s.recarregarReferencia();
    return {200, registroTipo(c, c.ref().tipos.at(id))};
  });
}

}  // namespace servico
