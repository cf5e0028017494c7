// Os dois endereços base fixados no build e a regra que os admite.
#pragma once

#include "url/url.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace marlune {

struct Enderecos {
  url::Url api;
  url::Url vandro;
  std::string origem_api;  // esquema://host[:porta], sem a porta padrão
};

// A autoridade como foi digitada: do primeiro "://" até "/", "?" ou "#".
// nullopt quando não há "://".
std::optional<std::string_view> autoridade_digitada(std::string_view texto);

// https, sem usuário/senha, sem query/fragmento, caminho "/", host não vazio.
std::optional<url::Url> conferir_endereco_base(std::string_view texto);

// Sem barras finais: a forma que app_info mostra.
std::string sem_barra_final(std::string texto);

}  // namespace marlune
