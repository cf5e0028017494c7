// O shell de janela: laço de eventos, a janela com a visão web, o esquema
// privado que serve a interface embutida e a ponte da página.
#pragma once

#include "comum/erro.hpp"
#include "plataforma/area_de_avisos.hpp"
#include "shell/comandos.hpp"
#include "shell/shell_config.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace marlune {

class Shell {
 public:
  virtual ~Shell() = default;

  // Roda o laço de eventos até a última janela fechar. `preparar` roda uma vez,
  // na thread principal, assim que o laço está pronto; uma falha dele encerra.
  virtual Resultado<void> rodar(std::function<Resultado<void>(Shell&)> preparar) = 0;

  // Cria a janela de uma entrada da configuração (só na thread principal).
  virtual Resultado<void> criar_janela(const JanelaConfig& janela) = 0;

  // O que os avisos do sistema usam da janela principal. Sem área de avisos
  // (nullptr), nada mais daqui é chamado.
  virtual AreaDeAvisos* area_de_avisos() { return nullptr; }
  // Na frente: ativa, visível e não minimizada. Chamado na thread principal a cada mudança.
  virtual void ao_mudar_foco(std::function<void(bool na_frente)> retorno) { (void)retorno; }
  // Traz a janela principal para a frente e, com um hash da interface ("#/p/1046"), leva a página até ele.
  virtual void trazer_para_frente(const std::string& hash) { (void)hash; }
  // Roda a tarefa na thread principal depois da espera; pode ser chamado de qualquer thread.
  virtual void agendar(std::chrono::milliseconds espera, std::function<void()> tarefa) {
    (void)espera;
    (void)tarefa;
  }
};

// Falha quando não há tela ou visão web para abrir.
Resultado<std::unique_ptr<Shell>> criar_shell(const ShellConfig& config, Despachante& despachante);

// Depois da linha no registro, a falha da partida para quem não vê o registro
// (no Windows, uma caixa de mensagem; no Linux, nada além da linha).
void avisar_falha_ao_iniciar(const Erro& erro);

}  // namespace marlune
