/*
 * Keeps named state files in one per-user folder, reading and replacing them whole. Reads and
 * writes build the same path from pasta(), and a file that was never written reads as an empty
 * optional, not as a failure. The folder is created when writing, not by a read or a path query.
 */
#include "plataforma/estado_local.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace marlune {
namespace {

std::string pasta() { return std::string(g_get_user_state_dir()) + "/marlune"; }

// Consumes erro: g_clear_error resets only this copy of the pointer, so the caller's is dangling
// afterwards.
std::string motivo_de(GError* erro) {
  std::string texto = erro ? erro->message : "motivo desconhecido";
  g_clear_error(&erro);
  return texto;
}

}  // namespace

Resultado<std::string> caminho_de_estado(std::string_view nome) { return pasta() + "/" + std::string(nome); }

Resultado<std::optional<std::string>> ler_estado(std::string_view nome, std::size_t limite) {
  const std::string caminho = pasta() + "/" + std::string(nome);
  GStatBuf info{};
  if (g_stat(caminho.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return falha("ESTADO", "não foi possível ler " + caminho + ": " + std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) return falha("ESTADO", caminho + " não é um arquivo");
  // The limit is inclusive: with 1024, a file of 1024 bytes passes and one of 1025 fails before
  // anything is loaded.
  if (static_cast<std::size_t>(info.st_size) > limite) return falha("ESTADO", caminho + " é grande demais");
  gchar* dados = nullptr;
  gsize tamanho = 0;
  GError* erro = nullptr;
  if (!g_file_get_contents(caminho.c_str(), &dados, &tamanho, &erro))
    return falha("ESTADO", "não foi possível ler " + caminho + ": " + motivo_de(erro));
  std::unique_ptr<gchar, decltype(&g_free)> dono(dados, &g_free);
  // The file may have grown between g_stat and the read, so the size is checked again.
  if (tamanho > limite) return falha("ESTADO", caminho + " é grande demais");
  return std::optional<std::string>(std::string(dados, tamanho));
}

Resultado<void> gravar_estado(std::string_view nome, std::string_view conteudo) {
  const std::string dir = pasta();
  // A folder that already exists counts as success and keeps its mode.
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0)
    return falha("ESTADO", "não foi possível criar a pasta " + dir + ": " + std::strerror(errno));
  const std::string caminho = dir + "/" + std::string(nome);
  GError* erro = nullptr;
  // Temporário na mesma pasta, fsync e rename: a troca é de uma vez só.
  if (!g_file_set_contents_full(caminho.c_str(), conteudo.data(), static_cast<gssize>(conteudo.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, &erro))
    return falha("ESTADO", "não foi possível gravar " + caminho + ": " + motivo_de(erro));
  return {};
}

}  // namespace marlune
