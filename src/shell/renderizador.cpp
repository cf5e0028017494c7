/*
 * Chooses between GPU and software rendering from environment variables and kernel driver names.
 * The checks run in priority order and the first match wins: a manual WebKit choice, then
 * variables that force software GL, then the render nodes. Each result carries the reason as text.
 */
#include "shell/renderizador.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace marlune {
namespace {

// Como o Mesa lê LIBGL_ALWAYS_SOFTWARE: vazio, 0 ou false não ligam.
bool ligada(const std::optional<std::string>& v) {
  return v && !v->empty() && *v != "0" && *v != "false" && *v != "FALSE";
}

// Nós de renderização sem GPU atrás: o Mesa desenha na CPU mesmo com eles.
bool driver_sem_gpu(std::string_view driver) {
  constexpr std::array<std::string_view, 2> virtuais{"vgem", "vkms"};
  return std::find(virtuais.begin(), virtuais.end(), driver) != virtuais.end();
}

Renderizacao em_software(std::string motivo) { return {true, true, std::move(motivo)}; }
Renderizacao com_gpu(std::string motivo) { return {false, false, std::move(motivo)}; }

}  // namespace

Renderizacao escolher_renderizacao(const SinaisDoGl& s) {
  // Presence alone counts here, whatever the value, unlike LIBGL_ALWAYS_SOFTWARE, which goes
  // through ligada.
  if (s.webkit_disable_dmabuf || s.webkit_disable_compositing)
    return {false, false, "escolhido à mão pelas variáveis do WebKit"};
  if (ligada(s.libgl_always_software)) return em_software("GL em software (LIBGL_ALWAYS_SOFTWARE)");
  if (s.gallium_driver && (*s.gallium_driver == "llvmpipe" || *s.gallium_driver == "softpipe"))
    return em_software("GL em software (GALLIUM_DRIVER=" + *s.gallium_driver + ")");
  // One real driver is enough: with "vgem" and "i915" the search skips the first and reports "GPU
  // (i915)".
  auto gpu = std::find_if(s.drivers.begin(), s.drivers.end(), [](const std::string& d) { return !driver_sem_gpu(d); });
  if (gpu != s.drivers.end()) return com_gpu("GPU (" + *gpu + ")");
  if (s.drivers.empty()) return em_software("GL em software (nenhum nó de renderização)");
  // Reached only when every listed driver is virtual; the reason names just the first.
  return em_software("GL em software (só " + s.drivers.front() + ")");
}

}  // namespace marlune
