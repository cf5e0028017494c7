/*
 * Decides which addresses may leave for the browser. The raw text is screened first, then parsed,
 * and the result is compared with the two configured origins. Whatever passes is returned in the
 * parser's serialized form, and every refusal gives the same error, without saying which rule
 * failed.
 */
#include "shell/link.hpp"

namespace marlune {

namespace {

bool letra_ou_digito(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool digito(char c) { return c >= '0' && c <= '9'; }

// Compares effective ports, so an https address with no port matches the same host written with
// :443.
bool mesma_origem(const url::Url& a, const url::Url& b) {
  return a.esquema == b.esquema && a.host == b.host && a.porta_efetiva() == b.porta_efetiva();
}

}  // namespace

Erro link_negado() { return {0, "LINK_NEGADO", "Esse endereço não pode ser aberto pelo aplicativo"}; }
Erro link_falhou() { return {0, "LINK_FALHOU", "Não foi possível abrir o navegador"}; }

// Splits at the first hyphen: "AB-12" gives "AB" and "12" and passes, while "A-B-1" leaves "B-1"
// as the number and fails.
bool codigo_de_tarefa(std::string_view texto) {
  auto traco = texto.find('-');
  if (traco == std::string_view::npos) return false;
  auto prefixo = texto.substr(0, traco);
  auto numero = texto.substr(traco + 1);
  if (prefixo.empty() || prefixo.size() > 12 || numero.empty() || numero.size() > 9) return false;
  for (char c : prefixo)
    if (!letra_ou_digito(c)) return false;
  for (char c : numero)
    if (!digito(c)) return false;
  return true;
}

Resultado<std::string> conferir_link(std::string_view texto, const Enderecos& enderecos) {
  if (texto.size() > link_tamanho_maximo) return falha(link_negado());
  for (char c : texto) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters.
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return falha(link_negado());
  }
  auto autoridade = autoridade_digitada(texto);
  if (!autoridade || autoridade->empty() || autoridade->find_first_of("@\\") != std::string_view::npos)
    return falha(link_negado());
  auto u = url::analisar(texto);
  if (!u || (u->esquema != "http" && u->esquema != "https")) return falha(link_negado());
  if (!u->usuario.empty() || !u->senha.empty()) return falha(link_negado());

  if (mesma_origem(*u, enderecos.api)) return u->href();
  if (mesma_origem(*u, enderecos.vandro) && !u->query) {
    constexpr std::string_view issue = "/issue/";
    if (u->caminho == "/") return u->href();
    if (u->caminho.starts_with(issue) && codigo_de_tarefa(std::string_view(u->caminho).substr(issue.size())))
      return u->href();
  }
  return falha(link_negado());
}

}  // namespace marlune
