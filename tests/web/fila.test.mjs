// Console da fila: rota → consulta e cache, filtro de texto sem acento com o
// foco no campo, contagens, aviso de lista cortada, quadro, triagem com o
// cartão da IA, grupos por caminho e os comandos principais.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte, adiada } from './apoio/navegador.mjs';
import { abrirApp, pedidosApi, servico, falha, ME } from './apoio-nucleo.mjs';
import { OTAVIO, LIA, BRUNA, TEREZA, SUPORTE, MANUTENCAO } from './apoio-pedido.mjs';
import { item, rotasFila, filaGrande, filaPorConsulta, FILAS, REDES, VELHO, SOLTO } from './apoio-fila.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

async function abrirFila(hash, rotas, extra = {}) {
  const p = await abrirApp(nav, { me: ME.admin, rotas, hash, movimentoReduzido: true, ...extra });
  await esperarAte(p, () => !!document.querySelector('#view .fila[data-fila-aba]') || !!document.querySelector('#view .erro-tela'));
  return p;
}
async function ir(p, hash, seletor = '#view .fila[data-fila-aba]') {
  await p.evaluate((h) => { MarluneUI.fecharCamada(); location.hash = h; }, hash);
  await esperarAte(p, (s) => !!document.querySelector(s) && !Marlune.state.carregando, seletor);
}
const listas = (p) => pedidosApi(p).filter((x) => x.startsWith('GET /api/pedidos?escopo=fila&'));
const t = (el) => (el ? el.textContent.replace(/\s+/g, ' ').trim() : null);

const leitura = (p) => p.evaluate(() => {
  const v = document.querySelector('#view .fila');
  const tx = (el) => (el ? el.textContent.replace(/\s+/g, ' ').trim() : null);
  return {
    aba: v.dataset.filaAba, layout: v.dataset.filaLayout,
    abas: [...v.querySelectorAll('.toolbar > .tabs:not(.fila-leiautes) .tab[aria-pressed="true"]')].map((b) => b.dataset.aba),
    leiaute: [...v.querySelectorAll('[role="group"][aria-label="Visualização"] [aria-pressed="true"]')].map((b) => b.dataset.layout),
    contagem: tx(v.querySelector('.toolbar-count')), topo: tx(document.querySelector('.top-contagem')),
    filtros: [...v.querySelectorAll('.fila-filtro')].map((b) => [b.dataset.id, tx(b), b.dataset.on === 'true']),
    limpar: !!v.querySelector('[data-act="limpar-filtros"]'),
    linhas: [...v.querySelectorAll('.fila-linha')].map((l) => l.dataset.row),
    ranks: [...v.querySelectorAll('.fila-rank')].map((r) => r.textContent),
    aviso: tx(v.querySelector('.fila-aviso')),
    vazio: tx(v.querySelector('.vazio p')),
    colunas: [...v.querySelectorAll('.fila-coluna')].map((c) => [c.dataset.status, tx(c.querySelector('.fila-coluna-titulo')), tx(c.querySelector('.gh-count'))]),
    triagem: v.querySelectorAll('.fila-triagem-item').length,
  };
});

test('rota → aba, leiaute, consulta com os filtros em ordem e a chave do cache', async () => {
  const p = await abrirFila('#/fila?aba=xyz&layout=grid', rotasFila([item(1), item(2, { status: 'triagem' })]));
  const r = await leitura(p);
  assert.deepEqual([r.aba, r.layout, r.abas, r.leiaute, r.linhas, r.ranks], ['unica', 'list', ['unica'], ['list'], ['PED-1', 'PED-2'], ['1', '2']]);
  assert.deepEqual(listas(p), ['GET /api/pedidos?escopo=fila&ordem=score&pageSize=200']);

  // A ordem da rota não importa: a consulta e a chave seguem a ordem dos filtros; `q` fica fora das duas.
  const CASOS = [
    [{ responsavel: 'eu', idade: 'd', sla: 'late', tipo: 'acesso', setor: 'Ética', caminho: 'suporte', q: 'pedido' },
      'caminho=suporte&setor=%C3%89tica&tipo=acesso&sla=late&idade=d&responsavel=eu', 'suporte|Ética|acesso|late|d|eu'],
    [{ aba: 'triagem', layout: 'board', sla: 'ok' }, 'sla=ok', '|||ok||'],
  ];
  for (const [params, consulta, chave] of CASOS) {
    p.chamadas.length = 0;
    const hash = '#/fila?' + new URLSearchParams(params).toString();
    await ir(p, hash);
    assert.deepEqual(listas(p), [`GET /api/pedidos?escopo=fila&ordem=score&pageSize=200&${consulta}`], hash);
    assert.equal(await p.evaluate((pr) => Marlune.views.fila.chaveCache(pr), params), chave);
  }

  // Trocar de aba e de leiaute desenha do cache, sem outra lista enquanto fresca; um filtro novo pede de novo.
  // Cliques de uma vez só: a máquina ocupada não deixa a entrada envelhecer no meio.
  await ir(p, '#/fila');
  await p.evaluate(() => Marlune.recarregar({ forcar: true }));
  p.chamadas.length = 0;
  const abas = await p.evaluate(() => ['.tab[data-aba="triagem"]', '.tab[data-aba="unica"]', '[data-layout="board"]'].map((s) => {
    document.querySelector('#view ' + s).click();
    return document.querySelector('#view .fila').dataset.filaAba + '/' + document.querySelector('#view .fila').dataset.filaLayout;
  }));
  assert.deepEqual(abas, ['triagem/list', 'unica/list', 'unica/board']);
  assert.equal(await p.evaluate(() => location.hash), '#/fila?aba=unica&layout=board');
  assert.deepEqual(listas(p), []);
  await p.click('#view .fila-filtro[data-id="sla"]');
  await p.click('.dlg [data-dlg-pick="risk"]');
  await esperarAte(p, () => !!document.querySelector('#view .fila-filtro[data-on="true"]') && !Marlune.state.carregando);
  assert.deepEqual(listas(p), ['GET /api/pedidos?escopo=fila&ordem=score&pageSize=200&sla=risk']);
  const r2 = await leitura(p);
  assert.deepEqual([r2.layout, r2.filtros[3], r2.limpar], ['board', ['sla', 'Acima de 80%', true], true]);
  await p.click('#view [data-act="limpar-filtros"]');
  await esperarAte(p, () => !document.querySelector('#view .fila-filtro[data-on="true"]'));
  assert.equal(await p.evaluate(() => location.hash), '#/fila?aba=unica&layout=board');
});

test('filtro de texto: sem acento nos dois sentidos, foco e cursor no campo, contagens, q da rota e vazio', async () => {
  const ITENS = [
    item(1, { titulo: 'Relatorio de vendas', solicitante: { ...OTAVIO } }),
    item(2, { titulo: 'Impressora', solicitante: { nome: 'Lia Moreira', setor: 'Manutenção Predial' } }),
    item(3, { titulo: 'Acesso à VPN', responsavel: { nome: 'Bruna Costa', iniciais: 'BC', cor: '#3c5a49' } }),
  ];
  const p = await abrirFila('#/fila?sla=late', rotasFila(ITENS));
  const CASOS = [
    ['otavio', ['PED-1']], ['relatório', ['PED-1']], ['MANUTENCAO', ['PED-2']], ['  vpn ', ['PED-3']], ['bruna', ['PED-3']],
    ['ped-2', ['PED-2']], ['', ['PED-1', 'PED-2', 'PED-3']],
  ];
  for (const [q, esperado] of CASOS) {
    await p.fill('#filterInput', q);
    await esperarAte(p, (n) => document.querySelectorAll('#view .fila-linha').length === n, esperado.length);
    assert.deepEqual((await leitura(p)).linhas, esperado, q);
  }
  // Digitar no meio: o campo segue com o foco e o cursor depois da letra nova; nada vai ao serviço.
  await p.fill('#filterInput', 'otvio');
  p.chamadas.length = 0;
  await p.evaluate(() => document.getElementById('filterInput').setSelectionRange(2, 2));
  await p.keyboard.type('á');
  const foco = await p.evaluate(() => { const c = document.activeElement; return [c.id, c.value, c.selectionStart]; });
  assert.deepEqual(foco, ['filterInput', 'otávio', 3]);
  const r = await leitura(p);
  assert.deepEqual([r.linhas, r.contagem, r.topo], [['PED-1'], '1 pedido', '57']);
  assert.deepEqual(listas(p), []);
  await p.fill('#filterInput', 'nada disso');
  await esperarAte(p, () => /sem filtro/.test(document.querySelector('#view .vazio p')?.textContent));
  assert.equal((await leitura(p)).vazio, 'Nenhum pedido com estes filtros; 3 sem filtro.');

  // q da rota vai ao campo uma vez por navegação; sem filtro nenhum, a fila vazia diz isso.
  await ir(p, '#/fila?q=' + encodeURIComponent('Otávio'));
  assert.deepEqual([await p.inputValue('#filterInput'), (await leitura(p)).linhas], ['Otávio', ['PED-1']]);
  await p.fill('#filterInput', '');
  await p.evaluate(() => Marlune.recarregar({ forcar: true }));
  assert.equal(await p.inputValue('#filterInput'), '');
  await ir(p, '#/fila?aba=caminho');
  p.respostas.api_request = servico(rotasFila([]));
  await p.evaluate(() => Marlune.recarregar({ forcar: true }));
  await esperarAte(p, () => !document.querySelector('#view .fila-linha'));
  assert.equal((await leitura(p)).vazio, 'Nenhum pedido.');
  await ir(p, '#/fila');
  assert.equal((await leitura(p)).vazio, 'Fila vazia.');
});

test('lista cortada, quadro em qualquer aba e grupos por caminho', async () => {
  const GRANDE = filaGrande(200);
  const p = await abrirFila('#/fila?aba=triagem&layout=board', rotasFila(() => ({ itens: GRANDE, total: 260 })));
  let r = await leitura(p);
  assert.equal(r.aviso, 'Mostrando os 200 primeiros de 260, pela ordem do score.');
  assert.equal(r.triagem, 0);
  assert.deepEqual(r.colunas, [['triagem', 'Em triagem', '40'], ['fila', 'Na fila', '80'], ['atendimento', 'Em atendimento', '40'], ['aguardando', 'Aguardando solicitante', '40']]);
  assert.equal(await p.evaluate(() => document.querySelector('.fila-quadro').getAttribute('aria-label')), 'Quadro de pedidos');

  // Caminho inativo com itens e caminho que as filas não citam ficam depois dos ativos; item sem caminho fica fora.
  const ITENS = [
    item(1, { caminho: SOLTO }), item(2, { caminho: VELHO }), item(3, { caminho: REDES }), item(4), item(5, { caminho: null }),
    item(6, { caminho: SUPORTE, labels: ['vip', 'outra'] }),
  ];
  p.respostas.api_request = servico(rotasFila(ITENS));
  await ir(p, '#/fila?aba=caminho&tipo=x');
  const grupos = await p.evaluate(() => [...document.querySelectorAll('.fila-grupo')].map((g) => [
    g.dataset.caminho, g.querySelector('.gh-label').textContent, g.querySelector('.gh-count').textContent,
    g.querySelector('.gh-dica').textContent, [...g.querySelectorAll('.fila-linha')].map((l) => l.dataset.row + ':' + l.querySelector('.fila-rank').textContent)]));
  assert.deepEqual(grupos, [
    ['suporte', 'Infra › Suporte', '2', 'Vandro · time SUP · WIP 3/6 · ordem gerenciada', ['PED-4:1', 'PED-6:2']],
    ['redes', 'Infra › Redes', '1', 'Vandro · time — · WIP 1', ['PED-3:1']],
    ['solto', 'Outros › Solto', '1', 'Vandro · time —', ['PED-1:1']],
    ['velho', 'Infra › Velho', '1', 'Vandro · time OLD', ['PED-2:1']],
  ]);
  // Label com a cor do espaço sem olhar a caixa; sem par, a cor padrão do kit. O filtro fora das opções mostra o valor cru.
  const marcas = await p.evaluate(() => [...document.querySelectorAll('[data-row="PED-6"] .label')].map((l) => [l.textContent, l.style.color]));
  assert.deepEqual(marcas, [['vip', 'rgb(227, 154, 79)'], ['outra', 'rgb(138, 138, 138)']]);
  assert.deepEqual((await leitura(p)).filtros[2], ['tipo', 'x', true]);
});

test('triagem: comandos pelo `acoes`, espera e cartão da IA só com o que a pessoa pode rodar', async () => {
  const CARTAO = (acoes, extra = {}) => ({
    sugestaoId: 's-' + acoes.join(), diferencas: { caminho: { para: { slug: 'redes' } }, nivel: { para: 'P1' } },
    duplicata: { numero: 'PED-5', titulo: 'Impressora <3º>', p: 0.87 },
    cartao: {
      tipo: 'duplicata', eyebrow: 'Possível duplicata', origem: 'modelo local', confianca: 'alta', confiancaRotulo: 'confiança alta',
      texto: '87% de chance de ser o mesmo que PED-5 · Impressora <3º>. Veja 87% de novo.',
      distribuicao: [{ rotulo: 'Impressora', pct: 104.6 }, { rotulo: 'Rede', pct: 12.4, top: true }],
      fatos: [{ rotulo: 'Caminho', valor: 'Infra › Redes', icone: 'ph-path' }, { rotulo: 'Prioridade', valor: 'P1 · Urgente' }, { rotulo: 'Tipo', valor: 'x', icone: 'ph-tag' }],
      acoes: acoes.map((id) => ({ id, rotulo: id, primaria: id === 'mesclar', alvo: id === 'mesclar' ? 'PED-5' : undefined })),
      ...extra,
    },
  });
  const ia = adiada();
  const ITENS = [
    item(10, { status: 'triagem', acoes: ['aceitar'], solicitante: { nome: '' }, caminho: { ...SUPORTE, timeKey: '' } }),
    item(11, { status: 'triagem', acoes: ['aceitar', 'redirecionar', 'prioridade', 'mesclar', 'pedir_info', 'recusar', 'aplicar_ia'], vinculo: { code: 'SUP-7' } }),
    item(12, { status: 'triagem', acoes: ['aplicar_ia'] }),
    item(13, { status: 'triagem', acoes: ['mesclar'] }),
    item(14, { status: 'fila' }),
  ];
  const p = await abrirFila('#/fila?aba=triagem', rotasFila(ITENS, {
    'GET /api/pedidos/PED-11/ia': () => ia.promessa,
    'GET /api/pedidos/PED-12/ia': CARTAO(['descartar', 'outra']),
    'GET /api/pedidos/PED-13/ia': CARTAO(['aplicar', 'descartar'], { confiancaRotulo: undefined }),
  }));
  const estado = () => p.evaluate(() => [...document.querySelectorAll('.fila-triagem-item')].map((c) => [
    c.dataset.numero, c.querySelector('.ia-espera')?.getAttribute('aria-label') ?? null, !!c.querySelector('.ia-cartao:not(.ia-espera)'),
    [...c.querySelectorAll('.fila-comandos [data-act]')].map((b) => b.textContent),
    [...c.querySelectorAll('.fila-triagem-pe .pill')].map((x) => x.textContent), c.querySelector('.fila-quem').textContent]));
  await esperarAte(p, () => !!document.querySelector('[data-numero="PED-13"]'));
  const TODOS = ['Prioridade', 'Mesclar', 'Pedir informação', 'Recusar', 'Redirecionar', 'Aceitar'];
  const PE = ['Impressora', 'task depois do aceite · time SUP', 'vence em 6 h úteis'];
  // Espera: só quem tem aplicar_ia ou mesclar; o redesenho vem quando todas as leituras chegam.
  assert.deepEqual(await estado(), [
    ['PED-10', null, false, ['Aceitar'], ['Impressora', 'task depois do aceite', 'vence em 6 h úteis'], 'Quem pediu'],
    ['PED-11', 'Carregando a sugestão', false, TODOS, ['Impressora', 'Vandro SUP-7 · Triagem SUP', 'vence em 6 h úteis'], 'Lia Moreira · Financeiro'],
    ['PED-12', 'Carregando a sugestão', false, [], PE, 'Lia Moreira · Financeiro'],
    ['PED-13', 'Carregando a sugestão', false, ['Mesclar'], PE, 'Lia Moreira · Financeiro'],
  ]);
  assert.ok(!pedidosApi(p).some((x) => x.includes('PED-10/ia')), 'sem aplicar_ia nem mesclar não há leitura');
  ia.resolver(CARTAO(['aplicar', 'mesclar', 'descartar', 'outra']));
  await esperarAte(p, () => !document.querySelector('.ia-espera'));
  // Só descartar (ou o que a pessoa não pode rodar) não vira cartão.
  assert.deepEqual((await estado()).map((x) => [x[0], x[2]]), [['PED-10', false], ['PED-11', true], ['PED-12', false], ['PED-13', false]]);
  const cartao = await p.evaluate(() => {
    const c = document.querySelector('[data-numero="PED-11"] .ia-cartao');
    return {
      negrito: [...c.querySelectorAll('.ia-texto b')].map((b) => b.textContent),
      selo: c.querySelector('.ia-confianca').textContent,
      dist: [...c.querySelectorAll('.ia-dist-op')].map((o) => [o.dataset.top, o.querySelector('.ia-dist-barra').style.width, o.querySelector('.ia-dist-pct').textContent]),
      fatos: [...c.querySelectorAll('.ia-fato dd')].map((d) => d.firstElementChild.className.split(' ')[0] + (d.querySelector('.bars')?.dataset.nivel || '')),
      acoes: [...c.querySelectorAll('.ia-acoes button')].map((b) => [b.dataset.act, b.dataset.id, b.dataset.alvo ?? null]),
    };
  });
  assert.deepEqual(cartao, {
    negrito: ['87%', 'PED-5 · Impressora <3º>'],
    selo: 'confiança alta',
    dist: [['true', '100%', '105%'], ['false', '12.4%', '12%']],
    fatos: ['cam-dot', 'barsP1', 'ph'],
    acoes: [['ia-aplicar', 'PED-11', null], ['ia-mesclar', 'PED-11', 'PED-5'], ['ia-descartar', 'PED-11', null]],
  });
  // Voltar à aba não lê de novo o que já chegou.
  const antes = pedidosApi(p).filter((x) => x.includes('/ia')).length;
  await p.click('#view .tab[data-aba="unica"]');
  await p.click('#view .tab[data-aba="triagem"]');
  await esperarAte(p, () => !!document.querySelector('[data-numero="PED-11"] .ia-cartao:not(.ia-espera)'));
  assert.equal(pedidosApi(p).filter((x) => x.includes('/ia')).length, antes);

  // Aplicar manda o id da sugestão; mesclar pelo cartão vai com viaIa e a tela fica.
  p.respostas.api_request = servico(rotasFila(ITENS, {
    'POST /api/pedidos/PED-11/triagem/aplicar-ia': {}, 'POST /api/pedidos/PED-11/triagem/mesclar': { alvo: { numero: 'PED-5', score: 51.4 } },
    'GET /api/pedidos/PED-11/ia': CARTAO(['aplicar', 'mesclar']),
  }));
  p.chamadas.length = 0;
  await p.click('[data-numero="PED-11"] [data-act="ia-mesclar"]');
  await esperarAte(p, () => !!document.querySelector('#toastRegion .toast'));
  assert.equal(await p.textContent('#toastRegion .toast-msg'), 'PED-11 mesclado em PED-5 · score de PED-5 subiu para 51');
  assert.deepEqual(p.chamadas.filter((c) => c.args?.method === 'POST').map((c) => [c.args.path, c.args.body]),
    [['/api/pedidos/PED-11/triagem/mesclar', { alvo: 'PED-5', viaIa: true }]]);
  assert.equal(await p.evaluate(() => location.hash), '#/fila?aba=triagem');
});

test('comandos: aceitar, redirecionar, prioridade sem o espaço, mesclar com filtro, recusar e filtrar', async () => {
  const ITENS = [
    item(20, { status: 'triagem', acoes: ['aceitar', 'redirecionar', 'prioridade', 'mesclar', 'recusar'] }),
    item(21, { status: 'triagem', acoes: ['aceitar'], caminho: MANUTENCAO, solicitante: { nome: 'Ana', setor: 'Zeladoria' } }),
    item(22, { status: 'fila', confidencial: true }),
  ];
  const COMPLETA = [...ITENS, item(23, { titulo: 'Outro', status: 'atendimento', caminho: REDES, solicitante: { nome: 'Rui' } }), item(24, { status: 'resolvido' })];
  const rotas = rotasFila(ITENS, {
    'GET /api/pedidos?escopo=fila&ordem=score&pageSize=200': { itens: COMPLETA, total: 5 },
    'GET /api/espaco': { bruto: true, ...falha(500, 'ERRO', 'fora do ar') },
    'POST /api/pedidos/PED-20/triagem/aceitar': {}, 'POST /api/pedidos/PED-21/triagem/aceitar': {},
    'POST /api/pedidos/PED-20/triagem/redirecionar': {}, 'POST /api/pedidos/PED-20/triagem/prioridade': {},
    'POST /api/pedidos/PED-20/triagem/recusar': {},
  });
  const p = await abrirFila('#/fila?aba=triagem&setor=Financeiro', rotas);
  const dialogo = () => p.evaluate(() => {
    const d = document.querySelector('.dlg');
    return d && { titulo: d.querySelector('h2').textContent, corpo: d.querySelector('.dlg-corpo')?.textContent,
      ops: [...d.querySelectorAll('.dlg-op')].map((o) => [o.dataset.dlgPick, o.querySelector('.dlg-op-l').textContent,
        o.querySelector('.dlg-op-d')?.textContent ?? '', o.getAttribute('aria-selected') === 'true']) };
  });
  const toast = async () => {
    await esperarAte(p, () => !!document.querySelector('#toastRegion .toast'));
    const r = await p.evaluate(() => { const x = document.querySelector('#toastRegion .toast'); return [x.querySelector('.toast-msg').textContent, x.querySelector('[data-open]')?.dataset.open ?? null]; });
    await p.evaluate(() => { document.getElementById('toastRegion').innerHTML = ''; });
    return r;
  };
  const posts = () => p.chamadas.filter((c) => c.args?.method === 'POST').map((c) => [c.args.path, c.args.body]);

  await p.click('[data-numero="PED-20"] [data-act="aceitar"]');
  assert.deepEqual(await toast(), ['PED-20 aceito · task movida para o Backlog do time SUP', 'PED-20']);
  await p.click('[data-numero="PED-21"] [data-act="aceitar"]');
  assert.deepEqual(await toast(), ['PED-21 aceito · task movida para o Backlog', 'PED-21']);

  p.chamadas.length = 0;
  await p.click('[data-numero="PED-20"] [data-act="redirecionar"]');
  assert.deepEqual(await dialogo(), { titulo: 'Redirecionar PED-20', corpo: 'Troca o caminho e move a task de time no Vandro. Quem pediu é avisado.',
    ops: [['suporte', 'Infra › Suporte', 'time SUP · WIP 3/6', true], ['redes', 'Infra › Redes', 'time — · WIP 1', false]] });
  assert.deepEqual(pedidosApi(p), [], 'nada é pedido antes do diálogo');
  await p.click('.dlg [data-dlg-pick="redes"]');
  assert.deepEqual(await toast(), ['PED-20 → Infra › Redes', 'PED-20']);

  await p.click('[data-numero="PED-20"] [data-act="prioridade"]');
  const prio = await dialogo();
  assert.deepEqual(prio.ops[0], ['P1', 'P1 · Urgente', 'base 100 · solução em 4 h úteis', false]);
  assert.deepEqual(prio.ops.map((o) => o[0]), ['P1', 'P2', 'P3', 'P4']);
  await p.click('.dlg [data-dlg-pick="P2"]');
  assert.deepEqual(await toast(), ['PED-20 agora é P2 · Alta', 'PED-20']);

  // Com filtro na rota, os candidatos vêm da fila inteira: só outros ativos e não confidenciais; bônus padrão 5.
  p.chamadas.length = 0;
  await p.click('[data-numero="PED-20"] [data-act="mesclar"]');
  await esperarAte(p, () => !!document.querySelector('.dlg'));
  assert.deepEqual(await dialogo(), { titulo: 'Mesclar PED-20 em…',
    corpo: 'O pedido vira duplicata do escolhido: mesma task, +5 no score por solicitante e os dois recebem as mesmas atualizações.',
    ops: [['PED-21', 'PED-21 · Pedido 21', 'Facilities › Manutenção · Zeladoria', false], ['PED-23', 'PED-23 · Outro', 'Infra › Redes · Sem setor', false]] });
  assert.ok(listas(p).includes('GET /api/pedidos?escopo=fila&ordem=score&pageSize=200'));
  await p.evaluate(() => MarluneUI.fecharCamada());

  await p.click('[data-numero="PED-20"] [data-act="recusar"]');
  assert.equal((await dialogo()).corpo, 'Cancela o pedido e a task no Vandro. Lia Moreira recebe o motivo. Use para o que não é da Tecnologia ou já foi resolvido.');
  p.chamadas.length = 0;
  await p.fill('#dlg-txt', 'não é daqui');
  await p.click('.dlg [data-dlg-ok]');
  assert.deepEqual(await toast(), ['PED-20 recusado · task cancelada no Vandro', null]);
  assert.deepEqual(posts(), [['/api/pedidos/PED-20/triagem/recusar', { motivo: 'não é daqui' }]]);
  assert.equal(await p.evaluate(() => location.hash), '#/fila?aba=triagem&setor=Financeiro');

  // Filtro de setor: "Todos" primeiro, depois os setores do serviço e da lista, sem repetir, na ordem do português.
  await p.click('#view .fila-filtro[data-id="setor"]');
  const setor = await dialogo();
  assert.deepEqual([setor.titulo, setor.corpo], ['Filtrar por setor', 'Os filtros combinam entre si. A contagem no topo muda junto.']);
  assert.deepEqual(setor.ops.map((o) => [o[0], o[3]]), [['', false], ['Ética', false], ['Financeiro', true], ['Operações', false], ['Zeladoria', false]]);
  await p.click('.dlg [data-dlg-pick=""]');
  await esperarAte(p, () => location.hash === '#/fila?aba=triagem');
});

test('filtro fora das opções no endereço: sai antes de ir ao serviço, com um aviso, e o endereço fica limpo', async () => {
  // O serviço falso recusa como o de verdade: sla e idade só com as opções fixas.
  const VALIDOS = { sla: ['late', 'risk', 'ok'], idade: ['h', 'd', 'w'] };
  const lista = (a) => {
    const q = new URLSearchParams(a.path.split('?')[1]);
    for (const [k, ok] of Object.entries(VALIDOS)) {
      if (q.has(k) && !ok.includes(q.get(k))) return { bruto: true, ...falha(400, 'INVALID', `Filtro inválido: ${k}.`) };
    }
    return { itens: [item(1)], total: 1 };
  };
  const p = await abrirFila('#/fila', rotasFila(lista));
  const CASOS = [
    // [endereço, consulta que sai, aviso, endereço depois]; cada consulta é nova, para não vir do cache.
    ['#/fila?sla=x&setor=Opera%C3%A7%C3%B5es', '&setor=Opera%C3%A7%C3%B5es', 'Filtro inválido ignorado: sla=x', '#/fila?setor=Opera%C3%A7%C3%B5es'],
    ['#/fila?idade=ano&sla=late', '&sla=late', 'Filtro inválido ignorado: idade=ano', '#/fila?sla=late'],
    ['#/fila?aba=caminho&idade=%3Cb%3E&sla=LATE&caminho=redes', '&caminho=redes', 'Filtro inválido ignorado: sla=LATE, idade=<b>', '#/fila?aba=caminho&caminho=redes'],
    ['#/fila?tipo=desconhecido&sla=risk', '&tipo=desconhecido&sla=risk', null, '#/fila?tipo=desconhecido&sla=risk'],
  ];
  for (const [hash, consulta, aviso, depois] of CASOS) {
    await p.evaluate(() => { document.getElementById('toastRegion').innerHTML = ''; });
    p.chamadas.length = 0;
    await ir(p, hash);
    await esperarAte(p, (h) => location.hash === h && !Marlune.state.carregando, depois);
    assert.deepEqual(listas(p), [`GET /api/pedidos?escopo=fila&ordem=score&pageSize=200${consulta}`], hash);
    const r = await p.evaluate(() => ({
      aviso: document.querySelector('#toastRegion .toast-msg')?.textContent ?? null,
      erro: !!document.querySelector('#view .erro-tela'), linhas: document.querySelectorAll('#view .fila-linha').length,
    }));
    assert.deepEqual(r, { aviso, erro: false, linhas: 1 }, hash);
  }
  assert.deepEqual(p.erros, []);
});

test('aba vazia pelos filtros: diz quantos há sem filtro e "Limpar filtros" leva rota e texto; a contagem é a da aba', async () => {
  // 12 na triagem, todos de Operações; os de Financeiro estão fora da triagem, e um sem caminho já foi resolvido.
  const ITENS = [
    ...Array.from({ length: 12 }, (_, i) => item(100 + i, { status: 'triagem', solicitante: OTAVIO })),
    item(200, { solicitante: LIA }), item(201, { status: 'atendimento', solicitante: LIA }),
    item(202, { status: 'resolvido', solicitante: LIA, caminho: null }),
  ];
  const SEM_FILTRO = 'GET /api/pedidos?escopo=fila&ordem=score&pageSize=200';
  const p = await abrirFila('#/fila?setor=Financeiro', rotasFila(filaPorConsulta(ITENS, BRUNA)));
  const vazioDe = (pg) => pg.evaluate(() => [document.querySelector('#view .vazio p')?.textContent ?? null,
    !!document.querySelector('#view .vazio [data-act="limpar-filtros"]')]);
  const vazio = async () => {
    await esperarAte(p, () => /sem filtro|vazia/.test(document.querySelector('#view .vazio p')?.textContent));
    return vazioDe(p);
  };
  assert.deepEqual([(await leitura(p)).contagem, listas(p)], ['3 pedidos', [SEM_FILTRO + '&setor=Financeiro']]);

  // O filtro de setor vem junto para a Triagem: ela não está vazia, o filtro é que a esvazia.
  await p.click('#view .tab[data-aba="triagem"]');
  assert.deepEqual(await vazio(), ['Nenhum pedido com estes filtros; 12 sem filtro.', true]);
  assert.deepEqual([(await leitura(p)).contagem, listas(p).filter((x) => x === SEM_FILTRO).length], ['0 pedidos', 1]);
  await p.click('#view .vazio [data-act="limpar-filtros"]');
  await esperarAte(p, () => document.querySelectorAll('#view .fila-triagem-item').length === 12);
  assert.deepEqual([await p.evaluate(() => location.hash), (await leitura(p)).contagem], ['#/fila?aba=triagem', '12 pedidos']);

  // Ao lado das abas, o que cada uma mostra: a triagem só a triagem; por caminho e o quadro, sem o item sem caminho nem o resolvido.
  const CONTAGENS = [['#/fila', '15 pedidos'], ['#/fila?aba=triagem', '12 pedidos'], ['#/fila?aba=caminho', '14 pedidos'], ['#/fila?aba=triagem&layout=board', '14 pedidos']];
  for (const [hash, contagem] of CONTAGENS) {
    await ir(p, hash);
    assert.equal((await leitura(p)).contagem, contagem, hash);
  }

  // Só o texto do topo (aqui o `q` da rota): conta a própria aba carregada, sem outra leitura; limpar leva o texto e o `q`.
  p.chamadas.length = 0;
  await ir(p, '#/fila?aba=triagem&q=' + encodeURIComponent('não existe'));
  assert.deepEqual(await vazio(), ['Nenhum pedido com estes filtros; 12 sem filtro.', true]);
  assert.deepEqual(listas(p), []);
  await p.click('#view .vazio [data-act="limpar-filtros"]');
  await esperarAte(p, () => document.querySelectorAll('#view .fila-triagem-item').length === 12);
  assert.deepEqual([await p.evaluate(() => location.hash), await p.inputValue('#filterInput')], ['#/fila?aba=triagem', '']);
  await p.fill('#filterInput', 'zzz');
  assert.deepEqual(await vazio(), ['Nenhum pedido com estes filtros; 12 sem filtro.', true]);

  // Filtro da rota e texto juntos: o texto esvazia a aba que o filtro deixava cheia, e a conta vem da fila sem filtro.
  await ir(p, '#/fila?setor=Opera%C3%A7%C3%B5es');
  await p.fill('#filterInput', 'zzz');
  assert.deepEqual(await vazio(), ['Nenhum pedido com estes filtros; 15 sem filtro.', true]);

  // Vazia também sem filtro: fica o aviso da própria aba.
  const q = await abrirFila('#/fila?aba=triagem&setor=Financeiro', rotasFila(filaPorConsulta(ITENS.slice(12), BRUNA)));
  await esperarAte(q, () => document.querySelector('#view .vazio p')?.textContent === 'Triagem vazia. Tudo que chegou já tem dono.');
  assert.ok(pedidosApi(q).includes(SEM_FILTRO));
  assert.equal(await q.locator('#view .vazio [data-act="limpar-filtros"]').count(), 0);

  // A fila sem filtro não veio: o aviso fica sem o número, com a saída, e a tela segue de pé.
  const r = await abrirFila('#/fila?aba=triagem&setor=Financeiro', rotasFila(filaPorConsulta(ITENS, BRUNA), {
    [SEM_FILTRO]: { bruto: true, ...falha(500, 'ERRO', 'fora do ar') },
  }));
  await esperarAte(r, () => Marlune.state.dados?.semFiltro === null);
  assert.deepEqual(await vazioDe(r), ['Nenhum pedido com estes filtros.', true]);
  assert.equal(await r.locator('#view .erro-tela').count(), 0);
  assert.deepEqual([...p.erros, ...q.erros, ...r.erros], []);
});

test('filtro "Comigo": só para quem atende, escolhido pelo teclado vai à consulta; outro valor sai com aviso', async () => {
  const ITENS = [item(1, { status: 'atendimento', responsavel: BRUNA }), item(2), item(3, { status: 'atendimento', responsavel: TEREZA })];
  const eu = ME.atendente.pessoa;
  const p = await abrirFila('#/fila', rotasFila(filaPorConsulta(ITENS, eu)), { me: ME.atendente });
  const botao = () => p.evaluate(() => {
    const b = document.querySelector('#view .fila-filtro[data-id="responsavel"]');
    return b && [b.textContent.trim(), b.dataset.on === 'true', b.getAttribute('aria-label')];
  });
  assert.deepEqual(await botao(), ['Responsável', false, null]);

  // Esc fecha sem escolher e o foco volta ao botão.
  await p.focus('#view .fila-filtro[data-id="responsavel"]');
  await p.keyboard.press('Enter');
  await esperarAte(p, () => document.activeElement?.dataset.dlgPick === '');
  assert.deepEqual(await p.evaluate(() => [...document.querySelectorAll('.dlg-op')].map((o) => [o.dataset.dlgPick, o.textContent])),
    [['', 'Todos'], ['eu', 'Comigo']]);
  await p.keyboard.press('Escape');
  assert.deepEqual(await p.evaluate(() => [MarluneUI.camadaAberta(), document.activeElement.dataset.id, location.hash]), [false, 'responsavel', '#/fila']);

  p.chamadas.length = 0;
  await p.keyboard.press('Enter');
  await esperarAte(p, () => document.activeElement?.dataset.dlgPick === '');
  await p.keyboard.press('ArrowDown');
  await p.keyboard.press('Enter');
  await esperarAte(p, () => !!document.querySelector('#view .fila-filtro[data-on="true"]') && !Marlune.state.carregando);
  assert.equal(await p.evaluate(() => location.hash), '#/fila?responsavel=eu');
  assert.deepEqual(listas(p), ['GET /api/pedidos?escopo=fila&ordem=score&pageSize=200&responsavel=eu']);
  assert.deepEqual([await botao(), (await leitura(p)).linhas], [['Responsável: comigo', true, 'Responsável: Comigo'], ['PED-1']]);

  // Valor fora da opção: não vai ao serviço, sai do endereço com o aviso.
  p.chamadas.length = 0;
  await ir(p, '#/fila?responsavel=todos');
  await esperarAte(p, () => location.hash === '#/fila' && !!document.querySelector('#toastRegion .toast'));
  assert.equal(await p.textContent('#toastRegion .toast-msg'), 'Filtro inválido ignorado: responsavel=todos');
  assert.ok(listas(p).every((x) => !x.includes('responsavel')), listas(p).join());

  // Quem não atende não tem o filtro: nem botão nem consulta.
  const q = await abrirFila('#/fila?responsavel=eu', rotasFila(filaPorConsulta(ITENS, eu)), { me: ME.solicitante });
  assert.equal(await q.locator('#view .fila-filtro[data-id="responsavel"]').count(), 0);
  assert.deepEqual(listas(q), ['GET /api/pedidos?escopo=fila&ordem=score&pageSize=200']);
  assert.deepEqual([...p.erros, ...q.erros], []);
});

test('mesclar sem candidatos: o aviso da página do pedido no lugar de uma lista vazia', async () => {
  const ITENS = [item(30, { status: 'triagem', acoes: ['mesclar'] }), item(31, { status: 'fila', confidencial: true })];
  const p = await abrirFila('#/fila?aba=triagem', rotasFila(ITENS));
  await p.click('[data-numero="PED-30"] [data-act="mesclar"]');
  await esperarAte(p, () => !!document.querySelector('#toastRegion .toast'));
  const r = await p.evaluate(() => [document.querySelector('#toastRegion .toast-msg').textContent,
    document.querySelector('#toastRegion .toast-icone').classList[1], document.querySelectorAll('#layer dialog').length, MarluneUI.camadaAberta()]);
  assert.deepEqual(r, ['Nenhum outro pedido ativo para mesclar.', 'ph-info', 0, false]);
});

test('labels além de duas: o "+n" recebe o foco pelo Tab e tem como nome as que ficaram de fora', async () => {
  const CASOS = [
    // [labels, nome do "+n" (null: não há)]
    [['VIP', 'Rede'], null],
    [['VIP', 'Rede', 'legado'], 'Mais 1 label: legado'],
    [['VIP', 'Rede', 'legado', '<b>fiscal</b>'], 'Mais 2 labels: legado, <b>fiscal</b>'],
  ];
  const p = await abrirFila('#/fila', rotasFila(CASOS.map(([labels], i) => item(40 + i, { labels }))));
  for (const [[labels, nome], i] of CASOS.map((c, i) => [c, i])) {
    const linha = `#view [data-row="PED-${40 + i}"]`;
    const mais = await p.evaluate((s) => {
      const m = document.querySelector(s + ' .fila-mais');
      return m && [m.textContent, m.title];
    }, linha);
    if (!nome) { assert.equal(mais, null, labels.join()); continue; }
    assert.deepEqual(mais, [`+${labels.length - 2}`, labels.slice(2).join(', ')], nome);
    assert.equal(await p.getByRole('img', { name: nome, exact: true }).count(), 1, nome);
    await p.focus(linha + ' .pl-abrir');
    await p.keyboard.press('Tab');
    assert.equal(await p.evaluate(() => document.activeElement.getAttribute('aria-label')), nome);
  }
});

test('da largura mínima da janela para cima a linha mantém caminho, prazo, idade e score, e a legenda fica', async () => {
  for (const largura of [960, 1100, 1400]) {
    const p = await abrirFila('#/fila', rotasFila([item(60, { labels: ['VIP', 'Rede', 'legado'] }), item(61)]), { largura });
    const r = await p.evaluate(() => {
      const linha = document.querySelector('#view [data-row="PED-60"]');
      const caixa = linha.getBoundingClientRect();
      const visto = (el) => {
        if (!el || !el.checkVisibility()) return null;
        const c = el.getBoundingClientRect();
        // Inteiro dentro da linha e com texto à vista, não espremido a nada.
        return c.width > 12 && c.left >= caixa.left && c.right <= caixa.right && c.top >= caixa.top && c.bottom <= caixa.bottom;
      };
      return {
        titulo: visto(linha.querySelector('.pl-titulo')), caminho: visto(linha.querySelector('.fila-rota')),
        prazo: visto(linha.querySelector('.fila-prazo')), idade: visto(linha.querySelector('.pl-idade')),
        score: visto(linha.querySelector('.score-btn')), mais: visto(linha.querySelector('.fila-mais')),
        legenda: visto(document.querySelector('#view .fila-legenda')) !== null,
      };
    });
    assert.deepEqual(r, { titulo: true, caminho: true, prazo: true, idade: true, score: true, mais: true, legenda: true }, `${largura} px`);
    await p.contexto.close();
  }
});
