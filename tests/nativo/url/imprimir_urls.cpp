// Lê uma string JSON por linha e escreve, também por linha, o objeto JSON com
// os campos da URL analisada, nos nomes da API de URL do navegador.
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "url/url.hpp"

int main() {
  std::ios::sync_with_stdio(false);
  std::string linha;
  while (std::getline(std::cin, linha)) {
    nlohmann::ordered_json saida;
    auto entrada = nlohmann::json::parse(linha).get<std::string>();
    auto u = marlune::url::analisar(entrada);
    saida["valido"] = u.has_value();
    if (u) {
      std::string porta = u->porta ? std::to_string(*u->porta) : "";
      std::string host = u->host.value_or("");
      saida["protocol"] = u->esquema + ":";
      saida["username"] = u->usuario;
      saida["password"] = u->senha;
      saida["hostname"] = host;
      saida["host"] = porta.empty() ? host : host + ":" + porta;
      saida["port"] = porta;
      saida["pathname"] = u->caminho;
      saida["search"] = (u->query && !u->query->empty()) ? "?" + *u->query : "";
      saida["hash"] = (u->fragmento && !u->fragmento->empty()) ? "#" + *u->fragmento : "";
      saida["href"] = u->href();
      saida["origin"] = u->origem();
    }
    std::cout << saida.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }
}
