// Limite de aninhamento para JSON de fora (respostas do serviço, mensagens da
// página): texto fundo demais nunca chega a um leitor ou escritor recursivo.
#pragma once

#include <cstddef>
#include <string_view>

namespace marlune {

inline constexpr std::size_t profundidade_maxima_json = 256;

// Conta colchetes e chaves fora de strings; não valida o resto do texto.
bool fundo_demais(std::string_view texto, std::size_t limite = profundidade_maxima_json);

}  // namespace marlune
