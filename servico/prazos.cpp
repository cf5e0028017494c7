/*
 * Turns the stored configuration of a space into the values used for priority, deadlines and
 * score. The readers lay what is stored over the defaults from configPadrao, key by key, so a
 * section that is partial, or not there at all, still gives complete values. They reach nested
 * sections through secao, which puts an empty object in place of anything that is not one.
 * conferirPrazos is the counterpart: it refuses values out of range by section name, and the
 * readers do not repeat its range checks.
 */
#include "prazos.hpp"

#include "config_padrao.hpp"
#include "http.hpp"
#include "roteamento.hpp"

#include <algorithm>
#include <cmath>

namespace servico {

namespace {

const std::vector<std::string> IMPACTOS = {"empresa", "setor", "pessoa"};
const std::vector<std::string> URGENCIAS = {"parado", "contorno", "esperar"};
// Runs parallel to NIVEIS: niveisDoEspaco takes both by the same index, so a change in order or
// length has to be made in the two.
const char* const ROTULOS[] = {"Urgente", "Alta", "Média", "Baixa"};

bool umDos(const std::vector<std::string>& v, const std::string& x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Returns a reference into config, which must outlive it, or to the static empty object. That
// lasting address is what lets callers nest calls and keep a pointer to the result.
const json& secao(const json& config, const char* nome) {
  static const json vazio = json::object();
  auto it = config.find(nome);
  return it != config.end() && it->is_object() ? *it : vazio;
}

}  // namespace

std::vector<Nivel> niveisDoEspaco(const json& config) {
  const json padrao = configPadrao("sla", true)["niveis"];
  const json& guardado = secao(secao(config, "sla"), "niveis");
  std::vector<Nivel> v;
  for (std::size_t i = 0; i < NIVEIS.size(); ++i) {
    const std::string& n = NIVEIS[i];
    // Starts from a copy of the default level and overwrites only the stored keys: a stored P2
    // with just resolucaoMin keeps the default base and primeiraRespostaMin.
    json x = padrao[n];
    if (guardado.contains(n) && guardado[n].is_object()) x.update(guardado[n]);
    Nivel nv;
    nv.nivel = n;
    nv.rotulo = ROTULOS[i];
    nv.base = x.value("base", 0);
    nv.resolucaoMin = x.value("resolucaoMin", 60);
    nv.primeiraRespostaMin = x.value("primeiraRespostaMin", 30);
    // Derived from the minutes, so 90 gives 1.5; change resolucaoMin and this has to follow.
    nv.resolucaoHoras = static_cast<double>(nv.resolucaoMin) / 60.0;
    v.push_back(nv);
  }
  return v;
}

// Translates the form's words to the vocabulary of the rules before the lookup, since the matrix
// is keyed by the latter.
std::string nivelDaMatriz(const Espaco& e, const std::string& impacto, const std::string& urgencia) {
  std::string i = impactoDaRegra(impacto), u = urgenciaDaRegra(urgencia);
  static const json padrao = configPadrao("prioridade", true)["matriz"];
  // The space's own matrix comes first and the default second. The fallback is per cell: a missing
  // row, a missing cell or a value outside P1 to P4 moves on to the default without discarding the
  // rest of the stored matrix.
  for (const json* m : {&secao(secao(e.config, "prioridade"), "matriz"), &padrao}) {
    auto a = m->find(i);
    if (a == m->end() || !a->is_object()) continue;
    auto b = a->find(u);
    if (b != a->end() && b->is_string() && umDos(NIVEIS, b->get<std::string>())) return b->get<std::string>();
  }
  return "P3";
}

Pesos pesosDoEspaco(const Espaco& e) {
  json s = configPadrao("score", true);
  s.update(secao(e.config, "score"));
  Pesos p;
  p.prioridade = s.value("pesoPrioridade", 1.0);
  p.prazo = s.value("pesoPrazo", 1.0);
  p.idade = s.value("pesoIdade", 1.0);
  p.estouro = s.value("estouro", 25);
  p.tetoIdade = s.value("tetoIdade", 40);
  p.bonusSolicitante = s.value("bonusSolicitante", 5);
  p.prazoMax = s.value("prazoMax", 50);
  p.idadePorDia = s.value("idadePorDia", 4);
  return p;
}

// A space that says nothing about pauses has them on; only a stored false turns one off.
bool pausaAguardando(const Espaco& e) { return secao(secao(e.config, "sla"), "pausa").value("aguardando", true); }
bool pausaAprovacao(const Espaco& e) { return secao(secao(e.config, "sla"), "pausa").value("aprovacao", true); }

// Raises the first problem found. An absent key passes, because the readers fill it from the
// defaults, and so does a section name not listed here. The value is expected to be an object.
void conferirPrazos(const std::string& nome, const json& v) {
  auto num = [&](const json& o, const std::string& k, const std::string& campo, double min, double max, const std::string& msg) {
    if (!o.contains(k)) return;
    if (!o[k].is_number() || o[k].get<double>() < min || o[k].get<double>() > max) invalidoCampo(campo, msg);
  };
  auto inteiro = [&](const json& o, const std::string& k, const std::string& campo, std::int64_t min, std::int64_t max,
                     const std::string& msg) {
    if (!o.contains(k)) return;
    // A number written with a fraction part, such as 60.0, is refused too: is_number_integer looks
    // at the JSON type and not at the value. Both limits are accepted.
    if (!o[k].is_number_integer() || o[k].get<std::int64_t>() < min || o[k].get<std::int64_t>() > max)
      invalidoCampo(campo, msg);
  };
  auto booleano = [&](const json& o, const std::string& k, const std::string& campo) {
    if (o.contains(k) && !o[k].is_boolean()) invalidoCampo(campo, "O campo " + campo + " precisa ser verdadeiro ou falso.");
  };
  if (nome == "sla") {
    inteiro(v, "alertaPct", "alertaPct", 50, 95, "O alerta de risco vai de 50% a 95%.");
    const json& pausa = v.value("pausa", json::object());
    if (!pausa.is_object()) invalidoCampo("pausa", "A pausa precisa de aguardando e aprovacao.");
    booleano(pausa, "aguardando", "pausa.aguardando");
    booleano(pausa, "aprovacao", "pausa.aprovacao");
    const json& niveis = v.value("niveis", json::object());
    if (!niveis.is_object()) invalidoCampo("niveis", "Os prazos precisam vir por nível, de P1 a P4.");
    for (const auto& [n, x] : niveis.items()) {
      std::string campo = "niveis." + n;
      if (!umDos(NIVEIS, n) || !x.is_object()) invalidoCampo(campo, "Os prazos precisam vir por nível, de P1 a P4.");
      inteiro(x, "primeiraRespostaMin", campo + ".primeiraRespostaMin", 15, 525600,
              "A primeira resposta precisa de pelo menos 0,25 h (15 minutos úteis).");
      inteiro(x, "resolucaoMin", campo + ".resolucaoMin", 60, 525600, "A solução precisa de pelo menos 1 h útil.");
      num(x, "base", campo + ".base", 0, 1000, "A base do score vai de 0 a 1000.");
    }
  } else if (nome == "score") {
    for (const char* k : {"pesoPrioridade", "pesoPrazo", "pesoIdade"})
      num(v, k, k, 0, 2, std::string("O peso ") + k + " vai de 0 a 2.");
    num(v, "estouro", "estouro", 0, 50, "O extra por prazo estourado vai de 0 a 50.");
    num(v, "tetoIdade", "tetoIdade", 0, 100, "O teto da idade vai de 0 a 100.");
    num(v, "bonusSolicitante", "bonusSolicitante", 0, 50, "O bônus por solicitante vai de 0 a 50.");
    booleano(v, "recalcularMinuto", "recalcularMinuto");
  } else if (nome == "prioridade") {
    const json& m = v.value("matriz", json::object());
    if (!m.is_object()) invalidoCampo("matriz", "A matriz precisa de um nível para cada impacto e urgência.");
    for (const auto& [i, linha] : m.items()) {
      if (!umDos(IMPACTOS, i) || !linha.is_object())
        invalidoCampo("matriz", "Impacto desconhecido na matriz: " + i + " (use empresa, setor ou pessoa).");
      for (const auto& [u, nivel] : linha.items())
        if (!umDos(URGENCIAS, u) || !nivel.is_string() || !umDos(NIVEIS, nivel.get<std::string>()))
          invalidoCampo("matriz", "A matriz precisa de um nível de P1 a P4 para " + i + " × " + u +
                                      " (urgência parado, contorno ou esperar).");
    }
    // The loop above sees only the cells that were sent; this one finds those left out of the
    // nine. With just the empresa row filled, it stops at setor × parado.
    for (const auto& i : IMPACTOS)
      for (const auto& u : URGENCIAS)
        if (!m.contains(i) || !m[i].contains(u))
          invalidoCampo("matriz", "A matriz precisa de um nível de P1 a P4 para " + i + " × " + u + ".");
    booleano(v, "ajusteAteAceite", "ajusteAteAceite");
    booleano(v, "registrarAjuste", "registrarAjuste");
  }
}

}  // namespace servico
