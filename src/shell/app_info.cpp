/*
 * Registers two commands that finish on the spot: one describes the build and its addresses, the
 * other checks a link and hands it to the system opener. The handlers share ownership of the
 * addresses and the opener, so these live as long as the registered commands.
 */
#include "shell/app_info.hpp"

#include "shell/link.hpp"

#include <marlune/config.hpp>

namespace marlune {

nlohmann::ordered_json app_info(const Enderecos& enderecos) {
  nlohmann::ordered_json j;
  j["versao"] = config::versao;
  j["shell"] = config::versao_shell;
  j["os"] = config::os;
  j["arch"] = config::arch;
  j["debug"] = config::debug;
  j["api"] = sem_barra_final(enderecos.api.href());
  j["vandro"] = sem_barra_final(enderecos.vandro.href());
  return j;
}

void registrar_comandos_shell(Despachante& despachante, std::shared_ptr<const Enderecos> enderecos,
                              std::shared_ptr<Abridor> abridor) {
  despachante.registrar("app_info", Comando{Execucao::imediata, sem_argumentos,
                                            [enderecos](const Args&, Concluir concluir) {
                                              concluir(app_info(*enderecos));
                                            }});
  despachante.registrar(
      "abrir_link",
      Comando{Execucao::imediata, textos_obrigatorios("abrir_link", {"url"}),
              [enderecos, abridor](const Args& args, Concluir concluir) {
                // get_ref would throw on another type, but textos_obrigatorios has already refused
                // calls whose url isn't a string. The opener receives the checked address, not the
                // raw text.
                auto endereco = conferir_link(args.at("url").get_ref<const std::string&>(), *enderecos);
                if (!endereco) return concluir(falha(endereco.error()));
                if (!abridor->abrir(*endereco)) return concluir(falha(link_falhou()));
                concluir(nlohmann::ordered_json(nullptr));
              }});
}

}  // namespace marlune
