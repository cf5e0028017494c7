#include "plataforma/windows/proxy_winhttp_regras.hpp"

#include "rede/proxy.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

namespace marlune::windows {
namespace {

constexpr std::string_view marca_loopback = "<-loopback>";
constexpr std::string_view separadores = "; \t\r\n";

std::string minusculo(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return r;
}

std::vector<std::string_view> partes(std::string_view lista) {
  std::vector<std::string_view> r;
  std::size_t i = 0;
  while ((i = lista.find_first_not_of(separadores, i)) != std::string_view::npos) {
    auto fim = lista.find_first_of(separadores, i);
    if (fim == std::string_view::npos) fim = lista.size();
    r.push_back(lista.substr(i, fim - i));
    i = fim;
  }
  return r;
}

bool so_digitos(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::optional<unsigned> porta_valida(std::string_view s) {
  if (!so_digitos(s) || s.size() > 5) return std::nullopt;
  const unsigned p = static_cast<unsigned>(std::stoul(std::string(s)));
  if (p == 0 || p > 65535) return std::nullopt;
  return p;
}

struct HostPorta {
  std::string_view host;  // IPv6 com os colchetes
  std::string_view porta;  // vazia: sem porta
};

// "host", "host:porta", "[::1]", "[::1]:porta"; nullopt quando não é nada disso.
std::optional<HostPorta> separar(std::string_view s) {
  if (s.empty()) return std::nullopt;
  if (s.front() == '[') {
    auto fecha = s.find(']');
    if (fecha == std::string_view::npos || fecha == 1) return std::nullopt;
    auto resto = s.substr(fecha + 1);
    if (resto.empty()) return HostPorta{s, {}};
    if (resto.front() != ':') return std::nullopt;
    return HostPorta{s.substr(0, fecha + 1), resto.substr(1)};
  }
  auto dois_pontos = s.find(':');
  if (dois_pontos == std::string_view::npos) return HostPorta{s, {}};
  if (s.find(':', dois_pontos + 1) != std::string_view::npos) return std::nullopt;
  if (dois_pontos == 0) return std::nullopt;
  return HostPorta{s.substr(0, dois_pontos), s.substr(dois_pontos + 1)};
}

// Uma entrada da lista ("host:porta", "http://usuario:senha@host:porta/") como URI.
std::optional<std::string> como_uri(std::string_view entrada) {
  std::string esquema = "http";
  if (auto fim = entrada.find("://"); fim != std::string_view::npos) {
    esquema = minusculo(entrada.substr(0, fim));
    entrada.remove_prefix(fim + 3);
  }
  while (!entrada.empty() && entrada.back() == '/') entrada.remove_suffix(1);
  if (esquema.empty() || entrada.find('/') != std::string_view::npos) return std::nullopt;
  std::string_view credenciais;
  if (auto arroba = entrada.rfind('@'); arroba != std::string_view::npos) {
    credenciais = entrada.substr(0, arroba + 1);
    entrada.remove_prefix(arroba + 1);
  }
  auto hp = separar(entrada);
  if (!hp) return std::nullopt;
  std::string porta;
  if (!hp->porta.empty()) {
    auto p = porta_valida(hp->porta);
    if (!p) return std::nullopt;
    porta = std::to_string(*p);
  } else if (esquema == "http") {
    porta = "80";  // a porta que o Windows usa quando a lista não diz
  } else if (esquema == "https") {
    porta = "443";
  }
  std::string uri = esquema + "://" + std::string(credenciais) + std::string(hp->host);
  if (!porta.empty()) uri += ":" + porta;
  return uri;
}

// '*' vale qualquer sequência, inclusive vazia; o resto compara sem caixa (já em minúsculas).
bool casa(std::string_view padrao, std::string_view texto) {
  std::size_t p = 0, t = 0, estrela = std::string_view::npos, volta = 0;
  while (t < texto.size()) {
    if (p < padrao.size() && padrao[p] == '*') {
      estrela = p++;
      volta = t;
    } else if (p < padrao.size() && padrao[p] == texto[t]) {
      ++p;
      ++t;
    } else if (estrela != std::string_view::npos) {
      p = estrela + 1;
      t = ++volta;
    } else {
      return false;
    }
  }
  while (p < padrao.size() && padrao[p] == '*') ++p;
  return p == padrao.size();
}

std::string_view sem_colchetes(std::string_view h) {
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') return h.substr(1, h.size() - 2);
  return h;
}

bool regra_casa(std::string_view regra, const url::Url& destino, std::string_view host) {
  if (regra == "<local>") {
    // Nomes da intranet: sem ponto, e nunca um IPv6 (que também não tem ponto).
    return host.find('.') == std::string_view::npos && host.find(':') == std::string_view::npos;
  }
  if (auto fim = regra.find("://"); fim != std::string_view::npos) {
    if (regra.substr(0, fim) != destino.esquema) return false;
    regra.remove_prefix(fim + 3);
  }
  while (!regra.empty() && regra.back() == '/') regra.remove_suffix(1);
  auto hp = separar(regra);
  // Sem forma de host:porta (um IPv6 sem colchetes, por exemplo), a regra inteira é o host.
  std::string_view padrao = hp ? hp->host : regra;
  if (hp && !hp->porta.empty()) {
    auto p = porta_valida(hp->porta);
    if (!p || *p != destino.porta_efetiva().value_or(0)) return false;
  }
  return casa(sem_colchetes(padrao), sem_colchetes(host));
}

}  // namespace

std::vector<std::string> proxies_para(std::string_view lista, std::string_view esquema) {
  std::vector<std::string> do_esquema, sem_esquema, do_http;
  const std::string alvo = minusculo(esquema);
  for (auto entrada : partes(lista)) {
    std::string prefixo;
    // "https=host:porta"; um '=' depois de "://" ou de um '/' já não é prefixo.
    if (auto igual = entrada.find('='); igual != std::string_view::npos &&
                                        entrada.substr(0, igual).find_first_of(":/") == std::string_view::npos) {
      prefixo = minusculo(entrada.substr(0, igual));
      entrada.remove_prefix(igual + 1);
    }
    std::optional<std::string> uri;
    if (minusculo(entrada) == "direct") uri = "direct://";
    else uri = como_uri(entrada);
    if (!uri) continue;
    if (prefixo.empty()) sem_esquema.push_back(std::move(*uri));
    else if (prefixo == alvo) do_esquema.push_back(std::move(*uri));
    else if (prefixo == "http") do_http.push_back(std::move(*uri));
  }
  if (!do_esquema.empty()) return do_esquema;
  if (!sem_esquema.empty()) return sem_esquema;
  return do_http;
}

bool nas_excecoes(std::string_view excecoes, const url::Url& destino) {
  if (!destino.host || destino.host->empty()) return false;
  const std::string host = minusculo(*destino.host);
  for (auto regra : partes(excecoes)) {
    const std::string r = minusculo(regra);
    if (r != marca_loopback && regra_casa(r, destino, host)) return true;
  }
  return false;
}

bool loopback_pelo_proxy(std::string_view excecoes) {
  for (auto regra : partes(excecoes))
    if (regra == marca_loopback) return true;
  return false;
}

std::vector<std::string> resposta(std::string_view proxy, std::string_view excecoes, const url::Url& destino,
                                  Origem origem) {
  auto lista = proxies_para(proxy, destino.esquema);
  if (lista.empty()) return {"direct://"};
  if (origem == Origem::fixa && destino.host && rede::eh_loopback(*destino.host) && !loopback_pelo_proxy(excecoes))
    return {"direct://"};
  if (nas_excecoes(excecoes, destino)) return {"direct://"};
  return lista;
}

std::string sem_credenciais(std::string_view endereco) {
  auto esquema = endereco.find("://");
  const std::size_t inicio = esquema == std::string_view::npos ? 0 : esquema + 3;
  auto fim_autoridade = endereco.find_first_of("/?#", inicio);
  if (fim_autoridade == std::string_view::npos) fim_autoridade = endereco.size();
  auto arroba = endereco.substr(0, fim_autoridade).rfind('@');
  if (arroba == std::string_view::npos || arroba < inicio) return std::string(endereco);
  return std::string(endereco.substr(0, inicio)) + std::string(endereco.substr(arroba + 1));
}

std::string descrever(const ConfiguracaoDeProxy& c) {
  auto juntar = [](const std::vector<std::string>& v, std::string_view sep) {
    std::string r;
    for (const auto& s : v) r += (r.empty() ? "" : std::string(sep)) + sem_credenciais(s);
    return r;
  };
  std::string fixo;
  if (!c.proxy.empty()) {
    auto lista = proxies_para(c.proxy, "https");
    fixo = lista.empty() ? "fixo, sem proxy para https" : "fixo " + juntar(lista, ", ");
  }
  std::string d = "WinHTTP: ";
  if (c.automatica()) {
    std::vector<std::string> como;
    if (c.detectar) como.emplace_back("detecção na rede");
    if (!c.script.empty()) como.push_back("script " + sem_credenciais(c.script));
    std::string modos;
    for (const auto& m : como) modos += (modos.empty() ? "" : ", ") + m;
    d += "automático (" + modos + ")";
    if (!fixo.empty()) d += "; sem resposta, " + fixo;
  } else if (!fixo.empty()) {
    d += fixo;
  } else {
    return d + "direto";
  }
  std::vector<std::string> regras;
  for (auto r : partes(c.excecoes)) regras.emplace_back(r);
  if (!regras.empty()) d += "; exceções: " + juntar(regras, ";");
  return d;
}

}  // namespace marlune::windows
