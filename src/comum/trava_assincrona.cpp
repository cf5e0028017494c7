/*
 * Hands out ownership as a shared pointer whose last copy, when destroyed, releases the lock and
 * passes it to the oldest waiter.
 */
#include "comum/trava_assincrona.hpp"

namespace marlune {

TravaAssincrona::TravaAssincrona(Postar postar) : postar_(std::move(postar)) {}

void TravaAssincrona::adquirir(std::function<void(PosseCompartilhada)> quando) {
  {
    std::lock_guard t(mutex_);
    if (ocupada_) {
      espera_.push_back(std::move(quando));
      return;
    }
    ocupada_ = true;
  }
  // Called after the mutex is released, because quando may drop its ownership at once and soltar
  // takes the same mutex.
  quando(std::make_shared<Posse>(*this));
}

void TravaAssincrona::soltar() {
  std::function<void(PosseCompartilhada)> proximo;
  {
    std::lock_guard t(mutex_);
    if (espera_.empty()) {
      ocupada_ = false;
      return;
    }
    proximo = std::move(espera_.front());
    espera_.pop_front();
  }
  // A trava continua ocupada: passa direto ao próximo.
  postar_([this, proximo = std::move(proximo)] { proximo(std::make_shared<Posse>(*this)); });
}

}  // namespace marlune
