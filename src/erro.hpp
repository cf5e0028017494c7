// O registro de erro com que todo comando recusa ou falha: {status, code, message}.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <string>

namespace marlune {

struct Erro {
  std::uint16_t status = 0;  // 0: a falha aconteceu nesta máquina
  std::string code;
  std::string message;

  // Membros nesta ordem: a página e os testes dependem dela.
  nlohmann::ordered_json json() const {
    nlohmann::ordered_json j;
    j["status"] = status;
    j["code"] = code;
    j["message"] = message;
    return j;
  }
  bool operator==(const Erro&) const = default;
};

template <class T>
using Resultado = std::expected<T, Erro>;

inline std::unexpected<Erro> falha(std::string code, std::string message, std::uint16_t status = 0) {
  return std::unexpected<Erro>(Erro{status, std::move(code), std::move(message)});
}

}  // namespace marlune
