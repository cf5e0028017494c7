#include "plataforma/minuscula.hpp"

#include <cwctype>
#include <locale.h>

namespace marlune {
namespace {

// A tabela da glibc (C.UTF-8).
locale_t locale_utf8() {
  static const locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return l;
}

}  // namespace

char32_t minuscula_unicode(char32_t c) {
  const locale_t l = locale_utf8();
  return l ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), l)) : c;
}

}  // namespace marlune
