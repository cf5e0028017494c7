// Sem o SDK da visão web do sistema não há janela neste build: a partida
// confere tudo o que vem antes dela e termina com uma linha de erro clara.
#include "plataforma/janela.hpp"

namespace marlune {

Resultado<std::unique_ptr<Shell>> criar_shell(const ShellConfig&, Despachante&) {
  return falha("JANELA", "este build para Windows ainda não tem janela: falta o SDK da visão web do sistema");
}

}  // namespace marlune
