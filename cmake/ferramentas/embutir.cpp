// Ferramenta de build: lê "chave=arquivo" por linha e escreve um .cpp com a
// tabela de arquivos da interface comprimidos com Brotli.
#include <brotli/encode.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns a list of key=path lines into C++ source: main reads each file whole, compresses it,
// writes the bytes as a numbered array and finally emits a table tying each key to its array and
// original size. Everything is built in memory, and any failure is thrown up to main, which prints
// it and returns 1.
std::string ler(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) throw std::runtime_error("não foi possível ler " + caminho);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::string comprimir(const std::string& dados) {
  size_t tamanho = BrotliEncoderMaxCompressedSize(dados.size());
  // Brotli returns 0 when the bound does not fit in size_t; the fallback leaves 1 KB of slack over
  // the input.
  if (tamanho == 0) tamanho = dados.size() + 1024;
  std::string saida(tamanho, '\0');
  // tamanho goes in as the buffer's capacity and comes back as the bytes written, hence the resize
  // afterwards.
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, dados.size(),
                             reinterpret_cast<const uint8_t*>(dados.data()), &tamanho,
                             reinterpret_cast<uint8_t*>(saida.data())))
    throw std::runtime_error("falha ao comprimir");
  saida.resize(tamanho);
  return saida;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "uso: marlune-embutir LISTA SAIDA.cpp\n";
    return 2;
  }
  try {
    std::istringstream lista(ler(argv[1]));
    std::ostringstream cpp;
    cpp << "// Gerado por marlune-embutir; não editar.\n#include \"shell/embutidos.hpp\"\n\n"
           "namespace marlune::embutidos {\nnamespace {\n";
    std::vector<std::pair<std::string, size_t>> entradas;
    std::string linha;
    size_t n = 0;
    while (std::getline(lista, linha)) {
      if (linha.empty()) continue;
      // Splits at the first '=', so a path may contain that sign but a key may not.
      auto igual = linha.find('=');
      if (igual == std::string::npos) throw std::runtime_error("linha sem '=': " + linha);
      std::string chave = linha.substr(0, igual);
      std::string dados = ler(linha.substr(igual + 1));
      std::string comp = comprimir(dados);
      cpp << "const unsigned char d" << n << "[] = {";
      for (size_t i = 0; i < comp.size(); ++i) {
        if (i % 24 == 0) cpp << "\n";
        // Through unsigned char first, so byte 0xFF prints as 255 whatever the sign of char; then
        // to unsigned, so the stream writes digits and not a raw character.
        cpp << static_cast<unsigned>(static_cast<unsigned char>(comp[i])) << ",";
      }
      cpp << "};\n";
      entradas.emplace_back(chave, dados.size());
      ++n;
    }
    cpp << "}  // namespace\n\nconst std::vector<Arquivo>& tabela() {\n  static const std::vector<Arquivo> t = {\n";
    // Entry i matches array d<i> because n and entradas grow together, and skipped blank lines
    // advance neither.
    for (size_t i = 0; i < entradas.size(); ++i)
      cpp << "    {\"" << entradas[i].first << "\", {d" << i << ", sizeof d" << i << "}, " << entradas[i].second
          << "},\n";
    cpp << "  };\n  return t;\n}\n}  // namespace marlune::embutidos\n";
    // Opened only after the whole list has succeeded, so an error in the list or its files leaves
    // an earlier output untouched.
    std::ofstream saida(argv[2], std::ios::binary);
    saida << cpp.str();
    if (!saida) throw std::runtime_error("não foi possível escrever a saída");
  } catch (const std::exception& e) {
    std::cerr << "marlune-embutir: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
