// Meus pedidos e Pedidos do setor: agrupamento na ordem do fluxo, abas,
// notas por pessoa, lista vazia, cache das abas, falhas e escape.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { RAIZ } from './apoio/servidor.mjs';
import { abrirApp, pedidosApi, ME, falha } from './apoio-nucleo.mjs';
import { PESSOAS, inicioPortal } from './apoio/inicio-dados.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

const CAM = { slug: 'bi', nome: 'BI', nomeCompleto: 'Dados › BI', cor: '#4fbf86' };
const ped = (n, status, extra = {}) => ({
  numero: `PED-${n}`, titulo: `Pedido ${n}`, status, statusRotulo: extra.statusRotulo, caminho: CAM, idadeTexto: 'há 2 h',
  responsavel: null, solicitante: PESSOAS.LIA, ...extra,
});
// Fora da ordem do fluxo de propósito; um estado desconhecido no meio.
const ITENS = [
  ped(1, 'resolvido'), ped(2, 'fila', { posicao: 2 }), ped(3, 'aguardando', { statusRotulo: 'Aguardando você' }), ped(4, 'xyz'),
  ped(5, 'cancelado'), ped(6, 'aprovacao'), ped(7, 'fila', { posicao: 5 }), ped(8, 'atendimento', { responsavel: PESSOAS.BRUNA }),
  ped(9, 'triagem'), ped(10, 'encerrado'),
];

function servicoListas() {
  const r = { listas: {} };
  const rotas = {
    'GET /api/pedidos': (args) => {
      const u = new URL('http://x' + args.path);
      const v = r.listas[`${u.searchParams.get('escopo')}:${u.searchParams.get('aba')}`];
      return typeof v === 'function' ? v(args) : v ?? { itens: [], total: 0 };
    },
    'GET /api/inicio': inicioPortal(),
  };
  return { r, rotas };
}

async function abrirLista(me, hash, listas, extra = {}) {
  const s = servicoListas();
  Object.assign(s.r.listas, listas);
  const p = await abrirApp(nav, { me, rotas: s.rotas, hash, movimentoReduzido: true, ...extra });
  await esperarAte(p, () => !!document.querySelector('#view [data-lista]') || !!document.querySelector('#view .erro-tela'));
  p.servico = s.r;
  return p;
}

const leitura = (p) => p.evaluate(() => {
  const v = document.getElementById('view');
  return {
    abas: [...v.querySelectorAll('.tabs .tab')].map((b) => [b.dataset.aba, b.textContent, b.getAttribute('aria-pressed')]),
    contagem: v.querySelector('.toolbar-count')?.textContent ?? null,
    topo: document.querySelector('.top-contagem')?.textContent ?? null,
    titulo: document.querySelector('.top-titulo').textContent,
    nota: v.querySelector('.lista-nota')?.innerHTML ?? null,
    grupos: [...v.querySelectorAll('.lista-grupo')].map((g) => [g.dataset.grupo, g.querySelector('.gh-label').textContent, g.querySelector('.gh-count').textContent,
      g.querySelector('.gh-dica').textContent, [...g.querySelectorAll('.pedido-linha')].map((l) => l.dataset.row)]),
    vazio: v.querySelector('.vazio p')?.textContent ?? null,
    projetos: v.getAttribute('data-vd-projects'),
  };
});
// Só as listas da tela: a pré-carga do menu pode pedir a outra lista a qualquer hora.
const listasPedidas = (p, tipo) => pedidosApi(p).filter((x) => x.startsWith(`GET /api/pedidos?escopo=${tipo}&`));

test('grupos na ordem do fluxo, rótulos por tela, contagem e estado desconhecido fora dos grupos', async () => {
  const CASOS = [
    ['meus', ME.solicitante, '#/meus', 'Meus pedidos', 'Aguardando você'],
    ['setor', ME.gestor, '#/setor', 'Pedidos do setor', 'Aguardando solicitante'],
  ];
  for (const [tipo, me, hash, titulo, aguardando] of CASOS) {
    const p = await abrirLista(me, hash, { [`${tipo}:abertos`]: { itens: ITENS, total: 212 } });
    const r = await leitura(p);
    assert.equal(r.titulo, titulo);
    assert.equal(r.projetos, 'true');
    assert.deepEqual([r.contagem, r.topo], ['212 pedidos', '212'], tipo);
    assert.deepEqual(r.grupos, [
      ['aguardando', aguardando, '1', 'prazo pausado', ['PED-3']],
      ['aprovacao', 'Em aprovação', '1', 'gestor do setor', ['PED-6']],
      ['triagem', 'Em triagem', '1', 'o prazo começa', ['PED-9']],
      ['fila', 'Na fila', '2', 'posição visível', ['PED-2', 'PED-7']],
      ['atendimento', 'Em atendimento', '1', 'responsável visível', ['PED-8']],
      ['resolvido', 'Resolvido', '1', 'fecha em 5 dias', ['PED-1']],
      ['encerrado', 'Encerrado', '1', 'pode reabrir', ['PED-10']],
      ['cancelado', 'Cancelado', '1', 'com motivo', ['PED-5']],
    ], tipo);
    // As linhas são as de MarlunePedido: posição, responsável.
    assert.deepEqual(await p.evaluate(() => ['PED-2', 'PED-8', 'PED-3'].map((n) => document.querySelector(`[data-row="${n}"] .pl-info`).textContent)),
      ['2º na fila', 'com Bruna', 'aguardando você']);
    assert.deepEqual(listasPedidas(p, tipo), [`GET /api/pedidos?escopo=${tipo}&aba=abertos&pageSize=200`]);
    await p.click('#view [data-open="PED-2"]');
    await esperarAte(p, () => location.hash === '#/p/PED-2');
    assert.deepEqual(p.erros, []);
    await p.contexto.close();
  }
});

test('abas: fora da lista vale "abertos"; trocar de aba pede a outra lista e volta do cache', async () => {
  const ABAS = [
    ['#/meus?aba=xyz', ME.solicitante, 'meus', [['abertos', 'Abertos', 'true'], ['resolvidos', 'Resolvidos', 'false'], ['todos', 'Todos', 'false']]],
    ['#/setor?aba=resolvidos', ME.gestor, 'setor', [['abertos', 'Abertos', 'true'], ['todos', 'Todos', 'false']]],
  ];
  for (const [hash, me, tipo, abas] of ABAS) {
    const p = await abrirLista(me, hash, { [`${tipo}:abertos`]: { itens: [ped(1, 'fila')], total: 1 } });
    assert.deepEqual((await leitura(p)).abas, abas, hash);
    assert.deepEqual(listasPedidas(p, tipo), [`GET /api/pedidos?escopo=${tipo}&aba=abertos&pageSize=200`], hash);
    await p.contexto.close();
  }

  const p = await abrirLista(ME.solicitante, '#/meus', {
    'meus:abertos': { itens: [ped(1, 'fila')], total: 1 },
    'meus:resolvidos': { itens: [ped(2, 'resolvido'), ped(3, 'encerrado')], total: 2 },
  });
  const historico = await p.evaluate(() => history.length);
  p.chamadas.length = 0;
  await p.click('#view [data-aba="resolvidos"]');
  await esperarAte(p, () => !!document.querySelector('#view [data-grupo="encerrado"]'));
  assert.equal(await p.evaluate(() => location.hash), '#/meus?aba=resolvidos');
  assert.equal(await p.evaluate(() => history.length), historico, 'sem entrada nova no histórico');
  assert.deepEqual(listasPedidas(p, 'meus'), ['GET /api/pedidos?escopo=meus&aba=resolvidos&pageSize=200']);
  assert.deepEqual((await leitura(p)).abas.map((a) => a[2]), ['false', 'true', 'false']);

  // De volta a "Abertos": desenha na hora do cache (sem esqueleto) e, já passada
  // a validade curta (aqui por uma escrita em outro lugar), confere por trás.
  p.servico.listas['meus:abertos'] = { itens: [ped(1, 'fila'), ped(4, 'triagem')], total: 2 };
  await p.evaluate(() => Marlune.invalidar({ caminho: '/api/pedidos/PED-99/seguir', metodo: 'POST' }));
  await p.evaluate(() => { window.__esqueleto = false; new MutationObserver(() => { if (document.querySelector('#view [aria-busy="true"]')) window.__esqueleto = true; }).observe(document.getElementById('view'), { childList: true, subtree: true }); });
  p.chamadas.length = 0;

  await p.click('#view [data-aba="abertos"]');
  assert.ok(await p.evaluate(() => !!document.querySelector('#view [data-row="PED-1"]')), 'desenhou do cache');
  await esperarAte(p, () => !!document.querySelector('#view [data-row="PED-4"]'));
  assert.equal(await p.evaluate(() => window.__esqueleto), false);
  // #/meus e #/meus?aba=abertos são a mesma entrada do cache.
  assert.deepEqual(await p.evaluate(() => [Marlune.views.meus.chaveCache({}), Marlune.views.meus.chaveCache({ aba: 'abertos' }), Marlune.views.setor.chaveCache({ aba: 'resolvidos' })]),
    ['abertos', 'abertos', 'abertos']);
  await p.contexto.close();
});

test('notas por pessoa e lista vazia', async () => {
  const NOTAS = [
    ['gestor no setor', ME.gestor, '#/setor', {}, 'Como gestor do Operações, você vê os pedidos de todo o setor. Cada pessoa vê só os próprios.'],
    ['setor sem nome de setor', { ...ME.gestor, pessoa: { ...ME.gestor.pessoa, setorNome: undefined } }, '#/setor', {},
      'Como gestor do setor, você vê os pedidos de todo o setor. Cada pessoa vê só os próprios.'],
    ['equipe, build de depuração', ME.atendente, '#/meus', {},
      'Pedidos que você mesmo abriu. Troque a visão em <b>Ver como</b> para enxergar a Marlune como quem pede.'],
    ['equipe, build de produção', ME.admin, '#/meus', { debug: false }, 'Pedidos que você mesmo abriu.'],
    ['quem pede: sem nota', ME.solicitante, '#/meus', {}, null],
  ];
  for (const [nome, me, hash, extra, nota] of NOTAS) {
    const p = await abrirLista(me, hash, {}, extra);
    const r = await leitura(p);
    assert.equal(r.nota, nota, nome);
    assert.deepEqual([r.vazio, r.grupos, r.contagem], ['Nenhum pedido aqui.', [], '0 pedidos'], nome);
    await p.contexto.close();
  }
});

test('esqueleto com abas de verdade; falha mostra o erro; recarga que falha mantém a lista; texto com marcação escapado', async () => {
  const p = await abrirLista(ME.solicitante, '#/meus', {
    'meus:abertos': { itens: [ped(1, 'fila', { titulo: '<img src=x onerror="window.__xss=1">', caminho: { nomeCompleto: '<b>x</b>' } })], total: 1 },
    'meus:todos': () => new Promise(() => {}),
    'meus:resolvidos': { bruto: true, ...falha(500, 'ERRO', 'O serviço teve um problema.') },
  });
  assert.deepEqual(await p.evaluate(() => [document.querySelectorAll('#view img, #view .pl-caminho b').length, window.__xss || 0,
    document.querySelector('#view .pl-titulo').textContent]), [0, 0, '<img src=x onerror="window.__xss=1">']);

  // Resposta que não chega: esqueleto com as abas já utilizáveis.
  await p.click('#view [data-aba="todos"]');
  await esperarAte(p, () => !!document.querySelector('#view [aria-busy="true"] .esq-linha'));
  assert.deepEqual(await p.evaluate(() => [document.querySelectorAll('#view .esq-linha').length,
    [...document.querySelectorAll('#view .tab')].map((t) => t.getAttribute('aria-pressed'))]), [6, ['false', 'false', 'true']]);

  await p.click('#view [data-aba="resolvidos"]');
  await esperarAte(p, () => !!document.querySelector('#view .erro-tela'));
  assert.equal(await p.locator('#view .erro-tela p').textContent(), 'O serviço teve um problema.');

  // Recarga em segundo plano que falha: a lista fica.
  p.servico.listas['meus:abertos'] = { itens: [ped(1, 'fila')], total: 1 };
  await p.evaluate(() => Marlune.ir('meus'));
  await esperarAte(p, () => !!document.querySelector('#view [data-row="PED-1"]'));
  p.servico.listas['meus:abertos'] = { bruto: true, ...falha(503, 'FORA', 'Fora do ar.') };
  await p.evaluate(() => Marlune.recarregar({ forcar: true }));
  assert.equal(await p.locator('#view [data-row="PED-1"]').count(), 1);
  assert.equal(await p.locator('#view .erro-tela').count(), 0);
  await p.contexto.close();
});

test('axe nas listas, nos dois temas', async () => {
  const axe = await fs.readFile(path.join(RAIZ, 'node_modules/axe-core/axe.min.js'), 'utf8');
  for (const esquema of ['dark', 'light']) {
    for (const [me, hash, tipo] of [[ME.solicitante, '#/meus', 'meus'], [ME.gestor, '#/setor', 'setor']]) {
      const p = await abrirLista(me, hash, { [`${tipo}:abertos`]: { itens: ITENS, total: ITENS.length } }, { esquema, altura: 1200 });
      if (process.env.MARLUNE_CAPTURAS) await p.screenshot({ path: `${process.env.MARLUNE_CAPTURAS}/${tipo}-${esquema}.png`, fullPage: true });
      await p.evaluate(axe);
      const v = await p.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
      const graves = v.violations.filter((x) => x.impact === 'serious' || x.impact === 'critical').map((x) => `${x.id}: ${x.nodes.map((n) => n.target.join(' ')).join(', ')}`);
      assert.deepEqual(graves, [], `${tipo} ${esquema}`);
      await p.contexto.close();
    }
  }
});
