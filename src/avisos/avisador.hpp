// O lado nativo dos avisos: com a janela fora da frente e alguém dentro, pergunta
// ao serviço pelas notificações no ritmo da lógica de avisos, mostra e retira na
// área do sistema e atende o clique. Tudo roda na thread principal; as respostas
// da rede chegam por Shell::agendar. Não prende thread nenhuma.
#pragma once

#include "avisos/avisos.hpp"
#include "plataforma/janela.hpp"
#include "rede/api.hpp"

#include <memory>
#include <mutex>

namespace marlune {

class Avisador {
 public:
  // Sem área de avisos no shell, não faz nada. Só na thread principal.
  static std::unique_ptr<Avisador> iniciar(Shell& shell, std::shared_ptr<Cliente> cliente);
  ~Avisador();
  Avisador(const Avisador&) = delete;
  Avisador& operator=(const Avisador&) = delete;

 private:
  // Os retornos de outras threads só tocam o shell enquanto o Avisador existe.
  struct Guarda {
    std::mutex m;
    bool vivo = true;
  };

  Avisador(Shell& shell, AreaDeAvisos& area, std::shared_ptr<Cliente> cliente);
  void conferir_sessao();
  void reagendar();
  void perguntar();
  void chegou(Resultado<RespostaApi> r);
  void aplicar(const avisos::Acoes& acoes);
  void clicou(const std::string& id);
  static std::int64_t agora_ms();

  Shell& shell_;
  AreaDeAvisos& area_;
  std::shared_ptr<Cliente> cliente_;
  std::shared_ptr<Guarda> guarda_ = std::make_shared<Guarda>();
  avisos::Avisos avisos_;
  std::optional<std::uint64_t> vinculo_;
  std::uint64_t agendamento_ = 0;
};

}  // namespace marlune
