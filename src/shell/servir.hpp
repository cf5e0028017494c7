// O que a visão web recebe quando pede um arquivo da origem do aplicativo: o
// mesmo nos dois sistemas, com a política de conteúdo do shell.
#pragma once

#include "shell/origem.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marlune {

struct RespostaDoApp {
  int status = 200;
  std::string tipo;  // Content-Type
  std::vector<std::pair<std::string, std::string>> cabecalhos;  // Content-Type entre eles
  std::string corpo;

  // "Nome: valor" separados por CRLF, como a visão do Windows os recebe.
  std::string cabecalhos_em_texto() const;
};

// O caminho da tabela embutida que um endereço pede ("/" é o index.html);
// nullopt quando o endereço não é da origem.
std::optional<std::string> caminho_pedido(std::string_view endereco, const OrigemApp& origem = ORIGEM_DO_APP);

// 404 em texto para um caminho que não está na tabela.
RespostaDoApp responder_do_app(std::string_view caminho, std::string_view csp);

}  // namespace marlune
