// A geometria da janela principal entre uma partida e outra, no arquivo de
// estado janela.json. Qualquer defeito do arquivo vira uma linha no registro
// e o tamanho padrão: a janela abre sempre.
#pragma once

#include "shell/geometria.hpp"

#include <optional>

namespace marlune {

std::optional<GeometriaSalva> carregar_geometria_salva();
void guardar_geometria_salva(const GeometriaSalva& g);

}  // namespace marlune
