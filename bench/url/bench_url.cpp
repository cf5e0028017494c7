// Vazão do analisador de URLs em endereços típicos do aplicativo e em casos
// que exercitam IDNA, IPv6 e segmentos de ponto. Imprime ns por análise.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "url/url.hpp"

// Parses each group of URLs 200000 times in a row and prints the mean time per parse, so one slow
// address is averaged with the rest of its group.
int main() {
  const std::vector<std::pair<const char*, std::vector<std::string>>> grupos = {
      {"típicos", {"https://api.example.com/", "https://vandro.example.com/issue/OPS-12",
                   "marlune://localhost/index.html", "https://api.example.com/v1/pedidos?pagina=2&ordem=desc#topo"}},
      {"ipv4/ipv6", {"http://0x7f.1/", "https://[2001:db8::1]:8443/x", "http://[::ffff:192.168.0.1]/"}},
      {"pontos e %", {"https://h/a/./b/../%2e%2E/c/d e/ü?q=1 2#f g", "https://h/" + std::string(2000, 'a')}},
      {"idna", {"https://ÉXAMPLE.com/", "https://bücher.de/", "https://xn--bcher-kva.de/", "https://例え.テスト/"}},
  };
  constexpr int kRodadas = 200000;
  for (const auto& [nome, urls] : grupos) {
    std::size_t validas = 0;
    auto ini = std::chrono::steady_clock::now();
    for (int i = 0; i < kRodadas; ++i)
      for (const auto& u : urls) validas += marlune::url::analisar(u).has_value();
    auto fim = std::chrono::steady_clock::now();
    // Four URLs make 800000 parses; if they take 0.4 s in total, the result is 500 ns.
    double ns = std::chrono::duration<double, std::nano>(fim - ini).count() /
                (static_cast<double>(kRodadas) * static_cast<double>(urls.size()));
    // Dividing by the rounds turns the running sum back into URLs accepted per round: 800000 /
    // 200000 = 4. Printing it also keeps the parse results in use.
    std::printf("%-12s %8.0f ns/análise (%zu válidas)\n", nome, ns, validas / kRodadas);
  }
}
