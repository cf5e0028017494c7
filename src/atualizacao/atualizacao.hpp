// Atualização automática: o estado compartilhado, a tarefa de fundo que procura
// e baixa versões novas, e os comandos atualizacao_status e atualizacao_reiniciar.
#pragma once

#include "shell/comandos.hpp"
#include "atualizacao/manifesto.hpp"
#include "plataforma/instalador.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace marlune {

inline constexpr std::chrono::seconds PRIMEIRA_VERIFICACAO{30};
inline constexpr std::chrono::seconds INTERVALO_VERIFICACAO{6 * 60 * 60};
inline constexpr std::string_view CAMINHO_MANIFESTO = "/download/latest.json";

struct EstadoAtualizacao {
  enum class Fase { nada, baixando, pronta };
  Fase fase = Fase::nada;
  std::string versao;  // vazia em nada

  nlohmann::ordered_json json() const;
  bool operator==(const EstadoAtualizacao&) const = default;
};

struct Pendente {
  Lancamento lancamento;
  std::vector<std::uint8_t> pacote;
};

// Duas travas independentes: nenhum código segura as duas ao mesmo tempo, e
// nenhuma é segurada durante uma espera de rede.
class Atualizacao {
 public:
  EstadoAtualizacao estado() const;
  void definir(EstadoAtualizacao estado);
  void guardar(Pendente pendente);
  std::optional<Pendente> retirar();

 private:
  mutable std::mutex trava_estado_;
  EstadoAtualizacao estado_;
  std::mutex trava_pendente_;
  std::optional<Pendente> pendente_;
};

// Onde vão as linhas do log (a saída de erro no programa).
using Registrar = std::function<void(const std::string& linha)>;
void registrar_na_saida_de_erro(const std::string& linha);

// O endereço do manifesto: a origem do serviço com CAMINHO_MANIFESTO.
std::string endereco_do_manifesto(std::string_view url_api);

// Uma volta da tarefa: procurar, baixar, conferir e guardar. Nada acontece com
// uma versão já pronta; uma falha é registrada e só se tenta de novo na próxima volta.
void verificar_uma_vez(Atualizacao& atualizacao, Instalador& instalador, const Registrar& registrar,
                       std::stop_token parar = {});

// Só os testes encurtam as esperas; o programa usa sempre estes valores.
struct Tempos {
  std::chrono::milliseconds primeira = PRIMEIRA_VERIFICACAO;
  std::chrono::milliseconds intervalo = INTERVALO_VERIFICACAO;
};

// A tarefa de fundo; para e junta a sua thread quando destruída.
class TarefaAtualizacao {
 public:
  TarefaAtualizacao(std::shared_ptr<Atualizacao> atualizacao, std::shared_ptr<Instalador> instalador,
                    Registrar registrar = registrar_na_saida_de_erro, Tempos tempos = {});
  ~TarefaAtualizacao();
  TarefaAtualizacao(const TarefaAtualizacao&) = delete;
  TarefaAtualizacao& operator=(const TarefaAtualizacao&) = delete;

 private:
  void rodar(std::stop_token parar);

  std::shared_ptr<Atualizacao> atualizacao_;
  std::shared_ptr<Instalador> instalador_;
  Registrar registrar_;
  Tempos tempos_;
  std::mutex trava_;
  std::condition_variable_any cv_;
  std::jthread thread_;  // por último: começa com tudo acima pronto
};

inline constexpr std::string_view LINHA_PACOTE_DO_SISTEMA =
    "[marlune] atualização: instalado pelo pacote do sistema; quem o atualiza é o gerenciador de pacotes";

// O instalador com o que o build fixou (serviço, plataforma, versão, chave).
// Nulo num build sem chave de atualização, ou com uma linha no log se a chave
// do build for ilegível: sem chave não há o que conferir, então não se procura nada.
// Nulo também, com LINHA_PACOTE_DO_SISTEMA no log, quando o executável é do
// pacote do sistema: o estado fica em nada.
std::shared_ptr<Instalador> instalador_do_build(std::shared_ptr<ProxyDoSistema> proxy,
                                                const Registrar& registrar = registrar_na_saida_de_erro);

// Nulo quando não há instalador.
std::unique_ptr<TarefaAtualizacao> iniciar_tarefa_atualizacao(std::shared_ptr<Atualizacao> atualizacao,
                                                              std::shared_ptr<Instalador> instalador);

// instalador pode ser nulo (build sem chave): o estado fica em nada para sempre.
void registrar_comandos_atualizacao(Despachante& despachante, std::shared_ptr<Atualizacao> atualizacao,
                                    std::shared_ptr<Instalador> instalador,
                                    Registrar registrar = registrar_na_saida_de_erro);

}  // namespace marlune
