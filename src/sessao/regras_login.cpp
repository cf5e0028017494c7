/*
 * Cleans and checks what the user typed before it is sent to the service. Both rules decode the
 * UTF-8 into code points first, so trimming recognizes Unicode spaces and lengths aren't distorted
 * by multi-byte characters. The result is the text to send, or a validation error with a message
 * ready to show.
 */
#include "sessao/regras_login.hpp"

#include "comum/utf16.hpp"
#include "plataforma/minuscula.hpp"

#include <optional>
#include <vector>

namespace marlune {

namespace {

Falha email_invalido() { return falha("VALIDATION_ERROR", "Digite um e-mail válido.", 400); }
Falha codigo_invalido() { return falha("VALIDATION_ERROR", "O código tem 6 números.", 400); }

bool espaco_unicode(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// UTF-8 estrito; nullopt em bytes inválidos (o texto veio de JSON, então não acontece).
std::optional<std::vector<char32_t>> decodificar(std::string_view s) {
  std::vector<char32_t> r;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length; 0 marks a byte that can't start one. For "ç" (C3
    // A7), C3 >> 5 is 6, so n is 2 and the bits join as (3 << 6) | 0x27 = 0xE7.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // Checking the end here lets the inner loop read s[i + k] without going past a truncated
    // sequence.
    if (n == 0 || i + n > s.size()) return std::nullopt;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t >> 6) != 2) return std::nullopt;
      c = (c << 6) | (t & 0x3F);
    }
    r.push_back(c);
    i += n;
  }
  return r;
}

void minuscula(char32_t c, std::string& saida) {
  if (c == 0x130) {  // İ: a única minúscula de dois pontos de código fora de contexto
    saida += "i\xCC\x87";
    return;
  }
  if (c < 0x80) {
    anexar_utf8((c >= 'A' && c <= 'Z') ? c + 32 : c, saida);
    return;
  }
  anexar_utf8(minuscula_unicode(c), saida);
}

}  // namespace

Resultado<std::string> normalizar_email(std::string_view email) {
  auto cps = decodificar(email);
  if (!cps) return email_invalido();
  std::size_t ini = 0, fim = cps->size();
  while (ini < fim && espaco_unicode((*cps)[ini])) ++ini;
  while (fim > ini && espaco_unicode((*cps)[fim - 1])) --fim;
  std::string r;
  for (std::size_t i = ini; i < fim; ++i) {
    // The ends are already trimmed, so a space found here is inside the address and rejects it.
    if (espaco_unicode((*cps)[i])) return email_invalido();
    minuscula((*cps)[i], r);
  }
  const auto arroba = r.find('@');
  // The limit counts UTF-8 bytes after lowercasing, not characters.
  if (r.size() > 254 || arroba == std::string::npos || arroba == 0) return email_invalido();
  if (r.find('.', arroba + 1) == std::string::npos || r[arroba + 1] == '.') return email_invalido();
  return r;
}

Resultado<std::string> conferir_codigo(std::string_view codigo) {
  auto cps = decodificar(codigo);
  if (!cps) return codigo_invalido();
  std::size_t ini = 0, fim = cps->size();
  while (ini < fim && espaco_unicode((*cps)[ini])) ++ini;
  while (fim > ini && espaco_unicode((*cps)[fim - 1])) --fim;
  // Counts code points between the trimmed ends: " 123456 " passes, "123 456" has seven and fails.
  if (fim - ini != 6) return codigo_invalido();
  std::string r;
  for (std::size_t i = ini; i < fim; ++i) {
    // Digits from other scripts are refused, which also makes the cast to char below lossless.
    if ((*cps)[i] < '0' || (*cps)[i] > '9') return codigo_invalido();
    r.push_back(static_cast<char>((*cps)[i]));
  }
  return r;
}

}  // namespace marlune
