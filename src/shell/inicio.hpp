// A partida do programa: confere os endereços, monta o estado compartilhado,
// registra os comandos e abre a janela.
#pragma once

namespace marlune {

// Devolve o código de saída do processo.
int iniciar();

}  // namespace marlune
