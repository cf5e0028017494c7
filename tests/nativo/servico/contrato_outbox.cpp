// A outbox entrega ao Vandro de mentira com novas tentativas e descarte; uma task movida lá move o
// pedido pelo webhook assinado; a reconciliação acha o que divergiu sem webhook.
#include "cliente_teste.hpp"

#include <chrono>
#include <functional>
#include <thread>

namespace teste {
namespace {

const std::string CHAVE = "ws01.Ob9Xx8Cc7Vv6Bb5Nn4-ob11";
const std::string SEGREDO = "vwh_Ob1Xx2Cc3Vv4Bb5Nn6Mm7-ob22";

class Outbox : public ServicoTeste {
 protected:
  void SetUp() override {
    ServicoTeste::SetUp();
    admin_ = entrar("tereza.lima");
    rafael_ = entrar("rafael.dias");
    ASSERT_EQ(enviar("PUT", "/api/admin/vandro/chave", {{"chave", CHAVE}, {"expiraEm", "2099-01-31"}}, admin_).status, 200);
    vandro_ = std::make_unique<httplib::SSLClient>("localhost", e_->portaVandro());
    vandro_->set_ca_cert_path((dados_ / "ca.pem").c_str());
    vandro_->enable_server_certificate_verification(true);
    vandro_->set_bearer_token_auth(CHAVE);
  }
  // O worker passa a cada segundo: espera a condição por até 8 s.
  bool ate(const std::function<bool()>& condicao) {
    for (int i = 0; i < 80; ++i) {
      if (condicao()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condicao();
  }
  json outbox() { return ler("/api/admin/vandro/outbox?limite=20", admin_).data(); }
  json ultimoItem() {
    json o = outbox();
    return o.empty() ? json::object() : o.front();
  }
  json task(const std::string& code) {
    for (json pagina = 1; !pagina.is_null();) {
      auto r = vandro_->Get("/v1/tasks?page=" + pagina.dump());
      if (!r || r->status != 200) return nullptr;
      json j = json::parse(r->body);
      for (const auto& t : j["tasks"])
        if (t["code"] == code) return t;
      pagina = j["proxima"];
    }
    return nullptr;
  }
  int apagarTask(const std::string& code) {
    auto r = vandro_->Delete("/v1/tasks/" + code, "{}", "application/json");
    return r ? r->status : 0;
  }
  json pedido(const std::string& n) { return ler("/api/pedidos/" + n, rafael_).data(); }
  std::string admin_, rafael_;
  std::unique_ptr<httplib::SSLClient> vandro_;
};

TEST_F(Outbox, EntregaComNovasTentativasDescarteEReenvio) {
  ASSERT_EQ(vandro_->Post("/v1/simular/indisponivel", R"({"entregas":1})", "application/json")->status, 204);
  ASSERT_EQ(escrever("/api/pedidos/PED-1068/triagem/aceitar", json::object(), rafael_).status, 200);
  std::string code = pedido("PED-1068")["vinculo"]["code"].get<std::string>();

  // A primeira entrega cai: fica pendente com o erro e espera 1 min para tentar de novo.
  ASSERT_TRUE(ate([&] { return ultimoItem().value("tentativas", 0) == 1; })) << outbox().dump();
  json item = ultimoItem();
  EXPECT_EQ(item["tipo"], "criar_task");
  EXPECT_EQ(item["status"], "pendente");
  EXPECT_NE(item["erro"].get<std::string>().find("503"), std::string::npos);
  EXPECT_EQ(item["pedido"]["numero"], "PED-1068");
  EXPECT_EQ(ler("/api/admin/vandro/status", admin_).data()["outbox"]["pendentes"], 1);
  EXPECT_TRUE(task(code).is_null());

  avancar(61);
  ASSERT_TRUE(ate([&] { return ultimoItem()["status"] == "enviado"; })) << outbox().dump();
  EXPECT_EQ(ultimoItem()["tentativas"], 2);
  EXPECT_FALSE(ultimoItem()["enviadoEm"].is_null());
  EXPECT_EQ(task(code).value("estado", ""), "a_fazer");
  EXPECT_EQ(ler("/api/admin/vandro/status", admin_).data()["outbox"]["pendentes"], 0);

  // A task some do Vandro: a próxima mudança não tem onde entrar e pode ser descartada e reenviada.
  ASSERT_EQ(apagarTask(code), 204);
  ASSERT_EQ(escrever("/api/pedidos/PED-1068/triagem/redirecionar", {{"caminho", "suporte"}}, rafael_).status, 200);
  ASSERT_TRUE(ate([&] { return ultimoItem()["tipo"] == "atualizar_task" && ultimoItem()["tentativas"] == 1; }));
  std::string id = ultimoItem()["id"].get<std::string>();
  EXPECT_NE(ultimoItem()["erro"].get<std::string>().find("404"), std::string::npos);

  EXPECT_EQ(escrever("/api/admin/vandro/outbox/" + id + "/descartar", json::object(), admin_).status, 200);
  EXPECT_EQ(ultimoItem()["status"], "descartado");
  EXPECT_EQ(escrever("/api/admin/vandro/outbox/" + id + "/descartar", json::object(), admin_).status, 409);
  EXPECT_EQ(escrever("/api/admin/vandro/outbox/" + id + "/reenviar", json::object(), admin_).status, 200);
  // Reenviado, falha de novo; passada a janela sem entregar, vai para revisão manual.
  avancar(25 * 3600);
  admin_ = entrar("tereza.lima");
  ASSERT_TRUE(ate([&] { return ultimoItem()["status"] == "revisao_manual"; })) << outbox().dump();
  EXPECT_EQ(ler("/api/admin/vandro/status", admin_).data()["outbox"]["revisaoManual"], 1);

  std::string enviado = outbox()[1]["id"].get<std::string>();
  EXPECT_EQ(escrever("/api/admin/vandro/outbox/" + enviado + "/reenviar", json::object(), admin_).status, 409);
  EXPECT_EQ(escrever("/api/admin/vandro/outbox/obx-9-999/reenviar", json::object(), admin_).status, 404);
  rafael_ = entrar("rafael.dias");
  EXPECT_EQ(escrever("/api/admin/vandro/outbox/" + id + "/descartar", json::object(), rafael_).status, 403);
}

TEST_F(Outbox, TaskMovidaNoVandroMoveOPedidoPeloWebhook) {
  ASSERT_EQ(enviar("PUT", "/api/admin/vandro/webhook-segredo", {{"segredo", SEGREDO}}, admin_).status, 200);
  std::string code = pedido("PED-1034")["vinculo"]["code"].get<std::string>();
  ASSERT_FALSE(task(code).is_null());

  json corpo = {{"estado", "feito"}};
  ASSERT_EQ(vandro_->Patch("/v1/tasks/" + code, corpo.dump(), "application/json")->status, 200);
  ASSERT_TRUE(ate([&] { return pedido("PED-1034")["status"] == "resolvido"; })) << pedido("PED-1034")["status"];
  EXPECT_NE(pedido("PED-1034")["historico"].dump().find("task " + code + " movida para Feito no Vandro"), std::string::npos);
  EXPECT_EQ(ler("/api/admin/vandro/status", admin_).data()["inbox"]["naoProcessados"], 0);

  // Com o evento desligado na configuração, o webhook é aceito e não muda nada.
  ASSERT_EQ(enviar("PATCH", "/api/admin/config/vandro", {{"eventos", {{"updated", false}}}}, admin_).status, 200);
  corpo["estado"] = "cancelado";
  ASSERT_EQ(vandro_->Patch("/v1/tasks/" + code, corpo.dump(), "application/json")->status, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(pedido("PED-1034")["status"], "resolvido");

  // A API do Vandro só fala com a chave guardada.
  httplib::SSLClient outro("localhost", e_->portaVandro());
  outro.set_ca_cert_path((dados_ / "ca.pem").c_str());
  outro.set_bearer_token_auth("ws01.outra-chave-qualquer-0000");
  EXPECT_EQ(outro.Get("/v1/tasks")->status, 401);
}

// Ninguém daqui moveu a task: quem atende fica sabendo pelo aviso, conforme a matriz.
TEST_F(Outbox, TaskMovidaNoVandroAvisaQuemAtende) {
  ASSERT_EQ(enviar("PUT", "/api/admin/vandro/webhook-segredo", {{"segredo", SEGREDO}}, admin_).status, 200);
  std::string bruna = entrar("bruna.costa");
  auto avisos = [&](const std::string& n, const std::string& texto) {
    int k = 0;
    Resp r = ler("/api/notificacoes?limite=100", bruna);
    for (const auto& i : r.data()["itens"])
      k += i.value("numero", "") == n && i["texto"] == texto;
    return k;
  };
  // PED-1023 está em atendimento: de volta a "A fazer", entra na fila e a atendente do espaço é avisada.
  struct Caso {
    const char* numero;
    bool ligado;
  } casos[] = {{"PED-1023", true}, {"PED-1061", false}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.numero);
    ASSERT_EQ(enviar("PATCH", "/api/admin/config/notificacoes", {{"matriz", {{"fila", {{"atendente", caso.ligado}}}}}}, admin_)
                  .status,
              200);
    json p = pedido(caso.numero);
    ASSERT_EQ(p["status"], "atendimento");
    std::string code = p["vinculo"]["code"].get<std::string>();
    ASSERT_EQ(vandro_->Patch("/v1/tasks/" + code, json{{"estado", "a_fazer"}}.dump(), "application/json")->status, 200);
    ASSERT_TRUE(ate([&] { return pedido(caso.numero)["status"] == "fila"; })) << pedido(caso.numero)["status"];
    // A inbox grava fora de transação: o aviso pode chegar um instante depois do status.
    const std::string texto = std::string(caso.numero) + " voltou para a fila no Vandro";
    if (caso.ligado) {
      EXPECT_TRUE(ate([&] { return avisos(caso.numero, texto) == 1; }));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      EXPECT_EQ(avisos(caso.numero, texto), 0);
    }
  }
}

// As páginas do Vandro de mentira abrem sem chave no navegador: pedido confidencial fica fora delas.
TEST_F(Outbox, PaginasDoVandroSemPedidoConfidencial) {
  // Um confidencial da Tecnologia, aceito na fila: ganha task no Vandro como qualquer outro.
  ASSERT_EQ(enviar("PATCH", "/api/admin/espaco?espaco=tecnologia", {{"confidencialPadrao", true}}, admin_).status, 200);
  Resp aberto = escrever("/api/pedidos",
                         {{"espaco", "tecnologia"}, {"tipo", "outro"}, {"titulo", "Denúncia sobre contratos da diretoria"},
                          {"descricao", "Texto que só a equipe deve ler"},
                          {"impacto", "eu"}, {"urgencia", "espera"}},
                         entrar("lia.moreira"));
  ASSERT_EQ(aberto.status, 201) << aberto.body.dump();
  const std::string n = aberto.data()["pedido"]["numero"];
  ASSERT_EQ(escrever("/api/pedidos/" + n + "/triagem/aceitar", {{"caminho", "suporte"}}, rafael_).status, 200);
  ASSERT_TRUE(ate([&] { return pedido(n)["vinculo"].is_object() && pedido(n)["vinculo"]["code"].is_string(); }));
  ASSERT_EQ(pedido(n)["confidencial"], true);
  const std::string code = pedido(n)["vinculo"]["code"];

  httplib::SSLClient navegador("localhost", e_->portaVandro());
  navegador.set_ca_cert_path((dados_ / "ca.pem").c_str());
  navegador.enable_server_certificate_verification(true);
  auto lista = navegador.Get("/");
  ASSERT_TRUE(lista);
  EXPECT_EQ(lista->status, 200);
  EXPECT_EQ(lista->body.find(code), std::string::npos);
  EXPECT_EQ(lista->body.find("Denúncia"), std::string::npos);
  auto pagina = navegador.Get("/issue/" + code);
  ASSERT_TRUE(pagina);
  EXPECT_EQ(pagina->status, 404) << "como uma task que não existe";
  EXPECT_EQ(pagina->body.find("só a equipe"), std::string::npos);
  // Um pedido comum segue com a página dele.
  const std::string comum = pedido("PED-1023")["vinculo"]["code"];
  auto outra = navegador.Get("/issue/" + comum);
  ASSERT_TRUE(outra);
  EXPECT_EQ(outra->status, 200);
}

TEST_F(Outbox, ReconciliacaoAchaTaskApagadaSemWebhook) {
  std::string code = pedido("PED-1034")["vinculo"]["code"].get<std::string>();
  ASSERT_TRUE(ate([&] { return !ler("/api/admin/vandro/status", admin_).data()["reconciliacao"]["ultimaEm"].is_null(); }));
  // Sem segredo de webhook guardado, o Vandro não avisa: só a reconciliação percebe.
  ASSERT_EQ(apagarTask(code), 204);
  EXPECT_EQ(escrever("/api/admin/vandro/reconciliar", json::object(), admin_).status, 200);
  auto estadoDoVinculo = [&] {
    json vinculos = ler("/api/admin/vandro/vinculos?limite=500", admin_).data();
    for (const auto& v : vinculos)
      if (v["task"]["code"] == code) return v["statusSync"].get<std::string>();
    return std::string("sem vínculo");
  };
  ASSERT_TRUE(ate([&] { return estadoDoVinculo() == "perdido"; }))
      << code << ": " << estadoDoVinculo();
  EXPECT_GE(ler("/api/admin/vandro/status", admin_).data()["vinculos"]["perdido"].get<int>(), 1);
}

}  // namespace
}  // namespace teste
