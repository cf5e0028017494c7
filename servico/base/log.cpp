#include "base/log.hpp"

#include <iostream>
#include <mutex>

namespace servico {

std::string paraLog(std::string_view texto) {
  static const char* hex = "0123456789abcdef";
  std::string s;
  s.reserve(texto.size());
  auto escapar = [&](unsigned char b) {
    s += "\\x";
    s += hex[b >> 4];
    s += hex[b & 15];
  };
  for (std::size_t i = 0; i < texto.size();) {
    auto b = static_cast<unsigned char>(texto[i]);
    if (b < 0x20 || b == 0x7f) {
      escapar(b);
      ++i;
      continue;
    }
    if (b < 0x80) {
      s += static_cast<char>(b);
      ++i;
      continue;
    }
    // UTF-8 válido passa, menos os controles C1 (U+0080 a U+009F: o CSI U+009B também move o terminal).
    std::size_t n = b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
    bool valido = n > 0 && i + n <= texto.size();
    for (std::size_t k = 1; valido && k < n; ++k) valido = (static_cast<unsigned char>(texto[i + k]) & 0xc0) == 0x80;
    if (valido) {
      auto b1 = static_cast<unsigned char>(texto[i + 1]);
      if ((b == 0xe0 && b1 < 0xa0) || (b == 0xed && b1 > 0x9f) || (b == 0xf0 && b1 < 0x90) || (b == 0xf4 && b1 > 0x8f) ||
          (b == 0xc2 && b1 < 0xa0))
        valido = false;
    }
    // Formatação invisível e bidirecional (U+200B–200F, U+2028–202E, U+2066–2069) reordenaria ou
    // esconderia o texto da linha: sai escapada, byte a byte, como os controles.
    if (valido && b == 0xe2) {
      auto b1 = static_cast<unsigned char>(texto[i + 1]), b2 = static_cast<unsigned char>(texto[i + 2]);
      if ((b1 == 0x80 && ((b2 >= 0x8b && b2 <= 0x8f) || (b2 >= 0xa8 && b2 <= 0xae))) || (b1 == 0x81 && b2 >= 0xa6 && b2 <= 0xa9)) {
        for (std::size_t k = 0; k < n; ++k) escapar(static_cast<unsigned char>(texto[i + k]));
        i += n;
        continue;
      }
    }
    if (!valido) {
      escapar(b);
      ++i;
      continue;
    }
    s.append(texto.substr(i, n));
    i += n;
  }
  return s;
}

// O único lugar que escreve linhas de log: o que veio de fora (um e-mail, um caminho) sai sem
// caracteres de controle, que mexeriam no terminal ou forjariam linhas.
void log(const std::string& linha) {
  static std::mutex m;
  std::string limpa = paraLog(linha);
  std::lock_guard t(m);
  std::cout << "[servico] " << limpa << std::endl;
}

}  // namespace servico
