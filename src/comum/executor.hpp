// Conjunto fixo de threads para trabalho curto de CPU (o início dos comandos de
// serviço, as continuações das trocas). Nada aqui espera a rede; a thread
// principal só posta, nunca espera por elas.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace marlune {

class Executor {
 public:
  explicit Executor(unsigned threads);
  ~Executor();  // termina o que já estava na fila e junta as threads
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  void postar(std::function<void()> tarefa);

 private:
  void trabalhar();

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> fila_;
  bool parar_ = false;
  std::vector<std::jthread> threads_;
};

}  // namespace marlune
