// O pedido: leitura do banco, prazos, score, posição na fila e o registro que as telas leem.
#pragma once

#include "api/http.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace servico {

inline const std::vector<std::string> STATUS = {"aprovacao", "triagem",   "fila",      "atendimento",
                                                "aguardando", "resolvido", "encerrado", "cancelado"};
inline const std::set<std::string> ATIVOS = {"triagem", "fila", "atendimento", "aguardando"};
inline const std::set<std::string> FINAIS = {"resolvido", "encerrado", "cancelado"};

std::string statusRotulo(const std::string& status, bool paraQuemPediu);
std::string numeroTexto(std::int64_t n);
std::optional<std::int64_t> numeroDe(const std::string& s);

struct Pedido {
  std::int64_t id = 0, numero = 0, espacoId = 0, tipoId = 0, caminhoId = 0;
  std::string titulo, descricao;
  json campos;
  std::string impacto, urgencia, nivel;
  std::optional<std::string> nivelNota;
  std::string status;
  std::optional<std::string> statusAnterior;
  std::int64_t solicitanteId = 0;
  std::optional<std::int64_t> responsavelId;
  std::int64_t criadoEm = 0;
  std::optional<std::int64_t> slaInicio;
  std::int64_t pausaMin = 0;
  std::optional<std::int64_t> pausadoDesde, primeiraRespostaEm, resolvidoEm, encerradoEm;
  bool confidencial = false;
  json labels;
  std::int64_t ajuste = 0;
  std::optional<std::int64_t> mescladoEm;
  std::optional<std::string> vinculoCode, vinculoSync, vinculoTime;
  std::optional<std::int64_t> vinculoSyncEm;
  std::optional<std::string> previsao, sprint;
  std::optional<std::int64_t> iaSugestaoId;
  bool iaFechada = false;  // uma sugestão de triagem já foi aplicada ou descartada
};

extern const char* const COLUNAS_PEDIDO;
Pedido lerPedido(const Consulta& c);

template <class... A>
std::vector<Pedido> pedidosOnde(Banco& db, std::string_view condicaoFixa, const A&... a) {
  std::string sql = std::string("SELECT ") + COLUNAS_PEDIDO + " FROM pedidos WHERE " + std::string(condicaoFixa);
  auto c = db.consulta(sql, a...);
  std::vector<Pedido> v;
  while (c.passo()) v.push_back(lerPedido(c));
  return v;
}
std::optional<Pedido> pedidoPorNumero(Banco& db, std::int64_t numero);

struct Calculo {
  std::int64_t prazoMin = 0, usadoMin = 0, idadeMin = 0;
  std::int64_t primeiraRespostaMin = 0;
  bool temSla = false, estourado = false;
  double consumo = 0;
  std::string slaTexto;
  int prioridade = 0, prazo = 0, idade = 0, bonus = 0, total = 0, extras = 0;
  std::optional<int> posicao;
  int filaTotal = 0;
};

// Contas de um momento: extras por pedido, posições na fila e cálculos, feitos uma vez por resposta.
// Depois de mudar um pedido, um Quadro novo enxerga o estado novo.
// Tamanho do prazo de resolução: o do tipo, quando há, senão o do nível.
std::int64_t prazoResolucaoMin(const Referencia& r, const Pedido& p);

class Quadro {
 public:
  explicit Quadro(Ctx& c);
  Calculo calcular(const Pedido& p);
  const std::vector<std::int64_t>& extras(std::int64_t pedidoId);
  json sla(const Pedido& p, const Calculo& k) const;
  json score(const Pedido& p, const Calculo& k) const;

 private:
  Calculo base(const Pedido& p);
  void posicoes();
  Ctx& c_;
  std::map<std::int64_t, std::vector<std::int64_t>> extras_;
  std::optional<std::map<std::int64_t, std::pair<int, int>>> posicoes_;
  std::map<std::int64_t, Calculo> calculados_;
};

// Quem vê o pedido e como: equipe, solicitante, gestor ou aprovador. Vazio: não vê.
std::optional<std::string> relacao(const Referencia& r, const Pedido& p, const Pessoa& eu,
                                   const std::vector<std::int64_t>& extras);
std::vector<std::string> acoesPara(const Referencia& r, const Pedido& p, const Pessoa& eu,
                                   const std::vector<std::int64_t>& extras);
// Recusa o comando que não está em `acoes`: 409 quando a pessoa poderia rodá-lo em outro estado
// do pedido (o estado atual é que impede), 403 quando não poderia em nenhum.
void exigirAcao(const Referencia& r, const Pedido& p, const Pessoa& eu, const std::vector<std::int64_t>& extras,
                const std::string& acao);

enum class Forma { Lista, Detalhe };
json registro(Ctx& c, Quadro& q, const Pedido& p, Forma forma);

// Carrega o pedido do caminho e confere que a pessoa o vê (404 / 403).
Pedido pedidoVisivel(Ctx& c, Quadro& q, const std::string& numeroTexto_);

// Efeitos que os comandos compartilham.
void historico(Ctx& c, const Pedido& p, std::optional<std::int64_t> ator, const std::string& tipo,
               const std::string& texto, const json& trechos = nullptr);
// Se a matriz de avisos do espaço manda avisar esse papel desse evento (sem evento: sempre).
bool avisa(const Espaco& e, const char* evento, const char* papel);
void notificar(Ctx& c, std::int64_t pessoa, const std::string& texto, const std::string& icone,
               std::optional<std::int64_t> numero, bool email);
// Quem atende: na fila ou sem ninguém cuidando, os atendentes do espaço do caminho; senão, o responsável.
// Quem fez a ação não é avisado do que fez.
std::vector<std::int64_t> quemAtende(const Ctx& c, const Pedido& p);
void avisarAtendentes(Ctx& c, const Pedido& p, const std::string& texto, const std::string& icone, const char* evento);

// Quando um pedido resolvido sem resposta de quem pediu se encerra sozinho.
std::int64_t fechaSozinhoEm(const Espaco& e, std::int64_t resolvidoEm);
// Encerra os resolvidos cujo prazo de confirmação passou; roda antes de cada chamada com sessão.
void encerrarVencidos(Ctx& c);
// Avisa, uma vez por prazo, os pedidos ativos que chegaram ao alerta de risco do espaço; roda junto.
void avisarPrazosEmRisco(Ctx& c);
// Os dados de exemplo chegam com prazos já em risco: contam como avisados, para não virarem uma enxurrada de avisos.
void marcarPrazosJaAvisados(Ctx& c);
std::string vandroBase(const Estado& s);

}  // namespace servico
