// Abridor de endereços pelo navegador padrão, via GIO (xdg).
#include "plataforma/abridor.hpp"
#include "plataforma/abridores.hpp"

#include <gio/gio.h>

namespace marlune {
namespace {

class AbridorGio final : public Abridor {
 public:
  bool abrir(const std::string& endereco) override {
    GError* erro = nullptr;
    gboolean ok = g_app_info_launch_default_for_uri(endereco.c_str(), nullptr, &erro);
    if (erro) g_error_free(erro);
    return ok;
  }
};

}  // namespace

std::shared_ptr<Abridor> criar_abridor_do_sistema() { return std::make_shared<AbridorGio>(); }

}  // namespace marlune
