// Texto entre as nossas strings UTF-8 e as largas do Windows (wchar_t tem 16 bits lá).
#pragma once

#include "comum/utf16.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace marlune::windows {

inline std::optional<std::wstring> largo(std::string_view utf8) {
  auto u = utf8_para_utf16(utf8);
  if (!u) return std::nullopt;
  return std::wstring(u->begin(), u->end());
}

inline std::optional<std::string> estreito(std::wstring_view texto) {
  return utf16_para_utf8(std::u16string(texto.begin(), texto.end()));
}

// A mensagem do sistema para um código de GetLastError.
std::string texto_do_erro(unsigned long codigo);

// A mensagem do sistema para um HRESULT, com o código em hexadecimal.
std::string texto_do_hresult(long hr);

}  // namespace marlune::windows
