// Domínio para ASCII (IDNA). O mapeamento e a validação de cada trecho Unicode
// ficam com a libidn2; a montagem do rótulo e o Punycode são nossos porque a
// libidn2 segue o IDNA2008 à risca: recusaria hífens nas pontas e pontuação
// ASCII ("_", "~", "{") que o padrão de URLs aceita sem as regras STD3.
#include <idn2.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "comum/utf16.hpp"
#include "url/url_host.hpp"

namespace marlune::url::detalhe {
namespace {

using Pontos = std::vector<std::uint32_t>;

constexpr std::uint32_t kBase = 36, kTmin = 1, kTmax = 26, kSkew = 38, kDamp = 700;
constexpr std::uint32_t kBiasInicial = 72, kNInicial = 128, kMaximo = 0xFFFFFFFFu;

char minuscula(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::uint32_t adaptar(std::uint32_t delta, std::uint32_t pontos, bool primeiro) {
  delta = primeiro ? delta / kDamp : delta / 2;
  delta += delta / pontos;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTmin) * kTmax) / 2) {
    delta /= kBase - kTmin;
    k += kBase;
  }
  return k + (kBase - kTmin + 1) * delta / (delta + kSkew);
}
std::uint32_t limiar(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias) return kTmin;
  if (k >= bias + kTmax) return kTmax;
  return k - bias;
}
char digito(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

std::optional<std::string> punycode_codificar(const Pontos& entrada) {
  std::string saida;
  for (auto c : entrada)
    if (c < 0x80) saida.push_back(static_cast<char>(c));
  const auto basicos = static_cast<std::uint32_t>(saida.size());
  std::uint32_t h = basicos;
  if (basicos > 0) saida.push_back('-');
  std::uint32_t n = kNInicial, delta = 0, bias = kBiasInicial;
  while (h < entrada.size()) {
    std::uint32_t m = kMaximo;
    for (auto c : entrada)
      if (c >= n && c < m) m = c;
    if ((m - n) > (kMaximo - delta) / (h + 1)) return std::nullopt;
    delta += (m - n) * (h + 1);
    n = m;
    for (auto c : entrada) {
      if (c < n && ++delta == 0) return std::nullopt;
      if (c != n) continue;
      std::uint32_t q = delta;
      for (std::uint32_t k = kBase;; k += kBase) {
        std::uint32_t t = limiar(k, bias);
        if (q < t) break;
        saida.push_back(digito(t + (q - t) % (kBase - t)));
        q = (q - t) / (kBase - t);
      }
      saida.push_back(digito(q));
      bias = adaptar(delta, h + 1, h == basicos);
      delta = 0;
      ++h;
    }
    ++delta;
    ++n;
  }
  return saida;
}

std::optional<Pontos> punycode_decodificar(std::string_view entrada) {
  Pontos saida;
  std::size_t ini = 0;
  if (auto d = entrada.rfind('-'); d != std::string_view::npos) {
    for (std::size_t j = 0; j < d; ++j) saida.push_back(static_cast<unsigned char>(entrada[j]));
    ini = d + 1;
  }
  std::uint32_t n = kNInicial, i = 0, bias = kBiasInicial;
  std::size_t p = ini;
  while (p < entrada.size()) {
    std::uint32_t antigo = i, w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (p >= entrada.size()) return std::nullopt;
      char c = minuscula(entrada[p++]);
      std::uint32_t d;
      if (c >= 'a' && c <= 'z') d = static_cast<std::uint32_t>(c - 'a');
      else if (c >= '0' && c <= '9') d = static_cast<std::uint32_t>(c - '0') + 26;
      else return std::nullopt;
      if (d > (kMaximo - i) / w) return std::nullopt;
      i += d * w;
      std::uint32_t t = limiar(k, bias);
      if (d < t) break;
      if (w > kMaximo / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    auto tamanho = static_cast<std::uint32_t>(saida.size() + 1);
    bias = adaptar(i - antigo, tamanho, antigo == 0);
    if (i / tamanho > kMaximo - n) return std::nullopt;
    n += i / tamanho;
    i %= tamanho;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    saida.insert(saida.begin() + i, n);
    ++i;
  }
  return saida;
}

std::string utf8(const Pontos& p) {
  std::string r;
  for (auto c : p) anexar_utf8(static_cast<char32_t>(c), r);
  return r;
}

bool comeca_xn(std::string_view rotulo) {
  return rotulo.size() >= 4 && minuscula(rotulo[0]) == 'x' && minuscula(rotulo[1]) == 'n' &&
         rotulo[2] == '-' && rotulo[3] == '-';
}

struct LiberaC {
  void operator()(char* p) const { std::free(p); }
};

std::optional<Pontos> chamar_libidn2(const std::string& trecho, int* rc) {
  char* saida = nullptr;
  *rc = idn2_to_ascii_8z(trecho.c_str(), &saida, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
  std::unique_ptr<char, LiberaC> dono(saida);
  if (*rc != IDN2_OK || !saida) return std::nullopt;
  std::string_view a(saida);
  if (comeca_xn(a)) return punycode_decodificar(a.substr(4));
  Pontos r;
  for (char c : a) r.push_back(static_cast<unsigned char>(minuscula(c)));
  return r;
}

// A libidn2 limita o rótulo a 63 bytes (regra do DNS); o padrão de URLs não.
// As letras e dígitos ASCII das pontas não precisam dela: só o miolo vai, com
// um caractere de cada lado para a normalização e as regras de contexto.
std::optional<Pontos> mapear_trecho_longo(const std::string& trecho) {
  std::size_t primeiro = trecho.size(), fim = 0;
  for (std::size_t i = 0; i < trecho.size(); ++i) {
    if (static_cast<unsigned char>(trecho[i]) >= 0x80) {
      primeiro = std::min(primeiro, i);
      fim = i + 1;
    }
  }
  std::size_t ini = primeiro > 0 ? primeiro - 1 : 0;
  std::size_t fim_miolo = fim < trecho.size() ? fim + 1 : fim;
  if (ini == 0 && fim_miolo == trecho.size()) return std::nullopt;
  int rc = 0;
  auto miolo = chamar_libidn2(trecho.substr(ini, fim_miolo - ini), &rc);
  if (!miolo) return std::nullopt;
  Pontos r;
  for (std::size_t i = 0; i < ini; ++i) r.push_back(static_cast<unsigned char>(minuscula(trecho[i])));
  r.insert(r.end(), miolo->begin(), miolo->end());
  for (std::size_t i = fim_miolo; i < trecho.size(); ++i)
    r.push_back(static_cast<unsigned char>(minuscula(trecho[i])));
  return r;
}

// Um trecho sem pontuação ASCII, mapeado e validado pela libidn2 (UTS #46 não
// transicional), devolvido em pontos de código.
std::optional<Pontos> mapear_trecho(const std::string& trecho, bool inicio_do_rotulo) {
  // A libidn2 lê texto C: um NUL no meio cortaria o trecho em silêncio.
  if (trecho.find('\0') != std::string::npos) return std::nullopt;
  int rc = 0;
  auto r = chamar_libidn2(trecho, &rc);
  if (!r && (rc == IDN2_TOO_BIG_LABEL || rc == IDN2_PUNYCODE_BIG_OUTPUT)) return mapear_trecho_longo(trecho);
  if (r || rc != IDN2_LEADING_COMBINING || inicio_do_rotulo) return r;
  // Marca combinante logo depois de pontuação ("-\u0301a") é válida no rótulo;
  // a libidn2 só vê o trecho, então vai um ideograma à frente (não compõe com
  // nada) e sai depois.
  constexpr std::uint32_t kApoio = 0x4E00;
  r = chamar_libidn2(utf8(Pontos{kApoio}) + trecho, &rc);
  if (!r || r->empty() || r->front() != kApoio) return std::nullopt;
  r->erase(r->begin());
  return r;
}

std::optional<char> largura_total(std::string_view s) {
  if (s.size() < 3 || static_cast<unsigned char>(s[0]) != 0xEF) return std::nullopt;
  auto b1 = static_cast<unsigned char>(s[1]), b2 = static_cast<unsigned char>(s[2]);
  std::uint32_t cp = 0xF000u | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
  if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80 || cp < 0xFF01 || cp > 0xFF5E) return std::nullopt;
  return static_cast<char>(cp - 0xFEE0);
}

// Rótulo mapeado: trechos entre pontuações ASCII vão à libidn2; a pontuação
// passa como está (hífen, "_" etc.).
std::optional<Pontos> mapear_rotulo(std::string_view rotulo) {
  Pontos total;
  std::string trecho;
  auto fechar = [&]() -> bool {
    if (trecho.empty()) return true;
    bool ascii = true;
    for (char c : trecho) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
      for (char c : trecho) total.push_back(static_cast<unsigned char>(minuscula(c)));
    } else {
      auto m = mapear_trecho(trecho, total.empty());
      if (!m) return false;
      total.insert(total.end(), m->begin(), m->end());
    }
    trecho.clear();
    return true;
  };
  for (std::size_t i = 0; i < rotulo.size(); ++i) {
    char c = rotulo[i];
    // ASCII de largura total (U+FF01..U+FF5E) mapeia para o ASCII comum; feito
    // aqui, a pontuação resultante ("－") separa trechos como a original.
    if (auto l = largura_total(rotulo.substr(i))) {
      c = *l;
      i += 2;
    }
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80 && !alnum(b)) {
      if (!fechar()) return std::nullopt;
      total.push_back(b);
    } else {
      trecho.push_back(c);
    }
  }
  if (!fechar()) return std::nullopt;
  return total;
}

bool so_ascii(const Pontos& p) {
  for (auto c : p)
    if (c >= 0x80) return false;
  return true;
}
bool comeca_xn(const Pontos& p) {
  return p.size() >= 4 && p[0] == 'x' && p[1] == 'n' && p[2] == '-' && p[3] == '-';
}

// "xn--" em ASCII: vale se decodifica e o rótulo decodificado já está na forma
// mapeada (o mapeamento não muda nada nele).
std::optional<std::string> rotulo_xn(std::string_view rotulo) {
  std::string minusculo;
  for (char c : rotulo) minusculo.push_back(minuscula(c));
  auto decodificado = punycode_decodificar(std::string_view(minusculo).substr(4));
  if (!decodificado || decodificado->empty() || comeca_xn(*decodificado)) return std::nullopt;
  auto mapeado = mapear_rotulo(utf8(*decodificado));
  if (!mapeado || *mapeado != *decodificado) return std::nullopt;
  return minusculo;
}

// Escritas da direita para a esquerda (hebraico, árabe, siríaco, thaana, n'ko e
// vizinhas; blocos de apresentação; planos suplementares RTL).
bool tem_rtl(std::string_view rotulo) {
  for (std::size_t i = 0; i < rotulo.size(); ++i) {
    auto b = static_cast<unsigned char>(rotulo[i]);
    if (b >= 0xD6 && b <= 0xDF) return true;  // U+0590..U+07FF
    if (i + 2 < rotulo.size() && b == 0xE0 && static_cast<unsigned char>(rotulo[i + 1]) >= 0xA0 &&
        static_cast<unsigned char>(rotulo[i + 1]) <= 0xA3)
      return true;  // U+0800..U+08FF
    if (b == 0xEF && i + 1 < rotulo.size()) {
      auto b1 = static_cast<unsigned char>(rotulo[i + 1]);
      if (b1 >= 0xAC && b1 <= 0xBB) return true;  // U+FB00..U+FEFF (FB1D em diante)
    }
    if (b == 0xF0 && i + 1 < rotulo.size()) {
      auto b1 = static_cast<unsigned char>(rotulo[i + 1]);
      if (b1 == 0x90 && i + 2 < rotulo.size() && static_cast<unsigned char>(rotulo[i + 2]) >= 0xA0)
        return true;  // U+10800..U+10FFF
      if (b1 == 0x9E && i + 2 < rotulo.size() && static_cast<unsigned char>(rotulo[i + 2]) >= 0xA0)
        return true;  // U+1E800..U+1EFFF
    }
  }
  return false;
}

bool tem_pontuacao_ascii(std::string_view rotulo) {
  for (char c : rotulo) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80 && !alnum(b)) return true;
  }
  return false;
}

std::optional<std::string> rotulo_unicode(std::string_view rotulo) {
  // A regra bidi vale para o rótulo inteiro; partido em trechos, ela não seria
  // vista. Com escrita RTL e pontuação, só passa o que a libidn2 aceita inteiro.
  if (tem_rtl(rotulo) && (tem_pontuacao_ascii(rotulo) || rotulo.find("\xEF\xBC") != std::string_view::npos ||
                          rotulo.find("\xEF\xBD") != std::string_view::npos)) {
    if (rotulo.find('\0') != std::string_view::npos) return std::nullopt;
    int rc = 0;
    auto inteiro = chamar_libidn2(std::string(rotulo), &rc);
    if (!inteiro) return std::nullopt;
    auto p = punycode_codificar(*inteiro);
    if (!p) return std::nullopt;
    return so_ascii(*inteiro) ? utf8(*inteiro) : "xn--" + *p;
  }
  auto total = mapear_rotulo(rotulo);
  if (!total) return std::nullopt;
  bool ascii = so_ascii(*total);
  // Mapeado, o rótulo pode ter virado "xn--...": vale então a regra do rótulo ASCII.
  if (comeca_xn(*total)) {
    if (!ascii) return std::nullopt;
    return rotulo_xn(utf8(*total));
  }
  if (ascii) return utf8(*total);
  auto p = punycode_codificar(*total);
  if (!p) return std::nullopt;
  return "xn--" + *p;
}

}  // namespace

// Rótulos separados por "." e pelos pontos que o mapeamento do IDNA converte em "."
// (U+3002, U+FF0E, U+FF61).
std::optional<std::string> dominio_para_ascii(std::string_view dominio) {
  std::string r;
  std::string rotulo;
  auto fechar = [&]() -> bool {
    bool ascii = true;
    for (char ch : rotulo) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    std::optional<std::string> a;
    if (comeca_xn(rotulo) && ascii) {
      a = rotulo_xn(rotulo);
    } else if (ascii) {
      a = std::string{};
      for (char ch : rotulo) a->push_back(minuscula(ch));
    } else {
      a = rotulo_unicode(rotulo);
    }
    if (!a) return false;
    r += *a;
    rotulo.clear();
    return true;
  };
  for (std::size_t i = 0; i < dominio.size(); ++i) {
    std::string_view resto = dominio.substr(i);
    std::size_t salto = 0;
    if (dominio[i] == '.') salto = 1;
    else if (resto.starts_with("\xE3\x80\x82") || resto.starts_with("\xEF\xBC\x8E") ||
             resto.starts_with("\xEF\xBD\xA1"))
      salto = 3;
    if (salto) {
      if (!fechar()) return std::nullopt;
      r.push_back('.');
      i += salto - 1;
    } else {
      rotulo.push_back(dominio[i]);
    }
  }
  if (!fechar()) return std::nullopt;
  if (r.empty()) return std::nullopt;
  return r;
}

}  // namespace marlune::url::detalhe
