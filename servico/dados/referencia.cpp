/*
 * Loads the reference tables from the database into one Referencia and answers lookups from
 * memory. carregar reads sectors before people, because people copy the sector name, and settles
 * each type's path and deadline only after paths, rules and policies are in. The other methods are
 * const and never touch the database. The pointers they return lead into the object's own
 * containers, so they hold only while that object lives and those entries stay in place. Lookups
 * by slug or email scan in id order, so the lowest id wins on duplicates.
 */
#include "dados/referencia.hpp"

#include "dados/config_padrao.hpp"

#include <algorithm>
#include <functional>

namespace servico {

// Returns a reference, either into config or to one shared empty object, so calls can be nested
// without null checks. The config passed in must outlive the result: a temporary would leave the
// reference dangling. A config that isn't an object also gives the empty section, because find
// then returns end().
const json& secaoConfig(const json& config, const char* nome) {
  static const json vazio = json::object();
  auto it = config.find(nome);
  return it != config.end() && it->is_object() ? *it : vazio;
}

namespace {

// Matched to NIVEIS by index: "P1" is "Urgente", "P4" is "Baixa". A level added there needs a
// label here at the same position.
const char* const ROTULOS[] = {"Urgente", "Alta", "Média", "Baixa"};

// Os prazos de cada nível: os guardados no espaço por cima dos padrões.
std::vector<Nivel> niveisDoEspaco(const json& config) {
  const json padrao = configPadrao("sla", true)["niveis"];
  const json& guardado = secaoConfig(secaoConfig(config, "sla"), "niveis");
  std::vector<Nivel> v;
  for (std::size_t i = 0; i < NIVEIS.size(); ++i) {
    const std::string& n = NIVEIS[i];
    // padrao is const, so this lookup can't create a missing key: the defaults must have an entry
    // for every level in NIVEIS.
    json x = padrao[n];
    // Only the stored keys replace defaults. A space that keeps just {"resolucaoMin": 90} for P2
    // gets 90 minutes there, while base and first response stay at the default.
    if (guardado.contains(n) && guardado[n].is_object()) x.update(guardado[n]);
    Nivel nv;
    nv.nivel = n;
    nv.rotulo = ROTULOS[i];
    nv.base = x.value("base", 0);
    nv.resolucaoMin = x.value("resolucaoMin", 60);
    nv.primeiraRespostaMin = x.value("primeiraRespostaMin", 30);
    // Derived from the minutes so the two can't disagree; 90 minutes become 1.5 hours, which
    // integer division would cut to 1.
    nv.resolucaoHoras = static_cast<double>(nv.resolucaoMin) / 60.0;
    v.push_back(nv);
  }
  return v;
}

}  // namespace

// Builds a fresh object from the whole database. Columns are read by position, so a change to a
// SELECT list must be matched in the indexes below it. Text columns holding JSON go through
// json::parse, which throws on malformed text and so ends the load.
Referencia Referencia::carregar(Banco& db) {
  Referencia r;
  {
    auto c = db.consulta("SELECT id, nome FROM setores");
    while (c.passo()) r.setores[c.inteiro(0)] = c.texto(1);
  }
  {
    auto c = db.consulta("SELECT id, email, nome, iniciais, cor, setor_id, ativo FROM pessoas");
    while (c.passo()) {
      // The values follow the field order of Pessoa, with an empty setorNome in the seventh place.
      // Reordering the struct's fields means reordering this list.
      Pessoa p{c.inteiro(0), c.texto(1), c.texto(2), c.texto(3), c.texto(4), c.inteiroOpc(5), "", c.inteiro(6) != 0};
      // The contains test matters: operator[] alone would add an empty sector for an unknown id.
      if (p.setorId && r.setores.contains(*p.setorId)) p.setorNome = r.setores[*p.setorId];
      r.pessoas[p.id] = p;
    }
  }
  {
    auto c = db.consulta("SELECT id, slug, nome, destino, config, calendario, labels, vandro_workspace_id FROM espacos");
    while (c.passo()) {
      Espaco e{c.inteiro(0), c.texto(1), c.texto(2), c.texto(3), json::parse(c.texto(4)), json::parse(c.texto(6)), {}, {}};
      // Column 5 is set here, apart from the initializer above, which takes columns 4 and 6 and
      // leaves the calendar and levels empty.
      e.calendario = Calendario::deJson(json::parse(c.texto(5)));
      // Needs e.config, already filled by the initializer.
      e.niveis = niveisDoEspaco(e.config);
      e.vandroWorkspaceId = c.textoOpc(7);
      r.espacos[e.id] = e;
    }
  }
  {
    auto c = db.consulta(
        "SELECT id, espaco_id, slug, nome, pai_id, cor, limite_wip, time_key, ativo, ordem, ordem_gerenciada, "
        "estado_entrada, labels, vandro_team_id, vandro_project_id, triagem_geral FROM caminhos ORDER BY ordem, id");
    while (c.passo()) {
      Caminho k;
      k.id = c.inteiro(0);
      k.espacoId = c.inteiro(1);
      k.slug = c.texto(2);
      k.nome = c.texto(3);
      k.paiId = c.inteiroOpc(4);
      k.cor = c.texto(5);
      k.limiteWip = c.inteiroOpc(6);
      k.timeKey = c.texto(7);
      k.ativo = c.inteiro(8) != 0;
      k.ordem = static_cast<int>(c.inteiro(9));
      k.ordemGerenciada = c.inteiro(10) != 0;
      k.estadoEntrada = c.texto(11);
      k.labels = json::parse(c.texto(12));
      k.vandroTeamId = c.textoOpc(13);
      k.vandroProjectId = c.textoOpc(14);
      k.triagemGeral = c.inteiro(15) != 0;
      r.caminhos[k.id] = k;
    }
    // A second pass, because a parent may be read after its child and the names need all paths
    // loaded.
    for (auto& [id, k] : r.caminhos) {
      std::string nome = k.nome;
      auto pai = k.paiId;
      while (pai && r.caminhos.contains(*pai)) {
        // Uses the parent's plain nome, since its nomeCompleto may not be built yet. With "Redes"
        // under "Infra" under "TI", the steps give "Infra › Redes", then "TI › Infra › Redes".
        // Inactive parents still appear in the name.
        nome = r.caminhos[*pai].nome + " › " + nome;
        pai = r.caminhos[*pai].paiId;
      }
      k.nomeCompleto = nome;
    }
  }
  {
    auto c = db.consulta(
        "SELECT id, espaco_id, slug, nome, descricao, icone, exige_aprovacao, confidencial, caminho_id, "
        "resolucao_min, campos, placeholders, ajuda, palavras, ordem, ativo, caminho_padrao_id, aceite_automatico, "
        "politica_sla_id, quem_pode_abrir, setores_permitidos FROM tipos ORDER BY ordem, id");
    while (c.passo()) {
      Tipo t;
      t.id = c.inteiro(0);
      t.espacoId = c.inteiro(1);
      t.slug = c.texto(2);
      t.nome = c.texto(3);
      t.descricao = c.texto(4);
      t.icone = c.texto(5);
      t.exigeAprovacao = c.inteiro(6) != 0;
      t.confidencial = c.inteiro(7) != 0;
      t.caminhoId = c.inteiro(8);
      t.resolucaoMin = c.inteiroOpc(9);
      t.campos = json::parse(c.texto(10));
      t.placeholders = json::parse(c.texto(11));
      t.ajuda = c.texto(12);
      t.palavras = c.texto(13);
      t.ordem = static_cast<int>(c.inteiro(14));
      t.ativo = c.inteiro(15) != 0;
      t.caminhoPadraoId = c.inteiroOpc(16);
      t.aceiteAutomatico = c.inteiro(17) != 0;
      t.politicaSlaId = c.inteiroOpc(18);
      t.quemPodeAbrir = c.texto(19);
      // Entries that aren't integers are dropped, not treated as errors.
      for (const auto& s : json::parse(c.texto(20)))
        if (s.is_number_integer()) t.setoresPermitidos.push_back(s.get<std::int64_t>());
      r.tipos[t.id] = t;
    }
  }
  {
    auto c = db.consulta(
        "SELECT id, espaco_id, ordem, fixa, quando, caminho_id, labels, prioridade_minima, prioridade_maxima, "
        "exige_aprovacao, aceite_automatico FROM regras ORDER BY espaco_id, fixa, ordem, id");
    while (c.passo()) {
      Regra g;
      g.id = c.inteiro(0);
      g.espacoId = c.inteiro(1);
      g.ordem = static_cast<int>(c.inteiro(2));
      g.fixa = c.inteiro(3) != 0;
      g.quando = json::parse(c.texto(4));
      g.caminhoId = c.inteiro(5);
      g.labels = json::parse(c.texto(6));
      g.prioridadeMinima = c.textoOpc(7);
      g.prioridadeMaxima = c.textoOpc(8);
      // A NULL column leaves the optional empty, which keeps "the rule says nothing" apart from an
      // explicit no. The same goes for the next line.
      if (auto v = c.inteiroOpc(9)) g.exigeAprovacao = *v != 0;
      if (auto v = c.inteiroOpc(10)) g.aceiteAutomatico = *v != 0;
      r.regras.push_back(std::move(g));
    }
  }
  {
    auto c = db.consulta("SELECT id, espaco_id, nome, resolucao_min FROM politicas_sla");
    while (c.passo()) r.politicas[c.inteiro(0)] = {c.inteiro(0), c.inteiro(1), c.texto(2), c.inteiroOpc(3)};
  }
  // O caminho e o prazo que valem para o tipo saem do padrão dele, da regra "senão" e da política.
  for (auto& [id, t] : r.tipos) {
    // The type's own default path wins if it was loaded, then the space's fixed rule. With
    // neither, the caminho_id read from the row stays.
    if (t.caminhoPadraoId && r.caminhos.contains(*t.caminhoPadraoId)) t.caminhoId = *t.caminhoPadraoId;
    else if (const Regra* f = r.regraFixa(t.espacoId)) t.caminhoId = f->caminhoId;
    // A policy without minutes doesn't erase the type's own deadline. With 240 in the type and 480
    // in the policy, the result is 480; with NULL in the policy, it stays 240.
    if (t.politicaSlaId && r.politicas.contains(*t.politicaSlaId) && r.politicas[*t.politicaSlaId].resolucaoMin)
      t.resolucaoMin = r.politicas[*t.politicaSlaId].resolucaoMin;
  }
  {
    auto c = db.consulta("SELECT pessoa_id, espaco_id, papel FROM papeis");
    while (c.passo()) r.papeis[{c.inteiro(0), c.inteiro(1)}] = c.texto(2);
  }
  {
    auto c = db.consulta("SELECT pessoa_id, setor_id FROM gestores");
    while (c.passo()) r.gestores[c.inteiro(0)].insert(c.inteiro(1));
  }
  return r;
}

const Pessoa* Referencia::pessoa(std::int64_t id) const {
  auto it = pessoas.find(id);
  return it == pessoas.end() ? nullptr : &it->second;
}
// Exact comparison, case included.
const Pessoa* Referencia::pessoaPorEmail(const std::string& email) const {
  for (const auto& [_, p] : pessoas)
    if (p.email == email) return &p;
  return nullptr;
}
const Espaco* Referencia::espacoPorSlug(const std::string& slug) const {
  for (const auto& [_, e] : espacos)
    if (e.slug == slug) return &e;
  return nullptr;
}
// The space with the lowest id, as the map is ordered by key. At least one space must be loaded
// before this is called.
const Espaco& Referencia::espacoPadrao() const { return espacos.begin()->second; }
const Caminho* Referencia::caminhoPorSlug(std::int64_t espacoId, const std::string& slug) const {
  for (const auto& [_, k] : caminhos)
    if (k.espacoId == espacoId && k.slug == slug) return &k;
  return nullptr;
}
const Tipo* Referencia::tipoPorSlug(std::int64_t espacoId, const std::string& slug) const {
  for (const auto& [_, t] : tipos)
    if (t.espacoId == espacoId && t.slug == slug) return &t;
  return nullptr;
}
std::string Referencia::papel(std::int64_t pessoa, std::int64_t espaco) const {
  auto it = papeis.find({pessoa, espaco});
  return it == papeis.end() ? std::string() : it->second;
}
bool Referencia::equipeEmAlgum(std::int64_t pessoa) const {
  for (const auto& [k, v] : papeis)
    if (k.first == pessoa && EQUIPE.contains(v)) return true;
  return false;
}
// A missing sector is never managed by anyone, so a request without one gives false.
bool Referencia::gestorDoSetor(std::int64_t pessoa, std::optional<std::int64_t> setor) const {
  if (!setor) return false;
  auto it = gestores.find(pessoa);
  return it != gestores.end() && it->second.contains(*setor);
}

Nivel Referencia::nivel(const Espaco& e, const std::string& chave) const {
  for (const auto& n : niveis(e))
    if (n.nivel == chave) return n;
  // An unknown key still gets a usable level: the key doubles as its label, with 40 hours (2400
  // minutes) to resolve and zero for base and first response.
  Nivel n;
  n.nivel = n.rotulo = chave;
  n.resolucaoHoras = 40;
  n.resolucaoMin = 40 * 60;
  return n;
}

json Referencia::refPessoa(const Pessoa& p, bool comSetor) const {
  json j = {{"id", p.id}, {"nome", p.nome}, {"iniciais", p.iniciais}, {"cor", p.cor}};
  // The key is left out, not sent empty, for a person with no sector name.
  if (comSetor && !p.setorNome.empty()) j["setor"] = p.setorNome;
  return j;
}
// Gives JSON null both for no id and for an id that isn't loaded, so callers needn't tell them
// apart.
json Referencia::refPessoa(std::optional<std::int64_t> id, bool comSetor) const {
  if (!id) return nullptr;
  const Pessoa* p = pessoa(*id);
  return p ? refPessoa(*p, comSetor) : json(nullptr);
}
json Referencia::caminhoJson(const Caminho& c) const {
  return {{"slug", c.slug}, {"nome", c.nome}, {"nomeCompleto", c.nomeCompleto}, {"cor", c.cor}, {"timeKey", c.timeKey}};
}

const Regra* Referencia::regraFixa(std::int64_t espacoId) const {
  for (const auto& g : regras)
    if (g.espacoId == espacoId && g.fixa) return &g;
  return nullptr;
}

// Depth-first list: each path is followed at once by its descendants, and siblings go by ordem.
std::vector<const Caminho*> Referencia::arvore(std::int64_t espacoId) const {
  std::vector<const Caminho*> ativos, v;
  for (const auto& [id, k] : caminhos)
    if (k.espacoId == espacoId && k.ativo) ativos.push_back(&k);
  // The map iterates by id, so the stable sort leaves paths with equal ordem in id order.
  std::stable_sort(ativos.begin(), ativos.end(), [](const Caminho* a, const Caminho* b) { return a->ordem < b->ordem; });
  // Um filho de caminho desativado sobe para a raiz: ninguém some da árvore.
  auto raiz = [&](const Caminho& k) {
    return !k.paiId || !caminhos.contains(*k.paiId) || !caminhos.at(*k.paiId).ativo;
  };
  std::function<void(std::optional<std::int64_t>)> descer = [&](std::optional<std::int64_t> pai) {
    for (const Caminho* k : ativos) {
      // Without a parent, this call picks the roots; with one, its direct children. If A is
      // active, its child B inactive and B's child C active, C is listed as a root.
      if (pai ? k->paiId != pai : !raiz(*k)) continue;
      v.push_back(k);
      descer(k->id);
    }
  };
  descer(std::nullopt);
  return v;
}

// The role in the space comes before sector management: an "atendente" who is also a manager is
// shown as "Atendente do espaço".
std::string papelRotulo(const std::string& papel, bool gestor) {
  if (papel == "admin") return "Triador e admin do espaço";
  if (papel == "triador") return "Triador do espaço";
  if (papel == "atendente") return "Atendente do espaço";
  return gestor ? "Gestor do setor" : "Solicitante";
}

}  // namespace servico
