/*
 * Decides which path a new order takes by evaluating JSONLogic conditions over its data, and also
 * validates those conditions and puts them into words. A condition passes through erroCondicao,
 * which reports the first problem as text, while casa evaluates it against the object built by
 * variaveisDoPedido. rotear walks the rules in order and falls back step by step when none
 * matches. The validator, the evaluator and the describer each interpret operators on their own,
 * so a new operator has to be added to all of them. limitarNivel stands apart and keeps a level
 * between two limits.
 */
#include "pedidos/roteamento.hpp"

#include <cmath>
#include <regex>
#include <set>

namespace servico {

namespace {

// "var" is missing here because conferir handles it before consulting this set.
const std::set<std::string> OPERADORES = {"and", "or", "!", "!!", "==", "===", "!=", "!==", "in", ">=", "<=", ">", "<"};
const std::set<std::string> BASE = {"tipo", "impacto", "urgencia", "setor", "confidencial"};

// Accepts the base names or "campos." plus a key of 1 to 40 characters: a lowercase letter, then
// lowercase letters, digits or underscores. The whole name must match, so deeper paths such as
// "campos.a.b" are refused.
bool variavelValida(const std::string& v) {
  static const std::regex campo(R"(campos\.[a-z][a-z0-9_]{0,39})");
  return BASE.contains(v) || std::regex_match(v, campo);
}

// JSONLogic lets a single argument come without a list, so {"!": x} is read like {"!": [x]}. The
// result may refer to guarda, which must therefore outlive it, and expr must be an object with at
// least one key.
const json& argumentos(const json& expr, json& guarda) {
  const json& a = expr.begin().value();
  if (a.is_array()) return a;
  guarda = json::array({a});
  return guarda;
}

bool ehVar(const json& x) { return x.is_object() && x.size() == 1 && x.contains("var"); }

// Returns the message for the first error found, or nothing when the expression is valid.
std::optional<std::string> conferir(const json& e, int profundidade) {
  // An operator and its argument list each use a level, so nested operators sit at depths 0, 2, 4
  // and so on: 16 of them fit, with their last values at depth 32. The limit also bounds the
  // recursion when the condition is evaluated later.
  if (profundidade > 32) return "A condição tem níveis demais.";
  if (e.is_array()) {
    for (const auto& x : e)
      if (auto erro = conferir(x, profundidade + 1)) return erro;
    return std::nullopt;
  }
  // Text, numbers, booleans and null are literals and need no check.
  if (!e.is_object()) return std::nullopt;
  if (e.size() != 1) return "Cada parte da condição tem um operador só.";
  const std::string op = e.begin().key();
  if (op == "var") {
    const json& v = e.begin().value();
    if (!v.is_string()) return "A variável da condição precisa ser um nome.";
    if (!variavelValida(v.get<std::string>())) return "Variável desconhecida na condição: \"" + v.get<std::string>() + "\".";
    return std::nullopt;
  }
  if (!OPERADORES.contains(op)) return "Operador desconhecido na condição: \"" + op + "\".";
  json guarda;
  const json& a = argumentos(e, guarda);
  if ((op == "and" || op == "or") && a.empty()) return "Junte ao menos uma comparação com \"" + op + "\".";
  if ((op == "!" || op == "!!") && a.size() != 1) return "\"" + op + "\" compara uma coisa só.";
  if (op != "and" && op != "or" && op != "!" && op != "!!" && a.size() != 2) return "\"" + op + "\" compara duas coisas.";
  return conferir(a, profundidade + 1);
}

json valor(const json& e, const json& dados);

// Follows the dotted name one object at a time: "campos.valor" enters "campos" and then takes
// "valor". A missing part gives null instead of an error, so a rule may name a field that this
// order's type does not have.
json lerVar(const json& nome, const json& dados) {
  if (!nome.is_string()) return nullptr;
  const json* p = &dados;
  std::string s = nome.get<std::string>();
  std::size_t ini = 0;
  while (true) {
    std::size_t fim = s.find('.', ini);
    std::string parte = s.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
    if (!p->is_object() || !p->contains(parte)) return nullptr;
    p = &(*p)[parte];
    if (fim == std::string::npos) return *p;
    ini = fim + 1;
  }
}

bool verdade(const json& v) {
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) return !v.get<std::string>().empty();
  if (v.is_array()) return !v.empty();
  return true;
}

// Turns a value into a number where it can. A decimal comma is accepted, so "3,5" gives 3.5, but
// "1.234,5" turns into "1.234.5", fails the pattern and gives nothing.
std::optional<double> numero(const json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    for (char& ch : s)
      if (ch == ',') ch = '.';
    static const std::regex num(R"(\s*-?\d+(\.\d+)?\s*)");
    if (std::regex_match(s, num)) return std::stod(s);
  }
  return std::nullopt;
}

// Igualdade frouxa: número e texto se comparam pelo número (os campos do formulário chegam como texto).
bool igual(const json& a, const json& b, bool estrita) {
  // Null equals only null, so a missing field never matches 0 or false, even in the loose form.
  if (a.is_null() || b.is_null()) return a.is_null() && b.is_null();
  if (a.type() == b.type() || (a.is_number() && b.is_number())) {
    if (a.is_number()) return a.get<double>() == b.get<double>();
    return a == b;
  }
  // This is where the two forms part: 3 and "3" differ under "===", but are equal under "=="
  // because both convert to 3.
  if (estrita) return false;
  auto x = numero(a), y = numero(b);
  return x && y && *x == *y;
}

// Evaluates recursively: lists element by element, literals as themselves. "and" and "or" stop at
// the first deciding argument and give true or false, not the argument's own value as standard
// JSONLogic does.
json valor(const json& e, const json& dados) {
  if (e.is_array()) {
    json v = json::array();
    for (const auto& x : e) v.push_back(valor(x, dados));
    return v;
  }
  // An object without exactly one key is not an operation and is returned as data.
  if (!e.is_object() || e.size() != 1) return e;
  const std::string op = e.begin().key();
  if (op == "var") return lerVar(e.begin().value(), dados);
  json guarda;
  const json& a = argumentos(e, guarda);
  if (op == "and") {
    for (const auto& x : a)
      if (!verdade(valor(x, dados))) return false;
    return true;
  }
  if (op == "or") {
    for (const auto& x : a)
      if (verdade(valor(x, dados))) return true;
    return false;
  }
  if (op == "!") return a.empty() || !verdade(valor(a[0], dados));
  if (op == "!!") return !a.empty() && verdade(valor(a[0], dados));
  if (a.size() != 2) return false;
  json x = valor(a[0], dados), y = valor(a[1], dados);
  if (op == "==" || op == "===") return igual(x, y, op == "===");
  if (op == "!=" || op == "!==") return !igual(x, y, op == "!==");
  if (op == "in") {
    // In a list, "in" compares loosely, so the text "3" is found in [1, 3]; between two texts it
    // looks for a substring, with case mattering.
    if (y.is_array()) {
      for (const auto& item : y)
        if (igual(x, item, false)) return true;
      return false;
    }
    return y.is_string() && x.is_string() && y.get<std::string>().find(x.get<std::string>()) != std::string::npos;
  }
  auto nx = numero(x), ny = numero(y);
  // If either side is not a number, every ordering is false. With a field missing, both "x >= 5"
  // and "x < 5" fail, so one is not the negation of the other.
  if (!nx || !ny) return false;
  if (op == ">=") return *nx >= *ny;
  if (op == "<=") return *nx <= *ny;
  if (op == ">") return *nx > *ny;
  if (op == "<") return *nx < *ny;
  return false;
}

// Nomes e valores como a tela de regras os mostra.
struct Leitor {
  const Referencia& r;
  std::int64_t espacoId;

  std::string rotuloVar(const std::string& v) const {
    if (v == "tipo") return "Tipo";
    if (v == "impacto") return "Impacto";
    if (v == "urgencia") return "Urgência";
    if (v == "setor") return "Setor de quem pede";
    if (v == "confidencial") return "Confidencial";
    if (v.rfind("campos.", 0) == 0) {
      std::string chave = v.substr(7);
      // Types may share a field key; the label comes from the first active type of this space that
      // has it, and the bare key is used when none does.
      for (const auto& [id, t] : r.tipos)
        if (t.espacoId == espacoId && t.ativo)
          for (const auto& c : t.campos)
            if (c.value("chave", "") == chave) return c.value("rotulo", chave);
      return chave;
    }
    return v;
  }
  std::string rotuloValor(const std::string& var, const json& v) const {
    if (v.is_boolean()) return v.get<bool>() ? "sim" : "não";
    if (v.is_null()) return "vazio";
    if (!v.is_string()) return v.dump();
    std::string s = v.get<std::string>();
    static const std::map<std::string, std::string> rotulos = {
        {"impacto:empresa", "Empresa toda"}, {"impacto:setor", "Um setor"},  {"impacto:pessoa", "Uma pessoa"},
        {"urgencia:parado", "Parado agora"}, {"urgencia:contorno", "Atrapalha, tem contorno"},
        {"urgencia:esperar", "Pode esperar"}};
    // The key joins variable and value, because the same word can have different labels under
    // different variables: "impacto:setor" becomes "Um setor".
    if (auto it = rotulos.find(var + ":" + s); it != rotulos.end()) return it->second;
    if (var == "tipo")
      if (const Tipo* t = r.tipoPorSlug(espacoId, s)) return t->nome;
    return "\"" + s + "\"";
  }

  // Puts one simple comparison into words, and gives nothing for shapes it does not know, which
  // tells descreverCondicao to use the generic text.
  std::optional<std::string> comparacao(const json& e) const {
    if (!e.is_object() || e.size() != 1) return std::nullopt;
    const std::string op = e.begin().key();
    json guarda;
    const json& a = argumentos(e, guarda);
    auto nomeVar = [](const json& x) { return x["var"].get<std::string>(); };
    if ((op == "==" || op == "===" || op == "!=" || op == "!==") && a.size() == 2) {
      // Equality may be written with the variable on either side; the two are sorted out here so
      // that the sentence starts with the variable.
      bool primeiro = ehVar(a[0]) && a[0]["var"].is_string();
      const json& ref = primeiro ? a[0] : a[1];
      const json& lit = primeiro ? a[1] : a[0];
      if (!ehVar(ref) || !ref["var"].is_string() || lit.is_object()) return std::nullopt;
      std::string v = nomeVar(ref);
      return rotuloVar(v) + (op[0] == '!' ? " não é " : " é ") + rotuloValor(v, lit);
    }
    if (op == "in" && a.size() == 2) {
      if (ehVar(a[0]) && a[0]["var"].is_string() && a[1].is_array()) {
        std::string v = nomeVar(a[0]), lista;
        for (const auto& x : a[1]) lista += (lista.empty() ? "" : ", ") + rotuloValor(v, x);
        return rotuloVar(v) + " é um de " + lista;
      }
      if (a[0].is_string() && ehVar(a[1]) && a[1]["var"].is_string())
        return rotuloVar(nomeVar(a[1])) + " contém \"" + a[0].get<std::string>() + "\"";
      return std::nullopt;
    }
    if ((op == ">=" || op == "<=") && a.size() == 2 && ehVar(a[0]) && a[0]["var"].is_string() && a[1].is_number())
      return rotuloVar(nomeVar(a[0])) + (op == ">=" ? " ≥ " : " ≤ ") + a[1].dump();
    if ((op == "!!" || op == "!") && a.size() == 1 && ehVar(a[0]) && a[0]["var"].is_string())
      return rotuloVar(nomeVar(a[0])) + (op == "!!" ? " está preenchido" : " está vazio");
    return std::nullopt;
  }
};

}  // namespace

json variaveisDoPedido(const Tipo& t, const std::string& impacto, const std::string& urgencia,
                       const std::string& setor, bool confidencial, const json& campos) {
  json c = json::object();
  // Turns the list of form fields into an object keyed by "chave", which is what "campos.x" looks
  // up; if a key repeats, the last value stays.
  for (const auto& x : campos) c[x.value("chave", "")] = x.value("valor", "");
  return {{"tipo", t.slug},
          {"impacto", impactoDaRegra(impacto)},
          {"urgencia", urgenciaDaRegra(urgencia)},
          {"setor", setor.empty() ? json(nullptr) : json(setor)},
          {"confidencial", confidencial},
          {"campos", c}};
}

std::optional<std::string> erroCondicao(const json& quando) {
  if (!quando.is_object()) return "A condição precisa ser uma expressão JSONLogic (um objeto).";
  return conferir(quando, 0);
}

// A condition that is null evaluates to null, which counts as false, so it does not match.
bool casa(const json& quando, const json& dados) { return verdade(valor(quando, dados)); }

std::string descreverCondicao(const json& quando, const Referencia& r, std::int64_t espacoId) {
  if (!quando.is_object()) return "Senão (nenhuma regra acima casou)";
  Leitor l{r, espacoId};
  // Joins one level of "and" or "or", for example "Impacto é Empresa toda e Urgência é Parado
  // agora". A single part that cannot be described makes the whole text generic, since a partial
  // sentence would misstate the rule.
  if (quando.size() == 1 && (quando.contains("and") || quando.contains("or")) && quando.begin().value().is_array() &&
      !quando.begin().value().empty()) {
    std::string juncao = quando.contains("and") ? " e " : " ou ", texto;
    for (const auto& x : quando.begin().value()) {
      auto parte = l.comparacao(x);
      if (!parte) return "Condição avançada em JSONLogic";
      texto += (texto.empty() ? "" : juncao) + *parte;
    }
    return texto;
  }
  return l.comparacao(quando).value_or("Condição avançada em JSONLogic");
}

// The first matching rule whose path is active wins, so the order of r.regras matters; a rule with
// an inactive path is passed over. After that come the type's default path, the space's fixed rule
// and the type's own path. The rule is returned only when a condition matched, and it points into
// r, which must outlive the result. The path is null when none of the candidates is active.
Rota rotear(const Referencia& r, const Tipo& t, const json& dados) {
  auto ativo = [&](std::int64_t id) {
    auto it = r.caminhos.find(id);
    return it != r.caminhos.end() && it->second.ativo ? &it->second : nullptr;
  };
  for (const auto& g : r.regras) {
    if (g.espacoId != t.espacoId || g.fixa) continue;
    const Caminho* k = ativo(g.caminhoId);
    if (k && casa(g.quando, dados)) return {k, &g};
  }
  if (t.caminhoPadraoId)
    if (const Caminho* k = ativo(*t.caminhoPadraoId)) return {k, nullptr};
  if (const Regra* f = r.regraFixa(t.espacoId))
    if (const Caminho* k = ativo(f->caminhoId)) return {k, nullptr};
  return {ativo(t.caminhoId), nullptr};
}

// piso is the least urgent level allowed and teto the most urgent: "P4" with piso "P2" rises to
// "P2", and "P1" with teto "P2" drops to "P2".
std::string limitarNivel(const std::string& nivel, const std::optional<std::string>& piso,
                         const std::optional<std::string>& teto) {
  std::string n = nivel;
  // "P1" < "P4" como texto: a menor é a mais urgente.
  if (piso && n > *piso) n = *piso;
  // Applied last, so teto wins if the limits conflict: "P2" with piso "P1" and teto "P3" becomes
  // "P1" and then "P3".
  if (teto && n < *teto) n = *teto;
  return n;
}

}  // namespace servico
