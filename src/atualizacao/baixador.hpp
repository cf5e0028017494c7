// A parte do instalador que é igual em toda plataforma: ler o manifesto e
// baixar o pacote pela libcurl (agente próprio, sem sessão, TLS conferido pelas
// raízes embutidas). Um pacote só sai daqui com a assinatura conferida.
#pragma once

#include "atualizacao/manifesto.hpp"
#include "atualizacao/minisign.hpp"
#include "comum/erro.hpp"
#include "plataforma/instalador.hpp"
#include "rede/tls_raizes.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace marlune {

class Baixador {
 public:
  // Falha quando a chave pública ou as raízes de teste são ilegíveis.
  static Resultado<Baixador> criar(OpcoesInstalador opcoes);

  Resultado<std::optional<Lancamento>> procurar(std::stop_token parar) const;
  Resultado<std::vector<std::uint8_t>> baixar(const Lancamento& lancamento, std::stop_token parar) const;
  const OpcoesInstalador& opcoes() const { return opcoes_; }

 private:
  Baixador(OpcoesInstalador opcoes, minisign::ChavePublica chave, std::shared_ptr<const tls::Raizes> raizes)
      : opcoes_(std::move(opcoes)), chave_(chave), raizes_(std::move(raizes)) {}
  Resultado<std::vector<std::uint8_t>> obter(const std::string& endereco, const char* aceitar, std::size_t maximo,
                                             std::stop_token parar) const;

  OpcoesInstalador opcoes_;
  minisign::ChavePublica chave_;
  std::shared_ptr<const tls::Raizes> raizes_;
};

}  // namespace marlune
