/*
 * Handles both directions of the page bridge: it draws the secret, turns a message into a command
 * with arguments, and wraps the reply as JSON. A wrong secret does not discard the message; it
 * only leaves com_segredo false, so the caller must check that flag.
 */
#include "shell/ponte.hpp"

#include "comum/json_limite.hpp"

#include <sodium.h>

#include <array>
#include <cstdint>

namespace marlune {

Resultado<std::string> sortear_segredo() {
  if (sodium_init() < 0) return falha("SHELL", "não foi possível iniciar o gerador de números aleatórios");
  std::array<std::uint8_t, BYTES_DO_SEGREDO> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // libsodium also writes a terminating NUL: 32 bytes need 64 digits plus one, and pop_back then
  // drops the NUL.
  std::string hex(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  hex.pop_back();
  return hex;
}

bool segredo_confere(std::string_view esperado, std::string_view recebido) {
  // An empty expected secret matches nothing, and the equal lengths are what sodium_memcmp needs
  // to read both buffers within bounds.
  if (esperado.empty() || esperado.size() != recebido.size()) return false;
  return sodium_memcmp(esperado.data(), recebido.data(), esperado.size()) == 0;
}

std::optional<MensagemDaPagina> ler_mensagem(std::string_view texto, std::string_view segredo) {
  // Must come before the parse, so that deeply nested text is never built into a tree.
  if (fundo_demais(texto)) return std::nullopt;
  auto msg = nlohmann::ordered_json::parse(texto, nullptr, false);
  // With exceptions off, a syntax error yields a discarded value, which is not an object and so
  // ends here too.
  if (!msg.is_object()) return std::nullopt;
  auto comando = msg.find("comando");
  if (comando == msg.end() || !comando->is_string()) return std::nullopt;
  MensagemDaPagina m;
  m.comando = comando->get<std::string>();
  m.args = msg.value("args", nlohmann::ordered_json::object());
  if (auto id = msg.find("id"); id != msg.end() && id->is_string() && id->get_ref<const std::string&>().size() <= 64)
    m.id = id->get<std::string>();
  auto s = msg.find("segredo");
  m.com_segredo = s != msg.end() && s->is_string() && segredo_confere(segredo, s->get_ref<const std::string&>());
  return m;
}

std::string envelope(const Resposta& r, const std::optional<std::string>& id) {
  nlohmann::ordered_json j;
  if (id) j["id"] = *id;
  switch (r.tipo) {
    case Resposta::Tipo::valor: j["valor"] = r.valor; break;
    case Resposta::Tipo::erro: j["erro"] = r.valor; break;
    case Resposta::Tipo::recusa: j["recusa"] = r.texto; break;
  }
  // Invalid UTF-8 in a reply becomes the replacement character; the default handler would throw
  // instead.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace marlune
