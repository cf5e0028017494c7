#include "api/http.hpp"

#include "base/log.hpp"
#include "base/segredos.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <exception>
#include <regex>

namespace servico {

void invalido(const std::string& msg) { throw ErroApi(400, "VALIDATION_ERROR", msg); }
void invalidoCampo(const std::string& campo, const std::string& msg) {
  throw ErroApi(400, "VALIDATION_ERROR", msg, campo);
}
void proibido(const std::string& msg) { throw ErroApi(403, "FORBIDDEN", msg); }
void naoEncontrado(const std::string& msg) { throw ErroApi(404, "NOT_FOUND", msg); }
void conflito(const std::string& msg) { throw ErroApi(409, "CONFLICT", msg); }

std::optional<std::string> Ctx::query(const char* nome) const {
  if (!req.has_param(nome)) return std::nullopt;
  return req.get_param_value(nome);
}

const json& Ctx::membro(const char* nome) const {
  static const json nulo;
  auto it = corpo.find(nome);
  return it == corpo.end() ? nulo : *it;
}

std::optional<std::string> Ctx::textoOpc(const char* campo, std::size_t max) const {
  const json& m = membro(campo);
  if (m.is_null()) return std::nullopt;
  if (!m.is_string()) invalido(std::string("O campo ") + campo + " precisa ser um texto.");
  std::string v = m.get<std::string>();
  auto ini = v.find_first_not_of(" \t\r\n");
  if (ini == std::string::npos) return std::nullopt;
  v = v.substr(ini, v.find_last_not_of(" \t\r\n") - ini + 1);
  if (v.size() > max) invalido(std::string("O campo ") + campo + " passou do tamanho máximo.");
  return v;
}

std::string Ctx::texto(const char* campo, bool obrigatorio, const std::string& msg, std::size_t max) const {
  auto v = textoOpc(campo, max);
  if (!v && obrigatorio) invalido(msg);
  return v.value_or("");
}

json envelopeErro(const std::string& code, const std::string& msg, const std::string& requestId,
                  const std::string& campo) {
  json erro = {{"code", code}, {"message", msg}, {"requestId", requestId}};
  if (!campo.empty()) erro["campo"] = campo;
  return {{"success", false}, {"data", nullptr}, {"error", erro}};
}

std::string hashHex(const std::string& texto) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(texto.data(), texto.size(), md, &n, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (unsigned int i = 0; i < n; ++i) {
    s += hex[md[i] >> 4];
    s += hex[md[i] & 15];
  }
  return s;
}

std::string aleatorio(std::size_t bytes) {
  std::string b(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), static_cast<int>(bytes)) != 1)
    throw std::runtime_error("RAND_bytes falhou");
  static const char* alfa = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string s;
  std::uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : b) {
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      s += alfa[(acc >> bits) & 63];
    }
  }
  if (bits > 0) s += alfa[(acc << (6 - bits)) & 63];
  return s;
}

namespace {

// Marca que o gancho de antes das rotas põe no lugar do Content-Encoding; a que vier de fora é apagada.
constexpr const char* MARCA_COMPRIMIDO = "X-Marlune-Corpo-Comprimido";
const char* const MSG_COMPRIMIDO = "O serviço não aceita corpo comprimido (Content-Encoding). Envie o JSON sem compressão.";

}  // namespace

// O httplib descomprime o corpo ao lê-lo, antes de qualquer manipulador e sem limite (os 2 MiB contam
// os bytes comprimidos). Responder já no gancho deixaria o corpo sem ler, e o fechamento com dados
// pendentes vira um reset que o cliente pode ver antes da resposta. Então o gancho (que roda antes da
// leitura) tira o Content-Encoding: o corpo é lido cru, dentro do limite, e ninguém o usa; a rota
// recusa sem rodar nada e o gancho de depois das rotas dá a mesma resposta em qualquer caminho.
//
// Sem Content-Length, este httplib lê o corpo de uma escrita inteiro, sem o limite de 2 MiB: em partes
// (Transfer-Encoding) ou até a conexão fechar. O cliente sempre manda Content-Length; o resto é recusado
// já no gancho (411, ou 415 se vier comprimido) e a conexão fecha sem ler o corpo.
void recusarCorposSemLimite(httplib::Server& srv, Estado& s) {
  srv.set_pre_routing_handler([&s](const httplib::Request& req, httplib::Response& res) {
    const std::string& m = req.method;
    bool escrita = m == "POST" || m == "PUT" || m == "PATCH" || m == "DELETE";
    if (req.has_header("Transfer-Encoding") || (escrita && !req.has_header("Content-Length"))) {
      bool comprimido = req.has_header("Content-Encoding");
      std::string rid = s.novoRequestId();
      res.status = comprimido ? 415 : 411;
      res.set_header("X-Request-Id", rid);
      res.set_header("Connection", "close");
      res.set_content(envelopeErro(comprimido ? "UNSUPPORTED_MEDIA_TYPE" : "LENGTH_REQUIRED",
                                   comprimido ? MSG_COMPRIMIDO : "Envie o corpo com Content-Length, sem Transfer-Encoding.",
                                   rid)
                          .dump(),
                      "application/json; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    // O Request do httplib não é const (é um local de process_request); o gancho só recebe a vista const.
    auto& r = const_cast<httplib::Request&>(req);
    r.headers.erase(MARCA_COMPRIMIDO);
    if (r.has_header("Content-Encoding")) {
      r.headers.erase("Content-Encoding");
      r.set_header(MARCA_COMPRIMIDO, "1");
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  srv.set_post_routing_handler([&s](const httplib::Request& req, httplib::Response& res) {
    if (!req.has_header(MARCA_COMPRIMIDO) || res.status == 415) return;
    std::string rid = s.novoRequestId();
    res.status = 415;
    // Este gancho roda com os cabeçalhos da resposta já montados: troca também o Content-Length.
    for (const char* h : {"Idempotent-Replayed", "X-Request-Id", "Content-Type", "Content-Length", "Content-Disposition"})
      res.headers.erase(h);
    res.set_header("X-Request-Id", rid);
    res.set_content(envelopeErro("UNSUPPORTED_MEDIA_TYPE", MSG_COMPRIMIDO, rid).dump(), "application/json; charset=utf-8");
    res.set_header("Content-Length", std::to_string(res.body.size()));
  });
}

namespace {

bool chaveValida(const std::string& k) {
  if (k.size() < 8 || k.size() > 200) return false;
  for (char c : k)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == ':')) return false;
  return true;
}

// O parser do nlohmann lê sem recursão, mas copiar ou comparar uma árvore funda estoura a pilha:
// a profundidade é conferida enquanto lê e nada abaixo do limite chega a ser montado.
json lerCorpo(const std::string& texto) {
  bool fundo = false;
  json::parser_callback_t limite = [&fundo](int profundidade, json::parse_event_t evento, json&) {
    if ((evento == json::parse_event_t::object_start || evento == json::parse_event_t::array_start) &&
        profundidade >= PROFUNDIDADE_MAX)
      fundo = true;
    return !fundo;
  };
  json corpo = json::parse(texto, limite, false);
  if (fundo) invalido("O corpo tem níveis demais (no máximo " + std::to_string(PROFUNDIDADE_MAX) + ").");
  if (corpo.is_discarded() || !corpo.is_object()) invalido("O corpo precisa ser um objeto JSON.");
  return corpo;
}

void responder(httplib::Response& res, int status, const json& corpo, const std::string& requestId) {
  res.status = status;
  res.set_header("X-Request-Id", requestId);
  res.set_header("Cache-Control", "no-store");
  res.set_content(corpo.dump(), "application/json; charset=utf-8");
}

const Pessoa* autenticar(Ctx& c) {
  std::string a = c.req.get_header_value("Authorization");
  const std::string pre = "Bearer ";
  if (a.size() <= pre.size() || a.compare(0, pre.size(), pre) != 0)
    throw ErroApi(401, "UNAUTHORIZED", "Entre para continuar.");
  auto q = c.db().consulta("SELECT pessoa_id, expira_em, revogado FROM tokens WHERE hash = ? AND tipo = 'acesso'",
                           hashHex(a.substr(pre.size())));
  if (!q.passo() || q.inteiro(2) != 0 || q.inteiro(1) <= c.agora)
    throw ErroApi(401, "UNAUTHORIZED", "Sua sessão terminou. Entre de novo.");
  const Pessoa* p = c.ref().pessoa(q.inteiro(0));
  if (!p || !p->ativo) throw ErroApi(401, "UNAUTHORIZED", "Sua sessão terminou. Entre de novo.");
  return p;
}

}  // namespace

const Espaco& espacoAtual(const Ctx& c) {
  for (const auto& [id, e] : c.ref().espacos)
    if (c.ref().equipe(c.eu->id, id)) return e;
  return c.ref().espacoPadrao();
}

void rota(httplib::Server& srv, Estado& s, const std::string& metodo, const std::string& padrao, Acesso acesso,
          Manipulador fn) {
  bool escrita = metodo != "GET";
  auto h = [&s, fn = std::move(fn), acesso, escrita, metodo](const httplib::Request& req, httplib::Response& res) {
    std::string rid = s.novoRequestId();
    try {
      if (req.has_header(MARCA_COMPRIMIDO)) throw ErroApi(415, "UNSUPPORTED_MEDIA_TYPE", MSG_COMPRIMIDO);
      std::lock_guard trava(s.trava());
      s.comecarChamada();
      // Declarada depois da trava e antes da transação: se a chamada falhar depois de recarregar a
      // referência, o banco desfeito é lido de novo ainda com a trava.
      struct DesfazReferencia {
        Estado& s;
        int excecoes = std::uncaught_exceptions();
        ~DesfazReferencia() {
          if (std::uncaught_exceptions() > excecoes && s.referenciaMudou()) {
            try {
              s.recarregarReferencia();
            } catch (const std::exception& e) {
              log(std::string("não foi possível reler a referência: ") + e.what());
            }
          }
        }
      } desfaz{s};
      Ctx c{s, req, rid, nullptr, json::object(), s.agora()};
      if (escrita && !req.body.empty()) c.corpo = lerCorpo(req.body);
      if (acesso == Acesso::Pessoa) {
        c.eu = autenticar(c);
        if (const auto& rotina = s.rotinaDaChamada()) {
          Transacao t(c.db());
          rotina(c);
          t.confirmar();
        }
      }
      std::string chave, corpoHash;
      std::string rotaChave = metodo + " " + req.path;
      if (escrita && acesso == Acesso::Pessoa) {
        chave = req.get_header_value("Idempotency-Key");
        if (!chaveValida(chave))
          invalido("Falta a chave de idempotência (Idempotency-Key, 8 a 200 caracteres).");
        // O corpo já lido e escrito de novo: espaços e ordem dos membros não contam, o conteúdo sim.
        corpoHash = selarCorpo(s.opcoes().dados, c.corpo.dump());
        // Uma chave vale por um dia: passado isso, a resposta guardada (e o selo do corpo) sai.
        c.db().executar("DELETE FROM idempotencia WHERE criado_em < ?", c.agora - VALIDADE_IDEMPOTENCIA);
        auto q = c.db().consulta(
            "SELECT status, corpo, corpo_hash FROM idempotencia WHERE chave = ? AND pessoa_id = ? AND rota = ?", chave,
            c.eu->id, rotaChave);
        if (q.passo()) {
          if (!mesmoSelo(q.texto(2), corpoHash))
            throw ErroApi(422, "IDEMPOTENCY_KEY_REUSED",
                          "Essa chave de idempotência já foi usada com outro conteúdo. Envie de novo com uma chave nova.");
          res.set_header("Idempotent-Replayed", "true");
          responder(res, static_cast<int>(q.inteiro(0)), json::parse(q.texto(1)), rid);
          return;
        }
      }
      if (!escrita) {
        Resposta r = fn(c);
        responder(res, r.status, {{"success", true}, {"data", r.data}, {"requestId", rid}}, rid);
        return;
      }
      Transacao t(c.db());
      Resposta r = fn(c);
      if (!r.erroCode.empty()) {
        t.confirmar();
        if (r.status == 429) res.set_header("Retry-After", "60");
        responder(res, r.status, envelopeErro(r.erroCode, r.erroMensagem, rid), rid);
        return;
      }
      json corpo = {{"success", true}, {"data", r.data}, {"requestId", rid}};
      if (!chave.empty())
        c.db().executar(
            "INSERT INTO idempotencia (chave, pessoa_id, rota, status, corpo, corpo_hash, criado_em) VALUES (?,?,?,?,?,?,?)",
            chave, c.eu->id, rotaChave, r.status, corpo.dump(), corpoHash, c.agora);
      t.confirmar();
      if (r.status == 204) {
        res.status = 204;
        res.set_header("X-Request-Id", rid);
        return;
      }
      responder(res, r.status, corpo, rid);
    } catch (const ErroApi& e) {
      if (e.status == 429) res.set_header("Retry-After", "60");
      responder(res, e.status, envelopeErro(e.code, e.what(), rid, e.campo), rid);
    } catch (const std::exception& e) {
      log("erro interno " + rid + " em " + req.method + " " + req.path + ": " + e.what());
      responder(res, 500, envelopeErro("INTERNAL_ERROR", "A Marlune teve um problema agora. Tente de novo em instantes.", rid),
                rid);
    }
  };
  if (metodo == "GET") srv.Get(padrao, h);
  else if (metodo == "POST") srv.Post(padrao, h);
  else if (metodo == "PUT") srv.Put(padrao, h);
  else if (metodo == "PATCH") srv.Patch(padrao, h);
  else if (metodo == "DELETE") srv.Delete(padrao, h);
}

}  // namespace servico
