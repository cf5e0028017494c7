// O depósito da sessão: cópia em memória para cada chamada e uma entrada no
// chaveiro para sobreviver a um reinício. Travas sempre nesta ordem: renovação
// (no Cliente) → credencial → memória; a de memória nunca espera por nada.
#pragma once

#include "comum/erro.hpp"
#include "sessao/guardado.hpp"
#include "plataforma/cofre.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace marlune {

inline constexpr std::string_view msg_cofre_ler = "Não foi possível ler a sessão no chaveiro do sistema";
inline constexpr std::string_view msg_cofre_invalida = "Sessão local inválida; entre de novo";
inline constexpr std::string_view msg_cofre_guardar = "Não foi possível guardar a sessão no chaveiro do sistema";
inline constexpr std::string_view msg_cofre_apagar = "Não foi possível apagar a sessão do chaveiro do sistema";

struct Leitura {
  std::optional<Sessao> sessao;
  std::uint64_t geracao = 0;
};

class DepositoSessao {
 public:
  DepositoSessao(std::string origem, std::shared_ptr<Cofre> cofre);

  // Falha (a mensagem, uma só vez) quando o chaveiro não pôde ser lido.
  Resultado<Leitura> ler();
  // Devolve a nova geração; nunca falha (a gravação que falha só vai para o log).
  std::uint64_t substituir(const Sessao& sessao);
  // A entrada de alguém: como substituir, mas conta como outra sessão (a renovação não conta).
  std::uint64_t comecar(const Sessao& sessao);
  // Falha com a mensagem quando não conseguiu apagar do chaveiro.
  Resultado<void> limpar();

  // Quantas sessões começaram ou acabaram: quem guarda algo da pessoa confere se ainda é a mesma.
  std::uint64_t vinculo();
  // Roda depois de cada mudança de vínculo, fora das travas, na thread de quem mudou.
  void ao_mudar_vinculo(std::function<void()> observador);

 private:
  Resultado<void> persistir();

  const std::string origem_;

  std::mutex credencial_;  // guarda cofre_, persistida_ e guardado_
  std::shared_ptr<Cofre> cofre_;
  std::optional<std::uint64_t> persistida_;
  bool guardado_ = false;

  void avisar_vinculo();

  std::mutex observador_mutex_;  // guarda observador_; nunca junto com as outras
  std::function<void()> observador_;
  std::mutex memoria_;  // guarda sessao_, geracao_, vinculo_ e carregado_
  std::optional<Sessao> sessao_;
  std::uint64_t geracao_ = 0;
  std::uint64_t vinculo_ = 0;
  bool carregado_ = false;
};

}  // namespace marlune
