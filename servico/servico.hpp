// O estado do serviço (banco, referência, relógio) e a execução dos dois servidores HTTPS.
#pragma once

#include "banco.hpp"
#include "opcoes.hpp"
#include "referencia.hpp"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
class SSLServer;
}  // namespace httplib

namespace servico {

using Relogio = std::function<std::int64_t()>;
inline constexpr const char* CAIXA_DE_SAIDA = "caixa-de-saida.txt";
std::int64_t agoraReal();

class Servico {
 public:
  Servico(Opcoes opcoes, Relogio relogio = agoraReal);
  ~Servico();

  // Abre o banco; recria com os dados de exemplo quando pedido ou quando estava vazio.
  void abrir();

  const Opcoes& opcoes() const { return opcoes_; }
  Banco& db() { return *db_; }
  std::mutex& trava() { return trava_; }
  const Referencia& ref() const { return *ref_; }
  // Lê a referência de novo. A anterior fica viva até a próxima chamada: quem a lia nesta chamada
  // (a pessoa autenticada, por exemplo) segue com ponteiros válidos.
  void recarregarReferencia();
  // Começo de cada chamada (com a trava): solta as referências aposentadas.
  void comecarChamada();
  bool referenciaMudou() const { return mudou_; }
  std::int64_t agora() const { return relogio_(); }
  std::string novoRequestId();
  // O risco dos prazos anda em minutos úteis: basta conferir uma vez por minuto do relógio (com a trava).
  bool vezDeConferirPrazos(std::int64_t agora);

  // Grava a linha da caixa de saída e a mostra na saída padrão.
  void enviarEmail(const std::string& para, const std::string& linha);

 private:
  Opcoes opcoes_;
  Relogio relogio_;
  std::unique_ptr<Banco> db_;
  std::unique_ptr<Referencia> ref_;
  std::vector<std::unique_ptr<Referencia>> aposentadas_;
  bool mudou_ = false;
  std::optional<std::int64_t> prazosConferidosEm_;
  std::mutex trava_;
  std::mutex travaId_;
  std::uint64_t sequencia_ = 0;
};

void registrarRotas(httplib::Server& srv, Servico& s);
void registrarVandro(httplib::Server& srv, Servico& s);
void registrarAtualizacoes(httplib::Server& srv, Servico& s);

// Os dois servidores rodando em threads próprias, e o worker do Vandro (outbox, inbox, reconciliação).
class Execucao {
 public:
  explicit Execucao(Servico& s);
  ~Execucao();
  // Prepara e escuta; devolve "" ou a mensagem do erro.
  std::string iniciar();
  void parar();
  void esperar();
  int porta() const { return porta_; }
  int portaVandro() const { return portaVandro_; }

 private:
  Servico& s_;
  std::unique_ptr<httplib::SSLServer> api_, vandro_;
  std::thread tApi_, tVandro_, tWorker_;
  std::mutex travaWorker_;
  std::condition_variable acordarWorker_;
  bool pararWorker_ = false;
  int porta_ = 0, portaVandro_ = 0;
};

// Uma linha no log; bytes de controle e UTF-8 inválido saem como \x1b.
void log(const std::string& linha);
std::string paraLog(std::string_view texto);

}  // namespace servico
