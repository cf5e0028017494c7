// Imprime o que o túnel do proxy acrescenta a uma chamada: a mediana e o p99 de
// chamadas em sequência numa conexão já aberta, e de chamadas que abrem conexão
// (TCP + TLS) a cada vez, direto e por um tinyproxy em loopback, no mesmo
// servidor HTTPS; e quanto custa a primeira pergunta ao sistema (GIO) por origem.
// uso: bench_proxy
#include "plataforma/proxy_do_sistema.hpp"
#include "rede/transporte_curl.hpp"
#include "servidor_teste.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace marlune;
using relogio = std::chrono::steady_clock;

namespace {

// O proxy fixo: mede o túnel sem o custo de perguntar ao sistema.
class ProxyFixo final : public ProxyDoSistema {
 public:
  explicit ProxyFixo(std::string uri) : uri_(std::move(uri)) {}
  Resultado<std::vector<std::string>> consultar(const std::string&) override { return std::vector<std::string>{uri_}; }
  bool loopback_pelo_proxy() override { return true; }
  std::string descrever() override { return uri_; }

 private:
  std::string uri_;
};

class Tinyproxy {
 public:
  Tinyproxy() {
    porta_ = teste::porta_fechada();
    pasta_ = "/tmp/marlune-bench-proxy-" + std::to_string(::getpid());
    std::system(("mkdir -p " + pasta_).c_str());
    std::ofstream(pasta_ + "/tinyproxy.conf") << "Port " << porta_ << "\nListen 127.0.0.1\nTimeout 60\nLogLevel Error\n"
                                              << "MaxClients 100\nAllow 127.0.0.1\n";
    std::string conf = pasta_ + "/tinyproxy.conf";
    const char* argv[] = {MARLUNE_TINYPROXY, "-d", "-c", conf.c_str(), nullptr};
    posix_spawn(&pid_, MARLUNE_TINYPROXY, nullptr, nullptr, const_cast<char**>(argv), environ);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ~Tinyproxy() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    std::system(("rm -rf " + pasta_).c_str());
  }
  std::string uri() const { return "http://127.0.0.1:" + std::to_string(porta_); }

 private:
  pid_t pid_ = -1;
  int porta_ = 0;
  std::string pasta_;
};

double micros(relogio::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

std::unique_ptr<rede::Transporte> transporte(std::shared_ptr<ProxyDoSistema> proxy) {
  auto t = rede::Transporte::criar({std::chrono::seconds(10), std::chrono::seconds(45), teste::raizes_de_teste(), proxy});
  if (!t) std::abort();
  return std::move(*t);
}

bool chamar(rede::Transporte& t, const std::string& url) {
  std::promise<bool> p;
  auto f = p.get_future();
  t.enviar({url, "GET", {}, {}, {}}, [&p](Resultado<rede::Resposta> r) { p.set_value(r && r->status == 200); });
  return f.get();
}

void imprimir(const char* nome, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("  %-34s mediana %8.1f µs   p99 %8.1f µs\n", nome, v[v.size() / 2], v[v.size() * 99 / 100]);
}

// Chamadas em sequência na mesma conexão (a primeira, que abre, fica de fora).
std::vector<double> aquecidas(std::shared_ptr<ProxyDoSistema> proxy, const std::string& url, int n) {
  auto t = transporte(std::move(proxy));
  if (!chamar(*t, url)) std::abort();
  std::vector<double> v;
  for (int i = 0; i < n; ++i) {
    auto c = relogio::now();
    if (!chamar(*t, url)) std::abort();
    v.push_back(micros(relogio::now() - c));
  }
  return v;
}

// Um transporte novo por chamada: TCP e TLS (e o CONNECT) a cada vez.
std::vector<double> frias(std::shared_ptr<ProxyDoSistema> proxy, const std::string& url, int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) {
    auto t = transporte(proxy);
    auto c = relogio::now();
    if (!chamar(*t, url)) std::abort();
    v.push_back(micros(relogio::now() - c));
  }
  return v;
}

}  // namespace

int main() {
  teste::Servidor servidor;
  servidor.http().Get("/ping", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(R"({"ok":true})", "application/json");
  });
  servidor.iniciar();
  Tinyproxy tp;
  const std::string url = "https://localhost:" + std::to_string(servidor.porta()) + "/ping";
  auto fixo = std::make_shared<ProxyFixo>(tp.uri());

  std::printf("Proxy: chamadas ao mesmo servidor HTTPS de loopback, direto e pelo túnel de um tinyproxy\n");
  std::printf("Conexão já aberta (2000 chamadas em sequência):\n");
  auto d1 = aquecidas(nullptr, url, 2000);
  auto p1 = aquecidas(fixo, url, 2000);
  imprimir("direto", d1);
  imprimir("pelo túnel", p1);
  std::sort(d1.begin(), d1.end());
  std::sort(p1.begin(), p1.end());
  std::printf("  o túnel acrescenta %.1f µs à mediana (%.2f×)\n", p1[p1.size() / 2] - d1[d1.size() / 2],
              p1[p1.size() / 2] / d1[d1.size() / 2]);
  std::printf("Conexão nova a cada chamada (200 chamadas):\n");
  auto d2 = frias(nullptr, url, 200);
  auto p2 = frias(fixo, url, 200);
  imprimir("direto (TCP + TLS)", d2);
  imprimir("pelo túnel (TCP + CONNECT + TLS)", p2);
  std::sort(d2.begin(), d2.end());
  std::sort(p2.begin(), p2.end());
  std::printf("  o túnel acrescenta %.1f µs à mediana (%.2f×)\n", p2[p2.size() / 2] - d2[d2.size() / 2],
              p2[p2.size() / 2] / d2[d2.size() / 2]);

  // A primeira chamada de uma origem pergunta ao sistema (GIO); as seguintes usam a lembrança.
  setenv("https_proxy", tp.uri().c_str(), 1);
  setenv("no_proxy", "<-loopback>", 1);
  auto sistema = proxy_do_sistema();
  auto t = transporte(sistema);
  auto c = relogio::now();
  if (!chamar(*t, url)) std::abort();
  double primeira = micros(relogio::now() - c);
  c = relogio::now();
  if (!chamar(*t, url)) std::abort();
  double segunda = micros(relogio::now() - c);
  std::printf("Pelo proxy do sistema (GIO, variáveis de ambiente):\n");
  std::printf("  primeira chamada (pergunta + CONNECT + TLS) %8.1f µs; segunda %8.1f µs\n", primeira, segunda);
  return 0;
}
