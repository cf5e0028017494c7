/*
 * Finds a page asset by exact path in the embedded table and unpacks it with Brotli, pairing the
 * bytes with a content type taken from the path's extension.
 */
#include "shell/embutidos.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace marlune::embutidos {

std::string tipo_de_conteudo(std::string_view caminho) {
  struct Tipo {
    std::string_view extensao, tipo;
  };
  // Suffixes are compared case-sensitively, so "/a.png" gives image/png while "/a.PNG" falls
  // through to application/octet-stream.
  static constexpr Tipo tipos[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},   {".woff2", "font/woff2"},
      {".svg", "image/svg+xml"},             {".png", "image/png"},
      {".json", "application/json"},
  };
  for (const auto& t : tipos)
    if (caminho.ends_with(t.extensao)) return std::string(t.tipo);
  return "application/octet-stream";
}

std::optional<Conteudo> abrir(std::string_view caminho) {
  const auto& t = tabela();
  auto achado = std::find_if(t.begin(), t.end(), [&](const Arquivo& a) { return a.caminho == caminho; });
  if (achado == t.end()) return std::nullopt;
  Conteudo c;
  c.dados.resize(achado->tamanho);
  // Goes in as the buffer's capacity and comes back as the bytes written. An entry that unpacks to
  // more or less than its recorded size yields nullopt, just like an unknown path.
  std::size_t tamanho = c.dados.size();
  auto r = BrotliDecoderDecompress(achado->comprimido.size(), achado->comprimido.data(), &tamanho,
                                   reinterpret_cast<uint8_t*>(c.dados.data()));
  if (r != BROTLI_DECODER_RESULT_SUCCESS || tamanho != achado->tamanho) return std::nullopt;
  c.tipo = tipo_de_conteudo(caminho);
  return c;
}

}  // namespace marlune::embutidos
