// Valida ia, vandro e notificacoes antes de gravar: o serviço lê essas seções para classificar,
// reconciliar e avisar, e um valor fora do lugar mudaria o que ele faz sem ninguém perceber.
#include "admin/admin.hpp"

#include <algorithm>
#include <regex>

namespace servico {

namespace {

// Anything that is not text gives false, so callers need no type test of their own. The comparison
// is exact, including upper and lower case.
bool umDeTexto(const json& v, std::initializer_list<const char*> opcoes) {
  return v.is_string() && std::any_of(opcoes.begin(), opcoes.end(), [&](const char* o) { return v.get<std::string>() == o; });
}

// An absent key passes, since these sections can be sent in part. Limits are inclusive, and the
// key itself names the field in the error.
void numero(const json& o, const char* k, double min, double max, const std::string& msg) {
  if (o.contains(k) && (!o[k].is_number() || o[k].get<double>() < min || o[k].get<double>() > max)) invalidoCampo(k, msg);
}

// Accepts only listed keys with true or false; missing ones are fine. Errors point to the exact
// key, such as "perguntas.tipo".
void booleanos(const json& o, const std::string& campo, std::initializer_list<const char*> chaves) {
  if (!o.is_object()) invalidoCampo(campo, "O campo " + campo + " precisa ser um objeto.");
  for (const auto& [k, v] : o.items()) {
    if (std::none_of(chaves.begin(), chaves.end(), [&](const char* c) { return k == c; }))
      invalidoCampo(campo + "." + k, "O campo " + campo + "." + k + " não existe.");
    if (!v.is_boolean()) invalidoCampo(campo + "." + k, "O campo " + campo + "." + k + " precisa ser verdadeiro ou falso.");
  }
}

// Each field is checked only if present, and the first invalid one ends the check.
void conferirIa(const json& v) {
  if (v.contains("modelo") && !umDeTexto(v["modelo"], {"heuristica", "nuvra", "kesto", "off"}))
    invalidoCampo("modelo", "O modelo precisa ser heuristica, nuvra, kesto ou off.");
  // Null is accepted here and in endpoint, as "none chosen"; modelo has no such option and uses
  // "off" instead.
  if (v.contains("checkpoint") && !v["checkpoint"].is_null() && !umDeTexto(v["checkpoint"], {"multilingual", "english", "typed"}))
    invalidoCampo("checkpoint", "O checkpoint precisa ser multilingual, english ou typed.");
  if (v.contains("endpoint") && !v["endpoint"].is_null()) {
    static const std::regex url(R"(https?://[A-Za-z0-9.-]+(:\d{1,5})?(/[^\s]{0,500})?)");
    if (!v["endpoint"].is_string() || !std::regex_match(v["endpoint"].get<std::string>(), url))
      invalidoCampo("endpoint", "O endereço do modelo precisa começar com https:// (ou http:// na rede interna).");
  }
  if (v.contains("perguntas")) booleanos(v["perguntas"], "perguntas", {"tipo", "caminho", "parado", "duplicata"});
  // Decimal fractions, not percentages: 0.8 passes and 80 is refused.
  numero(v, "limiarAuto", 0.5, 0.99, "O limiar de pré-seleção vai de 0,50 a 0,99.");
  numero(v, "limiarSugerir", 0.3, 0.95, "O limiar de sugestão vai de 0,30 a 0,95.");
  numero(v, "limiarDuplicata", 0.3, 0.95, "O limiar de duplicata vai de 0,30 a 0,95.");
  for (const char* k : {"autoAplicar", "ativa"})
    if (v.contains(k) && !v[k].is_boolean()) invalidoCampo(k, std::string("O campo ") + k + " precisa ser verdadeiro ou falso.");
  if (v.contains("calibracao") && !umDeTexto(v["calibracao"], {"semanal", "mensal", "manual"}))
    invalidoCampo("calibracao", "A recalibração precisa ser semanal, mensal ou manual.");
}

void conferirVandro(const json& v) {
  if (v.contains("reconciliacaoMin")) {
    const json& m = v["reconciliacaoMin"];
    // Only these four values count, so 15 is refused even though it lies between 10 and 30. The
    // integer test comes first, so get<int> is not called on text.
    if (!m.is_number_integer() || !std::ranges::count(std::array{5, 10, 30, 60}, m.get<int>()))
      invalidoCampo("reconciliacaoMin", "A reconciliação roda a cada 5, 10, 30 ou 60 minutos.");
  }
  if (v.contains("eventos")) booleanos(v["eventos"], "eventos", {"created", "updated", "deleted", "comment"});
  // The returned text is ignored: the call matters only for refusing a wrong type or excess
  // length.
  for (const char* k : {"usuarioIntegracaoNome", "projetoId", "projetoNome"})
    if (v.contains(k)) textoVandro(v[k], k);
}

// Channels and matrix are independent, and either may be missing.
void conferirNotificacoes(const json& v) {
  if (v.contains("canais")) booleanos(v["canais"], "canais", {"email", "teams", "portal", "app"});
  if (!v.contains("matriz")) return;
  const json& m = v["matriz"];
  if (!m.is_object()) invalidoCampo("matriz", "O campo matriz precisa ser um objeto.");
  // Each event present must be a known one and bring an object of roles. Events left out are not
  // demanded, and admin is not among the roles accepted here.
  for (const auto& [evento, papeis] : m.items()) {
    if (!umDeTexto(json(evento), {"aberto", "triagem", "fila", "atendimento", "aguardando", "resolvido", "sla"}))
      invalidoCampo("matriz." + evento, "O evento " + evento + " não existe.");
    booleanos(papeis, "matriz." + evento, {"solicitante", "gestor", "triador", "atendente"});
  }
}

}  // namespace

// Null gives nullopt, while "" stays as empty text. Nothing is trimmed, and the limit of 200 is
// measured in bytes, so accented letters use more than one.
std::optional<std::string> textoVandro(const json& v, const std::string& campo) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_string() || v.get<std::string>().size() > 200)
    invalidoCampo(campo, "O campo " + campo + " precisa ser um texto de até 200 caracteres.");
  return v.get<std::string>();
}

// Signals a problem only through the refusal; returning means the section was accepted. Other
// section names pass through unchecked.
void conferirIntegracao(const std::string& secao, const json& v) {
  if (secao == "ia") conferirIa(v);
  else if (secao == "vandro") conferirVandro(v);
  else if (secao == "notificacoes") conferirNotificacoes(v);
}

}  // namespace servico
