// Alvo do teste do reinício no Windows. Na primeira geração pede o reinício ao
// instalador (que termina o processo); a segunda grava a própria linha de
// comando, convertida de volta a UTF-8, no arquivo do primeiro argumento.
#include "plataforma/instalador.hpp"
#include "plataforma/windows/texto_windows.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

int main() {
  int n = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!argv || n < 2) return 2;
  if (!std::getenv("MARLUNE_TESTE_GERACAO")) {
    SetEnvironmentVariableW(L"MARLUNE_TESTE_GERACAO", L"2");
    marlune::OpcoesInstalador o;
    o.endereco_manifesto = "https://localhost:1/download/latest.json";
    o.plataforma = "windows-x86_64";
    o.versao_atual = "0.2.1";
    o.chave_publica = std::getenv("MARLUNE_TESTE_CHAVE") ? std::getenv("MARLUNE_TESTE_CHAVE") : "";
    auto instalador = marlune::criar_instalador(std::move(o));
    if (!instalador) {
      std::cerr << instalador.error().message << std::endl;
      return 3;
    }
    auto erro = (*instalador)->reiniciar();
    std::cerr << "reiniciar voltou: " << erro.message << std::endl;
    return 4;
  }
  std::ofstream saida(std::filesystem::path(argv[1]), std::ios::binary);
  for (int i = 1; i < n; ++i) saida << marlune::windows::estreito(argv[i]).value_or("<inválido>") << "\n";
  LocalFree(argv);
  return 0;
}
