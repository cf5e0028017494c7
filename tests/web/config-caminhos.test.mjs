// Caminhos: mapa da árvore, troca de ordem entre irmãos (o que subir e descer
// pedem), cor e WIP salvos pelo caminho do campo, e o cache do Vandro.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { abrirSecao, escritas, leiturasPacote, pacote, rotas } from './apoio-caminhos-regras.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

const ARVORE = pacote().arvore;

// Espera uma condição do lado do teste (o registro da ponte falsa).
async function ate(fn, msg) {
  for (let i = 0; i < 300; i++) { if (fn()) return; await new Promise((r) => setTimeout(r, 20)); }
  assert.fail('não aconteceu: ' + msg);
}

test('mapaArvore: lugar entre irmãs e descendentes de cada fila', async () => {
  const p = await abrirSecao(nav, 'caminhos');
  const m = await p.evaluate((a) => MarluneConfig.caminhos.mapaArvore(a), ARVORE);
  assert.deepEqual(m.posicao, {
    c1: { indice: 0, total: 3 }, c2: { indice: 1, total: 3 }, c6: { indice: 2, total: 3 },
    c3: { indice: 0, total: 2 }, c4: { indice: 1, total: 2 }, c5: { indice: 0, total: 1 },
  });
  assert.deepEqual(m.descendentes, { c1: [], c2: ['c3', 'c4', 'c5'], c3: [], c4: ['c5'], c5: [], c6: [] });
});

test('ordemComTroca: só entre irmãs, a subárvore vai junto', async () => {
  const p = await abrirSecao(nav, 'caminhos');
  const casos = [
    ['c2', 1, ['c1', 'c6', 'c2', 'c3', 'c4', 'c5']],
    ['c2', -1, ['c2', 'c3', 'c4', 'c5', 'c1', 'c6']],
    ['c4', -1, ['c1', 'c2', 'c4', 'c5', 'c3', 'c6']],
    ['c1', -1, null],
    ['c6', 1, null],
    ['c5', 1, null],
    ['c3', -1, null],
    ['zz', 1, null],
  ];
  for (const [id, d, esperado] of casos) {
    const r = await p.evaluate(([a, i, x]) => MarluneConfig.caminhos.ordemComTroca(a, i, x), [ARVORE, id, d]);
    assert.deepEqual(r, esperado, `${id} ${d}`);
  }
  // A árvore recebida não muda.
  assert.deepEqual(await p.evaluate((a) => { MarluneConfig.caminhos.ordemComTroca(a, 'c2', 1); return a; }, ARVORE), ARVORE);
});

test('subir e descer: botões nas pontas desligados; descer pede a ordem inteira e recarrega', async () => {
  const p = await abrirSecao(nav, 'caminhos');
  const estado = await p.evaluate(() => [...document.querySelectorAll('#view .cfg-cams .cfg-cam:not(.cfg-cam-inativo)')].map((li) => [
    li.getAttribute('data-id'), li.getAttribute('data-depth'),
    li.querySelector('[data-act="cam-mover"][data-d="-1"]').disabled, li.querySelector('[data-act="cam-mover"][data-d="1"]').disabled,
  ]));
  assert.deepEqual(estado, [
    ['c1', null, true, false], ['c2', null, false, false], ['c3', '1', true, false],
    ['c4', '1', false, true], ['c5', '2', true, true], ['c6', null, false, true],
  ]);
  const antes = leiturasPacote(p);
  await p.click('.cfg-cam[data-id="c2"] [data-act="cam-mover"][data-d="1"]');
  await ate(() => leiturasPacote(p) > antes, 'recarrega o pacote');
  assert.deepEqual(escritas(p), ['POST /api/admin/caminhos/reordenar {"ids":["c1","c6","c2","c3","c4","c5"]}']);
});

test('painel: cor e WIP salvam pelo caminho do campo; WIP fora de 1 a 50 só marca', async () => {
  const p = await abrirSecao(nav, 'caminhos');
  await p.click('.cfg-cam[data-id="c3"] .cfg-cam-cor');
  await esperarAte(p, () => !!document.querySelector('.cfg-cam[data-id="c3"] .cfg-painel'));
  await p.click('.cfg-cam[data-id="c3"] .cfg-cor[data-v="#30a46c"]');
  await esperarAte(p, () => document.querySelector('.cfg-cam[data-id="c3"] .cfg-cor[data-v="#30a46c"]')?.getAttribute('aria-checked') === 'true');

  const wip = '.cfg-cam[data-id="c3"] #cfgWip-c3';
  await p.fill(wip, '0');
  await esperarAte(p, (s) => document.querySelector(s).getAttribute('aria-invalid') === 'true', wip);
  await p.waitForTimeout(600);
  await p.fill(wip, '8');
  await esperarAte(p, (s) => !document.querySelector(s).hasAttribute('aria-invalid'), wip);
  await ate(() => escritas(p).length === 2, 'o WIP sai depois da espera');
  assert.deepEqual(escritas(p), [
    'PATCH /api/admin/caminhos/c3 {"cor":"#30a46c"}',
    'PATCH /api/admin/caminhos/c3 {"limiteWip":8}',
  ]);
});

test('painel: pai sem a própria fila nem descendentes; triagem geral sem pai nem exclusão', async () => {
  const p = await abrirSecao(nav, 'caminhos');
  await p.click('.cfg-cam[data-id="c2"] .cfg-cam-cor');
  await esperarAte(p, () => !!document.querySelector('.cfg-cam[data-id="c2"] .cfg-painel'));
  const pais = await p.$$eval('.cfg-cam[data-id="c2"] select[data-cfg="cam.c2.paiId"] option', (os) => os.map((o) => o.value));
  assert.deepEqual(pais, ['', 'c1', 'c6']);

  await p.click('.cfg-cam[data-id="c1"] .cfg-cam-cor');
  await esperarAte(p, () => !!document.querySelector('.cfg-cam[data-id="c1"] .cfg-painel'));
  const triagem = await p.evaluate(() => {
    const li = document.querySelector('.cfg-cam[data-id="c1"]');
    const del = li.querySelector('.cfg-cam-linha > .cfg-cam-btn:last-child');
    return { pai: li.querySelector('select[data-cfg="cam.c1.paiId"]').disabled, del: del.disabled, rotulo: del.getAttribute('aria-label'),
      ajuda: li.querySelector('.cfg-painel').textContent.includes('A triagem geral fica na raiz') };
  });
  assert.deepEqual(triagem, { pai: true, del: true, rotulo: 'A triagem geral recebe o que nenhuma regra pegou', ajuda: true });
});

test('cache do Vandro: time fora do cache vem primeiro e marcado; labels sugeridas', async () => {
  const p = await abrirSecao(nav, 'caminhos');
  await p.click('.cfg-cam[data-id="c3"] .cfg-cam-cor');
  await esperarAte(p, () => !!document.querySelector('.cfg-cam[data-id="c3"] .cfg-painel'));
  const r = await p.evaluate(() => {
    const ops = (s) => [...document.querySelectorAll(s + ' option')].map((o) => [o.value, o.textContent, o.selected]);
    return {
      times: ops('select[data-cfg="cam.c3.vandroTeamId"]'),
      projetos: ops('select[data-cfg="cam.c3.vandroProjectId"]'),
      sugestoes: [...document.querySelectorAll('#cfgLabelsVandro option')].map((o) => o.value),
      lista: document.querySelector('.cfg-cam[data-id="c3"] .cfg-tags input')?.getAttribute('list'),
      botao: !!document.querySelector('[data-act="vandro-cache"]'),
    };
  });
  assert.deepEqual(r.times, [['', 'Nenhum', false], ['T9', 'OLD · fora do cache do Vandro', true], ['T1', 'SIS · Sistemas', false],
    ['T2', 'INF · Infra', false]]);
  assert.deepEqual(r.projetos, [['', 'Nenhum', true], ['P1', 'Portal', false]]);
  assert.deepEqual(r.sugestoes, ['erp', 'urgente']);
  assert.equal(r.lista, 'cfgLabelsVandro');
  assert.equal(r.botao, false);
});

test('time e projeto escolhidos voltam a nenhum: a escolha vazia vai como nulo', async () => {
  const casos = [
    { campo: 'vandroTeamId', mandado: { vandroTeamId: null } },
    { campo: 'vandroProjectId', mandado: { vandroProjectId: null } },
  ];
  for (const c of casos) {
    const p = await abrirSecao(nav, 'caminhos');
    const sel = `select[data-cfg="cam.c2.${c.campo}"]`;
    await p.click('.cfg-cam[data-id="c2"] .cfg-cam-cor');
    await esperarAte(p, (s) => !!document.querySelector(s)?.value, sel);
    await p.selectOption(sel, '');
    const fim = Date.now() + 5000;
    while (escritas(p).length < 1 && Date.now() < fim) await p.waitForTimeout(20);
    assert.deepEqual(escritas(p), [`PATCH /api/admin/caminhos/c2 ${JSON.stringify(c.mandado)}`], c.campo);
    await esperarAte(p, (s) => document.querySelector(s)?.value === '', sel);
  }
});

test('cache do Vandro: destino interno não lê o cache e o painel oferece atualizar, sem recarregar', async () => {
  const p = await abrirSecao(nav, 'caminhos', { rotas: rotas(pacote('interna')) });
  await p.click('.cfg-cam[data-id="c2"] .cfg-cam-cor');
  await esperarAte(p, () => !!document.querySelector('[data-act="vandro-cache"]'));
  assert.equal(p.chamadas.filter((c) => c.comando === 'api_request' && c.args.path.includes('/vandro/cache')).length, 0);
  // Sem cache o time atual continua lá, marcado como fora.
  const times = await p.$$eval('select[data-cfg="cam.c2.vandroTeamId"] option', (os) => os.map((o) => o.textContent));
  assert.deepEqual(times, ['Nenhum', 'SIS · fora do cache do Vandro']);
  const antes = leiturasPacote(p);
  await p.click('[data-act="vandro-cache"]');
  await esperarAte(p, () => /Atualização do cache do Vandro pedida · recarregue em instantes/.test(document.getElementById('toastRegion').textContent));
  assert.deepEqual(escritas(p), ['POST /api/admin/vandro/cache/atualizar {}']);
  await p.waitForTimeout(300);
  assert.equal(leiturasPacote(p), antes);
});

test('cache do Vandro: leitura de times que falha deixa a tela de pé e sem cache', async () => {
  const p = await abrirSecao(nav, 'caminhos', {
    rotas: rotas(pacote(), { 'GET /api/admin/vandro/cache?model=team': { bruto: true, status: 502, body: { success: false, error: { code: 'X', message: 'fora' } } } }),
  });
  await p.click('.cfg-cam[data-id="c2"] .cfg-cam-cor');
  await esperarAte(p, () => !!document.querySelector('[data-act="vandro-cache"]'));
  assert.equal(await p.evaluate(() => Marlune.state.dados.extra.cache), null);
});

test('criar, desativar e reativar pedem ao serviço e recarregam', async () => {
  const p = await abrirSecao(nav, 'caminhos');
  await p.click('[data-act="cam-add"]');
  await esperarAte(p, () => MarluneConfig.ui.aberto === 'cam:c10');
  await p.click('.cfg-cam[data-id="c6"] [data-act="cam-del"]');
  await esperarAte(p, () => /Infra desativado · não recebe pedidos novos/.test(document.getElementById('toastRegion').textContent));
  await p.click('[data-act="cam-reativar"][data-id="c8"]');
  await esperarAte(p, () => /Antiga voltou à árvore/.test(document.getElementById('toastRegion').textContent));
  assert.deepEqual(escritas(p), [
    'POST /api/admin/caminhos {}',
    'DELETE /api/admin/caminhos/c6 {}',
    'PATCH /api/admin/caminhos/c8 {"ativo":true}',
  ]);
  await ate(() => leiturasPacote(p) >= 4, 'cada escrita recarrega o pacote');
});
