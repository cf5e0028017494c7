// Segredos da integração só voltam como dica e não ficam em claro no disco; webhooks do Vandro
// só entram com assinatura válida.
#include "cliente_teste.hpp"

#include <chrono>
#include <thread>

#include <openssl/hmac.h>

#include <iterator>

namespace teste {
namespace {

// Exercises the integration secrets and the Vandro webhook against the service over HTTP. Secrets
// go in through PUT or PATCH, come back only as a short hint, and are then searched for in the
// replies and in the files of the data directory. Webhook tests sign a body with assinar, using
// the time from agora, and post it with webhook. A webhook secret has to be stored before a
// signature can be accepted, and replacing it starts an overlap in which the old one still works
// until it expires or is revoked.
const std::string CHAVE_IA = "kesto-sk-A1b2C3d4E5f6G7h8-ia42";
// Each constant ends in four characters of its own, which is what the hint shows, so a hint taken
// from the wrong secret would not match.
const std::string CHAVE_VANDRO = "ws01.Zz9Yy8Xx7Ww6Vv5Uu4-vd77";
// Webhook secrets need the vwh_ prefix and at least 24 characters to be accepted, and their hint
// keeps that prefix as well as the ending.
const std::string SEGREDO_WH = "vwh_Qq1Rr2Ss3Tt4Uu5Vv6Ww7-wh55";
const std::string SEGREDO_WH_NOVO = "vwh_Nn1Mm2Ll3Kk4Jj5Hh6Gg7-wh66";
const std::string URL_TEAMS = "https://empresa.webhook.office.example/webhookb2/Pp9Oo8Ii7Uu6-tm33";

class Integracao : public ServicoTeste {
 protected:
  // Sends the body bytes exactly as given, since the signature covers them, and adds no session
  // token: the signature is what gets a webhook in. With no HTTP reply it records a failure and
  // returns a default Resp instead of dereferencing an empty result.
  Resp webhook(const std::string& corpo, const std::string& assinatura) {
    httplib::Headers h = {{"Vandro-Signature", assinatura}};
    auto r = cli_->Post("/api/vandro/webhook?espaco=tecnologia", h, corpo, "application/json");
    if (!r) {
      ADD_FAILURE() << "sem resposta do webhook";
      return {};
    }
    // A 204 has no body, so empty text becomes a null json. With the last argument false, parse
    // yields a discarded value on bad JSON and does not throw.
    return {r->status, r->body.empty() ? json() : json::parse(r->body, nullptr, false)};
  }
  // Builds the header value, t with the seconds and v1 with the hex digest, from an HMAC-SHA256
  // over the timestamp, a dot and the body. Signing the time together with the body means that
  // neither can be changed without breaking the signature.
  static std::string assinar(const std::string& segredo, std::int64_t t, const std::string& corpo) {
    std::string texto = std::to_string(t) + "." + corpo;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), segredo.data(), static_cast<int>(segredo.size()), reinterpret_cast<const unsigned char*>(texto.data()),
         texto.size(), md, &n);
    std::string hex;
    // SHA-256 gives 32 bytes, hence 64 hex digits. The high half of each byte goes first, so 0xAF
    // is written "af".
    for (unsigned int i = 0; i < n; ++i) {
      const char* d = "0123456789abcdef";
      hex += d[md[i] >> 4];
      hex += d[md[i] & 15];
    }
    return "t=" + std::to_string(t) + ",v1=" + hex;
  }
  // Seconds on the shifted clock of the test. After a jump of 25 h, a signature made with the
  // plain real time would fall far outside the 300 s tolerance.
  std::int64_t agora() const { return servico::agoraReal() + deslocamento_.load(); }
};

TEST_F(Integracao, SegredosSoVoltamComoDicaENaoFicamEmClaro) {
  std::string tereza = entrar("tereza.lima");
  // The order matters below, where the expectations pick each reply by its index. The blanks
  // around the first key check that it is trimmed, because the hint must still be its last four
  // characters.
  std::vector<Resp> respostas = {
      enviar("PUT", "/api/admin/ia/chave", {{"chave", "  " + CHAVE_IA + " "}}, tereza),
      enviar("PUT", "/api/admin/vandro/chave", {{"chave", CHAVE_VANDRO}, {"expiraEm", "2099-01-31"}}, tereza),
      enviar("PUT", "/api/admin/vandro/webhook-segredo", {{"segredo", SEGREDO_WH}}, tereza),
      enviar("PATCH", "/api/admin/config/notificacoes", {{"teamsWebhookUrl", URL_TEAMS}}, tereza),
  };
  for (auto& r : respostas) ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(respostas[0].data(), json({{"configurada", true}, {"dica", "…ia42"}}));
  EXPECT_EQ(respostas[1].data()["dica"], "…vd77");
  // The key is good through the whole of 31 January local time. At UTC-3, 23:59 on that day is
  // already 02:59 on 1 February in UTC.
  EXPECT_EQ(respostas[1].data()["expiraEm"].get<std::string>().substr(0, 10), "2099-02-01") << "fim do dia na Bahia, em UTC";
  EXPECT_EQ(respostas[2].data()["dica"], "vwh_…wh55");
  EXPECT_EQ(respostas[3].data()["teamsWebhookConfigurado"], true);
  EXPECT_EQ(respostas[3].data()["teamsWebhookDica"], "…tm33");

  json pacote = ler("/api/admin/config", tereza).data();
  json status = ler("/api/admin/vandro/status", tereza).data();
  EXPECT_EQ(pacote["integracao"], json({{"ia", {{"configurada", true}, {"dica", "…ia42"}}},
                                         {"chave", {{"configurada", true}, {"dica", "…vd77"}}},
                                         {"webhook", {{"configurado", true}, {"dica", "vwh_…wh55"}}},
                                         {"teams", {{"configurado", true}, {"dica", "…tm33"}}}}))
      << "cada um dos quatro, só com a dica";
  EXPECT_EQ(status["chave"]["alerta"], false);
  EXPECT_EQ(status["webhook"]["dica"], "vwh_…wh55");
  respostas.push_back({200, pacote});
  respostas.push_back({200, status});

  const std::string segredos[] = {CHAVE_IA, CHAVE_VANDRO, SEGREDO_WH, URL_TEAMS};
  // Nem por inteiro, nem a parte do meio (que a dica não mostra).
  auto vaza = [&](const std::string& texto) {
    for (const auto& s : segredos)
      if (texto.find(s) != std::string::npos || texto.find(s.substr(4, 12)) != std::string::npos) return s;
    return std::string();
  };
  for (auto& r : respostas) EXPECT_EQ(vaza(r.body.dump()), "") << r.body.dump();
  for (const auto& arq : std::filesystem::recursive_directory_iterator(dados_)) {
    if (!arq.is_regular_file()) continue;
    std::ifstream f(arq.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(vaza(bytes), "") << arq.path();
  }
  auto modo = std::filesystem::status(dados_ / "segredos.chave").permissions();
  EXPECT_EQ(modo, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  Resp removida = enviar("PUT", "/api/admin/ia/chave", {{"chave", nullptr}}, tereza);
  EXPECT_EQ(removida.data(), json({{"configurada", false}, {"dica", nullptr}}));
  Resp endereco = enviar("PATCH", "/api/admin/config/notificacoes", {{"teamsWebhookUrl", nullptr}}, tereza);
  EXPECT_EQ(endereco.data()["teamsWebhookConfigurado"], false);
}

// A chave da IA vale para um endereço: o pacote relido depois da troca diz que não há chave.
TEST_F(Integracao, TrocarOEnderecoDaIaTiraAChaveDoPacote) {
  std::string tereza = entrar("tereza.lima");
  auto chaveIa = [&] { return ler("/api/admin/config", tereza).data()["integracao"]["ia"]; };
  ASSERT_EQ(enviar("PATCH", "/api/admin/config/ia", {{"modelo", "kesto"}, {"endpoint", "https://ia.example/v1"}}, tereza).status, 200);
  struct Caso {
    const char* nome;
    std::string metodo, caminho;
    json corpo;
    bool guardada;
  } casos[] = {
      {"mesmo endereço", "PATCH", "/api/admin/config/ia", {{"endpoint", "https://ia.example/v1"}}, true},
      {"outro campo", "PATCH", "/api/admin/config/ia", {{"limiarAuto", 0.7}}, true},
      {"outro endereço", "PATCH", "/api/admin/config/ia", {{"endpoint", "https://outra.example/v1"}}, false},
      {"padrões restaurados", "POST", "/api/admin/config/ia/restaurar", json::object(), false},
  };
  // The cases run in order on the same configuration: the first one counts as the same address
  // only while the endpoint set above is in force. The key is stored again in each round because
  // the case before may have removed it.
  for (const auto& c : casos) {
    ASSERT_EQ(enviar("PUT", "/api/admin/ia/chave", {{"chave", CHAVE_IA}}, tereza).status, 200) << c.nome;
    ASSERT_EQ(enviar(c.metodo, c.caminho, c.corpo, tereza).status, 200) << c.nome;
    json k = chaveIa();
    EXPECT_EQ(k["configurada"], c.guardada) << c.nome;
    EXPECT_EQ(k["dica"], c.guardada ? json("…ia42") : json(nullptr)) << c.nome;
  }
}

TEST_F(Integracao, SegredoRecusadoNaoMudaNada) {
  std::string tereza = entrar("tereza.lima");
  struct Caso {
    std::string metodo, caminho;
    json corpo;
    std::string campo, mensagem;
  } casos[] = {
      {"PUT", "/api/admin/ia/chave", {{"chave", "   "}}, "chave", "Cole a chave nova antes de salvar."},
      {"PUT", "/api/admin/vandro/chave", {{"chave", CHAVE_VANDRO}}, "expiraEm", "Informe quando a chave vence (AAAA-MM-DD)."},
      {"PUT", "/api/admin/vandro/chave", {{"chave", CHAVE_VANDRO}, {"expiraEm", "2020-01-01"}}, "expiraEm",
       "Essa chave já venceu: informe uma data futura."},
      {"PUT", "/api/admin/vandro/webhook-segredo", {{"segredo", "sem-prefixo-nenhum-aqui-0000"}}, "segredo",
       "O segredo do Vandro começa com vwh_ e tem ao menos 24 caracteres."},
      {"PATCH", "/api/admin/config/notificacoes", {{"teamsWebhookUrl", "http://inseguro.example/x"}}, "teamsWebhookUrl",
       "A URL do webhook do Teams precisa começar com https://."},
  };
  for (const auto& c : casos) {
    Resp r = enviar(c.metodo, c.caminho, c.corpo, tereza);
    EXPECT_EQ(r.status, 400) << c.caminho;
    EXPECT_EQ(r.body["error"]["campo"], c.campo) << c.caminho;
    EXPECT_EQ(r.body["error"]["message"], c.mensagem) << c.caminho;
  }
  // Read after all the refusals: had a Vandro key or webhook secret been kept from one of them, it
  // would show up here as configured.
  json status = ler("/api/admin/vandro/status", tereza).data();
  EXPECT_EQ(status["chave"]["configurada"], false);
  EXPECT_EQ(status["webhook"]["configurado"], false);
  EXPECT_EQ(status["reconciliacao"]["pausadoMotivo"], "nenhuma chave do Vandro guardada");
  EXPECT_EQ(enviar("PUT", "/api/admin/ia/chave", {{"chave", CHAVE_IA}}, entrar("rafael.dias")).status, 403);

  // Os vínculos são os pedidos com task, e o estado conta os mesmos.
  json vinculos = ler("/api/admin/vandro/vinculos?limite=100", tereza).data();
  // Without this, two empty results would agree in the comparison below. That comparison also
  // relies on there being no more than 100 links, the limit asked for.
  ASSERT_GT(vinculos.size(), 0u);
  EXPECT_EQ(status["vinculos"]["total"], vinculos.size());
  bool achou = false;
  for (const auto& v : vinculos) achou = achou || (v["pedido"]["numero"] == "PED-1023" && !v["task"]["code"].is_null());
  EXPECT_TRUE(achou) << "PED-1023 está no Vandro";
  EXPECT_EQ(ler("/api/admin/vandro/vinculos?limite=2", tereza).data().size(), 2u);
  EXPECT_EQ(ler("/api/admin/vandro/vinculos?limite=0", tereza).status, 400);
}

TEST_F(Integracao, WebhookSoEntraComAssinaturaValida) {
  std::string tereza = entrar("tereza.lima");
  ASSERT_EQ(enviar("PUT", "/api/admin/vandro/webhook-segredo", {{"segredo", SEGREDO_WH}}, tereza).status, 200);
  std::string corpo = json{{"id", "evt-1"}, {"type", "task.updated"}}.dump();
  // Taken once, so that the cases are relative to the same instant: t - 301 is one second past the
  // tolerance, and time spent on the way only makes it older.
  std::int64_t t = agora();
  struct Caso {
    std::string nome, assinatura, mensagem;
  } recusados[] = {
      {"sem assinatura", "", "Assinatura ausente ou malformada."},
      {"outro segredo", assinar("vwh_outro-segredo-qualquer-000", t, corpo), "Assinatura recusada."},
      {"corpo trocado", assinar(SEGREDO_WH, t, corpo + " "), "Assinatura recusada."},
      {"velha demais", assinar(SEGREDO_WH, t - 301, corpo), "Assinatura fora da tolerância de 300 s."},
  };
  for (const auto& c : recusados) {
    Resp r = webhook(corpo, c.assinatura);
    EXPECT_EQ(r.status, 401) << c.nome;
    EXPECT_EQ(r.body["error"]["message"], c.mensagem) << c.nome;
  }
  EXPECT_EQ(ler("/api/admin/vandro/status", tereza).data()["inbox"]["naoProcessados"], 0) << "nada recusado entrou";

  EXPECT_EQ(webhook(corpo, assinar(SEGREDO_WH, t, corpo)).status, 204);
  EXPECT_EQ(webhook(corpo, assinar(SEGREDO_WH, t, corpo)).status, 204) << "id repetido responde igual";
  EXPECT_EQ(ler("/api/admin/vandro/status", tereza).data()["inbox"]["naoProcessados"], 1) << "e entra uma vez só";

  // Giro: o anterior vale por 24 h.
  Resp giro = enviar("PUT", "/api/admin/vandro/webhook-segredo", {{"segredo", SEGREDO_WH_NOVO}}, tereza);
  ASSERT_EQ(giro.status, 200);
  EXPECT_FALSE(giro.data()["anterior"].is_null());
  std::string outro = json{{"id", "evt-2"}, {"type", "task.created"}}.dump();
  EXPECT_EQ(webhook(outro, assinar(SEGREDO_WH, agora(), outro)).status, 204);
  avancar(25 * 3600);
  tereza = entrar("tereza.lima");
  std::string terceiro = json{{"id", "evt-3"}, {"type", "task.created"}}.dump();
  // The timestamp is current, so the refusal is due to the secret and not to age. The same body
  // passes on the next line with the new one.
  EXPECT_EQ(webhook(terceiro, assinar(SEGREDO_WH, agora(), terceiro)).status, 401) << "o anterior venceu";
  EXPECT_EQ(webhook(terceiro, assinar(SEGREDO_WH_NOVO, agora(), terceiro)).status, 204);
  // Passada a janela, a cifra do anterior também sai do banco (o worker passa a cada segundo).
  bool limpo = false;
  // The clock jump is simulated but the wait is in real time, so this polls for up to 40 × 100 ms,
  // about 4 s, and stops once no webhook row still holds a previous value.
  for (int i = 0; i < 40 && !limpo; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(100)))
    limpo = !s_->db().inteiro("SELECT 1 FROM segredos WHERE nome = 'vandro.webhook' AND anterior IS NOT NULL").has_value();
  EXPECT_TRUE(limpo);
}

// Depois de um vazamento: revogar o anterior agora, sem esperar as 24 h.
TEST_F(Integracao, RevogarOSegredoAnteriorAgora) {
  std::string tereza = entrar("tereza.lima");
  const std::string revogar = "/api/admin/vandro/webhook-segredo/anterior";
  Resp semSegredo = enviar("DELETE", revogar, json::object(), tereza);
  EXPECT_EQ(semSegredo.status, 409);
  EXPECT_EQ(semSegredo.body["error"]["message"], "Nenhum segredo de webhook guardado.");
  ASSERT_EQ(enviar("PUT", "/api/admin/vandro/webhook-segredo", {{"segredo", SEGREDO_WH}}, tereza).status, 200);
  // The second PUT is what creates a previous secret to revoke; the first only stores the current
  // one.
  ASSERT_EQ(enviar("PUT", "/api/admin/vandro/webhook-segredo", {{"segredo", SEGREDO_WH_NOVO}}, tereza).status, 200);
  std::string corpo = json{{"id", "evt-r1"}, {"type", "task.created"}}.dump();
  ASSERT_EQ(webhook(corpo, assinar(SEGREDO_WH, agora(), corpo)).status, 204) << "na sobreposição o anterior vale";

  EXPECT_EQ(enviar("DELETE", revogar, json::object(), entrar("lia.moreira")).status, 403);
  Resp r = enviar("DELETE", revogar, json::object(), tereza);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_TRUE(r.data()["anterior"].is_null());
  EXPECT_EQ(r.data()["configurado"], true);
  EXPECT_TRUE(ler("/api/admin/vandro/status", tereza).data()["webhook"].value("anterior", json()).is_null());
  std::string outro = json{{"id", "evt-r2"}, {"type", "task.created"}}.dump();
  EXPECT_EQ(webhook(outro, assinar(SEGREDO_WH, agora(), outro)).status, 401) << "revogado na hora";
  // Same body and id as the refused attempt, so the secret used to sign is what makes the
  // difference.
  EXPECT_EQ(webhook(outro, assinar(SEGREDO_WH_NOVO, agora(), outro)).status, 204);
  EXPECT_FALSE(s_->db().inteiro("SELECT 1 FROM segredos WHERE anterior IS NOT NULL").has_value()) << "nem a cifra fica";
}

TEST_F(Integracao, TesteDeConexaoConfereAChave) {
  std::string tereza = entrar("tereza.lima");
  Resp sem = escrever("/api/admin/vandro/testar", json::object(), tereza);
  ASSERT_EQ(sem.status, 200) << sem.body.dump();
  // A failed connection check is still a 200: the outcome travels in ok and erro, so the HTTP
  // status alone says nothing about it.
  EXPECT_EQ(sem.data()["ok"], false);
  EXPECT_EQ(sem.data()["erro"], "Nenhuma chave do Vandro guardada.");
  // Sem chave a integração está pausada: reconciliar não finge que rodou.
  Resp pausada = escrever("/api/admin/vandro/reconciliar", json::object(), tereza);
  EXPECT_EQ(pausada.status, 409);
  EXPECT_EQ(pausada.body["error"]["message"],
            "Integração pausada: nenhuma chave do Vandro guardada. Nada se perde: os envios esperam na outbox.");
  ASSERT_EQ(enviar("PUT", "/api/admin/vandro/chave", {{"chave", CHAVE_VANDRO}, {"expiraEm", "2099-01-31"}}, tereza).status, 200);
  Resp ok = escrever("/api/admin/vandro/testar", json::object(), tereza);
  EXPECT_EQ(ok.data()["ok"], true);
  EXPECT_GT(ok.data()["times"].get<int>(), 0);
  EXPECT_EQ(ok.body.dump().find(CHAVE_VANDRO), std::string::npos);
}

TEST_F(Integracao, TesteDeWebhookAssinaETemLimite) {
  std::string tereza = entrar("tereza.lima");
  Resp sem = escrever("/api/admin/vandro/webhook/testar", json::object(), tereza);
  ASSERT_EQ(sem.status, 200) << sem.body.dump();
  EXPECT_EQ(sem.data()["assinaturaValida"], false);
  ASSERT_EQ(enviar("PUT", "/api/admin/vandro/webhook-segredo", {{"segredo", SEGREDO_WH}}, tereza).status, 200);
  Resp ok = escrever("/api/admin/vandro/webhook/testar", json::object(), tereza);
  EXPECT_EQ(ok.data()["assinaturaValida"], true);
  EXPECT_EQ(ok.data()["status"], 204);
  int limitados = 0;
  // The two tests above already used 2 of the 5 allowed per minute, the one without a secret
  // included, so 3 of these pass and the last 2 get 429. Adding the comparison turns each 429 into
  // 1.
  for (int i = 0; i < 5; ++i) limitados += escrever("/api/admin/vandro/webhook/testar", json::object(), tereza).status == 429;
  EXPECT_EQ(limitados, 2) << "5 por minuto";
  // One second more than the minute, so the earlier calls no longer count toward the limit.
  avancar(61);
  EXPECT_EQ(escrever("/api/admin/vandro/webhook/testar", json::object(), tereza).status, 200);
}

}  // namespace
}  // namespace teste
