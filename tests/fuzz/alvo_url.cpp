// Fuzz do analisador de URLs: nada pode quebrar, o href é ASCII visível e,
// relido, dá a mesma URL (a serialização é ponto fixo).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace {

[[noreturn]] void falhar(const char* motivo, std::string_view entrada, const std::string& href) {
  std::fprintf(stderr, "%s\nentrada: %.*s\nhref: %s\n", motivo, static_cast<int>(entrada.size()),
               entrada.data(), href.c_str());
  std::abort();
}

bool mesmos_campos(const marlune::url::Url& a, const marlune::url::Url& b) {
  return a.esquema == b.esquema && a.usuario == b.usuario && a.senha == b.senha && a.host == b.host &&
         a.porta == b.porta && a.caminho == b.caminho && a.query == b.query && a.fragmento == b.fragmento;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  std::string_view entrada(reinterpret_cast<const char*>(dados), tamanho);
  auto url = marlune::url::analisar(entrada);
  if (!url) return 0;

  std::string href = url->href();
  for (char c : href) {
    auto b = static_cast<unsigned char>(c);
    // Espaço só sobrevive em caminho opaco ("mailto:a b").
    if (b < 0x20 || b > 0x7E) falhar("href com byte fora do ASCII visível", entrada, href);
  }
  (void)url->origem();
  (void)url->porta_efetiva();

  auto relida = marlune::url::analisar(href);
  if (!relida) falhar("href não relê", entrada, href);
  if (relida->href() != href) falhar("href muda ao reler", entrada, relida->href());
  if (!mesmos_campos(*url, *relida)) falhar("campos mudam ao reler", entrada, href);
  return 0;
}
