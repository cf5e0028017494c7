/*
 * Decides whether a signed package is the release the manifest announced, for this platform and
 * newer than the running version. The signature is verified first, and the same signed comment is
 * then compared with the manifest's version, the expected platform and the current version. The
 * first mismatch ends the check with its own message.
 */
#include "atualizacao/pacote_assinado.hpp"

#include "atualizacao/versao_semantica.hpp"

#include <string>
#include <vector>

namespace marlune {
namespace {

Falha erro(std::string texto) { return falha("ASSINATURA_INVALIDA", std::move(texto)); }

// Splits on single spaces and keeps empty fields, so a doubled space shifts the positions:
// "marlune  1.2.0 linux-x86_64" has an empty version and is refused.
std::vector<std::string_view> campos(std::string_view texto) {
  std::vector<std::string_view> saida;
  while (!texto.empty()) {
    auto p = texto.find(' ');
    saida.push_back(texto.substr(0, p));
    if (p == std::string_view::npos) break;
    texto.remove_prefix(p + 1);
  }
  return saida;
}

}  // namespace

Resultado<void> conferir_comentario(std::string_view comentario, const Lancamento& lancamento,
                                    std::string_view plataforma, std::string_view versao_atual) {
  auto c = campos(comentario);
  // Three fields are required; those from the fourth on are not examined.
  if (c.size() < 3 || c[0] != "marlune")
    return erro("a assinatura do pacote não diz a versão e a plataforma (comentário \"" + std::string(comentario) +
                "\")");
  auto versao = c[1];
  // O texto exato: o mesmo que o script pôs no manifesto e na assinatura.
  if (versao != lancamento.versao)
    return erro("o pacote foi assinado como versão " + std::string(versao) + ", mas o manifesto diz " +
                lancamento.versao);
  if (c[2] != plataforma)
    return erro("o pacote foi assinado para " + std::string(c[2]) + ", mas este programa é " +
                std::string(plataforma));
  auto nova = ler_versao(versao);
  auto atual = ler_versao(versao_atual);
  // The order is checked again here, so this function does not depend on the caller having
  // compared versions. Unreadable versions and equal ones are refused as well.
  if (!nova || !atual || !(*nova > *atual))
    return erro("a versão " + std::string(versao) + " do pacote não é mais nova que a atual, " +
                std::string(versao_atual));
  return {};
}

Resultado<void> conferir_pacote(const minisign::ChavePublica& chave, const minisign::Assinatura& assinatura,
                                const Lancamento& lancamento, std::string_view plataforma,
                                std::string_view versao_atual, std::span<const std::uint8_t> pacote) {
  // Só depois da assinatura o comentário é confiável.
  if (auto ok = minisign::verificar(chave, assinatura, pacote); !ok) return ok;
  return conferir_comentario(assinatura.comentario_confiavel, lancamento, plataforma, versao_atual);
}

}  // namespace marlune
