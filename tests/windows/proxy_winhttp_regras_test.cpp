// A sintaxe de proxy do Windows: listas por esquema, exceções e a linha da partida.
#include "plataforma/windows/proxy_winhttp_regras.hpp"

#include <gtest/gtest.h>

namespace marlune::windows {
namespace {

using Lista = std::vector<std::string>;

url::Url endereco(const char* texto) {
  auto u = url::analisar(texto);
  if (!u) throw std::runtime_error(std::string("URL de teste inválida: ") + texto);
  return *u;
}

TEST(ProxyWinHttpRegras, ListaPorEsquema) {
  struct Caso {
    const char* nome;
    const char* lista;
    const char* esquema;
    Lista esperado;
  };
  const std::vector<Caso> casos = {
      {"vazia", "", "https", {}},
      {"um só, sem esquema", "proxy.empresa.example:3128", "https", {"http://proxy.empresa.example:3128"}},
      {"sem porta: 80", "proxy.empresa.example", "https", {"http://proxy.empresa.example:80"}},
      {"https= vence o resto", "http=a:80;https=b:8443;c:3128", "https", {"http://b:8443"}},
      {"sem https=, o sem esquema", "http=a:80;c:3128", "https", {"http://c:3128"}},
      {"só http=: vale para https também", "http=a:80;ftp=f:21", "https", {"http://a:80"}},
      {"destino http fica com http=", "http=a:80;https=b:8443", "http", {"http://a:80"}},
      {"só socks e ftp: nada", "socks=s:1080;ftp=f:21", "https", {}},
      {"várias, por ';' e espaço, em ordem", " a:1 ;b:2  c:3;;", "https", {"http://a:1", "http://b:2", "http://c:3"}},
      {"várias do mesmo esquema", "https=a:1;https=b:2;http=c:3", "https", {"http://a:1", "http://b:2"}},
      {"prefixo de esquema na entrada", "https=http://b:8443/", "https", {"http://b:8443"}},
      {"proxy por https vira https:// (o transporte pula)", "https://seguro:443;c:3128", "https",
       {"https://seguro:443", "http://c:3128"}},
      {"credenciais ficam no URI", "https=http://ana:s3nha@b:8443", "https", {"http://ana:s3nha@b:8443"}},
      {"IPv6", "[::1]:3128;https=[fd00::5]", "https", {"http://[fd00::5]:80"}},
      {"DIRECT na lista", "a:1;DIRECT", "https", {"http://a:1", "direct://"}},
      {"esquema sem caixa", "HTTPS=b:8443", "https", {"http://b:8443"}},
      {"porta inválida ou lixo é pulado", "a:0;b:70000;c:x;:80;d:1:2;[::1;e:3128", "https", {"http://e:3128"}},
  };
  for (const auto& c : casos) EXPECT_EQ(proxies_para(c.lista, c.esquema), c.esperado) << c.nome;
}

TEST(ProxyWinHttpRegras, Excecoes) {
  struct Caso {
    const char* nome;
    const char* excecoes;
    const char* destino;
    bool esperado;
  };
  const std::vector<Caso> casos = {
      {"lista vazia", "", "https://api.empresa.example/", false},
      {"<local>: nome sem ponto", "<local>", "https://intranet/", true},
      {"<local>: com ponto não", "<local>", "https://api.empresa.example/", false},
      {"<local>: IPv6 não", "<local>", "https://[fd00::5]/", false},
      {"curinga de domínio", "*.empresa.example", "https://api.empresa.example/", true},
      {"curinga pega subdomínio fundo", "*.empresa.example", "https://a.b.empresa.example/", true},
      {"curinga não pega o próprio domínio", "*.empresa.example", "https://empresa.example/", false},
      {"curinga não pega sufixo sem ponto", "*.empresa.example", "https://xempresa.example/", false},
      {"exato, sem caixa", "API.Empresa.Example", "https://api.empresa.example/", true},
      {"exato não é sufixo", "empresa.example", "https://api.empresa.example/", false},
      {"IP exato", "10.0.0.5", "https://10.0.0.5/", true},
      {"curinga de IP", "10.*", "https://10.1.2.3/", true},
      {"curinga de IP não pega outro", "10.*", "https://110.1.2.3/", false},
      {"curinga no meio", "api.*.example", "https://api.empresa.example/", true},
      {"IPv6 com colchetes", "[fd00::5]", "https://[fd00::5]:8443/", true},
      {"IPv6 sem colchetes", "fd00::5", "https://[fd00::5]/", true},
      {"com porta certa", "api.empresa.example:8443", "https://api.empresa.example:8443/", true},
      {"com porta errada", "api.empresa.example:8443", "https://api.empresa.example/", false},
      {"porta padrão do esquema", "api.empresa.example:443", "https://api.empresa.example/", true},
      {"com esquema certo", "https://api.empresa.example", "https://api.empresa.example/", true},
      {"com esquema errado", "http://api.empresa.example", "https://api.empresa.example/", false},
      {"uma de várias, por ';' e espaço", "<local>; *.outra.example  api.empresa.example", "https://api.empresa.example/",
       true},
      {"<-loopback> não é exceção", "<-loopback>", "https://api.empresa.example/", false},
  };
  for (const auto& c : casos) EXPECT_EQ(nas_excecoes(c.excecoes, endereco(c.destino)), c.esperado) << c.nome;
}

TEST(ProxyWinHttpRegras, RespostaParaODestino) {
  struct Caso {
    const char* nome;
    const char* proxy;
    const char* excecoes;
    const char* destino;
    Origem origem;
    Lista esperado;
  };
  const Lista empresa = {"http://proxy.empresa.example:3128"};
  const Lista direto = {"direct://"};
  const std::vector<Caso> casos = {
      {"nenhum proxy", "", "", "https://api.empresa.example/", Origem::fixa, direto},
      {"fixo", "proxy.empresa.example:3128", "", "https://api.empresa.example/", Origem::fixa, empresa},
      {"nenhum para o esquema", "ftp=f:21", "", "https://api.empresa.example/", Origem::fixa, direto},
      {"exceção", "proxy.empresa.example:3128", "<local>;*.empresa.example", "https://api.empresa.example/",
       Origem::fixa, direto},
      {"fora das exceções", "proxy.empresa.example:3128", "<local>;*.interna.example", "https://api.empresa.example/",
       Origem::fixa, empresa},
      {"loopback direto", "proxy.empresa.example:3128", "", "https://127.0.0.1:8443/", Origem::fixa, direto},
      {"localhost direto", "proxy.empresa.example:3128", "", "https://localhost:8443/", Origem::fixa, direto},
      {"<-loopback> leva o loopback ao proxy", "proxy.empresa.example:3128", "<local>;<-loopback>",
       "https://127.0.0.1:8443/", Origem::fixa, empresa},
      {"mas localhost não tem ponto: <local> vale", "proxy.empresa.example:3128", "<local>;<-loopback>",
       "https://localhost:8443/", Origem::fixa, direto},
      {"o script decide o loopback", "proxy.empresa.example:3128", "", "https://127.0.0.1:8443/", Origem::script,
       empresa},
      {"exceções do script valem", "proxy.empresa.example:3128", "127.0.0.1", "https://127.0.0.1:8443/", Origem::script,
       direto},
  };
  for (const auto& c : casos)
    EXPECT_EQ(resposta(c.proxy, c.excecoes, endereco(c.destino), c.origem), c.esperado) << c.nome;
  EXPECT_TRUE(loopback_pelo_proxy("<local>;<-loopback>"));
  EXPECT_TRUE(loopback_pelo_proxy(" <-loopback> "));
  EXPECT_FALSE(loopback_pelo_proxy("<local>;<-loopback>x;<loopback>"));
  EXPECT_FALSE(loopback_pelo_proxy(""));
}

TEST(ProxyWinHttpRegras, DescricaoNuncaTemCredenciais) {
  struct Caso {
    const char* nome;
    ConfiguracaoDeProxy config;
    const char* esperado;
  };
  const std::vector<Caso> casos = {
      {"nada", {}, "WinHTTP: direto"},
      {"fixo com exceções", {false, "", "http=a:80;https=ana:s3nha@b:8443", "<local>  *.empresa.example;<-loopback>"},
       "WinHTTP: fixo http://b:8443; exceções: <local>;*.empresa.example;<-loopback>"},
      {"fixo sem https", {false, "", "ftp=f:21", ""}, "WinHTTP: fixo, sem proxy para https"},
      {"script", {false, "https://ana:s3nha@pac.empresa.example/proxy.pac?v=1", "", ""},
       "WinHTTP: automático (script https://pac.empresa.example/proxy.pac?v=1)"},
      {"detecção e script, com o fixo de reserva",
       {true, "http://pac.empresa.example/p.pac", "http://ana:s3nha@a:1;b:2", "<local>"},
       "WinHTTP: automático (detecção na rede, script http://pac.empresa.example/p.pac); sem resposta, fixo "
       "http://a:1, http://b:2; exceções: <local>"},
  };
  for (const auto& c : casos) {
    const auto d = descrever(c.config);
    EXPECT_EQ(d, c.esperado) << c.nome;
    EXPECT_EQ(d.find("s3nha"), std::string::npos) << c.nome;
  }
  EXPECT_EQ(sem_credenciais("http://ana:s3nha@h:1/x@y"), "http://h:1/x@y");
  EXPECT_EQ(sem_credenciais("http://h:1/caminho@nao"), "http://h:1/caminho@nao");
}

}  // namespace
}  // namespace marlune::windows
