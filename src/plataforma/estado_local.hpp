// Arquivos de estado do programa nesta conta e nesta máquina, fora do perfil
// que viaja com a pessoa ($XDG_STATE_HOME/marlune/ no Linux,
// %LOCALAPPDATA%\Marlune\ no Windows). Só o programa os escreve, e apagá-los
// nunca faz mal: não são configuração.
#pragma once

#include "comum/erro.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace marlune {

// O caminho do arquivo, em UTF-8, para as linhas do registro e para os testes.
Resultado<std::string> caminho_de_estado(std::string_view nome);

// nullopt quando o arquivo não existe; falha quando existe e não se lê. Lê no
// máximo `limite` bytes: um arquivo maior é falha, não é truncado.
Resultado<std::optional<std::string>> ler_estado(std::string_view nome, std::size_t limite);

// Por um arquivo temporário trocado de uma vez pelo nome: uma queda no meio
// deixa o arquivo antigo, nunca metade do novo. Cria a pasta se faltar.
Resultado<void> gravar_estado(std::string_view nome, std::string_view conteudo);

}  // namespace marlune
