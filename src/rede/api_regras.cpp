#include "rede/api_regras.hpp"

#include "comum/json_limite.hpp"

#include <algorithm>
#include <array>

namespace marlune::api {

Falha metodo_invalido() { return falha("METODO_INVALIDO", "Método inválido"); }
Falha rota_negada() { return falha("ROTA_NEGADA", "Caminho de API não permitido"); }
Falha sem_conexao() {
  return falha("SEM_CONEXAO", "Não foi possível falar com a Marlune. Confira a conexão e tente de novo.");
}
Falha proxy_inalcancavel(std::string_view proxy) {
  return falha("SEM_CONEXAO", "Não foi possível falar com o proxy da rede (" + std::string(proxy) +
                                  "). Confira a conexão e tente de novo.");
}
Falha proxy_recusou(std::string_view proxy) {
  return falha("SEM_CONEXAO", "O proxy da rede (" + std::string(proxy) + ") recusou a conexão com a Marlune.");
}
Falha proxy_pediu_senha(bool tinha_senha) {
  if (tinha_senha) return falha("SEM_CONEXAO", "O proxy da rede recusou o usuário e a senha que estão no endereço dele.");
  return falha("SEM_CONEXAO", "O proxy da rede pediu uma senha que a Marlune não tem.");
}
Falha tempo_esgotado() {
  return falha("TEMPO_ESGOTADO", "A Marlune demorou demais para responder. Tente de novo.");
}
Falha resposta_grande(std::uint16_t status) {
  return falha("RESPOSTA_GRANDE", "Resposta grande demais para o aplicativo", status);
}
Falha resposta_invalida(std::uint16_t status) {
  return falha("RESPOSTA_INVALIDA", std::string(msg_inesperado), status);
}
Falha cofre(std::string mensagem) { return falha("COFRE", std::move(mensagem)); }

namespace {

bool eh_tchar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

char minuscula(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iguais_sem_caixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (minuscula(a[i]) != minuscula(b[i])) return false;
  return true;
}

// Regra 10: o caminho resolvido contra a base não pode mudar de origem nem ser
// reescrito pelo analisador.
Resultado<std::string> resolver(std::string_view caminho, std::string_view rota, const url::Url& base) {
  auto u = url::analisar(base.origem() + std::string(caminho));
  if (!u || u->esquema != base.esquema || u->host != base.host || u->porta_efetiva() != base.porta_efetiva() ||
      u->caminho != rota || u->fragmento)
    return rota_negada();
  return u->href();
}

}  // namespace

Resultado<std::string> normalizar_metodo(std::string_view metodo) {
  if (metodo.empty()) return metodo_invalido();
  std::string m;
  m.reserve(metodo.size());
  for (char c : metodo) {
    if (!eh_tchar(static_cast<unsigned char>(c))) return metodo_invalido();
    m.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return m;
}

bool eh_escrita(std::string_view metodo) {
  return metodo == "POST" || metodo == "PUT" || metodo == "PATCH" || metodo == "DELETE";
}

Resultado<std::string> conferir_endereco(std::string_view metodo, std::string_view caminho, const url::Url& base) {
  if (caminho.size() > 4096) return rota_negada();
  const std::string_view rota = caminho.substr(0, caminho.find('?'));
  if (rota.size() <= 5 || !rota.starts_with("/api/")) return rota_negada();
  for (unsigned char c : caminho)
    if (c < 0x21 || c == 0x7F) return rota_negada();
  if (caminho.find_first_of("#\\") != std::string_view::npos) return rota_negada();
  if (rota.find_first_of("%:") != std::string_view::npos) return rota_negada();
  if (rota.find("//") != std::string_view::npos) return rota_negada();
  for (std::size_t i = 1; i <= rota.size();) {
    const std::size_t fim = std::min(rota.find('/', i), rota.size());
    const std::string_view seg = rota.substr(i, fim - i);
    if (seg == "." || seg == "..") return rota_negada();
    i = fim + 1;
  }
  if (metodo != "GET" && metodo != "POST" && metodo != "PUT" && metodo != "DELETE" && metodo != "PATCH")
    return rota_negada();
  const std::string_view resto = rota.substr(5);
  const std::string_view primeiro = resto.substr(0, resto.find('/'));
  for (std::string_view proibido : {"auth", "dev", "internal", "integracoes"})
    if (iguais_sem_caixa(primeiro, proibido)) return rota_negada();
  return resolver(caminho, rota, base);
}

Resultado<std::string> endereco_auth(std::string_view caminho, const url::Url& base) {
  static constexpr std::array<std::string_view, 5> fixos = {"/api/auth/codigo", "/api/auth/verificar",
                                                             "/api/auth/refresh", "/api/auth/sair",
                                                             "/api/dev/entrar"};
  if (std::find(fixos.begin(), fixos.end(), caminho) == fixos.end()) return rota_negada();
  return resolver(caminho, caminho, base);
}

Resultado<void> conferir_chave_e_corpo(std::string_view metodo, const Json& corpo,
                                       const std::optional<std::string>& chave) {
  if (chave) {
    const bool ok = chave->size() >= 8 && chave->size() <= 200 &&
                    std::all_of(chave->begin(), chave->end(), [](char c) {
                      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             c == '-' || c == '.' || c == '_' || c == ':';
                    });
    if (!ok) return falha("CHAVE_INVALIDA", "Chave de idempotência inválida");
  }
  const bool escrita = eh_escrita(metodo);
  if (!escrita && !corpo.is_null()) return falha("CORPO_EM_LEITURA", "Leituras não levam corpo");
  if (escrita && !chave) return falha("CHAVE_AUSENTE", "Escritas precisam de Idempotency-Key");
  return {};
}

Json corpo_sem_sessao() {
  Json erro;
  erro["code"] = "AUTH_REQUIRED";
  erro["message"] = "Entre para continuar";
  Json j;
  j["success"] = false;
  j["error"] = std::move(erro);
  return j;
}

Json corpo_resposta_invalida() {
  Json erro;
  erro["code"] = "RESPOSTA_INVALIDA";
  erro["message"] = msg_inesperado;
  Json j;
  j["success"] = false;
  j["error"] = std::move(erro);
  return j;
}

Json ler_corpo(std::string_view bytes) {
  if (bytes.empty()) return nullptr;
  if (fundo_demais(bytes)) return corpo_resposta_invalida();
  Json j = Json::parse(bytes, nullptr, false);
  if (j.is_discarded()) return corpo_resposta_invalida();
  return j;
}

Erro erro_do_servico(std::uint16_t status, const Json& corpo) {
  Erro e{status, "HTTP_" + std::to_string(status), std::string(msg_nao_concluiu)};
  if (corpo.is_object()) {
    auto it = corpo.find("error");
    if (it != corpo.end() && it->is_object()) {
      auto c = it->find("code");
      if (c != it->end() && c->is_string()) e.code = c->get<std::string>();
      auto m = it->find("message");
      if (m != it->end() && m->is_string()) e.message = m->get<std::string>();
    }
  }
  return e;
}

Resultado<Json> desembrulhar(std::uint16_t status, const Json& corpo) {
  if (status < 200 || status > 299) return falha(erro_do_servico(status, corpo));
  if (!corpo.is_object()) return resposta_invalida(status);
  auto ok = corpo.find("success");
  if (ok == corpo.end() || !ok->is_boolean() || !ok->get<bool>()) return resposta_invalida(status);
  auto dados = corpo.find("data");
  return dados == corpo.end() ? Json(nullptr) : *dados;
}

}  // namespace marlune::api
