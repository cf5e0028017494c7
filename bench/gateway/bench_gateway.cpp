// Imprime a latência (mediana, p99) de uma chamada e a vazão com 50 chamadas
// em voo: api_request pelo lado nativo contra libcurl direto, no mesmo servidor
// HTTPS de loopback, em HTTP/1.1 (direto) e HTTP/2 (nghttpx na frente).
#include "sessao/comandos_sessao.hpp"
#include "sessao/guardado.hpp"
#include "plataforma/cofre_memoria.hpp"
#include "servidor_teste.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace marlune;
using relogio = std::chrono::steady_clock;

namespace {

constexpr int chamadas_latencia = 2000;
constexpr int chamadas_vazao = 5000;
constexpr int em_voo = 50;

struct Figuras {
  double mediana_us, p99_us, por_segundo;
};

double micros(relogio::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void imprimir(const char* nome, const Figuras& f) {
  std::printf("%-28s mediana %8.1f us   p99 %8.1f us   vazão(50 em voo) %8.0f chamadas/s\n", nome, f.mediana_us,
              f.p99_us, f.por_segundo);
}

std::pair<double, double> percentis(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[v.size() * 99 / 100]};
}

Figuras nativo(const std::string& base_txt) {
  auto base = *url::analisar(base_txt);
  auto cofre = std::make_shared<CofreMemoria>(
      escrever_guardado(Sessao{"tok", "r", "2099-01-01T00:00:00Z", "2099-01-01T00:00:00Z"}, base.origem()));
  OpcoesCliente o;
  o.raizes = teste::raizes_de_teste();
  auto cliente = *Cliente::criar(base, base.origem(), cofre, o);
  auto cmd = comando_api_request(cliente);
  const auto args = nlohmann::json::parse(R"({"method":"GET","path":"/api/ping"})");
  auto uma = [&] {
    std::string texto;
    cmd.executar(args, [&](Resultado<api::Json> r) {
      if (!r) std::abort();
      texto = r->dump();  // o que vai para a página
    });
    return texto.size();
  };
  for (int i = 0; i < 200; ++i) uma();
  std::vector<double> lat;
  for (int i = 0; i < chamadas_latencia; ++i) {
    auto t0 = relogio::now();
    uma();
    lat.push_back(micros(relogio::now() - t0));
  }
  auto [med, p99] = percentis(lat);
  std::atomic<int> restantes{chamadas_vazao};
  auto t0 = relogio::now();
  {
    std::vector<std::jthread> ts;
    for (int i = 0; i < em_voo; ++i)
      ts.emplace_back([&] {
        while (restantes.fetch_sub(1) > 0) uma();
      });
  }
  const double s = std::chrono::duration<double>(relogio::now() - t0).count();
  return {med, p99, chamadas_vazao / s};
}

size_t juntar(char* d, size_t, size_t n, void* p) {
  static_cast<std::string*>(p)->append(d, n);
  return n;
}

CURL* handle_direto(const std::string& url, std::string& corpo, curl_slist* cab) {
  CURL* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CAINFO, teste::certificados().ca.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, cab);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, br");
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(h, CURLOPT_PIPEWAIT, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &juntar);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &corpo);
  return h;
}

Figuras direto(const std::string& base) {
  const std::string url = base + "api/ping";
  curl_slist* cab = curl_slist_append(nullptr, "Accept: application/json");
  cab = curl_slist_append(cab, "Authorization: Bearer tok");
  std::string corpo;
  CURL* h = handle_direto(url, corpo, cab);
  auto uma = [&] {
    corpo.clear();
    if (curl_easy_perform(h) != CURLE_OK) std::abort();
  };
  for (int i = 0; i < 200; ++i) uma();
  std::vector<double> lat;
  for (int i = 0; i < chamadas_latencia; ++i) {
    auto t0 = relogio::now();
    uma();
    lat.push_back(micros(relogio::now() - t0));
  }
  curl_easy_cleanup(h);
  auto [med, p99] = percentis(lat);

  CURLM* multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 8L);
  std::vector<std::string> corpos(em_voo);
  int iniciadas = 0, feitas = 0;
  auto t0 = relogio::now();
  for (int i = 0; i < em_voo; ++i, ++iniciadas) curl_multi_add_handle(multi, handle_direto(url, corpos[i], cab));
  while (feitas < chamadas_vazao) {
    int correndo = 0, n = 0;
    curl_multi_perform(multi, &correndo);
    while (CURLMsg* m = curl_multi_info_read(multi, &n)) {
      if (m->msg != CURLMSG_DONE) continue;
      if (m->data.result != CURLE_OK) std::abort();
      ++feitas;
      CURL* e = m->easy_handle;
      curl_multi_remove_handle(multi, e);
      if (iniciadas < chamadas_vazao) {
        ++iniciadas;
        curl_multi_add_handle(multi, e);  // reusa o handle, como o laço do programa reusa conexões
      } else {
        curl_easy_cleanup(e);
      }
    }
    curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  const double s = std::chrono::duration<double>(relogio::now() - t0).count();
  curl_multi_cleanup(multi);
  curl_slist_free_all(cab);
  return {med, p99, chamadas_vazao / s};
}

void rota(httplib::Server& s) {
  s.Get("/api/ping", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"success":true,"data":{"ok":true,"n":1043,"status":"em_andamento"}})", "application/json");
  });
}

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  teste::Servidor https;
  rota(https.http());
  https.iniciar();
  const std::string h1 = "https://127.0.0.1:" + std::to_string(https.porta()) + "/";
  teste::Servidor plano(false);
  rota(plano.http());
  plano.iniciar();
  teste::ProxyH2 proxy(plano.porta());
  const std::string h2 = "https://127.0.0.1:" + std::to_string(proxy.porta()) + "/";

  std::printf("%d chamadas seguidas para a latência; %d chamadas, %d em voo, para a vazão\n", chamadas_latencia,
              chamadas_vazao, em_voo);
  imprimir("HTTP/1.1 libcurl direto", direto(h1));
  imprimir("HTTP/1.1 api_request", nativo(h1));
  imprimir("HTTP/2   libcurl direto", direto(h2));
  imprimir("HTTP/2   api_request", nativo(h2));
  return 0;
}
