// Segredos da integração (só a dica sai), o estado do Vandro e o recebimento de webhooks assinados.
#include "admin/admin.hpp"
#include "base/segredos.hpp"
#include "pedidos/pedido.hpp"
#include "vandro/outbox.hpp"
#include "vandro/vandro.hpp"

#include <openssl/crypto.h>
#include <openssl/hmac.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <regex>

namespace servico {

namespace {

// Handles the secrets of a space's integrations, the Vandro status and diagnostic routes, and the
// webhook that Vandro calls. Administrators store secrets here, and answers carry only whether one
// exists, its hint and its dates. Incoming events have their signature checked over the raw body,
// then their id and type, and are then put in inbox_vandro, where the status route counts those
// not yet processed. The webhook test signs and checks with the same functions used for real
// events, so both follow one signature format.
constexpr std::int64_t TOLERANCIA_WEBHOOK = 300;
// For 24 hours after a new webhook secret is stored, the previous one still validates signatures,
// so events signed before the sender switches are not refused.
constexpr std::int64_t SOBREPOSICAO_SEGREDO = 24 * 3600;
constexpr int TESTES_POR_MINUTO = 5;

// Trims the pasted value before checking it, since copied secrets often bring a line break. A
// missing text and one made only of blanks give the same message, chosen by the caller.
std::string segredoDoCorpo(Ctx& c, const char* campo, const std::string& msgVazio) {
  const json& v = c.membro(campo);
  if (!v.is_string()) invalidoCampo(campo, msgVazio);
  std::string s = v.get<std::string>();
  auto a = s.find_first_not_of(" \t\r\n");
  // For "  abc\n" the first useful position is 2 and the last is 4, so substr takes 4 - 2 + 1 = 3
  // characters.
  s = a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
  if (s.empty()) invalidoCampo(campo, msgVazio);
  if (s.size() > 4096) invalidoCampo(campo, "O valor colado é longo demais.");
  return s;
}

// The caller picks the name of the flag ("configurada" or "configurado"). Only the hint is taken
// from the record; the value is not read here.
json estadoSegredo(Banco& db, std::int64_t espaco, const std::string& nome, const char* membro) {
  auto sg = segredo(db, espaco, nome);
  return {{membro, sg.has_value()}, {"dica", sg ? json(sg->dica) : json(nullptr)}};
}

// Turns AAAA-MM-DD into the instant of 23:59 on that day in the service's time zone, so a key
// remains valid during its expiry date. Anything else gives an empty result.
std::optional<std::int64_t> dataDoCorpo(const json& v) {
  static const std::regex re(R"((\d{4})-(\d{2})-(\d{2}))");
  std::smatch m;
  if (!v.is_string()) return std::nullopt;
  std::string s = v.get<std::string>();
  if (!std::regex_match(s, m, re)) return std::nullopt;
  std::tm t{};
  t.tm_year = std::stoi(m[1]) - 1900;
  t.tm_mon = std::stoi(m[2]) - 1;
  t.tm_mday = std::stoi(m[3]);
  t.tm_hour = 23;
  t.tm_min = 59;
  // timegm normalises impossible dates in place, so the copy keeps what was typed. 31/02 becomes a
  // day in March, the month no longer matches, and the date is refused; month 13 is caught the
  // same way.
  std::tm copia = t;
  std::time_t utc = timegm(&t);
  if (copia.tm_mday != t.tm_mday || copia.tm_mon != t.tm_mon) return std::nullopt;  // 31/02 e afins
  // timegm read the fields as UTC; subtracting the zone's offset converts that local time into the
  // real UTC instant.
  return static_cast<std::int64_t>(utc) - FUSO_SEG;
}

// Returns the HMAC-SHA256 as 64 lowercase hexadecimal digits, the same form the signature pattern
// demands. Uppercase here would make the comparison fail.
std::string hmacHex(const std::string& segredo, const std::string& texto) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  HMAC(EVP_sha256(), segredo.data(), static_cast<int>(segredo.size()), reinterpret_cast<const unsigned char*>(texto.data()),
       texto.size(), md, &n);
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (unsigned int i = 0; i < n; ++i) {
    // The high half of the byte comes first: 0xAF is written as "af".
    s += hex[md[i] >> 4];
    s += hex[md[i] & 15];
  }
  return s;
}

// "t=<segundos>,v1=<hex>" sobre "<t>.<corpo>"; vale o segredo atual e, durante a sobreposição, o anterior.
std::optional<std::string> conferirAssinatura(Estado& s, std::int64_t espaco, const std::string& cabecalho,
                                              const std::string& corpo, std::int64_t agora) {
  // An empty result means the signature is accepted; a text is the reason for refusal. The limit
  // of 12 digits keeps the time within what stoll can convert, and the fixed 64 digits match the
  // length of the computed hash.
  static const std::regex re(R"(t=(\d{1,12}),v1=([0-9a-f]{64}))");
  std::smatch m;
  if (!std::regex_match(cabecalho, m, re)) return "Assinatura ausente ou malformada";
  std::int64_t t = std::stoll(m[1]);
  // The window applies both ways, to old events and to clocks running ahead: with agora at 1000,
  // times from 700 to 1300 pass. The time is part of the signed text, so it cannot be altered
  // without invalidating the signature.
  if (t < agora - TOLERANCIA_WEBHOOK || t > agora + TOLERANCIA_WEBHOOK) return "Assinatura fora da tolerância de 300 s";
  std::string recebida = m[2];
  auto sg = segredo(s.db(), espaco, "vandro.webhook");
  if (!sg) return "Nenhum segredo de webhook guardado";
  std::vector<std::string> validos;
  if (auto v = valorDoSegredo(s.db(), s.opcoes().dados, espaco, "vandro.webhook")) validos.push_back(*v);
  // The previous secret joins the list only while its deadline lies in the future; after that it
  // stops validating without needing to be deleted.
  if (sg->anteriorAte && *sg->anteriorAte > agora)
    if (auto v = valorDoSegredo(s.db(), s.opcoes().dados, espaco, "vandro.webhook", true)) validos.push_back(*v);
  for (const auto& v : validos) {
    // The text must be the received bytes joined to the time with a dot. Using re-serialised JSON
    // instead would change spacing or key order and break valid signatures.
    std::string esperada = hmacHex(v, std::to_string(t) + "." + corpo);
    // CRYPTO_memcmp takes the same time wherever the difference is, so the response time does not
    // reveal how many digits were right. Both strings have 64 characters, which makes the single
    // length valid for both.
    if (CRYPTO_memcmp(esperada.data(), recebida.data(), esperada.size()) == 0) return std::nullopt;
  }
  return "Assinatura recusada";
}

// Counts tests per space and per type, so connection tests do not use up the allowance of webhook
// tests.
void limitarTestes(Ctx& c, std::int64_t espaco, const std::string& tipo) {
  auto n = c.db().inteiro("SELECT COUNT(*) FROM testes_integracao WHERE espaco_id = ? AND tipo = ? AND em > ?", espaco,
                          tipo, c.agora - 60);
  // The refusal comes before the INSERT, so refused attempts are not counted and do not prolong
  // the wait. With five tests in the last 60 seconds, the sixth gets 429.
  if (n.value_or(0) >= TESTES_POR_MINUTO)
    throw ErroApi(429, "RATE_LIMITED", "Muitos testes seguidos. Espere um minuto e tente de novo.");
  c.db().executar("INSERT INTO testes_integracao (espaco_id, tipo, em) VALUES (?, ?, ?)", espaco, tipo, c.agora);
}

// An absent parameter gives the caller's default; a present but invalid one is an error and is not
// adjusted to the range.
std::int64_t limiteDaConsulta(Ctx& c, std::int64_t padrao) {
  auto l = c.query("limite");
  if (!l) return padrao;
  auto n = idDe(json(*l));
  if (!n || *n < 1 || *n > 500) invalidoCampo("limite", "O limite vai de 1 a 500.");
  return *n;
}

json statusVandro(Ctx& c, const Espaco& e) {
  auto chave = segredo(c.db(), e.id, "vandro.chave");
  json jChave = {{"configurada", chave.has_value()}, {"dica", chave ? json(chave->dica) : json(nullptr)}};
  bool vencida = false;
  if (chave && chave->expiraEm) {
    std::int64_t resta = *chave->expiraEm - c.agora;
    vencida = resta <= 0;
    // Rounds up to whole days: one second left still shows 1 day, and exactly two days show 2.
    // Zero is kept for a key that has expired.
    int dias = vencida ? 0 : static_cast<int>((resta + DIA - 1) / DIA);
    jChave["expiraEm"] = iso(*chave->expiraEm);
    jChave["vencida"] = vencida;
    jChave["diasParaVencer"] = dias;
    // The warning starts at 30 days and stays on after expiry.
    jChave["alerta"] = vencida || dias <= 30;
  } else {
    // Without a key, or with one that has no expiry, the same members go out with null or false,
    // so the shape of the answer does not vary.
    jChave["expiraEm"] = nullptr;
    jChave["vencida"] = false;
    jChave["diasParaVencer"] = nullptr;
    jChave["alerta"] = false;
  }
  auto wh = segredo(c.db(), e.id, "vandro.webhook");
  std::string base = "https://localhost:" + std::to_string(c.s.opcoes().porta) + "/api/vandro/webhook";
  json webhook = {{"configurado", wh.has_value()},
                  {"dica", wh ? json(wh->dica) : json(nullptr)},
                  {"url", base},
                  {"urlDoEspaco", base + "?espaco=" + e.slug}};
  // "anterior" appears only while the overlap lasts, following the same condition that
  // conferirAssinatura uses to accept the old secret.
  if (wh && wh->anteriorAte && *wh->anteriorAte > c.agora) webhook["anterior"] = {{"validoAte", iso(*wh->anteriorAte)}};
  json reconciliacao = estadoReconciliacao(c.db(), e.id);
  if (auto motivo = pausaVandro(c.s, e.id, c.agora)) reconciliacao["pausadoMotivo"] = *motivo;
  auto naoProcessados = c.db().inteiro("SELECT COUNT(*) FROM inbox_vandro WHERE espaco_id = ? AND processado = 0", e.id);
  // The query returns no line for a state without requests, so the zeros guarantee these counters
  // in the answer. A linked request with a null vinculo_sync counts as "ok".
  json vinculos = {{"pendente", 0}, {"conflito", 0}, {"perdido", 0}, {"sem_tempo_real", 0}, {"ok", 0}, {"total", 0}};
  auto q = c.db().consulta(
      "SELECT COALESCE(vinculo_sync, 'ok'), COUNT(*) FROM pedidos WHERE espaco_id = ? AND vinculo_code IS NOT NULL GROUP BY 1",
      e.id);
  while (q.passo()) {
    vinculos[q.texto(0)] = q.inteiro(1);
    // The total is summed from the groups, so it also includes a state that is not among the
    // initial counters.
    vinculos["total"] = vinculos["total"].get<std::int64_t>() + q.inteiro(1);
  }
  return {{"chave", jChave},
          {"webhook", webhook},
          {"reconciliacao", reconciliacao},
          {"outbox", contagemOutbox(c.db(), e.id)},
          {"inbox", {{"naoProcessados", naoProcessados.value_or(0)}}},
          {"vinculos", vinculos}};
}

// Maps an event type to its switch in the configuration; every type starting with "comment" shares
// one switch. The null returned for other types means there is no switch, so they are not
// filtered.
const char* eventoLigado(const std::string& tipo) {
  if (tipo.rfind("comment", 0) == 0) return "comment";
  if (tipo == "task.created") return "created";
  if (tipo == "task.updated") return "updated";
  if (tipo == "task.deleted") return "deleted";
  return nullptr;
}

}  // namespace

// Builds the header that conferirAssinatura reads; the two must change together, including the dot
// between time and body.
std::string assinaturaWebhook(const std::string& segredo, std::int64_t t, const std::string& corpo) {
  return "t=" + std::to_string(t) + ",v1=" + hmacHex(segredo, std::to_string(t) + "." + corpo);
}

Recebimento receberWebhookVandro(Estado& s, const Espaco& e, const std::string& assinatura, const std::string& corpo,
                                 std::int64_t agora) {
  // The signature is checked before the body is parsed, so JSON from an unauthenticated caller is
  // not interpreted.
  if (auto erro = conferirAssinatura(s, e.id, assinatura, corpo, agora)) return {401, "ASSINATURA_INVALIDA", *erro + "."};
  // With the last argument false, bad JSON does not throw; it gives a discarded value that fails
  // is_object and ends in the 400 below.
  json j = json::parse(corpo, nullptr, false);
  if (!j.is_object() || !j.value("id", json()).is_string() || j["id"].get<std::string>().empty() ||
      j["id"].get<std::string>().size() > 200)
    return {400, "VALIDATION_ERROR", "O evento veio sem id."};
  // A missing or non-text type becomes empty instead of refusing the event; a long one is cut to
  // 80 bytes.
  std::string tipo = j.value("type", json()).is_string() ? j["type"].get<std::string>().substr(0, 80) : "";
  // Evento desligado na configuração: o Vandro recebe o 204 e não manda de novo; nada entra na inbox.
  const char* ligado = eventoLigado(tipo);
  json eventos = e.config.value("vandro", json::object()).value("eventos", json::object());
  // Only an explicit false turns an event off. A missing section, key or switch lets it through,
  // so events are on by default.
  if (ligado && eventos.is_object() && eventos.contains(ligado) && eventos[ligado] == false) return {};
  // OR IGNORE turns a repeated delivery into a success without a second row, so Vandro's retries
  // do not duplicate work. Only the "data" member is stored, with an empty object in its place
  // when absent.
  s.db().executar("INSERT OR IGNORE INTO inbox_vandro (espaco_id, id, tipo, recebido_em, dados) VALUES (?, ?, ?, ?, ?)", e.id,
                  j["id"].get<std::string>(), tipo, agora, j.value("data", json::object()).dump());
  return {};
}

// O endereço do Teams não vai para a seção: só a dica e se há um guardado.
void guardarTeamsWebhook(Ctx& c, const Espaco& e, const json& v) {
  // Null removes the stored URL; an empty text is an error, so clearing the field by accident does
  // not erase the secret.
  if (v.is_null()) {
    apagarSegredo(c.db(), e.id, "teams.webhook");
  } else {
    if (!v.is_string()) invalidoCampo("teamsWebhookUrl", "Cole a URL do webhook antes de salvar.");
    std::string url = v.get<std::string>();
    auto a = url.find_first_not_of(" \t\r\n");
    url = a == std::string::npos ? "" : url.substr(a, url.find_last_not_of(" \t\r\n") - a + 1);
    static const std::regex https(R"(https://[A-Za-z0-9.-]+(:\d{1,5})?/[^\s]{0,2000})");
    if (url.empty()) invalidoCampo("teamsWebhookUrl", "Cole a URL do webhook antes de salvar.");
    if (!std::regex_match(url, https))
      invalidoCampo("teamsWebhookUrl", "A URL do webhook do Teams precisa começar com https://.");
    guardarSegredo(c.db(), c.s.opcoes().dados, e.id, "teams.webhook", url, c.agora);
  }
}

// Os quatro segredos do espaço, cada um só com "guardado?" e a dica: as linhas da tela seguem isso.
json integracaoDoEspaco(Ctx& c, const Espaco& e) {
  return {{"ia", estadoSegredo(c.db(), e.id, "ia.chave", "configurada")},
          {"chave", estadoSegredo(c.db(), e.id, "vandro.chave", "configurada")},
          {"webhook", estadoSegredo(c.db(), e.id, "vandro.webhook", "configurado")},
          {"teams", estadoSegredo(c.db(), e.id, "teams.webhook", "configurado")}};
}

json comDicas(Ctx& c, const Espaco& e, const std::string& secao, json valor) {
  // Works on a copy and only for "notificacoes", so the two extra fields go into the answer and
  // not into the stored configuration.
  if (secao != "notificacoes" || !valor.is_object()) return valor;
  auto sg = segredo(c.db(), e.id, "teams.webhook");
  valor["teamsWebhookConfigurado"] = sg.has_value();
  valor["teamsWebhookDica"] = sg ? json(sg->dica) : json(nullptr);
  return valor;
}

void rotasAdminIntegracao(httplib::Server& srv, Estado& s) {
  rota(srv, s, "PUT", "/api/admin/ia/chave", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco& e = espacoAdministrado(c);
    recusarDesconhecidos(c.corpo, {"chave"});
    // Only an explicit null deletes the key. An empty text goes to segredoDoCorpo and is refused,
    // which keeps a blank form from removing it.
    if (c.membro("chave").is_null()) apagarSegredo(c.db(), e.id, "ia.chave");
    else
      guardarSegredo(c.db(), c.s.opcoes().dados, e.id, "ia.chave",
                     segredoDoCorpo(c, "chave", "Cole a chave nova antes de salvar."), c.agora);
    return {200, estadoSegredo(c.db(), e.id, "ia.chave", "configurada")};
  });
  rota(srv, s, "PUT", "/api/admin/vandro/chave", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco& e = espacoAdministrado(c);
    recusarDesconhecidos(c.corpo, {"chave", "expiraEm"});
    std::string chave = segredoDoCorpo(c, "chave", "Cole a chave nova antes de salvar.");
    auto expira = dataDoCorpo(c.membro("expiraEm"));
    if (!expira) invalidoCampo("expiraEm", "Informe quando a chave vence (AAAA-MM-DD).");
    // Since the date stands for 23:59, today's date is still accepted until that minute.
    if (*expira <= c.agora) invalidoCampo("expiraEm", "Essa chave já venceu: informe uma data futura.");
    guardarSegredo(c.db(), c.s.opcoes().dados, e.id, "vandro.chave", chave, c.agora, expira);
    json r = estadoSegredo(c.db(), e.id, "vandro.chave", "configurada");
    r["expiraEm"] = iso(*expira);
    return {200, r};
  });
  rota(srv, s, "PUT", "/api/admin/vandro/webhook-segredo", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco& e = espacoAdministrado(c);
    recusarDesconhecidos(c.corpo, {"segredo"});
    std::string segredoNovo = segredoDoCorpo(c, "segredo", "Cole o segredo novo antes de salvar.");
    // The prefix and the minimum length are checked on the trimmed value, which catches another
    // kind of key pasted in this field before it replaces the secret in use.
    if (segredoNovo.rfind(PREFIXO_WEBHOOK, 0) != 0 || segredoNovo.size() < 24)
      invalidoCampo("segredo", std::string("O segredo do Vandro começa com ") + PREFIXO_WEBHOOK + " e tem ao menos 24 caracteres.");
    // The empty expiry is passed explicitly because the deadline of the previous secret is the
    // argument after it.
    guardarSegredo(c.db(), c.s.opcoes().dados, e.id, "vandro.webhook", segredoNovo, c.agora, std::nullopt,
                   c.agora + SOBREPOSICAO_SEGREDO);
    json r = estadoSegredo(c.db(), e.id, "vandro.webhook", "configurado");
    // Read again after storing, so the answer shows the overlap that was really recorded, or null
    // if there is none.
    auto sg = segredo(c.db(), e.id, "vandro.webhook");
    r["anterior"] = sg && sg->anteriorAte ? json{{"validoAte", iso(*sg->anteriorAte)}} : json(nullptr);
    return {200, r};
  });
  // Depois de um vazamento, o anterior não pode esperar a sobreposição acabar.
  rota(srv, s, "DELETE", "/api/admin/vandro/webhook-segredo/anterior", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco& e = espacoAdministrado(c);
    if (!segredo(c.db(), e.id, "vandro.webhook")) conflito("Nenhum segredo de webhook guardado.");
    // Only the previous secret goes; the current one continues to validate events.
    esquecerAnterior(c.db(), e.id, "vandro.webhook");
    json r = estadoSegredo(c.db(), e.id, "vandro.webhook", "configurado");
    r["anterior"] = nullptr;
    return {200, r};
  });
  rota(srv, s, "GET", "/api/admin/vandro/status", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco& e = espacoAdministrado(c);
    return {200, statusVandro(c, e)};
  });
  rota(srv, s, "GET", "/api/admin/vandro/vinculos", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco& e = espacoAdministrado(c);
    std::int64_t limite = limiteDaConsulta(c, 100);
    json v = json::array();
    // The most recently synchronised come first, with the request number breaking ties. In SQLite
    // nulls sort as the smallest value, so links never synchronised come last in this descending
    // order.
    auto q = c.db().consulta(
        "SELECT vinculo_code, numero, titulo, COALESCE(vinculo_sync, 'ok'), vinculo_sync_em FROM pedidos "
        "WHERE espaco_id = ? AND vinculo_code IS NOT NULL ORDER BY vinculo_sync_em DESC, numero DESC LIMIT ?",
        e.id, limite);
    while (q.passo()) {
      auto em = q.inteiroOpc(4);
      v.push_back({{"task", {{"code", q.texto(0)}}},
                   {"pedido", {{"numero", numeroTexto(q.inteiro(1))}, {"titulo", q.texto(2)}}},
                   {"statusSync", q.texto(3)},
                   {"ultimoSyncEm", em ? json(iso(*em)) : json(nullptr)},
                   {"papel", "principal"}});
    }
    return {200, v};
  });
  // Das classificações do próprio serviço: as sugestões de triagem decididas (aplicadas ou descartadas)
  // e as do formulário que viraram o tipo do pedido aberto.
  rota(srv, s, "GET", "/api/admin/ia/metricas", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco& e = espacoAdministrado(c);
    std::int64_t dias = 30;
    // Without the parameter the period is 30 days; a value outside 1 to 365 is refused.
    if (auto d = c.query("dias")) {
      auto n = idDe(json(*d));
      if (!n || *n < 1 || *n > 365) invalidoCampo("dias", "O período vai de 1 a 365 dias.");
      dias = *n;
    }
    std::int64_t desde = c.agora - dias * DIA;
    std::int64_t aceitas = 0, descartadas = 0, abertas = 0;
    // The period is measured by when the suggestion was created, not by when it was decided.
    auto q = c.db().consulta(
        "SELECT s.estado, COUNT(*) FROM sugestoes s JOIN pedidos p ON p.id = s.pedido_id "
        "WHERE p.espaco_id = ? AND s.criado_em > ? GROUP BY s.estado",
        e.id, desde);
    while (q.passo()) {
      // Any state other than "aplicada" or "descartada" adds to abertas, hence the accumulation
      // with +=: several states can fall into the same counter.
      std::string st = q.texto(0);
      (st == "aplicada" ? aceitas : st == "descartada" ? descartadas : abertas) += q.inteiro(1);
    }
    // Counted apart, by the creation date of the request, and left out of the acceptance
    // percentage.
    auto formulario = c.db().inteiro(
        "SELECT COUNT(*) FROM pedidos p JOIN sugestoes s ON s.id = p.ia_sugestao_id WHERE p.espaco_id = ? AND p.criado_em > ?",
        e.id, desde).value_or(0);
    // Open suggestions stay out of the base, so waiting ones do not lower the rate. With 2
    // accepted, 1 discarded and 5 open, the result is 2 of 3, or 67%. The case of zero decided
    // avoids the division by zero.
    std::int64_t decididas = aceitas + descartadas;
    std::string periodo = dias == 1 ? "último dia" : "últimos " + std::to_string(dias) + " dias";
    std::string resumo = decididas == 0 ? "nenhuma sugestão decidida"
                                        : std::to_string(std::lround(100.0 * static_cast<double>(aceitas) / static_cast<double>(decididas))) +
                                              "% das sugestões aceitas";
    std::string detalhe = std::to_string(aceitas) + (aceitas == 1 ? " aceita · " : " aceitas · ") + std::to_string(descartadas) +
                          (descartadas == 1 ? " descartada · " : " descartadas · ") + std::to_string(formulario) +
                          (formulario == 1 ? " pedido aberto com a sugestão · " : " pedidos abertos com a sugestão · ") + periodo;
    return {200,
            {{"resumo", resumo},
             {"detalhe", detalhe},
             {"dias", dias},
             {"aceitas", aceitas},
             {"descartadas", descartadas},
             {"abertas", abertas},
             {"formulario", formulario}}};
  });
  rota(srv, s, "GET", "/api/admin/vandro/outbox", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco& e = espacoAdministrado(c);
    return {200, itensOutbox(c.db(), e.id, limiteDaConsulta(c, 20))};
  });
  // The id pattern is part of the route, so an id with other characters or more than 60 of them
  // does not reach the handler.
  rota(srv, s, "POST", R"(/api/admin/vandro/outbox/([A-Za-z0-9_-]{1,60})/reenviar)", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco& e = espacoAdministrado(c);
    reenviarOutbox(c, e.id, c.req.matches[1]);
    return {200, {{"id", std::string(c.req.matches[1])}, {"status", "pendente"}}};
  });
  rota(srv, s, "POST", R"(/api/admin/vandro/outbox/([A-Za-z0-9_-]{1,60})/descartar)", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco& e = espacoAdministrado(c);
    descartarOutbox(c, e.id, c.req.matches[1]);
    return {200, {{"id", std::string(c.req.matches[1])}, {"status", "descartado"}}};
  });
  rota(srv, s, "POST", "/api/admin/vandro/reconciliar", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco& e = espacoAdministrado(c);
    // Refused while paused, with the reason. Otherwise this only records the request and answers
    // at once, so the answer confirms the request and not its completion.
    if (auto motivo = pausaVandro(c.s, e.id, c.agora))
      conflito("Integração pausada: " + *motivo + ". Nada se perde: os envios esperam na outbox.");
    pedirReconciliacao(c.db(), e.id);
    return {200, {{"pedida", true}}};
  });
  // O Vandro de mentira roda no próprio serviço e não confere chaves: o teste confere a chave guardada
  // (existe, não venceu, decifra) e lê os times pelo mesmo caminho do cache.
  rota(srv, s, "POST", "/api/admin/vandro/testar", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco& e = espacoAdministrado(c);
    // Counted before the test, so failed tests also use up the limit per minute.
    limitarTestes(c, e.id, "conexao");
    auto inicio = std::chrono::steady_clock::now();
    auto sg = segredo(c.db(), e.id, "vandro.chave");
    std::optional<std::string> erro;
    // The order goes from the cheapest check to decryption, and the first failure gives the
    // message. A failure in these checks is still answered with 200, with "ok" false and the
    // reason in "erro".
    if (!sg) erro = "Nenhuma chave do Vandro guardada.";
    else if (sg->expiraEm && *sg->expiraEm <= c.agora) erro = "A chave do Vandro venceu.";
    else if (!valorDoSegredo(c.db(), c.s.opcoes().dados, e.id, "vandro.chave")) erro = "A chave guardada não pôde ser lida.";
    // The teams are read only if the key passed; otherwise the count is zero.
    std::size_t times = erro ? 0 : vandroEntradas(c.db(), "team").size();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count();
    json r = {{"ok", !erro}, {"times", times}, {"ms", ms}};
    if (erro) r["erro"] = *erro;
    return {200, r};
  });
  rota(srv, s, "POST", "/api/admin/vandro/webhook/testar", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco& e = espacoAdministrado(c);
    limitarTestes(c, e.id, "webhook");
    auto inicio = std::chrono::steady_clock::now();
    auto valor = valorDoSegredo(c.db(), c.s.opcoes().dados, e.id, "vandro.webhook");
    // The route itself answers 200; the 401 in the body is the status a real event would have
    // received.
    if (!valor) return {200, {{"assinaturaValida", false}, {"motivo", "Nenhum segredo de webhook guardado"}, {"status", 401}, {"ms", 0}}};
    // O mesmo caminho de um evento de verdade: assina com o segredo guardado e confere como o recebedor.
    std::string corpo = json{{"id", "teste-" + aleatorio(8)}, {"type", "ping"}}.dump();
    std::string assinatura = assinaturaWebhook(*valor, c.agora, corpo);
    // Only the signature is checked, without going through receberWebhookVandro, so the test
    // leaves nothing in the inbox.
    auto erro = conferirAssinatura(c.s, e.id, assinatura, corpo, c.agora);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count();
    json r = {{"assinaturaValida", !erro}, {"status", erro ? 401 : 204}, {"ms", ms}};
    if (erro) r["motivo"] = *erro;
    return {200, r};
  });
  // Público: quem chama é o Vandro. A assinatura é a autenticação; id repetido é aceito sem efeito.
  rota(srv, s, "POST", "/api/vandro/webhook", Acesso::Publico, [](Ctx& c) -> Resposta {
    // The "espaco" parameter picks the space by slug. If it is absent or matches none, the first
    // space whose destination is "vandro" receives the event, and its secret is the one the
    // signature must match.
    const Espaco* e = c.ref().espacoPorSlug(c.query("espaco").value_or(""));
    if (!e) {
      for (const auto& [_, x] : c.ref().espacos)
        if (x.destino == "vandro") { e = &x; break; }
    }
    if (!e) naoEncontrado("Nenhum espaço recebe webhooks do Vandro.");
    auto r = receberWebhookVandro(c.s, *e, c.req.get_header_value("Vandro-Signature"), c.req.body, c.agora);
    // Each result leaves in its own way: 400 becomes a field error on "id", other failures such as
    // 401 keep their code and message, and success gives 204 without a body.
    if (r.status == 400) invalidoCampo("id", r.mensagem);
    if (r.status != 204) return {r.status, nullptr, r.code, r.mensagem};
    return {204, nullptr};
  });
}

}  // namespace servico
