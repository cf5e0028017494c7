#include "servico.hpp"

#include "admin/admin.hpp"
#include "api/http.hpp"
#include "base/certificados.hpp"
#include "base/log.hpp"
#include "pedidos/pedido.hpp"
#include "rotas/rotas.hpp"
#include "semente/semente.hpp"
#include "vandro/outbox.hpp"
#include "vandro/servidor_vandro.hpp"

#include <sys/socket.h>

#include <chrono>

namespace servico {

void Servico::abrir() {
  bool vazio = abrirBanco();
  if (vazio) {
    Transacao t(db());
    semear(db(), agora());
    t.confirmar();
    log(opcoes().resetar ? "banco recriado com os dados de exemplo" : "banco novo com os dados de exemplo");
  }
  // Has to follow the seeding, so that the reference data in memory includes the rows just
  // written, and precede the block below, whose Ctx works on that loaded state.
  recarregarReferencia();
  if (vazio) {
    static const httplib::Request semRequisicao;
    // No HTTP call exists at this point, so an empty static request stands in for one; c.agora is
    // set by hand before the context is used.
    Ctx c{*this, semRequisicao, "semente"};
    c.agora = agora();
    Transacao t(db());
    marcarPrazosJaAvisados(c);
    t.confirmar();
  }
}

void registrarRotas(httplib::Server& srv, Estado& s) {
  // Antes de qualquer leitura, para que nenhuma resposta mostre um prazo de confirmação já vencido.
  s.definirRotinaDaChamada([](Ctx& c) {
    encerrarVencidos(c);
    // The expiry step above runs on every call, while this pass over the deadlines runs only when
    // vezDeConferirPrazos grants it for the current time.
    if (c.s.vezDeConferirPrazos(c.agora)) avisarPrazosEmRisco(c);
  });
  rotasAuth(srv, s);
  rotasPessoa(srv, s);
  rotasPedidos(srv, s);
  rotasAcoes(srv, s);
  rotasInicio(srv, s);
  rotasCatalogo(srv, s);
  rotasAdmin(srv, s);
  registrarAtualizacoes(srv, s);
  srv.set_error_handler([&s](const httplib::Request& req, httplib::Response& res) {
    // A route that already wrote its own error body keeps it; only bare errors get the JSON
    // envelope. A 404 becomes NOT_FOUND, while a 413, for example, becomes HTTP_413.
    if (!res.body.empty() || res.status < 400) return;
    std::string rid = s.novoRequestId();
    std::string msg = res.status == 404 ? "Caminho não encontrado." : "Pedido HTTP inválido.";
    std::string code = res.status == 404 ? "NOT_FOUND" : "HTTP_" + std::to_string(res.status);
    (void)req;
    res.set_header("X-Request-Id", rid);
    res.set_content(envelopeErro(code, msg, rid).dump(), "application/json; charset=utf-8");
  });
  srv.set_exception_handler([&s](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
    std::string rid = s.novoRequestId();
    std::string what = "desconhecido";
    // Rethrowing is the way to reach the text inside an exception_ptr. Something not derived from
    // std::exception keeps the text "desconhecido".
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    // The exception text goes to the log only. The client gets a generic message plus the same
    // request id, which is what ties a report to this log line.
    log("erro interno " + rid + " em " + req.method + " " + req.path + ": " + what);
    res.status = 500;
    res.set_header("X-Request-Id", rid);
    res.set_content(
        envelopeErro("INTERNAL_ERROR", "A Marlune teve um problema agora. Tente de novo em instantes.", rid).dump(),
        "application/json; charset=utf-8");
  });
}

namespace {
void ajustar(httplib::Server& srv, Estado& s) {
  recusarCorposSemLimite(srv, s);
  srv.set_tcp_nodelay(true);
  srv.set_keep_alive_max_count(1000);
  srv.set_keep_alive_timeout(30);
  srv.set_read_timeout(30, 0);
  srv.set_write_timeout(30, 0);
  srv.set_payload_max_length(2 * 1024 * 1024);
  // The server takes ownership of the pool returned here, so the bare new needs no matching
  // delete.
  srv.new_task_queue = [] { return new httplib::ThreadPool(64); };
  // Sem SO_REUSEPORT (o padrão da biblioteca): uma segunda instância na mesma
  // porta dividiria as conexões com a primeira em silêncio; assim ela falha ao ligar.
  srv.set_socket_options([](socket_t sock) {
    int sim = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
  });
}
}  // namespace

Execucao::Execucao(Servico& s) : s_(s) {}
Execucao::~Execucao() {
  parar();
  esperar();
}

std::string Execucao::iniciar() {
  auto c = Certificados::em(s_.opcoes().dados);
  api_ = std::make_unique<httplib::SSLServer>(c.servidor.c_str(), c.servidorChave.c_str());
  vandro_ = std::make_unique<httplib::SSLServer>(c.servidor.c_str(), c.servidorChave.c_str());
  if (!api_->is_valid() || !vandro_->is_valid()) return "não foi possível carregar o certificado do servidor";
  ajustar(*api_, s_);
  ajustar(*vandro_, s_);
  registrarRotas(*api_, s_);
  registrarVandro(*vandro_, s_);
  // Port 0 asks the system for a free port and returns the one chosen; a fixed port is returned as
  // it is, or -1 when the bind fails. The callers test only for a negative value.
  auto ligar = [](httplib::SSLServer& srv, int porta) {
    if (porta == 0) return srv.bind_to_any_port("127.0.0.1");
    return srv.bind_to_port("127.0.0.1", porta) ? porta : -1;
  };
  porta_ = ligar(*api_, s_.opcoes().porta);
  if (porta_ < 0) return "a porta " + std::to_string(s_.opcoes().porta) + " está ocupada";
  portaVandro_ = ligar(*vandro_, s_.opcoes().portaVandro);
  if (portaVandro_ < 0) return "a porta " + std::to_string(s_.opcoes().portaVandro) + " está ocupada";
  tApi_ = std::thread([this] { api_->listen_after_bind(); });
  tVandro_ = std::thread([this] { vandro_->listen_after_bind(); });
  while (!api_->is_running() || !vandro_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  tWorker_ = std::thread([this] {
    std::unique_lock t(travaWorker_);
    // Wakes after a second without a stop to make one pass, or at once when parar sets the flag.
    // The lock is dropped during the pass, so parar can set the flag without waiting for the pass
    // to end.
    while (!acordarWorker_.wait_for(t, std::chrono::seconds(1), [this] { return pararWorker_; })) {
      t.unlock();
      // Uma passada que falha não derruba o serviço: a próxima tenta de novo.
      try {
        trabalharVandro(s_);
      } catch (const std::exception& e) {
        log(std::string("worker do Vandro: ") + e.what());
      }
      t.lock();
    }
  });
  return "";
}

void Execucao::parar() {
  {
    // The flag changes under the mutex so that the worker cannot check it, miss the notification
    // and then sleep on. Nothing sets it back to false, so a stopped Execucao cannot run its
    // worker again.
    std::lock_guard t(travaWorker_);
    pararWorker_ = true;
  }
  acordarWorker_.notify_all();
  if (api_) api_->stop();
  if (vandro_) vandro_->stop();
}

void Execucao::esperar() {
  // The joinable tests let this run after a failed iniciar, or a second time, when there is no
  // thread left to join.
  if (tApi_.joinable()) tApi_.join();
  if (tVandro_.joinable()) tVandro_.join();
  if (tWorker_.joinable()) tWorker_.join();
}

}  // namespace servico
