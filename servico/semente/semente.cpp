/*
 * Fills a database with a linked set of sample rows, from sectors and people up to requests with
 * their full history, all dated relative to one given instant. semear builds a Semeador and runs
 * tudo, which inserts the parents first and keeps each new row id in a map under its login or
 * slug, so later inserts can point at it. pedidos then takes each row of PEDIDOS through its life
 * cycle and stops at the status the row asks for. Choices such as who triages or which option is
 * picked come from the row's index instead of a random source. The tables are expected to be
 * empty, since the rows go in as plain inserts with no clearing first.
 */
#include "semente/semente.hpp"

#include "base/tempo.hpp"
#include "dados/config_padrao.hpp"
#include "dados/esquema.hpp"
#include "dados/prazos.hpp"
#include "semente/semente_dados.hpp"
#include "vandro/vandro.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace servico {

using json = nlohmann::json;
using namespace semente;

namespace {

// The working week used for every space created here. Days 1 to 5 fit the numbering in noPassado,
// which treats 0 and 6 as the weekend.
json calendario() {
  return {{"dias", {1, 2, 3, 4, 5}},
          {"inicio", "08:00"},
          {"fim", "18:00"},
          {"fuso", "America/Bahia"},
          {"feriados",
           json::array({{{"data", "2026-11-20"}, {"nome", "Consciência Negra"}},
                        {{"data", "2026-12-25"}, {"nome", "Natal"}},
                        {{"data", "2027-01-01"}, {"nome", "Confraternização Universal"}},
                        {{"data", "2027-02-08"}, {"nome", "Carnaval"}},
                        {{"data", "2027-02-09"}, {"nome", "Carnaval"}}})}};
}

// login is both the key of pessoas_ and the part of the e-mail before the @. setor must be spelled
// exactly as in the list at the top of tudo, because the lookup there goes by name.
struct PessoaSemente {
  const char* login;
  const char* nome;
  const char* iniciais;
  const char* cor;
  const char* setor;
};

const PessoaSemente PESSOAS[] = {
    {"lia.moreira", "Lia Moreira", "LM", "#6a3535", "Financeiro"},
    {"otavio.prado", "Otávio Prado", "OP", "#5f5f5f", "Operações"},
    {"tereza.lima", "Tereza Lima", "TL", "#6b5c10", "Tecnologia"},
    {"rafael.dias", "Rafael Dias", "RD", "#6a3535", "Tecnologia"},
    {"bruna.costa", "Bruna Costa", "BC", "#3c5a49", "Tecnologia"},
    {"helena.castro", "Helena Castro", "HC", "#4a4f6b", "Financeiro"},
    {"marcos.souza", "Marcos Souza", "MS", "#5a4a6b", "Operações"},
    {"camila.rocha", "Camila Rocha", "CR", "#3f5a5a", "Operações"},
    {"julia.alves", "Júlia Alves", "JA", "#6b4a3a", "Comercial"},
    {"pedro.nunes", "Pedro Nunes", "PN", "#4b5d3a", "Recursos Humanos"},
    {"renata.gomes", "Renata Gomes", "RG", "#5c3f5a", "Jurídico"},
    {"andre.lopes", "André Lopes", "AL", "#3a4f5f", "Comercial"},
};

// Holds the maps that join the steps together. They are read with operator[], which creates a zero
// entry for a missing key, so a misspelled slug or login gives id 0 at that point instead of an
// error.
class Semeador {
 public:
  // agora is fixed for the whole run, so all dates are measured from the same instant however long
  // the inserts take.
  Semeador(Banco& db, std::int64_t agora) : db_(db), agora_(agora) {}

  // The order matters: each block reads ids stored by the ones before it. People need sectors,
  // managers and roles need people, paths need spaces, types need paths, and requests need all of
  // them.
  void tudo() {
    for (const char* s : {"Financeiro", "Operações", "Tecnologia", "Comercial", "Recursos Humanos", "Jurídico"}) {
      db_.executar("INSERT INTO setores (nome) VALUES (?)", s);
      // ultimoId has to be read right after its insert, before another insert replaces the value.
      setores_[s] = db_.ultimoId();
    }
    for (const auto& p : PESSOAS) {
      db_.executar("INSERT INTO pessoas (email, nome, iniciais, cor, setor_id) VALUES (?,?,?,?,?)",
                   std::string(p.login) + "@empresa.example", p.nome, p.iniciais, p.cor, setores_[p.setor]);
      pessoas_[p.login] = db_.ultimoId();
    }
    // One manager for each of three sectors. Requests from the other three sectors find no manager
    // and so go past the approval step.
    gestor("otavio.prado", "Operações");
    gestor("helena.castro", "Financeiro");
    gestor("andre.lopes", "Comercial");
    // "Aguardando solicitante" and "diretoria" are also written by name into requests in pedidos,
    // so a rename here must be made there too.
    json labelsTec = json::array({{{"nome", "hardware"}, {"cor", "#5b6b8a"}}, {{"nome", "rede"}, {"cor", "#3f7f8f"}},
                                  {{"nome", "acesso"}, {"cor", "#7a5f9a"}}, {{"nome", "erp"}, {"cor", "#8f5a3f"}},
                                  {{"nome", "dados"}, {"cor", "#5f8f4f"}},
                                  {{"nome", "Aguardando solicitante"}, {"cor", "#6b5c10"}},
                                  {{"nome", "diretoria"}, {"cor", "#8f3f3f"}}});
    espaco("tecnologia", "Tecnologia", "vandro", labelsTec);
    espaco("facilities", "Facilities", "interna", json::array({{{"nome", "predial"}, {"cor", "#3c5a49"}}}));
    for (const char* e : {"tecnologia", "facilities"}) {
      papel("tereza.lima", e, "admin");
      papel("rafael.dias", e, "triador");
      papel("bruna.costa", e, "atendente");
    }
    int ordem = 0;
    for (int i = 0; i < N_CAMINHOS; ++i) {
      const auto& k = CAMINHOS[i];
      std::optional<std::int64_t> pai;
      // A parent has to come before its children in CAMINHOS; otherwise its id is not in the map
      // yet and the child gets 0.
      if (k.pai) pai = caminhos_[k.pai];
      db_.executar(
          "INSERT INTO caminhos (espaco_id, slug, nome, pai_id, cor, limite_wip, time_key, ativo, ordem) "
          "VALUES (?,?,?,?,?,?,?,?,?)",
          espacos_[k.espaco], k.slug, k.nome, pai, k.cor,
          k.wip > 0 ? std::optional<std::int64_t>(k.wip) : std::nullopt, k.time, k.ativo, ++ordem);
      // The key is the slug alone, without the space, so two spaces cannot share a slug in
      // CAMINHOS.
      caminhos_[k.slug] = db_.ultimoId();
      timeDe_[k.slug] = k.time;
      // A path without a team carries an empty string in time, not a null pointer: the line above
      // copies it into a std::string and this one reads its first character.
      if (std::string(k.espaco) == "tecnologia" && *k.time)
        db_.executar("UPDATE caminhos SET vandro_team_id = ?, ordem_gerenciada = 1 WHERE id = ?",
                     idTimeVandro(k.time), db_.ultimoId());
    }
    // Sub-caminhos ficam no time do pai e se diferenciam pelas labels.
    for (const auto& [slug, labels] : std::map<std::string, json>{{"rede", {"rede"}}, {"acessos", {"acesso"}},
                                                                    {"erp", {"erp"}}, {"bi", {"dados"}}})
      db_.executar("UPDATE caminhos SET labels = ? WHERE id = ?", labels.dump(), caminhos_[slug]);
    db_.executar("UPDATE caminhos SET vandro_project_id = 'pj-erp' WHERE id = ?", caminhos_["erp"]);
    db_.executar("UPDATE caminhos SET vandro_project_id = 'pj-galpoes' WHERE id = ?", caminhos_["rede"]);
    for (const char* e : {"tecnologia", "facilities"}) {
      // ordem carries on from the loop above, so these two paths sort after all those of CAMINHOS.
      db_.executar(
          "INSERT INTO caminhos (espaco_id, slug, nome, cor, time_key, ativo, ordem, ordem_gerenciada, triagem_geral, "
          "vandro_team_id) VALUES (?, 'triagem-geral', 'Triagem geral', '#5f6b7a', ?, 1, ?, 0, 1, ?)",
          espacos_[e], std::string(e) == "tecnologia" ? "OPS" : "", ++ordem,
          std::string(e) == "tecnologia" ? std::optional<std::string>(idTimeVandro("OPS")) : std::nullopt);
      // Kept apart from caminhos_ because both spaces use the slug 'triagem-geral' and the second
      // would overwrite the first. Here the key is the space.
      triagemGeral_[e] = db_.ultimoId();
    }
    for (int i = 0; i < N_TIPOS; ++i) {
      const auto& t = TIPOS[i];
      // "Outra coisa" não tem caminho próprio: cai na regra "senão", que leva à triagem geral.
      std::optional<std::int64_t> padrao;
      // Only the default path is left empty for "outro"; caminho_id is still filled from the
      // type's own path.
      if (std::string(t.slug) != "outro") padrao = caminhos_[t.caminho];
      // Parsing and dumping the JSON again stores it in compact form, and makes a typo in the
      // catalogue throw here instead of landing in the table.
      db_.executar(
          "INSERT INTO tipos (espaco_id, slug, nome, descricao, icone, exige_aprovacao, caminho_id, campos, "
          "placeholders, ajuda, palavras, ordem, caminho_padrao_id) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
          espacos_[t.espaco], t.slug, t.nome, t.descricao, t.icone, t.aprovacao, caminhos_[t.caminho],
          json::parse(t.campos).dump(), json::parse(t.placeholders).dump(), t.ajuda, t.palavras, i + 1, padrao);
      // Keeps the row id together with the index in TIPOS, so pedidos can reach both the database
      // row and the source texts from one slug.
      tipos_[t.slug] = {db_.ultimoId(), i};
    }
    regras();
    atualizarCacheVandro(db_, agora_);
    pedidos();
  }

 private:
  // Umas regras que mostram o roteamento; a "senão" fica por último e leva à triagem geral.
  void regras() {
    // A null piso means no minimum priority, and an empty aceite leaves automatic acceptance
    // unset, which is stored differently from false.
    struct Linha {
      const char* espaco;
      const char* quando;
      const char* caminho;
      const char* labels;
      const char* piso;
      std::optional<bool> aceite;
    };
    const Linha linhas[] = {
        {"tecnologia",
         R"({"and":[{"==":[{"var":"tipo"},"rede-wifi"]},{"==":[{"var":"impacto"},"empresa"]}]})", "infra",
         R"(["rede"])", "P2", std::nullopt},
        {"tecnologia",
         R"({"and":[{"==":[{"var":"tipo"},"acesso-sistema"]},{"in":[{"var":"campos.sistema"},["ERP"]]}]})", "erp",
         R"(["acesso"])", nullptr, std::nullopt},
        {"tecnologia",
         R"({"and":[{"==":[{"var":"tipo"},"erro-erp"]},{"==":[{"var":"urgencia"},"parado"]},{"==":[{"var":"setor"},"Financeiro"]}]})",
         "erp", R"(["diretoria"])", "P2", std::nullopt},
        {"facilities",
         R"({"and":[{"==":[{"var":"tipo"},"copa"]},{"!=":[{"var":"urgencia"},"parado"]}]})", "copa", "[]", nullptr,
         true},
    };
    // Counts per space, starting from zero on first use. The three rules of tecnologia get 1, 2
    // and 3, and the one of facilities gets 1.
    std::map<std::string, int> ordem;
    for (const auto& l : linhas)
      db_.executar(
          "INSERT INTO regras (espaco_id, ordem, fixa, quando, caminho_id, labels, prioridade_minima, aceite_automatico) "
          "VALUES (?,?,0,?,?,?,?,?)",
          espacos_[l.espaco], ++ordem[l.espaco], json::parse(l.quando).dump(), caminhos_[l.caminho], l.labels,
          l.piso ? std::optional<std::string>(l.piso) : std::nullopt, l.aceite);
    for (const char* e : {"tecnologia", "facilities"}) {
      // The condition is the literal true, so it matches whatever reaches it and must have the
      // highest ordem: 4 in tecnologia, 2 in facilities.
      db_.executar("INSERT INTO regras (espaco_id, ordem, fixa, quando, caminho_id) VALUES (?,?,1,'true',?)",
                   espacos_[e], ordem[e] + 1, triagemGeral_[e]);
      int i = 0;
      // Times are in minutes: 8 h × 60 = 480 and 80 h × 60 = 4800. "Pela prioridade" has no fixed
      // time of its own.
      for (const auto& [nome, minutos] : std::vector<std::pair<const char*, std::optional<std::int64_t>>>{
               {"Pela prioridade", std::nullopt}, {"Expressa · 8 h úteis", 480}, {"Projeto · 80 h úteis", 4800}})
        db_.executar("INSERT INTO politicas_sla (espaco_id, nome, resolucao_min, ordem) VALUES (?,?,?,?)", espacos_[e],
                     nome, minutos, ++i);
    }
  }

  // gestorDe_ holds one person per sector. A second call for the same sector would add a row to
  // the table but replace the manager that pedidos uses.
  void gestor(const char* login, const char* setor) {
    db_.executar("INSERT INTO gestores (pessoa_id, setor_id) VALUES (?,?)", pessoas_[login], setores_[setor]);
    gestorDe_[setores_[setor]] = pessoas_[login];
  }
  // destino picks the default config and is also kept by space id, because pedidos starts from the
  // id when it decides whether a request gets a task code.
  void espaco(const char* slug, const char* nome, const char* destino, const json& labels) {
    db_.executar("INSERT INTO espacos (slug, nome, destino, config, calendario, labels) VALUES (?,?,?,?,?,?)", slug,
                 nome, destino, configEspacoPadrao(std::string(destino) == "vandro").dump(), calendario().dump(), labels.dump());
    espacos_[slug] = db_.ultimoId();
    destino_[db_.ultimoId()] = destino;
  }
  void papel(const char* login, const char* espaco, const char* p) {
    db_.executar("INSERT INTO papeis (pessoa_id, espaco_id, papel) VALUES (?,?,?)", pessoas_[login], espacos_[espaco],
                 p);
  }

  // Um instante em horário comercial, "dias" úteis antes de agora.
  std::int64_t noPassado(double dias, int i) {
    // Turns working days into calendar days by 7/5 = 1.4, so 5 working days become 7 calendar
    // days. The loop below then steps back from a weekend to the Friday before.
    std::int64_t t = agora_ - static_cast<std::int64_t>(dias * 86400.0 * 1.4);
    while (diaSemanaLocal(t) == 0 || diaSemanaLocal(t) == 6) t -= DIA;
    std::int64_t dia = inicioDiaLocal(t);
    // Spreads the requests between 08:00 and just before 17:00 by index. For i = 10, 10 × 2371 =
    // 23710 s, which gives 14:35:10; for i = 20 the remainder is 15020 s, which gives 12:10:20.
    std::int64_t hora = dia + (8 * 3600) + ((i * 2371) % (9 * 3600));
    // A request from today could land later than now, so it is capped at one hour ago. The 7
    // seconds per index keep capped requests apart and in order.
    return std::min(hora, agora_ - 3600 + i * 7);
  }
  // Moves a time forward but no further than two minutes before now, so no event is in the future.
  // For a request opened an hour ago, a step of 2 h lands on that limit, and later steps share the
  // same time.
  std::int64_t depois(std::int64_t t, std::int64_t seg) { return std::min(t + seg, agora_ - 120); }

  // An empty ator marks an event with no person behind it, as with the task creation. trechos
  // holds the same event cut into pieces with a bold flag; a null JSON value is stored as no
  // value, not as the text "null".
  void hist(std::int64_t pedido, std::optional<std::int64_t> ator, const char* tipo, const std::string& texto,
            std::int64_t em, const json& trechos = nullptr) {
    db_.executar("INSERT INTO historico (pedido_id, ator_id, tipo, texto, trechos, criado_em) VALUES (?,?,?,?,?,?)",
                 pedido, ator, tipo, texto,
                 trechos.is_null() ? std::optional<std::string>() : std::optional<std::string>(trechos.dump()), em);
  }
  void msg(std::int64_t pedido, std::optional<std::int64_t> autor, const std::string& corpo, const char* vis,
           std::int64_t em) {
    db_.executar("INSERT INTO mensagens (pedido_id, autor_id, corpo, visibilidade, criado_em) VALUES (?,?,?,?,?)",
                 pedido, autor, corpo, vis, em);
  }
  void aviso(std::int64_t pessoa, const std::string& texto, const char* icone, std::int64_t numero, bool email,
             std::int64_t em) {
    // Notices older than six days start as read, so only the recent ones show as new.
    bool lida = agora_ - em > 6 * DIA;
    db_.executar(
        "INSERT INTO notificacoes (pessoa_id, texto, icone, numero, email, lida, criado_em) VALUES (?,?,?,?,?,?,?)",
        pessoa, texto, icone, numero, email, lida, em);
  }

  // Takes the level from the default matrix instead of writing it in PEDIDOS, so the sample levels
  // follow a change in the matrix. The space's stored config is not consulted.
  std::string nivel(const std::string& impacto, const std::string& urgencia) {
    return configPadrao("prioridade", true)["matriz"][impactoDaRegra(impacto)][urgenciaDaRegra(urgencia)].get<std::string>();
  }

  std::string codigoVandro(const std::string& time) {
    // A team seen for the first time gets 0 from the map, which serves as "not started". The first
    // call for INF gives INF-1201, the second INF-1202, and the map is left at 1203, the next free
    // number.
    int& n = proximos_[time];
    if (n == 0) n = time == "OPS" ? 1031 : 1201;
    return time + "-" + std::to_string(n++);
  }

  // The row is inserted with its final status, and the events that led there are added after it.
  // cur is the running clock: each stage moves it forward, and a continue ends the request at the
  // stage its status names.
  void pedidos() {
    const std::int64_t tereza = pessoas_["tereza.lima"], rafael = pessoas_["rafael.dias"], bruna = pessoas_["bruna.costa"];
    for (int i = 0; i < N_PEDIDOS; ++i) {
      const auto& l = PEDIDOS[i];
      // The type slug must exist in TIPOS. A missing one would give the pair 0 and 0, and so the
      // texts of the first type.
      auto [tipoId, ti] = tipos_[l.tipo];
      const auto& tipo = TIPOS[ti];
      std::int64_t espaco = espacos_[tipo.espaco];
      bool vandro = destino_[espaco] == "vandro";
      std::int64_t sol = pessoas_[l.solicitante];
      // The result is dereferenced at once, so solicitante has to be a login listed in PESSOAS.
      std::int64_t setor = setores_[std::find_if(std::begin(PESSOAS), std::end(PESSOAS), [&](const auto& p) {
                                      return std::string(p.login) == l.solicitante;
                                    })->setor];
      std::optional<std::int64_t> gestor;
      // Nobody approves their own request. One opened by helena.castro, who manages Financeiro,
      // has no manager here and skips approval.
      if (gestorDe_.contains(setor) && gestorDe_[setor] != sol) gestor = gestorDe_[setor];
      std::string status = l.status;
      // The number comes from the position in PEDIDOS: index 20 is 1021. The fixed numbers near
      // the end of this method rely on it, so new rows belong at the end of the table.
      std::int64_t numero = 1001 + i;
      std::int64_t t = noPassado(l.dias, i);
      std::string niv = nivel(l.impacto, l.urgencia);
      std::int64_t triador = (i % 3 == 0) ? tereza : rafael;
      std::int64_t atendente = (i % 2 == 0) ? bruna : rafael;
      // Confidential requests are picked by title, so rewording one of these titles in PEDIDOS
      // also removes the flag.
      bool confidencial = std::string(l.titulo).find("contratos antigos") != std::string::npos ||
                          std::string(l.titulo).find("folha de ponto") != std::string::npos ||
                          std::string(l.titulo) == "Acesso ao BI financeiro";
      json campos = json::array();
      for (const auto& c : json::parse(tipo.campos)) {
        // A selection takes its options in turn: with three options, i = 7 picks index 1. The list
        // must not be empty, as its size is the divisor. Fields left without a value are not
        // stored.
        std::string v = c.value("tipo", "") == "selecao" ? c["opcoes"][static_cast<std::size_t>(i) % c["opcoes"].size()].get<std::string>()
                        : c.value("chave", "") == "local" ? "2º andar, ala norte"
                                                          : std::string();
        if (!v.empty()) campos.push_back({{"chave", c["chave"]}, {"rotulo", c["rotulo"]}, {"valor", v}});
      }
      // Labels come from the type once a request is past approval and triage; before that the list
      // is empty.
      db_.executar(
          "INSERT INTO pedidos (numero, espaco_id, tipo_id, caminho_id, titulo, descricao, campos, impacto, urgencia, "
          "nivel, nivel_nota, status, solicitante_id, criado_em, confidencial, labels) "
          "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
          numero, espaco, tipoId, caminhos_[tipo.caminho], l.titulo, l.descricao, campos.dump(), l.impacto, l.urgencia,
          niv, "pela matriz impacto × urgência", status, sol, t, confidencial,
          (status == "aprovacao" || status == "triagem") ? std::string("[]") : json::parse(tipo.labels).dump());
      std::int64_t id = db_.ultimoId();
      hist(id, sol, "abertura", "abriu o pedido", t,
           json::array({{{"texto", "abriu o pedido em "}, {"negrito", false}}, {{"texto", tipo.nome}, {"negrito", true}}}));
      std::int64_t cur = t;
      // Odd-numbered cancelled requests that needed approval are shown as denied by the manager;
      // the other cancelled ones go on to triage and end there.
      bool negado = status == "cancelado" && i % 2 == 1 && tipo.aprovacao && gestor;
      if (tipo.aprovacao && gestor) {
        // This is the one exit for 'aprovacao', so such a row needs a type that asks for approval
        // and a requester whose manager is someone else.
        if (status == "aprovacao") {
          aviso(*gestor, numeroTexto(numero) + " espera a sua aprovação", "ph-check-square", numero, true, t);
          continue;
        }
        cur = depois(cur, 2 * 3600);
        if (negado) {
          hist(id, gestor, "negado", "negou o pedido: já existe outro em andamento", cur);
          db_.executar("UPDATE pedidos SET encerrado_em = ? WHERE id = ?", cur, id);
          aviso(sol, numeroTexto(numero) + " foi negado pelo gestor", "ph-x-circle", numero, true, cur);
          continue;
        }
        hist(id, gestor, "aprovado", "aprovou o pedido", cur);
      }
      // The clock of the deadline starts when approval is given, or at opening if none was needed.
      // A request opened at 09:00 and approved at 11:00 counts from 11:00; a denied one gets no
      // start at all.
      db_.executar("UPDATE pedidos SET sla_inicio = ? WHERE id = ?", cur, id);
      aviso(triador, numeroTexto(numero) + " chegou na triagem", "ph-tray", numero, false, cur);
      if (status == "triagem") continue;
      if (status == "cancelado") {
        cur = depois(cur, 3 * 3600);
        // Gives both endings: the requester withdraws when the index is a multiple of 3, otherwise
        // the triage person refuses and leaves a public message.
        if (i % 3 == 0) {
          hist(id, sol, "cancelado", "cancelou o pedido: não precisa mais", cur);
        } else {
          hist(id, triador, "recusado", "recusou o pedido: resolvido por outro canal", cur);
          msg(id, triador, "Isso já foi tratado por outro canal; estou encerrando por aqui.", "publica", cur);
        }
        db_.executar("UPDATE pedidos SET encerrado_em = ? WHERE id = ?", cur, id);
        continue;
      }
      cur = depois(cur, 90 * 60);
      std::string caminhoNome = nomeCaminho(tipo.caminho);
      hist(id, triador, "aceito", "aceitou na fila de " + caminhoNome, cur,
           json::array({{{"texto", "aceitou na fila de "}, {"negrito", false}}, {{"texto", caminhoNome}, {"negrito", true}}}));
      // Acceptance counts as the first response, even when no message was written.
      db_.executar("UPDATE pedidos SET primeira_resposta_em = ? WHERE id = ?", cur, id);
      if (vandro) {
        // The team belongs to the type's path, so in a space bound to Vandro that path needs a
        // team, or the code would have nothing before the dash.
        std::string time = timeDe_[tipo.caminho];
        std::string code = codigoVandro(time);
        // Leaves a few links unsynced so each state appears: indexes 3, 20, 37 are pending and 5,
        // 24, 43 are in error, as long as they get this far.
        std::string sync = i % 17 == 3 ? "pendente" : i % 19 == 5 ? "erro" : "ok";
        db_.executar(
            "UPDATE pedidos SET vinculo_code = ?, vinculo_sync = ?, vinculo_time = ?, vinculo_sync_em = ? WHERE id = ?",
            code, sync, time, depois(cur, 60), id);
        hist(id, std::nullopt, "vandro", "task " + code + " criada no Vandro", depois(cur, 60));
        if (status == "fila" || status == "atendimento") {
          // Open work gets a forecast one to four days ahead, and even indexes also a sprint that
          // began 4 days ago and ends in 10.
          db_.executar("UPDATE pedidos SET previsao = ? WHERE id = ?", dataLocal(agora_ + (i % 4 + 1) * DIA), id);
          if (i % 2 == 0) {
            json sp = {{"nome", "Sprint 51"}, {"inicio", dataLocal(agora_ - 4 * DIA)}, {"fim", dataLocal(agora_ + 10 * DIA)}};
            db_.executar("UPDATE pedidos SET sprint = ? WHERE id = ?", sp.dump(), id);
          }
        }
      }
      aviso(sol, numeroTexto(numero) + " entrou na fila de " + caminhoNome, "ph-check-circle", numero, true, cur);
      if (status == "fila") continue;
      cur = depois(cur, 5 * 3600);
      hist(id, atendente, "assumido", "assumiu o pedido", cur);
      db_.executar("UPDATE pedidos SET responsavel_id = ? WHERE id = ?", atendente, id);
      // These messages are dated from cur without moving it. The next stage adds at least two
      // hours, so they still come before it unless the cap in depois is reached.
      if (i % 3 == 1) msg(id, atendente, "Estou olhando. Já reproduzi aqui e volto com novidades ainda hoje.", "publica", depois(cur, 600));
      if (i % 4 == 0) msg(id, atendente, "Parece ser a mesma causa do chamado da semana passada; conferir o log do servidor.", "interna", depois(cur, 900));
      if (status == "atendimento") continue;
      if (status == "aguardando") {
        cur = depois(cur, 2 * 3600);
        msg(id, atendente, "Consegue me mandar um print da mensagem e o horário em que aconteceu?", "publica", cur);
        hist(id, atendente, "pedir_info", "pediu informação a quem pediu", cur);
        // status_anterior records where the request returns to once the answer arrives, and
        // pausado_desde when the wait began.
        db_.executar("UPDATE pedidos SET status_anterior = 'atendimento', pausado_desde = ? WHERE id = ?", cur, id);
        // '$[#]' is the position after the last element, so the label is appended and those from
        // the type stay.
        if (vandro) db_.executar("UPDATE pedidos SET labels = json_insert(labels, '$[#]', 'Aguardando solicitante') WHERE id = ?", id);
        aviso(sol, "O time precisa de você em " + numeroTexto(numero), "ph-eye", numero, true, cur);
        continue;
      }
      cur = depois(cur, 6 * 3600);
      // Os resolvidos ficam dentro do prazo de confirmação; senão se encerrariam sozinhos na primeira chamada.
      if (status == "resolvido") cur = std::max(cur, agora_ - (3 + i % 4) * 3600);
      msg(id, atendente, "Resolvido: ajustei a configuração e testei com você no ramal. Se voltar, é só reabrir.", "publica", cur);
      hist(id, atendente, "resolvido", "marcou como resolvido", cur);
      db_.executar("UPDATE pedidos SET resolvido_em = ? WHERE id = ?", cur, id);
      aviso(sol, numeroTexto(numero) + " foi resolvido · confirme", "ph-check-circle", numero, true, cur);
      if (status == "resolvido") continue;
      // What is left here are the closed requests: the requester confirms up to 20 hours after the
      // solution.
      cur = depois(cur, 20 * 3600);
      msg(id, sol, "Funcionou, obrigado!", "publica", cur);
      hist(id, sol, "confirmado", "confirmou a solução", cur);
      db_.executar("UPDATE pedidos SET encerrado_em = ? WHERE id = ?", cur, id);
    }
    // Quem acompanha como solicitante a mais.
    auto extra = [&](std::int64_t numero, const char* login) {
      // Selecting from pedidos means an unknown number inserts nothing. The follower joins one
      // hour after the request was opened.
      db_.executar("INSERT INTO extras (pedido_id, pessoa_id, criado_em) SELECT id, ?, criado_em + 3600 FROM pedidos WHERE numero = ?",
                   pessoas_[login], numero);
    };
    extra(1021, "marcos.souza");
    extra(1022, "camila.rocha");
    extra(1022, "otavio.prado");
    extra(1034, "camila.rocha");
    extra(1043, "lia.moreira");
    extra(1036, "andre.lopes");
    extra(1047, "julia.alves");
    db_.executar("UPDATE pedidos SET labels = json_insert(labels, '$[#]', 'diretoria'), ajuste = 10 WHERE numero = 1043");
    // Both calls look requests up by number, so they must come after the loop.
    mesclado(1066, 1034, rafael);
    conversaLonga(1061, pessoas_["lia.moreira"], bruna, 100);
    db_.executar("INSERT INTO contadores_vandro (time_key, proximo) VALUES ('MRL', 1001)");
    // Saves the next free number of each team, so codes handed out later do not repeat those given
    // to the sample requests.
    for (const auto& [time, n] : proximos_)
      db_.executar("INSERT OR REPLACE INTO contadores_vandro (time_key, proximo) VALUES (?, ?)", time, n);
    // Teams that received no code above start at 1201; OR IGNORE leaves the counters already saved
    // as they are.
    for (const char* time : {"INF", "ACE", "SIS", "DAD", "OPS", "TEL"})
      db_.executar("INSERT OR IGNORE INTO contadores_vandro (time_key, proximo) VALUES (?, 1201)", time);
  }

  // O duplicado se encerra apontando para o original, e quem o pediu passa a acompanhar o original.
  void mesclado(std::int64_t numero, std::int64_t alvo, std::int64_t ator) {
    auto q = db_.consulta("SELECT id, solicitante_id, criado_em FROM pedidos WHERE numero = ?", numero);
    if (!q.passo()) return;
    std::int64_t id = q.inteiro(0), sol = q.inteiro(1), t = depois(q.inteiro(2), 2 * 3600);
    std::int64_t alvoId = db_.inteiro("SELECT id FROM pedidos WHERE numero = ?", alvo).value_or(0);
    db_.executar("UPDATE pedidos SET status = 'encerrado', mesclado_em = ?, encerrado_em = ? WHERE id = ?", alvo, t, id);
    // The requester may already follow the target, and OR IGNORE then keeps the existing row.
    db_.executar("INSERT OR IGNORE INTO extras (pedido_id, pessoa_id, criado_em) VALUES (?,?,?)", alvoId, sol, t);
    std::string de = numeroTexto(numero), para = numeroTexto(alvo);
    hist(id, ator, "mesclado", "mesclou em " + para, t,
         json::array({{{"texto", "mesclou em "}, {"negrito", false}}, {{"texto", para}, {"negrito", true}}}));
    hist(alvoId, ator, "mesclado", "juntou " + de + " a este pedido", t,
         json::array({{{"texto", "juntou "}, {"negrito", false}}, {{"texto", de}, {"negrito", true}},
                      {{"texto", " a este pedido"}, {"negrito", false}}}));
    aviso(sol, de + " foi juntado a " + para + " · você recebe as atualizações dele", "ph-arrows-merge", numero, true, t);
  }

  // Uma conversa comprida, para medir a página do pedido com muitas mensagens.
  void conversaLonga(std::int64_t numero, std::int64_t sol, std::int64_t atendente, int n) {
    auto q = db_.consulta("SELECT id, criado_em FROM pedidos WHERE numero = ?", numero);
    if (!q.passo()) return;
    std::int64_t id = q.inteiro(0), inicio = q.inteiro(1) + 3 * 3600, fim = agora_ - 1800;
    static const char* const DELA[] = {
        "Travou de novo agora, na aba de rateio por centro de custo.",
        "Salvei uma cópia local e abriu normal; na pasta compartilhada continua congelando.",
        "Mandei o arquivo de teste para a sua caixa.",
        "Hoje demorou uns quatro minutos para voltar.",
        "Fechei os outros programas como você pediu; mesma coisa."};
    static const char* const DELE[] = {
        "Obrigada! Consegue me dizer o horário exato da última vez?",
        "Vi no log do servidor de arquivos um bloqueio no mesmo minuto.",
        "Testei com o seu arquivo aqui e reproduzi.",
        "Vou ajustar o cache de arquivos offline e te aviso para testar.",
        "Pode tentar de novo agora?"};
    for (int k = 0; k < n; ++k) {
      // Multiplying before dividing keeps the integer result from dropping to zero. With n = 100,
      // k = 50 falls halfway, and the last message, k = 99, stays short of fim.
      std::int64_t t = inicio + (fim - inicio) * k / n;
      // Every ninth message is an internal note: k = 8, 17, 26. The rest alternate by parity, even
      // for the requester and odd for the attendant. At k = 8 the note wins over the even turn and
      // names 14h, from 12 + 8 % 6.
      bool interna = k % 9 == 8;
      bool dela = !interna && k % 2 == 0;
      std::string corpo = interna ? "Anotação: o bloqueio coincide com a cópia de segurança das " + std::to_string(12 + k % 6) + "h."
                          : dela  ? DELA[k % 5]
                                  : DELE[k % 5];
      msg(id, dela ? sol : atendente, "#" + std::to_string(k + 1) + " " + corpo, interna ? "interna" : "publica", t);
    }
  }

  // Climbs through pai and joins the names from the root down, as in "parent › child". An unknown
  // slug is returned unchanged. The recursion ends at a path without a parent, so CAMINHOS must
  // not contain a cycle.
  static std::string nomeCaminho(const std::string& slug) {
    for (int k = 0; k < N_CAMINHOS; ++k)
      if (slug == CAMINHOS[k].slug) {
        std::string nome = CAMINHOS[k].nome;
        if (CAMINHOS[k].pai) nome = nomeCaminho(CAMINHOS[k].pai) + " › " + nome;
        return nome;
      }
    return slug;
  }
  static std::string numeroTexto(std::int64_t n) { return "PED-" + std::to_string(n); }

  // A reference, not owned: the database must outlive this object.
  Banco& db_;
  std::int64_t agora_;
  std::map<std::string, std::int64_t> setores_, pessoas_, espacos_, caminhos_, triagemGeral_;
  std::map<std::string, std::string> timeDe_;
  std::map<std::string, std::pair<std::int64_t, int>> tipos_;
  // From sector id to the manager's person id; a sector without an entry has no manager.
  std::map<std::int64_t, std::int64_t> gestorDe_;
  std::map<std::int64_t, std::string> destino_;
  // Per team, the next number to hand out, not the last one used.
  std::map<std::string, int> proximos_;
};

}  // namespace

// The copy of the tasks comes last because the requests receive their codes inside tudo.
void semear(Banco& db, std::int64_t agora) {
  Semeador(db, agora).tudo();
  copiarTasksVandro(db);
}

}  // namespace servico
