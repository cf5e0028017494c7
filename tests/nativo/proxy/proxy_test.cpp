// O proxy de cada endereço a partir da resposta do sistema, e a lembrança por origem.
#include "rede/proxy.hpp"

#include <gtest/gtest.h>

namespace marlune::rede {
namespace {

url::Url endereco(const char* texto) { return *url::analisar(texto); }

TEST(Proxy, EscolhaPorEndereco) {
  struct Caso {
    const char* nome;
    std::vector<std::string> resposta;
    const char* destino;
    bool loopback_pelo_proxy;
    Proxy esperado;
  };
  const Proxy empresa{"http://proxy.empresa.example:3128", std::nullopt, std::nullopt};
  const std::vector<Caso> casos = {
      {"direto", {"direct://"}, "https://api.empresa.example/", false, {}},
      {"fixo", {"http://proxy.empresa.example:3128"}, "https://api.empresa.example/", false, empresa},
      {"sem porta vale a do http", {"http://proxy.empresa.example"}, "https://api.empresa.example/", false,
       {"http://proxy.empresa.example:80", std::nullopt, std::nullopt}},
      {"o primeiro que se sabe usar", {"socks5://s:1080", "https://p:443", "http://proxy.empresa.example:3128", "direct://"},
       "https://api.empresa.example/", false, empresa},
      {"nenhum utilizável: direto", {"socks5://s:1080"}, "https://api.empresa.example/", false, {}},
      {"resposta vazia: direto", {}, "https://api.empresa.example/", false, {}},
      {"lixo é pulado", {"não é url", "http://", "http://proxy.empresa.example:3128"}, "https://api.empresa.example/",
       false, empresa},
      {"credenciais Basic saem do endereço", {"http://ana%40empresa:s%3Aenha@proxy.empresa.example:3128"},
       "https://api.empresa.example/", false, {"http://proxy.empresa.example:3128", "ana@empresa", "s:enha"}},
      {"só usuário", {"http://ana@proxy.empresa.example:3128"}, "https://api.empresa.example/", false,
       {"http://proxy.empresa.example:3128", "ana", ""}},
      {"loopback vai direto", {"http://proxy.empresa.example:3128"}, "https://127.0.0.1:8443/", false, {}},
      {"localhost vai direto", {"http://proxy.empresa.example:3128"}, "https://localhost:8443/", false, {}},
      {"::1 vai direto", {"http://proxy.empresa.example:3128"}, "https://[::1]:8443/", false, {}},
      {"<-loopback> manda o loopback pelo proxy", {"http://proxy.empresa.example:3128"}, "https://127.0.0.1:8443/", true,
       empresa},
      {"127 no nome não é loopback", {"http://proxy.empresa.example:3128"}, "https://127.empresa.example/", false, empresa},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(escolher_proxy(c.resposta, endereco(c.destino), c.loopback_pelo_proxy), c.esperado) << c.nome;
  }
}

TEST(Proxy, DescricaoNuncaTemCredenciais) {
  auto p = escolher_proxy({"http://ana:segredo@proxy.empresa.example:3128"}, endereco("https://api.empresa.example/"), false);
  EXPECT_EQ(p.descrever(), "http://proxy.empresa.example:3128");
  EXPECT_EQ(p.descrever().find("segredo"), std::string::npos);
  EXPECT_EQ(Proxy{}.descrever(), "direto");
}

TEST(Proxy, LembrancaPorOrigemValeAlgunsMinutosEAFalhaFazPerguntarDeNovo) {
  LembrancaDeProxy l;
  const Proxy p{"http://proxy.empresa.example:3128", std::nullopt, std::nullopt};
  const std::int64_t t = 1'000'000;
  EXPECT_FALSE(l.achar("https://api.empresa.example", t));
  l.guardar("https://api.empresa.example", p, t);
  EXPECT_EQ(l.achar("https://api.empresa.example", t + 1000), p);
  EXPECT_FALSE(l.achar("https://download.empresa.example", t + 1000)) << "outra origem pergunta de novo";
  EXPECT_FALSE(l.achar("https://api.empresa.example", t + LembrancaDeProxy::validade_ms)) << "venceu";
  EXPECT_FALSE(l.achar("https://api.empresa.example", t - 1)) << "relógio que voltou não confia no que guardou";
  l.guardar("https://api.empresa.example", p, t);
  l.esquecer("https://api.empresa.example");
  EXPECT_FALSE(l.achar("https://api.empresa.example", t + 1000)) << "depois de uma falha pelo proxy";
}

}  // namespace
}  // namespace marlune::rede
