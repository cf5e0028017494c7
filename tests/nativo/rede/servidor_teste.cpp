/*
 * Runs the servers that the network tests talk to, on loopback and with certificates made on the
 * spot. Servidor wraps an httplib server: routes are added through http(), iniciar() opens the
 * port and starts the thread, and each handled request is recorded under a mutex for the tests to
 * query from their own thread. ProxyH2 starts nghttpx as a separate process in front of a plain
 * Servidor, to offer HTTP/2. Both take their certificate from certificados(), whose CA is also
 * what raizes_de_teste() hands to the client, so the two sides match.
 */
#include "servidor_teste.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <brotli/encode.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace teste {

namespace {

// A file that cannot be opened gives an empty string, not an exception.
std::string ler(const std::string& caminho) {
  std::ifstream f(caminho);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void rodar(const std::string& comando) {
  if (std::system(comando.c_str()) != 0) throw std::runtime_error("falhou: " + comando);
}

// Port 0 lets the system choose, and getsockname tells which one it gave. The socket is closed
// before returning, so the number is not reserved for the caller.
int porta_livre() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

// Only tries to connect and hangs up at once; a refusal means that nobody is listening yet.
bool aceita(int porta) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(porta));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

}  // namespace

// Made once per process, on first use, and shared from then on. A second CA would not match the
// roots the clients already hold.
const Certificados& certificados() {
  static const Certificados c = [] {
    // A writable array and not a literal pointer, since mkdtemp writes the final name over the
    // X's.
    char modelo[] = "/tmp/marlune-gateway-XXXXXX";
    const std::string d = mkdtemp(modelo);
    rodar("cd " + d +
          " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem"
          " -days 2 -subj '/CN=Marlune Teste CA' -addext basicConstraints=critical,CA:TRUE"
          " -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null"
          " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout srv.key -out srv.csr"
          " -subj /CN=localhost 2>/dev/null"
          " && printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n"
          "extendedKeyUsage=serverAuth\\n' > ext.cnf"
          " && openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem -days 2"
          " -extfile ext.cnf 2>/dev/null");
    return Certificados{d, d + "/ca.pem", d + "/srv.pem", d + "/srv.key"};
  }();
  return c;
}

std::shared_ptr<const marlune::tls::Raizes> raizes_de_teste() {
  static auto r = *marlune::tls::Raizes::de_pem(ler(certificados().ca));
  return r;
}

Servidor::Servidor(bool tls) : tls_(tls) {
  if (tls)
    srv_ = std::make_unique<httplib::SSLServer>(certificados().cert.c_str(), certificados().chave.c_str());
  else
    srv_ = std::make_unique<httplib::Server>();
  // Sem isso cada pedido espera 40 ms (Nagle) e as conexões são trocadas.
  srv_->set_tcp_nodelay(true);
  // High limits so that the server does not close a connection by itself; a test that counts
  // connections would then blame the client for the new one.
  srv_->set_keep_alive_max_count(100000);
  srv_->set_keep_alive_timeout(60);
  // In httplib a connection holds its thread while kept alive, so the pool has to exceed the
  // number of open connections. The server takes ownership of the pool.
  srv_->new_task_queue = [] { return new httplib::ThreadPool(256); };
  // Antes de a resposta sair: quando o cliente volta, o pedido já está registrado.
  srv_->set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    // Handlers run on many threads at once, and the tests read the same list from another.
    std::lock_guard t(m_);
    recebidos_.push_back(Recebido{req.method, req.path, req.body, req.headers, req.remote_port});
  });
}

// Binding comes first, so the port is known before the thread exists. Returning only once the
// server is running spares the tests from connecting too early. Routes must be in place by then.
void Servidor::iniciar() {
  porta_ = srv_->bind_to_any_port("127.0.0.1");
  if (porta_ <= 0) throw std::runtime_error("servidor de teste não abriu porta");
  thread_ = std::jthread([this] { srv_->listen_after_bind(); });
  while (!srv_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// stop() makes the listening thread return, and only then can join finish. If iniciar was never
// called there is no thread to wait for.
Servidor::~Servidor() {
  srv_->stop();
  if (thread_.joinable()) thread_.join();
}

marlune::url::Url Servidor::base() const {
  return *marlune::url::analisar("https://127.0.0.1:" + std::to_string(porta_) + "/");
}

// Returns a copy, so the caller can go through it while new requests keep arriving.
std::vector<Recebido> Servidor::recebidos() const {
  std::lock_guard t(m_);
  return recebidos_;
}

std::size_t Servidor::quantos(const std::string& caminho) const {
  std::lock_guard t(m_);
  std::size_t n = 0;
  for (const auto& r : recebidos_) n += r.caminho == caminho;
  return n;
}

std::size_t Servidor::conexoes() const {
  std::lock_guard t(m_);
  // Each open connection has its own remote port, so distinct ports count connections. One that
  // never delivered a request is not seen here.
  std::set<int> portas;
  for (const auto& r : recebidos_) portas.insert(r.porta_remota);
  return portas.size();
}

ProxyH2::ProxyH2(int porta_backend) : porta_(porta_livre()) {
  const auto& c = certificados();
  // The empty configuration file keeps the machine's own nghttpx settings out of the test. The key
  // and then the certificate come last, as positional arguments.
  std::vector<std::string> args = {"nghttpx",
                                   "--conf=/dev/null",
                                   "--frontend=127.0.0.1," + std::to_string(porta_),
                                   "--backend=127.0.0.1," + std::to_string(porta_backend),
                                   "--workers=1",
                                   "--no-ocsp",
                                   "--errorlog-file=/dev/null",
                                   "--log-level=ERROR",
                                   c.chave,
                                   c.cert};
  std::vector<char*> argv;
  // The pointers go into the strings of args, which must not change or be destroyed before the
  // spawn. The null at the end marks the end of the list.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
#ifndef MARLUNE_NGHTTPX
// The build may define a full path; without it the name is looked up in PATH.
#define MARLUNE_NGHTTPX "nghttpx"
#endif
  if (posix_spawnp(&pid_, MARLUNE_NGHTTPX, nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("nghttpx não iniciou");
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The process exists before its port does. It is tried every 20 ms for up to 10 seconds, so the
  // tests never meet a proxy that is still starting.
  while (!aceita(porta_)) {
    if (std::chrono::steady_clock::now() > limite) throw std::runtime_error("nghttpx não abriu a porta");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

ProxyH2::~ProxyH2() {
  if (pid_ > 0) {
    // SIGTERM asks it to leave, and waitpid collects it so that no zombie stays behind for the
    // rest of the run.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

int porta_fechada() { return porta_livre(); }

std::string gzip(const std::string& dados) {
  z_stream z{};
  // 31 is 15 + 16: the largest window, plus 16 to ask zlib for a gzip header instead of its own.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  // With room for the worst case, a single deflate with Z_FINISH does all the work and no loop is
  // needed. The excess is cut off by total_out afterwards.
  std::string saida(deflateBound(&z, static_cast<uLong>(dados.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  deflate(&z, Z_FINISH);
  saida.resize(z.total_out);
  deflateEnd(&z);
  return saida;
}

std::string brotli(const std::string& dados) {
  // n works both ways: it goes in as the space available and comes out as the size written, which
  // the resize then uses.
  std::size_t n = BrotliEncoderMaxCompressedSize(dados.size());
  std::string saida(n, '\0');
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, dados.size(),
                        reinterpret_cast<const uint8_t*>(dados.data()), &n, reinterpret_cast<uint8_t*>(saida.data()));
  saida.resize(n);
  return saida;
}

}  // namespace teste
