/*
 * Supplies the starting JSON configuration of a space, along with the icon and colour lists.
 * configPadrao answers for one section, and configEspacoPadrao builds the full document by calling
 * it for each name in RESTAURAVEIS and adding the general settings and form questions.
 */
#include "config_padrao.hpp"

namespace servico {

using json = nlohmann::json;

namespace {

// Parsed during static initialisation, so a syntax error in this text throws before main and ends
// the program. The "valor" strings are the same words used as keys in the priority matrix below;
// rename them together.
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

// Returns a fresh value on each call, so callers may change it freely. The vandro flag affects the
// "vandro" section alone, and an unknown name gives an empty object.
json configPadrao(const std::string& secao, bool vandro) {
  if (secao == "sla") return {{"alertaPct", 75}, {"metaSla", 90}};
  if (secao == "score") return {{"pesoPrioridade", 1}, {"pesoPrazo", 1}, {"pesoIdade", 1}, {"bonusSolicitante", 5}};
  // The matrix is keyed by impact, then urgency: "empresa" with "parado" gives P1, whose entry in
  // "niveis" sets a base of 100 and 4 hours to resolve. Each level named in the matrix needs an
  // entry there.
  if (secao == "prioridade")
    return {{"niveis",
             json::array({{{"nivel", "P1"}, {"rotulo", "Urgente"}, {"base", 100}, {"resolucaoHoras", 4}},
                          {{"nivel", "P2"}, {"rotulo", "Alta"}, {"base", 60}, {"resolucaoHoras", 16}},
                          {{"nivel", "P3"}, {"rotulo", "Média"}, {"base", 30}, {"resolucaoHoras", 40}},
                          {{"nivel", "P4"}, {"rotulo", "Baixa"}, {"base", 10}, {"resolucaoHoras", 160}}})},
            {"matriz",
             {{"empresa", {{"parado", "P1"}, {"atrapalha", "P2"}, {"espera", "P3"}}},
              {"equipe", {{"parado", "P2"}, {"atrapalha", "P3"}, {"espera", "P3"}}},
              {"eu", {{"parado", "P3"}, {"atrapalha", "P3"}, {"espera", "P4"}}}}}};
  if (secao == "ia") return {{"ativa", true}, {"limiarDuplicata", 0.4}};
  if (secao == "vandro") return {{"ordemGerenciada", false}, {"ativo", vandro}};
  if (secao == "notificacoes") return {{"canais", {{"app", true}, {"email", true}}}};
  return json::object();
}

json configEspacoPadrao(bool vandro) {
  json c = {{"espaco",
             {{"quemPodeAbrir", "todos"}, {"setoresPermitidos", json::array()}, {"setorId", nullptr},
              {"gestorVeSetor", true}, {"resolvidoFechaDias", 5}, {"permiteReabrir", true},
              {"confidencialPadrao", false}, {"criarTask", "depois_da_triagem"}}},
            {"perguntas", PERGUNTAS}};
  // The section name becomes the key in the document. A name without a branch in configPadrao
  // would be stored as an empty object.
  for (const auto& s : RESTAURAVEIS) c[s] = configPadrao(s, vandro);
  return c;
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid; coresCaminho works the same way.
const std::vector<std::string>& iconesTipo() {
  static const std::vector<std::string> v = {
      "ph-key",      "ph-desktop",   "ph-laptop",  "ph-wifi-high",  "ph-warning", "ph-chart-line", "ph-download-simple",
      "ph-question", "ph-wrench",    "ph-armchair", "ph-coffee",    "ph-printer", "ph-phone",      "ph-envelope",
      "ph-lock",     "ph-users",     "ph-file-text", "ph-truck",    "ph-lightbulb", "ph-shopping-cart"};
  return v;
}

// As cores dos caminhos de exemplo estão todas aqui: nenhuma fica fora da paleta.
const std::vector<std::string>& coresCaminho() {
  static const std::vector<std::string> v = {"#4f6d8f", "#3f7f8f", "#7a5f9a", "#8f6a3f", "#8f5a3f", "#5f8f4f",
                                             "#6b5c10", "#5f5f5f", "#3c5a49", "#6a3535", "#4a4f6b", "#5f6b7a"};
  return v;
}

}  // namespace servico
