// A sessão (os quatro textos que o serviço emitiu), o registro Guardado que vai
// para o chaveiro, a leitura dos tokens de uma resposta e o teste de expiração.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marlune {

struct Sessao {
  std::string access;
  std::string refresh;
  std::string expira;
  std::string refresh_expira;
  bool operator==(const Sessao&) const = default;
};

// O texto de Guardado, membros na ordem fixa.
std::string escrever_guardado(const Sessao& sessao, std::string_view origem);

struct GuardadoLido {
  Sessao sessao;
  std::optional<std::string> origem;  // nullopt: ausente ou null
};
// nullopt quando o texto não é um Guardado (membro faltando, tipo errado).
std::optional<GuardadoLido> ler_guardado(std::string_view texto);

// data.tokens de uma resposta: quatro textos de 1 a 4096 bytes.
std::optional<Sessao> ler_tokens(const nlohmann::ordered_json& corpo);

// Segundos Unix do instante "AAAA-MM-DDTHH:MM:SS[fração]Z"; nullopt fora do formato.
std::optional<std::int64_t> segundos_de_expira(std::string_view expira);

// Renovar antes de enviar? Sim quando faltam 20 s ou menos.
bool expira_em_breve(std::string_view expira, std::int64_t agora);

}  // namespace marlune
