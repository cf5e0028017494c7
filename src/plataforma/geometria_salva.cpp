/*
 * Loads and stores the main window's geometry through the state file, turning each failure into a
 * log line so that callers never handle an error.
 */
#include "plataforma/geometria_salva.hpp"

#include "comum/registro.hpp"
#include "plataforma/estado_local.hpp"

#include <string_view>

namespace marlune {
namespace {

constexpr std::string_view ARQUIVO = "janela.json";
constexpr std::size_t LIMITE = 64 * 1024;

// Falls back to the bare file name when the path can't be resolved, so the log line still names
// the file.
std::string onde() {
  auto caminho = caminho_de_estado(ARQUIVO);
  return caminho ? *caminho : std::string(ARQUIVO);
}

}  // namespace

std::optional<GeometriaSalva> carregar_geometria_salva() {
  auto texto = ler_estado(ARQUIVO, LIMITE);
  // Two layers are checked: the outer result says whether reading worked, the inner optional
  // whether the file exists.
  if (!texto) {
    registrar_linha("[marlune] geometria da janela ignorada: " + texto.error().message +
                    "; a janela abre no tamanho padrão");
    return std::nullopt;
  }
  // A primeira partida não tem o que lembrar: nada a dizer.
  if (!*texto) return std::nullopt;
  auto g = ler_geometria(**texto);
  if (!g) {
    registrar_linha("[marlune] geometria da janela ignorada (" + onde() + "): " + g.error().message +
                    "; a janela abre no tamanho padrão");
    return std::nullopt;
  }
  return *g;
}

void guardar_geometria_salva(const GeometriaSalva& g) {
  if (auto r = gravar_estado(ARQUIVO, escrever_geometria(g)); !r)
    registrar_linha("[marlune] a geometria da janela não foi guardada: " + r.error().message);
}

}  // namespace marlune
