/*
 * Turns the command-line arguments into an Opcoes value and prepares the data folder that value
 * points to. lerOpcoes starts from the folder dadosPadrao finds in the environment, lets --dados
 * replace it, and stops at the first bad argument with nullopt and a message. prepararPasta
 * reports failure the same way, as text, with an empty string meaning success.
 */
#include "base/opcoes.hpp"

#include <charconv>
#include <cstdlib>

namespace servico {

const char* const AJUDA =
    "uso: marlune-servico [opções]\n"
    "  --dados DIR              pasta de dados (banco, certificados, caixa de saída)\n"
    "  --resetar                recria o banco com os dados de exemplo e segue servindo\n"
    "  --porta N                porta do serviço (8443)\n"
    "  --porta-vandro N         porta das páginas do Vandro (8444)\n"
    "  --atualizacoes DIR       serve /download/latest.json e os pacotes desta pasta\n"
    "  --token-minutos N        validade do token de acesso (15)\n"
    "  --producao               desliga /api/dev/entrar\n"
    "  --preparar-certificados  cria a CA e o certificado na pasta de dados e sai\n";

std::filesystem::path dadosPadrao() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // An empty variable counts as unset. With neither XDG_DATA_HOME nor HOME, the path is relative
  // to the current directory.
  if (xdg && *xdg) return std::filesystem::path(xdg) / "marlune-servico";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".local/share/marlune-servico";
}

std::string prepararPasta(const std::filesystem::path& dados) {
  std::error_code ec;
  std::filesystem::create_directories(dados, ec);
  if (ec) return "não foi possível criar a pasta de dados " + dados.string() + ": " + ec.message();
  // create_directories accepts a folder that already exists and leaves its mode alone, so the mode
  // is set explicitly in both cases.
  std::filesystem::permissions(dados, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
  if (ec) return "não foi possível fechar a pasta de dados " + dados.string() + " para os outros: " + ec.message();
  return "";
}

namespace {
// The whole text must be a number: "80x", "+80" and "" all fail, as does a value too large for
// long. out may already hold a number that failed the range check, so use it after true.
bool numero(const std::string& s, long minimo, long maximo, long& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && out >= minimo && out <= maximo;
}
}  // namespace

LeituraOpcoes lerOpcoes(const std::vector<std::string>& args) {
  Opcoes o;
  o.dados = dadosPadrao();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moving i past the value keeps the loop from reading it as an option. The next argument is
    // taken whatever it looks like: "--dados --resetar" names a folder called "--resetar".
    auto valor = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string v;
    long n = 0;
    if (a == "--resetar") {
      o.resetar = true;
    } else if (a == "--producao") {
      o.producao = true;
    } else if (a == "--preparar-certificados") {
      o.prepararCertificados = true;
    } else if (a == "--ajuda" || a == "--help" || a == "-h") {
      o.ajuda = true;
    } else if (a == "--dados") {
      if (!valor(v) || v.empty()) return {std::nullopt, "--dados precisa de uma pasta"};
      o.dados = v;
    } else if (a == "--atualizacoes") {
      if (!valor(v) || v.empty()) return {std::nullopt, "--atualizacoes precisa de uma pasta"};
      o.atualizacoes = std::filesystem::path(v);
    } else if (a == "--porta" || a == "--porta-vandro") {
      // The 65535 ceiling is what makes the cast to uint16_t below lossless; 0 is accepted.
      if (!valor(v) || !numero(v, 0, 65535, n)) return {std::nullopt, a + " precisa de um número de 0 a 65535"};
      (a == "--porta" ? o.porta : o.portaVandro) = static_cast<std::uint16_t>(n);
    } else if (a == "--token-minutos") {
      if (!valor(v) || !numero(v, 1, 24 * 60, n)) return {std::nullopt, "--token-minutos precisa de 1 a 1440"};
      o.tokenMinutos = static_cast<int>(n);
    } else {
      return {std::nullopt, "opção desconhecida: " + a};
    }
  }
  return {o, ""};
}

}  // namespace servico
