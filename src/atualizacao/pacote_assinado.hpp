// O que a assinatura de um pacote garante: os bytes e, no comentário confiável,
// a versão e a plataforma para as quais ele foi publicado. Sem conferir essas
// duas, um pacote antigo, bem assinado, passaria por novo num manifesto forjado.
#pragma once

#include "comum/erro.hpp"
#include "atualizacao/manifesto.hpp"
#include "atualizacao/minisign.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace marlune {

// O comentário confiável como o scripts/assinar-pacote o escreve:
// "marlune VERSAO PLATAFORMA ARQUIVO"; o nome do arquivo só informa.
// Confere que versão e plataforma são as do lançamento e que a versão é mais
// nova que a atual.
Resultado<void> conferir_comentario(std::string_view comentario, const Lancamento& lancamento,
                                    std::string_view plataforma, std::string_view versao_atual);

// A assinatura do pacote e depois o comentário.
Resultado<void> conferir_pacote(const minisign::ChavePublica& chave, const minisign::Assinatura& assinatura,
                                const Lancamento& lancamento, std::string_view plataforma,
                                std::string_view versao_atual, std::span<const std::uint8_t> pacote);

}  // namespace marlune
