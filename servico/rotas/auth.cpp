// Entrada por código de 6 dígitos, tokens opacos guardados só como hash, troca e saída.
#include "base/log.hpp"
#include "base/segredos.hpp"
#include "rotas/rotas.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>

namespace servico {

namespace {

// In seconds, like the other durations here, since they are added to or taken from c.agora. The
// codigo route reports this life as a literal 10 minutes in its answer, so both have to change
// together.
constexpr std::int64_t CODIGO_VALIDADE = 10 * 60;
// The fifth wrong try uses the code up. One client gets three errors per e-mail in a window of 15
// minutes, longer than the 10 a code lives, so reaching five takes more than one client.
constexpr int CODIGO_TENTATIVAS = 5;
// Limites numa janela de 15 minutos. Por endereço de e-mail, como sempre; por cliente (o endereço
// de quem conecta) e e-mail, abaixo dos do e-mail, para que um cliente sozinho não esgote os códigos
// nem queime o código de outra pessoa; por cliente, com folga para um escritório atrás de um só
// endereço; e um teto de erros no serviço inteiro contra palpites espalhados por muitas contas.
constexpr int CODIGOS_POR_JANELA = 5;
constexpr int CODIGOS_POR_CLIENTE_E_EMAIL = 3;
constexpr int CODIGOS_POR_CLIENTE = 30;
constexpr int ERROS_POR_CLIENTE_E_EMAIL = 3;
constexpr int ERROS_POR_CLIENTE = 20;
constexpr int ERROS_NO_SERVICO = 200;
// Serves both counts: codes issued, in codigos, and wrong tries, in erros_codigo.
constexpr std::int64_t JANELA_CODIGOS = 15 * 60;
const char* const MSG_LIMITE = "Muitas tentativas. Espere alguns minutos e tente de novo.";
constexpr std::int64_t REFRESH_VALIDADE = 30 * DIA;
const char* const MSG_CODIGO = "Código inválido ou vencido. Confira os números ou peça um novo.";
const char* const MSG_DESATIVADA = "Este acesso foi desativado. Fale com quem administra a Marlune.";

// Gives the lowercase form that keys codigos, erros_codigo and the lookup of the person. A route
// that skipped it would count and search under another spelling of the same address.
std::string normalizarEmail(const Ctx& c) {
  std::string e = c.texto("email", true, "Digite um e-mail válido.", 254);
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  auto arroba = e.find('@');
  if (arroba == std::string::npos || arroba == 0 || e.find('.', arroba + 2) == std::string::npos ||
      e.back() == '.' || e.find_first_of(" \t\r\n") != std::string::npos)
    invalido("Digite um e-mail válido.");
  return e;
}

std::string mascarar(const std::string& email) {
  auto arroba = email.find('@');
  std::string local = email.substr(0, arroba);
  std::size_t n = std::min<std::size_t>(2, local.size() > 2 ? 2 : 1);
  // Sem cortar um caractere UTF-8 ao meio (a resposta inteira viraria JSON inválido).
  while (n > 0 && n < local.size() && (static_cast<unsigned char>(local[n]) & 0xc0) == 0x80) --n;
  std::string visivel = local.substr(0, n);
  return visivel + "•••" + email.substr(arroba);
}

// Keeps the last six decimal digits of a random 32-bit number. Draws from 4294000000 up are
// repeated, as only below that multiple of 1000000 does each code have the same chance. Padding
// keeps the zeros in front: 42 becomes 000042.
std::string novoCodigo() {
  std::uint32_t n = 0;
  do {
    // Throws on failure, because going on with n still at 0 would hand out 000000.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&n), sizeof n) != 1) throw std::runtime_error("RAND_bytes falhou");
  } while (n >= 4294000000u);  // sem viés no módulo
  std::string s = std::to_string(n % 1000000u);
  return std::string(6 - s.size(), '0') + s;
}

json pessoaJson(const Pessoa& p) {
  return {{"id", p.id}, {"nome", p.nome}, {"email", p.email}, {"iniciais", p.iniciais}, {"cor", p.cor},
          {"setorNome", p.setorNome}};
}

// The plain tokens exist only in the returned JSON and cannot be read back from the table. Both
// rows carry the same familia, which is what lets one UPDATE end the access and the refresh token
// together.
json emitirTokens(Ctx& c, std::int64_t pessoa, const std::string& familia) {
  std::string acesso = aleatorio(32), refresh = aleatorio(32);
  std::int64_t expira = c.agora + static_cast<std::int64_t>(c.s.opcoes().tokenMinutos) * 60;
  std::int64_t expiraRefresh = c.agora + REFRESH_VALIDADE;
  c.db().executar("INSERT INTO tokens (hash, tipo, pessoa_id, familia, expira_em) VALUES (?, 'acesso', ?, ?, ?)",
                  hashHex(acesso), pessoa, familia, expira);
  c.db().executar("INSERT INTO tokens (hash, tipo, pessoa_id, familia, expira_em) VALUES (?, 'refresh', ?, ?, ?)",
                  hashHex(refresh), pessoa, familia, expiraRefresh);
  return {{"accessToken", acesso}, {"refreshToken", refresh}, {"expiraEm", iso(expira)},
          {"refreshExpiraEm", iso(expiraRefresh)}};
}

// Each login starts a new familia, so ending one session leaves the person's others alone. The
// refresh route calls emitirTokens directly to stay in the old one.
Resposta sessao(Ctx& c, const Pessoa& p) {
  return {200, {{"tokens", emitirTokens(c, p.id, aleatorio(12))}, {"pessoa", pessoaJson(p)}}};
}

Resposta erro(int status, const char* code, const std::string& msg) { return {status, nullptr, code, msg}; }

}  // namespace

void rotasAuth(httplib::Server& srv, Estado& s) {
  rota(srv, s, "POST", "/api/auth/codigo", Acesso::Publico, [](Ctx& c) -> Resposta {
    std::string email = normalizarEmail(c);
    const std::string& cliente = c.req.remote_addr;
    const std::int64_t desde = c.agora - JANELA_CODIGOS;
    // Counts rows whether used or not, so asking for a new code does not free a place in the
    // limit.
    auto contar = [&](const char* onde, auto... a) {
      return c.db().inteiro(std::string("SELECT COUNT(*) FROM codigos WHERE criado_em > ? AND ") + onde, desde, a...).value_or(0);
    };
    if (contar("email = ?", email) >= CODIGOS_POR_JANELA ||
        contar("email = ? AND cliente = ?", email, cliente) >= CODIGOS_POR_CLIENTE_E_EMAIL ||
        contar("cliente = ?", cliente) >= CODIGOS_POR_CLIENTE)
      throw ErroApi(429, "RATE_LIMITED", MSG_LIMITE);
    const Pessoa* p = c.ref().pessoaPorEmail(email);
    // Mesma resposta para quem existe ou não: o endereço não é confirmado por aqui.
    c.db().executar("UPDATE codigos SET usado = 1 WHERE email = ? AND usado = 0", email);
    std::string codigo = novoCodigo();
    // The row is written even when no active person is behind the address, so these requests count
    // toward the limits too. The seal takes in the e-mail as well as the code, and verificar has
    // to seal with the same normalized address.
    c.db().executar("INSERT INTO codigos (email, hash, expira_em, criado_em, cliente) VALUES (?, ?, ?, ?, ?)", email,
                    selarCodigo(c.s.opcoes().dados, email, codigo), c.agora + CODIGO_VALIDADE, c.agora, cliente);
    if (p && p->ativo)
      c.s.enviarEmail(email, codigo);
    else
      log(std::string("pedido de código para um e-mail ") + (p ? "desativado: " : "sem cadastro: ") + email);
    return {200, {{"email", mascarar(email)}, {"validadeMin", 10}}};
  });

  rota(srv, s, "POST", "/api/auth/verificar", Acesso::Publico, [](Ctx& c) -> Resposta {
    std::string email = normalizarEmail(c);
    std::string codigo = c.texto("codigo", true, "O código tem 6 números.", 16);
    if (codigo.size() != 6 || !std::all_of(codigo.begin(), codigo.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      invalido("O código tem 6 números.");
    const std::string& cliente = c.req.remote_addr;
    // Antes de conferir: passado um limite, nem o código certo é testado (senão o palpite seguiria valendo).
    c.db().executar("DELETE FROM erros_codigo WHERE criado_em <= ?", c.agora - JANELA_CODIGOS);
    // After the delete above only errors inside the window are left, so the conditions need no
    // date and "1" counts those of the whole service.
    auto erros = [&](const char* onde, auto... a) {
      return c.db().inteiro(std::string("SELECT COUNT(*) FROM erros_codigo WHERE ") + onde, a...).value_or(0);
    };
    if (erros("cliente = ? AND email = ?", cliente, email) >= ERROS_POR_CLIENTE_E_EMAIL ||
        erros("cliente = ?", cliente) >= ERROS_POR_CLIENTE || erros("1") >= ERROS_NO_SERVICO)
      throw ErroApi(429, "RATE_LIMITED", MSG_LIMITE);
    // A missing, an expired and a wrong code leave through here with the same answer, and each
    // adds a row to the limits.
    auto errou = [&] {
      c.db().executar("INSERT INTO erros_codigo (cliente, email, criado_em) VALUES (?, ?, ?)", cliente, email, c.agora);
      return erro(401, "CODIGO_INVALIDO", MSG_CODIGO);
    };
    auto q = c.db().consulta(
        "SELECT id, hash, expira_em, tentativas FROM codigos WHERE email = ? AND usado = 0 ORDER BY id DESC LIMIT 1",
        email);
    if (!q.passo() || q.inteiro(2) <= c.agora) return errou();
    std::int64_t id = q.inteiro(0);
    bool certo = mesmoSelo(q.texto(1), selarCodigo(c.s.opcoes().dados, email, codigo));
    // Includes the present try: with 3 stored a wrong code makes 4 and stays open, with 4 it makes
    // 5 and is used up.
    std::int64_t tentativas = q.inteiro(3) + 1;
    if (!certo) {
      c.db().executar("UPDATE codigos SET tentativas = ?, usado = ? WHERE id = ?", tentativas,
                      tentativas >= CODIGO_TENTATIVAS, id);
      return errou();
    }
    // Spent before the person is looked up, so a right code works once even if the login is then
    // refused.
    c.db().executar("UPDATE codigos SET usado = 1 WHERE id = ?", id);
    const Pessoa* p = c.ref().pessoaPorEmail(email);
    if (!p) return erro(401, "CODIGO_INVALIDO", MSG_CODIGO);
    if (!p->ativo) return erro(403, "PESSOA_DESATIVADA", MSG_DESATIVADA);
    return sessao(c, *p);
  });

  rota(srv, s, "POST", "/api/dev/entrar", Acesso::Publico, [](Ctx& c) -> Resposta {
    // In production the route answers as not found before it reads the body. Elsewhere an e-mail
    // alone opens a session, with no code.
    if (c.s.opcoes().producao) naoEncontrado("Indisponível");
    std::string email = normalizarEmail(c);
    const Pessoa* p = c.ref().pessoaPorEmail(email);
    if (!p) naoEncontrado("Essa pessoa não existe no banco local (rode marlune-servico --resetar).");
    if (!p->ativo) return erro(403, "PESSOA_DESATIVADA", MSG_DESATIVADA);
    return sessao(c, *p);
  });

  rota(srv, s, "POST", "/api/auth/refresh", Acesso::Publico, [](Ctx& c) -> Resposta {
    std::string token = c.texto("refreshToken", true, "Falta o refreshToken.", 4096);
    auto q = c.db().consulta(
        "SELECT pessoa_id, familia, expira_em, usado, revogado FROM tokens WHERE hash = ? AND tipo = 'refresh'",
        hashHex(token));
    // Revoked and expired are tested before usado, so only a token still in its term and already
    // exchanged brings down the whole familia below.
    if (!q.passo() || q.inteiro(4) != 0 || q.inteiro(2) <= c.agora)
      return erro(401, "UNAUTHORIZED", "Sua sessão terminou. Entre de novo.");
    std::int64_t pessoa = q.inteiro(0);
    std::string familia = q.texto(1);
    if (q.inteiro(3) != 0) {
      // Um refresh já trocado voltou: alguém guardou uma cópia. A sessão inteira acaba.
      c.db().executar("UPDATE tokens SET revogado = 1 WHERE familia = ?", familia);
      log("refresh reutilizado; sessão encerrada");
      return erro(401, "UNAUTHORIZED", "Sua sessão terminou. Entre de novo.");
    }
    // This mark is what reveals a second use of the same token in the test above.
    c.db().executar("UPDATE tokens SET usado = 1 WHERE hash = ?", hashHex(token));
    if (!c.ref().pessoa(pessoa) || !c.ref().pessoa(pessoa)->ativo) return erro(401, "UNAUTHORIZED", "Sua sessão terminou. Entre de novo.");
    return {200, {{"tokens", emitirTokens(c, pessoa, familia)}}};
  });

  rota(srv, s, "POST", "/api/auth/sair", Acesso::Publico, [](Ctx& c) -> Resposta {
    std::string a = c.req.get_header_value("Authorization");
    const std::string pre = "Bearer ";
    // The <= also refuses a header with nothing after "Bearer ", so the hash below is never taken
    // of an empty token.
    if (a.size() <= pre.size() || a.compare(0, pre.size(), pre) != 0)
      return erro(401, "UNAUTHORIZED", "Entre para continuar.");
    auto q = c.db().consulta("SELECT familia, expira_em, revogado FROM tokens WHERE hash = ? AND tipo = 'acesso'",
                             hashHex(a.substr(pre.size())));
    if (!q.passo() || q.inteiro(2) != 0 || q.inteiro(1) <= c.agora)
      return erro(401, "UNAUTHORIZED", "Sua sessão terminou. Entre de novo.");
    std::string familia = q.texto(0);
    // Takes the refresh token along, as it shares the familia; otherwise it could still be
    // exchanged for a new pair after leaving.
    c.db().executar("UPDATE tokens SET revogado = 1 WHERE familia = ?", familia);
    return {200, nullptr};
  });
}

}  // namespace servico
