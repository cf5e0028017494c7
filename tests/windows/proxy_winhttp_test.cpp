// O proxy do sistema no build do Windows, sob o Wine: as configurações da pessoa
// gravadas no registro do prefixo como o Windows as guarda (o bloco
// DefaultConnectionSettings, que é o que WinHttpGetIEProxyConfigForCurrentUser
// lê), o script de configuração automática servido em loopback e um tinyproxy
// de verdade no caminho do transporte. Roda por com_proxy.sh e com_servidor.sh.
#include "plataforma/proxy_do_sistema.hpp"
#include "rede/transporte_curl.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <type_traits>

using namespace marlune;

namespace {

using Lista = std::vector<std::string>;
const Lista direto = {"direct://"};

constexpr const wchar_t* CONEXOES = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr const wchar_t* VALOR = L"DefaultConnectionSettings";
// As marcas do bloco: direto (sempre ligada), proxy fixo, script, detectar na rede.
constexpr DWORD DIRETO = 1, FIXO = 2, SCRIPT = 4, DETECTAR = 8;

std::string variavel(const char* nome) {
  const char* v = std::getenv(nome);
  if (!v || !*v) throw std::runtime_error(std::string("falta ") + nome + " (o teste roda por com_proxy.sh)");
  return v;
}

std::string ler(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct FecharChave {
  void operator()(HKEY k) const { RegCloseKey(k); }
};
using Chave = std::unique_ptr<std::remove_pointer_t<HKEY>, FecharChave>;

// As configurações de proxy da pessoa durante um teste; as de antes voltam no fim.
class ConfiguracaoNoRegistro {
 public:
  ConfiguracaoNoRegistro() {
    HKEY k = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, CONEXOES, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
      throw std::runtime_error("não abriu a chave das conexões");
    chave_.reset(k);
    DWORD tipo = 0, tamanho = 0;
    if (RegQueryValueExW(k, VALOR, nullptr, &tipo, nullptr, &tamanho) == ERROR_SUCCESS) {
      antes_.emplace(tamanho);
      RegQueryValueExW(k, VALOR, nullptr, &tipo, antes_->data(), &tamanho);
    }
  }
  ~ConfiguracaoNoRegistro() {
    if (antes_)
      RegSetValueExW(chave_.get(), VALOR, 0, REG_BINARY, antes_->data(), static_cast<DWORD>(antes_->size()));
    else
      RegDeleteValueW(chave_.get(), VALOR);
  }

  // Versão 0x46, contador de mudanças, marcas, e os três textos com o tamanho na frente.
  void gravar(DWORD marcas, const std::string& proxy, const std::string& excecoes, const std::string& script) {
    std::vector<BYTE> bloco;
    auto dword = [&bloco](DWORD v) {
      for (int i = 0; i < 4; ++i) bloco.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    auto texto = [&](const std::string& s) {
      dword(static_cast<DWORD>(s.size()));
      bloco.insert(bloco.end(), s.begin(), s.end());
    };
    dword(0x46);
    dword(++contador_);
    dword(marcas);
    texto(proxy);
    texto(excecoes);
    texto(script);
    bloco.resize(bloco.size() + 32);  // o que o Windows guarda da última detecção
    ASSERT_EQ(RegSetValueExW(chave_.get(), VALOR, 0, REG_BINARY, bloco.data(), static_cast<DWORD>(bloco.size())),
              ERROR_SUCCESS);
  }

  void apagar() { RegDeleteValueW(chave_.get(), VALOR); }

 private:
  Chave chave_;
  std::optional<std::vector<BYTE>> antes_;
  DWORD contador_ = 0;
};

struct ProxyWindows : ::testing::Test {
  ConfiguracaoNoRegistro registro;
  const std::string tiny = "127.0.0.1:" + variavel("MARLUNE_TESTE_PROXY_PORTA");
  const std::string fechada = "127.0.0.1:" + variavel("MARLUNE_TESTE_FECHADA");

  static Lista consultar(ProxyDoSistema& p, const std::string& url) {
    auto r = p.consultar(url);
    if (!r) throw std::runtime_error(url + ": " + r.error().message);
    return *r;
  }
};

TEST_F(ProxyWindows, FixoComExcecoes) {
  registro.gravar(DIRETO | FIXO, "http=127.0.0.1:1;https=" + tiny, "<local>;*.interna.example;<-loopback>", "");
  auto proxy = proxy_do_sistema();
  struct Caso {
    const char* url;
    Lista esperado;
  };
  const std::vector<Caso> casos = {
      {"https://api.empresa.example/", {"http://" + tiny}},
      {"http://api.empresa.example/", {"http://127.0.0.1:1"}},
      {"https://app.interna.example/", direto},
      {"https://intranet/", direto},
      {"https://127.0.0.1:8443/", {"http://" + tiny}},
  };
  for (const auto& c : casos) EXPECT_EQ(consultar(*proxy, c.url), c.esperado) << c.url;
  EXPECT_TRUE(proxy->loopback_pelo_proxy());
  EXPECT_EQ(proxy->descrever(), "WinHTTP: fixo http://" + tiny + "; exceções: <local>;*.interna.example;<-loopback>");
}

TEST_F(ProxyWindows, ProxyDesligadoVaiDireto) {
  // O texto fica guardado quando a pessoa desliga o proxy; sem a marca, não vale.
  registro.gravar(DIRETO, tiny, "<-loopback>", "");
  auto proxy = proxy_do_sistema();
  EXPECT_EQ(consultar(*proxy, "https://api.empresa.example/"), direto);
  EXPECT_FALSE(proxy->loopback_pelo_proxy());
  EXPECT_EQ(proxy->descrever(), "WinHTTP: direto");
}

TEST_F(ProxyWindows, ScriptDeConfiguracaoAutomatica) {
  const auto pac = variavel("MARLUNE_TESTE_PAC");
  registro.gravar(DIRETO | SCRIPT, "", "", pac);
  auto proxy = proxy_do_sistema();
  auto pelo_script = consultar(*proxy, "https://api.empresa.example/");
  ASSERT_FALSE(pelo_script.empty());
  EXPECT_EQ(pelo_script.front(), "http://" + tiny);
  EXPECT_EQ(consultar(*proxy, "https://direto.empresa.example/"), direto);
  EXPECT_EQ(proxy->descrever(), "WinHTTP: automático (script " + pac + ")");
}

TEST_F(ProxyWindows, ScriptForaDoArValeOFixo) {
  registro.gravar(DIRETO | FIXO | SCRIPT, tiny, "*.interna.example", "http://" + fechada + "/proxy.pac");
  auto proxy = proxy_do_sistema();
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_EQ(consultar(*proxy, "https://api.empresa.example/"), Lista{"http://" + tiny});
  EXPECT_EQ(consultar(*proxy, "https://app.interna.example/"), direto);
  std::cout << "script fora do ar: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count()
            << " ms para as duas consultas\n";
}

TEST_F(ProxyWindows, ScriptQueNuncaRespondeValeOFixo) {
  registro.gravar(DIRETO | FIXO | SCRIPT, tiny, "", "http://127.0.0.1:" + variavel("MARLUNE_TESTE_MUDO") + "/proxy.pac");
  auto proxy = proxy_do_sistema();
  for (int i = 0; i < 2; ++i) {
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(consultar(*proxy, "https://api.empresa.example/"), Lista{"http://" + tiny});
    std::cout << "script mudo, consulta " << i + 1 << ": "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio)
                     .count()
              << " ms\n";
  }
}

TEST_F(ProxyWindows, SemNadaGuardadoDetectaNaRedeEVaiDireto) {
  // Sem o bloco, o WinHTTP diz "detectar automaticamente"; sem script na rede, direto.
  registro.apagar();
  auto proxy = proxy_do_sistema();
  EXPECT_EQ(consultar(*proxy, "https://api.empresa.example/"), direto);
  EXPECT_EQ(proxy->descrever(), "WinHTTP: automático (detecção na rede)");
}

TEST_F(ProxyWindows, DetectarSemScriptNaRedeValeOFixo) {
  registro.gravar(DIRETO | FIXO | DETECTAR, tiny, "", "");
  EXPECT_EQ(consultar(*proxy_do_sistema(), "https://api.empresa.example/"), Lista{"http://" + tiny});
}

// O transporte de verdade, com o proxy que o sistema indica, até o servidor de loopback.
struct PeloTinyproxy : ProxyWindows {
  Resultado<rede::Resposta> chamar() {
    auto raizes = tls::Raizes::de_pem(ler(variavel("MARLUNE_TESTE_CA")));
    if (!raizes) return falha(raizes.error());
    auto t = rede::Transporte::criar({std::chrono::seconds(5), std::chrono::seconds(20), *raizes, proxy_do_sistema()});
    if (!t) return falha(t.error());
    auto p = std::make_shared<std::promise<Resultado<rede::Resposta>>>();
    auto f = p->get_future();
    (*t)->enviar({url, "GET", {}, {}, {}}, [p](Resultado<rede::Resposta> r) { p->set_value(std::move(r)); });
    if (f.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return falha("TRAVOU", "sem resposta");
    return f.get();
  }

  const std::string porta = variavel("MARLUNE_TESTE_PORTA");
  const std::string url = "https://localhost:" + porta + "/api/me";
};

TEST_F(PeloTinyproxy, OTunelChegaAoServico) {
  registro.gravar(DIRETO | FIXO, tiny, "<-loopback>", "");
  auto r = chamar();
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(ler(variavel("MARLUNE_TESTE_PROXY_LOG")).find("CONNECT localhost:" + porta), std::string::npos);
}

TEST_F(PeloTinyproxy, ProxyForaDoArDizQueAFalhaEDoProxy) {
  registro.gravar(DIRETO | FIXO, fechada, "<-loopback>", "");
  auto r = chamar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), (Erro{0, "SEM_CONEXAO",
                             "Não foi possível falar com o proxy da rede (http://" + fechada +
                                 "). Confira a conexão e tente de novo."}));
}

TEST_F(PeloTinyproxy, SemLoopbackPeloProxyVaiDireto) {
  registro.gravar(DIRETO | FIXO, fechada, "", "");
  auto r = chamar();
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->status, 200);
}

}  // namespace
