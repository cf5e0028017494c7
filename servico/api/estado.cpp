#include "api/estado.hpp"

#include "base/log.hpp"
#include "dados/esquema.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace servico {

std::int64_t agoraReal() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Estado::Estado(Opcoes opcoes, Relogio relogio) : opcoes_(std::move(opcoes)), relogio_(std::move(relogio)) {
  std::random_device rd;
  sequencia_ = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
}
Estado::~Estado() = default;

bool Estado::abrirBanco() {
  if (auto erro = prepararPasta(opcoes_.dados); !erro.empty()) throw std::runtime_error(erro);
  // Uma caixa de saída de antes, legível por todos, fica só para o dono.
  ::chmod((opcoes_.dados / CAIXA_DE_SAIDA).c_str(), 0600);
  auto arquivo = opcoes_.dados / "marlune.db";
  if (opcoes_.resetar) {
    for (const char* suf : {"", "-wal", "-shm"}) std::filesystem::remove(arquivo.string() + suf);
  }
  db_ = std::make_unique<Banco>(arquivo);
  return prepararEsquema(*db_);
}

void Estado::recarregarReferencia() {
  auto nova = std::make_unique<Referencia>(Referencia::carregar(*db_));
  if (ref_) aposentadas_.push_back(std::move(ref_));
  ref_ = std::move(nova);
  mudou_ = true;
}

bool Estado::vezDeConferirPrazos(std::int64_t agora) {
  // Relógio que voltou também confere: o minuto guardado já não diz nada.
  if (prazosConferidosEm_ && agora >= *prazosConferidosEm_ && agora - *prazosConferidosEm_ < 60) return false;
  prazosConferidosEm_ = agora;
  return true;
}

void Estado::comecarChamada() {
  aposentadas_.clear();
  mudou_ = false;
}

std::string Estado::novoRequestId() {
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

void Estado::enviarEmail(const std::string& para, const std::string& linha) {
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

}  // namespace servico
