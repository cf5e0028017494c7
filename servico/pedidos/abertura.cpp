/*
 * Decides whether a person may open requests in a space or of a type, giving the refusal text or
 * nothing. Both rules share two tests: managing at least one sector, and belonging to a listed
 * one. A rule value that neither function recognises lets the person through.
 */
#include "pedidos/abertura.hpp"

#include <algorithm>

namespace servico {

namespace {

bool gestor(const Referencia& r, const Pessoa& p) {
  auto it = r.gestores.find(p.id);
  return it != r.gestores.end() && !it->second.empty();
}

bool noSetor(const Pessoa& p, const std::vector<std::int64_t>& setores) {
  // Someone without a sector matches no list.
  return p.setorId && std::find(setores.begin(), setores.end(), *p.setorId) != setores.end();
}

}  // namespace

std::optional<std::string> motivoEspaco(const Referencia& r, const Espaco& e, const Pessoa& p) {
  const json& x = e.config.value("espaco", json::object());
  std::string quem = x.value("quemPodeAbrir", "todos");
  if (quem == "gestores" && !gestor(r, p)) return "Em " + e.nome + ", só gestores abrem pedidos.";
  if (quem == "lista") {
    std::vector<std::int64_t> setores;
    // Non-integer entries are dropped, so a list left empty refuses everybody.
    for (const auto& s : x.value("setoresPermitidos", json::array()))
      if (s.is_number_integer()) setores.push_back(s.get<std::int64_t>());
    if (!noSetor(p, setores)) return "O seu setor não abre pedidos em " + e.nome + ".";
  }
  return std::nullopt;
}

std::optional<std::string> motivoTipo(const Referencia& r, const Tipo& t, const Pessoa& p) {
  if (t.quemPodeAbrir == "gestores" && !gestor(r, p)) return "Só gestores abrem pedidos de " + t.nome + ".";
  if (t.quemPodeAbrir == "setores" && !noSetor(p, t.setoresPermitidos))
    return "O seu setor não abre pedidos de " + t.nome + ".";
  return std::nullopt;
}

}  // namespace servico
