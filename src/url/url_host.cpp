// Host de URL: IPv6, IPv4 (com as formas curtas, hexadecimais e octais),
// domínio via IDNA e host opaco dos esquemas não especiais.
#include "url/url_host.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace marlune::url::detalhe {
namespace {

bool hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool proibido_host(unsigned char c) {
  switch (c) {
    case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}
bool proibido_dominio(unsigned char c) {
  return proibido_host(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

std::string decodificar_percentual(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A "%" without two hex digits after it stays as text, so "%4" and "%zz" come out unchanged.
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) && hex(s[i + 2])) {
      r.push_back(static_cast<char>(valor_hex(s[i + 1]) * 16 + valor_hex(s[i + 2])));
      i += 2;
    } else {
      r.push_back(s[i]);
    }
  }
  return r;
}

// UTF-8 bem formado (sem sobrelongos nem substitutos): o domínio é decodificado
// como o navegador faria, e bytes inválidos viram U+FFFD, que o IDNA recusa.
bool utf8_valido(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (b < 0x80) { ++i; continue; }
    if (b >= 0xC2 && b <= 0xDF) { n = 1; cp = b & 0x1Fu; }
    else if (b >= 0xE0 && b <= 0xEF) { n = 2; cp = b & 0x0Fu; }
    else if (b >= 0xF0 && b <= 0xF4) { n = 3; cp = b & 0x07u; }
    else return false;
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    // The bit patterns alone let bad forms through: E0 80 80 decodes to 0, below 0x800, so it is
    // overlong; ED A0 80 decodes to 0xD800, a surrogate.
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

// --- IPv6 ---------------------------------------------------------------

std::optional<std::array<std::uint16_t, 8>> analisar_ipv6(std::string_view s) {
  std::array<std::uint16_t, 8> endereco{};
  std::size_t peca = 0;
  // Index where the pieces after "::" start. It also marks that one was seen, since a second would
  // leave the number of zeros in each undecided.
  std::optional<std::size_t> compressao;
  std::size_t p = 0;
  auto c = [&](std::size_t i) -> int { return i < s.size() ? static_cast<unsigned char>(s[i]) : -1; };

  if (c(p) == ':') {
    if (c(p + 1) != ':') return std::nullopt;
    p += 2;
    // "::" takes up a piece of its own, so it stands for at least one zero piece.
    compressao = ++peca;
  }
  while (c(p) != -1) {
    if (peca == 8) return std::nullopt;
    if (c(p) == ':') {
      if (compressao) return std::nullopt;
      ++p;
      compressao = ++peca;
      continue;
    }
    unsigned valor = 0;
    std::size_t comprimento = 0;
    while (comprimento < 4 && c(p) != -1 && hex(static_cast<char>(c(p)))) {
      valor = valor * 16 + static_cast<unsigned>(valor_hex(static_cast<char>(c(p))));
      ++p;
      ++comprimento;
    }
    if (c(p) == '.') {
      if (comprimento == 0) return std::nullopt;
      // The digits just read as hex were really the first decimal part, so they are read again in
      // base 10.
      p -= comprimento;
      // The dotted form fills two pieces, so index 6 is the last place where it can start.
      if (peca > 6) return std::nullopt;
      int vistos = 0;
      while (c(p) != -1) {
        int parte = -1;
        if (vistos > 0) {
          if (c(p) == '.' && vistos < 4) ++p;
          else return std::nullopt;
        }
        if (c(p) < '0' || c(p) > '9') return std::nullopt;
        while (c(p) >= '0' && c(p) <= '9') {
          int n = c(p) - '0';
          // -1 means no digit yet. A 0 followed by another digit is refused, so "0" passes and
          // "01" fails.
          if (parte == -1) parte = n;
          else if (parte == 0) return std::nullopt;
          else parte = parte * 10 + n;
          if (parte > 255) return std::nullopt;
          ++p;
        }
        // Two decimal parts share one piece: 192.168 gives 192 * 0x100 + 168 = 0xC0A8.
        endereco[peca] = static_cast<std::uint16_t>(endereco[peca] * 0x100 + parte);
        ++vistos;
        if (vistos == 2 || vistos == 4) ++peca;
      }
      if (vistos != 4) return std::nullopt;
      break;
    }
    if (c(p) == ':') {
      ++p;
      // A single ":" can't end the address: "1:" fails here, while "1::" goes on to its second
      // colon.
      if (c(p) == -1) return std::nullopt;
    } else if (c(p) != -1) {
      return std::nullopt;
    }
    endereco[peca] = static_cast<std::uint16_t>(valor);
    ++peca;
  }
  if (compressao) {
    // Moves the pieces read after "::" to the end, leaving zeros in the gap. "1::2" stores 1 at
    // index 0 and 2 at index 2, with compressao = 2 and peca = 3; the one swap takes the 2 to
    // index 7.
    std::size_t trocas = peca - *compressao;
    peca = 7;
    while (peca != 0 && trocas > 0) {
      std::swap(endereco[peca], endereco[*compressao + trocas - 1]);
      --peca;
      --trocas;
    }
  } else if (peca != 8) {
    return std::nullopt;
  }
  return endereco;
}

std::string serializar_ipv6(const std::array<std::uint16_t, 8>& a) {
  // A primeira sequência mais longa de zeros (duas peças ou mais) vira "::".
  std::size_t melhor = 8, melhor_tam = 1;
  for (std::size_t i = 0; i < 8;) {
    if (a[i] != 0) { ++i; continue; }
    std::size_t j = i;
    while (j < 8 && a[j] == 0) ++j;
    // The strict comparison keeps the first of equally long runs, and the starting length of 1
    // leaves a lone zero written as "0".
    if (j - i > melhor_tam) { melhor = i; melhor_tam = j - i; }
    i = j;
  }
  static constexpr char digitos[] = "0123456789abcdef";
  std::string r = "[";
  bool ignorar = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignorar && a[i] == 0) continue;
    ignorar = false;
    if (i == melhor) {
      // After another piece, that piece's own ":" is already in r, so one more makes "::".
      r += (i == 0) ? "::" : ":";
      ignorar = true;
      continue;
    }
    std::uint16_t v = a[i];
    bool inicio = true;
    for (int d = 12; d >= 0; d -= 4) {
      unsigned n = (v >> d) & 0xFu;
      // Skips leading zeros but keeps the last digit: 0x0db8 gives "db8" and 0 gives "0".
      if (inicio && n == 0 && d != 0) continue;
      inicio = false;
      r.push_back(digitos[n]);
    }
    if (i != 7) r.push_back(':');
  }
  r.push_back(']');
  return r;
}

// --- IPv4 ---------------------------------------------------------------

constexpr std::uint64_t kTeto = std::uint64_t{1} << 40;  // basta para comparar

// nullopt: não é número IPv4.
std::optional<std::uint64_t> numero_ipv4(std::string_view s) {
  if (s.empty()) return std::nullopt;
  unsigned base = 10;
  // "0x" alone leaves no digits and counts as 0. "08" is refused, since 8 is not an octal digit.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    base = 8;
  }
  std::uint64_t v = 0;
  for (char ch : s) {
    unsigned d;
    if (base == 16 && hex(ch)) d = static_cast<unsigned>(valor_hex(ch));
    else if (ch >= '0' && ch <= '9' && static_cast<unsigned>(ch - '0') < base) d = static_cast<unsigned>(ch - '0');
    else return std::nullopt;
    v = v * base + d;
    // Capping at each step keeps a long run of digits from wrapping round to a small, acceptable
    // value; the cap stays above the largest limit used, 2^32.
    if (v > kTeto) v = kTeto;
  }
  return v;
}

// Even an empty text gives one empty part, so the result is never empty and the callers may use
// back() without a test.
std::vector<std::string_view> partes(std::string_view s) {
  std::vector<std::string_view> r;
  std::size_t ini = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '.') {
      r.push_back(s.substr(ini, i - ini));
      ini = i + 1;
    }
  }
  return r;
}

// A last part of digits counts even when it can't be parsed: "a.08" is sent to analisar_ipv4 and
// refused there instead of passing as a domain. One trailing dot is ignored.
bool termina_em_numero(std::string_view s) {
  auto p = partes(s);
  if (p.back().empty()) {
    if (p.size() == 1) return false;
    p.pop_back();
  }
  std::string_view ultima = p.back();
  if (!ultima.empty()) {
    bool digitos = true;
    for (char ch : ultima) digitos = digitos && ch >= '0' && ch <= '9';
    if (digitos) return true;
  }
  return numero_ipv4(ultima).has_value();
}

std::optional<std::string> analisar_ipv4(std::string_view s) {
  auto p = partes(s);
  if (p.back().empty() && p.size() > 1) p.pop_back();
  if (p.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numeros;
  for (auto parte : p) {
    auto n = numero_ipv4(parte);
    if (!n) return std::nullopt;
    numeros.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numeros.size(); ++i)
    if (numeros[i] > 255) return std::nullopt;
  // The last number fills all the bytes not given: "127.1" has two parts, so the limit is 2^24 and
  // the result is 127 * 2^24 + 1, or 127.0.0.1.
  std::uint64_t limite = std::uint64_t{1} << (8 * (5 - numeros.size()));
  if (numeros.back() >= limite) return std::nullopt;
  std::uint64_t ip = numeros.back();
  for (std::size_t i = 0; i + 1 < numeros.size(); ++i) ip += numeros[i] << (8 * (3 - i));
  std::string r;
  for (int d = 24; d >= 0; d -= 8) {
    r += std::to_string((ip >> d) & 0xFFu);
    if (d) r.push_back('.');
  }
  return r;
}

}  // namespace

// "%" belongs to none of the sets and is kept, so a "%20" already in the text is not encoded
// twice.
void codificar(std::string& saida, unsigned char b, Conjunto conjunto) {
  bool cod = b < 0x20 || b > 0x7E;
  if (!cod && conjunto != Conjunto::c0) {
    switch (b) {
      case ' ': case '"': case '<': case '>': cod = true; break;
      case '`': cod = conjunto != Conjunto::query && conjunto != Conjunto::query_especial; break;
      case '#': cod = conjunto != Conjunto::fragmento; break;
      case '\'': cod = conjunto == Conjunto::query_especial; break;
      case '?': case '{': case '}':
        cod = conjunto == Conjunto::caminho || conjunto == Conjunto::usuario;
        break;
      case '/': case ':': case ';': case '=': case '@': case '[': case '\\': case ']':
      case '^': case '|':
        cod = conjunto == Conjunto::usuario;
        break;
      default: break;
    }
  }
  if (!cod) {
    saida.push_back(static_cast<char>(b));
    return;
  }
  static constexpr char digitos[] = "0123456789ABCDEF";
  saida.push_back('%');
  saida.push_back(digitos[b >> 4]);
  saida.push_back(digitos[b & 0xF]);
}

std::optional<std::string> analisar_host(std::string_view entrada, bool nao_especial) {
  if (!entrada.empty() && entrada.front() == '[') {
    if (entrada.back() != ']' || entrada.size() < 2) return std::nullopt;
    auto ip = analisar_ipv6(entrada.substr(1, entrada.size() - 2));
    if (!ip) return std::nullopt;
    return serializar_ipv6(*ip);
  }
  if (nao_especial) {
    std::string r;
    for (char ch : entrada) {
      auto b = static_cast<unsigned char>(ch);
      if (proibido_host(b)) return std::nullopt;
      codificar(r, b, Conjunto::c0);
    }
    return r;
  }
  // The order matters: IDNA needs the decoded bytes, and the IPv4 test needs the mapped text,
  // where full-width digits have become ASCII ones.
  std::string dominio = decodificar_percentual(entrada);
  if (!utf8_valido(dominio)) return std::nullopt;
  auto ascii = dominio_para_ascii(dominio);
  if (!ascii) return std::nullopt;
  // Runs after decoding, so "a%2Fb" is refused for the "/" it turned into, and a "%" that stayed
  // undecoded is refused too.
  for (char ch : *ascii)
    if (proibido_dominio(static_cast<unsigned char>(ch))) return std::nullopt;
  // There is no way back to a domain from here: "1.2.3.4.5" ends in a number, has too many parts
  // and fails.
  if (termina_em_numero(*ascii)) return analisar_ipv4(*ascii);
  return ascii;
}

}  // namespace marlune::url::detalhe
