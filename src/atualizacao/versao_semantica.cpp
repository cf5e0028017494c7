/*
 * Parses semantic versions and orders them. Parsing peels the text from the outside in: the
 * optional "v", the build, the pre-release, then the three numbers, and any invalid part makes the
 * whole result empty. The build is validated but dropped, so versions that differ in it alone
 * compare as equal.
 */
#include "atualizacao/versao_semantica.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace marlune {
namespace {

bool so_digitos(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identificador_valido(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Número sem zero à esquerda e que cabe em 64 bits.
std::optional<std::uint64_t> numero(std::string_view s) {
  if (!so_digitos(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t v = 0;
  // from_chars reports overflow instead of wrapping, so 18446744073709551616 is refused.
  auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (erro != std::errc{} || fim != s.data() + s.size()) return std::nullopt;
  return v;
}

// Empty pieces are kept, and even an empty text gives one. Thus "1..2" yields three parts and
// fails later because the middle one is not a number.
std::vector<std::string_view> partes(std::string_view s, char sep) {
  std::vector<std::string_view> saida;
  for (;;) {
    auto p = s.find(sep);
    saida.push_back(s.substr(0, p));
    if (p == std::string_view::npos) return saida;
    s.remove_prefix(p + 1);
  }
}

}  // namespace

std::optional<VersaoSemantica> ler_versao(std::string_view texto) {
  if (!texto.empty() && (texto[0] == 'v' || texto[0] == 'V')) texto.remove_prefix(1);
  // The build is cut before looking for "-", as it may contain hyphens itself: "1.0.0+a-b" has no
  // pre-release.
  if (auto mais = texto.find('+'); mais != std::string_view::npos) {
    for (auto id : partes(texto.substr(mais + 1), '.'))
      if (!identificador_valido(id)) return std::nullopt;
    texto = texto.substr(0, mais);
  }
  std::string_view pre;
  bool tem_pre = false;
  if (auto traco = texto.find('-'); traco != std::string_view::npos) {
    pre = texto.substr(traco + 1);
    texto = texto.substr(0, traco);
    // The flag tells "1.0.0-" from "1.0.0": the first has an empty identifier and is refused
    // below.
    tem_pre = true;
  }
  auto nums = partes(texto, '.');
  if (nums.size() != 3) return std::nullopt;
  VersaoSemantica v;
  auto a = numero(nums[0]), b = numero(nums[1]), c = numero(nums[2]);
  if (!a || !b || !c) return std::nullopt;
  v.maior = *a;
  v.menor = *b;
  v.correcao = *c;
  if (tem_pre) {
    for (auto id : partes(pre, '.')) {
      if (!identificador_valido(id)) return std::nullopt;
      if (so_digitos(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
      v.pre.emplace_back(id);
    }
  }
  return v;
}

std::strong_ordering VersaoSemantica::operator<=>(const VersaoSemantica& o) const {
  if (auto c = std::tie(maior, menor, correcao) <=> std::tie(o.maior, o.menor, o.correcao); c != 0) return c;
  if (pre.empty() && o.pre.empty()) return std::strong_ordering::equal;
  if (pre.empty()) return std::strong_ordering::greater;
  if (o.pre.empty()) return std::strong_ordering::less;
  for (std::size_t i = 0; i < std::min(pre.size(), o.pre.size()); ++i) {
    const auto& x = pre[i];
    const auto& y = o.pre[i];
    bool nx = so_digitos(x), ny = so_digitos(y);
    if (nx && ny) {
      // Comparar pelo comprimento primeiro evita estouro em números enormes.
      if (auto c = x.size() <=> y.size(); c != 0) return c;
      if (auto c = x <=> y; c != 0) return c;
    } else if (nx != ny) {
      // A numeric identifier ranks below one with letters: 1.0.0-1 comes before 1.0.0-alpha.
      return nx ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x <=> y; c != 0) {
      return c;
    }
  }
  // When the shared identifiers tie, the shorter list comes first: alpha before alpha.1.
  return pre.size() <=> o.pre.size();
}

}  // namespace marlune
