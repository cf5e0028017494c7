#include "plataforma/linux/sinais_gl.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace marlune {
namespace {

std::optional<std::string> variavel(const char* nome) {
  const char* v = std::getenv(nome);
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace

SinaisDoGl ler_sinais_do_gl() {
  namespace fs = std::filesystem;
  SinaisDoGl s;
  std::error_code erro;
  // Só olha nomes e links: abrir o nó ou subir um contexto GL custaria dezenas de ms na partida.
  for (fs::directory_iterator it("/dev/dri", erro), fim; !erro && it != fim; it.increment(erro)) {
    auto nome = it->path().filename().string();
    if (nome.rfind("renderD", 0) != 0) continue;
    std::error_code e;
    auto driver = fs::read_symlink(fs::path("/sys/class/drm") / nome / "device/driver", e);
    s.drivers.push_back(e ? std::string("desconhecido") : driver.filename().string());
  }
  s.libgl_always_software = variavel("LIBGL_ALWAYS_SOFTWARE");
  s.gallium_driver = variavel("GALLIUM_DRIVER");
  s.webkit_disable_dmabuf = variavel("WEBKIT_DISABLE_DMABUF_RENDERER");
  s.webkit_disable_compositing = variavel("WEBKIT_DISABLE_COMPOSITING_MODE");
  return s;
}

}  // namespace marlune
