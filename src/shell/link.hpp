// A regra de abrir_link: só a origem do serviço e as páginas do Vandro
// (entrada e tarefas) saem para o navegador.
#pragma once

#include "rede/enderecos.hpp"
#include "comum/erro.hpp"

#include <string>
#include <string_view>

namespace marlune {

inline constexpr std::size_t link_tamanho_maximo = 2048;

// 1 a 12 letras ASCII ou dígitos, "-", 1 a 9 dígitos ASCII.
bool codigo_de_tarefa(std::string_view texto);

// O endereço normalizado, pronto para o navegador, ou LINK_NEGADO.
Resultado<std::string> conferir_link(std::string_view texto, const Enderecos& enderecos);

Erro link_negado();
Erro link_falhou();

}  // namespace marlune
