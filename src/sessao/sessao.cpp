/*
 * Keeps the session in memory as the reference and brings the keychain up to date after each
 * change. The first ler loads the keychain record; substituir, comecar and limpar change memory
 * first and then call persistir. geracao_ numbers the changes of content, and persistida_ records
 * which of them the keychain holds, so a write is skipped when nothing is pending.
 */
#include "sessao/sessao.hpp"

#include "comum/registro.hpp"
#include "rede/api_regras.hpp"

#include <string>

namespace marlune {

DepositoSessao::DepositoSessao(std::string origem, std::shared_ptr<Cofre> cofre)
    : origem_(std::move(origem)), cofre_(std::move(cofre)) {}

Resultado<Leitura> DepositoSessao::ler() {
  {
    std::lock_guard m(memoria_);
    if (carregado_) return Leitura{sessao_, geracao_};
  }
  std::lock_guard c(credencial_);
  {
    // Another thread may have finished loading while this one waited for credencial_; without this
    // second look the keychain would be read twice.
    std::lock_guard m(memoria_);
    if (carregado_) return Leitura{sessao_, geracao_};
  }
  std::optional<Sessao> lida;
  std::string_view problema;  // vazio: nenhum
  bool em_dia = false;
  auto bruto = cofre_->ler();
  if (!bruto) {
    problema = msg_cofre_ler;
  } else if (!bruto->has_value()) {
    em_dia = true;
  } else {
    // Set before parsing, so a record that turns out to be unreadable still counts as an entry to
    // erase later.
    guardado_ = true;
    auto g = ler_guardado(**bruto);
    if (!g) {
      problema = msg_cofre_invalida;
    } else if (g->origem == origem_) {
      lida = std::move(g->sessao);
      em_dia = true;
    }
    // Registro de outro serviço: ignorado e deixado onde está.
  }
  Leitura copia;
  {
    std::lock_guard m(memoria_);
    // substituir and limpar don't wait for credencial_ to change memory, so they may have run
    // during the keychain read. Their value wins and the one just read is dropped.
    if (!carregado_) {
      // Marked as loaded even after a failure, which is why the problem is reported once and later
      // reads return an empty session.
      carregado_ = true;
      sessao_ = std::move(lida);
      if (em_dia) persistida_ = geracao_;
    } else {
      problema = {};  // outra tarefa já definiu a sessão
    }
    copia = Leitura{sessao_, geracao_};
  }
  if (!problema.empty()) return api::cofre(std::string(problema));
  return copia;
}

std::uint64_t DepositoSessao::substituir(const Sessao& sessao) {
  std::uint64_t g;
  {
    std::lock_guard m(memoria_);
    carregado_ = true;
    // Storing identical tokens keeps the generation, so persistir has nothing new to write.
    if (!sessao_ || *sessao_ != sessao) {
      sessao_ = sessao;
      ++geracao_;
    }
    g = geracao_;
  }
  (void)persistir();
  return g;
}

std::uint64_t DepositoSessao::comecar(const Sessao& sessao) {
  {
    std::lock_guard m(memoria_);
    ++vinculo_;
  }
  auto g = substituir(sessao);
  avisar_vinculo();
  return g;
}

Resultado<void> DepositoSessao::limpar() {
  bool acabou = false;
  {
    std::lock_guard m(memoria_);
    carregado_ = true;
    if (sessao_) {
      sessao_.reset();
      ++geracao_;
      ++vinculo_;
      acabou = true;
    }
  }
  auto r = persistir();
  if (acabou) avisar_vinculo();
  return r;
}

std::uint64_t DepositoSessao::vinculo() {
  std::lock_guard m(memoria_);
  return vinculo_;
}

void DepositoSessao::ao_mudar_vinculo(std::function<void()> observador) {
  std::lock_guard o(observador_mutex_);
  observador_ = std::move(observador);
}

void DepositoSessao::avisar_vinculo() {
  std::function<void()> observador;
  {
    std::lock_guard o(observador_mutex_);
    // The observer is copied and called after the mutex is released, so it may use the deposit or
    // replace itself without deadlock.
    observador = observador_;
  }
  if (observador) observador();
}

Resultado<void> DepositoSessao::persistir() {
  std::lock_guard c(credencial_);
  std::optional<Sessao> sessao;
  std::uint64_t g;
  {
    // The snapshot is taken with credencial_ held, so writes follow the order of generations. If
    // changes 5 and 6 come together, the first persistir may already write 6 and the second then
    // returns at once.
    std::lock_guard m(memoria_);
    sessao = sessao_;
    g = geracao_;
  }
  if (persistida_ == g) return {};
  std::string_view problema;
  if (!sessao) {
    if (guardado_) {
      if (cofre_->apagar())
        guardado_ = false;
      else
        problema = msg_cofre_apagar;
    }
  } else if (cofre_->gravar(escrever_guardado(*sessao, origem_))) {
    guardado_ = true;
  } else {
    problema = msg_cofre_guardar;
  }
  if (!problema.empty()) {
    registrar_linha("[marlune] " + std::string(problema) + "; tento de novo na próxima mudança da sessão");
    return api::cofre(std::string(problema));
  }
  // Advances only on success; after a failure the generations still differ and the next persistir
  // tries again.
  persistida_ = g;
  return {};
}

}  // namespace marlune
