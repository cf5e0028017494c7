/*
 * Writes phases to stderr as milliseconds since the process began, in debug builds run with
 * MARLUNE_FASES=1. inicio() decides once whether this is on and holds the start time; marcar and
 * inicio_na_epoca_ms measure from it, and when it is off they print nothing and return 0.
 */
#include "plataforma/fases.hpp"

#include <marlune/config.hpp>

#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace marlune::fases {
namespace {

double ms_no_relogio(clockid_t relogio) {
  timespec t{};
  clock_gettime(relogio, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// O kernel guarda o início em tiques desde o boot (22º campo de /proc/self/stat).
std::optional<double> inicio_desde_o_boot_ms() {
  std::ifstream arquivo("/proc/self/stat");
  std::string texto((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
  // The process name sits in parentheses and may itself contain spaces or ')', so counting starts
  // after the last one.
  auto fim_do_nome = texto.rfind(')');
  if (fim_do_nome == std::string::npos) return std::nullopt;
  std::istringstream campos(texto.substr(fim_do_nome + 1));
  std::string campo;
  // Field 3 comes first after the name, so the loop ends with field 22 in campo.
  for (int n = 3; n <= 22; ++n)
    if (!(campos >> campo)) return std::nullopt;
  unsigned long long tiques = 0;
  auto [fim, erro] = std::from_chars(campo.data(), campo.data() + campo.size(), tiques);
  long tiques_por_s = sysconf(_SC_CLK_TCK);
  if (erro != std::errc{} || fim != campo.data() + campo.size() || tiques_por_s <= 0) return std::nullopt;
  // With 100 ticks per second, 250 ticks give 2500 ms.
  return static_cast<double>(tiques) * 1000.0 / static_cast<double>(tiques_por_s);
}

// nullopt quando desligadas.
const std::optional<double>& inicio() {
  static const std::optional<double> valor = []() -> std::optional<double> {
    if constexpr (!config::debug) return std::nullopt;
    const char* pedido = std::getenv("MARLUNE_FASES");
    if (!pedido || std::string_view(pedido) != "1") return std::nullopt;
    return inicio_desde_o_boot_ms();
  }();
  return valor;
}

}  // namespace

bool ligadas() { return inicio().has_value(); }

void marcar(std::string_view nome) {
  if (!ligadas()) return;
  // CLOCK_BOOTTIME counts from boot, suspend included, like the start tick, so the difference is
  // the process's age.
  std::fprintf(stderr, "[marlune] fase %.*s %.1f\n", static_cast<int>(nome.size()), nome.data(),
               ms_no_relogio(CLOCK_BOOTTIME) - *inicio());
}

// Wall-clock time minus the process's age: at 1000000 with an age of 300 it returns 999700.
double inicio_na_epoca_ms() {
  if (!ligadas()) return 0;
  return ms_no_relogio(CLOCK_REALTIME) - (ms_no_relogio(CLOCK_BOOTTIME) - *inicio());
}

}  // namespace marlune::fases
