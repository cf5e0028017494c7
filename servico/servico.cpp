#include "servico.hpp"

#include "admin.hpp"
#include "certificados.hpp"
#include "esquema.hpp"
#include "http.hpp"
#include "outbox.hpp"
#include "pedido.hpp"
#include "rotas.hpp"
#include "semente.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <random>

namespace servico {

std::int64_t agoraReal() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string paraLog(std::string_view texto) {
  static const char* hex = "0123456789abcdef";
  std::string s;
  s.reserve(texto.size());
  auto escapar = [&](unsigned char b) {
    s += "\\x";
    s += hex[b >> 4];
    s += hex[b & 15];
  };
  for (std::size_t i = 0; i < texto.size();) {
    auto b = static_cast<unsigned char>(texto[i]);
    if (b < 0x20 || b == 0x7f) {
      escapar(b);
      ++i;
      continue;
    }
    if (b < 0x80) {
      s += static_cast<char>(b);
      ++i;
      continue;
    }
    // UTF-8 válido passa, menos os controles C1 (U+0080 a U+009F: o CSI U+009B também move o terminal).
    std::size_t n = b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
    bool valido = n > 0 && i + n <= texto.size();
    for (std::size_t k = 1; valido && k < n; ++k) valido = (static_cast<unsigned char>(texto[i + k]) & 0xc0) == 0x80;
    if (valido) {
      auto b1 = static_cast<unsigned char>(texto[i + 1]);
      if ((b == 0xe0 && b1 < 0xa0) || (b == 0xed && b1 > 0x9f) || (b == 0xf0 && b1 < 0x90) || (b == 0xf4 && b1 > 0x8f) ||
          (b == 0xc2 && b1 < 0xa0))
        valido = false;
    }
    // Formatação invisível e bidirecional (U+200B–200F, U+2028–202E, U+2066–2069) reordenaria ou
    // esconderia o texto da linha: sai escapada, byte a byte, como os controles.
    if (valido && b == 0xe2) {
      auto b1 = static_cast<unsigned char>(texto[i + 1]), b2 = static_cast<unsigned char>(texto[i + 2]);
      if ((b1 == 0x80 && ((b2 >= 0x8b && b2 <= 0x8f) || (b2 >= 0xa8 && b2 <= 0xae))) || (b1 == 0x81 && b2 >= 0xa6 && b2 <= 0xa9)) {
        for (std::size_t k = 0; k < n; ++k) escapar(static_cast<unsigned char>(texto[i + k]));
        i += n;
        continue;
      }
    }
    if (!valido) {
      escapar(b);
      ++i;
      continue;
    }
    s.append(texto.substr(i, n));
    i += n;
  }
  return s;
}

// O único lugar que escreve linhas de log: o que veio de fora (um e-mail, um caminho) sai sem
// caracteres de controle, que mexeriam no terminal ou forjariam linhas.
void log(const std::string& linha) {
  static std::mutex m;
  std::string limpa = paraLog(linha);
  std::lock_guard t(m);
  std::cout << "[servico] " << limpa << std::endl;
}

Servico::Servico(Opcoes opcoes, Relogio relogio) : opcoes_(std::move(opcoes)), relogio_(std::move(relogio)) {
  std::random_device rd;
  sequencia_ = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
}
Servico::~Servico() = default;

void Servico::abrir() {
  if (auto erro = prepararPasta(opcoes_.dados); !erro.empty()) throw std::runtime_error(erro);
  // Uma caixa de saída de antes, legível por todos, fica só para o dono.
  ::chmod((opcoes_.dados / CAIXA_DE_SAIDA).c_str(), 0600);
  auto arquivo = opcoes_.dados / "marlune.db";
  if (opcoes_.resetar) {
    for (const char* suf : {"", "-wal", "-shm"}) std::filesystem::remove(arquivo.string() + suf);
  }
  db_ = std::make_unique<Banco>(arquivo);
  bool vazio = prepararEsquema(*db_);
  if (vazio) {
    Transacao t(*db_);
    semear(*db_, agora());
    t.confirmar();
    log(opcoes_.resetar ? "banco recriado com os dados de exemplo" : "banco novo com os dados de exemplo");
  }
  recarregarReferencia();
  if (vazio) {
    static const httplib::Request semRequisicao;
    Ctx c{*this, semRequisicao, "semente"};
    c.agora = agora();
    Transacao t(*db_);
    marcarPrazosJaAvisados(c);
    t.confirmar();
  }
}

void Servico::recarregarReferencia() {
  auto nova = std::make_unique<Referencia>(Referencia::carregar(*db_));
  if (ref_) aposentadas_.push_back(std::move(ref_));
  ref_ = std::move(nova);
  mudou_ = true;
}

bool Servico::vezDeConferirPrazos(std::int64_t agora) {
  // Relógio que voltou também confere: o minuto guardado já não diz nada.
  if (prazosConferidosEm_ && agora >= *prazosConferidosEm_ && agora - *prazosConferidosEm_ < 60) return false;
  prazosConferidosEm_ = agora;
  return true;
}

void Servico::comecarChamada() {
  aposentadas_.clear();
  mudou_ = false;
}

std::string Servico::novoRequestId() {
  std::uint64_t n;
  {
    std::lock_guard t(travaId_);
    sequencia_ = sequencia_ * 6364136223846793005ULL + 1442695040888963407ULL;
    n = sequencia_;
  }
  char b[32];
  std::snprintf(b, sizeof b, "req_%016llx", static_cast<unsigned long long>(n));
  return b;
}

void Servico::enviarEmail(const std::string& para, const std::string& linha) {
  // Os códigos de entrada ficam aqui: o arquivo nasce 0600 (e volta a 0600 se alguém o abriu).
  auto caminho = opcoes_.dados / CAIXA_DE_SAIDA;
  int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw std::runtime_error("não foi possível abrir " + caminho.string());
  ::fchmod(fd, 0600);
  std::string texto = para + " " + linha + "\n";
  bool ok = ::write(fd, texto.data(), texto.size()) == static_cast<ssize_t>(texto.size());
  ::close(fd);
  if (!ok) throw std::runtime_error("não foi possível gravar em " + caminho.string());
  // O conteúdo (o código de entrada) fica só na caixa de saída, que é do dono; o log diz a quem.
  log("e-mail para " + para);
}

void registrarRotas(httplib::Server& srv, Servico& s) {
  rotasAuth(srv, s);
  rotasPessoa(srv, s);
  rotasPedidos(srv, s);
  rotasAcoes(srv, s);
  rotasInicio(srv, s);
  rotasCatalogo(srv, s);
  rotasAdmin(srv, s);
  registrarAtualizacoes(srv, s);
  srv.set_error_handler([&s](const httplib::Request& req, httplib::Response& res) {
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
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    log("erro interno " + rid + " em " + req.method + " " + req.path + ": " + what);
    res.status = 500;
    res.set_header("X-Request-Id", rid);
    res.set_content(
        envelopeErro("INTERNAL_ERROR", "A Marlune teve um problema agora. Tente de novo em instantes.", rid).dump(),
        "application/json; charset=utf-8");
  });
}

namespace {
void ajustar(httplib::Server& srv, Servico& s) {
  recusarCorposSemLimite(srv, s);
  srv.set_tcp_nodelay(true);
  srv.set_keep_alive_max_count(1000);
  srv.set_keep_alive_timeout(30);
  srv.set_read_timeout(30, 0);
  srv.set_write_timeout(30, 0);
  srv.set_payload_max_length(2 * 1024 * 1024);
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
    std::lock_guard t(travaWorker_);
    pararWorker_ = true;
  }
  acordarWorker_.notify_all();
  if (api_) api_->stop();
  if (vandro_) vandro_->stop();
}

void Execucao::esperar() {
  if (tApi_.joinable()) tApi_.join();
  if (tVandro_.joinable()) tVandro_.join();
  if (tWorker_.joinable()) tWorker_.join();
}

}  // namespace servico
