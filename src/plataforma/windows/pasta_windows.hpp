// A pasta do programa no perfil local da pessoa (%LOCALAPPDATA%\Marlune):
// nunca ao lado do executável, que pode ser só leitura.
#pragma once

#include <optional>
#include <string>

namespace marlune::windows {

// Criada se faltar; nullopt quando o sistema não a dá.
std::optional<std::wstring> pasta_local_da_marlune();

}  // namespace marlune::windows
