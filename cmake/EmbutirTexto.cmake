# Transforma um arquivo de texto numa string C++ (marlune::shell_json()).
file(READ ${ENTRADA} _texto HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_texto}")
file(WRITE ${SAIDA} "// Gerado a partir de src/shell.json; não editar.\n#include <string_view>\nnamespace marlune {\nnamespace { const char dados[] = {${_bytes} 0}; }\nstd::string_view shell_json() { return {dados, sizeof dados - 1}; }\n}\n")
