// Instalador do Linux: baixa com a libcurl (agente próprio, sem sessão, TLS
// conferido), confere a assinatura minisign e troca o arquivo do executável.
#include "plataforma/instalador.hpp"

#include "atualizacao/minisign.hpp"
#include "atualizacao/pacote.hpp"
#include "atualizacao/pacote_assinado.hpp"
#include "rede/tls_raizes.hpp"

#include <curl/curl.h>
#include <gio/gio.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

namespace marlune {
namespace {

constexpr std::size_t MANIFESTO_MAX = std::size_t{1} << 20;
constexpr std::size_t PACOTE_MAX = std::size_t{512} << 20;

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

struct Recebido {
  std::vector<std::uint8_t> corpo;
  std::size_t maximo = 0;
  bool excedeu = false;
};

std::size_t receber(char* dados, std::size_t, std::size_t n, void* usuario) {
  auto& r = *static_cast<Recebido*>(usuario);
  if (r.corpo.size() + n > r.maximo) {
    r.excedeu = true;
    return 0;
  }
  r.corpo.insert(r.corpo.end(), dados, dados + n);
  return n;
}

struct Curl {
  CURL* h = curl_easy_init();
  curl_slist* cabecalhos = nullptr;
  ~Curl() {
    curl_slist_free_all(cabecalhos);
    curl_easy_cleanup(h);
  }
};

class InstaladorLinux final : public Instalador {
 public:
  InstaladorLinux(OpcoesInstalador opcoes, minisign::ChavePublica chave, std::shared_ptr<const tls::Raizes> raizes,
                  std::filesystem::path executavel, std::vector<std::string> argumentos)
      : opcoes_(std::move(opcoes)),
        chave_(chave),
        raizes_(std::move(raizes)),
        executavel_(std::move(executavel)),
        argumentos_(std::move(argumentos)) {}

  Resultado<std::optional<Lancamento>> procurar(std::stop_token parar) override {
    auto corpo = obter(opcoes_.endereco_manifesto, "application/json", MANIFESTO_MAX, parar);
    if (!corpo) return falha(corpo.error());
    std::string_view texto(reinterpret_cast<const char*>(corpo->data()), corpo->size());
    return lancamento_mais_novo(texto, opcoes_.plataforma, opcoes_.versao_atual);
  }

  Resultado<std::vector<std::uint8_t>> baixar(const Lancamento& lancamento, std::stop_token parar) override {
    auto assinatura = minisign::ler_assinatura(lancamento.assinatura);
    if (!assinatura) return falha(assinatura.error());
    auto pacote = obter(lancamento.url, "application/octet-stream", PACOTE_MAX, parar);
    if (!pacote) return falha(pacote.error());
    if (auto ok = conferir_pacote(chave_, *assinatura, lancamento, opcoes_.plataforma, opcoes_.versao_atual, *pacote);
        !ok)
      return falha(ok.error());
    return pacote;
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
  Resultado<std::vector<std::uint8_t>> obter(const std::string& endereco, const char* aceitar, std::size_t maximo,
                                             std::stop_token parar) {
    static std::once_flag iniciada;
    std::call_once(iniciada, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Curl c;
    if (!c.h) return erro("não foi possível iniciar a requisição");
    Recebido r{{}, maximo, false};
    char detalhe[CURL_ERROR_SIZE] = {};
    c.cabecalhos = curl_slist_append(c.cabecalhos, (std::string("Accept: ") + aceitar).c_str());
    curl_easy_setopt(c.h, CURLOPT_URL, endereco.c_str());
    curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, c.cabecalhos);
    curl_easy_setopt(c.h, CURLOPT_USERAGENT, opcoes_.agente.c_str());
    curl_easy_setopt(c.h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c.h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c.h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c.h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c.h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT, 30L);
    // Sem prazo total (o pacote pode ser grande), mas uma conexão parada cai.
    curl_easy_setopt(c.h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c.h, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c.h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c.h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maximo));
    curl_easy_setopt(c.h, CURLOPT_WRITEFUNCTION, receber);
    curl_easy_setopt(c.h, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(c.h, CURLOPT_ERRORBUFFER, detalhe);
    curl_easy_setopt(c.h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c.h, CURLOPT_XFERINFOFUNCTION, progresso);
    curl_easy_setopt(c.h, CURLOPT_XFERINFODATA, &parar);
    if (tls::instalar(c.h, *raizes_) != CURLE_OK) return erro("não foi possível configurar o TLS");
    if (parar.stop_requested()) return erro("interrompido");
    auto codigo = curl_easy_perform(c.h);
    if (r.excedeu || codigo == CURLE_FILESIZE_EXCEEDED) return erro("resposta grande demais de " + endereco);
    if (codigo != CURLE_OK)
      return erro("falha na requisição a " + endereco + ": " +
                  (detalhe[0] ? std::string(detalhe) : std::string(curl_easy_strerror(codigo))));
    long status = 0;
    curl_easy_getinfo(c.h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) return erro("Download request failed with status: " + std::to_string(status));
    return std::move(r.corpo);
  }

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

  static int progresso(void* parar, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::stop_token*>(parar)->stop_requested() ? 1 : 0;
  }

  OpcoesInstalador opcoes_;
  minisign::ChavePublica chave_;
  std::shared_ptr<const tls::Raizes> raizes_;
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
  auto chave = minisign::ler_chave_publica(opcoes.chave_publica);
  if (!chave) return falha(chave.error());
  auto raizes = opcoes.raizes_pem.empty() ? tls::embutidas() : tls::Raizes::de_pem(opcoes.raizes_pem);
  if (!raizes) return falha(raizes.error());
  // Lidos no começo: depois da troca, /proc/self/exe aponta para um arquivo apagado.
  std::error_code ec;
  auto executavel = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return erro("não foi possível achar o executável atual: " + ec.message());
  auto argumentos = argumentos_do_processo();
  if (argumentos.empty()) return erro("não foi possível ler os argumentos do processo");
  return std::shared_ptr<Instalador>(
      std::make_shared<InstaladorLinux>(std::move(opcoes), *chave, std::move(*raizes), std::move(executavel),
                                        std::move(argumentos)));
}

}  // namespace marlune
