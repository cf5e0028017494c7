// O registro de erro com que todo comando recusa ou falha: {status, code, message},
// e Resultado<T>, que carrega um valor ou um Erro.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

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

// Embrulha um Erro para construir um Resultado de qualquer tipo.
struct Falha {
  Erro erro;
};

inline Falha falha(std::string code, std::string message, std::uint16_t status = 0) {
  return Falha{Erro{status, std::move(code), std::move(message)}};
}
inline Falha falha(Erro erro) { return Falha{std::move(erro)}; }

// Subconjunto de std::expected (ausente no libstdc++ 12 para C++20 e no clang do fuzz).
template <class T>
class [[nodiscard]] Resultado {
 public:
  Resultado(T valor) : v_(std::in_place_index<0>, std::move(valor)) {}
  Resultado(Falha f) : v_(std::in_place_index<1>, std::move(f.erro)) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Erro& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Erro> v_;
};

template <>
class [[nodiscard]] Resultado<void> {
 public:
  Resultado() = default;
  Resultado(Falha f) : erro_(std::move(f.erro)), ok_(false) {}

  bool has_value() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Erro& error() const { return erro_; }

 private:
  Erro erro_;
  bool ok_ = true;
};

}  // namespace marlune
