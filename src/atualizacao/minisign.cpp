/*
 * Decodes minisign keys and signatures from text into fixed-size arrays and verifies package bytes
 * against them with libsodium. Both readers accept the file itself or its Base64, reduce the
 * second form to the first, and check lengths and algorithm marks before copying bytes. Reading
 * proves nothing about authenticity: the trusted comment is plain text until verificar has
 * succeeded. That function checks the key id, then the signature over the data, then the global
 * signature that ties the comment to it.
 */
#include "atualizacao/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace marlune::minisign {
namespace {

constexpr std::string_view comentario_nao_confiavel = "untrusted comment:";
constexpr std::string_view comentario_confiavel = "trusted comment: ";

Falha erro(std::string texto) { return falha("ASSINATURA_INVALIDA", std::move(texto)); }

// The static runs sodium_init once, even with several threads arriving together. It returns 1 when
// the library was already initialised, hence the test for not negative.
bool iniciar_sodium() {
  static const bool pronto = sodium_init() >= 0;
  return pronto;
}

std::optional<std::vector<std::uint8_t>> base64(std::string_view texto) {
  if (!iniciar_sodium()) return std::nullopt;
  // Four characters yield three bytes; the extra three cover what the integer division drops. A
  // 56-character key line reserves 45 bytes and fills 42.
  std::vector<std::uint8_t> saida(texto.size() / 4 * 3 + 3);
  std::size_t tamanho = 0;
  const char* fim = nullptr;
  // Given an end pointer, libsodium stops at the first foreign character without failing, so
  // success alone does not mean the whole text was read. The comparison with the end refuses
  // trailing characters, line breaks included.
  if (sodium_base642bin(saida.data(), saida.size(), texto.data(), texto.size(), nullptr, &tamanho, &fim,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      fim != texto.data() + texto.size())
    return std::nullopt;
  saida.resize(tamanho);
  return saida;
}

// The views point into the given text, which must stay alive while they are used. A final line
// break adds no empty line, but empty lines in the middle are kept, so line positions hold.
std::vector<std::string_view> linhas(std::string_view texto) {
  std::vector<std::string_view> saida;
  while (!texto.empty()) {
    auto p = texto.find('\n');
    auto linha = texto.substr(0, p);
    if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
    saida.push_back(linha);
    if (p == std::string_view::npos) break;
    texto.remove_prefix(p + 1);
  }
  return saida;
}

std::string como_texto(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

Resultado<ChavePublica> chave_da_linha(std::string_view linha) {
  auto bytes = base64(linha);
  // 2 bytes of algorithm, 8 of key id and 32 of Ed25519 key make 42.
  if (!bytes || bytes->size() != 42) return erro("chave pública minisign inválida");
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') return erro("algoritmo da chave pública não suportado");
  ChavePublica chave;
  std::copy_n(bytes->begin() + 2, 8, chave.id.begin());
  std::copy_n(bytes->begin() + 10, 32, chave.chave.begin());
  return chave;
}

Resultado<Assinatura> assinatura_do_arquivo(std::string_view arquivo) {
  auto ls = linhas(arquivo);
  if (ls.size() < 4 || !ls[0].starts_with(comentario_nao_confiavel) || !ls[2].starts_with(comentario_confiavel))
    return erro("arquivo de assinatura minisign malformado");
  auto sig = base64(ls[1]);
  // 2 bytes of algorithm, 8 of key id and 64 of signature make 74.
  if (!sig || sig->size() != 74) return erro("assinatura minisign malformada");
  Assinatura a;
  std::string_view alg(reinterpret_cast<const char*>(sig->data()), 2);
  if (alg == "ED")
    a.pre_hash = true;
  else if (alg == "Ed")
    a.pre_hash = false;
  else
    return erro("algoritmo de assinatura não suportado");
  std::copy_n(sig->begin() + 2, 8, a.id_chave.begin());
  std::copy_n(sig->begin() + 10, 64, a.assinatura.begin());
  a.comentario_confiavel = std::string(ls[2].substr(comentario_confiavel.size()));
  auto global = base64(ls[3]);
  if (!global || global->size() != 64) return erro("assinatura global minisign malformada");
  std::copy_n(global->begin(), 64, a.assinatura_global.begin());
  return a;
}

}  // namespace

Resultado<ChavePublica> ler_chave_publica(std::string_view texto) {
  if (texto.starts_with(comentario_nao_confiavel)) {
    auto ls = linhas(texto);
    if (ls.size() < 2) return erro("chave pública minisign inválida");
    return chave_da_linha(ls[1]);
  }
  auto bytes = base64(texto);
  if (!bytes) return erro("chave pública minisign inválida");
  if (bytes->size() == 42) return chave_da_linha(texto);
  auto arquivo = como_texto(*bytes);
  if (!std::string_view(arquivo).starts_with(comentario_nao_confiavel)) return erro("chave pública minisign inválida");
  // This recursion goes one level deep, since the decoded text starts with the comment prefix and
  // takes the first branch.
  return ler_chave_publica(arquivo);
}

Resultado<Assinatura> ler_assinatura(std::string_view texto) {
  if (texto.starts_with(comentario_nao_confiavel)) return assinatura_do_arquivo(texto);
  // Quem gera o manifesto pode deixar uma quebra de linha no fim.
  while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r')) texto.remove_suffix(1);
  auto bytes = base64(texto);
  if (!bytes) return erro("assinatura minisign não está em Base64");
  // The temporary string lives until the call returns, and the result holds copies of its
  // contents, so no view is left dangling.
  return assinatura_do_arquivo(como_texto(*bytes));
}

Resultado<void> verificar(const ChavePublica& chave, const Assinatura& a, std::span<const std::uint8_t> dados) {
  if (!iniciar_sodium()) return erro("biblioteca de criptografia indisponível");
  // Comparing ids first gives a clearer error for a package signed with another key; the id itself
  // is not proof, the signature check below is.
  if (a.id_chave != chave.id)
    return erro("assinatura feita com outra chave (" + id_em_texto(a.id_chave) + ", esperada " +
                id_em_texto(chave.id) + ")");
  int r;
  // With the pre-hash, what was signed is the 64-byte BLAKE2b digest of the data, not the data
  // itself.
  if (a.pre_hash) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> resumo{};
    crypto_generichash(resumo.data(), resumo.size(), dados.data(), dados.size(), nullptr, 0);
    r = crypto_sign_verify_detached(a.assinatura.data(), resumo.data(), resumo.size(), chave.chave.data());
  } else {
    r = crypto_sign_verify_detached(a.assinatura.data(), dados.data(), dados.size(), chave.chave.data());
  }
  if (r != 0) return erro("assinatura do pacote não confere");
  // The global signature covers the 64 signature bytes followed by the comment text, so a valid
  // comment cannot be moved from one signature to another.
  std::vector<std::uint8_t> global(a.assinatura.begin(), a.assinatura.end());
  global.insert(global.end(), a.comentario_confiavel.begin(), a.comentario_confiavel.end());
  if (crypto_sign_verify_detached(a.assinatura_global.data(), global.data(), global.size(), chave.chave.data()) != 0)
    return erro("assinatura do comentário confiável não confere");
  return {};
}

std::string id_em_texto(const std::array<std::uint8_t, 8>& id) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string s;
  // O minisign mostra o id como um inteiro little-endian, sem zeros à esquerda.
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    s += hex[*it >> 4];
    s += hex[*it & 0xF];
  }
  // The bytes 2A 01 followed by six zeros become 000000000000012A and then 12A. An id of zeros
  // alone would leave nothing, so it gives "0".
  auto primeiro = s.find_first_not_of('0');
  return primeiro == std::string::npos ? "0" : s.substr(primeiro);
}

}  // namespace marlune::minisign
