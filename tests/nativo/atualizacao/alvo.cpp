// Programa pequeno que se atualiza como o aplicativo: procura uma vez, e com a
// versão pronta pede atualizacao_reiniciar pelo despachante. Compilado duas
// vezes, com versões diferentes, para o teste de reinício.
//
// uso: alvo MANIFESTO ARQUIVO_CA CHAVE_BASE64 [extras...]
#include "atualizacao/atualizacao.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace marlune;

int main(int argc, char** argv) {
  std::cout << "versao=" << ALVO_VERSAO;
  for (int i = 1; i < argc; ++i) std::cout << ' ' << argv[i];
  std::cout << std::endl;
  if (argc < 4) return 2;

  std::ifstream ca(argv[2]);
  std::stringstream pem;
  pem << ca.rdbuf();
  auto instalador = criar_instalador({argv[1], "linux-" MARLUNE_ARCH, ALVO_VERSAO, argv[3], "alvo", pem.str(), {}});
  if (!instalador) {
    std::cerr << instalador.error().message << std::endl;
    return 3;
  }
  auto atualizacao = std::make_shared<Atualizacao>();
  verificar_uma_vez(*atualizacao, **instalador, registrar_na_saida_de_erro);
  std::cout << "estado=" << atualizacao->estado().json().dump() << std::endl;

  // Um reinício sem troca acharia a mesma versão de novo: só a primeira vida reinicia.
  if (std::getenv("ALVO_REINICIOU")) return 0;
  ::setenv("ALVO_REINICIOU", "1", 1);

  Executor executor(1);
  Despachante despachante({"atualizacao_reiniciar"}, executor);
  registrar_comandos_atualizacao(despachante, atualizacao, *instalador);
  Chamador chamador{"main", [] { return std::optional<std::string>("marlune://localhost/index.html"); }};
  despachante.despachar("atualizacao_reiniciar", "{}", chamador, [](Resposta r) {
    std::cout << "resposta=" << r.valor.dump() << std::endl;
  });
  return 0;
}
