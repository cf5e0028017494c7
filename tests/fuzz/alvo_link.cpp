// Nenhuma entrada derruba a regra, e o que ela admite obedece às suas garantias.
#include "rede/enderecos.hpp"
#include "shell/link.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Built once and shared by later runs. One address uses the default https port and the other an
// explicit 8444, so the checks below can tell a wrong port from a wrong host.
const marlune::Enderecos& enderecos() {
  static const marlune::Enderecos e{*marlune::conferir_endereco_base("https://marlune.empresa.example/"),
                                     *marlune::conferir_endereco_base("https://vandro.empresa.example:8444/"),
                                     "https://marlune.empresa.example"};
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);

  // An accepted base is a bare https root: a host, the path "/", and no user, query or fragment.
  if (auto base = marlune::conferir_endereco_base(texto)) {
    if (base->esquema != "https" || base->caminho != "/" || base->query || base->fragmento ||
        !base->usuario.empty() || !base->host || base->host->empty())
      std::abort();
  }

  auto r = marlune::conferir_link(texto, enderecos());
  if (r) {
    // The size and character limits are checked on the raw input, not on the normalised result.
    if (texto.size() > marlune::link_tamanho_maximo) std::abort();
    for (unsigned char c : texto)
      if (c <= 0x20 || c == 0x7F) std::abort();
    // O que sai para o navegador é estável e continua admitido.
    auto de_novo = marlune::conferir_link(*r, enderecos());
    // Feeding the result back must return it unchanged. The size test comes first because a result
    // above the limit would be refused as input, which says nothing about stability.
    if (r->size() <= marlune::link_tamanho_maximo && (!de_novo || *de_novo != *r)) std::abort();
    auto u = marlune::url::analisar(*r);
    if (!u || !u->usuario.empty() || !u->senha.empty()) std::abort();
    // Comparing with an optional makes a missing host simply unequal, with no dereference. The
    // second address also forbids a query, while the first allows one.
    bool api = u->host == std::optional<std::string>("marlune.empresa.example") && u->esquema == "https" &&
               u->porta_efetiva() == 443;
    bool vandro = u->host == std::optional<std::string>("vandro.empresa.example") && u->esquema == "https" &&
                  u->porta_efetiva() == 8444 && !u->query;
    if (!api && !vandro) std::abort();
  }
  return 0;
}
