// Onde a janela reabre: a geometria guardada da última vez (tamanho e posição
// da janela normal, mais se estava maximizada), lida e escrita como texto, e a
// regra que a traz de volta para um monitor que existe.
#pragma once

#include "comum/erro.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marlune {

struct Ponto {
  int x = 0, y = 0;
  bool operator==(const Ponto&) const = default;
};

struct Tamanho {
  int largura = 0, altura = 0;
  bool operator==(const Tamanho&) const = default;
};

struct Retangulo {
  int x = 0, y = 0, largura = 0, altura = 0;
  bool operator==(const Retangulo&) const = default;
};

// A janela normal (não maximizada): mesmo maximizada ao fechar, é para este
// tamanho que ela volta quando a pessoa a desmaximiza.
struct GeometriaSalva {
  Tamanho tamanho{};
  std::optional<Ponto> posicao{};  // onde o sistema não a dá (Wayland), só o tamanho
  bool maximizada = false;
  bool operator==(const GeometriaSalva&) const = default;
};

// A versão do formato; outra versão é tratada como arquivo que não se entende.
inline constexpr int VERSAO_DA_GEOMETRIA = 1;

// Falha, com o motivo em português, para qualquer coisa que não seja um
// arquivo escrito por escrever_geometria: quem chama cai no tamanho padrão.
Resultado<GeometriaSalva> ler_geometria(std::string_view texto);
std::string escrever_geometria(const GeometriaSalva& g);

struct Posicionamento {
  Retangulo retangulo{};
  bool posicao_salva = false;  // senão, o retângulo vem centrado na área principal
  bool maximizada = false;
};

// `areas` são as áreas de trabalho dos monitores (sem painéis e barras de
// tarefas), a principal primeiro. A janela volta inteira para dentro do
// monitor em que mais estava (ou do mais próximo, se ele sumiu), encolhida até
// caber nele mas nunca abaixo do mínimo; sem geometria salva, no tamanho padrão.
Posicionamento posicionar(const std::optional<GeometriaSalva>& salva, const std::vector<Retangulo>& areas,
                          Tamanho minimo, Tamanho padrao);

}  // namespace marlune
