// UTF-8 <-> UTF-16, a forma de texto das APIs do Windows. Texto malformado é
// recusado (nullopt) em vez de trocado por U+FFFD: um endereço ou um segredo
// alterado no caminho seria pior que um erro.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace marlune {

std::optional<std::u16string> utf8_para_utf16(std::string_view texto);
// Acrescenta um ponto de código válido (até U+10FFFF, fora dos substitutos) em UTF-8.
void anexar_utf8(char32_t ponto, std::string& saida);
// Substitutos sem par são recusados.
std::optional<std::string> utf16_para_utf8(std::u16string_view texto);

}  // namespace marlune
