// /download/latest.json e os pacotes ao lado, lidos de uma pasta dada por opção (desligado por padrão).
#include "rotas/rotas.hpp"

#include <fstream>
#include <sstream>

namespace servico {

namespace {

// Só nomes simples: letras, dígitos, ponto, hífen e sublinhado; nada de pastas nem nomes ocultos.
bool nomeSeguro(const std::string& n) {
  if (n.empty() || n.size() > 200 || n[0] == '.') return false;
  for (char ch : n)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '_')) return false;
  return n.find("..") == std::string::npos;
}

}  // namespace

void registrarAtualizacoes(httplib::Server& srv, Estado& s) {
  if (!s.opcoes().atualizacoes) return;
  std::filesystem::path pasta = std::filesystem::weakly_canonical(*s.opcoes().atualizacoes);
  srv.Get(R"(/download/([^/]+))", [pasta](const httplib::Request& req, httplib::Response& res) {
    std::string nome = req.matches[1];
    std::error_code ec;
    auto arquivo = pasta / nome;
    if (!nomeSeguro(nome) || !std::filesystem::is_regular_file(arquivo, ec) ||
        std::filesystem::weakly_canonical(arquivo, ec).parent_path() != pasta) {
      res.status = 404;
      res.set_content("não encontrado\n", "text/plain; charset=utf-8");
      return;
    }
    std::ifstream f(arquivo, std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    bool ehJson = arquivo.extension() == ".json";
    res.set_header("Cache-Control", "no-store");
    res.set_content(o.str(), ehJson ? "application/json" : "application/octet-stream");
  });
}

}  // namespace servico
