// Chave pública e assinatura minisign, e o pacote .tar.gz, como chegam de fora.
#include "atualizacao/minisign.hpp"
#include "atualizacao/pacote.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace {
// A chave das sementes: com o id igual, a verificação vai até o Ed25519.
constexpr std::string_view CHAVE = "RWS61bo2UnLFfzldrtkdoWQnuyK4d8XeWs808C3C3+x1zv7mrt/eYkeG";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
  (void)marlune::minisign::ler_chave_publica(texto);
  static const auto chave = marlune::minisign::ler_chave_publica(CHAVE);
  if (!chave) __builtin_trap();
  // A primeira linha vazia separa a assinatura do conteúdo assinado.
  auto corte = texto.find("\n\n");
  auto assinatura = marlune::minisign::ler_assinatura(texto.substr(0, corte));
  if (assinatura) {
    auto resto = corte == std::string_view::npos ? std::string_view{} : texto.substr(corte + 2);
    (void)marlune::minisign::verificar(*chave, *assinatura,
                                       std::span(reinterpret_cast<const std::uint8_t*>(resto.data()), resto.size()));
  }
  (void)marlune::executavel_do_pacote(std::span(dados, tamanho));
  return 0;
}
