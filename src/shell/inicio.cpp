/*
 * Runs the program from address checks to exit code. Addresses, client, configuration, executor
 * and dispatcher are built in dependency order, and the first failure ends the start. The commands
 * are registered before the shell is created over the dispatcher, and the window and background
 * work start only inside the callback given to the shell's run. An invalid address gives exit code
 * 2, any other reported failure 1, and a completed run 0.
 */
#include "shell/inicio.hpp"

#include "shell/app_info.hpp"
#include "atualizacao/atualizacao.hpp"
#include "avisos/avisador.hpp"
#include "shell/comandos.hpp"
#include "sessao/comandos_sessao.hpp"
#include "rede/enderecos.hpp"
#include "comum/executor.hpp"
#include "comum/registro.hpp"
#include "plataforma/abridores.hpp"
#include "plataforma/cofre.hpp"
#include "plataforma/fases.hpp"
#include "plataforma/janela.hpp"
#include "plataforma/proxy_do_sistema.hpp"
#include "shell/shell_config.hpp"

#include <marlune/config.hpp>

#include <memory>

namespace marlune {
namespace {

std::optional<url::Url> conferir_ou_avisar(std::string_view endereco) {
  auto u = conferir_endereco_base(endereco);
  if (!u) registrar_linha("[marlune] Endereço inválido para a Marlune: " + std::string(endereco));
  return u;
}

// Logs the error, shows it to the user and yields the exit code, so each failing step can return
// the call directly.
int erro_ao_iniciar(const Erro& erro) {
  registrar_linha("[marlune] erro ao iniciar a Marlune: " + erro.message);
  avisar_falha_ao_iniciar(erro);
  return 1;
}

}  // namespace

int iniciar(std::string_view url_api, std::string_view url_vandro) {
  fases::marcar("main");
  auto api = conferir_ou_avisar(url_api);
  if (!api) return 2;
  auto vandro = conferir_ou_avisar(url_vandro);
  if (!vandro) return 2;
  // The third member is the origin text derived from the API address, computed once here. The
  // shell commands share this object, while the client is created from its contents.
  auto enderecos = std::make_shared<Enderecos>(Enderecos{*api, *vandro, api->origem()});

  auto abridor = criar_abridor_do_sistema();
  auto proxy = proxy_do_sistema();
  auto cliente = Cliente::criar(*enderecos, cofre_do_sistema(std::string(config::app_id)), proxy);
  if (!cliente) return erro_ao_iniciar(cliente.error());
  auto atualizacao = std::make_shared<Atualizacao>();
  auto instalador = instalador_do_build(proxy);

  auto config = ler_shell_config(shell_json());
  if (!config) return erro_ao_iniciar(config.error());

  // Os comandos de serviço começam aqui (regras, leitura da sessão) e seguem
  // pela rede sem prender a thread; a thread principal só posta.
  Executor executor(2);
  // Ler a configuração do proxy pode carregar módulos do sistema: fora da thread principal.
  executor.postar([proxy] { registrar_linha("[marlune] proxy: " + proxy->descrever()); });
  // The dispatcher holds a reference to the executor, so the executor must be declared first:
  // locals are destroyed in reverse order, and it then outlives the dispatcher.
  Despachante despachante(config->comandos, executor);
  registrar_comandos_shell(despachante, enderecos, abridor);
  registrar_comandos_servico(despachante, *cliente);
  registrar_comandos_atualizacao(despachante, atualizacao, instalador);

  auto shell = criar_shell(*config, despachante);
  if (!shell) return erro_ao_iniciar(shell.error());

  // Declared outside the callback so that both survive its return and last until the run ends.
  // Being declared after the shell, they are also destroyed before it.
  std::unique_ptr<TarefaAtualizacao> tarefa_atualizacao;
  std::unique_ptr<Avisador> avisador;
  auto rodou = (*shell)->rodar([&](Shell& s) -> Resultado<void> {
    iniciar_aquecimento(*cliente, executor);
    const JanelaConfig* principal = config->janela(janela_principal);
    if (!principal)
      return falha("CONFIGURACAO", "a janela \"main\" não está no arquivo de configuração do shell");
    // A window failure returns before the update task and the notifier are started, leaving both
    // pointers null.
    if (auto r = s.criar_janela(*principal); !r) return r;
    tarefa_atualizacao = iniciar_tarefa_atualizacao(atualizacao, instalador);
    avisador = Avisador::iniciar(s, *cliente);
    return {};
  });
  if (!rodou) return erro_ao_iniciar(rodou.error());
  return 0;
}

}  // namespace marlune
