#include "shell/renderizador.hpp"

#include <gtest/gtest.h>

namespace marlune {
namespace {

struct CasoRenderizador {
  const char* nome;
  SinaisDoGl sinais;
  bool software;
  bool desligar_dmabuf;
};

TEST(Renderizador, EscolhaPeloQueAMaquinaTem) {
  const CasoRenderizador casos[] = {
      {"GPU da Intel", {.drivers = {"i915"}}, false, false},
      {"GPU e nó virtual", {.drivers = {"vgem", "amdgpu"}}, false, false},
      {"sem nó de renderização (Xvfb, área remota)", {}, true, true},
      {"só nós virtuais", {.drivers = {"vkms", "vgem"}}, true, true},
      {"Mesa forçado em software", {.drivers = {"i915"}, .libgl_always_software = "1"}, true, true},
      {"LIBGL_ALWAYS_SOFTWARE desligada", {.drivers = {"i915"}, .libgl_always_software = "0"}, false, false},
      {"LIBGL_ALWAYS_SOFTWARE vazia", {.drivers = {"i915"}, .libgl_always_software = ""}, false, false},
      {"llvmpipe pedido", {.drivers = {"i915"}, .gallium_driver = "llvmpipe"}, true, true},
      {"softpipe pedido", {.drivers = {"nouveau"}, .gallium_driver = "softpipe"}, true, true},
      {"outro driver gallium", {.drivers = {"nouveau"}, .gallium_driver = "zink"}, false, false},
      {"escolha à mão do DMABUF, com GPU", {.drivers = {"i915"}, .webkit_disable_dmabuf = "1"}, false, false},
      {"escolha à mão da composição", {.webkit_disable_compositing = "1"}, false, false},
      {"escolha à mão pelo DMABUF ligado, sem GPU", {.webkit_disable_dmabuf = "0"}, false, false},
      {"driver ilegível conta como GPU", {.drivers = {"desconhecido"}}, false, false},
  };
  for (const auto& c : casos) {
    auto r = escolher_renderizacao(c.sinais);
    EXPECT_EQ(r.gl_em_software, c.software) << c.nome;
    EXPECT_EQ(r.desligar_dmabuf, c.desligar_dmabuf) << c.nome;
    EXPECT_FALSE(r.motivo.empty()) << c.nome;
  }
}

}  // namespace
}  // namespace marlune
