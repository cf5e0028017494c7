// Máquina de estados do analisador de URLs absolutas (sem URL base) e a
// serialização. Trabalha sobre bytes UTF-8; o host fica em url_host.cpp.
#include "url/url.hpp"

#include <vector>

#include "url/url_host.hpp"

namespace marlune::url {
namespace {

using detalhe::codificar;
using detalhe::Conjunto;

constexpr int kFim = -1;

bool alfa(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digito(int c) { return c >= '0' && c <= '9'; }
char minuscula(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iguais_sem_caixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (minuscula(a[i]) != minuscula(b[i])) return false;
  return true;
}
// Encoded dots count as dots: codificar leaves "%" and "." alone, so "%2e" reaches the segment
// buffer unchanged.
bool ponto_simples(std::string_view s) { return s == "." || iguais_sem_caixa(s, "%2e"); }
bool ponto_duplo(std::string_view s) {
  return s == ".." || iguais_sem_caixa(s, ".%2e") || iguais_sem_caixa(s, "%2e.") ||
         iguais_sem_caixa(s, "%2e%2e");
}
bool letra_de_unidade(std::string_view s) {
  return s.size() == 2 && alfa(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}
bool letra_de_unidade_normalizada(std::string_view s) { return letra_de_unidade(s) && s[1] == ':'; }

bool esquema_especial(std::string_view e) {
  return e == "http" || e == "https" || e == "ws" || e == "wss" || e == "ftp" || e == "file";
}

// Sequências UTF-8 mal formadas viram U+FFFD, como na conversão de texto do navegador.
std::string utf8_saneado(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    // Narrowed below for the lead bytes E0, ED, F0 and F4, which shuts out overlong forms,
    // surrogates and values above U+10FFFF.
    unsigned min_seg = 0x80, max_seg = 0xBF;
    if (b < 0x80) { r.push_back(s[i++]); continue; }
    if (b >= 0xC2 && b <= 0xDF) n = 1;
    else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      if (b == 0xE0) min_seg = 0xA0;
      if (b == 0xED) max_seg = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      if (b == 0xF0) min_seg = 0x90;
      if (b == 0xF4) max_seg = 0x8F;
    }
    std::size_t k = 0;
    if (n) {
      // Só o primeiro byte de continuação tem limites especiais.
      for (k = 1; k <= n && i + k < s.size(); ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        unsigned lo = (k == 1) ? min_seg : 0x80u, hi = (k == 1) ? max_seg : 0xBFu;
        if (c < lo || c > hi) break;
      }
    }
    if (n && k == n + 1) {
      r.append(s.substr(i, n + 1));
      i += n + 1;
    } else {
      r += "\xEF\xBF\xBD";
      // The bytes that did fit are replaced together: E2 82 41 stops at k = 2, gives one U+FFFD
      // for two bytes, and 41 is read next as "A". A bad lead byte leaves k at 0 and still moves
      // on by one, so the loop ends.
      i += (k > 1) ? k : 1;
    }
  }
  return r;
}

// Remove C0 e espaço nas pontas, e tab/LF/CR em qualquer lugar.
std::string preparar(std::string_view entrada) {
  std::size_t ini = 0, fim = entrada.size();
  while (ini < fim && static_cast<unsigned char>(entrada[ini]) <= 0x20) ++ini;
  while (fim > ini && static_cast<unsigned char>(entrada[fim - 1]) <= 0x20) --fim;
  std::string r;
  r.reserve(fim - ini);
  for (std::size_t i = ini; i < fim; ++i) {
    char c = entrada[i];
    if (c != '\t' && c != '\n' && c != '\r') r.push_back(c);
  }
  return r;
}

enum class Estado {
  inicio_esquema, esquema, barras_autoridade_especial, ignorar_barras, caminho_ou_autoridade,
  autoridade, host, porta, arquivo, barra_arquivo, host_arquivo, inicio_caminho, caminho,
  caminho_opaco, query, fragmento
};

// Feeds the text to passo one byte at a time; a state either consumes the byte or steps p_ back so
// that the next state sees it again. buf_ gathers the token of the current state. One instance
// parses one text, since executar moves the result out.
class Analisador {
 public:
  explicit Analisador(std::string entrada) : s_(std::move(entrada)) {}

  std::optional<Url> executar();

 private:
  int em(std::size_t i) const { return i < s_.size() ? static_cast<unsigned char>(s_[i]) : kFim; }
  bool resto_comeca(char c) const { return p_ + 1 < s_.size() && s_[p_ + 1] == c; }
  bool especial() const { return especial_; }
  bool barra(int c) const { return c == '/' || (especial_ && c == '\\'); }
  void encurtar() {
    if (url_.esquema == "file" && caminho_.size() == 1 && letra_de_unidade_normalizada(caminho_[0]))
      return;
    if (!caminho_.empty()) caminho_.pop_back();
  }
  bool passo(int c);  // false: falha
  std::string serializar_caminho() const;

  std::string s_;
  std::size_t p_ = 0;
  Estado estado_ = Estado::inicio_esquema;
  std::string buf_;
  Url url_;
  bool especial_ = false;
  bool arroba_ = false, senha_ = false, colchetes_ = false;
  bool opaco_ = false;
  std::vector<std::string> caminho_;
};

std::optional<Url> Analisador::executar() {
  // p_ pode "voltar" um passo: o laço avança depois de cada estado, como no padrão.
  for (p_ = 0;; ++p_) {
    int c = em(p_);
    if (!passo(c)) return std::nullopt;
    if (c == kFim && p_ >= s_.size()) break;
  }
  url_.caminho = opaco_ ? url_.caminho : serializar_caminho();
  return std::move(url_);
}

// Each segment brings its own leading slash, so an empty last one gives the trailing slash: {"a",
// ""} becomes "/a/".
std::string Analisador::serializar_caminho() const {
  std::string r;
  for (const auto& seg : caminho_) {
    r.push_back('/');
    r += seg;
  }
  return r;
}

bool Analisador::passo(int c) {
  switch (estado_) {
    case Estado::inicio_esquema:
      if (!alfa(c)) return false;
      buf_.push_back(minuscula(static_cast<char>(c)));
      estado_ = Estado::esquema;
      return true;

    case Estado::esquema:
      if (alfa(c) || digito(c) || c == '+' || c == '-' || c == '.') {
        buf_.push_back(minuscula(static_cast<char>(c)));
        return true;
      }
      if (c != ':') return false;  // sem URL base não há relativa
      url_.esquema = std::move(buf_);
      buf_.clear();
      // Must be set before the later states run: barra, the host rules and the query encoding
      // depend on it.
      especial_ = esquema_especial(url_.esquema);
      if (url_.esquema == "file") {
        estado_ = Estado::arquivo;
      } else if (especial_) {
        estado_ = Estado::barras_autoridade_especial;
      } else if (resto_comeca('/')) {
        estado_ = Estado::caminho_ou_autoridade;
        ++p_;
      } else {
        estado_ = Estado::caminho_opaco;
        opaco_ = true;
      }
      return true;

    case Estado::barras_autoridade_especial:
      estado_ = Estado::ignorar_barras;
      // Missing slashes are tolerated: "https:a.b" and "https:/a.b" both reach the authority
      // "a.b", and ignorar_barras drops any extra ones.
      if (!(c == '/' && resto_comeca('/'))) --p_;
      else ++p_;
      return true;

    case Estado::ignorar_barras:
      if (c != '/' && c != '\\') {
        estado_ = Estado::autoridade;
        --p_;
      }
      return true;

    case Estado::caminho_ou_autoridade:
      if (c == '/') {
        estado_ = Estado::autoridade;
      } else {
        estado_ = Estado::caminho;
        --p_;
      }
      return true;

    case Estado::autoridade:
      if (c == '@') {
        // A second "@" shows that the earlier one belonged to the credentials, so it is put back
        // encoded: "a@b@h" gives the user "a%40b" and the host "h".
        if (arroba_) buf_.insert(0, "%40");
        arroba_ = true;
        for (char ch : buf_) {
          // Only the first ":" splits user from password; codificar turns later ones into %3A.
          // senha_ keeps its value across further "@" signs.
          if (ch == ':' && !senha_) {
            senha_ = true;
            continue;
          }
          codificar(senha_ ? url_.senha : url_.usuario, static_cast<unsigned char>(ch), Conjunto::usuario);
        }
        buf_.clear();
      } else if (c == kFim || barra(c) || c == '?' || c == '#') {
        if (arroba_ && buf_.empty()) return false;
        p_ -= buf_.size() + 1;
        buf_.clear();
        estado_ = Estado::host;
      } else {
        buf_.push_back(static_cast<char>(c));
      }
      return true;

    case Estado::host:
      // Inside brackets ":" belongs to the IPv6 address, so the host in "[::1]:80" ends only at
      // the last colon.
      if (c == ':' && !colchetes_) {
        if (buf_.empty()) return false;
        auto h = detalhe::analisar_host(buf_, !especial_);
        if (!h) return false;
        url_.host = std::move(*h);
        buf_.clear();
        estado_ = Estado::porta;
      } else if (c == kFim || barra(c) || c == '?' || c == '#') {
        --p_;
        if (especial_ && buf_.empty()) return false;
        auto h = detalhe::analisar_host(buf_, !especial_);
        if (!h) return false;
        url_.host = std::move(*h);
        buf_.clear();
        estado_ = Estado::inicio_caminho;
      } else {
        if (c == '[') colchetes_ = true;
        if (c == ']') colchetes_ = false;
        buf_.push_back(static_cast<char>(c));
      }
      return true;

    case Estado::porta:
      if (digito(c)) {
        buf_.push_back(static_cast<char>(c));
        return true;
      }
      if (c == kFim || barra(c) || c == '?' || c == '#') {
        if (!buf_.empty()) {
          std::uint32_t n = 0;
          for (char d : buf_) {
            n = n * 10 + static_cast<std::uint32_t>(d - '0');
            // Tested at each digit, so n can't overflow however long the text is; leading zeros
            // are allowed.
            if (n > 65535) return false;
          }
          auto padrao = porta_padrao(url_.esquema);
          if (padrao && *padrao == n) url_.porta.reset();
          else url_.porta = static_cast<std::uint16_t>(n);
          buf_.clear();
        }
        estado_ = Estado::inicio_caminho;
        --p_;
        return true;
      }
      return false;

    case Estado::arquivo:
      url_.host = std::string{};
      if (c == '/' || c == '\\') {
        estado_ = Estado::barra_arquivo;
      } else {
        estado_ = Estado::caminho;
        --p_;
      }
      return true;

    case Estado::barra_arquivo:
      if (c == '/' || c == '\\') {
        estado_ = Estado::host_arquivo;
      } else {
        estado_ = Estado::caminho;
        --p_;
      }
      return true;

    case Estado::host_arquivo:
      if (c == kFim || c == '/' || c == '\\' || c == '?' || c == '#') {
        --p_;
        if (letra_de_unidade(buf_)) {
          // O "C:" fica no buffer e vira o primeiro segmento do caminho.
          estado_ = Estado::caminho;
        } else if (buf_.empty()) {
          url_.host = std::string{};
          estado_ = Estado::inicio_caminho;
        } else {
          auto h = detalhe::analisar_host(buf_, false);
          if (!h) return false;
          url_.host = (*h == "localhost") ? std::string{} : std::move(*h);
          buf_.clear();
          estado_ = Estado::inicio_caminho;
        }
      } else {
        buf_.push_back(static_cast<char>(c));
      }
      return true;

    case Estado::inicio_caminho:
      if (especial_) {
        estado_ = Estado::caminho;
        if (c != '/' && c != '\\') --p_;
      } else if (c == '?') {
        url_.query = std::string{};
        estado_ = Estado::query;
      } else if (c == '#') {
        url_.fragmento = std::string{};
        estado_ = Estado::fragmento;
      } else if (c != kFim) {
        estado_ = Estado::caminho;
        if (c != '/') --p_;
      }
      return true;

    case Estado::caminho:
      if (c == kFim || barra(c) || c == '?' || c == '#') {
        bool separador = barra(c);
        // Dots are resolved as each segment closes. When no separator follows, an empty segment
        // keeps the trailing slash: "/a/b/.." ends as "/a/", while "/a/b/../c" ends as "/a/c".
        if (ponto_duplo(buf_)) {
          encurtar();
          if (!separador) caminho_.emplace_back();
        } else if (ponto_simples(buf_)) {
          if (!separador) caminho_.emplace_back();
        } else {
          // Only the first segment of a file path counts as a drive; a "C|" further down stays as
          // it is.
          if (url_.esquema == "file" && caminho_.empty() && letra_de_unidade(buf_)) buf_[1] = ':';
          caminho_.push_back(std::move(buf_));
        }
        buf_.clear();
        if (c == '?') {
          url_.query = std::string{};
          estado_ = Estado::query;
        } else if (c == '#') {
          url_.fragmento = std::string{};
          estado_ = Estado::fragmento;
        }
      } else {
        codificar(buf_, static_cast<unsigned char>(c), Conjunto::caminho);
      }
      return true;

    case Estado::caminho_opaco:
      if (c == '?') {
        url_.query = std::string{};
        estado_ = Estado::query;
      } else if (c == '#') {
        url_.fragmento = std::string{};
        estado_ = Estado::fragmento;
      } else if (c != kFim) {
        // Goes straight into the result: an opaque path has no segment list, so "/" and ".." in it
        // are plain text.
        codificar(url_.caminho, static_cast<unsigned char>(c), Conjunto::c0);
      }
      return true;

    case Estado::query:
      if (c == '#') {
        url_.fragmento = std::string{};
        estado_ = Estado::fragmento;
      } else if (c != kFim) {
        // Each transition into this state sets query first, so the dereference holds; the same
        // goes for fragmento below.
        codificar(*url_.query, static_cast<unsigned char>(c),
                  especial_ ? Conjunto::query_especial : Conjunto::query);
      }
      return true;

    case Estado::fragmento:
      if (c != kFim) codificar(*url_.fragmento, static_cast<unsigned char>(c), Conjunto::fragmento);
      return true;
  }
  return false;
}

}  // namespace

std::optional<std::uint16_t> porta_padrao(std::string_view esquema) {
  if (esquema == "http" || esquema == "ws") return 80;
  if (esquema == "https" || esquema == "wss") return 443;
  if (esquema == "ftp") return 21;
  return std::nullopt;
}

bool Url::especial() const { return esquema_especial(esquema); }

std::optional<std::uint16_t> Url::porta_efetiva() const {
  if (porta) return porta;
  return porta_padrao(esquema);
}

std::string Url::href() const {
  std::string r = esquema + ":";
  if (host) {
    r += "//";
    if (!usuario.empty() || !senha.empty()) {
      r += usuario;
      if (!senha.empty()) {
        r.push_back(':');
        r += senha;
      }
      r += "@";
    }
    r += *host;
    if (porta) {
      r.push_back(':');
      r += std::to_string(*porta);
    }
  } else if (caminho.starts_with("//")) {
    r += "/.";  // sem isto, o primeiro segmento vazio viraria autoridade ao reler
  }
  r += caminho;
  if (query) {
    r.push_back('?');
    r += *query;
  }
  if (fragmento) {
    r.push_back('#');
    r += *fragmento;
  }
  return r;
}

std::string Url::origem() const {
  if (!especial() || esquema == "file" || !host) return "null";
  std::string r = esquema + "://" + *host;
  if (porta) {
    r.push_back(':');
    r += std::to_string(*porta);
  }
  return r;
}

std::optional<Url> analisar(std::string_view entrada) {
  try {
    // The UTF-8 repair must come first: if the tab in C3 09 A9 were removed before it, the two
    // halves would join into a valid character that the input never held.
    return Analisador(preparar(utf8_saneado(entrada))).executar();
  } catch (const std::exception&) {
    return std::nullopt;  // só falta de memória chega aqui
  }
}

}  // namespace marlune::url
