// Apoio dos testes de atualização: pasta temporária, chaves e assinaturas do
// minisign de verdade, pacotes feitos pelo scripts/assinar-pacote e um servidor
// HTTPS local que serve o manifesto e os pacotes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace apoio {

namespace fs = std::filesystem;

std::string ler_arquivo(const fs::path& caminho);
void gravar_arquivo(const fs::path& caminho, const std::string& conteudo);
std::vector<std::uint8_t> bytes(const std::string& texto);
std::string base64(const std::string& dados);
// Roda um comando do shell; falha o teste se não sair com 0.
void rodar(const std::string& comando);

class PastaTemporaria {
 public:
  PastaTemporaria();
  ~PastaTemporaria();
  const fs::path& caminho() const { return caminho_; }

 private:
  fs::path caminho_;
};

// Um par de chaves minisign sem senha (minisign -G -W).
struct Chaves {
  fs::path secreta;
  fs::path publica;
  std::string publica_base64() const;  // o texto que o build recebe
};
Chaves criar_chaves(const fs::path& pasta, const std::string& nome);

// Assina com o minisign; devolve o Base64 do arquivo .minisig.
std::string assinar(const Chaves& chaves, const fs::path& arquivo, bool legado = false,
                    const std::string& comentario = "teste");

// O pacote como o scripts/assinar-pacote o faz; devolve o caminho do .tar.gz.
fs::path empacotar(const Chaves& chaves, const fs::path& executavel, const std::string& versao,
                   const std::string& url_base, const fs::path& saida);

// Servidor HTTPS em 127.0.0.1 com certificado próprio ("localhost").
class Servidor {
 public:
  Servidor();
  ~Servidor();

  std::string base() const;  // https://localhost:PORTA
  const std::string& ca_pem() const { return ca_pem_; }

  void manifesto(std::string json);  // vazio: 404
  void arquivo(const std::string& caminho, std::string conteudo);  // vazio: 404
  int pedidos_de_manifesto() const { return pedidos_manifesto_; }
  std::pair<std::string, std::string> ultimo_download();  // User-Agent e Accept
  // Enquanto segurados, os downloads de pacote esperam por soltar().
  void segurar();
  void soltar();

 private:
  PastaTemporaria pasta_;
  std::string ca_pem_;
  std::unique_ptr<httplib::SSLServer> servidor_;
  std::thread thread_;
  int porta_ = 0;
  std::mutex trava_;
  std::condition_variable cv_;
  bool segurado_ = false;
  std::string manifesto_;
  std::string agente_, aceitar_;
  std::map<std::string, std::string> arquivos_;
  std::atomic<int> pedidos_manifesto_{0};
};

#ifdef MARLUNE_SERVICO_EXE
// O serviço de desenvolvimento de verdade (marlune-servico), servindo a pasta
// de atualizações em /download/; a CA dele sai da própria pasta de dados.
class ServicoDeDesenvolvimento {
 public:
  ServicoDeDesenvolvimento();
  ~ServicoDeDesenvolvimento();

  std::string base() const;  // https://localhost:PORTA
  const std::string& ca_pem() const { return ca_pem_; }
  const fs::path& atualizacoes() const { return atualizacoes_; }

 private:
  PastaTemporaria pasta_;
  fs::path atualizacoes_;
  std::string ca_pem_;
  int pid_ = -1;
  int porta_ = 0;
};
#endif

}  // namespace apoio
