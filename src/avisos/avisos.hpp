// Os avisos da área de notificações: o que é novo nas notificações do sino, o
// que mostrar, o que retirar e quando perguntar de novo ao serviço. Lógica
// pura: o relógio, o foco da janela, a sessão e as respostas chegam de fora.
#pragma once

#include "plataforma/area_de_avisos.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace marlune::avisos {

inline constexpr std::int64_t intervalo_ms = 60'000;
inline constexpr std::int64_t teto_ms = 5 * 60'000;
inline constexpr std::size_t maximo_separados = 3;
inline constexpr std::string_view id_resumo = "resumo";
inline constexpr std::string_view caminho_consulta = "/api/notificacoes?limite=20";

// Uma notificação do sino como o serviço a manda.
struct Item {
  std::string id, texto, icone, criado_em;
  std::optional<std::string> numero;  // "PED-1046"
  bool lida = false;
};

// Os itens de `data` de GET /api/notificacoes; nullopt quando a forma não serve.
std::optional<std::vector<Item>> ler_itens(const nlohmann::ordered_json& dados);

// Segundos desde a época de um instante ISO 8601 (Z ou ±hh:mm); nullopt se não é um.
std::optional<std::int64_t> instante(std::string_view iso);

// O ícone do sistema (nomes do freedesktop) para o ícone da interface; vazio: o do produto.
std::string icone_do_sistema(std::string_view icone);

struct Acoes {
  std::vector<AvisoSistema> mostrar;
  std::vector<std::string> retirar;
  bool vazia() const { return mostrar.empty() && retirar.empty(); }
};

// O que um clique pede: a notificação a marcar como lida e o endereço da interface.
struct Destino {
  std::optional<std::string> marcar_lida;
  std::string hash;  // "#/p/1046", "#/avisos" (o sino aberto) ou vazio (só a janela)
};

class Avisos {
 public:
  explicit Avisos(std::string titulo) : titulo_(std::move(titulo)) {}

  // A janela veio para a frente ou saiu dela. Na frente o sino da página está à vista:
  // nada se pergunta, e o que chegou até a saída conta como visto.
  void foco(bool na_frente, std::int64_t agora_ms);
  // Uma sessão começou (talvez de outra pessoa) ou acabou: o que estava na área sai.
  Acoes sessao(bool logado, std::int64_t agora_ms);

  // Quando perguntar (relógio em ms); nullopt: nada a perguntar agora.
  std::optional<std::int64_t> proxima_pergunta() const;
  void perguntou(std::int64_t agora_ms);
  Acoes respondeu(const std::vector<Item>& itens, std::int64_t agora_ms);
  void falhou(std::int64_t agora_ms);

  Destino clicou(const std::string& id);

 private:
  Acoes retirar_tudo();
  AvisoSistema aviso_de(const Item& item) const;

  std::string titulo_;
  bool logado_ = false;
  bool na_frente_ = true;
  bool em_voo_ = false;
  int falhas_ = 0;
  std::optional<std::int64_t> proxima_ms_;
  std::optional<std::int64_t> ultima_ms_;
  // Semear: o que foi criado até este instante (s) já foi visto; a próxima resposta só marca.
  std::optional<std::int64_t> corte_s_;
  std::set<std::string> vistos_;
  std::int64_t piso_s_ = 0;
  std::map<std::string, std::optional<std::string>> na_area_;  // id do aviso → número do pedido
  std::map<std::string, std::string> ids_;                     // id do aviso → id da notificação
  std::set<std::string> no_resumo_;
};

}  // namespace marlune::avisos
