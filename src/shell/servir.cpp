/*
 * Maps an address within the application's origin to an embedded path and builds the full reply
 * for it, body and headers together.
 */
#include "shell/servir.hpp"

#include "shell/comandos.hpp"
#include "shell/embutidos.hpp"
#include "url/url.hpp"

namespace marlune {

std::string RespostaDoApp::cabecalhos_em_texto() const {
  std::string texto;
  for (const auto& [nome, valor] : cabecalhos) {
    // The separator goes before every header but the first, so the text has no trailing CRLF.
    if (!texto.empty()) texto += "\r\n";
    texto += nome + ": " + valor;
  }
  return texto;
}

std::optional<std::string> caminho_pedido(std::string_view endereco, const OrigemApp& origem) {
  if (!na_origem_do_app(endereco, origem)) return std::nullopt;
  auto u = url::analisar(endereco);
  if (u->caminho.empty() || u->caminho == "/") return "/index.html";
  // Only the path is returned, so a query such as "?v=2" plays no part in the table lookup.
  return u->caminho;
}

RespostaDoApp responder_do_app(std::string_view caminho, std::string_view csp) {
  RespostaDoApp r;
  auto conteudo = embutidos::abrir(caminho);
  if (conteudo) {
    r.tipo = std::move(conteudo->tipo);
    r.corpo = std::move(conteudo->dados);
  } else {
    r.status = 404;
    r.tipo = "text/plain; charset=utf-8";
    r.corpo = "Arquivo não encontrado: " + std::string(caminho);
  }
  // Filled after both branches, so a 404 carries the same policy headers and its own text/plain
  // type.
  r.cabecalhos = {{"Content-Security-Policy", std::string(csp)},
                  {"X-Content-Type-Options", "nosniff"},
                  {"Cache-Control", "no-cache"},
                  {"Content-Type", r.tipo}};
  return r;
}

}  // namespace marlune
