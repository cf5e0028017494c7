/*
 * Turns the text of the update manifest into a release to install, or into an empty optional when
 * the published version is not above the current one. The version is read and compared first; the
 * package data is looked up after that, so an up-to-date program gets no error from a missing
 * platform entry. The signature is carried along here as text and is not verified.
 */
#include "atualizacao/manifesto.hpp"

#include <nlohmann/json.hpp>

namespace marlune {
namespace {

Falha erro(std::string texto) { return falha("MANIFESTO_INVALIDO", "manifesto inválido: " + std::move(texto)); }

// Points into the JSON document, so the result must not outlive it. An absent member, one that is
// not a string and an empty string all give null.
const nlohmann::json* texto_em(const nlohmann::json& obj, const char* nome) {
  auto it = obj.find(nome);
  if (it == obj.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return nullptr;
  return &*it;
}

}  // namespace

std::string chave_de_plataforma(std::string_view os, std::string_view arch, Artefato artefato) {
  auto chave = std::string(os) + "-" + std::string(arch);
  if (artefato == Artefato::pacote_deb) chave += "-deb";
  return chave;
}

Resultado<std::optional<Lancamento>> lancamento_mais_novo(std::string_view json, std::string_view plataforma,
                                                           std::string_view versao_atual) {
  auto atual = ler_versao(versao_atual);
  if (!atual) return erro("versão atual ilegível");
  auto doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return erro("não é um objeto JSON");

  auto versao = doc.find("version");
  if (versao == doc.end() || !versao->is_string()) return erro("falta \"version\"");
  auto texto_versao = versao->get<std::string>();
  auto nova = ler_versao(texto_versao);
  if (!nova) return erro("\"version\" não é uma versão semântica: " + texto_versao);
  // An equal version also ends here, as success: 1.2.0 against 1.2.0 gives the empty optional.
  if (!(*nova > *atual)) return std::optional<Lancamento>{};

  // A entrada desta plataforma vale mais que os membros do topo.
  const nlohmann::json* fonte = nullptr;
  if (auto ps = doc.find("platforms"); ps != doc.end()) {
    if (!ps->is_object()) return erro("\"platforms\" não é um objeto");
    if (auto p = ps->find(std::string(plataforma)); p != ps->end()) {
      if (!p->is_object()) return erro("entrada da plataforma " + std::string(plataforma) + " não é um objeto");
      fonte = &*p;
    }
  }
  // The top level is used when there is no entry for the platform. An entry that exists but lacks
  // a member is not completed from the top; it fails below.
  if (!fonte) {
    if (!doc.contains("url") && !doc.contains("signature"))
      return erro("sem entrada para a plataforma " + std::string(plataforma));
    fonte = &doc;
  }
  auto url = texto_em(*fonte, "url");
  auto assinatura = texto_em(*fonte, "signature");
  if (!url) return erro("falta \"url\" do pacote");
  if (!assinatura) return erro("falta \"signature\" do pacote");
  return std::optional<Lancamento>{Lancamento{texto_versao, url->get<std::string>(), assinatura->get<std::string>()}};
}

}  // namespace marlune
