// O estado que toda chamada enxerga: opções, relógio, banco, referência em memória e a trava.
#pragma once

#include "base/banco.hpp"
#include "base/opcoes.hpp"
#include "dados/referencia.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace servico {

struct Ctx;
using Relogio = std::function<std::int64_t()>;
inline constexpr const char* CAIXA_DE_SAIDA = "caixa-de-saida.txt";
std::int64_t agoraReal();

class Estado {
 public:
  Estado(Opcoes opcoes, Relogio relogio = agoraReal);
  ~Estado();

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

  // O que roda antes de cada chamada com sessão, na mesma transação. Quem monta o serviço diz o quê
  // (encerrar vencidos, avisar prazos): as regras dos pedidos ficam acima desta camada.
  using Rotina = std::function<void(Ctx&)>;
  void definirRotinaDaChamada(Rotina r) { rotina_ = std::move(r); }
  const Rotina& rotinaDaChamada() const { return rotina_; }

  // Grava a linha da caixa de saída e a mostra na saída padrão.
  void enviarEmail(const std::string& para, const std::string& linha);

 protected:
  // Prepara a pasta de dados e abre o banco (apagado antes, quando pedido); diz se o esquema era novo.
  bool abrirBanco();

 private:
  Opcoes opcoes_;
  Relogio relogio_;
  std::unique_ptr<Banco> db_;
  std::unique_ptr<Referencia> ref_;
  std::vector<std::unique_ptr<Referencia>> aposentadas_;
  bool mudou_ = false;
  std::optional<std::int64_t> prazosConferidosEm_;
  Rotina rotina_;
  std::mutex trava_;
  std::mutex travaId_;
  std::uint64_t sequencia_ = 0;
};

}  // namespace servico
