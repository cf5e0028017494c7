// Modelo de decisão, Vandro e Notificações: linhas que dependem do modelo,
// segredos que saem sozinhos num pedido e nunca voltam à tela, os toasts dos
// testes do Vandro, a outbox e os vínculos.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { falha } from './apoio-nucleo.mjs';
import { abrirSecao, escritas, leituras, pacote, rotas, status, toast } from './apoio-config-integracao.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

const recusa = (msg) => ({ bruto: true, ...falha(422, 'RECUSADO', msg) });

async function ate(fn, msg) {
  for (let i = 0; i < 300; i++) { if (await fn()) return; await new Promise((r) => setTimeout(r, 20)); }
  assert.fail('não aconteceu: ' + msg);
}
const esperarToast = (p, t) => ate(async () => (await toast(p)) === t, `toast "${t}"`);

// Onde o segredo aparece depois de salvo: no HTML, no valor de algum campo, no estado da página ou no da configuração.
function ondeEsta(p, segredo) {
  return p.evaluate((s) => {
    const achados = [];
    if (document.documentElement.outerHTML.includes(s)) achados.push('DOM');
    if ([...document.querySelectorAll('input, textarea')].some((i) => i.value.includes(s))) achados.push('campo');
    if (JSON.stringify(Marlune.state).includes(s)) achados.push('Marlune.state');
    if (JSON.stringify(MarluneConfig.ui).includes(s)) achados.push('MarluneConfig.ui');
    return achados;
  }, segredo);
}

const rotulos = (p) => p.$$eval('#view .cfg-row-rotulo', (l) => l.map((e) => e.textContent));

// ---------------------------------------------------------------- Modelo de decisão

test('modelo: cada escolha mostra só as linhas dela; escolher salva e redesenha', async () => {
  const casos = [
    ['heuristica', ['Em uso', 'Heurística local']],
    ['nuvra', ['Em uso', 'Endpoint', 'Checkpoint']],
    ['kesto', ['Em uso', 'Endpoint', 'Chave da API', 'Checkpoint']],
    ['off', ['Em uso']],
  ];
  for (const [modelo, esperado] of casos) {
    const cfg = pacote();
    cfg.config.ia.modelo = modelo;
    const p = await abrirSecao(nav, 'ia', { rotas: rotas(cfg) });
    const r = await rotulos(p);
    assert.deepEqual(r.slice(0, r.indexOf('Preenche sozinho a partir de')).filter((x) => !x.startsWith('Tipo')), esperado, modelo);
  }
  const p = await abrirSecao(nav, 'ia');
  assert.equal(await p.$eval('#view select[data-cfg="cfg.ia.checkpoint"]', (s) => s.value), 'multilingual', 'sem checkpoint: o padrão');
  await p.click('#view [data-cfg="cfg.ia.modelo"][data-v="heuristica"]');
  await esperarAte(p, () => document.querySelector('#view').textContent.includes('Heurística local'));
  assert.deepEqual(escritas(p), ['PATCH /api/admin/config/ia {"modelo":"heuristica"}']);
});

test('perguntas contam tipos e filas ativos; métricas que falham viram "—"', async () => {
  const p = await abrirSecao(nav, 'ia', { rotas: rotas(pacote(), { 'GET /api/admin/ia/metricas?dias=30': recusa('x') }) });
  const r = await p.evaluate(() => ({
    legendas: [...document.querySelectorAll('#view .cfg-check-legenda')].map((e) => e.textContent),
    metricas: document.querySelector('#view .cfg-bloco:last-child .cfg-duas-linhas').textContent,
  }));
  assert.deepEqual(r.legendas, ['choice · 2 tipos + outro', 'choice · 1 caminhos + triagem geral', 'score · 4 níveis', 'noul · por candidato']);
  assert.equal(r.metricas, '—métricas indisponíveis agora');
  await p.click('#view [data-cfg="cfg.ia.perguntas.caminho"]');
  await ate(() => escritas(p).length === 1, 'a caixa salva');
  assert.deepEqual(escritas(p), ['PATCH /api/admin/config/ia {"perguntas":{"caminho":true}}']);
});

test('endpoint: endereço inválido só marca; o válido sai ao deixar o campo', async () => {
  const p = await abrirSecao(nav, 'ia');
  const campo = '#view [data-cfg="cfg.ia.endpoint"]';
  await p.fill(campo, 'ftp://ia.example');
  await p.press(campo, 'Tab');
  await esperarAte(p, (s) => document.querySelector(s).getAttribute('aria-invalid') === 'true', campo);
  await p.fill(campo, 'https://outro.example/v2');
  await p.waitForTimeout(500);
  assert.deepEqual(escritas(p), [], 'digitando não salva');
  await p.press(campo, 'Tab');
  await ate(() => escritas(p).length === 1, 'sai ao deixar');
  assert.deepEqual(escritas(p), ['PATCH /api/admin/config/ia {"endpoint":"https://outro.example/v2"}']);
});

test('chave da IA: vai sozinha, o campo esvazia e só a dica fica; recusada, o texto fica', async () => {
  const SEGREDO = 'sk-SEGREDO-ia-9876';
  let resposta = recusa('Chave recusada pelo provedor.');
  const p = await abrirSecao(nav, 'ia', { rotas: rotas(pacote(), { 'PUT /api/admin/ia/chave': (a) => resposta ?? (a.body.chave ? { configurada: true, dica: '…9876' } : { configurada: false, dica: null }) }) });
  const ajuda = () => p.evaluate(() => [...document.querySelectorAll('#view .cfg-row')].find((r) => r.textContent.startsWith('Chave da API')).querySelector('.cfg-row-ajuda').textContent);
  assert.match(await ajuda(), / Guardada: …k3st\.$/, 'a dica que o pacote trouxe');

  await p.fill('#cfgIaChave', '   ');
  await p.press('#cfgIaChave', 'Enter');
  await esperarToast(p, 'Cole a chave nova antes de salvar.');
  assert.deepEqual(escritas(p), []);

  await p.fill('#cfgIaChave', '  ' + SEGREDO + ' ');
  await p.press('#cfgIaChave', 'Enter');
  await esperarToast(p, 'Chave recusada pelo provedor.');
  assert.equal(await p.$eval('#cfgIaChave', (i) => i.value), '  ' + SEGREDO + ' ', 'recusada: o texto fica');

  resposta = null;
  await p.click('#view [data-submit="ia-chave"] button[type="submit"]');
  await esperarToast(p, 'Chave da IA guardada · …9876');
  await esperarAte(p, () => document.querySelector('#view').textContent.includes('Guardada: …9876.'));
  assert.deepEqual(escritas(p), [`PUT /api/admin/ia/chave {"chave":"${SEGREDO}"}`, `PUT /api/admin/ia/chave {"chave":"${SEGREDO}"}`]);
  assert.equal(await p.$eval('#cfgIaChave', (i) => [i.type, i.value, i.getAttribute('autocomplete')].join('|')), 'password||off');
  assert.deepEqual(await ondeEsta(p, SEGREDO), []);

  await p.click('#view [data-act="ia-chave-remover"]');
  await esperarToast(p, 'Chave da IA removida');
  await esperarAte(p, () => document.querySelector('#view').textContent.includes('Nenhuma chave guardada.'));
  assert.equal(escritas(p)[2], 'PUT /api/admin/ia/chave {"chave":null}');

});

test('chave da IA: a linha segue o pacote ao abrir, ao recarregar e depois de trocar o endereço', async () => {
  const linha = (p) => p.evaluate(() => [...document.querySelectorAll('#view .cfg-row')].find((r) => r.textContent.startsWith('Chave da API'))
    .querySelector('.cfg-row-ajuda').textContent.replace(/^.*por caso\. /, ''));
  const casos = [
    { nome: 'guardada', ia: { configurada: true, dica: '…k3st' }, texto: 'Guardada: …k3st.' },
    { nome: 'nenhuma', ia: { configurada: false, dica: null }, texto: 'Nenhuma chave guardada.' },
  ];
  for (const c of casos) {
    const cfg = pacote();
    cfg.integracao.ia = c.ia;
    const p = await abrirSecao(nav, 'ia', { rotas: rotas(cfg) });
    assert.equal(await linha(p), c.texto, c.nome);
    await p.evaluate(() => Marlune.recarregar({ forcar: true }));
    await esperarAte(p, () => !!document.querySelector('#view .cfg-pagina[data-section]'));
    assert.equal(await linha(p), c.texto, `${c.nome}, recarregada`);
  }

  const cfg = pacote();
  const p = await abrirSecao(nav, 'ia', { rotas: rotas(cfg) });
  const campo = '#view [data-cfg="cfg.ia.endpoint"]';
  await p.fill(campo, 'https://outro.example/v2');
  await p.press(campo, 'Tab');
  await esperarAte(p, () => document.querySelector('#view')?.textContent.includes('Nenhuma chave guardada.'));
  assert.deepEqual(escritas(p), ['PATCH /api/admin/config/ia {"endpoint":"https://outro.example/v2"}']);
  assert.equal(leituras(p).filter((l) => l === '/api/admin/config').length, 2, 'o pacote é relido depois da troca');
});

// ---------------------------------------------------------------- Vandro

test('plural, estadoAgora e linkVandro', async () => {
  const p = await abrirSecao(nav, 'notificacoes');
  const r = await p.evaluate(() => {
    const I = MarluneConfig.integracao;
    const duasHoras = new Date(Date.now() - 2 * 3600e3).toISOString();
    return {
      plural: [[0, 'dia', 'dias'], [1, 'dia', 'dias'], [2, 'time', 'times']].map((a) => I.plural(...a)),
      estado: [
        I.estadoAgora(null),
        I.estadoAgora({}),
        I.estadoAgora({ outbox: { pendentes: 1, enviando: 2, revisaoManual: 3 }, inbox: { naoProcessados: 2 },
          reconciliacao: { ultimaEm: duasHoras }, vinculos: { sem_tempo_real: 1 } }),
        I.estadoAgora({ outbox: { pendentes: 0, enviando: 1 }, inbox: { naoProcessados: 1 }, vinculos: { sem_tempo_real: 4 } }),
      ],
      links: [I.linkVandro('SIS 3/x'), I.linkVandro(''), I.linkVandro(null)],
      semBase: (() => { const a = Marlune.state.app.vandro; Marlune.state.app.vandro = ''; const l = I.linkVandro('SIS-1'); Marlune.state.app.vandro = a; return l; })(),
    };
  });
  assert.deepEqual(r.plural, ['0 dias', '1 dia', '2 times']);
  assert.deepEqual(r.estado, [
    ['estado indisponível agora', ''],
    ['outbox vazia · inbox 0 pendentes', 'reconciliação ainda não rodou · 0 vínculos sem tempo real'],
    ['outbox: 1 pendente · 2 enviando · 3 em revisão manual · inbox 2 pendentes', 'última reconciliação há 2 h · 1 vínculo sem tempo real'],
    ['outbox: 1 enviando · inbox 1 pendente', 'reconciliação ainda não rodou · 4 vínculos sem tempo real'],
  ]);
  assert.deepEqual(r.links, ['https://vandro.example/issue/SIS%203%2Fx', null, null]);
  assert.equal(r.semBase, null);
});

test('destino interno: só "Fila interna" e nenhum pedido ao Vandro', async () => {
  const p = await abrirSecao(nav, 'vandro', { rotas: rotas(pacote('interna')) });
  assert.deepEqual(await rotulos(p), ['Fila interna']);
  assert.deepEqual(leituras(p).filter((l) => l.includes('/vandro/')), []);
});

test('estado da conexão: do status, da reserva do pacote, ou nada', async () => {
  const casos = [
    ['em dia', status(), 'conectado', false],
    ['pausado', status({ reconciliacao: { pausadoMotivo: 'chave recusada' } }), 'pausado', true],
    ['vencida', status({ chave: { configurada: true, dica: '…a1b2', vencida: true, expiraEm: '2026-01-01T12:00:00Z', alerta: true } }), 'chave vencida', false],
    ['status falhou, pacote sem chave', recusa('fora'), 'sem chave', false],
  ];
  for (const [nome, st, esperado, pausa] of casos) {
    const cfg = pacote();
    cfg.integracao = { chave: { configurada: false }, webhook: { configurado: false } };
    const p = await abrirSecao(nav, 'vandro', { rotas: rotas(cfg, { 'GET /api/admin/vandro/status': st }) });
    const r = await p.evaluate(() => ({
      estado: document.querySelector('#view .cfg-conexao').textContent,
      aviso: [...document.querySelectorAll('#view .cfg-aviso')].map((a) => a.textContent),
    }));
    assert.equal(r.estado, esperado, nome);
    assert.equal(r.aviso.some((a) => a.startsWith('Integração pausada: chave recusada. Nada se perde')), pausa, nome);
  }
  const semWebhook = pacote();
  semWebhook.integracao.webhook = { configurado: false, dica: null };
  const p = await abrirSecao(nav, 'vandro', { rotas: rotas(semWebhook, {
    'GET /api/admin/vandro/status': recusa('x'), 'GET /api/admin/vandro/outbox?limite=20': recusa('x'), 'GET /api/admin/vandro/vinculos?limite=100': recusa('x') }) });
  const t = await p.$eval('#view', (v) => v.textContent);
  for (const s of ['estado indisponível agora', 'Outbox indisponível agora.', 'Vínculos indisponíveis agora.', 'sem vencimento informado', 'não configurado']) {
    assert.ok(t.includes(s), s);
  }
});

test('chave do Vandro e segredo do webhook: pedido próprio, form fecha, só a dica', async () => {
  const CHAVE = 'ws.SEGREDO-vandro-4321';
  const SEGREDO = 'vwh_SEGREDO-novo-00';
  const p = await abrirSecao(nav, 'vandro');
  assert.equal(await p.$eval('#view .cfg-row .cfg-mono', (e) => e.textContent), '10/03/2027');
  assert.ok((await p.$eval('#view', (v) => v.textContent)).includes('A chave vence em 20 dias. Troque antes para a outbox não pausar.'));

  const abrir = '[data-act="abrir-form"][data-id="vandro-chave"]';
  await p.click('#view ' + abrir);
  await esperarAte(p, () => !!document.querySelector('#cfgVandroChave'));
  assert.equal(await p.$eval('#view ' + abrir, (b) => b.getAttribute('aria-expanded')), 'true');
  const padrao = await p.evaluate(() => { const d = new Date(); d.setDate(d.getDate() + 365); return [d.getFullYear(), d.getMonth() + 1, d.getDate()].map((n) => String(n).padStart(2, '0')).join('-'); });
  assert.equal(await p.$eval('#cfgVandroVence', (i) => i.value), padrao);

  await p.press('#cfgVandroChave', 'Enter');
  await esperarToast(p, 'Cole a chave nova antes de salvar.');
  await p.fill('#cfgVandroChave', CHAVE);
  await p.fill('#cfgVandroVence', '');
  await p.press('#cfgVandroChave', 'Enter');
  await esperarToast(p, 'Informe quando a chave vence.');
  assert.deepEqual(escritas(p), []);
  await p.fill('#cfgVandroVence', '2027-12-01');
  await p.click('#view [data-submit="vandro-chave"] button[type="submit"]');
  await esperarToast(p, 'Chave do Vandro trocada · vence em 01/12/2027');
  await esperarAte(p, () => !document.querySelector('#cfgVandroChave') && !!document.querySelector('#view .cfg-pagina'));

  await p.click('#view [data-act="abrir-form"][data-id="webhook-segredo"]');
  await esperarAte(p, () => !!document.querySelector('#cfgWebhookSegredo'));
  await p.press('#cfgWebhookSegredo', 'Enter');
  await esperarToast(p, 'Cole o segredo novo antes de salvar.');
  await p.fill('#cfgWebhookSegredo', SEGREDO);
  await p.press('#cfgWebhookSegredo', 'Enter');
  await esperarToast(p, 'Segredo novo guardado · o anterior vale por 24 h');
  await esperarAte(p, () => !document.querySelector('#cfgWebhookSegredo'));

  assert.deepEqual(escritas(p), [
    `PUT /api/admin/vandro/chave {"chave":"${CHAVE}","expiraEm":"2027-12-01"}`,
    `PUT /api/admin/vandro/webhook-segredo {"segredo":"${SEGREDO}"}`,
  ]);
  assert.deepEqual(await ondeEsta(p, 'SEGREDO'), []);
});

test('testar conexão e webhook: o toast diz o que o serviço respondeu', async () => {
  let resposta;
  const p = await abrirSecao(nav, 'vandro', { rotas: rotas(pacote(), {
    'POST /api/admin/vandro/testar': () => resposta, 'POST /api/admin/vandro/webhook/testar': () => resposta,
    'POST /api/admin/vandro/reconciliar': null }) });
  const casos = [
    ['vandro-testar', { ok: true, times: [{ id: 'T1' }, { id: 'T2' }], ms: 120 }, 'Conexão ok · 2 times · 120 ms'],
    ['vandro-testar', { ok: true, times: 1, ms: 80 }, 'Conexão ok · 1 time · 80 ms'],
    ['vandro-testar', { ok: false, erro: 'Chave recusada (401)' }, 'Chave recusada (401)'],
    ['vandro-testar', { ok: false }, 'O Vandro não respondeu.'],
    ['vandro-webhook-testar', { assinaturaValida: true, status: 204, ms: 35 }, 'Evento de teste assinado · assinatura válida · 204 em 35 ms'],
    ['vandro-webhook-testar', { assinaturaValida: false, motivo: 'Relógio fora da tolerância', status: 401 }, 'Relógio fora da tolerância · 401'],
    ['vandro-webhook-testar', { assinaturaValida: false, status: 401 }, 'Assinatura recusada · 401'],
    ['vandro-reconciliar', null, 'Reconciliação pedida · o worker confere as tasks agora'],
  ];
  for (const [acao, r, esperado] of casos) {
    resposta = r;
    await p.evaluate(() => { document.getElementById('toastRegion').innerHTML = ''; });
    await esperarAte(p, () => !!document.querySelector('#view .cfg-pagina[data-section="vandro"]'));
    await p.click(`#view [data-act="${acao}"]`);
    await esperarToast(p, esperado);
  }
  assert.deepEqual(escritas(p), casos.map(([acao]) => `POST /api/admin/vandro/${{ 'vandro-testar': 'testar', 'vandro-webhook-testar': 'webhook/testar', 'vandro-reconciliar': 'reconciliar' }[acao]} {}`));
});

test('outbox: botões por estado; reenviar e descartar pedem pelo id codificado', async () => {
  const p = await abrirSecao(nav, 'vandro', { rotas: rotas(pacote(), {
    'POST /api/admin/vandro/outbox/ob%2F4/reenviar': null, 'POST /api/admin/vandro/outbox/ob-1/descartar': null }) });
  const linhas = await p.$$eval('#view .cfg-item[data-id]', (l) => l.map((li) => [
    li.querySelector('.cfg-item-n').textContent, li.querySelector('.cfg-item-linha').textContent, li.querySelector('.pill').textContent,
    [...li.querySelectorAll('.cfg-item-acoes button')].map((b) => b.textContent).join('+'),
  ]));
  assert.deepEqual(linhas, [
    ['#41', 'TEC-12criar task · ob-1', 'pendente', 'Reenviar+Descartar'],
    ['#40', 'TEC-11mover task · ob-2', 'enviado', ''],
    ['#39', 'TEC-10comentar · ob-3', 'descartado', 'Reenviar'],
    ['#38', 'sincronizar · ob/4', 'revisão manual', 'Reenviar+Descartar'],
  ]);
  assert.ok((await p.$eval('#view', (v) => v.textContent)).includes('Últimos 4 envios · cada nova tentativa usa a mesma Idempotency-Key'));

  await p.click('#view [data-act="outbox-reenviar"][data-id="ob/4"]');
  await esperarToast(p, 'ob/4 de volta à fila de envio');
  await esperarAte(p, () => !!document.querySelector('#view [data-act="outbox-descartar"][data-id="ob-1"]'));
  await p.click('#view [data-act="outbox-descartar"][data-id="ob-1"]');
  await esperarToast(p, 'ob-1 descartado · dá para reenviar depois');
  assert.deepEqual(escritas(p), ['POST /api/admin/vandro/outbox/ob%2F4/reenviar {}', 'POST /api/admin/vandro/outbox/ob-1/descartar {}']);
});

test('vínculos: filtro com contagens, no máximo 20, endereço da task no Vandro', async () => {
  const p = await abrirSecao(nav, 'vandro');
  const ler = () => p.evaluate(() => {
    const bloco = [...document.querySelectorAll('#view .cfg-bloco')].pop();
    return {
      filtros: [...bloco.querySelectorAll('[data-act="vinculos-filtro"]')].map((b) => b.textContent + (b.getAttribute('aria-checked') === 'true' ? '*' : '')),
      itens: [...bloco.querySelectorAll('.cfg-item')].map((li) => [li.querySelector('.cfg-item-n').textContent, li.querySelector('.cfg-item-txt > .cfg-sub').textContent,
        li.querySelector('.pill').textContent, li.querySelector('[data-link]')?.getAttribute('data-link')]),
      pe: bloco.querySelector('.cfg-pe').textContent,
    };
  });
  const todos = await ler();
  assert.deepEqual(todos.filtros, ['Todos · 28*', 'Pendentes · 1', 'Conflito · 25', 'Perdidos · 0', 'Sem tempo real · 1']);
  assert.deepEqual(todos.itens.slice(0, 3).map((i) => i.slice(1)), [
    [todos.itens[0][1], 'em dia', 'https://vandro.example/issue/SIS-1'],
    ['ainda não sincronizado · relacionada', 'envio pendente', 'https://vandro.example/issue/SIS-2'],
    [todos.itens[2][1], 'sem tempo real', 'https://vandro.example/issue/SIS%203'],
  ]);
  assert.match(todos.itens[0][1], /^sincronizado há 1 h$/);
  assert.equal(todos.pe, 'Mostrando 20 de 28 · um vínculo por pedido com task no Vandro');

  await p.click('#view [data-act="vinculos-filtro"][data-v="conflito"]');
  await esperarAte(p, () => document.querySelector('[data-act="vinculos-filtro"][data-v="conflito"]').getAttribute('aria-checked') === 'true');
  const conflito = await ler();
  assert.equal(conflito.itens.length, 20);
  assert.ok(conflito.itens.every((i) => i[2] === 'conflito'));
  assert.equal(conflito.pe, 'Mostrando 20 de 25 · um vínculo por pedido com task no Vandro');

  await p.click('#view [data-act="vinculos-filtro"][data-v="perdido"]');
  await esperarAte(p, () => document.querySelector('#view').textContent.includes('Nenhum vínculo aqui.'));
  assert.equal((await ler()).pe, 'um vínculo por pedido com task no Vandro');
});

test('projeto dos pedidos: o guardado fora do cache vem primeiro; escolher manda id e nome', async () => {
  const p = await abrirSecao(nav, 'vandro');
  const ops = await p.$$eval('#cfgVandroProjeto option', (l) => l.map((o) => [o.value, o.textContent, o.selected]));
  assert.deepEqual(ops, [['P9', 'Pedidos antigos', true], ['P1', 'Portal', false], ['P2', 'P2', false]]);
  await p.selectOption('#cfgVandroProjeto', 'P1');
  await ate(() => escritas(p).length === 1, 'salva o projeto');
  await p.selectOption('#cfgVandroProjeto', 'P2');
  await ate(() => escritas(p).length === 2, 'salva o segundo');
  assert.deepEqual(escritas(p), [
    'PATCH /api/admin/config/vandro {"projetoId":"P1","projetoNome":"Portal"}',
    'PATCH /api/admin/config/vandro {"projetoId":"P2","projetoNome":"P2"}',
  ]);

  const q = await abrirSecao(nav, 'vandro', { rotas: rotas(Object.assign(pacote(), { config: { ...pacote().config, vandro: {} } }), { 'GET /api/admin/vandro/cache?model=project': [] }) });
  assert.deepEqual(await q.$$eval('#cfgVandroProjeto option', (l) => l.map((o) => [o.value, o.textContent])), [['', 'Nenhum']]);

  // Sem projeto guardado e com projetos no cache: o primeiro não aparece escolhido, e escolhê-lo salva.
  const r = await abrirSecao(nav, 'vandro', { rotas: rotas(Object.assign(pacote(), { config: { ...pacote().config, vandro: {} } })) });
  assert.deepEqual(await r.$$eval('#cfgVandroProjeto option', (l) => l.map((o) => [o.value, o.textContent, o.selected])),
    [['', 'Nenhum', true], ['P1', 'Portal', false], ['P2', 'P2', false]]);
  await r.selectOption('#cfgVandroProjeto', 'P1');
  await ate(() => escritas(r).length === 1, 'salva o primeiro');
  assert.deepEqual(escritas(r), ['PATCH /api/admin/config/vandro {"projetoId":"P1","projetoNome":"Portal"}']);
});

// ---------------------------------------------------------------- Notificações

test('Teams: URL como segredo; desligar o canal mantém a linha com "Remover"', async () => {
  const URL = 'https://empresa.webhook.example/SEGREDO-teams-abcd';
  const p = await abrirSecao(nav, 'notificacoes');
  assert.ok(!(await rotulos(p)).includes('Webhook do canal'));
  await p.click('#view [data-cfg="cfg.notificacoes.canais.teams"]');
  await esperarAte(p, () => !!document.querySelector('#cfgTeamsUrl'));
  assert.equal(await p.$eval('#cfgTeamsUrl', (i) => [i.type, i.placeholder].join('|')), 'password|https://…');

  await p.press('#cfgTeamsUrl', 'Enter');
  await esperarToast(p, 'Cole a URL do webhook antes de salvar.');
  await p.fill('#cfgTeamsUrl', URL);
  await p.press('#cfgTeamsUrl', 'Enter');
  await esperarToast(p, 'Webhook do Teams guardado · …abcd');
  await esperarAte(p, () => !!document.querySelector('#view [data-act="teams-remover"]'));
  assert.ok((await p.$eval('#view', (v) => v.textContent)).includes('Guardado no servidor, cifrado: …abcd.'));
  assert.equal(await p.$eval('#cfgTeamsUrl', (i) => i.value + '|' + i.placeholder), '|Trocar a URL');
  assert.deepEqual(await ondeEsta(p, 'SEGREDO'), []);

  await p.click('#view [data-cfg="cfg.notificacoes.canais.teams"]');
  await esperarAte(p, () => document.querySelector('#view [data-cfg="cfg.notificacoes.canais.teams"]').getAttribute('aria-checked') === 'false');
  assert.ok(await p.$('#view [data-act="teams-remover"]'), 'canal desligado com webhook guardado: a linha fica');
  await p.click('#view [data-act="teams-remover"]');
  await esperarToast(p, 'Webhook do Teams removido');
  await esperarAte(p, () => !document.querySelector('#cfgTeamsUrl'));
  assert.deepEqual(escritas(p), [
    'PATCH /api/admin/config/notificacoes {"canais":{"teams":true}}',
    `PATCH /api/admin/config/notificacoes {"teamsWebhookUrl":"${URL}"}`,
    'PATCH /api/admin/config/notificacoes {"canais":{"teams":false}}',
    'PATCH /api/admin/config/notificacoes {"teamsWebhookUrl":null}',
  ]);
});

test('quem é avisado: uma caixa por evento e papel, salva pelo caminho da matriz', async () => {
  const p = await abrirSecao(nav, 'notificacoes');
  const r = await p.evaluate(() => ({
    cab: [...document.querySelectorAll('#view .cfg-avisos thead th')].map((t) => t.textContent),
    // As colunas são da própria tabela: nenhuma regra da matriz de Prioridade chega aqui.
    colunas: (() => {
      const t = document.querySelector('#view table.cfg-avisos');
      const [rotulo, celula] = [t.querySelector('thead th:first-child'), t.querySelector('thead th:nth-child(2)')].map(getComputedStyle);
      return [getComputedStyle(t).tableLayout, rotulo.minWidth, celula.minWidth, celula.maxWidth, celula.textAlign];
    })(),
    linhas: [...document.querySelectorAll('#view .cfg-avisos tbody tr')].map((tr) => tr.querySelector('th').textContent + ':' +
      [...tr.querySelectorAll('input')].map((i) => (i.checked ? '1' : '0')).join('')),
    rotulo: document.querySelector('[data-cfg="cfg.notificacoes.matriz.fila.atendente"]').getAttribute('aria-label'),
  }));
  assert.deepEqual(r.cab, ['Evento', 'Solicitante', 'Gestor', 'Triador', 'Atendente']);
  assert.deepEqual(r.colunas, ['auto', '220px', '64px', 'none', 'center']);
  assert.deepEqual(r.linhas, ['Pedido aberto:1010', 'Entrou na triagem:0000', 'Entrou na fila · posição mudou:0000', 'Alguém assumiu:0000',
    'Pedido de informação:0000', 'Resolvido · confirmar:0000', 'Prazo em risco ou estourado:0100']);
  assert.equal(r.rotulo, 'Entrou na fila · posição mudou · Atendente');
  await p.click('[data-cfg="cfg.notificacoes.matriz.fila.atendente"]');
  await ate(() => escritas(p).length === 1, 'salva a caixa');
  assert.deepEqual(escritas(p), ['PATCH /api/admin/config/notificacoes {"matriz":{"fila":{"atendente":true}}}']);
});

test('segredo anterior: revogar só aparece na sobreposição, pede confirmação e some depois', async () => {
  let anterior = { validoAte: '2026-12-18T15:00:00Z' };
  const webhook = () => ({ ...status().webhook, ...(anterior ? { anterior } : {}) });
  const p = await abrirSecao(nav, 'vandro', { rotas: rotas(pacote(), {
    'GET /api/admin/vandro/status': () => status({ webhook: webhook() }),
    'DELETE /api/admin/vandro/webhook-segredo/anterior': () => { anterior = null; return webhook(); },
  }) });
  const revogar = '#view [data-act="webhook-revogar-anterior"]';
  await esperarAte(p, (s) => !!document.querySelector(s), revogar);
  await p.click(revogar);
  await esperarAte(p, () => !!document.querySelector('.dlg[open]'));
  assert.deepEqual(await p.evaluate(() => [document.querySelector('#dlg-titulo').textContent,
    document.querySelector('.dlg [data-dlg-ok]').textContent, document.querySelector('.dlg').hasAttribute('data-danger')]),
  ['Revogar o segredo anterior?', 'Revogar', true]);
  await p.click('.dlg [data-dlg-close].btn');
  await esperarAte(p, () => !document.querySelector('.dlg[open]'));
  assert.deepEqual(escritas(p), [], 'cancelar não manda nada');

  await p.click(revogar);
  await esperarAte(p, () => !!document.querySelector('.dlg[open]'));
  await p.click('.dlg [data-dlg-ok]');
  await esperarToast(p, 'Segredo anterior revogado');
  assert.deepEqual(escritas(p), ['DELETE /api/admin/vandro/webhook-segredo/anterior {}']);
  await esperarAte(p, (s) => !document.querySelector(s) && !!document.querySelector('#view .cfg-pagina[data-section="vandro"]'), revogar);
});
