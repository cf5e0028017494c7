// O registro do programa: linhas que começam com "[marlune] ". Vão para a
// saída de erro; no Windows, onde um programa de janela não tem console,
// vão também para um arquivo do usuário.
#pragma once

#include <string_view>

namespace marlune {

// A linha inteira, já com o prefixo; o fim de linha é daqui. Pode ser
// chamada de qualquer thread.
void registrar_linha(std::string_view linha);

}  // namespace marlune
