#include "dados/esquema.hpp"

#include <string>

namespace servico {

namespace {
constexpr const char* ESQUEMA_V1 = R"SQL(
CREATE TABLE setores (id INTEGER PRIMARY KEY, nome TEXT NOT NULL UNIQUE);
CREATE TABLE pessoas (
  id INTEGER PRIMARY KEY, email TEXT NOT NULL UNIQUE, nome TEXT NOT NULL, iniciais TEXT NOT NULL,
  cor TEXT NOT NULL, setor_id INTEGER REFERENCES setores(id));
CREATE TABLE espacos (
  id INTEGER PRIMARY KEY, slug TEXT NOT NULL UNIQUE, nome TEXT NOT NULL, destino TEXT NOT NULL,
  config TEXT NOT NULL, calendario TEXT NOT NULL, labels TEXT NOT NULL DEFAULT '[]');
CREATE TABLE papeis (
  pessoa_id INTEGER NOT NULL REFERENCES pessoas(id), espaco_id INTEGER NOT NULL REFERENCES espacos(id),
  papel TEXT NOT NULL, PRIMARY KEY (pessoa_id, espaco_id));
CREATE TABLE gestores (
  pessoa_id INTEGER NOT NULL REFERENCES pessoas(id), setor_id INTEGER NOT NULL REFERENCES setores(id),
  PRIMARY KEY (pessoa_id, setor_id));
CREATE TABLE caminhos (
  id INTEGER PRIMARY KEY, espaco_id INTEGER NOT NULL REFERENCES espacos(id), slug TEXT NOT NULL,
  nome TEXT NOT NULL, pai_id INTEGER REFERENCES caminhos(id), cor TEXT NOT NULL, limite_wip INTEGER,
  time_key TEXT, ativo INTEGER NOT NULL DEFAULT 1, ordem INTEGER NOT NULL DEFAULT 0,
  ordem_gerenciada INTEGER NOT NULL DEFAULT 0, UNIQUE (espaco_id, slug));
CREATE TABLE tipos (
  id INTEGER PRIMARY KEY, espaco_id INTEGER NOT NULL REFERENCES espacos(id), slug TEXT NOT NULL,
  nome TEXT NOT NULL, descricao TEXT NOT NULL, icone TEXT NOT NULL, exige_aprovacao INTEGER NOT NULL,
  confidencial INTEGER NOT NULL DEFAULT 0, caminho_id INTEGER NOT NULL REFERENCES caminhos(id),
  resolucao_min INTEGER, campos TEXT NOT NULL, placeholders TEXT NOT NULL, ajuda TEXT,
  palavras TEXT NOT NULL DEFAULT '', ordem INTEGER NOT NULL, ativo INTEGER NOT NULL DEFAULT 1,
  UNIQUE (espaco_id, slug));
CREATE TABLE pedidos (
  id INTEGER PRIMARY KEY, numero INTEGER NOT NULL UNIQUE, espaco_id INTEGER NOT NULL REFERENCES espacos(id),
  tipo_id INTEGER NOT NULL REFERENCES tipos(id), caminho_id INTEGER NOT NULL REFERENCES caminhos(id),
  titulo TEXT NOT NULL, descricao TEXT NOT NULL DEFAULT '', campos TEXT NOT NULL DEFAULT '[]',
  impacto TEXT NOT NULL, urgencia TEXT NOT NULL, nivel TEXT NOT NULL, nivel_nota TEXT,
  status TEXT NOT NULL, status_anterior TEXT, solicitante_id INTEGER NOT NULL REFERENCES pessoas(id),
  responsavel_id INTEGER REFERENCES pessoas(id), criado_em INTEGER NOT NULL, sla_inicio INTEGER,
  pausa_min INTEGER NOT NULL DEFAULT 0, pausado_desde INTEGER, primeira_resposta_em INTEGER,
  resolvido_em INTEGER, encerrado_em INTEGER, confidencial INTEGER NOT NULL DEFAULT 0,
  labels TEXT NOT NULL DEFAULT '[]', ajuste INTEGER NOT NULL DEFAULT 0, mesclado_em INTEGER,
  vinculo_code TEXT, vinculo_sync TEXT, vinculo_time TEXT, vinculo_sync_em INTEGER,
  previsao TEXT, sprint TEXT, ia_sugestao_id INTEGER);
CREATE INDEX pedidos_status ON pedidos(espaco_id, status);
CREATE INDEX pedidos_solicitante ON pedidos(solicitante_id);
CREATE TABLE extras (
  pedido_id INTEGER NOT NULL REFERENCES pedidos(id), pessoa_id INTEGER NOT NULL REFERENCES pessoas(id),
  criado_em INTEGER NOT NULL, PRIMARY KEY (pedido_id, pessoa_id));
CREATE TABLE mensagens (
  id INTEGER PRIMARY KEY, pedido_id INTEGER NOT NULL REFERENCES pedidos(id), autor_id INTEGER REFERENCES pessoas(id),
  corpo TEXT NOT NULL, visibilidade TEXT NOT NULL, criado_em INTEGER NOT NULL);
CREATE INDEX mensagens_pedido ON mensagens(pedido_id);
CREATE TABLE historico (
  id INTEGER PRIMARY KEY, pedido_id INTEGER NOT NULL REFERENCES pedidos(id), ator_id INTEGER REFERENCES pessoas(id),
  tipo TEXT NOT NULL, texto TEXT NOT NULL, trechos TEXT, criado_em INTEGER NOT NULL);
CREATE INDEX historico_pedido ON historico(pedido_id);
CREATE INDEX historico_em ON historico(criado_em);
CREATE TABLE notificacoes (
  id INTEGER PRIMARY KEY, pessoa_id INTEGER NOT NULL REFERENCES pessoas(id), texto TEXT NOT NULL,
  icone TEXT NOT NULL, numero INTEGER, email INTEGER NOT NULL DEFAULT 0, lida INTEGER NOT NULL DEFAULT 0,
  criado_em INTEGER NOT NULL);
CREATE INDEX notificacoes_pessoa ON notificacoes(pessoa_id, lida);
CREATE TABLE sugestoes (
  id INTEGER PRIMARY KEY, pedido_id INTEGER REFERENCES pedidos(id), dados TEXT NOT NULL,
  estado TEXT NOT NULL DEFAULT 'aberta', criado_em INTEGER NOT NULL);
CREATE TABLE codigos (
  id INTEGER PRIMARY KEY, email TEXT NOT NULL, hash TEXT NOT NULL, expira_em INTEGER NOT NULL,
  tentativas INTEGER NOT NULL DEFAULT 0, usado INTEGER NOT NULL DEFAULT 0, criado_em INTEGER NOT NULL);
CREATE INDEX codigos_email ON codigos(email, criado_em);
CREATE TABLE tokens (
  hash TEXT PRIMARY KEY, tipo TEXT NOT NULL, pessoa_id INTEGER NOT NULL REFERENCES pessoas(id),
  familia TEXT NOT NULL, expira_em INTEGER NOT NULL, usado INTEGER NOT NULL DEFAULT 0,
  revogado INTEGER NOT NULL DEFAULT 0);
CREATE INDEX tokens_familia ON tokens(familia);
CREATE TABLE idempotencia (
  chave TEXT NOT NULL, pessoa_id INTEGER NOT NULL, rota TEXT NOT NULL, status INTEGER NOT NULL,
  corpo TEXT NOT NULL, criado_em INTEGER NOT NULL, PRIMARY KEY (chave, pessoa_id, rota));
CREATE TABLE contadores_vandro (time_key TEXT PRIMARY KEY, proximo INTEGER NOT NULL);
)SQL";

// Sugestões sabem para quem foram feitas e que pedido ofereceram para acompanhar; a chave de
// idempotência guarda o hash do corpo. Respostas guardadas antes disso não têm o hash e saem.
constexpr const char* ESQUEMA_V2 = R"SQL(
ALTER TABLE sugestoes ADD COLUMN pessoa_id INTEGER REFERENCES pessoas(id);
ALTER TABLE sugestoes ADD COLUMN oferece_pedido_id INTEGER REFERENCES pedidos(id);
CREATE INDEX sugestoes_oferta ON sugestoes(pessoa_id, oferece_pedido_id);
DELETE FROM idempotencia;
ALTER TABLE idempotencia ADD COLUMN corpo_hash TEXT NOT NULL DEFAULT '';
)SQL";

// Cada registro de pedido pergunta se a sugestão de triagem já foi fechada.
constexpr const char* ESQUEMA_V3 = R"SQL(
CREATE INDEX sugestoes_pedido ON sugestoes(pedido_id, estado);
)SQL";

// Administração do espaço: o que cada tipo aceita, o destino de cada caminho no Vandro, a triagem
// geral, as regras de roteamento (a "senão" fixa no fim), políticas de prazo e o cache do Vandro.
// caminho_id do tipo fica por ser NOT NULL desde a v1; o caminho padrão de verdade é caminho_padrao_id
// (nulo: vale a regra "senão"). Bancos já semeados ganham a triagem geral e a regra "senão" aqui.
constexpr const char* ESQUEMA_V4 = R"SQL(
ALTER TABLE tipos ADD COLUMN caminho_padrao_id INTEGER REFERENCES caminhos(id);
UPDATE tipos SET caminho_padrao_id = caminho_id;
ALTER TABLE tipos ADD COLUMN aceite_automatico INTEGER NOT NULL DEFAULT 0;
ALTER TABLE tipos ADD COLUMN politica_sla_id INTEGER;
ALTER TABLE tipos ADD COLUMN quem_pode_abrir TEXT NOT NULL DEFAULT 'todos';
ALTER TABLE tipos ADD COLUMN setores_permitidos TEXT NOT NULL DEFAULT '[]';
ALTER TABLE caminhos ADD COLUMN estado_entrada TEXT NOT NULL DEFAULT 'triage';
ALTER TABLE caminhos ADD COLUMN labels TEXT NOT NULL DEFAULT '[]';
ALTER TABLE caminhos ADD COLUMN vandro_team_id TEXT;
ALTER TABLE caminhos ADD COLUMN vandro_project_id TEXT;
ALTER TABLE caminhos ADD COLUMN triagem_geral INTEGER NOT NULL DEFAULT 0;
CREATE TABLE regras (
  id INTEGER PRIMARY KEY, espaco_id INTEGER NOT NULL REFERENCES espacos(id), ordem INTEGER NOT NULL,
  fixa INTEGER NOT NULL DEFAULT 0, quando TEXT NOT NULL, caminho_id INTEGER NOT NULL REFERENCES caminhos(id),
  labels TEXT NOT NULL DEFAULT '[]', prioridade_minima TEXT, prioridade_maxima TEXT,
  exige_aprovacao INTEGER, aceite_automatico INTEGER);
CREATE INDEX regras_espaco ON regras(espaco_id, ordem);
CREATE TABLE politicas_sla (
  id INTEGER PRIMARY KEY, espaco_id INTEGER NOT NULL REFERENCES espacos(id), nome TEXT NOT NULL,
  resolucao_min INTEGER, ordem INTEGER NOT NULL);
CREATE TABLE vandro_cache (
  modelo TEXT NOT NULL, id TEXT NOT NULL, dados TEXT NOT NULL, atualizado_em INTEGER NOT NULL,
  PRIMARY KEY (modelo, id));
UPDATE espacos SET config = json_set(config, '$.espaco.criarTask', 'depois_da_triagem');
INSERT INTO caminhos (espaco_id, slug, nome, cor, limite_wip, time_key, ativo, ordem, ordem_gerenciada, triagem_geral)
  SELECT e.id, 'triagem-geral', 'Triagem geral', '#5f6b7a', NULL, '', 1,
         (SELECT COALESCE(MAX(ordem), 0) + 1 FROM caminhos), 0, 1
  FROM espacos e WHERE NOT EXISTS (SELECT 1 FROM caminhos k WHERE k.espaco_id = e.id AND k.triagem_geral = 1);
INSERT INTO regras (espaco_id, ordem, fixa, quando, caminho_id)
  SELECT k.espaco_id, 1, 1, 'true', k.id FROM caminhos k WHERE k.triagem_geral = 1;
INSERT INTO politicas_sla (espaco_id, nome, resolucao_min, ordem)
  SELECT e.id, p.nome, p.minutos, p.ordem FROM espacos e,
    (SELECT 'Pela prioridade' AS nome, NULL AS minutos, 1 AS ordem UNION ALL
     SELECT 'Expressa · 8 h úteis', 480, 2 UNION ALL SELECT 'Projeto · 80 h úteis', 4800, 3) p;
)SQL";
// Pessoas desativadas continuam no banco (os pedidos delas ficam como estão), só não entram mais.
constexpr const char* ESQUEMA_V5 = R"SQL(
ALTER TABLE pessoas ADD COLUMN ativo INTEGER NOT NULL DEFAULT 1;
)SQL";
// Prazos por nível passam da prioridade para o SLA (em minutos úteis) e a matriz fala como as regras.
// Bancos antigos ganham os padrões novos por baixo do que já estava guardado.
constexpr const char* ESQUEMA_V6 = R"SQL(
UPDATE espacos SET config = json_set(config, '$.sla', json_patch(json('{"alertaPct":75,"metaSla":90,
  "pausa":{"aguardando":true,"aprovacao":true},"niveis":{
  "P1":{"primeiraRespostaMin":30,"resolucaoMin":240,"base":100},"P2":{"primeiraRespostaMin":60,"resolucaoMin":960,"base":60},
  "P3":{"primeiraRespostaMin":240,"resolucaoMin":2400,"base":30},"P4":{"primeiraRespostaMin":480,"resolucaoMin":9600,"base":10}}}'),
  COALESCE(json_extract(config, '$.sla'), '{}')));
UPDATE espacos SET config = json_set(config, '$.score', json_patch(json('{"pesoPrioridade":1,"pesoPrazo":1,"pesoIdade":1,
  "estouro":25,"tetoIdade":40,"bonusSolicitante":5,"recalcularMinuto":true,"prazoMax":50,"idadePorDia":4}'),
  COALESCE(json_extract(config, '$.score'), '{}')));
UPDATE espacos SET config = json_set(config, '$.prioridade', json('{"matriz":{
  "empresa":{"parado":"P1","contorno":"P2","esperar":"P3"},"setor":{"parado":"P2","contorno":"P3","esperar":"P3"},
  "pessoa":{"parado":"P3","contorno":"P3","esperar":"P4"}},"ajusteAteAceite":true,"registrarAjuste":true}'))
  WHERE json_type(config, '$.prioridade.niveis') IS NOT NULL OR json_type(config, '$.prioridade') IS NULL;
)SQL";
// Segredos da integração cifrados (a chave da cifra fica fora do banco), o limite dos testes de
// conexão e os eventos recebidos do Vandro (o id repetido não entra de novo).
constexpr const char* ESQUEMA_V7 = R"SQL(
CREATE TABLE segredos (
  espaco_id INTEGER NOT NULL REFERENCES espacos(id), nome TEXT NOT NULL, cifrado TEXT NOT NULL, dica TEXT NOT NULL,
  guardado_em INTEGER NOT NULL, expira_em INTEGER, anterior TEXT, anterior_ate INTEGER, PRIMARY KEY (espaco_id, nome));
CREATE TABLE testes_integracao (espaco_id INTEGER NOT NULL, tipo TEXT NOT NULL, em INTEGER NOT NULL);
CREATE INDEX testes_integracao_em ON testes_integracao(espaco_id, tipo, em);
CREATE TABLE inbox_vandro (
  espaco_id INTEGER NOT NULL, id TEXT NOT NULL, tipo TEXT NOT NULL, recebido_em INTEGER NOT NULL,
  processado INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (espaco_id, id));
)SQL";
// A outbox do Vandro com novas tentativas, as tasks do Vandro de mentira (separadas dos pedidos, para
// que divergências existam de verdade), os envios que ele já recebeu e o estado da reconciliação.
constexpr const char* ESQUEMA_V8 = R"SQL(
CREATE TABLE outbox_vandro (
  id TEXT PRIMARY KEY, espaco_id INTEGER NOT NULL, seq INTEGER NOT NULL, tipo TEXT NOT NULL,
  pedido_id INTEGER REFERENCES pedidos(id), dados TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'pendente',
  tentativas INTEGER NOT NULL DEFAULT 0, erro TEXT, criado_em INTEGER NOT NULL, janela_desde INTEGER NOT NULL,
  proxima_em INTEGER NOT NULL, enviado_em INTEGER, UNIQUE (espaco_id, seq));
CREATE INDEX outbox_vandro_fila ON outbox_vandro(espaco_id, status, proxima_em);
CREATE TABLE vandro_tasks (
  code TEXT PRIMARY KEY, espaco_id INTEGER NOT NULL, pedido_numero INTEGER, titulo TEXT NOT NULL,
  estado TEXT NOT NULL, nivel TEXT, atualizada_em INTEGER NOT NULL, excluida INTEGER NOT NULL DEFAULT 0);
CREATE TABLE vandro_recebidos (chave TEXT PRIMARY KEY, recebido_em INTEGER NOT NULL);
CREATE TABLE vandro_falhas (espaco_id INTEGER PRIMARY KEY, restantes INTEGER NOT NULL);
CREATE TABLE reconciliacao_vandro (
  espaco_id INTEGER PRIMARY KEY, ultima_em INTEGER, ultimo_erro TEXT, ultimo_erro_em INTEGER,
  pedida INTEGER NOT NULL DEFAULT 0);
ALTER TABLE inbox_vandro ADD COLUMN dados TEXT;
)SQL";
// O workspace do Vandro é do espaço, ao lado do destino; nulo enquanto ninguém o informa.
// O aceite automático é decidido na abertura (tipo ou regra) e vale depois da aprovação, mesmo que a
// regra mude no meio; os que já esperavam aprovação herdam o do tipo.
constexpr const char* ESQUEMA_V9 = R"SQL(
ALTER TABLE espacos ADD COLUMN vandro_workspace_id TEXT;
ALTER TABLE pedidos ADD COLUMN aceite_automatico INTEGER NOT NULL DEFAULT 0;
UPDATE pedidos SET aceite_automatico = (SELECT aceite_automatico FROM tipos WHERE tipos.id = pedidos.tipo_id)
  WHERE status = 'aprovacao';
)SQL";
// O aviso de prazo em risco sai uma vez por prazo: guarda-se de que prazo (início e tamanho) já se avisou.
constexpr const char* ESQUEMA_V10 = R"SQL(
CREATE TABLE avisos_prazo (
  pedido_id INTEGER PRIMARY KEY REFERENCES pedidos(id), sla_inicio INTEGER NOT NULL, prazo_min INTEGER NOT NULL,
  avisado_em INTEGER NOT NULL);
)SQL";
// O corpo das escritas passa a ser selado com a chave do serviço: os hashes simples de antes saem todos.
// Os códigos de entrada sabem de que cliente vieram, e os erros de código contam por cliente e no serviço.
constexpr const char* ESQUEMA_V11 = R"SQL(
DELETE FROM idempotencia;
CREATE INDEX idempotencia_criado ON idempotencia(criado_em);
ALTER TABLE codigos ADD COLUMN cliente TEXT NOT NULL DEFAULT '';
CREATE INDEX codigos_cliente ON codigos(cliente, criado_em);
CREATE TABLE erros_codigo (cliente TEXT NOT NULL, email TEXT NOT NULL, criado_em INTEGER NOT NULL);
CREATE INDEX erros_codigo_cliente ON erros_codigo(cliente, email);
CREATE INDEX erros_codigo_criado ON erros_codigo(criado_em);
)SQL";
}  // namespace

void copiarTasksVandro(Banco& db) {
  db.script(R"SQL(
INSERT OR IGNORE INTO vandro_tasks (code, espaco_id, pedido_numero, titulo, estado, nivel, atualizada_em)
SELECT vinculo_code, espaco_id, numero, titulo,
  CASE status WHEN 'aprovacao' THEN 'backlog' WHEN 'triagem' THEN 'a_fazer' WHEN 'fila' THEN 'a_fazer'
    WHEN 'atendimento' THEN 'fazendo' WHEN 'aguardando' THEN 'bloqueado' WHEN 'resolvido' THEN 'feito'
    WHEN 'encerrado' THEN 'feito' ELSE 'cancelado' END,
  nivel, COALESCE(vinculo_sync_em, criado_em)
FROM pedidos WHERE vinculo_code IS NOT NULL;
)SQL");
}

bool prepararEsquema(Banco& db) {
  auto versao = db.inteiro("PRAGMA user_version").value_or(0);
  if (versao >= VERSAO_ESQUEMA) return false;
  Transacao t(db);
  if (versao < 1) db.script(ESQUEMA_V1);
  if (versao < 2) db.script(ESQUEMA_V2);
  if (versao < 3) db.script(ESQUEMA_V3);
  if (versao < 4) db.script(ESQUEMA_V4);
  if (versao < 5) db.script(ESQUEMA_V5);
  if (versao < 6) db.script(ESQUEMA_V6);
  if (versao < 7) db.script(ESQUEMA_V7);
  if (versao < 8) {
    db.script(ESQUEMA_V8);
    copiarTasksVandro(db);
  }
  if (versao < 9) db.script(ESQUEMA_V9);
  if (versao < 10) db.script(ESQUEMA_V10);
  if (versao < 11) db.script(ESQUEMA_V11);
  db.script(("PRAGMA user_version = " + std::to_string(VERSAO_ESQUEMA)).c_str());
  t.confirmar();
  return versao == 0;
}

}  // namespace servico
