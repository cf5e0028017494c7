// A partida com um endereço do serviço que não serve (sem TLS): tem que sair
// com 2 e dizer por quê, antes de abrir cofre, rede ou janela.
#include "shell/inicio.hpp"

int main() { return marlune::iniciar("http://sem-tls.exemplo/", "https://localhost:8444/"); }
