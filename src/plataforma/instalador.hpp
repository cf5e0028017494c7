// O instalador de atualizações da plataforma: procura a versão nova no
// manifesto, baixa e confere o pacote, troca o executável e reinicia.
#pragma once

#include "comum/erro.hpp"
#include "plataforma/proxy_do_sistema.hpp"
#include "atualizacao/manifesto.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace marlune {

class Instalador {
 public:
  virtual ~Instalador() = default;

  // nullopt quando o manifesto não oferece versão maior que a atual. Um pedido
  // de parada interrompe a requisição em andamento (o programa está saindo).
  virtual Resultado<std::optional<Lancamento>> procurar(std::stop_token parar) = 0;
  // O pacote inteiro em memória, já com a assinatura conferida e com a versão e
  // a plataforma do comentário confiável iguais às do lançamento.
  virtual Resultado<std::vector<std::uint8_t>> baixar(const Lancamento& lancamento, std::stop_token parar) = 0;
  // Põe o executável do pacote no lugar do que está rodando.
  virtual Resultado<void> instalar(std::span<const std::uint8_t> pacote) = 0;
  // Recomeça o processo com os mesmos argumentos; só volta se não conseguiu.
  virtual Erro reiniciar() = 0;
};

struct OpcoesInstalador {
  std::string endereco_manifesto;
  std::string plataforma;     // chave em "platforms" (chave_de_plataforma)
  std::string versao_atual;
  std::string chave_publica;  // Base64 do arquivo de chave pública minisign
  std::string agente;         // User-Agent das requisições do instalador
  // Raízes de confiança em PEM no lugar das embutidas; só os testes preenchem.
  std::string raizes_pem;
  // Como o processo termina depois de entregar a vez ao instalador do sistema
  // (Windows). Vazio: termina de fato; os testes põem outra coisa.
  std::function<void()> encerrar;
  // O proxy do sistema; vazio: direto (nem as variáveis de ambiente contam).
  std::shared_ptr<ProxyDoSistema> proxy{};
};

// Como o programa chegou à máquina. O pacote do sistema é do gerenciador de
// pacotes: o programa nunca troca o próprio executável. O arquivo por usuário,
// desempacotado numa pasta da pessoa, se atualiza sozinho.
enum class Instalacao { pacote_do_sistema, arquivo_do_usuario };

// O que está em usr/bin é do pacote do sistema; fora dali, só se troca o que é
// da pessoa que roda o programa e pode ser regravado (o arquivo e a pasta
// dele, onde o novo é escrito antes da troca de nome).
Instalacao classificar_instalacao(const std::filesystem::path& executavel, unsigned dono, unsigned usuario,
                                  bool gravavel);
// A do executável que está rodando.
Instalacao instalacao_atual();

// Falha quando a chave pública é ilegível ou o executável atual não é achado.
Resultado<std::shared_ptr<Instalador>> criar_instalador(OpcoesInstalador opcoes);

}  // namespace marlune
