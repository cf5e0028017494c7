// Peças de pedido (MarlunePedido): rota, texto de posição, linha, cartão da IA
// com destaques e cliques, distribuição, aprovar, negar e o detalhamento do score.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { RAIZ } from './apoio/servidor.mjs';
import { abrirApp, registrarTela, pedidosApi, ME, falha } from './apoio-nucleo.mjs';

const LIA = { id: 'p1', nome: 'Lia Moreira', iniciais: 'LM', cor: '#6a3535', setor: 'Financeiro' };
const BRUNA = { id: 'p5', nome: 'Bruna Costa', iniciais: 'BC', cor: '#3c5a49' };
const CAMINHO = { slug: 'bi', nome: 'BI', nomeCompleto: 'Dados › BI', cor: '#4fbf86' };

const ITENS = [
  { numero: 'PED-7', titulo: 'Relatório <b>de</b> "vendas" & metas', status: 'aprovacao', statusRotulo: 'Em aprovação',
    caminho: CAMINHO, idadeTexto: 'há 2 h', responsavel: null, solicitante: LIA, acoes: ['aprovar', 'negar'] },
  { numero: 'PED-8', titulo: 'Acesso ao ERP', status: 'atendimento', statusRotulo: 'Em atendimento',
    caminho: CAMINHO, idadeTexto: 'há 1 dia útil', responsavel: BRUNA, solicitante: LIA },
];
const CARTAO = {
  tipo: 'duplicata', eyebrow: 'Triagem sugerida', origem: 'modelo de decisão', confianca: 'alta', confiancaRotulo: 'Alta confiança',
  texto: '87% de chance de ser o mesmo que PED-12 · Relatório <BI> & "metas".',
  distribuicao: [{ rotulo: 'Mesclar', icone: 'ph-git-merge', pct: 87, top: true }, { rotulo: 'Aceitar', pct: 104.6 }, { rotulo: 'Recusar', icone: 'fa-x', pct: 'x' }],
  fatos: [{ rotulo: 'Prioridade', valor: 'P2', detalhe: 'Alta', icone: 'ph-flag' }, { rotulo: 'Caminho', valor: 'Dados › BI' }],
  ajuda: 'Mesclar junta a conversa e avisa quem pediu.',
  acoes: [{ id: 'mesclar', rotulo: 'Mesclar em PED-12', primaria: true, icone: 'ph-git-merge', alvo: 'PED-12' }, { id: 'descartar', rotulo: 'Descartar' }],
};

let nav, pagina;
// Respostas do serviço falso que os testes trocam.
const resp = { decisao: null, score: null };
const rotas = {
  'GET /api/pedidos': { itens: ITENS, total: 2 },
  'POST /api/pedidos/PED-7/aprovacao': () => resp.decisao || {},
  'GET /api/pedidos/PED-7/score': () => resp.score,
};

// Tela de teste: as linhas, botões de aprovar/negar, o cartão e uma barra de score.
const TELA = `{
  carregar() { return MarluneApi.get('/api/pedidos', { escopo: 'aprovacoes' }); },
  render(d) {
    const P = MarlunePedido;
    return '<div class="pagina"><div class="group-card">' + d.itens.map(P.linha).join('') + '</div>' +
      '<input id="marca" aria-label="Marca" value="">' +
      '<button id="apInterna" data-act="aprovar" data-id="PED-7" data-destino="interna">Aprovar</button>' +
      '<button id="apVandro" data-act="aprovar" data-id="PED-7" data-destino="vandro">Aprovar</button>' +
      '<button id="apSem" data-act="aprovar" data-id="PED-7">Aprovar</button>' +
      '<button id="negar" data-act="negar" data-id="PED-7" data-nome="Lia Moreira">Negar</button>' +
      '<button id="negarSem" data-act="negar" data-id="PED-7">Negar</button>' +
      '<div style="margin:16px 0">' + MarluneUI.scoreBar('PED-7', { total: 41.6, prioridade: 20, prazo: 12, idade: 9.6 }, 60) + '</div>' +
      P.cartaoIa(window.__cartao, { destaques: ['PED-12 · Relatório <BI> & "metas"'],
        attrs: (a) => 'data-act="ia-' + MarluneUI.esc(a.id) + '" data-id="PED-7" data-alvo="' + MarluneUI.esc(a.alvo) + '"' }) +
      '</div>';
  },
  acoes: {
    aprovar: (c) => MarlunePedido.aprovar(c.id, c.el.dataset.destino),
    negar: (c) => MarlunePedido.negar(c.id, c.el.dataset.nome),
    score: MarlunePedido.score,
  },
}`;

before(async () => {
  nav = await abrirNavegador();
  pagina = await abrirApp(nav, { me: ME.gestor, rotas });
  await pagina.evaluate((c) => { window.__cartao = c; }, CARTAO);
  await registrarTela(pagina, 'aprovacoes', TELA);
  await pagina.evaluate(() => Marlune.ir('aprovacoes'));
  await esperarAte(pagina, () => !!document.querySelector('#view .pedido-linha'));
});
after(() => nav?.fechar());
beforeEach(async () => {
  resp.decisao = null;
  resp.score = null;
  await pagina.evaluate(() => { MarluneUI.fecharCamada(); document.getElementById('toastRegion').innerHTML = ''; });
});

const noModulo = (fn, arg) => pagina.evaluate(fn, arg);
const limpar = () => { pagina.chamadas.length = 0; };
const escritas = () => pagina.chamadas.filter((c) => c.comando === 'api_request' && c.args.method === 'POST').map((c) => [c.args.path, c.args.body]);
const toast = () => pagina.evaluate(() => {
  const t = document.querySelector('#toastRegion .toast');
  return t && [t.querySelector('.toast-msg').textContent, t.querySelector('.toast-icone').classList[1], !!t.querySelector('[data-open]')];
});

test('rota e texto de posição', async () => {
  const ROTAS = [
    [['PED-1043', '/confirmar'], '/api/pedidos/PED-1043/confirmar'],
    [['PED-1'], '/api/pedidos/PED-1'],
    [['PED-1', null], '/api/pedidos/PED-1'],
    [['a/b?c#d', '/x'], '/api/pedidos/a%2Fb%3Fc%23d/x'],
    [[null, '/score'], '/api/pedidos//score'],
  ];
  assert.deepEqual(await noModulo((c) => c.map((a) => MarlunePedido.rota(...a)), ROTAS.map(([a]) => a)), ROTAS.map(([, e]) => e));

  const INFO = [
    ['fila com posição', { status: 'fila', posicao: 3 }, '3º na fila'],
    ['fila com posição 0', { status: 'fila', posicao: 0 }, 'Na fila'],
    ['fila sem posição', { status: 'fila' }, 'Na fila'],
    ['fila com posição nula', { status: 'fila', posicao: null }, 'Na fila'],
    ['triagem ignora posição', { status: 'triagem', posicao: 2 }, 'Em triagem'],
    ['atendimento com responsável', { status: 'atendimento', responsavel: { nome: '  Bruna  Costa' } }, 'com Bruna'],
    ['atendimento sem responsável', { status: 'atendimento', responsavel: null }, 'Em atendimento'],
    ['aguardando quem pediu', { status: 'aguardando', statusRotulo: 'Aguardando você', solicitante: LIA }, 'aguardando você'],
    ['aguardando, visto pelo gestor', { status: 'aguardando', statusRotulo: 'Aguardando solicitante', solicitante: LIA }, 'aguardando Lia'],
    ['aguardando sem solicitante', { status: 'aguardando' }, 'aguardando '],
    ['estado desconhecido', { status: 'xyz' }, 'Em triagem'],
    ['cancelado', { status: 'cancelado', posicao: 4 }, 'Cancelado'],
    ['sem registro', null, 'Em triagem'],
  ];
  const r = await noModulo((c) => c.map((p) => MarlunePedido.info(p)), INFO.map(([, p]) => p));
  INFO.forEach(([nome, , esperado], i) => assert.equal(r[i], esperado, nome));
});

test('linha do pedido', async () => {
  const CASOS = [
    ['completa, título com marcação', ITENS[0],
      { row: 'PED-7', vd: true, open: 'PED-7', nome: 'Abrir pedido PED-7: Relatório <b>de</b> "vendas" & metas', numero: 'PED-7',
        titulo: 'Relatório <b>de</b> "vendas" & metas', caminho: 'Dados › BI', info: 'Em aprovação', idade: 'há 2 h', avatar: 'Sem responsável',
        ordem: ['status-dot', 'pl-abrir', 'pl-caminho', 'pl-info', 'pl-idade', 'avatar'], dot: 'Em aprovação · estado vem do Vandro' }],
    ['com responsável', ITENS[1], { info: 'com Bruna', avatar: 'Bruna Costa', idade: 'há 1 dia útil' }],
    ['só o número', { numero: 'PED-9' },
      { nome: 'Abrir pedido PED-9: ', titulo: '', caminho: '', info: 'Em triagem', idade: '', avatar: 'Sem responsável', dot: 'Em triagem · estado vem do Vandro' }],
  ];
  const r = await noModulo((casos) => casos.map((p) => {
    const d = document.createElement('div');
    d.innerHTML = MarlunePedido.linha(p);
    const l = d.firstElementChild;
    const b = l.querySelector('.pl-abrir');
    return {
      unico: d.children.length === 1, semB: !l.querySelector('.pl-titulo b'),
      row: l.dataset.row, vd: l.hasAttribute('data-vd-row'), open: b.dataset.open, nome: b.getAttribute('aria-label'),
      numero: b.querySelector('.pl-numero').textContent, titulo: b.querySelector('.pl-titulo').textContent,
      caminho: l.querySelector('.pl-caminho').textContent, info: l.querySelector('.pl-info').textContent,
      idade: l.querySelector('.pl-idade').textContent, avatar: l.querySelector('.avatar').title,
      ordem: [...l.children].map((c) => ['status-dot', 'pl-abrir', 'pl-caminho', 'pl-info', 'pl-idade', 'avatar'].find((k) => c.classList.contains(k))),
      dot: l.querySelector('.status-dot').title,
    };
  }), CASOS.map(([, p]) => p));
  CASOS.forEach(([nome, , esperado], i) => {
    assert.ok(r[i].unico && r[i].semB, nome);
    for (const [k, v] of Object.entries(esperado)) assert.deepEqual(r[i][k], v, `${nome}: ${k}`);
  });
});

test('destaques do cartão: escapados, sobrepostos e o percentual do começo', async () => {
  // [nome, texto, destaques, HTML esperado dentro do parágrafo]
  const CASOS = [
    ['percentual e pedido parecido', '87% parecido com PED-12 · Impressora', ['PED-12 · Impressora'], '<b>87%</b> parecido com <b>PED-12 · Impressora</b>'],
    ['destaque com marcação', 'Veja PED-3 · <img src=x> & "aspas" já', ['PED-3 · <img src=x> & "aspas"'],
      'Veja <b>PED-3 · &lt;img src=x&gt; &amp; &quot;aspas&quot;</b> já'],
    ['apóstrofo', "it's ok", ["it's"], '<b>it&#39;s</b> ok'],
    ['sobrepostos viram um só', 'abcdef', ['abcd', 'cdef'], '<b>abcdef</b>'],
    ['um dentro do outro', 'ver PED-12 agora', ['PED-1', 'PED-12'], 'ver <b>PED-12</b> agora'],
    ['vizinho do percentual', '90%PED-1', ['PED-1'], '<b>90%PED-1</b>'],
    ['toda ocorrência', 'PED-1 e PED-1', ['PED-1'], '<b>PED-1</b> e <b>PED-1</b>'],
    ['não casa dentro de uma entidade', 'a < b & c', ['lt', 'amp', 'b'], 'a &lt; <b>b</b> &amp; c'],
    ['destaque que é a marca de negrito', 'b<b>', ['b', '<b>'], '<b>b&lt;b&gt;</b>'],
    ['destaques vazios e nulos', 'nada aqui', ['', null, undefined], 'nada aqui'],
    ['quatro dígitos não', '1000% certo', [], '1000% certo'],
    ['percentual fora do começo', 'certeza de 87%', [], 'certeza de 87%'],
    ['espaço antes do percentual', ' 87% x', [], ' 87% x'],
    ['cem por cento', '100% certo', undefined, '<b>100%</b> certo'],
  ];
  const r = await noModulo((casos) => casos.map(([, texto, destaques]) => {
    const h = MarlunePedido.cartaoIa({ texto }, { destaques });
    const d = document.createElement('div');
    d.innerHTML = h;
    const p = d.querySelector('.ia-texto');
    return {
      interno: /<p class="ia-texto">([\s\S]*?)<\/p>/.exec(h)[1],
      texto: p.textContent,
      so: [...p.querySelectorAll('*')].every((e) => e.tagName === 'B' && !e.children.length),
    };
  }), CASOS);
  CASOS.forEach(([nome, texto, , esperado], i) => {
    assert.equal(r[i].interno, esperado, nome);
    assert.equal(r[i].texto, texto, `${nome}: o texto lido é o original`);
    assert.ok(r[i].so, `${nome}: nada além de negrito`);
  });
});

test('cartão da IA: cabeçalho, confiança, fatos e ações', async () => {
  const r = await noModulo((c) => {
    const el = (h) => { const d = document.createElement('div'); d.innerHTML = h; return d.firstElementChild; };
    const conf = (o) => { const b = el(MarlunePedido.cartaoIa(o)).querySelector('.ia-confianca'); return b && [b.dataset.nivel, b.textContent]; };
    const card = el(MarlunePedido.cartaoIa(c, {
      attrs: (a) => `data-ai="${MarluneUI.esc(a.id)}" data-alvo="${MarluneUI.esc(a.alvo)}"`,
      fato: (f) => f.rotulo === 'Caminho' ? '<i id="fatoProprio"></i>' + MarluneUI.esc(f.valor) : MarluneUI.esc(f.valor),
    }));
    const padrao = el(MarlunePedido.cartaoIa(c));
    return {
      nome: card.getAttribute('aria-label'), tipo: card.dataset.tipo,
      cab: card.querySelector('.ia-cab').textContent,
      partes: [...card.children].map((x) => x.className),
      semConf: conf({ eyebrow: 'x' }), media: conf({ confianca: 'media' }), alta: conf({ confianca: 'alta', confiancaRotulo: 'Alta confiança' }),
      fatosPadrao: [...padrao.querySelectorAll('.ia-fato')].map((f) => [f.querySelector('dt').textContent, f.querySelector('dd').textContent,
        f.querySelector('dd .ph')?.classList[1] || null, f.querySelector('.ia-fato-detalhe')?.textContent || null]),
      fatoProprio: !!card.querySelector('.ia-fato #fatoProprio'),
      ajuda: card.querySelector('.ia-ajuda').textContent,
      botoes: [...card.querySelectorAll('.ia-acoes button')].map((b) => [b.className, b.textContent, b.dataset.ai, b.dataset.alvo, b.querySelector('.ph')?.classList[1] || null]),
      semAttrs: [...padrao.querySelectorAll('.ia-acoes button')].map((b) => b.getAttributeNames().join(' ')),
      vazio: [...el(MarlunePedido.cartaoIa({ eyebrow: 'Só isso' })).children].map((x) => x.className),
    };
  }, CARTAO);
  assert.equal(r.nome, 'Triagem sugerida');
  assert.equal(r.tipo, 'duplicata');
  assert.equal(r.cab, 'Triagem sugerida · modelo de decisãoAlta confiança');
  assert.deepEqual(r.partes, ['ia-cab', 'ia-texto', 'ia-dist', 'ia-fatos', 'ia-acoes']);
  assert.equal(r.semConf, null);
  assert.deepEqual(r.media, ['media', 'confiança media']);
  assert.deepEqual(r.alta, ['alta', 'Alta confiança']);
  assert.deepEqual(r.fatosPadrao, [['Prioridade', 'P2Alta', 'ph-flag', 'Alta'], ['Caminho', 'Dados › BI', null, null]]);
  assert.ok(r.fatoProprio);
  assert.equal(r.ajuda, CARTAO.ajuda);
  assert.deepEqual(r.botoes, [
    ['btn btn-primario btn-sm', 'Mesclar em PED-12', 'mesclar', 'PED-12', 'ph-git-merge'],
    ['btn btn-texto', 'Descartar', 'descartar', '', null],
  ]);
  assert.deepEqual(r.semAttrs, ['type class', 'type class']);
  assert.deepEqual(r.vazio, ['ia-cab']);
});

test('distribuição do modelo: percentual arredondado e limitado a 0..100', async () => {
  const CASOS = [
    [{ rotulo: 'A', pct: 87, top: true, icone: 'ph-git-merge' }, ['true', 'ph-git-merge', 'A', '87%', '87%']],
    [{ rotulo: 'B', pct: 104.6 }, ['false', 'ph-question', 'B', '100%', '100%']],
    [{ rotulo: 'C', pct: 'x', icone: 'fa-x' }, ['false', 'ph-question', 'C', '0%', '0%']],
    [{ rotulo: 'D', pct: -3 }, ['false', 'ph-question', 'D', '0%', '0%']],
    [{ rotulo: 'E', pct: '49.5' }, ['false', 'ph-question', 'E', '50%', '50%']],
    [{ rotulo: 'F' }, ['false', 'ph-question', 'F', '0%', '0%']],
    [{ rotulo: '<i>G</i>', pct: null }, ['false', 'ph-question', '<i>G</i>', '0%', '0%']],
  ];
  const r = await noModulo((lista) => {
    const d = document.createElement('div');
    d.innerHTML = MarlunePedido.distribuicao(lista);
    const raiz = d.firstElementChild;
    return {
      papel: [raiz.getAttribute('role'), raiz.getAttribute('aria-label'), d.children.length],
      ops: [...raiz.querySelectorAll('.ia-dist-op')].map((o) => [o.dataset.top, o.querySelector('.ia-dist-ic').classList[1],
        o.querySelector('.ia-dist-rotulo').textContent, o.querySelector('.ia-dist-barra').style.width, o.querySelector('.ia-dist-pct').textContent]),
      vazias: [MarlunePedido.distribuicao([]), MarlunePedido.distribuicao(null), MarlunePedido.distribuicao('x')],
    };
  }, CASOS.map(([o]) => o));
  assert.deepEqual(r.papel, ['img', 'Distribuição do modelo de decisão', 1]);
  CASOS.forEach(([o, esperado], i) => assert.deepEqual(r.ops[i], esperado, JSON.stringify(o)));
  assert.deepEqual(r.vazias, ['', '', '']);
});

test('vocabulário acoes: pode e comando', async () => {
  const r = await noModulo(async () => {
    const P = MarlunePedido;
    const pode = [P.pode({ acoes: ['aprovar'] }, 'aprovar'), P.pode({ acoes: ['aprovar'] }, 'negar'), P.pode({}, 'aprovar'), P.pode(null, 'aprovar')];
    const erro = await P.comando('voar', 'PED-7', {}).then(() => null, (e) => [e.name, e.code]);
    return { pode, erro, nomes: Object.keys(P.ACOES).length, congelado: Object.isFrozen(P.ACOES) };
  });
  assert.deepEqual(r.pode, [true, false, false, false]);
  assert.deepEqual(r.erro, ['MarluneErro', 'ACAO_DESCONHECIDA']);
  assert.equal(r.nomes, 17);
  assert.ok(r.congelado);

  const CASOS = [
    ['responder', { corpo: 'oi', visibilidade: 'interna' }, '/api/pedidos/PED-7/mensagens', { visibilidade: 'publica', corpo: 'oi' }],
    ['nota_interna', { corpo: 'só time' }, '/api/pedidos/PED-7/mensagens', { visibilidade: 'interna', corpo: 'só time' }],
    ['pedir_info', { texto: 'qual filial?' }, '/api/pedidos/PED-7/triagem/pedir-info', { texto: 'qual filial?' }],
    ['aceitar', undefined, '/api/pedidos/PED-7/triagem/aceitar', {}],
  ];
  const servico = pagina.respostas.api_request;
  pagina.respostas.api_request = () => ({ status: 200, body: { success: true, data: null } });
  limpar();
  try {
    await noModulo((cs) => Promise.all(cs.map(([n, c]) => MarlunePedido.comando(n, 'PED-7', c))), CASOS);
  } finally {
    pagina.respostas.api_request = servico;
  }
  assert.deepEqual(escritas(), CASOS.map(([, , caminho, corpo]) => [caminho, corpo]));
});

test('aprovar: comando, aviso pelo destino, recarga; na falha só o aviso de erro', async () => {
  const CASOS = [
    ['#apInterna', 'PED-7 aprovado'],
    ['#apVandro', 'PED-7 aprovado · criando a task no Vandro…'],
    ['#apSem', 'PED-7 aprovado · criando a task no Vandro…'],
  ];
  for (const [botao, aviso] of CASOS) {
    limpar();
    const antes = await pagina.evaluate(() => Marlune.state.carregadoEm);
    await pagina.click(botao);
    await esperarAte(pagina, () => !!document.querySelector('#toastRegion .toast'));
    assert.deepEqual(await toast(), [aviso, 'ph-arrows-clockwise', true], botao);
    assert.deepEqual(escritas(), [['/api/pedidos/PED-7/aprovacao', { decisao: 'aprovar' }]], botao);
    await esperarAte(pagina, (t) => Marlune.state.carregadoEm > t, antes);
    assert.ok(pedidosApi(pagina).includes('GET /api/pedidos?escopo=aprovacoes'), `${botao}: recarga da tela`);
    assert.ok(pedidosApi(pagina).includes('GET /api/nav/contadores'), `${botao}: recarga dos contadores`);
    await pagina.evaluate(() => { document.getElementById('toastRegion').innerHTML = ''; });
  }

  resp.decisao = { bruto: true, ...falha(409, 'JA_DECIDIDO', 'Outra pessoa já decidiu este pedido.') };
  await pagina.fill('#marca', 'meio digitado');
  await pagina.evaluate(() => { window.__linha = document.querySelector('[data-row="PED-7"]'); });
  limpar();
  await pagina.click('#apInterna');
  await esperarAte(pagina, () => !!document.querySelector('#toastRegion .toast'));
  assert.deepEqual(await toast(), ['Outra pessoa já decidiu este pedido.', 'ph-warning-circle', false]);
  await pagina.waitForTimeout(100);
  // A pré-carga do menu pode ler outras telas; de PED-7, só a escrita.
  assert.deepEqual(pedidosApi(pagina).filter((x) => x.includes('PED-7') || x.includes('/api/nav/')), ['POST /api/pedidos/PED-7/aprovacao'], 'sem recarga depois da falha');
  assert.equal(await pagina.inputValue('#marca'), 'meio digitado');
  assert.ok(await pagina.evaluate(() => window.__linha === document.querySelector('[data-row="PED-7"]')), 'a tela ficou como estava');
});

test('negar: diálogo, corpo sem motivo vazio, e a falha mantém o diálogo e o motivo', async () => {
  await pagina.click('#negar');
  const dlg = await pagina.evaluate(() => {
    const d = document.querySelector('#layer dialog');
    return [d.hasAttribute('data-danger'), d.querySelector('.dlg-icone .ph').classList[1], d.querySelector('h2').textContent,
      d.querySelector('.dlg-corpo').textContent, d.querySelector('.dlg-label').textContent, d.querySelector('#dlg-txt').placeholder,
      d.querySelector('[data-dlg-ok]').textContent, document.activeElement.id];
  });
  assert.deepEqual(dlg, [true, 'ph-x-circle', 'Negar PED-7?',
    'O pedido é cancelado e Lia Moreira recebe o motivo por e-mail. Dá para abrir de novo depois.',
    'Motivo', 'Ex.: já temos esse relatório no BI; use o painel de devoluções.', 'Negar pedido', 'dlg-txt']);

  // Falha: a mensagem do serviço no diálogo, o motivo continua lá, o botão volta.
  resp.decisao = { bruto: true, ...falha(500, 'FALHA_VANDRO', 'O Vandro não respondeu. Tente de novo.') };
  limpar();
  await pagina.fill('#dlg-txt', '  já temos no BI  ');
  await pagina.click('[data-dlg-ok]');
  await esperarAte(pagina, () => !document.querySelector('#layer .dlg-erro')?.hidden);
  const falhou = await pagina.evaluate(() => {
    const d = document.querySelector('#layer dialog');
    return [d.open, d.querySelector('.dlg-erro').textContent, d.querySelector('#dlg-txt').value, d.querySelector('[data-dlg-ok]').disabled,
      !!document.querySelector('#toastRegion .toast')];
  });
  assert.deepEqual(falhou, [true, 'O Vandro não respondeu. Tente de novo.', '  já temos no BI  ', false, false]);
  assert.deepEqual(escritas(), [['/api/pedidos/PED-7/aprovacao', { decisao: 'negar', motivo: 'já temos no BI' }]]);

  resp.decisao = null;
  limpar();
  await pagina.click('[data-dlg-ok]');
  await esperarAte(pagina, () => !document.querySelector('#layer dialog'));
  assert.deepEqual(await toast(), ['PED-7 negado. Quem pediu foi avisado.', 'ph-x-circle', false]);
  assert.deepEqual(escritas(), [['/api/pedidos/PED-7/aprovacao', { decisao: 'negar', motivo: 'já temos no BI' }]]);

  // Sem nome: "quem pediu"; motivo vazio: nenhuma chave motivo.
  await pagina.click('#negarSem');
  assert.match(await pagina.locator('#layer .dlg-corpo').textContent(), /^O pedido é cancelado e quem pediu recebe/);
  limpar();
  await pagina.fill('#dlg-txt', '   ');
  await pagina.click('[data-dlg-ok]');
  await esperarAte(pagina, () => !document.querySelector('#layer dialog'));
  assert.deepEqual(escritas(), [['/api/pedidos/PED-7/aprovacao', { decisao: 'negar' }]]);
});

test('cliques do cartão da IA: sem id da sugestão ou sem alvo nada sai; mesclar vai com viaIa e roda o depois', async () => {
  const servico = pagina.respostas.api_request;
  pagina.respostas.api_request = (a) => (a.method === 'POST' ? { status: 200, body: { success: true, data: {} } } : servico(a));
  limpar();
  let r;
  try {
    r = await noModulo(async () => {
      let depois = 0;
      const a = MarlunePedido.acoesIa((ctx) => ({ numero: ctx.id, ia: ctx.ia }), { depois: () => { depois++; } });
      const botao = (alvo) => { const b = document.createElement('button'); if (alvo !== undefined) b.setAttribute('data-alvo', alvo); return b; };
      const nada = [
        a.aplicar({ id: 'PED-7', ia: null }), a.aplicar({ id: 'PED-7', ia: { sugestaoId: '' } }), a.descartar({ id: 'PED-7', ia: 'x' }),
        a.mesclar({ id: 'PED-7', el: botao() }), a.mesclar({ id: 'PED-7', el: botao('') }), a.mesclar({ id: 'PED-7', el: null }),
      ];
      // O id 0 vale: só a falta do id cala o clique.
      await Promise.all([a.aplicar({ id: 'PED-7', ia: { sugestaoId: 0 } }), a.descartar({ id: 'PED-7', ia: { sugestaoId: 'c3' } }),
        a.mesclar({ id: 'PED-7', el: botao('PED-12') })]);
      return { nada: nada.map((x) => x === undefined), depois };
    });
  } finally {
    pagina.respostas.api_request = servico;
  }
  assert.deepEqual(r, { nada: [true, true, true, true, true, true], depois: 1 });
  assert.deepEqual(escritas(), [['/api/pedidos/PED-7/triagem/aplicar-ia', { sugestaoId: 0 }], ['/api/pedidos/PED-7/ia/descartar', { sugestaoId: 'c3' }],
    ['/api/pedidos/PED-7/triagem/mesclar', { alvo: 'PED-12', viaIa: true }]]);
});

test('detalhamento do score: popover no botão; na falha aviso de erro e nada abre', async () => {
  resp.score = { numero: 'PED-7', parcelas: [
    { rotulo: 'Prioridade', texto: 'P2 · Alta', valor: 20.4 }, { rotulo: 'Prazo', texto: '62% do prazo', valor: 11.5 }, { rotulo: 'Idade', valor: -0.2 }],
  total: 41.6 };
  limpar();
  await pagina.click('#view [data-score="PED-7"]');
  await esperarAte(pagina, () => !!document.querySelector('#layer .popover'));
  assert.deepEqual(pedidosApi(pagina).filter((x) => x.includes('PED-7')), ['GET /api/pedidos/PED-7/score']);
  const pop = await pagina.evaluate(() => {
    const p = document.querySelector('#layer .popover');
    const b = document.querySelector('#view [data-score]').getBoundingClientRect();
    return [p.getAttribute('role'), p.getAttribute('aria-label'), p.querySelector('h2').textContent,
      [...p.querySelectorAll('.score-pop-linha')].map((l) => [l.querySelector('dt').childNodes[0].textContent, l.querySelector('small')?.textContent || null, l.querySelector('dd').textContent]),
      Math.round(p.getBoundingClientRect().left) === Math.round(b.left)];
  });
  assert.deepEqual(pop, ['dialog', 'Detalhamento do score', 'Score de PED-7',
    [['Prioridade', 'P2 · Alta', '20'], ['Prazo', '62% do prazo', '12'], ['Idade', null, '0'], ['Total', null, '42']], true]);
  await pagina.keyboard.press('Escape');
  await esperarAte(pagina, () => !document.querySelector('#layer .popover'));

  resp.score = { bruto: true, ...falha(404, 'NAO_ENCONTRADO', 'Esse pedido não existe mais.') };
  await pagina.click('#view [data-score="PED-7"]');
  await esperarAte(pagina, () => !!document.querySelector('#toastRegion .toast'));
  assert.deepEqual(await toast(), ['Esse pedido não existe mais.', 'ph-warning-circle', false]);
  assert.equal(await pagina.locator('#layer .popover').count(), 0);
});

test('axe nas peças, nos dois temas', async () => {
  const axe = await fs.readFile(path.join(RAIZ, 'node_modules/axe-core/axe.min.js'), 'utf8');
  for (const esquema of ['dark', 'light']) {
    const p = await abrirApp(nav, { me: ME.gestor, rotas: { ...rotas, 'GET /api/pedidos/PED-7/score': { numero: 'PED-7', parcelas: [{ rotulo: 'Prioridade', texto: 'P2', valor: 20 }], total: 41 } }, esquema, movimentoReduzido: true });
    await p.evaluate((c) => { window.__cartao = c; }, CARTAO);
    await registrarTela(p, 'aprovacoes', TELA);
    await p.evaluate(() => Marlune.ir('aprovacoes'));
    await esperarAte(p, () => !!document.querySelector('#view .ia-cartao'));
    await p.click('#view [data-score="PED-7"]');
    await esperarAte(p, () => !!document.querySelector('#layer .popover'));
    if (process.env.MARLUNE_CAPTURAS) await p.screenshot({ path: `${process.env.MARLUNE_CAPTURAS}/pedido-comum-${esquema}.png`, fullPage: true });
    await p.evaluate(axe);
    const v = await p.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
    const graves = v.violations.filter((x) => x.impact === 'serious' || x.impact === 'critical')
      .map((x) => `${x.id}: ${x.nodes.map((n) => n.target.join(' ')).join(', ')}`);
    assert.deepEqual(graves, [], esquema);
    await p.contexto.close();
  }
});
