// As regras de e-mail e de código dos comandos de login.
#pragma once

#include "comum/erro.hpp"

#include <string>
#include <string_view>

namespace marlune {

// Sem espaços Unicode nas pontas, em minúsculas Unicode; devolve o endereço a enviar.
Resultado<std::string> normalizar_email(std::string_view email);

// Seis dígitos ASCII depois de tirar os espaços das pontas.
Resultado<std::string> conferir_codigo(std::string_view codigo);

}  // namespace marlune
