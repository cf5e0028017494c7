// Imprime a latência (mediana, p99) e a vazão com 1, 50 e 200 chamadas em voo:
// o comando api_request do lado nativo contra libcurl direto (um laço
// curl_multi), no mesmo servidor HTTPS de loopback, em HTTP/1.1 (direto) e
// HTTP/2 (nghttpx na frente), na mesma execução.
#include "plataforma/cofre_memoria.hpp"
#include "servidor_teste.hpp"
#include "sessao/comandos_sessao.hpp"
#include "sessao/guardado.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

using namespace marlune;
using relogio = std::chrono::steady_clock;

namespace {

// Times the same GET in two ways and prints the figures side by side. comparar runs direto, a
// curl_multi loop on the calling thread, and then nativo, which goes through a Comando and its
// callbacks. Both keep a fixed number of calls in flight by starting the next one from a
// completion, gather one latency per call and pass the list to figuras. main starts the servers
// first and then calls comparar once per protocol; the two sides run one after the other, so they
// do not compete for the CPU.
struct Figuras {
  double mediana_us = 0, p99_us = 0, por_segundo = 0;
};

double micros(relogio::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Takes the list by value because it sorts it, and needs at least one sample. With 3000 samples
// the median is index 1500 and the p99 is index 2970, which leaves 29 slower ones above it.
Figuras figuras(std::vector<double> lat, double segundos) {
  std::sort(lat.begin(), lat.end());
  return {lat[lat.size() / 2], lat[lat.size() * 99 / 100], static_cast<double>(lat.size()) / segundos};
}

// Must stay at or above em_voo: both loops open em_voo calls before checking the total, and nativo
// waits for feitas to equal it exactly.
int total_para(int em_voo) { return em_voo == 1 ? 3000 : 10000; }

// Mantém em_voo chamadas abertas: cada resposta começa a próxima.
Figuras nativo(Comando& cmd, int em_voo) {
  const auto args = Args::parse(R"({"method":"GET","path":"/api/ping"})");
  const int total = total_para(em_voo);
  std::mutex m;
  std::condition_variable cv;
  std::vector<double> lat;
  lat.reserve(static_cast<std::size_t>(total));
  int iniciadas = 0, feitas = 0;
  std::function<void()> uma = [&] {
    const auto t0 = relogio::now();
    // t0 is captured by value since each open call has its own start and uma has returned by the
    // time a later reply arrives; the rest lives in nativo's frame, which stays until the last
    // reply is counted.
    cmd.executar(args, [&, t0](Resultado<api::Json> r) {
      if (!r || (*r)["status"] != 200) {
        std::fprintf(stderr, "api_request falhou: %s\n", r ? r->dump().c_str() : r.error().message.c_str());
        std::abort();
      }
      // Counted in the latency: the clock is read only after the reply has been turned back into
      // text.
      const std::string texto = r->dump();  // o que vai para a página
      (void)texto;
      bool outra = false;
      {
        std::lock_guard t(m);
        lat.push_back(micros(relogio::now() - t0));
        ++feitas;
        if (iniciadas < total) {
          ++iniciadas;
          outra = true;
        }
        // Notified with the mutex held, so the waiting thread cannot return and destroy cv while
        // this call is still using it.
        cv.notify_all();
      }
      // Outside the lock, because m is not recursive and a reply delivered on this same thread
      // would block on it.
      if (outra) uma();
    });
  };
  const auto t0 = relogio::now();
  {
    std::lock_guard t(m);
    // Set before the first call goes out, since replies may arrive while the loop below is still
    // opening calls. With 200 in flight, the callbacks then start the other 9800.
    iniciadas = em_voo;
  }
  for (int i = 0; i < em_voo; ++i) uma();
  std::unique_lock t(m);
  cv.wait(t, [&] { return feitas == total; });
  return figuras(lat, std::chrono::duration<double>(relogio::now() - t0).count());
}

struct Direta {
  std::string corpo;
  relogio::time_point inicio;
};

// libcurl passes 1 as the element size, so n is the byte count; returning less than that would
// make the transfer fail with a write error.
size_t juntar(char* d, size_t, size_t n, void* p) {
  static_cast<Direta*>(p)->corpo.append(d, n);
  return n;
}

Figuras direto(const std::string& url, int em_voo) {
  const int total = total_para(em_voo);
  curl_slist* cab = curl_slist_append(nullptr, "Accept: application/json");
  cab = curl_slist_append(cab, "Authorization: Bearer tok");
  CURLM* multi = curl_multi_init();
  // Como o programa: 8 ociosas além das que estão em uso.
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(em_voo + 8));
  curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  // Sized once and never grown: the handles keep pointers to these elements.
  std::vector<Direta> diretas(static_cast<std::size_t>(em_voo));
  std::vector<double> lat;
  lat.reserve(static_cast<std::size_t>(total));
  auto comecar = [&](CURL* h, Direta& d) {
    d.corpo.clear();
    d.inicio = relogio::now();
    curl_multi_add_handle(multi, h);
  };
  const auto t0 = relogio::now();
  int iniciadas = 0;
  for (auto& d : diretas) {
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_CAINFO, teste::certificados().ca.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, cab);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, br");
    // Negotiates HTTP/2 over TLS and falls back to HTTP/1.1, so the same code serves both
    // protocols.
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    // Waits to learn whether a connection being opened can be multiplexed instead of opening
    // another one at once.
    curl_easy_setopt(h, CURLOPT_PIPEWAIT, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &juntar);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &d);
    curl_easy_setopt(h, CURLOPT_PRIVATE, &d);
    ++iniciadas;
    comecar(h, d);
  }
  int feitas = 0;
  while (feitas < total) {
    int correndo = 0, n = 0;
    curl_multi_perform(multi, &correndo);
    while (CURLMsg* msg = curl_multi_info_read(multi, &n)) {
      if (msg->msg != CURLMSG_DONE) continue;
      if (msg->data.result != CURLE_OK) {
        std::fprintf(stderr, "libcurl falhou: %s\n", curl_easy_strerror(msg->data.result));
        std::abort();
      }
      // Copied out first, because msg is no longer valid after curl_multi_remove_handle.
      CURL* h = msg->easy_handle;
      Direta* d = nullptr;
      curl_easy_getinfo(h, CURLINFO_PRIVATE, &d);
      // O mesmo trabalho de leitura que o programa faz com a resposta.
      auto j = api::ler_corpo(d->corpo);
      if (j.is_null()) std::abort();
      lat.push_back(micros(relogio::now() - d->inicio));
      ++feitas;
      // A handle has to leave the multi before it can be added again; its connection stays in the
      // multi's pool for the next transfer.
      curl_multi_remove_handle(multi, h);
      if (iniciadas < total) {
        ++iniciadas;
        comecar(h, *d);
      } else {
        curl_easy_cleanup(h);
      }
    }
    // Skipped after the last reply, otherwise up to 100 ms of idle waiting would enter the elapsed
    // time.
    if (feitas < total) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  const double s = std::chrono::duration<double>(relogio::now() - t0).count();
  curl_multi_cleanup(multi);
  curl_slist_free_all(cab);
  return figuras(lat, s);
}

void rota(httplib::Server& s) {
  s.Get("/api/ping", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"success":true,"data":{"ok":true,"n":1043,"status":"em_andamento"}})", "application/json");
  });
}

void comparar(const char* protocolo, const std::string& base_txt) {
  auto base = *url::analisar(base_txt);
  auto cofre = std::make_shared<CofreMemoria>(
      escrever_guardado(Sessao{"tok", "r", "2099-01-01T00:00:00Z", "2099-01-01T00:00:00Z"}, base.origem()));
  OpcoesCliente o;
  o.raizes = teste::raizes_de_teste();
  auto cliente = *Cliente::criar(base, base.origem(), cofre, o);
  auto cmd = comando_api_request(cliente);
  (void)nativo(cmd, 50);  // aquece conexões dos dois lados
  (void)direto(base_txt + "api/ping", 50);
  for (int em_voo : {1, 50, 200}) {
    const Figuras d = direto(base_txt + "api/ping", em_voo);
    // Read on both sides of nativo so that the difference leaves out connections opened by the
    // warm-up and by earlier rounds.
    const auto antes = cliente->transporte().conexoes_abertas();
    const Figuras n = nativo(cmd, em_voo);
    const auto conexoes = cliente->transporte().conexoes_abertas() - antes;
    // The ratio is native over direct, so 5000/s against 10000/s prints 0.50x; a positive median
    // difference means api_request was slower.
    std::printf("%-8s %4d em voo | direto: mediana %8.1f us  p99 %8.1f us  %8.0f/s | api_request: mediana %8.1f us"
                "  p99 %8.1f us  %8.0f/s (%llu conexões novas) | vazão %.2fx  mediana %+.1f us\n",
                protocolo, em_voo, d.mediana_us, d.p99_us, d.por_segundo, n.mediana_us, n.p99_us, n.por_segundo,
                static_cast<unsigned long long>(conexoes), n.por_segundo / d.por_segundo, n.mediana_us - d.mediana_us);
  }
}

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  teste::Servidor https;
  rota(https.http());
  https.iniciar();
  teste::Servidor plano(false);
  rota(plano.http());
  plano.iniciar();
  teste::ProxyH2 proxy(plano.porta());

  std::printf("Cada linha: libcurl direto e api_request no mesmo servidor, um depois do outro;\n"
              "%d chamadas com 1 em voo, %d com 50 e 200.\n",
              total_para(1), total_para(50));
  comparar("HTTP/1.1", "https://127.0.0.1:" + std::to_string(https.porta()) + "/");
  comparar("HTTP/2", "https://127.0.0.1:" + std::to_string(proxy.porta()) + "/");
  return 0;
}
