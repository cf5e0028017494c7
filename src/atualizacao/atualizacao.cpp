/*
 * Keeps a program up to date from a background thread: it waits, looks for a newer release,
 * downloads it and holds it in memory until a command asks for the restart. The thread and the
 * commands meet only in a shared Atualizacao, whose phase goes from nada to baixando to pronta, or
 * back to nada when the download fails. The package is stored before pronta is announced, and the
 * restart command takes it out, installs it and restarts the process. A null installer means no
 * thread is started and the restart command does nothing.
 */
#include "atualizacao/atualizacao.hpp"

#include "comum/registro.hpp"
#include "url/url.hpp"

#include <marlune/config.hpp>

#include <cstdio>

namespace marlune {

// In nada the object has no versao key at all: {"estado":"nada"}, against
// {"estado":"pronta","versao":"1.2.0"} in the other phases.
nlohmann::ordered_json EstadoAtualizacao::json() const {
  nlohmann::ordered_json j;
  switch (fase) {
    case Fase::nada:
      j["estado"] = "nada";
      return j;
    case Fase::baixando:
      j["estado"] = "baixando";
      break;
    case Fase::pronta:
      j["estado"] = "pronta";
      break;
  }
  j["versao"] = versao;
  return j;
}

// Returns a copy made under the lock, so the caller reads phase and version as one consistent
// pair, though the state may change right after.
EstadoAtualizacao Atualizacao::estado() const {
  std::lock_guard trava(trava_estado_);
  return estado_;
}

void Atualizacao::definir(EstadoAtualizacao estado) {
  std::lock_guard trava(trava_estado_);
  estado_ = std::move(estado);
}

void Atualizacao::guardar(Pendente pendente) {
  std::lock_guard trava(trava_pendente_);
  pendente_ = std::move(pendente);
}

std::optional<Pendente> Atualizacao::retirar() {
  std::lock_guard trava(trava_pendente_);
  auto saida = std::move(pendente_);
  // A moved-from optional still holds a value, so without this reset a second call would hand out
  // an emptied package instead of nothing.
  pendente_.reset();
  return saida;
}

void registrar_na_saida_de_erro(const std::string& linha) { registrar_linha(linha); }

// Only the origin of the API address is used, so its path plays no part; an address that cannot be
// parsed gives an empty string.
std::string endereco_do_manifesto(std::string_view url_api) {
  auto u = url::analisar(url_api);
  if (!u) return {};
  return u->origem() + std::string(CAMINHO_MANIFESTO);
}

namespace {

std::string linha_de_falha(const Erro& erro) { return "[marlune] atualização: " + erro.message; }

}  // namespace

void verificar_uma_vez(Atualizacao& atualizacao, Instalador& instalador, const Registrar& registrar,
                       std::stop_token parar) {
  using Fase = EstadoAtualizacao::Fase;
  // A stored package stays as it is until the restart: later rounds neither search nor replace it.
  if (atualizacao.estado().fase == Fase::pronta) return;

  // Interrompido porque o programa está saindo: não é uma falha a anotar.
  auto anotar = [&](const Erro& erro) {
    if (!parar.stop_requested()) registrar(linha_de_falha(erro));
  };
  auto achado = instalador.procurar(parar);
  if (!achado) {
    anotar(achado.error());
    return;
  }
  // The search worked but found nothing to offer, so the state is left alone and nothing is
  // logged.
  if (!*achado) return;
  Lancamento lancamento = std::move(**achado);
  atualizacao.definir({Fase::baixando, lancamento.versao});

  auto pacote = instalador.baixar(lancamento, parar);
  if (!pacote) {
    anotar(pacote.error());
    // Without this the status would go on reporting baixando until a later round changed it.
    atualizacao.definir({});
    return;
  }
  // Copied now because the next line moves lancamento, version included, into the pending package.
  auto versao = lancamento.versao;
  // Storing must come before announcing pronta: the restart command checks the phase first and
  // then takes the package, so the reverse order could let it find none and restart without
  // installing.
  atualizacao.guardar(Pendente{std::move(lancamento), std::move(*pacote)});
  atualizacao.definir({Fase::pronta, std::move(versao)});
}

TarefaAtualizacao::TarefaAtualizacao(std::shared_ptr<Atualizacao> atualizacao, std::shared_ptr<Instalador> instalador,
                                     Registrar registrar, Tempos tempos)
    : atualizacao_(std::move(atualizacao)),
      instalador_(std::move(instalador)),
      registrar_(std::move(registrar)),
      tempos_(tempos),
      thread_([this](std::stop_token parar) { rodar(std::move(parar)); }) {}

// The stop request cuts short the wait in rodar and reaches the installer through the token; the
// join then keeps the mutex, condition variable and shared pointers alive until the thread has
// finished with them.
TarefaAtualizacao::~TarefaAtualizacao() {
  thread_.request_stop();
  thread_.join();
}

void TarefaAtualizacao::rodar(std::stop_token parar) {
  auto esperar = [&](std::chrono::milliseconds tempo) {
    std::unique_lock trava(trava_);
    // Acorda só para parar: nada mais encurta a espera.
    cv_.wait_for(trava, parar, tempo, [] { return false; });
    return !parar.stop_requested();
  };
  if (!esperar(tempos_.primeira)) return;
  for (;;) {
    verificar_uma_vez(*atualizacao_, *instalador_, registrar_, parar);
    // The interval counts from the end of a round, so a long download pushes the next search back
    // and rounds never overlap.
    if (!esperar(tempos_.intervalo)) return;
  }
}

std::shared_ptr<Instalador> instalador_do_build(std::shared_ptr<ProxyDoSistema> proxy, const Registrar& registrar) {
  // Tested before the system package case, so a build without a key returns in silence.
  if (config::chave_atualizacao.empty()) return nullptr;
  if (instalacao_atual() == Instalacao::pacote_do_sistema) {
    registrar(std::string(LINHA_PACOTE_DO_SISTEMA));
    return nullptr;
  }
  OpcoesInstalador opcoes;
  opcoes.endereco_manifesto = endereco_do_manifesto(config::url_api);
  opcoes.plataforma = chave_de_plataforma(config::os, config::arch);
  opcoes.versao_atual = std::string(config::versao);
  opcoes.chave_publica = std::string(config::chave_atualizacao);
  opcoes.agente = "Marlune-Atualizador/" + opcoes.versao_atual + " (" + opcoes.plataforma + ")";
  opcoes.proxy = std::move(proxy);
  auto instalador = criar_instalador(std::move(opcoes));
  if (!instalador) {
    registrar(linha_de_falha(instalador.error()));
    return nullptr;
  }
  return std::move(*instalador);
}

std::unique_ptr<TarefaAtualizacao> iniciar_tarefa_atualizacao(std::shared_ptr<Atualizacao> atualizacao,
                                                              std::shared_ptr<Instalador> instalador) {
  // Accepts the null that instalador_do_build may return, so the two calls can be chained without
  // a check in between.
  if (!instalador) return nullptr;
  return std::make_unique<TarefaAtualizacao>(std::move(atualizacao), std::move(instalador));
}

namespace {

Comando comando_atualizacao_status(std::shared_ptr<Atualizacao> atualizacao) {
  return Comando{Execucao::imediata, sem_argumentos,
                 [atualizacao](const Args&, Concluir concluir) { concluir(atualizacao->estado().json()); }};
}

Comando comando_atualizacao_reiniciar(std::shared_ptr<Atualizacao> atualizacao, std::shared_ptr<Instalador> instalador,
                                      Registrar registrar) {
  return Comando{Execucao::imediata, sem_argumentos,
                 [atualizacao, instalador, registrar](const Args&, Concluir concluir) {
                   // Answers null straight away, without restarting, unless a version is ready.
                   if (!instalador || atualizacao->estado().fase != EstadoAtualizacao::Fase::pronta) {
                     concluir(nlohmann::ordered_json(nullptr));
                     return;
                   }
                   // A failed installation is logged and the restart still goes ahead. The package
                   // has left the shared state by then, so if the process survives, a second
                   // command finds none and only tries the restart.
                   if (auto pendente = atualizacao->retirar()) {
                     if (auto ok = instalador->instalar(pendente->pacote); !ok)
                       registrar("[marlune] atualização: falha ao instalar: " + ok.error().message);
                   }
                   auto erro = instalador->reiniciar();
                   // Só chega aqui se o processo não pôde ser recomeçado; a página não fica sem resposta.
                   registrar("[marlune] atualização: falha ao reiniciar: " + erro.message);
                   concluir(nlohmann::ordered_json(nullptr));
                 }};
}

}  // namespace

void registrar_comandos_atualizacao(Despachante& despachante, std::shared_ptr<Atualizacao> atualizacao,
                                    std::shared_ptr<Instalador> instalador, Registrar registrar) {
  // The pointer is copied here because both commands share the state; the next call moves it, so
  // the order of these two registrations matters.
  despachante.registrar("atualizacao_status", comando_atualizacao_status(atualizacao));
  despachante.registrar("atualizacao_reiniciar",
                        comando_atualizacao_reiniciar(std::move(atualizacao), std::move(instalador),
                                                      std::move(registrar)));
}

}  // namespace marlune
