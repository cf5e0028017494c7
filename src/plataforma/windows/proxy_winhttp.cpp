// O proxy pelas configurações da pessoa no Windows, lidas pelo WinHTTP: o
// script de configuração automática (detectado na rede ou com endereço dado)
// e, quando ele não responde, o proxy fixo com a sua lista de exceções, como o
// próprio sistema faz.
#include "plataforma/proxy_do_sistema.hpp"

#include "comum/registro.hpp"
#include "plataforma/windows/proxy_winhttp_regras.hpp"
#include "plataforma/windows/texto_windows.hpp"

#include <marlune/config.hpp>

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace marlune {
namespace {

struct FecharWinHttp {
  void operator()(HINTERNET h) const { WinHttpCloseHandle(h); }
};

struct LiberarGlobal {
  void operator()(wchar_t* p) const { GlobalFree(p); }
};
using TextoGlobal = std::unique_ptr<wchar_t, LiberarGlobal>;

// Um servidor de script morto não segura a consulta: resolver, conectar, enviar, receber (ms).
constexpr int TEMPO_NOME = 5'000, TEMPO_CONEXAO = 5'000, TEMPO_ENVIO = 5'000, TEMPO_RESPOSTA = 10'000;
// E o prazo da consulta inteira, porque nem todo WinHTTP aplica os tempos da sessão ao
// script (o do Wine espera para sempre um servidor que aceita e não responde).
constexpr auto PRAZO_DO_SCRIPT = std::chrono::seconds(10);

struct LiberarLocal {
  void operator()(wchar_t* p) const { LocalFree(p); }
};

// Os códigos do WinHTTP têm o texto na própria DLL, não na tabela do sistema.
std::string texto_do_erro(DWORD codigo) {
  HMODULE dll = GetModuleHandleW(L"winhttp.dll");
  if (codigo > WINHTTP_ERROR_BASE && codigo < WINHTTP_ERROR_BASE + 1000 && dll) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, dll, codigo, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::unique_ptr<wchar_t, LiberarLocal> guarda(buffer);
    if (n > 0 && buffer) {
      if (auto texto = windows::estreito(std::wstring_view(buffer, n))) {
        while (!texto->empty() && (texto->back() == '\n' || texto->back() == '\r' || texto->back() == ' '))
          texto->pop_back();
        if (!texto->empty()) return *texto + " (" + std::to_string(codigo) + ")";
      }
    }
  }
  return windows::texto_do_erro(codigo);
}

Resultado<std::string> utf8(const TextoGlobal& t) {
  if (!t) return std::string();
  auto s = windows::estreito(t.get());
  if (!s) return falha("PROXY", "as configurações de proxy do sistema não são texto válido");
  return *s;
}

Resultado<windows::ConfiguracaoDeProxy> configuracao_da_pessoa() {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG ie{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&ie)) {
    const DWORD erro = GetLastError();
    // Sem nada guardado para a pessoa: conexão direta.
    if (erro == ERROR_FILE_NOT_FOUND) return windows::ConfiguracaoDeProxy{};
    return falha("PROXY", "não foi possível ler as configurações de proxy: " + texto_do_erro(erro));
  }
  TextoGlobal script(ie.lpszAutoConfigUrl), proxy(ie.lpszProxy), excecoes(ie.lpszProxyBypass);
  windows::ConfiguracaoDeProxy c;
  c.detectar = ie.fAutoDetect != FALSE;
  auto s = utf8(script), p = utf8(proxy), e = utf8(excecoes);
  if (!s) return falha(s.error());
  if (!p) return falha(p.error());
  if (!e) return falha(e.error());
  c.script = std::move(*s);
  c.proxy = std::move(*p);
  c.excecoes = std::move(*e);
  return c;
}

struct RespostaDoScript {
  std::optional<std::vector<std::string>> entradas;  // nullopt: vale o proxy fixo
  DWORD erro = 0;
};

RespostaDoScript perguntar_ao_script(HINTERNET sessao, const std::wstring& url, const std::wstring& script,
                                     bool detectar, const url::Url& destino) {
  WINHTTP_AUTOPROXY_OPTIONS opcoes{};
  if (detectar) {
    opcoes.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
    opcoes.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  }
  if (!script.empty()) {
    opcoes.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
    opcoes.lpszAutoConfigUrl = script.c_str();
  }
  // Um servidor de script que pede login recebe o da pessoa.
  opcoes.fAutoLogonIfChallenged = TRUE;
  WINHTTP_PROXY_INFO info{};
  if (!WinHttpGetProxyForUrl(sessao, url.c_str(), &opcoes, &info)) return {std::nullopt, GetLastError()};
  TextoGlobal proxy(info.lpszProxy), excecoes(info.lpszProxyBypass);
  if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NO_PROXY || !proxy) return {std::vector<std::string>{"direct://"}};
  auto p = utf8(proxy), e = utf8(excecoes);
  if (!p || !e) return {std::nullopt, ERROR_NO_UNICODE_TRANSLATION};
  return {windows::resposta(*p, *e, destino, windows::Origem::script)};
}

class ProxyWinHttp final : public ProxyDoSistema {
 public:
  Resultado<std::vector<std::string>> consultar(const std::string& url) override {
    auto destino = url::analisar(url);
    if (!destino || !destino->host) return falha("PROXY", "endereço inválido para consultar o proxy: " + url);
    auto config = configuracao_da_pessoa();
    if (!config) return falha(config.error());
    if (config->automatica())
      if (auto r = pelo_script(*config, url, *destino)) return *r;
    return windows::resposta(config->proxy, config->excecoes, *destino, windows::Origem::fixa);
  }

  bool loopback_pelo_proxy() override {
    auto config = configuracao_da_pessoa();
    return config && windows::loopback_pelo_proxy(config->excecoes);
  }

  std::string descrever() override {
    auto config = configuracao_da_pessoa();
    if (!config) return "WinHTTP: direto (" + config.error().message + ")";
    return windows::descrever(*config);
  }

 private:
  // nullopt: o script não respondeu (ou não foi achado), e vale o proxy fixo. A pergunta
  // roda numa thread à parte para caber no prazo; a que passou dele segue sozinha, e
  // enquanto ela não volta as consultas vão direto ao proxy fixo.
  std::optional<std::vector<std::string>> pelo_script(const windows::ConfiguracaoDeProxy& config,
                                                      const std::string& url, const url::Url& destino) {
    {
      std::lock_guard trava(mutex_);
      if (atrasada_.valid()) {
        if (atrasada_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
        atrasada_ = {};
      }
    }
    auto s = sessao();
    auto url_larga = windows::largo(url);
    auto script = windows::largo(config.script);
    if (!s || !url_larga || !script) return std::nullopt;

    std::promise<RespostaDoScript> promessa;
    std::shared_future<RespostaDoScript> futuro = promessa.get_future().share();
    try {
      std::thread([s, u = std::move(*url_larga), sc = std::move(*script), detectar = config.detectar, destino,
                   p = std::move(promessa)]() mutable {
        p.set_value(perguntar_ao_script(s.get(), u, sc, detectar, destino));
      }).detach();
    } catch (const std::system_error&) {
      return std::nullopt;  // sem thread, sem script: vale o fixo
    }
    if (futuro.wait_for(PRAZO_DO_SCRIPT) != std::future_status::ready) {
      registrar_linha("[marlune] proxy: o script de configuração automática não respondeu em " +
                      std::to_string(PRAZO_DO_SCRIPT.count()) + " s; vale o proxy fixo");
      std::lock_guard trava(mutex_);
      atrasada_ = futuro;
      return std::nullopt;
    }
    const auto& r = futuro.get();
    // Sem script na rede é o comum (a detecção vem ligada no Windows): só o resto vai ao registro.
    if (!r.entradas && r.erro != ERROR_WINHTTP_AUTODETECTION_FAILED)
      registrar_linha("[marlune] proxy: o script de configuração automática não respondeu (" + texto_do_erro(r.erro) +
                      "); vale o proxy fixo");
    return r.entradas;
  }

  // Aberta uma vez, na primeira consulta automática; sem proxy para buscar o próprio
  // script. Compartilhada com a pergunta que passou do prazo, que pode viver mais que nós.
  std::shared_ptr<void> sessao() {
    std::lock_guard trava(mutex_);
    if (!sessao_) {
      const std::wstring agente = L"MarluneDesktop/" + windows::largo(config::versao).value_or(L"");
      HINTERNET h = WinHttpOpen(agente.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, 0);
      if (!h) return nullptr;
      std::shared_ptr<void> nova(h, FecharWinHttp{});
      if (!WinHttpSetTimeouts(h, TEMPO_NOME, TEMPO_CONEXAO, TEMPO_ENVIO, TEMPO_RESPOSTA)) return nullptr;
      sessao_ = std::move(nova);
    }
    return sessao_;
  }

  std::mutex mutex_;  // guarda sessao_ e atrasada_
  std::shared_ptr<void> sessao_;
  std::shared_future<RespostaDoScript> atrasada_;
};

}  // namespace

std::shared_ptr<ProxyDoSistema> proxy_do_sistema() { return std::make_shared<ProxyWinHttp>(); }

}  // namespace marlune
