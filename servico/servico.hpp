// A montagem do serviço: abre o banco (com os dados de exemplo quando vazio), registra as rotas e
// roda os dois servidores HTTPS e o worker do Vandro. É a única peça que enxerga todas as outras.
#pragma once

#include "api/estado.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
class SSLServer;
}  // namespace httplib

namespace servico {

class Servico : public Estado {
 public:
  using Estado::Estado;
  // Abre o banco; recria com os dados de exemplo quando pedido ou quando estava vazio.
  void abrir();
};

void registrarRotas(httplib::Server& srv, Estado& s);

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

}  // namespace servico
