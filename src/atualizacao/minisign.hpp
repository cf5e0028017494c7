// Leitura e verificação de assinaturas minisign (Ed25519), com a chave pública
// fixada no build. Aceita o algoritmo com pré-hash ("ED", BLAKE2b-512) e o
// antigo ("Ed"), e sempre confere a assinatura global do comentário confiável.
#pragma once

#include "comum/erro.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace marlune::minisign {

struct ChavePublica {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 32> chave{};
};

struct Assinatura {
  bool pre_hash = true;  // "ED"; falso para o antigo "Ed"
  std::array<std::uint8_t, 8> id_chave{};
  std::array<std::uint8_t, 64> assinatura{};
  std::string comentario_confiavel;
  std::array<std::uint8_t, 64> assinatura_global{};
};

// O texto aceito é o Base64 do arquivo de chave pública (as duas linhas), o
// próprio arquivo, ou só a linha da chave.
Resultado<ChavePublica> ler_chave_publica(std::string_view texto);

// O texto aceito é o Base64 do arquivo .minisig (as quatro linhas) ou o próprio arquivo.
Resultado<Assinatura> ler_assinatura(std::string_view texto);

Resultado<void> verificar(const ChavePublica& chave, const Assinatura& assinatura,
                          std::span<const std::uint8_t> dados);

// Id da chave como o minisign o mostra (16 dígitos hexadecimais).
std::string id_em_texto(const std::array<std::uint8_t, 8>& id);

}  // namespace marlune::minisign
