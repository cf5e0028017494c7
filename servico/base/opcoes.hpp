// Opções da linha de comando do serviço.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace servico {

struct Opcoes {
  std::filesystem::path dados;
  bool resetar = false;
  bool prepararCertificados = false;
  std::uint16_t porta = 8443;
  std::uint16_t portaVandro = 8444;
  std::optional<std::filesystem::path> atualizacoes;
  int tokenMinutos = 15;
  bool producao = false;
  bool ajuda = false;
};

// Devolve as opções ou a mensagem de erro (em português) para a saída de erro.
struct LeituraOpcoes {
  std::optional<Opcoes> opcoes;
  std::string erro;
};
LeituraOpcoes lerOpcoes(const std::vector<std::string>& args);
std::filesystem::path dadosPadrao();
// Cria a pasta de dados só para o dono (0700) e fecha uma que já existia aberta para os outros:
// nela ficam a chave da CA, o banco e a caixa de saída com os códigos. Devolve "" ou o erro.
std::string prepararPasta(const std::filesystem::path& dados);
extern const char* const AJUDA;

}  // namespace servico
