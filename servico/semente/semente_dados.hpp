// Textos dos dados de exemplo: catálogo, caminhos e os pedidos que a semente cria.
#pragma once

namespace servico::semente {

struct LinhaCaminho {
  const char* espaco;
  const char* slug;
  const char* nome;
  const char* pai;
  const char* cor;
  int wip;
  const char* time;
  bool ativo;
};

struct LinhaTipo {
  const char* espaco;
  const char* slug;
  const char* nome;
  const char* descricao;
  const char* icone;
  bool aprovacao;
  const char* caminho;
  const char* campos;  // JSON
  const char* placeholders;  // JSON
  const char* ajuda;
  const char* palavras;
  const char* labels;  // JSON
};

// status, dias atrás, quem pediu (e-mail sem domínio), impacto, urgência
struct LinhaPedido {
  const char* tipo;
  const char* solicitante;
  const char* status;
  double dias;
  const char* impacto;
  const char* urgencia;
  const char* titulo;
  const char* descricao;
};

extern const LinhaCaminho CAMINHOS[];
extern const int N_CAMINHOS;
extern const LinhaTipo TIPOS[];
extern const int N_TIPOS;
extern const LinhaPedido PEDIDOS[];
extern const int N_PEDIDOS;

}  // namespace servico::semente
