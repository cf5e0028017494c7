// Painel: período na rota e na barra do topo, leitura compartilhada com o
// Início, contadores e suas formas curtas, leituras, SLA por caminho e setor.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { abrirApp, pedidosApi, ME, falha } from './apoio-nucleo.mjs';
import { inicioEquipe, painelMes } from './apoio/inicio-dados.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

const XSS = '<img src=x onerror="window.__xss=1">';
const ROTULOS = { mes: 'no mês', semana: 'na semana', '30d': 'em 30 dias' };

// Resposta de /api/painel como dadosPainel do serviço de desenvolvimento.
function painel(chave = 'mes', extra = {}) {
  const base = painelMes();
  return {
    ...base,
    periodo: { chave, rotulo: ROTULOS[chave] ?? chave },
    kpis: { ...base.kpis, abertosNoMes: 38, abertosNaSemana: 12, deltaSlaPts: -1, solucaoMedianaHorasUteis: 6.4, primeiraRespostaMedianaMin: 348 },
    insights: [
      { texto: '2 pedidos estão com o prazo estourado.', icone: 'ph-clock', tom: 'alerta' },
      { texto: 'Infraestrutura › Rede está no limite de WIP (3/3).', icone: 'ph-gauge', tom: 'alerta', caminho: 'infra-rede' },
      { texto: 'PED-1046 está sem dono há 1,4 dia útil.', icone: 'ph-user', tom: 'info', numero: 'PED-1046' },
    ],
    slaPorCaminho: [
      { slug: 'dados-bi', caminho: 'Dados › BI', cor: '#4fbf86', time: 'DADOS', pedidos: 12, pct: 92 },
      { slug: 'infra-rede', caminho: 'Infraestrutura › Rede', cor: '#e39a4f', time: 'INFRA', pedidos: 1, pct: 90 },
    ],
    slaPorSetor: [
      { setor: 'Financeiro', pedidos: 9, pct: 89 }, { setor: 'Operações', pedidos: 1, pct: 104 }, { setor: 'Sem setor', pedidos: 2, pct: null },
    ],
    ...extra,
  };
}

async function abrirPainel(hash = '#/painel', extra = {}, resposta = null) {
  const r = { painel: resposta ?? ((args) => painel(new URL('http://x' + args.path).searchParams.get('periodo'))) };
  const rotas = {
    'GET /api/painel': (args) => (typeof r.painel === 'function' ? r.painel(args) : r.painel),
    'GET /api/inicio': inicioEquipe(),
  };
  const p = await abrirApp(nav, { me: ME.admin, rotas, hash, movimentoReduzido: true, ...extra });
  if (hash.startsWith('#/painel')) await esperarAte(p, () => !!document.querySelector('#view .painel:not([aria-busy])') || !!document.querySelector('#view .erro-tela'));
  p.servico = r;
  return p;
}

const leitura = (p) => p.evaluate(() => {
  const v = document.getElementById('view');
  return {
    pressionado: [...document.querySelectorAll('#topLeading [data-act="periodo"]')].filter((b) => b.getAttribute('aria-pressed') === 'true').map((b) => b.textContent),
    grupo: document.querySelector('#topLeading [role="group"]')?.getAttribute('aria-label') ?? null,
    kpis: [...v.querySelectorAll('.pai-kpis .kpi')].map((k) => [k.querySelector('.kpi-topo span').textContent, k.querySelector('.kpi-valor').textContent, k.querySelector('.kpi-escopo').textContent]),
    sla: v.querySelector('#graf-sla')?.textContent ?? null,
    primeira: v.querySelector('[data-grafico="sla"] .graf-legenda li:last-child')?.textContent ?? null,
    donut: v.querySelector('[data-grafico="status"] .graf-sub')?.textContent ?? null,
  };
});
const painelPedidos = (p) => pedidosApi(p).filter((x) => x.startsWith('GET /api/painel'));

test('período: rota fora da tabela é o mês; trocar no topo muda a rota no lugar; mês sem parâmetro', async () => {
  const p = await abrirPainel('#/painel?periodo=ano');
  let r = await leitura(p);
  assert.deepEqual([r.grupo, r.pressionado, r.sla, r.donut], ['Período', ['Mês'], 'SLA do mês', '40 pedidos no mês']);
  assert.deepEqual(painelPedidos(p), ['GET /api/painel?periodo=mes']);
  const historico = await p.evaluate(() => history.length);

  await p.click('#topLeading [data-id="30d"]');
  await esperarAte(p, () => document.querySelector('#graf-sla')?.textContent === 'SLA em 30 dias');
  r = await leitura(p);
  assert.deepEqual([await p.evaluate(() => location.hash), r.pressionado, r.donut, r.kpis[0][0]],
    ['#/painel?periodo=30d', ['30 dias'], '40 pedidos em 30 dias', 'Abertos em 30 dias']);
  assert.equal(await p.evaluate(() => document.activeElement?.dataset.id), '30d', 'o foco fica no período escolhido');

  await p.click('#topLeading [data-id="semana"]');
  await esperarAte(p, () => document.querySelector('#graf-sla')?.textContent === 'SLA da semana');
  assert.equal(await p.evaluate(() => location.hash), '#/painel?periodo=semana');

  // Mês tira o parâmetro e volta do cache: #/painel?periodo=ano, #/painel e ?periodo=mes são uma entrada.
  await p.click('#topLeading [data-id="mes"]');
  await esperarAte(p, () => document.querySelector('#graf-sla')?.textContent === 'SLA do mês');
  assert.equal(await p.evaluate(() => location.hash), '#/painel');
  assert.equal(await p.evaluate(() => history.length), historico, 'sem entrada nova no histórico');
  assert.deepEqual(painelPedidos(p), ['GET /api/painel?periodo=mes', 'GET /api/painel?periodo=30d', 'GET /api/painel?periodo=semana']);
  assert.deepEqual(await p.evaluate(() => ['', 'mes', 'ano', 'semana', '30d'].map((x) => Marlune.views.painel.chaveCache(x ? { periodo: x } : {}))),
    ['mes', 'mes', 'mes', 'semana', '30d']);
  assert.deepEqual(p.erros, []);
  await p.contexto.close();
});

test('o mês do Painel é a leitura que o Início já fez', async () => {
  const p = await abrirPainel('#/inicio');
  await esperarAte(p, () => document.querySelectorAll('#view .ini-graficos .graf').length === 3);
  await p.click('#view [data-go="painel"]');
  await esperarAte(p, () => !!document.querySelector('#view .painel:not([aria-busy])'));
  assert.deepEqual(painelPedidos(p), ['GET /api/painel?periodo=mes']);
  await p.contexto.close();
});

test('o mês que veio com /api/me na entrada também serve ao Painel', async () => {
  const me = { ...ME.admin, contadores: { meus: 0, fila: 3 }, inicio: inicioEquipe(), painel: painel('mes') };
  const p = await abrirPainel('#/inicio', { respostas: { auth_status: { logado: true, pessoa: ME.admin.pessoa, me } } });
  await esperarAte(p, () => document.querySelectorAll('#view .ini-graficos .graf').length === 3);
  await p.click('#view [data-go="painel"]');
  await esperarAte(p, () => !!document.querySelector('#view .painel:not([aria-busy])'));
  assert.deepEqual(painelPedidos(p), []);
  assert.equal((await leitura(p)).kpis[0][0], 'Abertos no mês');
  await p.contexto.close();
});

test('contadores: formas curtas, linha da meta com variação e escopo por período', async () => {
  const p = await abrirPainel();
  assert.deepEqual((await leitura(p)).kpis, [
    ['Abertos no mês', '38', '12 esta semana'],
    ['SLA cumprido', '86%', 'meta 90% · ▼ 1 pt'],
    ['1ª resposta', '5,8 h', 'mediana, horas úteis'],
    ['Solução', '6,4 h', 'mediana, horas úteis'],
    ['Sem dono > 1 dia útil', '1', 'meta: nenhum'],
  ]);
  // Variações pelo render da tela, com a resposta trocada.
  const CASOS = [
    ['1ª resposta abaixo de uma hora', 'mes', { primeiraRespostaMedianaMin: 38 }, { primeira: '38 min', legenda: '1ª resposta 38 min' }],
    ['1ª resposta em horas', 'mes', { primeiraRespostaMedianaMin: 348 }, { primeira: '5,8 h', legenda: '1ª resposta 5,8 h' }],
    ['sem medianas', 'mes', { primeiraRespostaMedianaMin: null, solucaoMedianaHorasUteis: null, slaCumpridoPct: null }, { primeira: '—', legenda: '1ª resposta —', solucao: '—', cumprido: '—' }],
    ['variação zero', 'mes', { deltaSlaPts: 0 }, { meta: 'meta 90% · = 0 pts' }],
    ['sem variação, meta 0 vale 90', 'mes', { deltaSlaPts: null, metaSla: 0 }, { meta: 'meta 90%' }],
    ['alta de 3 com meta 95', 'mes', { deltaSlaPts: 3, metaSla: 95 }, { meta: 'meta 95% · ▲ 3 pts' }],
    ['semana mostra o mês', 'semana', {}, { abertos: ['Abertos na semana', '38 no mês'] }],
    ['30 dias mostra a semana', '30d', {}, { abertos: ['Abertos em 30 dias', '12 esta semana'] }],
  ];
  for (const [nome, chave, kpis, espera] of CASOS) {
    const d = painel(chave);
    d.kpis = { ...d.kpis, ...kpis };
    const r = await p.evaluate((dados) => {
      const t = document.createElement('template');
      t.innerHTML = Marlune.views.painel.render(dados, Marlune.state);
      const k = [...t.content.querySelectorAll('.pai-kpis .kpi')];
      const txt = (i, s) => k[i].querySelector(s).textContent;
      return { primeira: txt(2, '.kpi-valor'), legenda: t.content.querySelector('[data-grafico="sla"] .graf-legenda li:last-child').textContent,
        solucao: txt(3, '.kpi-valor'), cumprido: txt(1, '.kpi-valor'), meta: txt(1, '.kpi-escopo'), abertos: [txt(0, '.kpi-topo span'), txt(0, '.kpi-escopo')] };
    }, d);
    for (const [campo, valor] of Object.entries(espera)) assert.deepEqual(r[campo], valor, `${nome}: ${campo}`);
  }
  await p.contexto.close();
});

test('SLA por caminho e setor: contagem, barra neutra e número em alerta abaixo da meta; leituras e nota', async () => {
  const p = await abrirPainel();
  const r = await p.evaluate(() => {
    const v = document.getElementById('view');
    const cor = (el) => getComputedStyle(el).color;
    const aviso = getComputedStyle(document.documentElement).getPropertyValue('--state-warning-fg').trim();
    const amostra = document.createElement('span');
    amostra.style.color = aviso;
    document.body.appendChild(amostra);
    const corAviso = getComputedStyle(amostra).color;
    const linha = (el) => ({
      nome: el.querySelector('.pai-item-nome').textContent, meta: el.querySelector('.pai-item-meta').textContent,
      largura: el.querySelector('.pai-preenche').style.width, pct: el.querySelector('.pai-pct').textContent,
      alerta: cor(el.querySelector('.pai-pct')) === corAviso, barraAlerta: getComputedStyle(el.querySelector('.pai-preenche')).backgroundColor === corAviso,
    });
    return {
      caminhos: [...v.querySelectorAll('.pai-bloco[aria-labelledby="pai-caminhos"] .pai-item')].map((b) => ({ ...linha(b), alvo: [b.dataset.go, b.dataset.aba, b.dataset.cam] })),
      setores: [...v.querySelectorAll('.pai-bloco[aria-labelledby="pai-setores"] .pai-item')].map(linha),
      leituras: [...v.querySelectorAll('.pai-leitura')].map((l) => [l.tagName, l.dataset.open ?? l.dataset.cam ?? null, l.dataset.tom, !!l.querySelector('.pai-seta')]),
      cabecalhos: [...v.querySelectorAll('.pai-bloco-cab')].map((c) => c.textContent),
      rodape: v.querySelector('.pai-rodape').textContent,
    };
  });
  assert.deepEqual(r.caminhos, [
    { nome: 'Dados › BI', meta: '12 pedidos · DADOS', largura: '92%', pct: '92%', alerta: false, barraAlerta: false, alvo: ['fila', 'caminho', 'dados-bi'] },
    { nome: 'Infraestrutura › Rede', meta: '1 pedido · INFRA', largura: '90%', pct: '90%', alerta: false, barraAlerta: false, alvo: ['fila', 'caminho', 'infra-rede'] },
  ]);
  assert.deepEqual(r.setores, [
    { nome: 'Financeiro', meta: '9 pedidos', largura: '89%', pct: '89%', alerta: true, barraAlerta: false },
    { nome: 'Operações', meta: '1 pedido', largura: '100%', pct: '104%', alerta: false, barraAlerta: false },
    { nome: 'Sem setor', meta: '2 pedidos', largura: '0%', pct: '—', alerta: true, barraAlerta: false },
  ]);
  assert.deepEqual(r.leituras, [['DIV', null, 'alerta', false], ['BUTTON', 'infra-rede', 'alerta', true], ['BUTTON', 'PED-1046', 'neutro', true]]);
  assert.deepEqual(r.cabecalhos, ['Leituraso que os números dizem', 'SLA por caminhoúltimos 30 dias', 'SLA por setorquem pede · pedidos no mês']);
  assert.equal(r.rodape, 'Base: eventos_pedido (só inserção). Abaixo de 90%, só o número muda de cor; a barra continua neutra.');

  await p.click('#view [data-cam="dados-bi"]');
  await esperarAte(p, () => location.hash === '#/fila?aba=caminho&caminho=dados-bi');
  await p.contexto.close();

  // Sem leituras, caminhos e setores: blocos vazios; texto com marcação escapado.
  const q = await abrirPainel();
  q.servico.painel = painel('mes', { insights: undefined, slaPorCaminho: [], slaPorSetor: null, periodo: { chave: 'trimestre', rotulo: XSS } });
  await q.evaluate(() => { Marlune.invalidar({ caminho: '/api/pedidos/PED-1/seguir', metodo: 'POST' }); return Marlune.recarregar({ forcar: true }); });
  await esperarAte(q, () => !!document.querySelector('#view .pai-vazio'));
  assert.deepEqual(await q.evaluate(() => [[...document.querySelectorAll('#view .pai-vazio')].map((x) => x.textContent),
    document.querySelectorAll('#view .pai-leitura').length, document.querySelector('#graf-sla').textContent,
    document.querySelectorAll('#view img').length, window.__xss || 0]),
  [['Nenhum pedido resolvido nos últimos 30 dias.', 'Nenhum pedido resolvido no mês.'], 0, 'SLA', 0, 0]);
  await q.contexto.close();
});

test('falha na leitura mostra o erro; recarga que falha mantém o painel', async () => {
  const p = await abrirPainel();
  p.servico.painel = { bruto: true, ...falha(503, 'FORA', 'Fora do ar.') };
  await p.evaluate(() => Marlune.invalidar({ caminho: '/api/pedidos/PED-1/seguir', metodo: 'POST' }));
  await p.evaluate(() => Marlune.recarregar({ forcar: true }));
  assert.equal(await p.locator('#view .pai-kpis').count(), 1);
  assert.equal(await p.locator('#view .erro-tela').count(), 0);
  await p.contexto.close();

  const q = await abrirPainel('#/painel', {}, { bruto: true, ...falha(403, 'PROIBIDO', 'O painel é só para quem atende.') });
  assert.equal(await q.locator('#view .erro-tela p').textContent(), 'O painel é só para quem atende.');
  await q.contexto.close();
});
