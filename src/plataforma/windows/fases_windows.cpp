/*
 * Prints to stderr how many milliseconds after the creation of the process each named phase was
 * reached. It works only in debug builds with MARLUNE_FASES set to exactly "1". inicio decides
 * this once, on first use, and keeps the answer, so changing the variable later has no effect.
 */
#include "plataforma/fases.hpp"

#include <marlune/config.hpp>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace marlune::fases {
namespace {

// FILETIME conta intervalos de 100 ns desde 1601.
double ms_de(FILETIME t) {
  ULARGE_INTEGER v;
  v.LowPart = t.dwLowDateTime;
  v.HighPart = t.dwHighDateTime;
  // One millisecond is 10,000 units, so 25,000 units give 2.5.
  return static_cast<double>(v.QuadPart) / 10000.0;
}
double agora_ms() {
  FILETIME t;
  GetSystemTimePreciseAsFileTime(&t);
  return ms_de(t);
}
constexpr double de_1601_a_1970_ms = 11644473600000.0;

const std::optional<double>& inicio() {
  static const std::optional<double> valor = []() -> std::optional<double> {
    if constexpr (!config::debug) return std::nullopt;
    const char* pedido = std::getenv("MARLUNE_FASES");
    if (!pedido || std::string_view(pedido) != "1") return std::nullopt;
    FILETIME criacao, fim, nucleo, usuario;
    if (!GetProcessTimes(GetCurrentProcess(), &criacao, &fim, &nucleo, &usuario)) return std::nullopt;
    return ms_de(criacao);
  }();
  return valor;
}

}  // namespace

bool ligadas() { return inicio().has_value(); }

void marcar(std::string_view nome) {
  if (!ligadas()) return;
  std::fprintf(stderr, "[marlune] fase %.*s %.1f\n", static_cast<int>(nome.size()), nome.data(), agora_ms() - *inicio());
}

double inicio_na_epoca_ms() {
  // Zero means that the phases are off, not a moment in time.
  if (!ligadas()) return 0;
  return *inicio() - de_1601_a_1970_ms;
}

}  // namespace marlune::fases
