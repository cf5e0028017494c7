/*
 * Starts the program with the two configured addresses and returns its result.
 */
#include "shell/inicio.hpp"

#include <marlune/config.hpp>

int main() { return marlune::iniciar(marlune::config::url_api, marlune::config::url_vandro); }
