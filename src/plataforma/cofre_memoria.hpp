// Cofre em memória para testes e benchmarks; pode ser mandado falhar.
#pragma once

#include "plataforma/cofre.hpp"

#include <atomic>
#include <mutex>

namespace marlune {

// Keeps the secret in an optional guarded by a mutex, where an empty optional means no entry. The
// failure switches and counters are atomic, so a test can change or read them while another thread
// uses the vault. A refused write or removal returns before touching the secret or its counter,
// whereas leituras counts refused reads too. conteudo and definir bypass both switches and
// counters.
class CofreMemoria final : public Cofre {
 public:
  std::atomic<bool> falhar_leitura{false};
  std::atomic<bool> falhar_gravacao{false};
  std::atomic<bool> falhar_remocao{false};
  std::atomic<int> leituras{0};
  std::atomic<int> gravacoes{0};  // só as que deram certo
  std::atomic<int> remocoes{0};   // só as que deram certo

  CofreMemoria() = default;
  explicit CofreMemoria(std::string inicial) : segredo_(std::move(inicial)) {}

  std::optional<std::string> conteudo() const {
    std::lock_guard t(m_);
    return segredo_;
  }
  void definir(std::optional<std::string> s) {
    std::lock_guard t(m_);
    segredo_ = std::move(s);
  }

  Resultado<std::optional<std::string>> ler() override {
    ++leituras;
    if (falhar_leitura) return falha("COFRE_TESTE", "leitura recusada");
    return conteudo();
  }
  Resultado<void> gravar(const std::string& s) override {
    if (falhar_gravacao) return falha("COFRE_TESTE", "gravação recusada");
    definir(s);
    ++gravacoes;
    return {};
  }
  Resultado<void> apagar() override {
    if (falhar_remocao) return falha("COFRE_TESTE", "remoção recusada");
    definir(std::nullopt);
    ++remocoes;
    return {};
  }

 private:
  mutable std::mutex m_;
  std::optional<std::string> segredo_;
};

}  // namespace marlune
