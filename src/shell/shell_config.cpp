/*
 * Turns the embedded JSON text into a ShellConfig in one pass and looks windows up by their
 * rotulo; malformed JSON, a missing required key or a value of the wrong type gives a CONFIGURACAO
 * failure instead of a partly filled result.
 */
#include "shell/shell_config.hpp"

namespace marlune {

// The first match wins. The pointer aims into janelas, so it may dangle once that vector changes
// or the config is destroyed.
const JanelaConfig* ShellConfig::janela(std::string_view rotulo) const {
  for (const auto& j : janelas)
    if (j.rotulo == rotulo) return &j;
  return nullptr;
}

Resultado<ShellConfig> ler_shell_config(std::string_view texto) {
  // A configuração vem do próprio build; um erro aqui é defeito de empacotamento.
  try {
    auto j = nlohmann::ordered_json::parse(texto);
    ShellConfig c;
    for (const auto& e : j.at("janelas")) {
      JanelaConfig jc;
      jc.rotulo = e.at("rotulo").get<std::string>();
      jc.criar_pelo_shell = e.value("criarPeloShell", false);
      jc.conteudo = e.at("conteudo").get<std::string>();
      jc.titulo = e.at("titulo").get<std::string>();
      jc.largura = e.at("largura").get<int>();
      jc.altura = e.at("altura").get<int>();
      jc.largura_minima = e.at("larguraMinima").get<int>();
      jc.altura_minima = e.at("alturaMinima").get<int>();
      jc.cor_de_fundo = e.at("corDeFundo").get<std::string>();
      c.janelas.push_back(std::move(jc));
    }
    // ordered_json keeps the key order of the text, so the directives are joined in that order,
    // with "; " only between them.
    for (const auto& [diretiva, valor] : j.at("seguranca").at("csp").items()) {
      if (!c.csp.empty()) c.csp += "; ";
      c.csp += diretiva + " " + valor.get<std::string>();
    }
    c.janela_com_acesso = j.at("acesso").at("janela").get<std::string>();
    for (const auto& nome : j.at("acesso").at("comandos")) c.comandos.insert(nome.get<std::string>());
    return c;
  } catch (const nlohmann::json::exception& e) {
    return falha("CONFIGURACAO", std::string("configuração do shell inválida: ") + e.what());
  }
}

}  // namespace marlune
