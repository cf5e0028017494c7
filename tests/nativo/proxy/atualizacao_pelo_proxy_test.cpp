// As atualizações passam pelo mesmo proxy do sistema que as chamadas ao serviço.
#include "apoio.hpp"
#include "atualizacao/baixador.hpp"
#include "plataforma/proxy_do_sistema.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stop_token>

namespace {

using namespace marlune;

TEST(AtualizacaoPeloProxy, ProcuraPeloTunelDoProxyDoSistema) {
  const char* registro = std::getenv("MARLUNE_TESTE_PROXY_LOG");
  ASSERT_NE(registro, nullptr) << "rode por com_tinyproxy.sh";
  apoio::PastaTemporaria pasta;
  auto chaves = apoio::criar_chaves(pasta.caminho(), "teste");
  apoio::Servidor servidor;
  servidor.manifesto(R"({"version":"0.1.0","platforms":{}})");
  OpcoesInstalador o;
  o.endereco_manifesto = servidor.base() + "/download/latest.json";
  o.plataforma = "linux-" MARLUNE_ARCH;
  o.versao_atual = "0.2.0";
  o.chave_publica = chaves.publica_base64();
  o.agente = "Marlune-Atualizador/teste";
  o.raizes_pem = servidor.ca_pem();
  o.proxy = proxy_do_sistema();
  auto baixador = Baixador::criar(std::move(o));
  ASSERT_TRUE(baixador) << baixador.error().message;
  std::stop_source parar;
  auto r = baixador->procurar(parar.get_token());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(servidor.pedidos_de_manifesto(), 1);
  std::ifstream f(registro);
  std::stringstream s;
  s << f.rdbuf();
  const std::string porta = servidor.base().substr(servidor.base().rfind(':') + 1);
  EXPECT_NE(s.str().find("CONNECT localhost:" + porta), std::string::npos) << s.str();
}

}  // namespace
