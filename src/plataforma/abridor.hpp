// Abre um endereço no navegador padrão do sistema.
#pragma once

#include <string>

namespace marlune {

class Abridor {
 public:
  virtual ~Abridor() = default;
  // false quando o sistema não conseguiu abrir.
  virtual bool abrir(const std::string& endereco) = 0;
};

}  // namespace marlune
