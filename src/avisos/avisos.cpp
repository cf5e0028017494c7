/*
 * Decides which notifications become system notices, which notices to withdraw and when the next
 * query is due, with the clock and the answers passed in. The parsed items go to respondeu, which
 * compares them with what was already seen and returns the changes for the caller to carry out.
 * After perguntou no further query is offered until respondeu, falhou or sessao clears the
 * in-flight flag. The two maps na_area_ and ids_ share their keys and must change together,
 * because a click is resolved through both.
 */
#include "avisos/avisos.hpp"

#include <algorithm>
#include <cctype>

namespace marlune::avisos {
namespace {

const std::string prefixo_aviso = "aviso-";

std::optional<std::string> texto(const nlohmann::ordered_json& j, const char* nome) {
  auto it = j.find(nome);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool digitos(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Dias desde 1970-01-01 de uma data do calendário civil (proléptico gregoriano).
std::int64_t dias_desde_a_epoca(std::int64_t a, unsigned m, unsigned d) {
  // The year is counted from March, so a leap day falls at its end and needs no special case. For
  // 1970-01-01 the year becomes 1969, era 4, year 369 of the era and day 306, which gives 584388 +
  // 135080 - 719468 = 0.
  a -= m <= 2;
  const std::int64_t era = (a >= 0 ? a : a - 399) / 400;
  const auto ano_da_era = static_cast<unsigned>(a - era * 400);
  const unsigned dia_do_ano = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned dia_da_era = ano_da_era * 365 + ano_da_era / 4 - ano_da_era / 100 + dia_do_ano;
  return era * 146097 + static_cast<std::int64_t>(dia_da_era) - 719468;
}

// O número do pedido vira só dígitos no endereço: nada do texto do serviço entra nele.
std::string hash_do_pedido(const std::optional<std::string>& numero) {
  // "PED-1046" gives "#/p/1046"; a missing number, another prefix, a non-digit or more than nine
  // digits gives an empty address.
  if (!numero || numero->size() < 5 || numero->compare(0, 4, "PED-") != 0) return "";
  std::string_view n = std::string_view(*numero).substr(4);
  if (!digitos(n) || n.size() > 9) return "";
  return "#/p/" + std::string(n);
}

// The wait doubles with each failure up to the ceiling: 60 s, 120 s, 240 s, then 300 s. The loop
// stops once the ceiling is reached, so a long run of failures cannot overflow it.
std::int64_t espera_depois_de(int falhas) {
  std::int64_t espera = intervalo_ms;
  for (int i = 1; i < falhas && espera < teto_ms; ++i) espera *= 2;
  return std::min(espera, teto_ms);
}

}  // namespace

std::optional<std::vector<Item>> ler_itens(const nlohmann::ordered_json& dados) {
  if (!dados.is_object()) return std::nullopt;
  auto lista = dados.find("itens");
  if (lista == dados.end() || !lista->is_array()) return std::nullopt;
  std::vector<Item> itens;
  for (const auto& j : *lista) {
    // One malformed entry rejects the whole list, while a missing icon, date or order number is
    // tolerated.
    if (!j.is_object()) return std::nullopt;
    auto id = texto(j, "id");
    auto t = texto(j, "texto");
    auto lida = j.find("lida");
    if (!id || id->empty() || !t || lida == j.end() || !lida->is_boolean()) return std::nullopt;
    itens.push_back(Item{*id, *t, texto(j, "icone").value_or(""), texto(j, "criadoEm").value_or(""), texto(j, "numero"),
                         lida->get<bool>()});
  }
  return itens;
}

std::optional<std::int64_t> instante(std::string_view s) {
  auto numero = [&](std::size_t i, std::size_t n) -> std::optional<int> {
    if (i + n > s.size() || !digitos(s.substr(i, n))) return std::nullopt;
    int v = 0;
    for (std::size_t k = i; k < i + n; ++k) v = v * 10 + (s[k] - '0');
    return v;
  };
  auto a = numero(0, 4), m = numero(5, 2), d = numero(8, 2), h = numero(11, 2), mi = numero(14, 2), se = numero(17, 2);
  // The parsed fields are tested first: once the seconds at position 17 exist, the text has at
  // least 19 characters and the separator indexes are in range.
  if (!a || !m || !d || !h || !mi || !se || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't') || s[13] != ':' ||
      s[16] != ':')
    return std::nullopt;
  if (*m < 1 || *m > 12 || *d < 1 || *d > 31 || *h > 23 || *mi > 59 || *se > 60) return std::nullopt;
  std::size_t i = 19;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  }
  std::int64_t deslocamento = 0;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    auto oh = numero(i + 1, 2), om = numero(i + 4, 2);
    if (!oh || !om || s[i + 3] != ':' || *oh > 23 || *om > 59) return std::nullopt;
    // Local time is ahead of UTC by a positive offset, so it is subtracted at the end: "+02:00"
    // takes away 7200 seconds.
    deslocamento = (s[i] == '+' ? 1 : -1) * (*oh * 3600 + *om * 60);
    i += 6;
  } else {
    return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  return dias_desde_a_epoca(*a, static_cast<unsigned>(*m), static_cast<unsigned>(*d)) * 86400 + *h * 3600 + *mi * 60 +
         *se - deslocamento;
}

std::string icone_do_sistema(std::string_view icone) {
  static const std::pair<std::string_view, std::string_view> tabela[] = {
      {"ph-check-circle", "emblem-default"},   {"ph-check-square", "emblem-default"},
      {"ph-x-circle", "dialog-error"},          {"ph-warning", "dialog-warning"},
      {"ph-info", "dialog-information"},        {"ph-question", "dialog-question"},
      {"ph-chat-circle", "mail-message-new"},   {"ph-timer", "appointment-soon"},
      {"ph-hourglass", "appointment-soon"},     {"ph-clock", "appointment-soon"},
  };
  for (const auto& [de, para] : tabela)
    if (de == icone) return std::string(para);
  return "";
}

void Avisos::foco(bool na_frente, std::int64_t agora_ms) {
  if (na_frente == na_frente_) return;
  na_frente_ = na_frente;
  if (na_frente) return;
  // O que chegou enquanto a janela estava na frente já passou pelo sino.
  corte_s_ = agora_ms / 1000;
  std::int64_t espera = falhas_ ? espera_depois_de(falhas_) : intervalo_ms;
  // The second term of the min limits the wait if the clock was set back. With the last query at
  // 100000 and a 60000 wait, now = 130000 gives 160000, but now = 10000 gives 70000 instead of
  // 160000.
  std::int64_t quando = ultima_ms_ ? std::min(*ultima_ms_ + espera, agora_ms + espera) : agora_ms;
  proxima_ms_ = std::max(agora_ms, quando);
}

Acoes Avisos::retirar_tudo() {
  Acoes a;
  for (const auto& [id, numero] : na_area_) a.retirar.push_back(id);
  if (!no_resumo_.empty()) a.retirar.emplace_back(id_resumo);
  na_area_.clear();
  ids_.clear();
  no_resumo_.clear();
  return a;
}

Acoes Avisos::sessao(bool logado, std::int64_t agora_ms) {
  // The notices must be collected before the state is reset, as the caller needs their ids to
  // withdraw them. ultima_ms_ is kept on purpose, so that a new session still respects the query
  // interval.
  Acoes a = retirar_tudo();
  logado_ = logado;
  em_voo_ = false;
  falhas_ = 0;
  vistos_.clear();
  piso_s_ = 0;
  corte_s_ = agora_ms / 1000;
  // Uma pergunta por minuto por janela, mesmo quando a pessoa troca.
  proxima_ms_ = std::max(agora_ms, ultima_ms_ ? std::min(*ultima_ms_ + intervalo_ms, agora_ms + intervalo_ms) : agora_ms);
  return a;
}

std::optional<std::int64_t> Avisos::proxima_pergunta() const {
  if (!logado_ || na_frente_ || em_voo_) return std::nullopt;
  return proxima_ms_;
}

void Avisos::perguntou(std::int64_t agora_ms) {
  em_voo_ = true;
  ultima_ms_ = agora_ms;
}

void Avisos::falhou(std::int64_t agora_ms) {
  em_voo_ = false;
  ++falhas_;
  proxima_ms_ = agora_ms + espera_depois_de(falhas_);
}

AvisoSistema Avisos::aviso_de(const Item& item) const {
  return AvisoSistema{prefixo_aviso + item.id, titulo_, item.texto, icone_do_sistema(item.icone)};
}

Acoes Avisos::respondeu(const std::vector<Item>& itens, std::int64_t agora_ms) {
  em_voo_ = false;
  falhas_ = 0;
  proxima_ms_ = agora_ms + intervalo_ms;
  Acoes a;
  if (!logado_) return a;

  std::map<std::string, const Item*> por_id;
  for (const auto& i : itens) por_id[i.id] = &i;
  auto lida = [&](const std::string& id) {
    auto it = por_id.find(id);
    return it != por_id.end() && it->second->lida;
  };
  // Lida em outro lugar (o sino, outro computador): o aviso sai da área.
  for (auto it = na_area_.begin(); it != na_area_.end();) {
    // Only an item present in this answer and marked read withdraws its notice; one that no longer
    // appears in the list leaves its notice in place.
    if (lida(ids_[it->first])) {
      a.retirar.push_back(it->first);
      ids_.erase(it->first);
      it = na_area_.erase(it);
    } else {
      ++it;
    }
  }
  if (!no_resumo_.empty()) {
    std::erase_if(no_resumo_, lida);
    if (no_resumo_.empty()) a.retirar.emplace_back(id_resumo);
  }

  // Novas: não lidas, ainda não vistas e não mais velhas que a mais nova já vista. Depois
  // de semear, só as criadas depois do corte; sem data legível, nenhuma.
  std::vector<const Item*> novas;
  // The floor is copied before the loop because piso_s_ rises during it. With newest-first items
  // at 200 and 150 and an old floor of 100, both pass; against the live value the second would be
  // dropped.
  std::int64_t piso = piso_s_;
  for (const auto& i : itens) {
    auto quando = instante(i.criado_em);
    if (quando) piso_s_ = std::max(piso_s_, *quando);
    if (i.lida) continue;
    if (corte_s_) {
      // The comparison is strict and in whole seconds, so an item created in the same second as
      // the cut counts as seen.
      if (quando && *quando > *corte_s_) novas.push_back(&i);
    } else if (!vistos_.contains(i.id) && quando.value_or(piso) >= piso) {
      novas.push_back(&i);
    }
  }
  corte_s_.reset();
  // Only the ids of the latest answer are kept, which bounds the set. An older dated item that
  // comes back into the list later is still held off by the floor.
  vistos_.clear();
  for (const auto& i : itens) vistos_.insert(i.id);
  // Com a janela na frente, o sino da página já mostra o que chegou.
  if (na_frente_ || novas.empty()) return a;

  // O serviço manda a mais nova primeiro; na área ela fica por cima.
  std::reverse(novas.begin(), novas.end());
  // Up to three new items get their own notices; four or more share one. The summary's set
  // accumulates, so four unread items followed by five others show as 9 under the same id.
  if (novas.size() > maximo_separados) {
    for (const auto* i : novas) no_resumo_.insert(i->id);
    a.mostrar.push_back(AvisoSistema{std::string(id_resumo), titulo_,
                                     std::to_string(no_resumo_.size()) + " novas notificações na Marlune", ""});
    return a;
  }
  for (const auto* i : novas) {
    auto aviso = aviso_de(*i);
    na_area_[aviso.id] = i->numero;
    ids_[aviso.id] = i->id;
    a.mostrar.push_back(std::move(aviso));
  }
  return a;
}

Destino Avisos::clicou(const std::string& id) {
  if (id == id_resumo) {
    no_resumo_.clear();
    return Destino{std::nullopt, "#/avisos"};
  }
  auto it = na_area_.find(id);
  if (it == na_area_.end()) return Destino{};
  auto hash = hash_do_pedido(it->second);
  std::optional<std::string> marcar;
  // The notification is marked as read only when the click leads to an order; otherwise the window
  // just opens. The id has to be read before the entries are erased.
  if (!hash.empty()) marcar = ids_[id];
  ids_.erase(id);
  na_area_.erase(it);
  return Destino{marcar, hash};
}

}  // namespace marlune::avisos
