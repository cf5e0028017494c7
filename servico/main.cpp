/*
 * Turns the command line into options, prepares the certificates, then either stops there or opens
 * the service and blocks until it ends. Exit code 2 means bad arguments, 1 a failure while
 * preparing or running, and 0 help, certificates only or a normal end. Certificates come first
 * because the later steps assume they are in the data folder.
 */
#include "base/certificados.hpp"
#include "base/log.hpp"
#include "base/opcoes.hpp"
#include "servico.hpp"

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <thread>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto lidas = servico::lerOpcoes(args);
  if (!lidas.opcoes) {
    std::cerr << "[servico] " << lidas.erro << "\n" << servico::AJUDA;
    return 2;
  }
  const auto& o = *lidas.opcoes;
  if (o.ajuda) {
    std::cout << servico::AJUDA;
    return 0;
  }
  if (auto erro = servico::prepararCertificados(o.dados); !erro.empty()) {
    std::cerr << "[servico] " << erro << "\n";
    return 1;
  }
  if (o.prepararCertificados) {
    servico::log("certificados prontos em " + o.dados.string());
    return 0;
  }
  // Os sinais de parada são esperados numa thread própria, nunca tratados de forma assíncrona.
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGINT);
  sigaddset(&sinais, SIGTERM);
  // A new thread inherits its creator's signal mask, so this block has to precede Servico and
  // Execucao: otherwise a thread started by them could receive SIGINT or SIGTERM before sigwait
  // does.
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
  try {
    servico::Servico s(o);
    s.abrir();
    servico::Execucao e(s);
    if (auto erro = e.iniciar(); !erro.empty()) {
      std::cerr << "[servico] " << erro << "\n";
      return 1;
    }
    std::thread([&e, sinais] {
      int sinal = 0;
      sigwait(&sinais, &sinal);
      servico::log("parando");
      e.parar();
    }).detach();
    servico::log("dados em " + o.dados.string() + (o.producao ? " (produção)" : " (desenvolvimento)"));
    servico::log("vandro em https://127.0.0.1:" + std::to_string(e.portaVandro()));
    servico::log("ouvindo em https://127.0.0.1:" + std::to_string(e.porta()));
    e.esperar();
  } catch (const std::exception& ex) {
    std::cerr << "[servico] falha: " << ex.what() << "\n";
    return 1;
  }
  return 0;
}
