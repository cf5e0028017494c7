// Datas: instantes em segundos desde a época, calendário comercial em horário da Bahia (UTC-3).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <set>
#include <string>

namespace servico {

inline constexpr std::int64_t FUSO_SEG = -3 * 3600;
inline constexpr std::int64_t DIA = 86400;

struct Calendario {
  bool util[7] = {false, true, true, true, true, true, false};  // domingo = 0
  int inicioMin = 8 * 60;
  int fimMin = 18 * 60;
  std::set<std::string> feriados;  // AAAA-MM-DD

  static Calendario deJson(const nlohmann::json& j);
  nlohmann::json json() const;
  int minutosPorDia() const { return fimMin - inicioMin; }
};

std::string iso(std::int64_t t);              // 2026-12-15T02:16:13Z
std::string dataLocal(std::int64_t t);        // AAAA-MM-DD no fuso
int diaSemanaLocal(std::int64_t t);           // 0 = domingo
std::int64_t inicioDiaLocal(std::int64_t t);  // meia-noite local, em segundos UTC

// Minutos úteis entre dois instantes (0 se b <= a).
std::int64_t minutosUteis(std::int64_t a, std::int64_t b, const Calendario& cal);
bool diaUtil(std::int64_t t, const Calendario& cal);

// "3,2" — uma casa, vírgula, sem ",0".
std::string numero1(double v);
std::string idadeTexto(std::int64_t minutosUteis_);
std::string haQuanto(std::int64_t segundos);

}  // namespace servico
