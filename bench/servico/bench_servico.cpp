// Latência (mediana e p99) das leituras mais pesadas do serviço sobre os dados de exemplo,
// e pedidos por segundo com 50 conexões (wrk), contra o serviço em processo numa pasta temporária.
#include "base/certificados.hpp"
#include "servico.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs the service inside this process on a temporary folder, logs in over HTTPS and measures two
// read routes. main prepares the certificates, starts the service, takes the access token from the
// login reply and passes it to medir, which times sequential requests on one client, and then to
// wrk, which loads the same routes from an external process. The service must be stopped before
// the folder is removed.
struct Medida {
  double mediana, p99;
};

Medida medir(httplib::SSLClient& cli, const std::string& caminho, const std::string& token, int n) {
  httplib::Headers h = {{"Authorization", "Bearer " + token}, {"Accept", "application/json"}};
  std::vector<double> ms;
  for (int i = 0; i < n + 5; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    auto r = cli.Get(caminho.c_str(), h);
    auto t1 = std::chrono::steady_clock::now();
    if (!r || r->status != 200) {
      std::cerr << "falhou: " << caminho << "\n";
      std::exit(1);
    }
    // The first five requests are sent but not recorded, which keeps the TLS handshake and cold
    // caches out of the figures.
    if (i >= 5) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  // With 300 samples this picks index 150 for the median and 297 for the p99.
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, static_cast<std::size_t>(static_cast<double>(ms.size()) * 0.99))]};
}

std::string wrk(int porta, const std::string& caminho, const std::string& token) {
  // The single quotes keep the shell from treating the & of the query string as a command
  // separator. stderr is merged in so that its text goes through the same loop.
  std::string cmd = "wrk -t2 -c50 -d8s --latency -H 'Authorization: Bearer " + token + "' 'https://127.0.0.1:" +
                    std::to_string(porta) + caminho + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  // Null only when the pipe or the shell cannot be created; if wrk is not installed, no line
  // matches below and the text stays "sem resultado".
  if (!p) return "wrk indisponível";
  std::string saida, rps = "sem resultado", erros;
  char linha[512];
  while (fgets(linha, sizeof linha, p)) {
    std::string l = linha;
    if (l.find("Requests/sec:") != std::string::npos) rps = l.substr(l.find(':') + 1);
    if (l.find("Non-2xx") != std::string::npos || l.find("Socket errors") != std::string::npos) erros += " " + l;
  }
  pclose(p);
  rps.erase(0, rps.find_first_not_of(' '));
  if (!rps.empty() && rps.back() == '\n') rps.pop_back();
  return rps + " req/s" + erros;
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 300;
  std::random_device rd;
  auto dados = std::filesystem::temp_directory_path() / ("marlune-bench-" + std::to_string(rd()));
  servico::Opcoes o;
  o.dados = dados;
  o.resetar = true;
  // Port 0 lets the system pick a free one; the real number is read later from e.porta().
  o.porta = 0;
  o.portaVandro = 0;
  if (auto erro = servico::prepararCertificados(dados); !erro.empty()) {
    std::cerr << erro << "\n";
    return 1;
  }
  // Declared outside the block so that the client and the service are destroyed before remove_all
  // deletes their folder.
  int rc = 0;
  {
    servico::Servico s(o);
    s.abrir();
    servico::Execucao e(s);
    if (auto erro = e.iniciar(); !erro.empty()) {
      std::cerr << erro << "\n";
      return 1;
    }
    httplib::SSLClient cli("localhost", e.porta());
    cli.set_ca_cert_path((dados / "ca.pem").c_str());
    cli.enable_server_certificate_verification(true);
    cli.set_keep_alive(true);
    auto r = cli.Post("/api/dev/entrar", R"({"email":"tereza.lima@empresa.example","cliente":"desktop"})", "application/json");
    if (!r || r->status != 200) {
      std::cerr << "não entrou\n";
      rc = 1;
    } else {
      std::string token = nlohmann::json::parse(r->body)["data"]["tokens"]["accessToken"];
      const char* rotas[] = {"/api/pedidos?escopo=fila&ordem=score&pageSize=200", "/api/inicio"};
      std::printf("serviço de desenvolvimento, dados de exemplo, HTTPS com keep-alive, %d leituras por rota\n", n);
      for (const char* rota : rotas) {
        Medida m = medir(cli, rota, token, n);
        std::printf("%-52s mediana %6.2f ms   p99 %6.2f ms\n", rota, m.mediana, m.p99);
      }
      // A separate loop, so the latencies above are all taken before any load is applied.
      for (const char* rota : rotas)
        std::printf("%-52s 50 conexões: %s\n", rota, wrk(e.porta(), rota, token).c_str());
    }
    e.parar();
  }
  std::filesystem::remove_all(dados);
  return rc;
}
