/*
 * Scans the text once with a nesting counter and no recursion, skipping strings and their escapes
 * so that brackets inside them don't count.
 */
#include "comum/json_limite.hpp"

namespace marlune {

bool fundo_demais(std::string_view texto, std::size_t limite) {
  std::size_t nivel = 0;
  bool em_texto = false;
  bool escape = false;
  for (char c : texto) {
    if (em_texto) {
      if (escape)
        escape = false;
      else if (c == '\\')
        escape = true;
      else if (c == '"')
        em_texto = false;
      continue;
    }
    switch (c) {
      case '"': em_texto = true; break;
      case '[':
      case '{':
        // Exactly limite levels are accepted: with a limit of 2, "[[" passes and "[[[" stops here.
        if (++nivel > limite) return true;
        break;
      case ']':
      case '}':
        if (nivel > 0) --nivel;
        break;
      default: break;
    }
  }
  return false;
}

}  // namespace marlune
