// Segredos da integração (chaves, segredo do webhook, endereço do Teams) guardados cifrados no banco.
// A chave da cifra fica num arquivo 0600 ao lado do banco; nada daqui sai em resposta nem no log.
#pragma once

#include "base/banco.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace servico {

inline constexpr const char* ARQUIVO_CHAVE = "segredos.chave";
inline constexpr const char* PREFIXO_WEBHOOK = "vwh_";

struct Segredo {
  std::string dica;
  std::int64_t guardadoEm = 0;
  std::optional<std::int64_t> expiraEm, anteriorAte;
};

// Grava (ou, com valor vazio, apaga) o segredo do espaço. manterAnteriorAte: o valor de antes continua
// aceito até esse instante (giro do segredo do webhook).
void guardarSegredo(Banco& db, const std::filesystem::path& dados, std::int64_t espaco, const std::string& nome,
                    const std::string& valor, std::int64_t agora, std::optional<std::int64_t> expiraEm = std::nullopt,
                    std::optional<std::int64_t> manterAnteriorAte = std::nullopt);
void apagarSegredo(Banco& db, std::int64_t espaco, const std::string& nome);
// O valor anterior (o da sobreposição) sai do banco: agora, ou quando a janela dele acabou.
void esquecerAnterior(Banco& db, std::int64_t espaco, const std::string& nome);
void esquecerAnterioresVencidos(Banco& db, std::int64_t agora);
std::optional<Segredo> segredo(Banco& db, std::int64_t espaco, const std::string& nome);
// O valor em claro, só para uso interno (assinar, chamar o Vandro). anterior: o valor girado ainda válido.
std::optional<std::string> valorDoSegredo(Banco& db, const std::filesystem::path& dados, std::int64_t espaco,
                                          const std::string& nome, bool anterior = false);
// "…" e os últimos 4 caracteres (com o prefixo fixo quando há).
// Os códigos de entrada ficam no banco como HMAC (subchave da chave do serviço) de "email:código":
// quem lê só o banco não acha o código testando o milhão de combinações.
std::string selarCodigo(const std::filesystem::path& dados, const std::string& email, const std::string& codigo);
// O corpo de uma escrita, na chave de idempotência: o mesmo HMAC, com outra subchave. Um hash simples
// deixaria quem copia o banco confirmar um segredo adivinhado.
std::string selarCorpo(const std::filesystem::path& dados, const std::string& corpo);
bool mesmoSelo(const std::string& a, const std::string& b);
std::string dicaDe(const std::string& valor, const std::string& prefixo = "");

}  // namespace servico
