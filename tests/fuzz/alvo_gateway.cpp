// Fuzz das regras de endereço, do teste de expiração e do leitor de Guardado.
// O primeiro byte escolhe o alvo; cada um confere propriedades, não só falhas.
#include "rede/api_regras.hpp"
#include "sessao/guardado.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace marlune;

namespace {

void exigir(bool ok) {
  if (!ok) std::abort();
}

// The first byte picks a method and the rest is the path. Refused inputs return early, so the
// checks below apply only to addresses the rules let through.
void endereco(std::string_view dados) {
  static const url::Url base = *url::analisar("https://api.exemplo.com.br:8443/");
  static constexpr std::string_view metodos[] = {"GET", "POST", "PUT", "DELETE", "PATCH", "HEAD", "get", ""};
  if (dados.empty()) return;
  // The modulus must match the eight table entries. "get" and the empty string are there to
  // exercise normalizar_metodo with text that is not in canonical form.
  const auto metodo_bruto = metodos[static_cast<unsigned char>(dados[0]) % 8];
  const std::string_view caminho = dados.substr(1);
  auto metodo = api::normalizar_metodo(metodo_bruto);
  if (!metodo) return;
  auto r = api::conferir_endereco(*metodo, caminho, base);
  if (!r) return;
  // Aceito: mesma origem, rota intacta, nada de /api/auth, /api/dev...
  auto u = url::analisar(*r);
  exigir(u.has_value());
  exigir(u->origem() == base.origem());
  const std::string_view rota = caminho.substr(0, caminho.find('?'));
  exigir(u->caminho == rota);
  exigir(rota.starts_with("/api/") && rota.find("//") == std::string_view::npos);
  // Walks the segments between slashes, looking for dot segments. find gives npos on the last one,
  // so min clips it to the size. With "/api/x/" (7 characters) it sees "api", "x" and, at i = 7,
  // an empty segment; then i = 8 ends the loop.
  for (std::size_t i = 1; i <= rota.size();) {
    const std::size_t fim = std::min(rota.find('/', i), rota.size());
    exigir(rota.substr(i, fim - i) != "." && rota.substr(i, fim - i) != "..");
    i = fim + 1;
  }
  // 5 is the length of "/api/". For "/api/Auth/x" the next slash is at 9, so 4 characters are
  // taken, "Auth", and lowercasing makes the ban below independent of case.
  std::string primeiro(rota.substr(5, rota.find('/', 5) == std::string_view::npos ? std::string_view::npos
                                                                                      : rota.find('/', 5) - 5));
  for (auto& c : primeiro) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  exigir(primeiro != "auth" && primeiro != "dev" && primeiro != "internal" && primeiro != "integracoes");
  (void)api::conferir_chave_e_corpo(*metodo, nullptr, std::string(caminho.substr(0, 16)));
}

void expiracao(std::string_view dados) {
  auto s = segundos_de_expira(dados);
  if (!s) {
    exigir(!expira_em_breve(dados, 0) && !expira_em_breve(dados, INT64_MAX / 2));
    return;
  }
  exigir(dados.size() >= 20 && dados.back() == 'Z');
  // Pins the margin at exactly 20 seconds, inclusive: for an expiry at 1000, the answer is true at
  // 980 and false at 979.
  exigir(expira_em_breve(dados, *s - 20) && !expira_em_breve(dados, *s - 21));
}

// Round trip: what was read, once written and read again, must give the same session and origin.
// An absent origin is written as "x", so the comparison uses the same fallback.
void guardado(std::string_view dados) {
  auto lido = ler_guardado(dados);
  if (!lido) return;
  const std::string texto = escrever_guardado(lido->sessao, lido->origem.value_or("x"));
  auto de_novo = ler_guardado(texto);
  exigir(de_novo && de_novo->sessao == lido->sessao && de_novo->origem == lido->origem.value_or("x"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t n) {
  if (n == 0) return 0;
  const std::string_view dados(reinterpret_cast<const char*>(bytes) + 1, n - 1);
  switch (bytes[0] % 3) {
    case 0: endereco(dados); break;
    case 1: expiracao(dados); break;
    default: guardado(dados); break;
  }
  return 0;
}
