// Tabelas de referência (pessoas, setores, espaços, caminhos, tipos) lidas uma vez e mantidas em memória.
#pragma once

#include "base/banco.hpp"
#include "base/tempo.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace servico {

using json = nlohmann::json;

// Most urgent first. Labels are matched to this order by index, and a matrix cell counts only if
// its value is listed here.
inline const std::vector<std::string> NIVEIS = {"P1", "P2", "P3", "P4"};
// Uma seção da configuração de um espaço; vazia quando falta ou não é um objeto.
const json& secaoConfig(const json& config, const char* nome);

struct Pessoa {
  std::int64_t id = 0;
  std::string email, nome, iniciais, cor;
  std::optional<std::int64_t> setorId;
  // Copied from the sector when loading; empty if the person has none or it wasn't found. Renaming
  // a sector in memory doesn't update it.
  std::string setorNome;
  bool ativo = true;
};

// One priority level with its deadlines as they hold for a space, defaults already merged in.
struct Nivel {
  std::string nivel, rotulo;
  int base = 0;
  // The same deadline as resolucaoMin, in hours; whoever changes one must change the other.
  double resolucaoHoras = 0;
  std::int64_t resolucaoMin = 0, primeiraRespostaMin = 0;
};

struct Espaco {
  std::int64_t id = 0;
  std::string slug, nome, destino;
  json config, labels;
  Calendario calendario;
  // Computed from config at load time, in the order of NIVEIS. Editing config afterwards doesn't
  // refresh it.
  std::vector<Nivel> niveis;
  std::optional<std::string> vandroWorkspaceId{};
};

struct Caminho {
  std::int64_t id = 0, espacoId = 0;
  // nomeCompleto isn't a column: it joins the names from the topmost loaded ancestor down to this
  // path.
  std::string slug, nome, nomeCompleto, cor;
  // An empty paiId marks a root.
  std::optional<std::int64_t> paiId, limiteWip;
  std::string timeKey;
  bool ativo = true, ordemGerenciada = false, triagemGeral = false;
  int ordem = 0;
  std::string estadoEntrada = "triage";
  json labels = json::array();
  std::optional<std::string> vandroTeamId, vandroProjectId;
};

struct Tipo {
  // caminhoId: para onde o tipo vai quando nenhuma regra decide (o padrão dele, senão o da regra "senão").
  std::int64_t id = 0, espacoId = 0, caminhoId = 0;
  // Kept beside the values they decide: caminhoPadraoId feeds caminhoId, and politicaSlaId may
  // replace resolucaoMin.
  std::optional<std::int64_t> caminhoPadraoId, politicaSlaId;
  std::string slug, nome, descricao, icone, ajuda, palavras;
  bool exigeAprovacao = false, confidencial = false, ativo = true, aceiteAutomatico = false;
  // After loading, this already includes the policy's deadline; empty means neither the type nor
  // its policy sets one.
  std::optional<std::int64_t> resolucaoMin;
  json campos, placeholders;
  int ordem = 0;
  std::string quemPodeAbrir = "todos";
  std::vector<std::int64_t> setoresPermitidos;
};

struct Regra {
  std::int64_t id = 0, espacoId = 0, caminhoId = 0;
  int ordem = 0;
  // Marks the space's fallback rule, whose path serves types without a usable default of their
  // own.
  bool fixa = false;
  json quando, labels;
  std::optional<std::string> prioridadeMinima, prioridadeMaxima;
  // Three states: empty when the rule doesn't decide, otherwise an explicit yes or no.
  std::optional<bool> exigeAprovacao, aceiteAutomatico;
};

struct PoliticaSla {
  std::int64_t id = 0, espacoId = 0;
  std::string nome;
  // Empty means the policy sets no deadline, and the type keeps its own.
  std::optional<std::int64_t> resolucaoMin;
};

// The roles that count as staff; any other role, or none, fails the equipe checks.
inline const std::set<std::string> EQUIPE = {"admin", "triador", "atendente"};

// An in-memory snapshot: database changes made after carregar show up only in a newly loaded
// object.
struct Referencia {
  std::map<std::int64_t, std::string> setores;
  std::map<std::int64_t, Pessoa> pessoas;
  std::map<std::int64_t, Espaco> espacos;
  std::map<std::int64_t, Caminho> caminhos;
  std::map<std::int64_t, Tipo> tipos;
  std::vector<Regra> regras;  // por espaço e ordem; a fixa por último
  std::map<std::int64_t, PoliticaSla> politicas;
  std::map<std::pair<std::int64_t, std::int64_t>, std::string> papeis;  // (pessoa, espaço) → papel
  std::map<std::int64_t, std::set<std::int64_t>> gestores;              // pessoa → setores

  static Referencia carregar(Banco& db);

  const Pessoa* pessoa(std::int64_t id) const;
  const Pessoa* pessoaPorEmail(const std::string& email) const;
  const Espaco* espacoPorSlug(const std::string& slug) const;
  const Espaco& espacoPadrao() const;  // o espaço de trabalho de quem entra
  const Caminho* caminhoPorSlug(std::int64_t espacoId, const std::string& slug) const;
  const Tipo* tipoPorSlug(std::int64_t espacoId, const std::string& slug) const;
  std::string papel(std::int64_t pessoa, std::int64_t espaco) const;  // "" quando não tem
  // Staff in this one space; a person without a role there gives "", which isn't in EQUIPE.
  bool equipe(std::int64_t pessoa, std::int64_t espaco) const { return EQUIPE.contains(papel(pessoa, espaco)); }
  bool equipeEmAlgum(std::int64_t pessoa) const;
  bool gestorDoSetor(std::int64_t pessoa, std::optional<std::int64_t> setor) const;
  const std::vector<Nivel>& niveis(const Espaco& e) const { return e.niveis; }
  // Returns a copy, not a reference, because an unknown key yields a level built on the spot.
  Nivel nivel(const Espaco& e, const std::string& chave) const;

  json refPessoa(const Pessoa& p, bool comSetor = true) const;
  json refPessoa(std::optional<std::int64_t> id, bool comSetor = true) const;
  json caminhoJson(const Caminho& c) const;
  // nullptr when the space has no fixed rule, so test before use.
  const Regra* regraFixa(std::int64_t espacoId) const;
  std::vector<const Caminho*> arvore(std::int64_t espacoId) const;  // ativos, pais antes dos filhos
};

std::string papelRotulo(const std::string& papel, bool gestor);

}  // namespace servico
