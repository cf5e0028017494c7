// A geometria guardada numa janela Win32: os monitores de agora, aplicar antes
// de mostrar e ler ao fechar. Tudo em pixels da tela, com a moldura.
#pragma once

#include "shell/geometria.hpp"

#include <windows.h>

#include <optional>
#include <vector>

namespace marlune::windows {

// As áreas de trabalho (sem a barra de tarefas), a do monitor principal primeiro.
std::vector<Retangulo> areas_de_trabalho();

// O tamanho da janela com moldura para uma área do cliente em pixels lógicos, no DPI dado.
Tamanho tamanho_com_moldura(Tamanho cliente, DWORD estilo, UINT dpi);

// Põe a janela, ainda escondida, no retângulo; devolve o comando para o
// ShowWindow (maximizada ou normal). Desmaximizar depois volta ao retângulo.
int aplicar_geometria(HWND janela, const Posicionamento& p);

// A janela normal (mesmo com ela maximizada ou minimizada) e se ela volta maximizada.
std::optional<GeometriaSalva> ler_geometria_da_janela(HWND janela);

}  // namespace marlune::windows
