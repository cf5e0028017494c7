/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, and gives up on the whole text
 * at the first malformed sequence.
 */
#include "comum/utf16.hpp"

#include <cstdint>

namespace marlune {

std::optional<std::u16string> utf8_para_utf16(std::string_view texto) {
  std::u16string saida;
  saida.reserve(texto.size());
  std::size_t i = 0;
  while (i < texto.size()) {
    const auto b0 = static_cast<unsigned char>(texto[i]);
    std::uint32_t ponto = 0;
    std::size_t n = 0;
    // The smallest value that needs this sequence length. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    std::uint32_t minimo = 0;
    if (b0 < 0x80) {
      ponto = b0;
      n = 1;
    } else if ((b0 & 0xE0) == 0xC0) {
      ponto = b0 & 0x1Fu, n = 2, minimo = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      ponto = b0 & 0x0Fu, n = 3, minimo = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      ponto = b0 & 0x07u, n = 4, minimo = 0x10000;
    } else {
      return std::nullopt;
    }
    // Checked before the continuation bytes are read, so a sequence cut off at the end never reads
    // past the text.
    if (i + n > texto.size()) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(texto[i + k]);
      if ((b & 0xC0) != 0x80) return std::nullopt;
      ponto = (ponto << 6) | (b & 0x3Fu);
    }
    // Formas longas demais, substitutos codificados e além de U+10FFFF não são UTF-8.
    if (n > 1 && ponto < minimo) return std::nullopt;
    if ((ponto >= 0xD800 && ponto <= 0xDFFF) || ponto > 0x10FFFF) return std::nullopt;
    if (ponto >= 0x10000) {
      // Twenty bits remain and are split into two halves of ten: U+1F600 leaves 0xF600, which
      // gives D83D and DE00.
      ponto -= 0x10000;
      saida.push_back(static_cast<char16_t>(0xD800 + (ponto >> 10)));
      saida.push_back(static_cast<char16_t>(0xDC00 + (ponto & 0x3FF)));
    } else {
      saida.push_back(static_cast<char16_t>(ponto));
    }
    i += n;
  }
  return saida;
}

// The caller must pass a valid code point, as nothing is checked here. Each continuation byte
// carries six bits: U+20AC becomes E2 82 AC.
void anexar_utf8(char32_t ponto, std::string& saida) {
  if (ponto < 0x80) {
    saida.push_back(static_cast<char>(ponto));
  } else if (ponto < 0x800) {
    saida.push_back(static_cast<char>(0xC0 | (ponto >> 6)));
    saida.push_back(static_cast<char>(0x80 | (ponto & 0x3F)));
  } else if (ponto < 0x10000) {
    saida.push_back(static_cast<char>(0xE0 | (ponto >> 12)));
    saida.push_back(static_cast<char>(0x80 | ((ponto >> 6) & 0x3F)));
    saida.push_back(static_cast<char>(0x80 | (ponto & 0x3F)));
  } else {
    saida.push_back(static_cast<char>(0xF0 | (ponto >> 18)));
    saida.push_back(static_cast<char>(0x80 | ((ponto >> 12) & 0x3F)));
    saida.push_back(static_cast<char>(0x80 | ((ponto >> 6) & 0x3F)));
    saida.push_back(static_cast<char>(0x80 | (ponto & 0x3F)));
  }
}

std::optional<std::string> utf16_para_utf8(std::u16string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    std::uint32_t ponto = texto[i];
    // A low surrogate is valid only after a high one, and that pair is consumed together below, so
    // meeting one here means it is unpaired.
    if (ponto >= 0xDC00 && ponto <= 0xDFFF) return std::nullopt;
    if (ponto >= 0xD800 && ponto <= 0xDBFF) {
      if (i + 1 >= texto.size()) return std::nullopt;
      const std::uint32_t baixo = texto[i + 1];
      if (baixo < 0xDC00 || baixo > 0xDFFF) return std::nullopt;
      // Reverses the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      ponto = 0x10000 + ((ponto - 0xD800) << 10) + (baixo - 0xDC00);
      ++i;
    }
    anexar_utf8(static_cast<char32_t>(ponto), saida);
  }
  return saida;
}

}  // namespace marlune
