// A tabela de comandos da página, o despachante e o portão que todo comando passa.
#pragma once

#include "rede/enderecos.hpp"
#include "comum/erro.hpp"
#include "comum/executor.hpp"
#include "shell/origem.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace marlune {

inline constexpr std::string_view janela_principal = "main";

// Quem chamou. endereco_atual pode ser chamado de qualquer thread: o adaptador
// da janela leva a leitura para a thread principal quando preciso.
struct Chamador {
  std::string janela;
  std::function<std::optional<std::string>()> endereco_atual;
};

// O que volta para a página: um valor, o registro de erro, ou a recusa do
// próprio shell em texto (comando desconhecido, argumentos de formato errado).
struct Resposta {
  enum class Tipo { valor, erro, recusa };
  Tipo tipo = Tipo::valor;
  nlohmann::ordered_json valor;
  std::string texto;

  static Resposta de(Resultado<nlohmann::ordered_json> r);
  static Resposta recusa(std::string texto);
};

// Chamado uma única vez, de qualquer thread; o adaptador leva à thread principal.
using Responder = std::function<void(Resposta)>;
using Concluir = std::function<void(Resultado<nlohmann::ordered_json>)>;

enum class Execucao { imediata, tarefa };

// Os argumentos guardam a ordem em que a página escreveu os membros: um corpo
// chega ao serviço como foi escrito.
using Args = nlohmann::ordered_json;

struct Comando {
  Execucao execucao = Execucao::imediata;
  // Confere o formato dos argumentos (um objeto); devolve o texto da recusa.
  std::function<std::optional<std::string>(const Args& args)> conferir;
  // Roda depois do portão. Pode concluir na hora ou mais tarde, de outra thread.
  std::function<void(const Args& args, Concluir concluir)> executar;
};

// Portão: janela "main" e página na origem do aplicativo; senão JANELA_NEGADA.
Resultado<void> portao(const Chamador& chamador);
bool na_origem_do_app(std::string_view endereco, const OrigemApp& origem = ORIGEM_DO_APP);

class Despachante {
 public:
  Despachante(std::set<std::string, std::less<>> lista_de_acesso, Executor& executor);

  void registrar(std::string nome, Comando comando);
  void despachar(std::string_view nome, std::string_view args_json, Chamador chamador, Responder responder);

 private:
  std::set<std::string, std::less<>> lista_de_acesso_;
  std::map<std::string, std::shared_ptr<const Comando>, std::less<>> comandos_;
  Executor& executor_;
};

// Conferências de argumentos mais comuns.
std::optional<std::string> sem_argumentos(const Args& args);
std::function<std::optional<std::string>(const Args&)> textos_obrigatorios(
    std::string comando, std::vector<std::string> campos);

}  // namespace marlune
