#include "shell/inicio.hpp"

int main() { return marlune::iniciar(); }
