// Aprovações: frase de introdução pelo catálogo, cartões (botões por `acoes`,
// prazo, resumo), contagem além da página, aprovar e negar pelo padrão de escrita.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { abrirApp, pedidosApi, ME, falha } from './apoio-nucleo.mjs';
import { LIA, OTAVIO, SUPORTE } from './apoio-pedido.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

const XSS = '<img src=x onerror="window.__xss=1">';
const FIM = ' pelo gestor antes da fila. O prazo começa depois da aprovação; negar cancela o pedido com motivo.';

// Item da lista escopo=aprovacoes como o serviço de desenvolvimento manda.
const item = (n, extra = {}) => ({
  numero: `PED-${n}`, titulo: `Notebook ${n}`, status: 'aprovacao', statusRotulo: 'Em aprovação', posicao: null, responsavel: null,
  solicitante: LIA, caminho: SUPORTE, tipo: { slug: 'equipamento', nome: 'Equipamento', icone: 'ph-desktop' }, nivel: 'P3',
  prazos: { resolucaoMin: 480 }, idadeTexto: 'há 2 h', acoes: ['aprovar', 'negar'], descricaoResumo: 'Para o coordenador novo.', ...extra,
});
const tipo = (nome, aprovacao) => ({ slug: nome.toLowerCase(), nome, icone: 'ph-file-text', selos: { aprovacaoGestor: aprovacao } });
const CATALOGO = { podeAbrir: true, tipos: [tipo('Acesso', true), tipo('Suporte', false), tipo('Equipamento', true), tipo('Relatório', true)] };

async function abrirAprovacoes(opcoes = {}) {
  const r = { lista: opcoes.lista ?? { itens: [item(1)], total: 1 }, catalogo: opcoes.catalogo ?? CATALOGO, escrita: null };
  const valor = (v) => (typeof v === 'function' ? v() : v);
  const rotas = {
    'GET /api/pedidos': () => valor(r.lista),
    'GET /api/catalogo': () => valor(r.catalogo),
    'POST /api/pedidos/PED-1/aprovacao': (args) => (r.escrita ? r.escrita(args) : { pedido: { numero: 'PED-1' } }),
  };
  const p = await abrirApp(nav, { me: opcoes.me || ME.gestor, rotas, hash: '#/aprovacoes', movimentoReduzido: true, ...(opcoes.extra || {}) });
  await esperarAte(p, () => !!document.querySelector('#view .aprovacoes:not([aria-busy])') || !!document.querySelector('#view .erro-tela'));
  p.servico = r;
  return p;
}

const leitura = (p) => p.evaluate(() => {
  const v = document.getElementById('view');
  return {
    titulo: v.querySelector('.apr-titulo-secao')?.textContent ?? null,
    intro: v.querySelector('.apr-intro')?.textContent ?? null,
    contagem: v.querySelector('.apr-contagem')?.textContent ?? null,
    vazio: v.querySelector('.vazio p')?.textContent ?? null,
    cartoes: [...v.querySelectorAll('.apr-cartao')].map((c) => ({
      nr: c.dataset.row,
      quem: c.querySelector('.apr-quem').textContent,
      resumo: c.querySelector('.apr-resumo')?.textContent ?? null,
      pills: [...c.querySelectorAll('.apr-pills .pill')].map((x) => [x.textContent, x.querySelector('.ph')?.classList[1] ?? null]),
      botoes: [...c.querySelectorAll('.apr-botoes button')].map((b) => b.textContent),
    })),
  };
});
const escritas = (p) => p.chamadas.filter((c) => c.comando === 'api_request' && c.args.method === 'POST').map((c) => [c.args.path, c.args.body]);
const listasPedidas = (p) => pedidosApi(p).filter((x) => x.startsWith('GET /api/pedidos?escopo=aprovacoes'));

test('introdução: nomes do catálogo na ordem, singular, plural e forma geral', async () => {
  const p = await abrirAprovacoes();
  const r = await leitura(p);
  assert.equal(r.titulo, 'Esperando o gestor do setor');
  assert.equal(r.intro, 'Acesso, Equipamento e Relatório passam' + FIM);
  assert.equal(await p.evaluate(() => document.getElementById('view').getAttribute('data-vd-projects')), 'true');
  assert.deepEqual(listasPedidas(p), ['GET /api/pedidos?escopo=aprovacoes&pageSize=200']);
  assert.ok(pedidosApi(p).includes('GET /api/catalogo'));

  // As outras formas pelo render da tela, sem precisar de outro catálogo no cache de referência.
  const FORMAS = [
    ['dois tipos', { tipos: [tipo('A', true), tipo('B', false), tipo('C', true)] }, 'A e C passam'],
    ['um tipo', { tipos: [tipo('A', true), tipo('B', false)] }, 'A passa'],
    ['nenhum tipo', { tipos: [tipo('A', false)] }, 'Alguns tipos de pedido passam'],
    ['sem catálogo', null, 'Alguns tipos de pedido passam'],
    ['selo que não é true', { tipos: [tipo('A', 'false'), tipo('B', 1)] }, 'Alguns tipos de pedido passam'],
  ];
  for (const [nome, catalogo, comeco] of FORMAS) {
    const intro = await p.evaluate((c) => {
      const t = document.createElement('template');
      t.innerHTML = Marlune.views.aprovacoes.render({ lista: { itens: [], total: 0 }, catalogo: c, itens: [] }, Marlune.state);
      return t.content.querySelector('.apr-intro').textContent;
    }, catalogo);
    assert.equal(intro, comeco + FIM, nome);
  }
  await p.contexto.close();

  // Catálogo que falha: só a frase muda; a lista aparece.
  const q = await abrirAprovacoes({ catalogo: { bruto: true, ...falha(500, 'X', 'falhou') } });
  const rq = await leitura(q);
  assert.deepEqual([rq.intro, rq.cartoes.length], ['Alguns tipos de pedido passam' + FIM, 1]);
  await q.contexto.close();
});

test('cartões: botões por acoes, pílula do prazo, quem pediu, resumo e contagem além da página', async () => {
  const ITENS = [
    item(1, { acoes: undefined, prazos: { resolucaoMin: 90 }, descricaoResumo: 'Linha um\nLinha dois' }),
    item(2, { acoes: ['aprovar'], prazos: { resolucaoMin: 2400 }, solicitante: { ...OTAVIO, setor: undefined } }),
    item(3, { acoes: ['negar'], prazos: undefined, descricaoResumo: '' }),
    item(4, { acoes: [], prazos: { resolucaoMin: null }, tipo: { nome: 'Acesso', icone: 'nao-e-icone' } }),
  ];
  const p = await abrirAprovacoes({ lista: { itens: ITENS, total: 4 } });
  const r = await leitura(p);
  const TIPO = ['Equipamento', 'ph-desktop'], VAI = ['vai para Infra › Suporte', null];
  assert.deepEqual(r.cartoes, [
    { nr: 'PED-1', quem: 'Lia Moreira · Financeiro', resumo: 'Linha um\nLinha dois', pills: [TIPO, VAI, ['prazo 1,5 h úteis após aprovar', 'ph-clock']], botoes: ['Detalhes', 'Negar', 'Aprovar'] },
    { nr: 'PED-2', quem: 'Otávio Prado', resumo: 'Para o coordenador novo.', pills: [TIPO, VAI, ['prazo 40 h úteis após aprovar', 'ph-clock']], botoes: ['Detalhes', 'Aprovar'] },
    { nr: 'PED-3', quem: 'Lia Moreira · Financeiro', resumo: null, pills: [TIPO, VAI], botoes: ['Detalhes', 'Negar'] },
    { nr: 'PED-4', quem: 'Lia Moreira · Financeiro', resumo: 'Para o coordenador novo.', pills: [['Acesso', 'ph-file-text'], VAI], botoes: ['Detalhes'] },
  ]);
  // O resumo mostra as quebras de linha; o botão de abrir tem nome que diz o pedido.
  assert.deepEqual(await p.evaluate(() => [getComputedStyle(document.querySelector('[data-row="PED-1"] .apr-resumo')).whiteSpace,
    document.querySelector('[data-row="PED-1"] .apr-abrir').getAttribute('aria-label'),
    document.querySelector('[data-row="PED-1"] .status-dot').getAttribute('aria-label')]),
  ['pre-line', 'Abrir pedido PED-1: Notebook 1', 'Em aprovação · estado vem do Vandro']);
  await p.click('#view [data-row="PED-2"] .apr-botoes [data-open]');
  await esperarAte(p, () => location.hash === '#/p/PED-2');
  assert.deepEqual(p.erros, []);
  await p.contexto.close();

  // Mais de 200 pendentes: a contagem é o total; cartões, só os recebidos.
  const muitos = Array.from({ length: 200 }, (_, i) => item(1000 + i));
  const q = await abrirAprovacoes({ lista: { itens: muitos, total: 260 } });
  assert.deepEqual(await q.evaluate(() => [document.querySelector('.apr-contagem').textContent, document.querySelectorAll('#view .apr-cartao').length]),
    ['260 pendentes', 200]);
  await q.contexto.close();
});

test('lista vazia, falha da lista e texto com marcação escapado', async () => {
  const p = await abrirAprovacoes({ lista: { itens: [], total: 0 } });
  const r = await leitura(p);
  assert.deepEqual([r.contagem, r.vazio, r.cartoes.length], ['0 pendentes', 'Nada esperando aprovação.', 0]);
  await p.contexto.close();

  const q = await abrirAprovacoes({ lista: { bruto: true, ...falha(500, 'X', 'O serviço teve um problema.') } });
  assert.equal(await q.locator('#view .erro-tela p').textContent(), 'O serviço teve um problema.');
  await q.contexto.close();

  const x = await abrirAprovacoes({
    lista: { itens: [item(1, { titulo: XSS, descricaoResumo: XSS, solicitante: { ...LIA, nome: XSS }, caminho: { nomeCompleto: XSS } })], total: 1 },
    catalogo: { tipos: [tipo(XSS, true)] },
  });
  assert.deepEqual(await x.evaluate(() => [document.querySelectorAll('#view img').length, window.__xss || 0]), [0, 0]);
  assert.equal((await leitura(x)).intro, XSS + ' passa' + FIM);
  await x.contexto.close();
});

test('aprovar: destino do espaço atual no aviso, comando certo e lista recarregada', async () => {
  const E1 = { id: 'e1', nome: 'Tecnologia', destino: 'vandro' };
  const E2 = { id: 'e2', nome: 'Facilities', destino: 'interna' };
  const CASOS = [
    ['espaço interno', { espacoAtual: { id: 'e2', nome: 'Facilities' }, espacos: [E1, E2] }, 'PED-1 aprovado'],
    ['espaço do Vandro', { espacoAtual: { id: 'e1', nome: 'Tecnologia' }, espacos: [E1, E2] }, 'PED-1 aprovado · criando a task no Vandro…'],
    ['espaço atual fora da lista', { espacoAtual: { id: 'e9' }, espacos: [E2] }, 'PED-1 aprovado · criando a task no Vandro…'],
  ];
  for (const [nome, espacos, aviso] of CASOS) {
    const p = await abrirAprovacoes({ me: { ...ME.gestor, ...espacos } });
    p.chamadas.length = 0;
    // Depois do sim o serviço não lista mais o pedido.
    p.servico.escrita = () => { p.servico.lista = { itens: [], total: 0 }; return { pedido: { numero: 'PED-1', status: 'triagem' } }; };
    await p.click('#view [data-row="PED-1"] [data-act="aprovar"]');
    await esperarAte(p, () => !!document.querySelector('#toastRegion .toast'));
    assert.deepEqual(await p.evaluate(() => {
      const t = document.querySelector('#toastRegion .toast');
      return [t.querySelector('.toast-msg').textContent, t.querySelector('.toast-icone').classList[1], t.querySelector('[data-open]')?.dataset.open];
    }), [aviso, 'ph-arrows-clockwise', 'PED-1'], nome);
    assert.deepEqual(escritas(p), [['/api/pedidos/PED-1/aprovacao', { decisao: 'aprovar' }]], nome);
    await esperarAte(p, () => !!document.querySelector('#view .vazio'));
    assert.deepEqual(listasPedidas(p), ['GET /api/pedidos?escopo=aprovacoes&pageSize=200'], nome);
    await p.contexto.close();
  }

  // Falha: aviso de erro, o cartão fica.
  const q = await abrirAprovacoes();
  q.servico.escrita = () => ({ bruto: true, ...falha(409, 'CONFLITO', 'Este pedido já foi decidido.') });
  await q.click('#view [data-act="aprovar"]');
  await esperarAte(q, () => !!document.querySelector('#toastRegion .toast'));
  assert.equal(await q.locator('#toastRegion .toast-msg').textContent(), 'Este pedido já foi decidido.');
  assert.equal(await q.locator('#view [data-row="PED-1"]').count(), 1);
  await q.contexto.close();
});

test('negar: diálogo com o nome de quem pediu e motivo no corpo', async () => {
  const p = await abrirAprovacoes();
  p.servico.escrita = () => ({ pedido: { numero: 'PED-1', status: 'cancelado' } });
  await p.click('#view [data-act="negar"]');
  await esperarAte(p, () => !!document.querySelector('#layer dialog[open]'));
  assert.deepEqual(await p.evaluate(() => [document.querySelector('#dlg-titulo').textContent, document.querySelector('.dlg-corpo').textContent]),
    ['Negar PED-1?', 'O pedido é cancelado e Lia Moreira recebe o motivo por e-mail. Dá para abrir de novo depois.']);
  await p.fill('#dlg-txt', '  já existe no BI  ');
  await p.click('[data-dlg-ok]');
  await esperarAte(p, () => !document.querySelector('#layer dialog'));
  assert.deepEqual(escritas(p), [['/api/pedidos/PED-1/aprovacao', { decisao: 'negar', motivo: 'já existe no BI' }]]);
  assert.equal(await p.locator('#toastRegion .toast-msg').textContent(), 'PED-1 negado. Quem pediu foi avisado.');
  await p.contexto.close();
});
