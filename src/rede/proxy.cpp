/*
 * Turns the system's proxy answer into one Proxy value and remembers it per origin. The choice
 * walks the answer in order and falls back to an empty Proxy, which means direct. The memory takes
 * the time from its caller and reads no clock, so one time source must serve both storing and
 * lookup.
 */
#include "rede/proxy.hpp"

#include <algorithm>
#include <cctype>

namespace marlune::rede {
namespace {

int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decodificar(std::string_view s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must be present: "%41" gives 4 * 16 + 1 = 65, 'A', while "%4" or "%zz" is kept
    // as typed.
    if (s[i] == '%' && i + 2 < s.size()) {
      const int a = valor_hex(s[i + 1]), b = valor_hex(s[i + 2]);
      if (a >= 0 && b >= 0) {
        r += static_cast<char>(a * 16 + b);
        i += 2;
        continue;
      }
    }
    r += s[i];
  }
  return r;
}

std::optional<Proxy> proxy_http(std::string_view entrada) {
  auto u = url::analisar(entrada);
  if (!u || u->esquema != "http" || !u->host || u->host->empty()) return std::nullopt;
  Proxy p;
  // The port is always written out, because libcurl would otherwise assume 1080 for a proxy.
  p.endereco = "http://" + *u->host + ":" + std::to_string(u->porta_efetiva().value_or(80));
  // Either part sets both fields, so a user without a password carries an empty password, not
  // nullopt.
  if (!u->usuario.empty() || !u->senha.empty()) {
    p.usuario = decodificar(u->usuario);
    p.senha = decodificar(u->senha);
  }
  return p;
}

}  // namespace

bool eh_loopback(std::string_view host) {
  std::string h(host);
  std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // ".localhost" has 10 characters, so the size test demands a label before it.
  if (h == "localhost" || (h.size() > 10 && h.ends_with(".localhost"))) return true;
  if (h == "[::1]" || h == "::1") return true;
  // 127.0.0.0/8, como o analisador de URLs escreve um IPv4 (quatro números decimais).
  if (!h.starts_with("127.")) return false;
  int pontos = 0;
  for (char c : h) {
    if (c == '.') ++pontos;
    else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return pontos == 3;
}

Proxy escolher_proxy(const std::vector<std::string>& resposta, const url::Url& destino, bool loopback_pelo_proxy) {
  if (destino.host && eh_loopback(*destino.host) && !loopback_pelo_proxy) return Proxy{};
  for (const auto& entrada : resposta) {
    if (entrada == "direct://") return Proxy{};
    if (auto p = proxy_http(entrada)) return *p;
    // socks e proxies por HTTPS ficam de fora: vale a próxima entrada.
  }
  return Proxy{};
}

std::optional<Proxy> LembrancaDeProxy::achar(const std::string& origem, std::int64_t agora_ms) const {
  auto it = por_origem_.find(origem);
  // An entry stored at 1000 holds from 1000 up to, but not including, 301000; a time before its
  // storing also misses.
  if (it == por_origem_.end() || agora_ms >= it->second.ate_ms || agora_ms < it->second.ate_ms - validade_ms)
    return std::nullopt;
  return it->second.proxy;
}

void LembrancaDeProxy::guardar(const std::string& origem, Proxy proxy, std::int64_t agora_ms) {
  por_origem_[origem] = Entrada{std::move(proxy), agora_ms + validade_ms};
}

void LembrancaDeProxy::esquecer(const std::string& origem) { por_origem_.erase(origem); }

}  // namespace marlune::rede
