/*
 * Worker threads take tasks from one shared queue in order of arrival and run them outside the
 * lock, so a task may itself post another.
 */
#include "comum/executor.hpp"

namespace marlune {

Executor::Executor(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { trabalhar(); });
}

Executor::~Executor() {
  {
    std::lock_guard trava(mutex_);
    parar_ = true;
  }
  cv_.notify_all();
  threads_.clear();
}

void Executor::postar(std::function<void()> tarefa) {
  {
    std::lock_guard trava(mutex_);
    fila_.push_back(std::move(tarefa));
  }
  cv_.notify_one();
}

void Executor::trabalhar() {
  for (;;) {
    std::function<void()> tarefa;
    {
      std::unique_lock trava(mutex_);
      cv_.wait(trava, [this] { return parar_ || !fila_.empty(); });
      // Reached with an empty queue only when stopping, so tasks already queued still run before
      // the thread ends.
      if (fila_.empty()) return;
      tarefa = std::move(fila_.front());
      fila_.pop_front();
    }
    tarefa();
  }
}

}  // namespace marlune
