// A minúscula simples de um ponto de código pela tabela Unicode do sistema,
// sem depender do locale global do processo.
#pragma once

namespace marlune {

char32_t minuscula_unicode(char32_t c);

}  // namespace marlune
