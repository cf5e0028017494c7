// O manifesto de atualização (latest.json): a versão publicada e, para esta
// plataforma, o endereço do pacote e a sua assinatura.
#pragma once

#include "comum/erro.hpp"
#include "atualizacao/versao_semantica.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace marlune {

// A chave da plataforma em "platforms": sistema e arquitetura do build, por
// exemplo "linux-x86_64" ou "windows-x86_64", para o arquivo que se atualiza
// sozinho; com o sufixo "-deb", o pacote do sistema que o manifesto também
// nomeia (e que só o gerenciador de pacotes instala).
enum class Artefato { arquivo, pacote_deb };
std::string chave_de_plataforma(std::string_view os, std::string_view arch, Artefato artefato = Artefato::arquivo);

struct Lancamento {
  std::string versao;      // como veio no manifesto
  std::string url;         // do pacote
  std::string assinatura;  // Base64 do arquivo .minisig
};

// Lê o manifesto e devolve o lançamento desta plataforma quando a sua versão é
// maior que a atual; nullopt quando não há nada mais novo.
Resultado<std::optional<Lancamento>> lancamento_mais_novo(std::string_view json, std::string_view plataforma,
                                                           std::string_view versao_atual);

}  // namespace marlune
