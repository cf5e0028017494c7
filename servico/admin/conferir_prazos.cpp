// Valida sla, score e prioridade antes de gravar: o serviço conta prazos, níveis e o score com
// esses números, e um valor que ele não conseguiria usar é recusado apontando o campo.
#include "admin/admin.hpp"

#include <algorithm>

namespace servico {

namespace {

// These names are the keys of the priority matrix: impact first, then urgency. The two lists are
// also crossed to check that it is complete, so adding a name here makes nine required cells
// become twelve.
const std::vector<std::string> IMPACTOS = {"empresa", "setor", "pessoa"};
const std::vector<std::string> URGENCIAS = {"parado", "contorno", "esperar"};

bool umDos(const std::vector<std::string>& v, const std::string& x) { return std::find(v.begin(), v.end(), x) != v.end(); }

}  // namespace

// Picks the checks by section name and stops at the first invalid field. A name other than these
// three passes unchecked.
void conferirPrazos(const std::string& nome, const json& v) {
  // k is the key inside the object and campo is the full path shown in the error, such as
  // "niveis.P1.base". An absent key passes, and both limits are inclusive.
  auto num = [&](const json& o, const std::string& k, const std::string& campo, double min, double max, const std::string& msg) {
    if (!o.contains(k)) return;
    if (!o[k].is_number() || o[k].get<double>() < min || o[k].get<double>() > max) invalidoCampo(campo, msg);
  };
  // Like num, but without decimals: 60.5 is refused even within the limits.
  auto inteiro = [&](const json& o, const std::string& k, const std::string& campo, std::int64_t min, std::int64_t max,
                     const std::string& msg) {
    if (!o.contains(k)) return;
    if (!o[k].is_number_integer() || o[k].get<std::int64_t>() < min || o[k].get<std::int64_t>() > max)
      invalidoCampo(campo, msg);
  };
  auto booleano = [&](const json& o, const std::string& k, const std::string& campo) {
    if (o.contains(k) && !o[k].is_boolean()) invalidoCampo(campo, "O campo " + campo + " precisa ser verdadeiro ou falso.");
  };
  if (nome == "sla") {
    inteiro(v, "alertaPct", "alertaPct", 50, 95, "O alerta de risco vai de 50% a 95%.");
    // If absent, an empty object takes its place and the checks below find nothing to refuse.
    const json& pausa = v.value("pausa", json::object());
    if (!pausa.is_object()) invalidoCampo("pausa", "A pausa precisa de aguardando e aprovacao.");
    booleano(pausa, "aguardando", "pausa.aguardando");
    booleano(pausa, "aprovacao", "pausa.aprovacao");
    const json& niveis = v.value("niveis", json::object());
    if (!niveis.is_object()) invalidoCampo("niveis", "Os prazos precisam vir por nível, de P1 a P4.");
    // Levels may be sent in part: those left out are not demanded, but a name outside NIVEIS is
    // refused.
    for (const auto& [n, x] : niveis.items()) {
      std::string campo = "niveis." + n;
      if (!umDos(NIVEIS, n) || !x.is_object()) invalidoCampo(campo, "Os prazos precisam vir por nível, de P1 a P4.");
      // The field is in minutes although the message speaks of hours: 14 is refused and 15, which
      // is 0.25 h, passes. In the same way, the 60 below is 1 h.
      inteiro(x, "primeiraRespostaMin", campo + ".primeiraRespostaMin", 15, 525600,
              "A primeira resposta precisa de pelo menos 0,25 h (15 minutos úteis).");
      inteiro(x, "resolucaoMin", campo + ".resolucaoMin", 60, 525600, "A solução precisa de pelo menos 1 h útil.");
      num(x, "base", campo + ".base", 0, 1000, "A base do score vai de 0 a 1000.");
    }
  } else if (nome == "score") {
    // The three weights share the same range, and decimals such as 0.5 are accepted.
    for (const char* k : {"pesoPrioridade", "pesoPrazo", "pesoIdade"})
      num(v, k, k, 0, 2, std::string("O peso ") + k + " vai de 0 a 2.");
    num(v, "estouro", "estouro", 0, 50, "O extra por prazo estourado vai de 0 a 50.");
    num(v, "tetoIdade", "tetoIdade", 0, 100, "O teto da idade vai de 0 a 100.");
    num(v, "bonusSolicitante", "bonusSolicitante", 0, 50, "O bônus por solicitante vai de 0 a 50.");
    booleano(v, "recalcularMinuto", "recalcularMinuto");
  } else if (nome == "prioridade") {
    // Unlike the levels in sla, the matrix is mandatory here: if absent, the empty object passes
    // this test but fails the completeness check at the first pair, empresa × parado.
    const json& m = v.value("matriz", json::object());
    if (!m.is_object()) invalidoCampo("matriz", "A matriz precisa de um nível para cada impacto e urgência.");
    // First pass: refuses unknown names and cells that do not hold a level.
    for (const auto& [i, linha] : m.items()) {
      if (!umDos(IMPACTOS, i) || !linha.is_object())
        invalidoCampo("matriz", "Impacto desconhecido na matriz: " + i + " (use empresa, setor ou pessoa).");
      for (const auto& [u, nivel] : linha.items())
        if (!umDos(URGENCIAS, u) || !nivel.is_string() || !umDos(NIVEIS, nivel.get<std::string>()))
          invalidoCampo("matriz", "A matriz precisa de um nível de P1 a P4 para " + i + " × " + u +
                                      " (urgência parado, contorno ou esperar).");
    }
    // Second pass: looks for missing cells, which the first cannot notice because it only visits
    // what was sent. The test for the row comes before m[i], since reading an absent key from a
    // constant object is not allowed.
    for (const auto& i : IMPACTOS)
      for (const auto& u : URGENCIAS)
        if (!m.contains(i) || !m[i].contains(u))
          invalidoCampo("matriz", "A matriz precisa de um nível de P1 a P4 para " + i + " × " + u + ".");
    booleano(v, "ajusteAteAceite", "ajusteAteAceite");
    booleano(v, "registrarAjuste", "registrarAjuste");
  }
}

}  // namespace servico
