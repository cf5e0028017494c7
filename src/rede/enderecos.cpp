/*
 * Screens a base address twice: the authority as typed is checked first, then the fields of the
 * parsed URL, and both must pass.
 */
#include "rede/enderecos.hpp"

namespace marlune {

std::optional<std::string_view> autoridade_digitada(std::string_view texto) {
  auto inicio = texto.find("://");
  if (inicio == std::string_view::npos) return std::nullopt;
  auto resto = texto.substr(inicio + 3);
  // Without a delimiter the search gives npos, and substr takes everything left.
  return resto.substr(0, resto.find_first_of("/?#"));
}

std::optional<url::Url> conferir_endereco_base(std::string_view texto) {
  auto autoridade = autoridade_digitada(texto);
  if (!autoridade || autoridade->empty() || autoridade->find_first_of("@\\") != std::string_view::npos)
    return std::nullopt;
  auto u = url::analisar(texto);
  if (!u || u->esquema != "https") return std::nullopt;
  if (!u->usuario.empty() || !u->senha.empty()) return std::nullopt;
  if (u->query || u->fragmento) return std::nullopt;
  if (u->caminho != "/") return std::nullopt;
  if (!u->host || u->host->empty()) return std::nullopt;
  return u;
}

std::string sem_barra_final(std::string texto) {
  while (!texto.empty() && texto.back() == '/') texto.pop_back();
  return texto;
}

}  // namespace marlune
