// Leituras de pedidos (listas por escopo, detalhe, score, sugestões) e a abertura de um pedido.
#include "dados/prazos.hpp"
#include "pedidos/abertura.hpp"
#include "pedidos/ia.hpp"
#include "pedidos/roteamento.hpp"
#include "rotas/paineis.hpp"
#include "rotas/rotas.hpp"
#include "vandro/outbox.hpp"

#include <algorithm>
#include <cmath>
#include <regex>

namespace servico {

namespace {

bool abertoNaAba(const std::string& status, const std::string& aba) {
  if (aba == "todos") return true;
  if (aba == "resolvidos") return status == "resolvido" || status == "encerrado";
  return status != "encerrado" && status != "cancelado";
}

// Climbs from the order's own path through paiId, so filtering by a parent's slug also catches
// orders placed in its descendants. The climb ends when there is no parent or the id is not in
// r.caminhos; it relies on paiId forming no cycle.
bool caminhoCasa(const Referencia& r, std::int64_t caminhoId, const std::string& slug) {
  for (auto id = std::optional<std::int64_t>(caminhoId); id && r.caminhos.contains(*id); id = r.caminhos.at(*id).paiId)
    if (r.caminhos.at(*id).slug == slug) return true;
  return false;
}

}  // namespace

// Gets the rows of one scope from SQL, which decides what the person may see, then narrows them in
// memory. The optional filters can only remove rows. The cheap ones run first, so q.calcular is
// spent just on the orders that are left, and only when a filter or the ordering needs it.
std::vector<Pedido> pedidosDoEscopo(Ctx& c, Quadro& q, const Filtros& f) {
  const auto& r = c.ref();
  std::int64_t eu = c.eu->id;
  std::vector<Pedido> v;
  // Being listed in extras counts as being a requester, so such orders also appear under "meus".
  if (f.escopo == "meus") {
    v = pedidosOnde(c.db(),
                    "solicitante_id = ? OR id IN (SELECT pedido_id FROM extras WHERE pessoa_id = ?) "
                    "ORDER BY criado_em DESC",
                    eu, eu);
    std::erase_if(v, [&](const Pedido& p) { return !abertoNaAba(p.status, f.aba == "resolvidos" || f.aba == "todos" ? f.aba : "abertos"); });
  } else if (f.escopo == "setor") {
    v = pedidosOnde(c.db(),
                    "solicitante_id IN (SELECT id FROM pessoas WHERE setor_id IN "
                    "(SELECT setor_id FROM gestores WHERE pessoa_id = ?)) AND " + GESTOR_VE_SETOR + " ORDER BY criado_em DESC",
                    eu);
    std::erase_if(v, [&](const Pedido& p) { return !abertoNaAba(p.status, f.aba == "todos" ? "todos" : "abertos"); });
  } else if (f.escopo == "aprovacoes") {
    // Managers do not see their own orders here, in line with abrir, which leaves the requester
    // out of the list of approvers. The oldest order comes first, unlike the two scopes above.
    v = pedidosOnde(c.db(),
                    "status = 'aprovacao' AND solicitante_id <> ? AND solicitante_id IN (SELECT id FROM pessoas "
                    "WHERE setor_id IN (SELECT setor_id FROM gestores WHERE pessoa_id = ?)) ORDER BY criado_em",
                    eu, eu);
  } else if (f.escopo == "fila") {
    // The role check comes before the query so that someone outside every team gets a refusal and
    // not an empty queue.
    if (!r.equipeEmAlgum(eu)) proibido("A fila é só para quem atende neste espaço.");
    v = pedidosOnde(c.db(),
                    "status IN ('triagem','fila','atendimento','aguardando') AND espaco_id IN "
                    "(SELECT espaco_id FROM papeis WHERE pessoa_id = ? AND papel IN ('admin','triador','atendente'))",
                    eu);
  } else {
    invalido("Escopo inválido: use meus, setor, aprovacoes ou fila.");
  }
  if (!f.espaco.empty()) {
    const Espaco* e = r.espacoPorSlug(f.espaco);
    // An unknown space is an error, while an unknown path, type or sector slug below simply
    // matches nothing and gives an empty list.
    if (!e) invalido("Espaço não encontrado.");
    std::erase_if(v, [&](const Pedido& p) { return p.espacoId != e->id; });
  }
  if (!f.caminho.empty()) std::erase_if(v, [&](const Pedido& p) { return !caminhoCasa(r, p.caminhoId, f.caminho); });
  if (f.responsavel == "eu") std::erase_if(v, [&](const Pedido& p) { return p.responsavelId != eu; });
  if (!f.tipo.empty()) std::erase_if(v, [&](const Pedido& p) { return r.tipos.at(p.tipoId).slug != f.tipo; });
  if (!f.setor.empty())
    std::erase_if(v, [&](const Pedido& p) {
      // An order whose requester is not found in the reference data cannot match a sector, so it
      // drops out whenever this filter is on.
      const Pessoa* s = r.pessoa(p.solicitanteId);
      return !s || s->setorNome != f.setor;
    });
  // The queue is ranked by score unless "recentes" is asked for; the other scopes keep the order
  // their query gave.
  bool porScore = f.escopo == "fila" && f.ordem != "recentes";
  if (!f.sla.empty() || !f.idade.empty() || porScore) {
    std::vector<std::pair<Calculo, Pedido>> k;
    // Each Calculo is kept beside its order, so the filters and the sort read the same figures and
    // nothing is computed twice. From here on the orders live in k, and v holds moved-from objects
    // until it is refilled.
    for (auto& p : v) k.push_back({q.calcular(p), std::move(p)});
    std::erase_if(k, [&](const auto& x) {
      const Calculo& cc = x.first;
      const Espaco& e = r.espacos.at(x.second.espacoId);
      // The alert threshold belongs to each order's space, 75 percent unless configured. With
      // 0.75, an order that has used 0.80 of its deadline and is not overdue matches "risk", and
      // one at 0.50 matches "ok". Orders without a deadline match none of the three values.
      double alerta = e.config.value("sla", json::object()).value("alertaPct", 75) / 100.0;
      if (f.sla == "late" && !(cc.temSla && cc.estourado)) return true;
      if (f.sla == "risk" && !(cc.temSla && !cc.estourado && cc.consumo >= alerta)) return true;
      if (f.sla == "ok" && !(cc.temSla && cc.consumo < alerta)) return true;
      // The three age bands do not overlap and leave no gap: 599 falls in "h", 600 and 1800 in
      // "d", 1801 in "w".
      if (f.idade == "h" && cc.idadeMin >= 600) return true;
      if (f.idade == "d" && (cc.idadeMin < 600 || cc.idadeMin > 1800)) return true;
      if (f.idade == "w" && cc.idadeMin <= 1800) return true;
      return false;
    });
    if (porScore)
      std::stable_sort(k.begin(), k.end(), [](const auto& a, const auto& b) {
        // Higher totals come first and, on a tie, the older order wins. Orders equal in both keep
        // the sequence they already had, thanks to the stable sort.
        if (a.first.total != b.first.total) return a.first.total > b.first.total;
        return a.second.criadoEm < b.second.criadoEm;
      });
    v.clear();
    for (auto& x : k) v.push_back(std::move(x.second));
  }
  return v;
}

namespace {

// A missing or empty parameter means no filter and passes. Any other value outside the accepted
// list is refused, so a typo does not quietly return an unfiltered list.
void conferirFiltro(const std::optional<std::string>& v, std::initializer_list<const char*> validos, const char* nome) {
  if (!v || v->empty()) return;
  for (const char* x : validos)
    if (*v == x) return;
  invalido(std::string("Filtro inválido: ") + nome + ".");
}

// Copies the query parameters into Filtros, checks the closed-value ones and hands the rest to
// pedidosDoEscopo. A missing scope becomes an empty string, which is refused there.
json lista(Ctx& c) {
  Filtros f;
  f.escopo = c.query("escopo").value_or("");
  f.aba = c.query("aba").value_or("abertos");
  f.caminho = c.query("caminho").value_or("");
  f.setor = c.query("setor").value_or("");
  f.tipo = c.query("tipo").value_or("");
  f.sla = c.query("sla").value_or("");
  f.idade = c.query("idade").value_or("");
  f.espaco = c.query("espaco").value_or("");
  f.ordem = c.query("ordem").value_or("");
  f.responsavel = c.query("responsavel").value_or("");
  conferirFiltro(f.responsavel, {"eu"}, "responsavel");
  conferirFiltro(f.sla, {"late", "risk", "ok"}, "sla");
  conferirFiltro(f.idade, {"h", "d", "w"}, "idade");
  std::int64_t pageSize = 50;
  if (auto ps = c.query("pageSize")) {
    // Capping the text at four digits before converting keeps stoll from overflowing; the range
    // test below then does the real check.
    if (ps->empty() || ps->size() > 4 || !std::all_of(ps->begin(), ps->end(), ::isdigit)) invalido("pageSize precisa ser de 1 a 200.");
    pageSize = std::stoll(*ps);
    if (pageSize < 1 || pageSize > 200) invalido("pageSize precisa ser de 1 a 200.");
  }
  Quadro q(c);
  auto v = pedidosDoEscopo(c, q, f);
  json itens = json::array();
  for (std::size_t i = 0; i < v.size() && static_cast<std::int64_t>(i) < pageSize; ++i)
    itens.push_back(registro(c, q, v[i], Forma::Lista));
  // The total counts all matches, not the items sent: with 120 matches and the default size, 50
  // items go out and total is 120.
  return {{"itens", itens}, {"total", v.size()}};
}

// Takes the parcels and the total from one Calculo, so the explanation and the score come from the
// same computation.
json scoreDetalhe(Ctx& c, Quadro& q, const Pedido& p) {
  Calculo k = q.calcular(p);
  const Espaco& e = c.ref().espacos.at(p.espacoId);
  Nivel n = c.ref().nivel(e, p.nivel);
  json parcelas = json::array({
      {{"rotulo", "Prioridade"}, {"texto", p.nivel + " · " + n.rotulo}, {"valor", k.prioridade}},
      {{"rotulo", "Prazo"}, {"texto", k.temSla ? k.slaTexto : "sem prazo correndo"}, {"valor", k.prazo}},
      {{"rotulo", "Idade"}, {"texto", "aberto " + idadeTexto(k.idadeMin)}, {"valor", k.idade}},
      {{"rotulo", "Bônus"},
       {"texto", k.extras ? std::to_string(k.extras) + (k.extras == 1 ? " solicitante a mais" : " solicitantes a mais")
                          : "sem mesclagem"},
       {"valor", k.bonus}},
  });
  // The manual adjustment is listed only when it is not zero, whereas the four parcels above
  // appear even when they are worth nothing.
  if (p.ajuste) parcelas.push_back({{"rotulo", "Ajuste"}, {"texto", "ajuste manual"}, {"valor", p.ajuste}});
  return {{"numero", numeroTexto(p.numero)}, {"parcelas", parcelas}, {"total", k.total}};
}

// Cuts at the first space: "Ana Lima" gives "Ana". With no space, find returns npos and substr
// keeps the whole name.
std::string primeiroNome(const std::string& nome) { return nome.substr(0, nome.find(' ')); }

// Picks a fixed text by status. When the requester is not found, the fallback still reads well, as
// "Oi, tudo bem! ...". Statuses without a branch, such as "aprovacao" or "cancelado", get the
// plain thanks.
json respostaSugerida(Ctx& c, const Pedido& p) {
  const Pessoa* s = c.ref().pessoa(p.solicitanteId);
  std::string nome = s ? primeiroNome(s->nome) : "tudo bem";
  std::string corpo;
  if (p.status == "triagem" || p.status == "fila")
    corpo = "Recebemos o seu pedido e ele já está na fila do time. Assim que alguém assumir, você recebe um aviso.";
  else if (p.status == "atendimento")
    corpo = "Estou cuidando do seu pedido agora. Volto com uma posição ainda hoje.";
  else if (p.status == "aguardando")
    corpo = "Ainda precisamos da sua resposta para seguir. Pode mandar por aqui mesmo.";
  else if (p.status == "resolvido")
    corpo = "Pode confirmar se ficou tudo certo? Se ainda não resolveu, é só reabrir.";
  else
    corpo = "Obrigado pelo contato.";
  return {{"texto", "Oi, " + nome + "! " + corpo}};
}

// Walks the fields defined by the type, not the ones sent, so unknown keys are ignored and the
// result follows the form's order. Each entry stores the label next to the value, which keeps a
// saved order readable on its own. Optional fields left blank are omitted.
json validarCampos(const Tipo& t, const json& enviados) {
  if (!enviados.is_null() && !enviados.is_object()) invalido("Os campos do formulário vieram num formato inválido.");
  json saida = json::array();
  for (const auto& campo : t.campos) {
    std::string chave = campo.value("chave", ""), rotulo = campo.value("rotulo", chave), tipo = campo.value("tipo", "texto");
    std::string valor;
    if (enviados.is_object() && enviados.contains(chave) && !enviados[chave].is_null()) {
      if (!enviados[chave].is_string()) invalido("O campo " + rotulo + " precisa ser um texto.");
      valor = enviados[chave].get<std::string>();
      // Trims both ends. For " 12 " the first kept index is 1 and the last is 2, so substr(1, 2)
      // gives "12"; a value made only of blanks becomes empty and counts as not filled in.
      auto a = valor.find_first_not_of(" \t\r\n");
      valor = a == std::string::npos ? "" : valor.substr(a, valor.find_last_not_of(" \t\r\n") - a + 1);
    }
    // The limit is in bytes after trimming, so an accented letter in UTF-8 uses up two of the
    // 2000.
    if (valor.size() > 2000) invalido("O campo " + rotulo + " passou do tamanho máximo.");
    // Blank values leave the loop before the type checks; otherwise an optional number or date
    // left empty would be refused.
    if (valor.empty()) {
      if (campo.value("obrigatorio", false)) invalido("Preencha o campo " + rotulo + ".");
      continue;
    }
    if (tipo == "selecao") {
      const auto& op = campo.value("opcoes", json::array());
      if (std::find(op.begin(), op.end(), json(valor)) == op.end()) invalido("Escolha uma opção da lista em " + rotulo + ".");
    } else if (tipo == "numero") {
      // The whole text must match: "-3,5" and "12.75" pass, "1.000,50" does not. The value is
      // stored as typed, with its comma or dot.
      static const std::regex num(R"(-?\d+([.,]\d+)?)");
      if (!std::regex_match(valor, num)) invalido("O campo " + rotulo + " precisa ser um número.");
    } else if (tipo == "data") {
      static const std::regex data(R"(\d{4}-\d{2}-\d{2})");
      if (!std::regex_match(valor, data)) invalido("O campo " + rotulo + " precisa ser uma data.");
    }
    saida.push_back({{"chave", chave}, {"rotulo", rotulo}, {"valor", valor}});
  }
  return saida;
}

// Needs the space's configuration to hold this question and its options, since reading through a
// const json does not create missing keys.
bool opcaoValida(const Espaco& e, const char* pergunta, const std::string& v) {
  for (const auto& o : e.config["perguntas"][pergunta]["opcoes"])
    if (o.value("valor", "") == v) return true;
  return false;
}

// Validates everything first, then routes, sets level and status, inserts the row, and only then
// writes history, link and notices, which all need the stored order. The helpers that refuse must
// not return, because the lines after them use the checked pointers directly.
Resposta abrir(Ctx& c) {
  const auto& r = c.ref();
  const Espaco* e = &espacoAtual(c);
  if (auto slug = c.textoOpc("espaco", 100)) {
    e = r.espacoPorSlug(*slug);
    if (!e) invalido("Espaço não encontrado.");
  }
  std::string slug = c.texto("tipo", true, "Escolha um tipo de pedido.", 100);
  // The lookup is tied to the chosen space, so a type slug that exists only in another space is
  // not accepted.
  const Tipo* t = r.tipoPorSlug(e->id, slug);
  if (!t || !t->ativo) invalido("Escolha um tipo de pedido deste espaço.");
  if (auto motivo = motivoEspaco(r, *e, *c.eu)) proibido(*motivo);
  if (auto motivo = motivoTipo(r, *t, *c.eu)) proibido(*motivo);
  std::string titulo = c.texto("titulo", true, "Dê um título ao pedido para seguir.", 180);
  std::string descricao = c.textoOpc("descricao", 10000).value_or("");
  std::string impacto = c.textoOpc("impacto", 40).value_or("");
  std::string urgencia = c.textoOpc("urgencia", 40).value_or("");
  if (!opcaoValida(*e, "impacto", impacto) || !opcaoValida(*e, "urgencia", urgencia))
    invalido("Responda quem é afetado e se o trabalho parou.");
  json campos = validarCampos(*t, c.membro("campos"));
  std::optional<std::int64_t> sugestao;
  // The suggestion id is optional and may arrive as a string or an integer. Anything else,
  // including a negative number, is dropped without failing the opening; fewer than 18 digits
  // always fit in 64 bits.
  if (const json& s = c.membro("iaSugestaoId"); !s.is_null()) {
    std::string sv = s.is_string() ? s.get<std::string>() : s.is_number_integer() ? std::to_string(s.get<std::int64_t>()) : "";
    if (!sv.empty() && sv.size() < 18 && std::all_of(sv.begin(), sv.end(), ::isdigit)) sugestao = std::stoll(sv);
  }
  const json& cfgEspaco = e->config.value("espaco", json::object());
  // Worked out before routing because the rules can test it. The type or the space default is
  // enough to make the order confidential.
  bool confidencial = t->confidencial || cfgEspaco.value("confidencialPadrao", false);

  // A primeira regra que casa decide caminho, labels, piso e teto e pode trocar aprovação e aceite do tipo.
  Rota destino = rotear(r, *t, variaveisDoPedido(*t, impacto, urgencia, c.eu->setorNome, confidencial, campos));
  if (!destino.caminho) conflito("Nenhum caminho ativo recebe pedidos deste tipo. Avise quem administra o espaço.");
  std::string nivel = nivelDaMatriz(*e, impacto, urgencia);
  std::string nivelNota = "pela matriz impacto × urgência";
  json labels = json::array();
  bool exigeAprovacao = t->exigeAprovacao, aceite = t->aceiteAutomatico;
  if (const Regra* g = destino.regra) {
    // The matrix gives the starting level and the rule only bounds it. The note changes only if
    // the bounds moved the level, so it tells where the final value came from.
    std::string limitado = limitarNivel(nivel, g->prioridadeMinima, g->prioridadeMaxima);
    if (limitado != nivel) {
      nivel = limitado;
      nivelNota = "pela regra de roteamento";
    }
    labels = g->labels;
    // These are optional in the rule: an unset one leaves the type's choice, while an explicit
    // false overrides it.
    if (g->exigeAprovacao) exigeAprovacao = *g->exigeAprovacao;
    if (g->aceiteAutomatico) aceite = *g->aceiteAutomatico;
  }

  // Passa pelo gestor quando o tipo (ou a regra) pede e o setor tem alguém que não seja a própria pessoa.
  std::vector<std::int64_t> gestores;
  // Someone without a sector, or who is its only manager, ends with an empty list, and the order
  // goes on without approval.
  if (exigeAprovacao && c.eu->setorId)
    for (const auto& [pessoa, setores] : r.gestores)
      if (setores.contains(*c.eu->setorId) && pessoa != c.eu->id) gestores.push_back(pessoa);
  // Approval wins over automatic acceptance: with a manager available the status is "aprovacao"
  // even if aceite is true. The aceite value is stored with the order all the same.
  std::string status = !gestores.empty() ? "aprovacao" : aceite ? "fila" : "triagem";
  // On an empty table this yields 1000 + 1, so numbering starts at 1001.
  std::int64_t numero = c.db().inteiro("SELECT COALESCE(MAX(numero), 1000) + 1 FROM pedidos").value_or(1001);
  // sla_inicio stays null while the order waits for approval in a space that pauses the deadline
  // then; otherwise the clock starts at creation.
  c.db().executar(
      "INSERT INTO pedidos (numero, espaco_id, tipo_id, caminho_id, titulo, descricao, campos, impacto, urgencia, nivel, "
      "nivel_nota, status, solicitante_id, criado_em, sla_inicio, confidencial, ia_sugestao_id, labels, aceite_automatico) "
      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      numero, e->id, t->id, destino.caminho->id, titulo, descricao, campos.dump(), impacto, urgencia, nivel, nivelNota,
      status, c.eu->id, c.agora, status == "aprovacao" && pausaAprovacao(*e) ? std::nullopt : std::optional<std::int64_t>(c.agora),
      confidencial, sugestao, labels.dump(), aceite);
  Pedido p = *pedidoPorNumero(c.db(), numero);
  historico(c, p, c.eu->id, "abertura", "abriu o pedido",
            json::array({{{"texto", "abriu o pedido em "}, {"negrito", false}}, {{"texto", t->nome}, {"negrito", true}}}));
  if (status == "fila")
    historico(c, p, std::nullopt, "aceito", "entrou direto na fila de " + destino.caminho->nomeCompleto,
              json::array({{{"texto", "entrou direto na fila de "}, {"negrito", false}},
                           {{"texto", destino.caminho->nomeCompleto}, {"negrito", true}}}));
  // An order in the queue is linked at once. One in triage is linked now only if the space sets
  // criarTask to "ao_rotear", and one awaiting approval is not linked here.
  if (e->destino == "vandro" && status != "aprovacao" &&
      (status == "fila" || cfgEspaco.value("criarTask", "depois_da_triagem") == "ao_rotear"))
    criarVinculo(c, p);
  if (status == "aprovacao") {
    // O gestor só fica sem aviso se a matriz mandar: sem ele o pedido não anda.
    for (auto g : avisa(*e, "aberto", "gestor") ? gestores : decltype(gestores){})
      notificar(c, g, numeroTexto(numero) + " espera a sua aprovação", "ph-check-square", numero, true);
  } else if (status == "triagem" && avisa(*e, "triagem", "triador")) {
    // The key of papeis is a pair of person and space, so this picks the admins and triagers of
    // the order's space.
    for (const auto& [k, papel] : r.papeis)
      if (k.second == e->id && (papel == "admin" || papel == "triador"))
        notificar(c, k.first, numeroTexto(numero) + " chegou na triagem", "ph-tray", numero, false);
  } else if (status == "fila") {
    avisarAtendentes(c, p, numeroTexto(numero) + " entrou na fila de " + destino.caminho->nomeCompleto, "ph-queue", "fila");
  }
  Quadro q(c);
  const Caminho& cam = r.caminhos.at(p.caminhoId);
  return {201,
          {{"pedido", registro(c, q, p, Forma::Detalhe)},
           {"rota",
            {{"caminho", {{"slug", cam.slug}, {"nome", cam.nomeCompleto}}},
             {"regraId", destino.regra ? json(std::to_string(destino.regra->id)) : json(nullptr)}}}}};
}

}  // namespace

// The number pattern excludes slashes, so the detail route does not swallow "/score", "/ia" or
// "/resposta-sugerida". The four single-order routes go through pedidoVisivel before using the
// order.
void rotasPedidos(httplib::Server& srv, Estado& s) {
  rota(srv, s, "GET", "/api/pedidos", Acesso::Pessoa, [](Ctx& c) -> Resposta { return {200, lista(c)}; });
  rota(srv, s, "POST", "/api/pedidos", Acesso::Pessoa, [](Ctx& c) -> Resposta { return abrir(c); });
  rota(srv, s, "GET", R"(/api/pedidos/([^/]+))", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    Quadro q(c);
    Pedido p = pedidoVisivel(c, q, c.req.matches[1]);
    return {200, registro(c, q, p, Forma::Detalhe)};
  });
  rota(srv, s, "GET", R"(/api/pedidos/([^/]+)/score)", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    Quadro q(c);
    Pedido p = pedidoVisivel(c, q, c.req.matches[1]);
    return {200, scoreDetalhe(c, q, p)};
  });
  rota(srv, s, "GET", R"(/api/pedidos/([^/]+)/ia)", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    Quadro q(c);
    Pedido p = pedidoVisivel(c, q, c.req.matches[1]);
    // Outsiders get a null body with status 200 here, while the suggested reply below refuses them
    // outright.
    if (!c.ref().equipe(c.eu->id, p.espacoId)) return {200, nullptr};
    return {200, sugestaoTriagem(c, q, p)};
  });
  rota(srv, s, "GET", R"(/api/pedidos/([^/]+)/resposta-sugerida)", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    Quadro q(c);
    Pedido p = pedidoVisivel(c, q, c.req.matches[1]);
    if (!c.ref().equipe(c.eu->id, p.espacoId)) proibido("A resposta sugerida é só para o time.");
    return {200, respostaSugerida(c, p)};
  });
}

}  // namespace servico
