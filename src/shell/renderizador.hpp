#pragma once

#include <optional>
#include <string>
#include <vector>

namespace marlune {

// O que o shell vê da máquina antes de abrir a janela: o driver do kernel de cada
// nó de renderização (/dev/dri/renderD*) e as variáveis que mudam a escolha.
struct SinaisDoGl {
  std::vector<std::string> drivers{};
  std::optional<std::string> libgl_always_software{};
  std::optional<std::string> gallium_driver{};
  // Quem já escolheu o renderizador do WebKit à mão é obedecido (também é a saída
  // quando a detecção erra: WEBKIT_DISABLE_DMABUF_RENDERER=0 volta ao padrão).
  std::optional<std::string> webkit_disable_dmabuf{};
  std::optional<std::string> webkit_disable_compositing{};
};

struct Renderizacao {
  bool gl_em_software = false;
  // O caminho barato: o renderizador por DMABUF desligado antes do contexto web.
  bool desligar_dmabuf = false;
  std::string motivo;  // para a linha de partida
};

Renderizacao escolher_renderizacao(const SinaisDoGl& sinais);

}  // namespace marlune
