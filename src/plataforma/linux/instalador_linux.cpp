// Instalador do Linux: o baixador comum traz o pacote conferido; aqui se tira
// dele o executável, que troca o arquivo do que está rodando.
#include "plataforma/instalador.hpp"

#include "atualizacao/baixador.hpp"
#include "atualizacao/pacote.hpp"

#include <gio/gio.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace marlune {
namespace {

Falha erro(std::string texto) { return falha("ATUALIZACAO", std::move(texto)); }

std::string texto_do_sistema(int codigo) { return std::system_category().message(codigo); }

// A instância única é um nome no barramento da sessão. Soltá-lo antes do exec
// garante que o processo novo não o ache ainda com o velho e saia achando que
// já há uma janela aberta.
void soltar_nome_da_instancia() {
  GApplication* aplicacao = g_application_get_default();
  if (!aplicacao || !g_application_get_is_registered(aplicacao) || g_application_get_is_remote(aplicacao)) return;
  GDBusConnection* conexao = g_application_get_dbus_connection(aplicacao);
  const char* id = g_application_get_application_id(aplicacao);
  if (!conexao || !id) return;
  GVariant* r = g_dbus_connection_call_sync(conexao, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "ReleaseName", g_variant_new("(s)", id), nullptr,
                                            G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (r) g_variant_unref(r);
}

class InstaladorLinux final : public Instalador {
 public:
  InstaladorLinux(Baixador baixador, std::filesystem::path executavel, std::vector<std::string> argumentos)
      : baixador_(std::move(baixador)), executavel_(std::move(executavel)), argumentos_(std::move(argumentos)) {}

  Resultado<std::optional<Lancamento>> procurar(std::stop_token parar) override {
    return baixador_.procurar(std::move(parar));
  }

  Resultado<std::vector<std::uint8_t>> baixar(const Lancamento& lancamento, std::stop_token parar) override {
    return baixador_.baixar(lancamento, std::move(parar));
  }

  Resultado<void> instalar(std::span<const std::uint8_t> pacote) override {
    auto executavel = executavel_do_pacote(pacote);
    if (!executavel) return falha(executavel.error());
    return substituir(*executavel);
  }

  Erro reiniciar() override {
    std::vector<char*> argv;
    for (auto& a : argumentos_) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    soltar_nome_da_instancia();
    ::execv(executavel_.c_str(), argv.data());
    return Erro{0, "ATUALIZACAO", "não foi possível executar " + executavel_.string() + ": " + texto_do_sistema(errno)};
  }

 private:
  // Grava ao lado, com o mesmo modo, sincroniza e só então troca pelo nome:
  // quem abrir o caminho vê o arquivo velho inteiro ou o novo inteiro.
  Resultado<void> substituir(std::span<const std::uint8_t> conteudo) {
    struct stat atual {};
    if (::stat(executavel_.c_str(), &atual) != 0)
      return erro("não foi possível ler " + executavel_.string() + ": " + texto_do_sistema(errno));
    auto pasta = executavel_.parent_path();
    std::string nome = ".";
    nome += executavel_.filename().string();
    nome += ".novo-XXXXXX";
    std::string modelo = (pasta / nome).string();
    int fd = ::mkostemp(modelo.data(), O_CLOEXEC);
    if (fd < 0) return erro("não foi possível gravar em " + pasta.string() + ": " + texto_do_sistema(errno));
    auto desistir = [&](const std::string& oque) {
      int codigo = errno;
      ::close(fd);
      ::unlink(modelo.c_str());
      return erro(oque + ": " + texto_do_sistema(codigo));
    };
    std::size_t escrito = 0;
    while (escrito < conteudo.size()) {
      auto n = ::write(fd, conteudo.data() + escrito, conteudo.size() - escrito);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return desistir("não foi possível gravar " + modelo);
      escrito += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, atual.st_mode & 07777) != 0) return desistir("não foi possível ajustar o modo de " + modelo);
    if (::fsync(fd) != 0) return desistir("não foi possível sincronizar " + modelo);
    if (::close(fd) != 0) {
      int codigo = errno;
      ::unlink(modelo.c_str());
      return erro("não foi possível fechar " + modelo + ": " + texto_do_sistema(codigo));
    }
    if (::rename(modelo.c_str(), executavel_.c_str()) != 0) {
      int codigo = errno;
      ::unlink(modelo.c_str());
      return erro("não foi possível substituir " + executavel_.string() + ": " + texto_do_sistema(codigo));
    }
    // A troca de nome só é durável depois de sincronizar a pasta.
    if (int dir = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return {};
  }

  Baixador baixador_;
  std::filesystem::path executavel_;
  std::vector<std::string> argumentos_;
};

std::vector<std::string> argumentos_do_processo() {
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::string tudo((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::string> saida;
  std::size_t inicio = 0;
  while (inicio < tudo.size()) {
    auto fim = tudo.find('\0', inicio);
    if (fim == std::string::npos) fim = tudo.size();
    saida.push_back(tudo.substr(inicio, fim - inicio));
    inicio = fim + 1;
  }
  return saida;
}

}  // namespace

Instalacao classificar_instalacao(const std::filesystem::path& executavel, unsigned dono, unsigned usuario,
                                  bool gravavel) {
  // O .deb põe o executável em usr/bin; o arquivo por usuário, em marlune/bin.
  // Pelo lugar, o do pacote fica com o dpkg mesmo quando quem roda é root.
  auto pasta = executavel.parent_path();
  if (pasta.filename() == "bin" && pasta.parent_path().filename() == "usr") return Instalacao::pacote_do_sistema;
  if (dono != usuario || !gravavel) return Instalacao::pacote_do_sistema;
  return Instalacao::arquivo_do_usuario;
}

Instalacao instalacao_atual() {
  std::error_code ec;
  auto executavel = std::filesystem::read_symlink("/proc/self/exe", ec);
  struct stat info {};
  if (ec || ::stat(executavel.c_str(), &info) != 0) return Instalacao::pacote_do_sistema;
  bool gravavel = ::access(executavel.c_str(), W_OK) == 0 && ::access(executavel.parent_path().c_str(), W_OK) == 0;
  return classificar_instalacao(executavel, info.st_uid, ::geteuid(), gravavel);
}

Resultado<std::shared_ptr<Instalador>> criar_instalador(OpcoesInstalador opcoes) {
  auto baixador = Baixador::criar(std::move(opcoes));
  if (!baixador) return falha(baixador.error());
  // Lidos no começo: depois da troca, /proc/self/exe aponta para um arquivo apagado.
  std::error_code ec;
  auto executavel = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return erro("não foi possível achar o executável atual: " + ec.message());
  auto argumentos = argumentos_do_processo();
  if (argumentos.empty()) return erro("não foi possível ler os argumentos do processo");
  return std::shared_ptr<Instalador>(
      std::make_shared<InstaladorLinux>(std::move(*baixador), std::move(executavel), std::move(argumentos)));
}

}  // namespace marlune
