// O proxy como o Windows o guarda (a sintaxe do WinHTTP e do WinINet): a lista
// de proxies por esquema, a lista de exceções e a linha para o registro. Só
// texto, sem o SDK: compila e testa em qualquer sistema, e o adaptador fica
// com as chamadas ao WinHTTP e nada mais.
#pragma once

#include "url/url.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace marlune::windows {

// As configurações de proxy da pessoa, já em UTF-8.
struct ConfiguracaoDeProxy {
  bool detectar = false;  // detectar automaticamente (WPAD, por DHCP e DNS)
  std::string script;     // endereço do script de configuração automática; vazio: nenhum
  std::string proxy;      // "host:porta", "http=h:p;https=h:p", …; vazio: nenhum
  std::string excecoes;   // "<local>;*.empresa.example;10.*;<-loopback>"
  bool automatica() const { return detectar || !script.empty(); }
};

// A lista fixa tem a exceção implícita do loopback; a que um script respondeu vale como veio.
enum class Origem { fixa, script };

// As entradas para o esquema do destino, em ordem, como URIs ("http://host:porta",
// "direct://"): as de "esquema=", senão as sem esquema, senão as de "http=".
// As de socks= e de outros esquemas ficam de fora.
std::vector<std::string> proxies_para(std::string_view lista, std::string_view esquema);

// "<local>" (nome sem ponto), curingas ("*.empresa.example", "10.*"), nomes e IPs
// exatos, com esquema e porta opcionais ("https://host:8443").
bool nas_excecoes(std::string_view excecoes, const url::Url& destino);

bool loopback_pelo_proxy(std::string_view excecoes);

// O que o sistema manda para o destino, em ordem de preferência; {"direct://"} quando nada se aplica.
std::vector<std::string> resposta(std::string_view proxy, std::string_view excecoes, const url::Url& destino,
                                  Origem origem);

// "esquema://usuario:senha@host…" → "esquema://host…".
std::string sem_credenciais(std::string_view endereco);

// A configuração em vigor para a linha da partida, nunca com credenciais.
std::string descrever(const ConfiguracaoDeProxy& c);

}  // namespace marlune::windows
