// Início: geometria dos gráficos, as duas faces, a leitura dos gráficos em
// paralelo, as ações pelo padrão de escrita, falhas e escape.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { abrirNavegador, esperarAte, adiada } from './apoio/navegador.mjs';
import { RAIZ } from './apoio/servidor.mjs';
import { abrirApp, pedidosApi, ME, falha } from './apoio-nucleo.mjs';
import { inicioEquipe, inicioPortal, painelMes } from './apoio/inicio-dados.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

const XSS = '<img src=x onerror="window.__xss=1">';

// Serviço falso cujas respostas o teste troca no meio.
function servicoInicio(inicial) {
  const r = { inicio: inicial.inicio, painel: inicial.painel, escrita: {} };
  const rotas = {
    'GET /api/inicio': () => (typeof r.inicio === 'function' ? r.inicio() : r.inicio),
    'GET /api/painel': () => (typeof r.painel === 'function' ? r.painel() : r.painel),
  };
  for (const acao of ['triagem/aceitar', 'triagem/redirecionar', 'aprovacao', 'confirmar', 'reabrir']) {
    rotas[`POST /api/pedidos/PED-1068/${acao}`] = (args) => (r.escrita[acao] ? r.escrita[acao](args) : { pedido: { numero: 'PED-1068' } });
    rotas[`POST /api/pedidos/PED-1055/${acao}`] = rotas[`POST /api/pedidos/PED-1068/${acao}`];
  }
  return { r, rotas };
}

async function abrirInicio(me, dados, extra = {}) {
  const s = servicoInicio(dados);
  const p = await abrirApp(nav, { me, rotas: s.rotas, movimentoReduzido: true, ...extra });
  await esperarAte(p, () => !!document.querySelector('#view [data-face]'));
  p.servico = s.r;
  return p;
}

const escritas = (p) => p.chamadas.filter((c) => c.comando === 'api_request' && c.args.method === 'POST').map((c) => [c.args.path, c.args.body]);
const toast = (p) => p.evaluate(() => {
  const t = document.querySelector('#toastRegion .toast');
  return t && [t.querySelector('.toast-msg').textContent, t.querySelector('.toast-icone').classList[1], !!t.querySelector('[data-open]')];
});
const limparToast = (p) => p.evaluate(() => { document.getElementById('toastRegion').innerHTML = ''; });

test('gráficos: barras da semana, linha do SLA e rosca de estados', async () => {
  const p = await abrirApp(nav, { me: ME.atendente, rotas: { 'GET /api/inicio': inicioEquipe('atendente'), 'GET /api/painel': painelMes() } });
  // Desenha um gráfico fora da tela e devolve o que interessa de cada um.
  const desenhar = (qual, dados) => p.evaluate(([q, d]) => {
    const t = document.createElement('template');
    t.innerHTML = Marlune.views.inicio.graficos[q](d);
    const el = t.content;
    const a = (sel, at) => [...el.querySelectorAll(sel)].map((x) => x.getAttribute(at));
    if (q === 'semana') {
      return { alturas: [...el.querySelectorAll('.sem-barra')].map((b) => b.style.height), rotulos: [...el.querySelectorAll('.sem-n')].map((n) => n.textContent),
        hoje: a('.sem-col', 'data-hoje'), dicas: a('.sem-col', 'title'), papel: el.querySelector('.sem-colunas').getAttribute('role'),
        nome: el.querySelector('.sem-colunas').getAttribute('aria-label'), total: el.querySelector('.graf-destaque b').textContent };
    }
    if (q === 'sla') {
      return { linha: a('.sla-linha', 'd'), area: a('.sla-area', 'd'), ponto: [...el.querySelectorAll('.sla-ponto')].map((c) => [c.getAttribute('cx'), c.getAttribute('cy'), c.getAttribute('r')]),
        meta: a('.sla-meta', 'y1'), tracejada: a('.sla-grade', 'stroke-dasharray'), selo: el.querySelector('.sla-selo').textContent,
        legenda: [...el.querySelectorAll('.graf-legenda li')].map((l) => l.textContent), viewBox: el.querySelector('svg').getAttribute('viewBox'),
        aspecto: el.querySelector('svg').getAttribute('preserveAspectRatio'), nome: el.querySelector('svg').getAttribute('aria-label') };
    }
    return { arcos: [...el.querySelectorAll('.donut-arco')].map((c) => [c.dataset.status, c.getAttribute('stroke-dasharray'), c.getAttribute('stroke-dashoffset')]),
      circulos: el.querySelectorAll('circle').length, centro: el.querySelector('.donut-centro b').textContent,
      legenda: [...el.querySelectorAll('.donut-legenda li')].map((l) => [l.querySelector('.leg-rotulo').textContent, l.querySelector('.leg-n').textContent, l.querySelector('.leg-pct').textContent]),
      sub: el.querySelector('.graf-sub').textContent, nome: el.querySelector('svg').getAttribute('aria-label') };
  }, [qual, dados]);

  const dia = (d, n, hoje = false) => ({ dia: d, abertos: n, hoje });
  const SEMANA = [
    ['escala pelo maior dia', { semana: [dia('seg', 3), dia('ter', 0), dia('qua', 6, true), dia('qui', 3)], semanaTotal: 10 },
      { alturas: ['50%', '0%', '100%', '50%'], rotulos: ['3', '', '6', '3'], hoje: [null, null, 'true', null], dicas: ['seg · 3', 'ter · 0', 'qua · 6', 'qui · 3'], total: '10' }],
    ['semana de zeros: sete barras vazias, sem rótulos', { semana: 'seg ter qua qui sex sáb dom'.split(' ').map((d) => dia(d, 0)), semanaTotal: 0 },
      { alturas: Array(7).fill('0%'), rotulos: Array(7).fill(''), hoje: Array(7).fill(null), dicas: 'seg ter qua qui sex sáb dom'.split(' ').map((d) => `${d} · 0`), total: '0' }],
    ['contagens inválidas valem zero', { semana: [dia('seg', null), dia('ter', 'x'), dia('qua', -2), dia('qui', 4)] },
      { alturas: ['0%', '0%', '0%', '100%'], rotulos: ['', '', '', '4'], hoje: [null, null, null, null], dicas: ['seg · 0', 'ter · 0', 'qua · 0', 'qui · 4'], total: '0' }],
  ];
  for (const [nome, dados, esperado] of SEMANA) {
    const r = await desenhar('semana', dados);
    assert.deepEqual({ alturas: r.alturas, rotulos: r.rotulos, hoje: r.hoje, dicas: r.dicas, total: r.total }, esperado, nome);
    assert.deepEqual([r.papel, r.nome], ['img', 'Pedidos abertos por dia da semana'], nome);
  }

  const serie = (...v) => v.map((pct) => ({ pct }));
  const SLA = [
    ['semanas iniciais nulas: começa no x da primeira conhecida; nulo repete a última',
      { slaSerie: serie(null, null, 80, null, 100), kpis: { metaSla: 95, slaCumpridoPct: 100, primeiraRespostaMedianaMin: 42 } },
      { linha: ['M150.0 36.8 L223.0 36.8 L296.0 22.0'], area: ['M150.0 36.8 L223.0 36.8 L296.0 22.0 L296.0 96.0 L150.0 96.0 Z'],
        ponto: [['296.0', '22.0', '2.5']], meta: ['25.7'], selo: '100% · meta 95%', legenda: ['Cumprido 100%', 'Meta', '1ª resposta 42 min'] }],
    ['oito semanas, meta ausente vale 90',
      { slaSerie: serie(0, 50, 50, 50, 50, 50, 50, 90), kpis: { slaCumpridoPct: 86.4 } },
      { linha: ['M4.0 96.0 L45.7 59.0 L87.4 59.0 L129.1 59.0 L170.9 59.0 L212.6 59.0 L254.3 59.0 L296.0 29.4'],
        area: ['M4.0 96.0 L45.7 59.0 L87.4 59.0 L129.1 59.0 L170.9 59.0 L212.6 59.0 L254.3 59.0 L296.0 29.4 L296.0 96.0 L4.0 96.0 Z'],
        ponto: [['296.0', '29.4', '2.5']], meta: ['29.4'], selo: '86% · meta 90%', legenda: ['Cumprido 86%', 'Meta', '1ª resposta —'] }],
    ['uma semana só fica no meio', { slaSerie: serie(70), kpis: { metaSla: 0, slaCumpridoPct: null } },
      { linha: ['M150.0 44.2'], area: ['M150.0 44.2 L150.0 96.0 L150.0 96.0 Z'], ponto: [['150.0', '44.2', '2.5']], meta: ['29.4'],
        selo: 'sem resolvidos · meta 90%', legenda: ['Cumprido —', 'Meta', '1ª resposta —'] }],
    ['nenhum valor conhecido: só a meta', { slaSerie: serie(null, null, null), kpis: { metaSla: 80 } },
      { linha: [], area: [], ponto: [], meta: ['36.8'], selo: 'sem resolvidos · meta 80%', legenda: ['Cumprido —', 'Meta', '1ª resposta —'] }],
    ['sem série nem kpis', {}, { linha: [], area: [], ponto: [], meta: ['29.4'], selo: 'sem resolvidos · meta 90%', legenda: ['Cumprido —', 'Meta', '1ª resposta —'] }],
  ];
  for (const [nome, dados, esperado] of SLA) {
    const r = await desenhar('sla', dados);
    assert.deepEqual({ linha: r.linha, area: r.area, ponto: r.ponto, meta: r.meta, selo: r.selo, legenda: r.legenda }, esperado, nome);
    assert.deepEqual([r.viewBox, r.aspecto, r.nome, r.tracejada], ['0 0 300 104', 'none', 'SLA cumprido nas últimas semanas', [null, '2 4']], nome);
  }

  const ROTULOS = ['Em triagem', 'Na fila', 'Em atendimento', 'Aguardando solicitante', 'Resolvido'];
  const ESTADOS = [
    ['contagens do mês', { statusAtual: { triagem: 1, fila: 1, atendimento: 2, aguardando: 0, resolvidosNoPeriodo: 4 } },
      { arcos: [['triagem', '39.27 274.89', '0.00'], ['fila', '39.27 274.89', '-39.27'], ['atendimento', '78.54 235.62', '-78.54'], ['resolvido', '157.08 157.08', '-157.08']],
        circulos: 5, centro: '50%', sub: '8 pedidos no mês',
        legenda: [['1', '13%'], ['1', '13%'], ['2', '25%'], ['0', '0%'], ['4', '50%']] }],
    ['tudo zero: só o trilho, legenda em 0', { statusAtual: { triagem: 0, fila: 0, atendimento: 0, aguardando: 0, resolvidosNoPeriodo: 0 } },
      { arcos: [], circulos: 1, centro: '0%', sub: '0 pedidos no mês', legenda: Array(5).fill(['0', '0%']) }],
    ['contagens ausentes valem zero', { statusAtual: { fila: 3 } },
      { arcos: [['fila', '314.16 0.00', '0.00']], circulos: 2, centro: '0%', sub: '3 pedidos no mês', legenda: [['0', '0%'], ['3', '100%'], ['0', '0%'], ['0', '0%'], ['0', '0%']] }],
  ];
  for (const [nome, dados, esperado] of ESTADOS) {
    const r = await desenhar('status', dados);
    assert.deepEqual({ arcos: r.arcos, circulos: r.circulos, centro: r.centro, sub: r.sub, legenda: r.legenda.map((l) => l.slice(1)) }, esperado, nome);
    assert.deepEqual(r.legenda.map((l) => l[0]), ROTULOS, nome);
    assert.equal(r.nome, 'Distribuição por status');
  }
  await p.contexto.close();
});

test('console: cabeçalho, próximo da triagem por papel, contadores, topo da fila, feed e carga', async () => {
  const leitura = async (p) => p.evaluate(() => {
    const v = document.getElementById('view');
    const t = (sel) => v.querySelector(sel)?.textContent.replace(/\s+/g, ' ').trim() ?? null;
    const todos = (sel, fn) => [...v.querySelectorAll(sel)].map(fn);
    return {
      data: [v.querySelector('.ini-data').getAttribute('datetime'), t('.ini-data')], saudacao: t('.ini-saudacao'),
      chip: [t('.ini-chip'), v.querySelector('.ini-chip').dataset.go, v.querySelector('.ini-chip').dataset.aba, t('.ini-chip em')],
      atalhos: todos('[aria-label="Atalhos"] .btn', (b) => [b.textContent, b.classList.contains('btn-primario'), b.dataset.go || b.dataset.act]),
      proximo: [t('.ini-proximo .ini-proximo-titulo'), t('.ini-proximo-linha')],
      botoes: todos('.ini-proximo .btn', (b) => [b.textContent, b.classList.contains('btn-primario'), b.dataset.act || 'open:' + b.dataset.open]),
      kpis: todos('[aria-label="Resumo"] .kpi', (k) => [k.querySelector('.ph').classList[1], k.querySelector('.kpi-topo span').textContent, k.querySelector('.kpi-valor').textContent, k.querySelector('.kpi-escopo').textContent]),
      topo: todos('.ini-topo-linha', (l) => [l.dataset.row, l.querySelector('.ini-topo-abrir').title, l.querySelector('.ini-topo-l2').textContent, l.querySelector('[data-score]').dataset.score, l.querySelector('.score-total').textContent]),
      feed: todos('.ini-feed-item', (f) => [f.tagName, f.dataset.open || null, f.querySelector('.ini-feed-tipo').textContent, f.querySelector('time').getAttribute('datetime'), f.querySelector('time').textContent, f.querySelector('b').textContent]),
      aguardando: todos('[aria-labelledby="ini-aguardando"] .ini-trilho-item', (b) => [b.dataset.open, b.querySelector('b').textContent, b.querySelector('.ini-trilho-cab span').textContent, b.querySelector('.ini-trilho-pessoa').textContent, !!b.querySelector('.avatar')]),
      carga: todos('.ini-carga-item', (b) => [b.dataset.go, b.dataset.aba, b.dataset.cam, b.querySelector('.ini-carga-barra').style.width, b.querySelector('.ini-carga-n').textContent, b.querySelector('.ini-carga-n').dataset.limite || null]),
      total: t('.ini-carga-total'),
      vazios: todos('.vazio p, .ini-vazio', (e) => e.textContent),
    };
  });

  const p = await abrirInicio(ME.admin, { inicio: inicioEquipe('admin'), painel: painelMes() });
  await esperarAte(p, () => !!document.querySelector('#view .sla-svg'));
  const r = await leitura(p);
  assert.deepEqual(r.data, ['2026-10-08T12:00:00Z', 'quinta-feira, 8 de outubro']);
  assert.equal(r.saudacao, 'Boa tarde, Tereza.');
  assert.deepEqual(r.chip, ['4 na triagem · 17 ativos · 2 com prazo estourado', 'fila', 'triagem', '· 2 com prazo estourado']);
  assert.deepEqual(r.atalhos, [['Console da fila', true, 'fila'], ['Abrir Vandro', false, 'abrir-vandro'], ['Painel', false, 'painel']]);
  assert.deepEqual(r.proximo, ['Relatório de devoluções por região', 'PED-1068 · Financeiro → Dados › BI · score 62 · há 3 h']);
  assert.deepEqual(r.botoes, [['Aceitar', true, 'aceitar'], ['Redirecionar', false, 'redirecionar'], ['Detalhes', false, 'open:PED-1068']]);
  assert.deepEqual(r.kpis, [
    ['ph-tray', 'Ativos', '17', 'triagem, fila, atendimento'], ['ph-circle-dashed', 'Em triagem', '4', 'esperando aceite do time'],
    ['ph-clock', 'Prazo estourado', '2', 'solução acima do SLA'], ['ph-user', 'Sem dono > 1 dia útil', '1', 'meta: nenhum']]);
  assert.deepEqual(r.topo, [
    ['PED-1068', 'Relatório de devoluções por região', 'Financeiro → Dados › BI', 'PED-1068', '62'],
    ['PED-1046', 'Liberar VPN para fornecedor', 'Operações → Infraestrutura › Rede', 'PED-1046', '58'],
    ['PED-1023', 'Acesso ao ERP para nova analista', 'Sem setor → Sistemas › ERP', 'PED-1023', '33']]);
  assert.deepEqual(r.feed, [
    ['BUTTON', 'PED-1023', 'Webhook do Vandro', '2026-10-08T11:52:00Z', 'há 8 min', 'Vandro moveu a task para Em andamento'],
    ['BUTTON', 'PED-1029', 'Mensagem de quem pede', '2026-10-08T11:30:00Z', 'há 30 min', 'Lia Moreira escreveu: segue o anexo com as regiões'],
    ['DIV', null, 'Evento', '2026-10-08T10:00:00Z', 'há 2 h', 'Sincronização noturna concluída']]);
  assert.deepEqual(r.aguardando, [
    ['PED-1029', '1029', '1 dia útil', 'LMLia Moreira · aviso por e-mail', true],
    ['PED-1033', '1033', '4 h', 'Quem pediu · aviso por e-mail', false]]);
  assert.deepEqual(r.carga, [
    ['fila', 'caminho', 'dados-bi', '62.5%', '5/8', null],
    ['fila', 'caminho', 'infra-rede', '100%', '3/3', 'true'],
    ['fila', 'caminho', 'sistemas-erp', '0%', '9/0', null]]);
  assert.equal(r.total, '17 pedidos ativos em 3 caminhos');
  assert.deepEqual(r.vazios, []);

  // Atendente: nada de triagem no próximo item; "Detalhes" vira o principal. Listas vazias com seus textos.
  const vazio = { ...inicioEquipe('atendente'), topoDaFila: { itens: [], scoreMax: 0 }, feed: [], aguardandoSolicitante: [], cargaPorCaminho: [] };
  p.servico.inicio = vazio;
  await p.evaluate(() => Marlune.recarregar({ forcar: true }));
  await esperarAte(p, () => !document.querySelector('#view .ini-topo-linha'));
  const a = await leitura(p);
  assert.deepEqual(a.botoes, [['Detalhes', true, 'open:PED-1068']]);
  assert.deepEqual(a.vazios, ['Fila vazia.', 'Nada aconteceu por aqui ainda.', 'Ninguém devendo resposta.']);
  assert.equal(a.total, '17 pedidos ativos em 0 caminhos');

  // Sem próximo item e com membros faltando: a tela aparece mesmo assim.
  p.servico.inicio = { visao: 'equipe', proximoDaTriagem: null };
  await p.evaluate(() => Marlune.recarregar({ forcar: true }));
  await esperarAte(p, () => document.querySelector('#view .ini-proximo-titulo')?.textContent === 'Triagem vazia');
  assert.equal(await p.locator('#view .ini-proximo-linha').textContent(), 'Tudo que chegou já tem dono.');
  assert.equal(await p.locator('#view .erro-tela').count(), 0);
  assert.deepEqual(p.erros, []);
  await p.contexto.close();
});

test('console: os gráficos chegam depois; leitura que falha dá lugar às leituras em texto', async () => {
  const atraso = adiada();
  const p = await abrirInicio(ME.admin, { inicio: inicioEquipe(), painel: () => atraso.promessa });
  // /api/inicio respondeu e os dois pedidos saíram juntos; os gráficos ainda não vieram.
  const pedidos = pedidosApi(p);
  assert.ok(pedidos.includes('GET /api/inicio') && pedidos.includes('GET /api/painel?periodo=mes'), pedidos.join(', '));
  assert.equal(await p.locator('#view .ini-indicadores .esq-cartao').count(), 3);
  assert.equal(await p.locator('#view .ini-leituras').count(), 0);
  atraso.resolver(painelMes());
  await esperarAte(p, () => document.querySelectorAll('#view .ini-graficos .graf').length === 3);
  assert.equal(await p.locator('#view .esq-cartao').count(), 0);

  // Falha na leitura dos gráficos: as leituras em texto, nunca molduras vazias.
  const q = await abrirInicio(ME.atendente, { inicio: inicioEquipe('atendente'), painel: { bruto: true, ...falha(403, 'PROIBIDO', 'Sem acesso ao painel.') } });
  await esperarAte(q, () => !!document.querySelector('#view .ini-leituras'));
  const leituras = await q.evaluate(() => [...document.querySelectorAll('#view .ini-leitura-btn')].map((b) =>
    [b.dataset.tom, b.querySelector('.ph').classList[1], b.textContent, b.dataset.open || null, b.dataset.cam || null, b.disabled]));
  assert.deepEqual(leituras, [
    ['alerta', 'ph-clock', '2 pedidos estão com o prazo estourado.', null, null, true],
    ['alerta', 'ph-gauge', 'Infraestrutura › Rede está no limite de WIP (3/3).', null, 'infra-rede', false],
    ['neutro', 'ph-user', 'PED-1046 está sem dono há 1,4 dia útil.', 'PED-1046', null, false]]);
  assert.equal(await q.locator('#view .graf, #view .esq-cartao').count(), 0);
  assert.deepEqual(q.erros, []);
  await q.click('#view [data-cam="infra-rede"]');
  await esperarAte(q, () => location.hash === '#/fila?aba=caminho&caminho=infra-rede');

  // Portal: nenhuma leitura de gráficos.
  const r = await abrirInicio(ME.solicitante, { inicio: inicioPortal() });
  assert.ok(!pedidosApi(r).some((x) => x.startsWith('GET /api/painel')));
  await Promise.all([p.contexto.close(), q.contexto.close(), r.contexto.close()]);
});

test('console: "N comigo" leva ao Console filtrado pela pessoa; zero também aparece, sem o número não', async () => {
  const p = await abrirInicio(ME.atendente, { inicio: inicioEquipe('atendente'), painel: null });
  const comigo = () => p.evaluate(() => {
    const a = document.querySelector('#view .ini-comigo');
    return a && [a.textContent.trim(), a.getAttribute('href'), a.dataset.go, a.dataset.responsavel, !!a.closest('.ini-cab')];
  });
  const CASOS = [
    // [comigo na resposta, link (null: não há)]
    [3, ['3 comigo', '#/fila?responsavel=eu', 'fila', 'eu', true]],
    [0, ['0 comigo', '#/fila?responsavel=eu', 'fila', 'eu', true]],
    [1234, ['1.234 comigo', '#/fila?responsavel=eu', 'fila', 'eu', true]],
    [undefined, null],
    ['3', null],
  ];
  for (const [n, esperado] of CASOS) {
    p.servico.inicio = { ...inicioEquipe('atendente'), comigo: n };
    await p.evaluate(() => Marlune.recarregar({ forcar: true }));
    await esperarAte(p, (e) => !!document.querySelector('#view .ini-comigo') === e, esperado !== null);
    assert.deepEqual(await comigo(), esperado, String(n));
  }
  p.servico.inicio = inicioEquipe('atendente');
  await p.evaluate(() => Marlune.recarregar({ forcar: true }));
  await esperarAte(p, () => !!document.querySelector('#view .ini-comigo'));
  await p.click('#view .ini-comigo');
  await esperarAte(p, () => Marlune.state.rota.nome === 'fila');
  assert.deepEqual(await p.evaluate(() => [location.hash, Marlune.state.rota.params]), ['#/fila?responsavel=eu', { responsavel: 'eu' }]);
  assert.ok(pedidosApi(p).some((x) => x.startsWith('GET /api/pedidos?') && x.includes('responsavel=eu')), pedidosApi(p).join(', '));

  // O portal não tem o link, mesmo que o número venha.
  const q = await abrirInicio(ME.solicitante, { inicio: { ...inicioPortal(), comigo: 2 } });
  assert.equal(await q.locator('#view .ini-comigo').count(), 0);
  assert.deepEqual([...p.erros, ...q.erros], []);
  await Promise.all([p.contexto.close(), q.contexto.close()]);
});

test('semear a partir das extras de /api/me', async () => {
  const p = await abrirApp(nav, { me: ME.admin, rotas: { 'GET /api/inicio': inicioEquipe(), 'GET /api/painel': painelMes() } });
  const CASOS = [
    ['equipe com gráficos', { inicio: { visao: 'equipe' }, painel: { semana: [] } }, { inicio: { visao: 'equipe' }, painel: { semana: [] } }],
    ['equipe sem gráficos ainda', { inicio: { visao: 'equipe' } }, { inicio: { visao: 'equipe' }, painel: 'indefinido' }],
    ['equipe com gráficos vazios', { inicio: { visao: 'equipe' }, painel: null }, { inicio: { visao: 'equipe' }, painel: null }],
    ['portal ignora gráficos', { inicio: { visao: 'portal' }, painel: { semana: [] } }, { inicio: { visao: 'portal' }, painel: null }],
  ];
  const r = await p.evaluate((c) => c.map(([, junto]) => {
    const d = Marlune.views.inicio.semear(junto);
    return { inicio: d.inicio, painel: d.painel === undefined ? 'indefinido' : d.painel };
  }), CASOS);
  CASOS.forEach(([nome, , esperado], i) => assert.deepEqual(r[i], esperado, nome));
  await p.contexto.close();
});

test('portal: pendência por tipo, contadores, pedidos abertos, catálogo e avisos', async () => {
  const leitura = (p) => p.evaluate(() => {
    const v = document.getElementById('view');
    const t = (el) => el?.textContent.replace(/\s+/g, ' ').trim() ?? null;
    return {
      chip: v.querySelector('.ini-chip') ? [t(v.querySelector('.ini-chip')), v.querySelector('.ini-chip').dataset.open, v.querySelector('.ini-chip .ph').classList[1]] : null,
      atalhos: [...v.querySelectorAll('[aria-label="Atalhos"] .btn')].map((b) => [t(b), b.classList.contains('btn-primario'), b.dataset.go || b.dataset.act]),
      precisa: [t(v.querySelector('.ini-proximo .ini-eyebrow')), t(v.querySelector('.ini-proximo-titulo')), t(v.querySelector('.ini-proximo-linha'))],
      botoes: [...v.querySelectorAll('.ini-proximo .btn')].map((b) => [t(b), b.classList.contains('btn-primario'), b.dataset.act || 'open:' + b.dataset.open]),
      kpis: [...v.querySelectorAll('[aria-label="Resumo"] .kpi')].map((k) => [k.querySelector('.ph').classList[1], t(k.querySelector('.kpi-topo')), t(k.querySelector('.kpi-valor')), t(k.querySelector('.kpi-escopo'))]),
      meus: [t(v.querySelector('#ini-meus').parentElement.querySelector('.ini-nota')), ...[...v.querySelectorAll('.pedido-linha')].map((l) =>
        [l.dataset.row, t(l.querySelector('.pl-titulo')), t(l.querySelector('.pl-caminho')), t(l.querySelector('.pl-info')), t(l.querySelector('.pl-idade')), l.querySelector('.avatar').getAttribute('aria-label')])],
      tipos: [...v.querySelectorAll('.ini-tipo')].map((b) => [b.dataset.act, b.dataset.tipo, b.querySelector('.ini-tipo-ic .ph').classList[1], t(b.querySelector('.ini-selo')), t(b.querySelector('.ini-tipo-nome'))]),
      avisos: [...v.querySelectorAll('[aria-labelledby="ini-avisos"] .ini-trilho-item')].map((b) => [b.dataset.open, t(b)]),
      vazios: [...v.querySelectorAll('.vazio p, .ini-vazio')].map(t),
    };
  });

  const p = await abrirInicio(ME.gestor, { inicio: inicioPortal() }, { contadores: { meus: 3, setor: 9, aprovacoes: 3, fila: null } });
  const r = await leitura(p);
  assert.deepEqual(r.chip, ['2º na fila · Facilities › Impressoras · 40% do prazo', 'PED-1039', 'ph-printer']);
  assert.deepEqual(r.atalhos, [['Novo pedido', true, 'novo'], ['Meus pedidos', false, 'meus'], ['Aprovações · 3', false, 'aprovacoes']]);
  assert.deepEqual(r.precisa, ['Precisa de você', 'Notebook para o novo coordenador', 'PED-1055 · Carla Souza pediu · há 2 h']);
  assert.deepEqual(r.botoes, [['Aprovar', true, 'aprovar'], ['Negar', false, 'negar'], ['Detalhes', false, 'open:PED-1055']]);
  assert.deepEqual(r.kpis, [
    ['ph-buildings', 'Abertos no setor', '9', 'todo o Operações · você vê tudo'], ['ph-circle', 'Na fila', '3', 'posição atualiza a cada mudança'],
    ['ph-check-circle', 'Resolvidos no mês', '7', '1 confirmado por você'], ['ph-clock', 'Tempo médio', '6,4 h', 'até a solução, horas úteis']]);
  assert.deepEqual(r.meus, ['3',
    ['PED-1039', 'Impressora do 3º andar', 'Facilities › Impressoras', '2º na fila', 'há 1 dia útil', 'Sem responsável'],
    ['PED-1067', 'Cadeira quebrada', 'Facilities › Mobiliário', 'com Bruna', 'há 3 h', 'Bruna Costa'],
    ['PED-1033', 'Troca de monitor', 'Infraestrutura › Estações', 'aguardando você', 'há 4 h', 'Tereza Lima']]);
  assert.deepEqual(r.tipos, [['novo', 'acesso', 'ph-key', null, 'Acesso a sistema'], ['novo', 'equipamento', 'ph-desktop', 'passa pelo gestor', 'Equipamento'],
    ['novo', 'relatorio', 'ph-chart-line', null, 'Relatório ou painel']]);
  assert.deepEqual(r.avisos, [['PED-1039', '1039 20 min Seu pedido subiu para 2º na fila Impressora do 3º andar'],
    ['PED-1018', '1018 1 dia Bruna Costa resolveu seu pedido Instalar software de desenho']]);

  // Casos que mudam só uma parte: [nome, alteração do /api/inicio, contadores, campo lido, esperado].
  const base = inicioPortal();
  const CASOS = [
    ['confirmar: resolvido, obrigado / ainda não', { precisaDeVoce: { tipo: 'confirmar', numero: 'PED-1015', titulo: 'Acesso ao BI', texto: 'resolvido por Bruna Costa', meta: 'confirme ou reabra' } }, null,
      'botoes', [['Resolvido, obrigado', true, 'confirmar'], ['Ainda não', false, 'reabrir']]],
    ['outro tipo: responder abre o pedido', { precisaDeVoce: { tipo: 'responder', numero: 'PED-1029', titulo: 'Planilha', texto: 'o time precisa de uma resposta sua' } }, null,
      'botoes', [['Responder', true, 'open:PED-1029']]],
    ['nada pendente', { precisaDeVoce: null }, null,
      'precisa', ['Precisa de você', 'Nada pendente', 'Quando um pedido for resolvido ou precisar de resposta, aparece aqui.']],
    ['chip sem posição mostra o rótulo; sem chip, nenhum botão', { chip: { numero: 'PED-1033', statusRotulo: 'Aguardando você', caminho: 'Infra', detalhe: 'há 4 h' } }, null,
      'chip', ['Aguardando você · Infra · há 4 h', 'PED-1033', 'ph-file-text']],
    ['sem chip', { chip: null }, null, 'chip', null],
    ['gestor sem aprovações no contador', {}, { aprovacoes: 0 }, 'atalhos', [['Novo pedido', true, 'novo'], ['Meus pedidos', false, 'meus'], ['Aprovações', false, 'aprovacoes']]],
    ['gestor sem contadores', {}, 'nenhum', 'atalhos', [['Novo pedido', true, 'novo'], ['Meus pedidos', false, 'meus'], ['Aprovações', false, 'aprovacoes']]],
    ['escopo próprio, sem espaço, 0 confirmados, sem tempo médio',
      { kpis: { escopo: 'meus', abertos: 2, naFila: 0, resolvidosNoMes: 0, confirmadosPorMim: 0, tempoMedioSolucaoHorasUteis: null }, espaco: undefined }, null,
      'kpis', [['ph-tray', 'Abertos', '2', 'em andamento na Tecnologia'], ['ph-circle', 'Na fila', '0', 'posição atualiza a cada mudança'],
        ['ph-check-circle', 'Resolvidos no mês', '0', '0 confirmados por você'], ['ph-clock', 'Tempo médio', '—', 'até a solução, horas úteis']]],
    ['2 confirmados', { kpis: { ...base.kpis, confirmadosPorMim: 2 } }, null, 'kpis', (k) => k[2][3] === '2 confirmados por você'],
    ['listas vazias', { meusAbertos: [], catalogo: [], avisos: [] }, null,
      'vazios', ['Você não tem pedidos abertos.', 'Nenhum tipo de pedido aberto para você neste espaço.', 'Nenhum aviso por enquanto.']],
  ];
  for (const [nome, mudanca, contadores, campo, esperado] of CASOS) {
    p.servico.inicio = { ...base, ...mudanca };
    await p.evaluate(() => Marlune.recarregar({ forcar: true }));
    // A recarga forçada busca os contadores de novo no serviço falso; o teste fixa os que quer.
    await p.evaluate((c) => { Marlune.state.contadores = c === 'nenhum' ? null : { meus: 3, setor: 9, aprovacoes: 3, ...(c || {}) }; Marlune.render(); }, contadores);
    const r2 = await leitura(p);
    if (typeof esperado === 'function') assert.ok(esperado(r2[campo]), nome);
    else assert.deepEqual(r2[campo], esperado, nome);
  }

  // Quem só pede não vê "Aprovações".
  const s = await abrirInicio(ME.solicitante, { inicio: { ...base, kpis: { ...base.kpis, escopo: 'meus' } } });
  assert.deepEqual((await leitura(s)).atalhos.map((a) => a[0]), ['Novo pedido', 'Meus pedidos']);
  assert.deepEqual(p.erros, []);
  await Promise.all([p.contexto.close(), s.contexto.close()]);
});

test('texto com marcação aparece como texto em todo lugar', async () => {
  const eq = inicioEquipe();
  eq.saudacao = { ...eq.saudacao, texto: `Oi ${XSS}` };
  eq.proximoDaTriagem = { ...eq.proximoDaTriagem, titulo: XSS, rota: XSS };
  eq.topoDaFila.itens[0] = { ...eq.topoDaFila.itens[0], titulo: XSS, setor: XSS, caminho: XSS, numero: `PED-1"><b>` };
  eq.feed[0] = { ...eq.feed[0], tipo: XSS, texto: XSS, meta: XSS, ha: XSS };
  eq.aguardandoSolicitante[0] = { ...eq.aguardandoSolicitante[0], titulo: XSS, solicitante: { nome: XSS, cor: 'red;background:url(x)' } };
  eq.cargaPorCaminho[0] = { ...eq.cargaPorCaminho[0], caminho: XSS, cor: '"><img src=x>', slug: `"><img src=x>` };
  eq.insights = [{ texto: XSS, icone: '"><img src=x>', tom: XSS, numero: XSS }];
  const painel = { ...painelMes(), semana: [{ dia: XSS, abertos: 2, hoje: true }] };
  const p = await abrirInicio(ME.admin, { inicio: eq, painel });
  await esperarAte(p, () => !!document.querySelector('#view .sla-svg'));
  const contar = () => p.evaluate(() => [document.querySelectorAll('#view img, #view b b').length, window.__xss || 0, document.getElementById('view').textContent.split('<img src=x onerror').length - 1]);
  const [imgs, xss, literais] = await contar();
  assert.equal(imgs, 0);
  assert.equal(xss, 0);
  assert.ok(literais >= 10, `texto literal visível ${literais} vezes`);
  assert.equal(await p.locator('#view .ini-topo-linha').first().getAttribute('data-row'), 'PED-1"><b>');

  // Leituras em texto também escapam (o painel some).
  p.servico.painel = { bruto: true, ...falha(500, 'X', 'falhou') };
  p.servico.inicio = eq;
  await p.evaluate(() => Marlune.invalidar({ caminho: '/api/x', metodo: 'POST' }));
  await p.evaluate(() => Marlune.recarregar({ forcar: true }));
  await esperarAte(p, () => !!document.querySelector('#view .ini-leituras'));
  assert.deepEqual((await contar()).slice(0, 2), [0, 0]);
  assert.equal(await p.locator('#view .ini-leitura-btn').textContent(), XSS);

  const po = inicioPortal();
  po.chip = { ...po.chip, caminho: XSS, detalhe: XSS, statusRotulo: XSS, posicao: null };
  po.precisaDeVoce = { ...po.precisaDeVoce, titulo: XSS, texto: XSS, meta: XSS };
  po.meusAbertos[0] = { ...po.meusAbertos[0], titulo: XSS, caminho: XSS, info: XSS };
  po.catalogo[0] = { ...po.catalogo[0], nome: XSS, descricao: XSS, selo: XSS, slug: '"><img src=x>' };
  po.avisos[0] = { ...po.avisos[0], texto: XSS, titulo: XSS };
  const q = await abrirInicio(ME.gestor, { inicio: po });
  const r = await q.evaluate(() => [document.querySelectorAll('#view img').length, window.__xss || 0, document.getElementById('view').textContent.split('<img src=x onerror').length - 1]);
  assert.deepEqual(r.slice(0, 2), [0, 0]);
  assert.ok(r[2] >= 9, `texto literal visível ${r[2]} vezes`);
  await Promise.all([p.contexto.close(), q.contexto.close()]);
});

test('ações do console: aceitar, redirecionar e o detalhamento do score sem pedido ao serviço', async () => {
  const p = await abrirInicio(ME.admin, { inicio: inicioEquipe(), painel: painelMes() });
  await esperarAte(p, () => !!document.querySelector('#view .sla-svg'));

  // Aceitar: o toast usa o time do caminho da resposta; depois a tela mostra o que o serviço devolve.
  p.servico.escrita['triagem/aceitar'] = () => ({ pedido: { numero: 'PED-1068', caminho: { slug: 'dados-bi' } } });
  const depois = { ...inicioEquipe(), proximoDaTriagem: null };
  p.servico.inicio = depois;
  p.chamadas.length = 0;
  await p.click('#view .ini-proximo [data-act="aceitar"]');
  await esperarAte(p, () => document.querySelector('#view .ini-proximo-titulo')?.textContent === 'Triagem vazia');
  assert.deepEqual(await toast(p), ['PED-1068 aceito · task movida para o Backlog do time DADOS', 'ph-check-circle', true]);
  assert.deepEqual(escritas(p), [['/api/pedidos/PED-1068/triagem/aceitar', {}]]);
  assert.ok(pedidosApi(p).includes('GET /api/inicio'), 'recarregou depois da escrita');

  // Caminho fora da lista: sem o time.
  p.servico.inicio = inicioEquipe();
  await p.evaluate(() => Marlune.recarregar({ forcar: true }));
  await esperarAte(p, () => !!document.querySelector('#view .ini-proximo [data-act="aceitar"]'));
  p.servico.escrita['triagem/aceitar'] = () => ({ pedido: { numero: 'PED-1068', caminho: { slug: 'outro' } } });
  await limparToast(p);
  await p.click('#view .ini-proximo [data-act="aceitar"]');
  await esperarAte(p, () => !!document.querySelector('#toastRegion .toast'));
  assert.equal((await toast(p))[0], 'PED-1068 aceito · task movida para o Backlog');

  // Redirecionar: lista dos caminhos com o atual marcado; escolher o atual fecha sem pedir nada.
  await p.click('#view .ini-proximo [data-act="redirecionar"]');
  const dlg = await p.evaluate(() => {
    const d = document.querySelector('#layer dialog');
    return [d.querySelector('h2').textContent, d.querySelector('.dlg-corpo').textContent, d.querySelector('.dlg-icone .ph').classList[1],
      [...d.querySelectorAll('[data-dlg-pick]')].map((o) => [o.dataset.dlgPick, o.querySelector('.dlg-op-l').textContent, o.querySelector('.dlg-op-d').textContent, o.getAttribute('aria-selected'), !!o.querySelector('.cam-dot')])];
  });
  assert.deepEqual(dlg, ['Redirecionar PED-1068', 'Troca o caminho e move a task de time no Vandro. Quem pediu é avisado.', 'ph-arrow-bend-up-right', [
    ['dados-bi', 'Dados › BI', 'time DADOS · WIP 5/8', 'true', true],
    ['infra-rede', 'Infraestrutura › Rede', 'time INFRA · WIP 3/3', 'false', true],
    ['sistemas-erp', 'Sistemas › ERP', 'time ERP · WIP 9/0', 'false', true]]]);
  p.chamadas.length = 0;
  await p.click('#layer [data-dlg-pick="dados-bi"]');
  await esperarAte(p, () => !document.querySelector('#layer dialog'));
  assert.deepEqual(escritas(p), []);

  // Falha: a mensagem do serviço dentro do diálogo; depois, o sucesso com o toast do caminho.
  p.servico.escrita['triagem/redirecionar'] = () => ({ bruto: true, ...falha(409, 'JA_TRIADO', 'Alguém já triou este pedido.') });
  await p.click('#view .ini-proximo [data-act="redirecionar"]');
  await p.click('#layer [data-dlg-pick="infra-rede"]');
  await esperarAte(p, () => !document.querySelector('#layer .dlg-erro')?.hidden);
  assert.equal(await p.locator('#layer .dlg-erro').textContent(), 'Alguém já triou este pedido.');
  p.servico.escrita['triagem/redirecionar'] = () => ({ pedido: { numero: 'PED-1068' } });
  await limparToast(p);
  await p.click('#layer [data-dlg-pick="infra-rede"]');
  await esperarAte(p, () => !document.querySelector('#layer dialog') && !!document.querySelector('#toastRegion .toast'));
  assert.deepEqual(await toast(p), ['PED-1068 → Infraestrutura › Rede · task movida para o time INFRA', 'ph-arrow-bend-up-right', true]);
  assert.deepEqual(escritas(p).slice(-1), [['/api/pedidos/PED-1068/triagem/redirecionar', { caminho: 'infra-rede' }]]);

  // Detalhamento do score a partir dos dados do topo da fila.
  const POPS = [
    ['PED-1068', [['Prioridade', 'P2 · Alta', '30'], ['Prazo', '62% do prazo', '18'], ['Idade', 'aberto há 3 h', '8'], ['Bônus', 'solicitantes a mais', '5'], ['Total', null, '62']]],
    ['PED-1046', [['Prioridade', 'P1 · Urgente', '40'], ['Prazo', 'Prazo estourado', '12'], ['Idade', 'aberto há 1,4 dia útil', '6'], ['Bônus', 'sem mesclagem · ajuste -3', '-3'], ['Total', null, '58']]],
    ['PED-1023', [['Prioridade', 'P3 · Média', '20'], ['Prazo', 'sem prazo correndo', '0'], ['Idade', 'aberto há 2 dias úteis', '13'], ['Bônus', 'sem mesclagem', '0'], ['Total', null, '33']]],
  ];
  for (const [nr, linhas] of POPS) {
    p.chamadas.length = 0;
    await p.click(`#view [data-score="${nr}"]`);
    await esperarAte(p, () => !!document.querySelector('#layer .popover'));
    const pop = await p.evaluate(() => {
      const el = document.querySelector('#layer .popover');
      return [el.getAttribute('aria-label'), el.querySelector('h2').textContent,
        [...el.querySelectorAll('.score-pop-linha')].map((l) => [l.querySelector('dt').childNodes[0].textContent, l.querySelector('small')?.textContent ?? null, l.querySelector('dd').textContent])];
    });
    assert.deepEqual(pop, ['Detalhamento do score', `Score de ${nr}`, linhas], nr);
    // A pré-carga do menu pode ler outras telas; do pedido, nada.
    assert.deepEqual(pedidosApi(p).filter((x) => x.includes(nr)), [], 'sem pedido ao serviço');
    await p.keyboard.press('Escape');
    await esperarAte(p, () => !document.querySelector('#layer .popover'));
  }
  assert.deepEqual(p.erros, []);
  await p.contexto.close();
});

test('ações do portal: aprovar, negar, confirmar e reabrir; a falha deixa a tela como estava', async () => {
  const p = await abrirInicio(ME.gestor, { inicio: inicioPortal() });

  // Falha: toast com a mensagem do serviço, nenhuma recarga, os mesmos elementos na tela.
  p.servico.escrita.aprovacao = () => ({ bruto: true, ...falha(409, 'JA_DECIDIDO', 'Outra pessoa já decidiu este pedido.') });
  await p.evaluate(() => { window.__btn = document.querySelector('#view .ini-proximo [data-act="aprovar"]'); });
  p.chamadas.length = 0;
  await p.click('#view .ini-proximo [data-act="aprovar"]');
  await esperarAte(p, () => !!document.querySelector('#toastRegion .toast'));
  assert.deepEqual(await toast(p), ['Outra pessoa já decidiu este pedido.', 'ph-warning-circle', false]);
  await p.waitForTimeout(100);
  // A pré-carga do menu pode buscar outras telas no meio (Meus pedidos, o
  // catálogo); não conta. Recarga seria ler o Início ou a pessoa de novo.
  const daTela = (x) => !x.startsWith('GET ') || /^GET \/api\/(inicio|me)\b/.test(x);
  assert.deepEqual(pedidosApi(p).filter(daTela), ['POST /api/pedidos/PED-1055/aprovacao']);
  assert.ok(await p.evaluate(() => window.__btn === document.querySelector('#view .ini-proximo [data-act="aprovar"]')), 'a tela ficou como estava');

  // Sucesso: o sufixo do Vandro sempre, e a tela mostra a resposta nova.
  p.servico.escrita.aprovacao = null;
  p.servico.inicio = { ...inicioPortal(), precisaDeVoce: null };
  await limparToast(p);
  await p.click('#view .ini-proximo [data-act="aprovar"]');
  await esperarAte(p, () => document.querySelector('#view .ini-proximo-titulo')?.textContent === 'Nada pendente');
  assert.deepEqual(await toast(p), ['PED-1055 aprovado · criando a task no Vandro…', 'ph-arrows-clockwise', true]);
  assert.deepEqual(escritas(p).slice(-1), [['/api/pedidos/PED-1055/aprovacao', { decisao: 'aprovar' }]]);

  // Negar: o corpo do diálogo fala sempre de "quem pediu"; o motivo digitado vai junto.
  p.servico.inicio = inicioPortal();
  await p.evaluate(() => Marlune.recarregar({ forcar: true }));
  await esperarAte(p, () => !!document.querySelector('#view .ini-proximo [data-act="negar"]'));
  await p.click('#view .ini-proximo [data-act="negar"]');
  assert.equal(await p.locator('#layer .dlg-corpo').textContent(), 'O pedido é cancelado e quem pediu recebe o motivo por e-mail. Dá para abrir de novo depois.');
  await p.fill('#dlg-txt', 'já temos');
  await limparToast(p);
  await p.click('[data-dlg-ok]');
  await esperarAte(p, () => !document.querySelector('#layer dialog') && !!document.querySelector('#toastRegion .toast'));
  assert.deepEqual(await toast(p), ['PED-1055 negado. Quem pediu foi avisado.', 'ph-x-circle', false]);
  assert.deepEqual(escritas(p).slice(-1), [['/api/pedidos/PED-1055/aprovacao', { decisao: 'negar', motivo: 'já temos' }]]);

  // Confirmar e reabrir.
  const CASOS = [
    ['confirmar', 'PED-1068 encerrado. Obrigado por confirmar.', 'ph-check-circle', false],
    ['reabrir', 'PED-1068 reaberto · voltou para a triagem', 'ph-arrows-clockwise', true],
  ];
  for (const [acao, msg, icone, abrir] of CASOS) {
    p.servico.inicio = { ...inicioPortal(), precisaDeVoce: { tipo: 'confirmar', numero: 'PED-1068', titulo: 'Acesso', texto: 'resolvido', meta: 'confirme ou reabra' } };
    await p.evaluate(() => Marlune.recarregar({ forcar: true }));
    await esperarAte(p, (a) => !!document.querySelector(`#view .ini-proximo [data-act="${a}"]`), acao);
    await limparToast(p);
    await p.click(`#view .ini-proximo [data-act="${acao}"]`);
    await esperarAte(p, () => !!document.querySelector('#toastRegion .toast'));
    assert.deepEqual(await toast(p), [msg, icone, abrir], acao);
    assert.deepEqual(escritas(p).slice(-1), [[`/api/pedidos/PED-1068/${acao}`, {}]], acao);
  }
  assert.deepEqual(p.erros, []);
  await p.contexto.close();
});

test('falha de /api/inicio mostra o erro da tela com "Tentar de novo"', async () => {
  const p = await abrirApp(nav, { me: ME.solicitante, rotas: { 'GET /api/inicio': { bruto: true, ...falha(500, 'ERRO', 'O serviço teve um problema.') } } });
  await esperarAte(p, () => !!document.querySelector('#view .erro-tela'));
  assert.equal(await p.locator('#view .erro-tela p').textContent(), 'O serviço teve um problema.');
  assert.equal(await p.locator('#view [data-recarregar]').textContent(), 'Tentar de novo');
  await p.contexto.close();
});

test('axe no Início, nas duas faces e nos dois temas', async () => {
  const axe = await fs.readFile(path.join(RAIZ, 'node_modules/axe-core/axe.min.js'), 'utf8');
  const graves = async (p) => {
    await p.evaluate(axe);
    const v = await p.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
    return v.violations.filter((x) => x.impact === 'serious' || x.impact === 'critical').map((x) => `${x.id}: ${x.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  };
  for (const esquema of ['dark', 'light']) {
    const c = await abrirInicio(ME.admin, { inicio: inicioEquipe(), painel: painelMes() }, { esquema, altura: 1500 });
    await esperarAte(c, () => !!document.querySelector('#view .sla-svg'));
    if (process.env.MARLUNE_CAPTURAS) await c.screenshot({ path: `${process.env.MARLUNE_CAPTURAS}/inicio-console-${esquema}.png`, fullPage: true });
    assert.deepEqual(await graves(c), [], `console ${esquema}`);
    await c.click('#view [data-score="PED-1068"]');
    await esperarAte(c, () => !!document.querySelector('#layer .popover'));
    assert.deepEqual(await graves(c), [], `popover ${esquema}`);
    const l = await abrirInicio(ME.atendente, { inicio: inicioEquipe('atendente'), painel: null }, { esquema });
    await esperarAte(l, () => !!document.querySelector('#view .ini-leituras'));
    assert.deepEqual(await graves(l), [], `leituras ${esquema}`);
    const po = await abrirInicio(ME.gestor, { inicio: inicioPortal() }, { esquema });
    if (process.env.MARLUNE_CAPTURAS) await po.screenshot({ path: `${process.env.MARLUNE_CAPTURAS}/inicio-portal-${esquema}.png`, fullPage: true });
    assert.deepEqual(await graves(po), [], `portal ${esquema}`);
    await Promise.all([c.contexto.close(), l.contexto.close(), po.contexto.close()]);
  }
});
