// Peças internas do analisador de URLs: conjuntos de codificação e o host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace marlune::url::detalhe {

enum class Conjunto { c0, fragmento, query, query_especial, caminho, usuario };

// Acrescenta o byte b a saida, em %XX quando pertence ao conjunto.
void codificar(std::string& saida, unsigned char b, Conjunto conjunto);

// Domínio (já decodificado de %XX, UTF-8 válido) para ASCII, como o IDNA do
// padrão de URLs (UTS #46 não transicional); nullopt quando inválido.
std::optional<std::string> dominio_para_ascii(std::string_view dominio);

// Host serializado, ou nullopt quando inválido. nao_especial: host opaco.
std::optional<std::string> analisar_host(std::string_view entrada, bool nao_especial);

}  // namespace marlune::url::detalhe
