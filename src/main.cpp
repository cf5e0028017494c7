#include "inicio.hpp"

int main() { return marlune::iniciar(); }
