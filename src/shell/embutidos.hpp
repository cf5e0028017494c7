// A interface embutida no executável: arquivos comprimidos com Brotli, por caminho.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marlune::embutidos {

struct Arquivo {
  std::string_view caminho;  // "/index.html"
  std::span<const unsigned char> comprimido;
  std::size_t tamanho;
};

const std::vector<Arquivo>& tabela();  // gerada no build

struct Conteudo {
  std::string dados;
  std::string tipo;  // Content-Type
};

// nullopt quando o caminho não existe na tabela.
std::optional<Conteudo> abrir(std::string_view caminho);
std::string tipo_de_conteudo(std::string_view caminho);

}  // namespace marlune::embutidos
