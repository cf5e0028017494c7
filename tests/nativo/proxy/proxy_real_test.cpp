// O transporte pelo proxy que o sistema indica (o adaptador de verdade), com um
// tinyproxy em loopback posto por com_tinyproxy.sh: o túnel, a senha que falta,
// a que vem no endereço, e o proxy fora do ar.
#include "plataforma/proxy_do_sistema.hpp"
#include "rede/transporte_curl.hpp"
#include "servidor_teste.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>

namespace {

using namespace marlune;

std::string log_do_proxy() {
  const char* caminho = std::getenv("MARLUNE_TESTE_PROXY_LOG");
  std::ifstream f(caminho ? caminho : "");
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct PeloProxy : ::testing::Test {
  void SetUp() override {
    ASSERT_NE(std::getenv("MARLUNE_TESTE_PROXY"), nullptr) << "rode por com_tinyproxy.sh";
    servidor.http().Get("/ping", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(R"({"ok":true})", "application/json");
    });
    servidor.iniciar();
    auto t = rede::Transporte::criar(
        {std::chrono::seconds(3), std::chrono::seconds(10), teste::raizes_de_teste(), proxy_do_sistema()});
    ASSERT_TRUE(t);
    transporte = std::move(*t);
  }

  Resultado<rede::Resposta> ping() {
    std::promise<Resultado<rede::Resposta>> p;
    auto f = p.get_future();
    transporte->enviar({"https://localhost:" + std::to_string(servidor.porta()) + "/ping", "GET", {}, {}, {}},
                       [&p](Resultado<rede::Resposta> r) { p.set_value(std::move(r)); });
    // Nunca uma espera sem fim: o tempo de conexão cobre o proxy.
    if (f.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return falha("TRAVOU", "sem resposta");
    return f.get();
  }

  teste::Servidor servidor;
  std::unique_ptr<rede::Transporte> transporte;
};

// Com o proxy nas variáveis de ambiente ou nas configurações do GNOME, e com a senha no endereço.
TEST_F(PeloProxy, ChegaAoServicoPeloTunelComOCertificadoDaNossaCA) {
  auto r = ping();
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(servidor.quantos("/ping"), 1u);
  // As raízes são só as da CA de teste: o TLS que fechou é o do servidor, pelo túnel.
  EXPECT_NE(log_do_proxy().find("CONNECT localhost:" + std::to_string(servidor.porta())), std::string::npos)
      << log_do_proxy();
}

TEST_F(PeloProxy, SenhaQueFaltaTemMensagemPropria) {
  auto r = ping();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "SEM_CONEXAO");
  EXPECT_EQ(r.error().message, "O proxy da rede pediu uma senha que a Marlune não tem.");
  EXPECT_EQ(servidor.quantos("/ping"), 0u);
}

TEST_F(PeloProxy, ProxyForaDoArENomeadoComoCausa) {
  auto r = ping();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "SEM_CONEXAO");
  EXPECT_EQ(r.error().message, "Não foi possível falar com o proxy da rede (" + std::string(std::getenv("MARLUNE_TESTE_PROXY")) +
                                   "). Confira a conexão e tente de novo.");
}

}  // namespace
