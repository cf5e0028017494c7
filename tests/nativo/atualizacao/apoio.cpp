/*
 * Test support that drives real tools through the shell and runs local HTTPS servers for the
 * update tests. Keys, signatures and packages are made by external commands writing to disk, and
 * their results are read back as text. The in-process server answers from a manifest and a file
 * map that tests change while it runs, so one mutex guards them, and a condition variable can hold
 * downloads halfway. The optional development service runs as a child process, and its port is
 * learned from its output. Both servers keep their files in a temporary folder that is deleted
 * after they stop.
 */
#include "apoio.hpp"

#include <httplib.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace apoio {

// A file that can't be opened yields an empty string, not an error.
std::string ler_arquivo(const fs::path& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void gravar_arquivo(const fs::path& caminho, const std::string& conteudo) {
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f << conteudo;
}

std::vector<std::uint8_t> bytes(const std::string& texto) { return {texto.begin(), texto.end()}; }

std::string base64(const std::string& dados) {
  // The encoded length macro counts the terminating NUL as well: 3 input bytes need 5, of which 4
  // are text. The resize below drops that last byte so the NUL doesn't end up inside the string.
  std::string saida(sodium_base64_ENCODED_LEN(dados.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(saida.data(), saida.size(), reinterpret_cast<const unsigned char*>(dados.data()), dados.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  saida.resize(saida.size() - 1);
  return saida;
}

// ASSERT_EQ needs a void function and returns only from this one, so a caller carries on after a
// failure with the test already marked as failed.
void rodar(const std::string& comando) {
  int r = std::system(comando.c_str());
  ASSERT_EQ(r, 0) << comando;
}

PastaTemporaria::PastaTemporaria() {
  // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, not a constant.
  std::string modelo = (fs::temp_directory_path() / "marlune-atualizacao-XXXXXX").string();
  caminho_ = ::mkdtemp(modelo.data());
}

PastaTemporaria::~PastaTemporaria() {
  std::error_code ec;
  // The error_code overload reports a failed removal through ec instead of throwing from the
  // destructor.
  fs::remove_all(caminho_, ec);
}

std::string Chaves::publica_base64() const { return base64(ler_arquivo(publica)); }

Chaves criar_chaves(const fs::path& pasta, const std::string& nome) {
  Chaves c{pasta / (nome + ".key"), pasta / (nome + ".pub")};
  rodar("minisign -G -W -f -p '" + c.publica.string() + "' -s '" + c.secreta.string() + "' >/dev/null");
  return c;
}

// The signature is left beside the signed file, as its name plus ".minisig". The comment and paths
// go to the shell inside single quotes, so they must not contain one.
std::string assinar(const Chaves& chaves, const fs::path& arquivo, bool legado, const std::string& comentario) {
  auto sig = arquivo.string() + ".minisig";
  rodar(std::string("minisign -S ") + (legado ? "-l " : "") + "-s '" + chaves.secreta.string() + "' -m '" +
        arquivo.string() + "' -x '" + sig + "' -t '" + comentario + "' >/dev/null");
  return base64(ler_arquivo(sig));
}

fs::path empacotar(const Chaves& chaves, const fs::path& executavel, const std::string& versao,
                   const std::string& url_base, const fs::path& saida) {
  rodar(std::string(MARLUNE_SCRIPTS_DIR) + "/assinar-pacote -k '" + chaves.secreta.string() + "' -e '" +
        executavel.string() + "' -v " + versao + " -u " + url_base + " -o '" + saida.string() + "' >/dev/null");
  // The path is computed here, not reported by the script, so it must follow the script's naming
  // of packages.
  return saida / ("marlune-" + versao + "-linux-" + MARLUNE_ARCH + ".tar.gz");
}

Servidor::Servidor() {
  auto p = pasta_.caminho();
  rodar("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=localhost "
        "-addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" +
        (p / "chave.pem").string() + "' -out '" + (p / "cert.pem").string() + "' 2>/dev/null");
  ca_pem_ = ler_arquivo(p / "cert.pem");
  servidor_ = std::make_unique<httplib::SSLServer>((p / "cert.pem").c_str(), (p / "chave.pem").c_str());
  // Registered before the catch-all route, since httplib tries handlers in the order they were
  // added. The counter goes up before the 404 test, so requests with no manifest set count too.
  servidor_->Get("/download/latest.json", [this](const httplib::Request&, httplib::Response& r) {
    ++pedidos_manifesto_;
    std::lock_guard trava(trava_);
    if (manifesto_.empty()) {
      r.status = 404;
      return;
    }
    r.set_content(manifesto_, "application/json");
  });
  servidor_->Get("/(.*)", [this](const httplib::Request& q, httplib::Response& r) {
    std::unique_lock trava(trava_);
    // The headers are stored before the wait, so ultimo_download can see a request that is still
    // being held. The wait gives up the mutex, which lets soltar and the setters run meanwhile.
    agente_ = q.get_header_value("User-Agent");
    aceitar_ = q.get_header_value("Accept");
    cv_.wait(trava, [this] { return !segurado_; });
    auto it = arquivos_.find(q.path);
    if (it == arquivos_.end()) {
      r.status = 404;
      return;
    }
    r.set_content(it->second, "application/octet-stream");
  });
  // Binding happens before the thread starts, so porta_ is already set when base() is first
  // called. The constructor then waits until the server is running.
  porta_ = servidor_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { servidor_->listen_after_bind(); });
  while (!servidor_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

Servidor::~Servidor() {
  // Release held downloads first: a handler still waiting on the condition variable would keep the
  // server thread from finishing, and the join would hang.
  soltar();
  servidor_->stop();
  thread_.join();
}

std::pair<std::string, std::string> Servidor::ultimo_download() {
  std::lock_guard trava(trava_);
  return {agente_, aceitar_};
}

std::string Servidor::base() const { return "https://localhost:" + std::to_string(porta_); }

void Servidor::manifesto(std::string json) {
  std::lock_guard trava(trava_);
  manifesto_ = std::move(json);
}

// The path is compared with the request path as it is, so it needs its leading slash.
void Servidor::arquivo(const std::string& caminho, std::string conteudo) {
  std::lock_guard trava(trava_);
  if (conteudo.empty())
    arquivos_.erase(caminho);
  else
    arquivos_[caminho] = std::move(conteudo);
}

void Servidor::segurar() {
  std::lock_guard trava(trava_);
  segurado_ = true;
}

void Servidor::soltar() {
  {
    std::lock_guard trava(trava_);
    segurado_ = false;
  }
  // Notifying after the mutex is released keeps woken handlers from blocking on it at once.
  cv_.notify_all();
}

#ifdef MARLUNE_SERVICO_EXE
// Starts the service with its standard output tied to a pipe, then reads that pipe until the port
// shows up. The parent closes its own write end, so a child that dies gives end of file and an
// exception instead of an endless wait.
ServicoDeDesenvolvimento::ServicoDeDesenvolvimento() {
  atualizacoes_ = pasta_.caminho() / "atualizacoes";
  auto dados = pasta_.caminho() / "dados";
  fs::create_directories(atualizacoes_);
  int canal[2];
  if (::pipe(canal) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(canal[1], 1);
    ::close(canal[0]);
    ::close(canal[1]);
    std::string d = dados.string(), a = atualizacoes_.string();
    ::execl(MARLUNE_SERVICO_EXE, MARLUNE_SERVICO_EXE, "--dados", d.c_str(), "--atualizacoes", a.c_str(), "--porta", "0",
            "--porta-vandro", "0", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(canal[1]);
  // A porta vem na linha "ouvindo em https://127.0.0.1:PORTA" do próprio serviço.
  std::unique_ptr<FILE, decltype(&::fclose)> saida(::fdopen(canal[0], "r"), &::fclose);
  char linha[1024];
  const std::string marca = "ouvindo em https://127.0.0.1:";
  while (porta_ == 0 && std::fgets(linha, sizeof linha, saida.get())) {
    std::string l(linha);
    if (auto p = l.find(marca); p != std::string::npos) porta_ = std::atoi(l.c_str() + p + marca.size());
  }
  if (porta_ == 0) throw std::runtime_error("o marlune-servico não começou a ouvir");
  // O resto da saída é descartado numa thread, para o serviço nunca travar escrevendo.
  std::thread([s = saida.release()] {
    // The thread owns the stream and captures nothing of the object, so it may outlive it. It ends
    // when the service closes its output.
    char b[1024];
    while (std::fgets(b, sizeof b, s)) {
    }
    ::fclose(s);
  }).detach();
  // Read only after the port line has appeared, because the service itself must have written this
  // file by then.
  ca_pem_ = ler_arquivo(dados / "ca.pem");
}

ServicoDeDesenvolvimento::~ServicoDeDesenvolvimento() {
  // waitpid holds the destructor until the child is gone. Members are destroyed after this body,
  // so the folder is removed when the service no longer uses it.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

std::string ServicoDeDesenvolvimento::base() const { return "https://localhost:" + std::to_string(porta_); }
#endif

}  // namespace apoio
