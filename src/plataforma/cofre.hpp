// O chaveiro do sistema: uma entrada (serviço = id do aplicativo, conta fixa)
// guardando o texto de Guardado. Sem arquivo de reserva em texto puro, nunca.
#pragma once

#include "comum/erro.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace marlune {

inline constexpr std::string_view conta_sessao = "marlune-sessao-v1";

class Cofre {
 public:
  virtual ~Cofre() = default;
  // nullopt: não há entrada. Chaveiro trancado ou ausente é falha, não "sem entrada".
  virtual Resultado<std::optional<std::string>> ler() = 0;
  virtual Resultado<void> gravar(const std::string& segredo) = 0;
  // Entrada ausente conta como apagada.
  virtual Resultado<void> apagar() = 0;
};

// Secret Service (libsecret) no Linux.
std::shared_ptr<Cofre> cofre_do_sistema(std::string servico);

}  // namespace marlune
