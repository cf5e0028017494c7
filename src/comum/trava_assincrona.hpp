// Exclusão mútua sem thread parada: quem chega com a trava ocupada deixa o que
// fazer numa fila, e a posse passa adiante quando a anterior é solta.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace marlune {

class TravaAssincrona {
 public:
  class Posse;
  // A posse é solta quando a última cópia deste ponteiro some.
  using PosseCompartilhada = std::shared_ptr<Posse>;
  using Postar = std::function<void(std::function<void()>)>;

  // Postar leva a vez do próximo da fila a outra thread, para que soltar nunca
  // empilhe as esperas na pilha de quem soltou.
  explicit TravaAssincrona(Postar postar);
  TravaAssincrona(const TravaAssincrona&) = delete;
  TravaAssincrona& operator=(const TravaAssincrona&) = delete;

  // Livre: quando roda já, nesta thread. Ocupada: roda depois, pela função de postar.
  void adquirir(std::function<void(PosseCompartilhada)> quando);

  class Posse {
   public:
    explicit Posse(TravaAssincrona& trava) : trava_(trava) {}
    ~Posse() { trava_.soltar(); }
    Posse(const Posse&) = delete;
    Posse& operator=(const Posse&) = delete;

   private:
    TravaAssincrona& trava_;
  };

 private:
  void soltar();

  Postar postar_;
  std::mutex mutex_;  // guarda ocupada_ e espera_
  bool ocupada_ = false;
  std::deque<std::function<void(PosseCompartilhada)>> espera_;
};

}  // namespace marlune
