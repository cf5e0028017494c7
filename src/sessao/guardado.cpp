/*
 * Converts between a session in memory and its JSON record, extracts a session from a service
 * reply, and tells whether an expiry text is close. Reading is all or nothing: a missing or
 * wrongly typed token field yields nullopt, so callers never get a half-filled session. Expiry
 * stays as text inside the session and becomes Unix seconds only when expira_em_breve asks for it.
 */
#include "sessao/guardado.hpp"

namespace marlune {

namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> texto(const Json& j, const char* nome) {
  auto it = j.find(nome);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Dias desde 1970-01-01 no calendário gregoriano proléptico (Howard Hinnant).
std::int64_t dias_civis(std::int64_t a, unsigned m, unsigned d) {
  // January and February count as the last months of the previous year, which puts the leap day at
  // the very end of the year.
  a -= m <= 2;
  const std::int64_t era = (a >= 0 ? a : a - 399) / 400;
  const auto ano_da_era = static_cast<unsigned>(a - era * 400);
  // Days since 1 March: 1 March gives 0, and 1 January gives (153 * 10 + 2) / 5 = 306.
  const unsigned dia_do_ano = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned dia_da_era = ano_da_era * 365 + ano_da_era / 4 - ano_da_era / 100 + dia_do_ano;
  // For 1970-01-01 the year becomes 1969, so era is 4 and dia_da_era 135080; 4 * 146097 + 135080 -
  // 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(dia_da_era) - 719468;
}

}  // namespace

std::string escrever_guardado(const Sessao& s, std::string_view origem) {
  Json j;
  j["access"] = s.access;
  j["refresh"] = s.refresh;
  j["expira"] = s.expira;
  j["refreshExpira"] = s.refresh_expira;
  j["origem"] = std::string(origem);
  // The replace handler turns invalid UTF-8 into U+FFFD; the default handler would throw here.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<GuardadoLido> ler_guardado(std::string_view bruto) {
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
  // turns into nullopt.
  Json j = Json::parse(bruto, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  auto access = texto(j, "access");
  auto refresh = texto(j, "refresh");
  auto expira = texto(j, "expira");
  auto refresh_expira = texto(j, "refreshExpira");
  if (!access || !refresh || !expira || !refresh_expira) return std::nullopt;
  GuardadoLido lido{Sessao{*access, *refresh, *expira, *refresh_expira}, std::nullopt};
  auto origem = j.find("origem");
  if (origem != j.end() && !origem->is_null()) {
    if (!origem->is_string()) return std::nullopt;
    lido.origem = origem->get<std::string>();
  }
  return lido;
}

namespace {
// Um token vai num cabeçalho: CR, LF ou NUL ali abririam outro cabeçalho.
bool tem_controle(std::string_view t) {
  for (unsigned char c : t)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}
}  // namespace

std::optional<Sessao> ler_tokens(const Json& corpo) {
  if (!corpo.is_object()) return std::nullopt;
  auto dados = corpo.find("data");
  if (dados == corpo.end() || !dados->is_object()) return std::nullopt;
  auto tokens = dados->find("tokens");
  if (tokens == dados->end() || !tokens->is_object()) return std::nullopt;
  Sessao s;
  const std::pair<const char*, std::string*> campos[] = {{"accessToken", &s.access},
                                                         {"refreshToken", &s.refresh},
                                                         {"expiraEm", &s.expira},
                                                         {"refreshExpiraEm", &s.refresh_expira}};
  for (auto [nome, destino] : campos) {
    auto v = texto(*tokens, nome);
    // Returning from the middle of the loop is harmless because s is local: the fields already
    // filled are dropped with it.
    if (!v || v->empty() || v->size() > 4096 || tem_controle(*v)) return std::nullopt;
    *destino = std::move(*v);
  }
  return s;
}

std::optional<std::int64_t> segundos_de_expira(std::string_view e) {
  // The shortest accepted form, "2024-01-01T00:00:00Z", has exactly 20 characters. This test must
  // come first because the code below indexes up to position 18 without checking.
  if (e.size() < 20 || e.back() != 'Z') return std::nullopt;
  if (e[4] != '-' || e[7] != '-' || e[10] != 'T' || e[13] != ':' || e[16] != ':') return std::nullopt;
  auto numero = [&](std::size_t i, std::size_t n) -> std::optional<unsigned> {
    unsigned v = 0;
    for (std::size_t k = i; k < i + n; ++k) {
      if (e[k] < '0' || e[k] > '9') return std::nullopt;
      v = v * 10 + static_cast<unsigned>(e[k] - '0');
    }
    return v;
  };
  auto ano = numero(0, 4), mes = numero(5, 2), dia = numero(8, 2);
  auto hora = numero(11, 2), minuto = numero(14, 2), segundo = numero(17, 2);
  if (!ano || !mes || !dia || !hora || !minuto || !segundo) return std::nullopt;
  if (*mes < 1 || *mes > 12 || *dia < 1 || *dia > 31 || *hora > 23 || *minuto > 59 || *segundo > 60)
    return std::nullopt;
  // Dia além do fim do mês corre para o seguinte: conta a partir do dia 1.
  const std::int64_t dias = dias_civis(*ano, *mes, 1) + (*dia - 1);
  // 2023-02-30 counts as 1 February plus 29 days, which is 2 March. Second 60 is accepted and
  // lands on the first second of the next minute.
  return dias * 86400 + *hora * 3600 + *minuto * 60 + *segundo;
}

bool expira_em_breve(std::string_view expira, std::int64_t agora) {
  auto t = segundos_de_expira(expira);
  // An expiry that can't be parsed answers false, so it never asks for a renewal. With an expiry
  // at 1000, the answer turns true at 980.
  return t && agora + 20 >= *t;
}

}  // namespace marlune
