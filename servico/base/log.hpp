// Linhas do log do serviço: o que veio de fora sai sem bytes que mexam no terminal.
#pragma once

#include <string>
#include <string_view>

namespace servico {

// Uma linha no log; bytes de controle e UTF-8 inválido saem como \x1b.
void log(const std::string& linha);
std::string paraLog(std::string_view texto);

}  // namespace servico
