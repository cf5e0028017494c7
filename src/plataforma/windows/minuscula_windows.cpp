#include "plataforma/minuscula.hpp"

#include <windows.h>

namespace marlune {

// A tabela do Windows, pelo locale invariante (sem regras de idioma, como o "i" turco).
char32_t minuscula_unicode(char32_t c) {
  wchar_t entrada[2];
  int n = 1;
  if (c >= 0x10000) {
    const char32_t v = c - 0x10000;
    entrada[0] = static_cast<wchar_t>(0xD800 + (v >> 10));
    entrada[1] = static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
    n = 2;
  } else {
    entrada[0] = static_cast<wchar_t>(c);
  }
  wchar_t saida[4] = {};
  const int m = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, entrada, n, saida, 4, nullptr, nullptr, 0);
  if (m == 1 && (saida[0] < 0xD800 || saida[0] > 0xDFFF)) return saida[0];
  if (m == 2 && saida[0] >= 0xD800 && saida[0] <= 0xDBFF && saida[1] >= 0xDC00 && saida[1] <= 0xDFFF)
    return 0x10000 + ((static_cast<char32_t>(saida[0]) - 0xD800) << 10) + (static_cast<char32_t>(saida[1]) - 0xDC00);
  return c;
}

}  // namespace marlune
