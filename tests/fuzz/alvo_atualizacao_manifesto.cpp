// Manifesto de atualização e versões semânticas vindos da rede.
#include "atualizacao/manifesto.hpp"
#include "atualizacao/versao_semantica.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
  auto r = marlune::lancamento_mais_novo(texto, "linux-x86_64", "0.2.1");
  if (r && *r) {
    // Só sai lançamento com versão legível, maior que a atual, url e assinatura.
    auto v = marlune::ler_versao((*r)->versao);
    if (!v || !(*v > *marlune::ler_versao("0.2.1")) || (*r)->url.empty() || (*r)->assinatura.empty()) __builtin_trap();
  }
  auto a = marlune::ler_versao(texto);
  auto b = marlune::ler_versao("1.0.0-rc.1");
  if (a && b) {
    // A ordem tem que ser antissimétrica.
    if ((*a < *b) != (*b > *a)) __builtin_trap();
    if (!(*a == *a)) __builtin_trap();
  }
  return 0;
}
