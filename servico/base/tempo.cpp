/*
 * Converts instants to local dates, counts working minutes against a Calendario, and writes ages
 * as Portuguese text. Local time is a fixed shift of FUSO_SEG followed by UTC arithmetic, so the
 * machine's time zone plays no part. minutosUteis walks local days from inicioDiaLocal and asks
 * diaUtil about each one.
 */
#include "base/tempo.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace servico {

// Missing or malformed hours keep the defaults. A "dias" array replaces the default week entirely,
// so an empty array leaves no working day.
Calendario Calendario::deJson(const nlohmann::json& j) {
  Calendario c;
  if (j.contains("dias") && j["dias"].is_array()) {
    for (bool& d : c.util) d = false;
    for (const auto& d : j["dias"])
      if (d.is_number_integer() && d.get<int>() >= 0 && d.get<int>() < 7) c.util[d.get<int>()] = true;
  }
  auto hm = [](const nlohmann::json& v, int padrao) {
    if (!v.is_string()) return padrao;
    int h = 0, m = 0;
    if (std::sscanf(v.get<std::string>().c_str(), "%d:%d", &h, &m) != 2) return padrao;
    return h * 60 + m;
  };
  c.inicioMin = hm(j.value("inicio", nlohmann::json()), c.inicioMin);
  c.fimMin = hm(j.value("fim", nlohmann::json()), c.fimMin);
  // Keeps the working day at least an hour long: 18:00 to 09:00 becomes 18:00 to 19:00.
  if (c.fimMin <= c.inicioMin) c.fimMin = c.inicioMin + 60;
  if (j.contains("feriados") && j["feriados"].is_array())
    for (const auto& f : j["feriados"])
      if (f.is_object() && f.contains("data")) c.feriados.insert(f["data"].get<std::string>());
  return c;
}

// Writes the shape deJson reads; "fuso" is a constant there for the reader, and deJson ignores it.
nlohmann::json Calendario::json() const {
  nlohmann::json dias = nlohmann::json::array();
  for (int i = 0; i < 7; ++i)
    if (util[i]) dias.push_back(i);
  char ini[16], fim[16];
  std::snprintf(ini, sizeof ini, "%02d:%02d", inicioMin / 60, inicioMin % 60);
  std::snprintf(fim, sizeof fim, "%02d:%02d", fimMin / 60, fimMin % 60);
  nlohmann::json fer = nlohmann::json::array();
  for (const auto& f : feriados) fer.push_back({{"data", f}});
  return {{"dias", dias}, {"inicio", ini}, {"fim", fim}, {"fuso", "America/Bahia"}, {"feriados", fer}};
}

std::string iso(std::int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char b[32];
  std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return b;
}

std::string dataLocal(std::int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t + FUSO_SEG);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char b[16];
  std::strftime(b, sizeof b, "%Y-%m-%d", &tm);
  return b;
}

int diaSemanaLocal(std::int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t + FUSO_SEG);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return tm.tm_wday;
}

std::int64_t inicioDiaLocal(std::int64_t t) {
  std::int64_t local = t + FUSO_SEG;
  // Division in C++ truncates toward zero, so negative values need this adjustment to round down.
  // For t = 0, local is -10800 and dia is -1, giving 03:00 UTC on 31 December 1969.
  std::int64_t dia = local >= 0 ? local / DIA : (local - DIA + 1) / DIA;
  return dia * DIA - FUSO_SEG;
}

bool diaUtil(std::int64_t t, const Calendario& cal) {
  return cal.util[diaSemanaLocal(t)] && !cal.feriados.contains(dataLocal(t));
}

// Sums, day by day, the overlap between the interval and working hours. With the default calendar,
// Friday 17:30 to Monday 08:30 gives 30 + 30 = 60. Seconds are added up first and cut to whole
// minutes once, at the end.
std::int64_t minutosUteis(std::int64_t a, std::int64_t b, const Calendario& cal) {
  if (b <= a) return 0;
  std::int64_t total = 0;
  for (std::int64_t dia = inicioDiaLocal(a); dia < b; dia += DIA) {
    if (!diaUtil(dia + 12 * 3600, cal)) continue;
    std::int64_t ini = dia + cal.inicioMin * 60, fim = dia + cal.fimMin * 60;
    std::int64_t de = std::max(ini, a), ate = std::min(fim, b);
    if (ate > de) total += ate - de;
  }
  return total / 60;
}

std::string numero1(double v) {
  double r = std::round(v * 10.0) / 10.0;
  char b[32];
  // Tested after rounding, so 2.96 prints as "3" and not "3,0".
  if (std::fabs(r - std::round(r)) < 1e-9)
    std::snprintf(b, sizeof b, "%.0f", r);
  else
    std::snprintf(b, sizeof b, "%.1f", r);
  std::string s = b;
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

// Takes working minutes and treats 600 as one day, the 08:00 to 18:00 default: 900 gives "há 1,5
// dias úteis". The singular is chosen from the rounded text, so 620 still reads "há 1 dia útil".
std::string idadeTexto(std::int64_t m) {
  if (m < 1) return "agora";
  if (m < 60) return "há " + std::to_string(m) + " min";
  if (m < 600) return "há " + numero1(static_cast<double>(m) / 60.0) + " h úteis";
  double dias = static_cast<double>(m) / 600.0;
  std::string n = numero1(dias);
  return "há " + n + (n == "1" ? " dia útil" : " dias úteis");
}

// Takes elapsed clock seconds, unlike idadeTexto. Units are cut, not rounded: 7199 gives "há 1 h".
// Negative values read "agora".
std::string haQuanto(std::int64_t s) {
  if (s < 60) return "agora";
  if (s < 3600) return "há " + std::to_string(s / 60) + " min";
  if (s < DIA) return "há " + std::to_string(s / 3600) + " h";
  std::int64_t d = s / DIA;
  return "há " + std::to_string(d) + (d == 1 ? " dia" : " dias");
}

}  // namespace servico
