// O shell de janela: laço de eventos, a janela com a visão web, o esquema
// privado que serve a interface embutida e a ponte da página.
#pragma once

#include "shell/comandos.hpp"
#include "comum/erro.hpp"
#include "shell/shell_config.hpp"

#include <functional>
#include <memory>

namespace marlune {

class Shell {
 public:
  virtual ~Shell() = default;

  // Roda o laço de eventos até a última janela fechar. `preparar` roda uma vez,
  // na thread principal, assim que o laço está pronto; uma falha dele encerra.
  virtual Resultado<void> rodar(std::function<Resultado<void>(Shell&)> preparar) = 0;

  // Cria a janela de uma entrada da configuração (só na thread principal).
  virtual Resultado<void> criar_janela(const JanelaConfig& janela) = 0;
};

// Falha quando não há tela ou visão web para abrir.
Resultado<std::unique_ptr<Shell>> criar_shell(const ShellConfig& config, Despachante& despachante);

// Depois da linha no registro, a falha da partida para quem não vê o registro
// (no Windows, uma caixa de mensagem; no Linux, nada além da linha).
void avisar_falha_ao_iniciar(const Erro& erro);

}  // namespace marlune
