#include "comum/registro.hpp"

#include <cstdio>
#include <string>

namespace marlune {

void registrar_linha(std::string_view linha) {
  // Uma escrita só por linha: linhas de threads diferentes não se misturam.
  std::string texto(linha);
  texto += '\n';
  std::fwrite(texto.data(), 1, texto.size(), stderr);
  std::fflush(stderr);
}

}  // namespace marlune
