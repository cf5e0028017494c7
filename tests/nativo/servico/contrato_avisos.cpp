// Avisos da matriz que dependem do andamento: quem atende e o prazo em risco.
#include "cliente_teste.hpp"

#include <functional>

namespace teste {
namespace {

class Avisos : public ServicoTeste {
 protected:
  // Os testes andam horas no relógio: o token de acesso precisa durar mais que isso.
  void ajustar(servico::Opcoes& o) override { o.tokenMinutos = 7 * 24 * 60; }
  // Avisos da pessoa sobre o pedido que têm o trecho no texto.
  int avisos(const std::string& token, const std::string& numero, const std::string& trecho) {
    Resp r = ler("/api/notificacoes?limite=100", token);
    EXPECT_EQ(r.status, 200) << r.body.dump();
    int n = 0;
    for (const auto& i : r.data()["itens"])
      if (i.value("numero", "") == numero && i["texto"].get<std::string>().find(trecho) != std::string::npos) ++n;
    return n;
  }
  void matriz(const std::string& espaco, const json& linhas, const std::string& admin) {
    Resp r = enviar("PATCH", "/api/admin/config/notificacoes?espaco=" + espaco, {{"matriz", linhas}}, admin);
    ASSERT_EQ(r.status, 200) << r.body.dump();
  }
  std::string abrir(const std::string& espaco, const std::string& tipo, const json& campos, const std::string& token) {
    Resp r = escrever("/api/pedidos",
                      {{"espaco", espaco}, {"tipo", tipo}, {"titulo", "Pedido dos avisos"}, {"campos", campos},
                       {"impacto", "eu"}, {"urgencia", "espera"}},
                      token);
    EXPECT_EQ(r.status, 201) << r.body.dump();
    return r.data()["pedido"]["numero"].get<std::string>();
  }
};

TEST_F(Avisos, QuemAtendeSegueAMatriz) {
  std::string lia = entrar("lia.moreira"), tereza = entrar("tereza.lima"), bruna = entrar("bruna.costa");
  // Na copa sem urgência o pedido entra direto na fila; a Bruna é a atendente de Facilities.
  auto naFila = [&] { return abrir("facilities", "copa", json::object(), lia); };
  auto assumido = [&] {
    std::string n = naFila();
    EXPECT_EQ(escrever("/api/pedidos/" + n + "/assumir", json::object(), bruna).status, 200);
    return n;
  };
  struct Caso {
    const char* evento;
    std::function<std::string()> passos;
    const char* trecho;
  };
  const Caso casos[] = {
      {"fila", naFila, "entrou na fila de Limpeza e copa"},
      {"aguardando",
       [&] {
         std::string n = assumido();
         EXPECT_EQ(escrever("/api/pedidos/" + n + "/triagem/pedir-info", {{"texto", "Qual andar?"}}, tereza).status, 200);
         return n;
       },
       "aguarda a resposta de quem pediu"},
      {"atendimento",
       [&] {
         std::string n = assumido();
         EXPECT_EQ(escrever("/api/pedidos/" + n + "/triagem/redirecionar", {{"caminho", "manutencao"}}, tereza).status, 200);
         return n;
       },
       "mudou para Manutenção"},
  };
  for (const auto& caso : casos)
    for (bool ligado : {true, false}) {
      SCOPED_TRACE(std::string(caso.evento) + (ligado ? " marcado" : " desmarcado"));
      matriz("facilities", {{caso.evento, {{"atendente", ligado}}}}, tereza);
      std::string n = caso.passos();
      EXPECT_EQ(avisos(bruna, n, caso.trecho), ligado ? 1 : 0);
      EXPECT_EQ(avisos(bruna, n, "assumiu"), 0) << "quem assumiu não é avisada do que fez";
      EXPECT_EQ(avisos(tereza, n, caso.trecho), 0) << "admin não é atendente, nem se avisa do que fez";
    }
}

// Os dados de exemplo já trazem pedidos em risco e estourados: contam como avisados desde a semente.
TEST_F(Avisos, PrazosDaSementeNaoViramAvisos) {
  const std::string tereza = entrar("tereza.lima");
  Resp r = ler("/api/notificacoes?limite=100", tereza);
  ASSERT_EQ(r.status, 200);
  for (const auto& i : r.data()["itens"])
    EXPECT_EQ(i["texto"].get<std::string>().find("% consumido)"), std::string::npos) << i.dump();
}

class PrazoEmRisco : public Avisos {
 protected:
  // Expediente de todas as horas e um prazo curto: o relógio do teste vira minutos úteis quase um por um.
  void SetUp() override {
    Avisos::SetUp();
    tereza = entrar("tereza.lima");
    ASSERT_EQ(enviar("PATCH", "/api/admin/calendario?espaco=tecnologia",
                     {{"diasSemana", {1, 2, 3, 4, 5, 6, 7}}, {"inicio", "00:00"}, {"fim", "23:59"},
                      {"feriadosRegioes", json::array()}, {"feriados", json::array()}},
                     tereza)
                  .status,
              200);
    ASSERT_EQ(enviar("PATCH", "/api/admin/config/sla?espaco=tecnologia",
                     {{"alertaPct", 80},
                      {"niveis", {{"P4", {{"resolucaoMin", 1000}}}, {"P3", {{"resolucaoMin", 1100}}}}}},
                     tereza)
                  .status,
              200);
  }
  std::string tereza;
};

TEST_F(PrazoEmRisco, AvisaUmaVezPorPrazo) {
  std::string otavio = entrar("otavio.prado"), rafael = entrar("rafael.dias"), bruna = entrar("bruna.costa");
  // "Outra coisa" cai na triagem geral como P4: 1000 minutos, alerta em 800.
  std::string n = abrir("tecnologia", "outro", json::object(), otavio);
  ASSERT_EQ(ler("/api/pedidos/" + n, otavio).data()["sla"]["prazos"]["resolucaoMin"], 1000);
  const std::string risco = "está com o prazo em risco";

  avancar(760 * 60);
  EXPECT_EQ(avisos(rafael, n, risco), 0) << "76% ainda não é risco";
  avancar(60 * 60);
  EXPECT_EQ(avisos(rafael, n, risco), 1);
  EXPECT_EQ(avisos(tereza, n, risco), 1);
  EXPECT_EQ(avisos(bruna, n, risco), 1) << "sem responsável, quem atende no espaço";
  EXPECT_EQ(avisos(otavio, n, risco), 0) << "quem pediu não está marcado na linha do prazo";
  avancar(60 * 60);
  EXPECT_EQ(avisos(rafael, n, risco), 1) << "o mesmo prazo não é avisado de novo";
  reiniciar();
  avancar(10 * 60);
  EXPECT_EQ(avisos(rafael, n, risco), 1) << "nem depois de o serviço reiniciar";

  // Prioridade nova, prazo novo (1100 min, ~80% já usados): vale outro aviso, e só um.
  Resp p = escrever("/api/pedidos/" + n + "/triagem/prioridade", {{"nivel", "P3"}}, rafael);
  ASSERT_EQ(p.status, 200) << p.body.dump();
  avancar(30 * 60);
  EXPECT_EQ(avisos(rafael, n, risco), 2);
  avancar(30 * 60);
  EXPECT_EQ(avisos(bruna, n, risco), 2);
}

TEST_F(PrazoEmRisco, SoOsPapeisMarcados) {
  std::string otavio = entrar("otavio.prado"), rafael = entrar("rafael.dias"), bruna = entrar("bruna.costa");
  matriz("tecnologia", {{"sla", {{"solicitante", true}, {"gestor", false}, {"triador", false}, {"atendente", false}}}},
         tereza);
  std::string n = abrir("tecnologia", "outro", json::object(), otavio);
  avancar(850 * 60);
  const std::string texto = n + " está com o prazo em risco (8";
  EXPECT_EQ(avisos(otavio, n, texto), 1);
  EXPECT_EQ(avisos(rafael, n, "prazo"), 0);
  EXPECT_EQ(avisos(tereza, n, "prazo"), 0);
  EXPECT_EQ(avisos(bruna, n, "prazo"), 0);
}

}  // namespace
}  // namespace teste
