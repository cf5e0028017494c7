/*
 * Builds the default configuration that a space starts with, and the icons and colours on offer.
 * configPadrao produces a single section, which lets one section be reset without touching the
 * rest; configEspacoPadrao joins the sections with the general settings and the questions. The
 * defaults for "sla", "score" and "prioridade" also appear as literal JSON in the version 6 schema
 * script, so changing them here does not change what that migration writes.
 */
#include "dados/config_padrao.hpp"

#include <array>

namespace servico {

using json = nlohmann::json;

namespace {

// Parsed during static initialisation, where malformed JSON would throw before main. The "valor"
// strings are the form's own vocabulary: "equipe" and "atrapalha" here correspond to "setor" and
// "contorno" in the priority matrix, so a renamed answer also needs its translation updated.
const json PERGUNTAS = json::parse(R"({
  "impacto": {"pergunta": "Quem é afetado?", "opcoes": [
    {"valor": "eu", "rotulo": "Só eu", "ajuda": "o problema é só comigo"},
    {"valor": "equipe", "rotulo": "Minha equipe", "ajuda": "várias pessoas do setor"},
    {"valor": "empresa", "rotulo": "A empresa toda", "ajuda": "clientes ou vários setores"}]},
  "urgencia": {"pergunta": "O trabalho parou?", "opcoes": [
    {"valor": "espera", "rotulo": "Dá para esperar", "ajuda": "sigo trabalhando normalmente"},
    {"valor": "atrapalha", "rotulo": "Atrapalha, mas sigo", "ajuda": "tem um jeito de contornar"},
    {"valor": "parado", "rotulo": "Estou parado", "ajuda": "não consigo trabalhar"}]}
})");

}  // namespace

// Returns a newly built object each time. In "sla", minutes are working minutes: P1 resolves in
// 240, which is 4 hours, and P4 in 9600, which is 160 hours or 16 days of the default ten-hour
// calendar. The "prioridade" matrix yields a level name by impact and then urgency, and that name
// is the key into "niveis" under "sla", so the two sets of names must agree.
json configPadrao(const std::string& secao, bool vandro) {
  // Prazos em minutos úteis; a base de cada nível entra no score.
  if (secao == "sla")
    return {{"alertaPct", 75},
            {"metaSla", 90},
            {"pausa", {{"aguardando", true}, {"aprovacao", true}}},
            {"niveis",
             {{"P1", {{"primeiraRespostaMin", 30}, {"resolucaoMin", 240}, {"base", 100}}},
              {"P2", {{"primeiraRespostaMin", 60}, {"resolucaoMin", 960}, {"base", 60}}},
              {"P3", {{"primeiraRespostaMin", 240}, {"resolucaoMin", 2400}, {"base", 30}}},
              {"P4", {{"primeiraRespostaMin", 480}, {"resolucaoMin", 9600}, {"base", 10}}}}}};
  // prazoMax e idadePorDia são do serviço: saem para a tela explicar a fórmula, não mudam.
  if (secao == "score")
    return {{"pesoPrioridade", 1},   {"pesoPrazo", 1},   {"pesoIdade", 1},         {"estouro", 25},
            {"tetoIdade", 40},       {"bonusSolicitante", 5}, {"recalcularMinuto", true}, {"prazoMax", 50},
            {"idadePorDia", 4}};
  // No vocabulário das regras; o formulário responde eu/equipe e espera/atrapalha, traduzidos na leitura.
  if (secao == "prioridade")
    return {{"matriz",
             {{"empresa", {{"parado", "P1"}, {"contorno", "P2"}, {"esperar", "P3"}}},
              {"setor", {{"parado", "P2"}, {"contorno", "P3"}, {"esperar", "P3"}}},
              {"pessoa", {{"parado", "P3"}, {"contorno", "P3"}, {"esperar", "P4"}}}}},
            {"ajusteAteAceite", true},
            {"registrarAjuste", true}};
  // The nullptr endpoint is stored as an explicit JSON null, so the key exists even with no value
  // set; projetoId and projetoNome under "vandro" do the same.
  if (secao == "ia")
    return {{"ativa", true},
            {"modelo", "heuristica"},
            {"endpoint", nullptr},
            {"checkpoint", "multilingual"},
            {"perguntas", {{"tipo", true}, {"caminho", true}, {"parado", true}, {"duplicata", true}}},
            {"limiarAuto", 0.6},
            {"limiarSugerir", 0.3},
            {"limiarDuplicata", 0.4},
            {"autoAplicar", true},
            {"calibracao", "semanal"}};
  // revisaoManualAposHoras é do serviço: só aparece na tela.
  if (secao == "vandro")
    return {{"ordemGerenciada", false},
            {"ativo", vandro},
            {"usuarioIntegracaoNome", "Integração Marlune"},
            {"projetoId", nullptr},
            {"projetoNome", nullptr},
            {"eventos", {{"created", true}, {"updated", true}, {"deleted", true}, {"comment", true}}},
            {"reconciliacaoMin", 10},
            {"revisaoManualAposHoras", 24}};
  // Two independent parts: "canais" switches each channel on or off, and "matriz" says which roles
  // are told about each event.
  if (secao == "notificacoes") {
    json matriz = json::object();
    // evento → quem é avisado: solicitante, gestor, triador, atendente
    const std::pair<const char*, std::array<bool, 4>> linhas[] = {
        {"aberto", {true, true, true, false}},        {"triagem", {true, false, true, false}},
        {"fila", {true, false, false, true}},         {"atendimento", {true, false, false, true}},
        {"aguardando", {true, false, false, true}},   {"resolvido", {true, false, false, false}},
        {"sla", {false, true, true, true}}};
    // The positions in each array are fixed by this line: requester, manager, triager, attendant.
    // "sla", with {false, true, true, true}, therefore notifies everyone but the requester.
    // Reordering the columns means reordering the rows above too.
    for (const auto& [evento, v] : linhas)
      matriz[evento] = {{"solicitante", v[0]}, {"gestor", v[1]}, {"triador", v[2]}, {"atendente", v[3]}};
    return {{"canais", {{"email", true}, {"teams", false}, {"portal", true}}}, {"matriz", matriz}};
  }
  // An unknown section gives an empty object, not an error, so a misspelled name passes silently.
  return json::object();
}

json configEspacoPadrao(bool vandro) {
  // "espaco" and "perguntas" have their defaults here and not in configPadrao, which returns an
  // empty object for both names. json::array() is spelled out because empty braces would become
  // null instead of an empty list.
  json c = {{"espaco",
             {{"quemPodeAbrir", "todos"}, {"setoresPermitidos", json::array()}, {"setorId", nullptr},
              {"gestorVeSetor", true}, {"resolvidoFechaDias", 5}, {"permiteReabrir", true},
              {"confidencialPadrao", false}, {"criarTask", "depois_da_triagem"}}},
            {"perguntas", PERGUNTAS}};
  // Adding a name to RESTAURAVEIS puts it in new spaces through this loop, but it needs its own
  // branch in configPadrao to hold anything. The flag is passed to each call, though just the
  // "vandro" section uses it.
  for (const auto& s : RESTAURAVEIS) c[s] = configPadrao(s, vandro);
  return c;
}

const std::vector<std::string>& iconesTipo() {
  // Initialised once, on the first call, and kept for the life of the program, so callers can hold
  // the reference.
  static const std::vector<std::string> v = {
      "ph-key",      "ph-desktop",   "ph-laptop",  "ph-wifi-high",  "ph-warning", "ph-chart-line", "ph-download-simple",
      "ph-question", "ph-wrench",    "ph-armchair", "ph-coffee",    "ph-printer", "ph-phone",      "ph-envelope",
      "ph-lock",     "ph-users",     "ph-file-text", "ph-truck",    "ph-lightbulb", "ph-shopping-cart"};
  return v;
}

// As cores dos caminhos de exemplo estão todas aqui: nenhuma fica fora da paleta.
const std::vector<std::string>& coresCaminho() {
  // The last colour, #5f6b7a, is also the one the version 4 schema script gives the general triage
  // path it inserts; removing it would leave that path with a colour outside the palette.
  static const std::vector<std::string> v = {"#4f6d8f", "#3f7f8f", "#7a5f9a", "#8f6a3f", "#8f5a3f", "#5f8f4f",
                                             "#6b5c10", "#5f5f5f", "#3c5a49", "#6a3535", "#4a4f6b", "#5f6b7a"};
  return v;
}

}  // namespace servico
