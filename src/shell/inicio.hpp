// A partida do programa: confere os endereços, monta o estado compartilhado,
// registra os comandos e abre a janela.
#pragma once

#include <string_view>

namespace marlune {

// Devolve o código de saída do processo. Os endereços são os do build; os
// testes da partida passam outros.
int iniciar(std::string_view url_api, std::string_view url_vandro);

}  // namespace marlune
