// Envelope das respostas, erros da API e o registro de rotas com sessão e idempotência.
#pragma once

#include "api/estado.hpp"
#include "dados/referencia.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace servico {

struct ErroApi : std::runtime_error {
  int status;
  std::string code;
  std::string campo;  // o membro do corpo recusado, quando é um só
  ErroApi(int st, std::string c, const std::string& msg, std::string cp = "")
      : std::runtime_error(msg), status(st), code(std::move(c)), campo(std::move(cp)) {}
};

[[noreturn]] void invalido(const std::string& msg);     // 400 VALIDATION_ERROR
[[noreturn]] void invalidoCampo(const std::string& campo, const std::string& msg);  // 400 com error.campo
[[noreturn]] void proibido(const std::string& msg = "Você não tem permissão para isso.");  // 403
[[noreturn]] void naoEncontrado(const std::string& msg = "Não encontrado.");             // 404
[[noreturn]] void conflito(const std::string& msg);     // 409

struct Ctx {
  Estado& s;
  const httplib::Request& req;
  std::string requestId;
  const Pessoa* eu = nullptr;
  json corpo = json::object();
  std::int64_t agora = 0;

  const Referencia& ref() const { return s.ref(); }
  Banco& db() const { return s.db(); }
  std::optional<std::string> query(const char* nome) const;
  // Um membro do corpo por referência (null quando falta): nada de copiar subárvores.
  const json& membro(const char* nome) const;
  std::string texto(const char* campo, bool obrigatorio, const std::string& msg, std::size_t max = 5000) const;
  std::optional<std::string> textoOpc(const char* campo, std::size_t max = 5000) const;
};

// Espaço onde a pessoa trabalha agora: o primeiro em que é da equipe, senão o principal.
const Espaco& espacoAtual(const Ctx& c);

struct Resposta {
  Resposta(int st, json d) : status(st), data(std::move(d)) {}
  Resposta(int st, json d, std::string code, std::string msg)
      : status(st), data(std::move(d)), erroCode(std::move(code)), erroMensagem(std::move(msg)) {}
  int status = 200;
  json data;
  // Um erro que ainda assim grava o que fez (tentativas de código, família de tokens revogada).
  std::string erroCode, erroMensagem;
};

using Manipulador = std::function<Resposta(Ctx&)>;

enum class Acesso { Publico, Pessoa };

// metodo: GET, POST, PUT, PATCH, DELETE. Escritas com Acesso::Pessoa exigem Idempotency-Key.
void rota(httplib::Server& srv, Estado& s, const std::string& metodo, const std::string& padrao, Acesso acesso,
          Manipulador fn);

// Corpos JSON aninhados além disso são recusados na leitura (400), antes de qualquer cópia recursiva.
inline constexpr int PROFUNDIDADE_MAX = 256;
// Quanto tempo uma chave de idempotência repete a resposta (segundos).
inline constexpr std::int64_t VALIDADE_IDEMPOTENCIA = 24 * 60 * 60;

json envelopeErro(const std::string& code, const std::string& msg, const std::string& requestId,
                  const std::string& campo = "");

// Corpo com Content-Encoding: 415 em qualquer caminho, sem descomprimir (o cliente nunca comprime);
// escrita sem Content-Length (em partes ou até fechar: sem limite de tamanho no httplib): 411.
void recusarCorposSemLimite(httplib::Server& srv, Estado& s);
std::string hashHex(const std::string& texto);  // SHA-256
std::string aleatorio(std::size_t bytes);       // base64url

}  // namespace servico
