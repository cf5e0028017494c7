// A configuração do shell embutida no build (src/shell.json): a janela, a
// política de conteúdo e a lista de acesso. Os ajustes da atualização são
// constantes do programa (atualizacao.hpp), num lugar só.
#pragma once

#include "comum/erro.hpp"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace marlune {

struct JanelaConfig {
  std::string rotulo;
  bool criar_pelo_shell = false;
  std::string conteudo;
  std::string titulo;
  int largura = 0, altura = 0;
  int largura_minima = 0, altura_minima = 0;
  std::string cor_de_fundo;  // #RRGGBB
};

struct ShellConfig {
  std::vector<JanelaConfig> janelas;
  std::string csp;  // o cabeçalho Content-Security-Policy, pronto
  std::string janela_com_acesso;
  std::set<std::string, std::less<>> comandos;

  const JanelaConfig* janela(std::string_view rotulo) const;
};

std::string_view shell_json();  // gerado no build
Resultado<ShellConfig> ler_shell_config(std::string_view texto);

}  // namespace marlune
