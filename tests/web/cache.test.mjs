// Cache de telas e de leituras: frescor, invalidação por escrita, respostas
// atrasadas e troca de sessão.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte, adiada } from './apoio/navegador.mjs';
import { abrirApp, registrarTela, pedidosApi, servico, ME, CONTADORES } from './apoio-nucleo.mjs';

let nav, pagina;
// Respostas do serviço falso, trocadas pelos testes.
const dados = { meus: ['PED-1'], pedido: {}, painel: 0, tipos: 0 };
let atraso = null;

const rotas = {
  'GET /api/nav/contadores': CONTADORES,
  'GET /api/me': (a) => ME.solicitante,
  'GET /api/pedidos/meus': async () => { if (atraso) await atraso.promessa; return { itens: dados.meus }; },
  'GET /api/pedidos/PED-7': async () => { if (atraso) await atraso.promessa; return { numero: 'PED-7', v: dados.pedido.v || 1 }; },
  'POST /api/pedidos/PED-7/aprovar': {},
  'POST /api/pedidos/PED-8/comentarios': {},
  'PATCH /api/admin/tipos/t1': {},
  'POST /api/ia/classificar': {},
  'POST /api/notificacoes/n1/lida': { naoLidas: 0 },
  'GET /api/painel': () => ({ n: ++dados.painel }),
  'GET /api/tipos': () => ({ n: ++dados.tipos }),
};

const TELAS = {
  meus: `{ carregar() { return MarluneApi.get('/api/pedidos/meus'); },
    render(d) { return '<ul id="meus">' + d.itens.map((n) => '<li>' + n + '</li>').join('') + '</ul>'; } }`,
  pedido: `{ carregar(p) { return MarluneApi.get('/api/pedidos/' + p.numero); },
    render(d) { return '<p id="ped">' + d.numero + ' v' + d.v + '</p>'; } }`,
  inicio: `{ render() { return '<p id="ini">início</p>'; } }`,
};

async function prepararTelas() {
  for (const [n, c] of Object.entries(TELAS)) await registrarTela(pagina, n, c);
  // Relógio da página adiantável pelos testes.
  await pagina.evaluate(() => {
    if (window.__desvio !== undefined) return;
    window.__desvio = 0;
    const original = Date.now;
    Date.now = () => original() + window.__desvio;
  });
}
const adiantar = (ms) => pagina.evaluate((m) => { window.__desvio += m; }, ms);
const limpar = () => { pagina.chamadas.length = 0; };
const ir = (nome, params) => pagina.evaluate(([n, p]) => Marlune.ir(n, p), [nome, params || {}]);
const viewTexto = () => pagina.locator('#view').innerText();

// A pré-carga do menu roda uma vez, 600 ms depois da entrada (adiada enquanto uma
// tela carrega). Aberta sem as telas, ela caía no meio de um teste: refrescava
// Meus pedidos entre a escrita e a navegação, e a navegação não tinha o que pedir.
// Por isso a sessão só responde com as telas registradas, e os testes começam
// depois de a pré-carga rodar.
before(async () => {
  nav = await abrirNavegador();
  const porta = adiada();
  const status = { logado: true, pessoa: ME.solicitante.pessoa, me: { ...ME.solicitante, contadores: CONTADORES } };
  pagina = await abrirApp(nav, {
    me: ME.solicitante, rotas, esperarFase: false, esperar: false,
    respostas: { auth_status: async () => { await porta.promessa; return status; } },
  });
  await pagina.evaluate(() => new Promise((ok) => { // As telas do próprio programa carregam depois do núcleo: registrar antes delas seria sobrescrito.
    const t = () => (window.Marlune && document.readyState !== 'loading' ? ok() : setTimeout(t, 1)); t(); }));
  await prepararTelas();
  porta.resolver();
  await esperarAte(pagina, () => Marlune.state.fase === 'app');
  await esperarAte(pagina, () => !Marlune.preCargaPendente() && !Marlune.state.carregando);
  assert.ok(pedidosApi(pagina).includes('GET /api/pedidos/meus'), 'pré-carga do menu feita');
});
after(() => nav?.fechar());
beforeEach(() => { atraso = null; dados.meus = ['PED-1']; });

test('tela fresca volta da memória sem pedido; velha é desenhada já e atualizada uma vez', async () => {
  await ir('meus');
  await esperarAte(pagina, () => !!document.getElementById('meus'));
  await ir('inicio');
  await esperarAte(pagina, () => !!document.getElementById('ini'));
  limpar();
  await ir('meus');
  await esperarAte(pagina, () => !!document.getElementById('meus'));
  assert.deepEqual(pedidosApi(pagina).filter((p) => p.includes('meus')), []);

  await ir('inicio');
  await adiantar(6000);
  dados.meus = ['PED-1', 'PED-2'];
  atraso = adiada();
  limpar();
  await ir('meus');
  // Desenhado da memória antes da resposta chegar.
  await esperarAte(pagina, () => document.getElementById('meus')?.textContent === 'PED-1');
  atraso.resolver();
  await esperarAte(pagina, () => document.getElementById('meus')?.textContent === 'PED-1PED-2');
  assert.deepEqual(pedidosApi(pagina).filter((p) => p.includes('meus')), ['GET /api/pedidos/meus']);
});

test('aprovar PED-7 tira a página de PED-7 do cache e deixa as outras velhas', async () => {
  await ir('pedido', { numero: 'PED-7' });
  await esperarAte(pagina, () => document.getElementById('ped')?.textContent === 'PED-7 v1');
  await ir('meus');
  await esperarAte(pagina, () => !!document.getElementById('meus'));
  await pagina.evaluate(() => MarluneApi.post('/api/pedidos/PED-7/aprovar', {}));
  dados.pedido.v = 2;
  limpar();
  atraso = adiada();
  await ir('pedido', { numero: 'PED-7' });
  // Sem cache: esqueleto até a resposta.
  await esperarAte(pagina, () => Marlune.state.rota.nome === 'pedido');
  assert.equal(await pagina.locator('#view [aria-busy="true"]').count(), 1);
  assert.equal(await pagina.locator('#ped').count(), 0);
  atraso.resolver();
  await esperarAte(pagina, () => document.getElementById('ped')?.textContent === 'PED-7 v2');
  limpar();
  atraso = adiada();
  await ir('meus');
  await esperarAte(pagina, () => !!document.getElementById('meus'));
  atraso.resolver();
  await esperarAte(pagina, () => Marlune.state.carregadoEm > 0);
  assert.deepEqual(pedidosApi(pagina), ['GET /api/pedidos/meus']);
});

test('leituras: pedidos iguais se juntam; referência sobrevive a escritas comuns, não às de configuração', async () => {
  const contar = (caminho) => pedidosApi(pagina).filter((p) => p.startsWith('GET ' + caminho)).length;
  limpar();
  const [a, b] = await pagina.evaluate(() => Promise.all([
    Marlune.ler('/api/painel', { periodo: 'mes' }), Marlune.ler('/api/painel', { periodo: 'mes' })]));
  assert.deepEqual(a, b);
  assert.equal(contar('/api/painel?periodo=mes'), 1);

  const lerTipos = () => pagina.evaluate(() => Marlune.ler('/api/tipos', null, { ref: true, fresco: 300000 }));
  const primeiro = await lerTipos();
  await pagina.evaluate(() => MarluneApi.post('/api/pedidos/PED-8/comentarios', { texto: 'oi' }));
  await pagina.evaluate(() => MarluneApi.post('/api/ia/classificar', {}));
  await pagina.evaluate(() => MarluneApi.post('/api/notificacoes/n1/lida', {}));
  assert.deepEqual(await lerTipos(), primeiro);
  assert.equal(contar('/api/tipos'), 1);
  await pagina.evaluate(() => MarluneApi.patch('/api/admin/tipos/t1', { nome: 'x' }));
  assert.notDeepEqual(await lerTipos(), primeiro);
  assert.equal(contar('/api/tipos'), 2);

  // Escrita comum torna velha a leitura que não é de referência.
  await pagina.evaluate(() => Marlune.ler('/api/painel', { periodo: 'mes' }));
  limpar();
  await pagina.evaluate(() => Marlune.ler('/api/painel', { periodo: 'mes' }));
  assert.equal(contar('/api/painel'), 0);
  await pagina.evaluate(() => MarluneApi.post('/api/pedidos/PED-8/comentarios', {}));
  await pagina.evaluate(() => Marlune.ler('/api/painel', { periodo: 'mes' }));
  assert.equal(contar('/api/painel'), 1);
  // `velho` devolve o antigo na hora e guarda o novo para a próxima.
  await adiantar(6000);
  const velho = await pagina.evaluate(() => Marlune.ler('/api/painel', { periodo: 'mes' }, { velho: true }));
  await pagina.waitForTimeout(50);
  const novo = await pagina.evaluate(() => Marlune.ler('/api/painel', { periodo: 'mes' }));
  assert.equal(novo.n, velho.n + 1);
});

test('resposta atrasada: não aparece depois de sair da tela, mas fica no cache', async () => {
  await ir('inicio');
  await adiantar(6000); // o que havia de meus envelhece
  atraso = adiada();
  dados.meus = ['PED-9'];
  await pagina.evaluate(() => { Marlune.preCarregar('meus', { aba: 'x' }); });
  await ir('meus', { aba: 'x' });
  await ir('inicio');
  await esperarAte(pagina, () => !!document.getElementById('ini'));
  atraso.resolver();
  await pagina.waitForTimeout(50);
  assert.ok(await pagina.locator('#ini').count());
  limpar();
  await ir('meus', { aba: 'x' });
  await esperarAte(pagina, () => document.getElementById('meus')?.textContent === 'PED-9');
  assert.deepEqual(pedidosApi(pagina), []);
});

test('escrita durante a carga: a resposta fica guardada como velha', async () => {
  await ir('inicio');
  atraso = adiada();
  dados.meus = ['PED-3'];
  await ir('meus', { aba: 'w' });
  await pagina.evaluate(() => MarluneApi.post('/api/pedidos/PED-8/comentarios', {}));
  atraso.resolver();
  await esperarAte(pagina, () => document.getElementById('meus')?.textContent === 'PED-3');
  await ir('inicio');
  limpar();
  await ir('meus', { aba: 'w' });
  await esperarAte(pagina, () => document.getElementById('meus')?.textContent === 'PED-3');
  await pagina.waitForTimeout(50);
  assert.deepEqual(pedidosApi(pagina), ['GET /api/pedidos/meus']);
});

test('a sexagésima primeira tela guardada empurra a mais antiga', async () => {
  await pagina.evaluate(async () => {
    for (let i = 0; i <= 60; i++) await Marlune.preCarregar('meus', { aba: 'lote' + i });
  });
  limpar();
  await ir('meus', { aba: 'lote60' });
  await esperarAte(pagina, () => !!document.getElementById('meus'));
  assert.deepEqual(pedidosApi(pagina), []);
  await ir('meus', { aba: 'lote0' });
  await esperarAte(pagina, () => !!document.getElementById('meus'));
  assert.deepEqual(pedidosApi(pagina), ['GET /api/pedidos/meus']);
});

test('troca de pessoa esquece tudo; resposta da sessão anterior não entra no cache', async () => {
  await ir('meus');
  await esperarAte(pagina, () => !!document.getElementById('meus'));
  await ir('inicio');
  atraso = adiada();
  await adiantar(6000);
  await pagina.evaluate(() => { Marlune.preCarregar('meus', {}); });
  pagina.respostas.auth_dev_entrar = null;
  await pagina.evaluate(() => Marlune.verComo('otavio.prado@empresa.example'));
  atraso.resolver();
  await pagina.waitForTimeout(50);
  limpar();
  atraso = adiada();
  await ir('meus');
  // Nada da pessoa anterior desenhado da memória: esqueleto.
  assert.equal(await pagina.locator('#view [aria-busy="true"]').count(), 1);
  atraso.resolver();
  await esperarAte(pagina, () => !!document.getElementById('meus'));
  assert.deepEqual(pedidosApi(pagina), ['GET /api/pedidos/meus']);
});

test('recarga de fundo respeita quem digita e a paleta aberta', async () => {
  await registrarTela(pagina, 'setor', `{ carregar() { return MarluneApi.get('/api/pedidos/meus'); },
    render(d) { return '<input id="campo" value="">' + d.itens.length; } }`);
  await ir('setor');
  await esperarAte(pagina, () => !!document.getElementById('campo'));
  await adiantar(20000);
  assert.equal(await pagina.evaluate(() => Marlune.recarregar({ minimo: Marlune.RECENTE_MS })), true);
  await pagina.focus('#campo');
  await pagina.keyboard.type('meio');
  assert.equal(await pagina.evaluate(() => Marlune.recarregar({ minimo: 0 })), false);
  await pagina.evaluate(() => document.activeElement.blur());
  await pagina.evaluate(() => Marlune.abrirPaleta());
  assert.equal(await pagina.evaluate(() => Marlune.recarregar({ minimo: 0 })), false);
  await pagina.keyboard.press('Escape');
  // Mudança só do cromo não mexe no campo meio digitado.
  await pagina.evaluate(() => { document.getElementById('campo').focus(); Marlune.setState({ menu: null }); });
  assert.equal(await pagina.inputValue('#campo'), 'meio');
});

test('pré-carga: o menu depois da primeira tela, e o pedido sob o ponteiro', async () => {
  // A sessão só responde depois que as telas do teste estão registradas.
  const porta = adiada();
  const status = { logado: true, pessoa: ME.solicitante.pessoa, me: { ...ME.solicitante, contadores: CONTADORES } };
  const p = await abrirApp(nav, {
    me: ME.solicitante, rotas, esperarFase: false, esperar: false,
    respostas: { auth_status: async () => { await porta.promessa; return status; } },
  });
  await p.evaluate(() => new Promise((ok) => { // As telas do próprio programa carregam depois do núcleo: registrar antes delas seria sobrescrito.
    const t = () => (window.Marlune && document.readyState !== 'loading' ? ok() : setTimeout(t, 1)); t(); }));
  for (const [n, c] of Object.entries(TELAS)) await registrarTela(p, n, c);
  await registrarTela(p, 'inicio', `{ render() { return '<button id="alvo" data-open="7">PED-7</button>'; } }`);
  porta.resolver();
  await esperarAte(p, () => !!document.getElementById('alvo'));
  for (let i = 0; i < 500 && !pedidosApi(p).includes('GET /api/pedidos/meus'); i++) await p.waitForTimeout(20);
  assert.ok(pedidosApi(p).includes('GET /api/pedidos/meus'), 'Meus pedidos pré-carregado');
  assert.ok(!pedidosApi(p).includes('GET /api/pedidos/PED-7'));
  await p.hover('#alvo');
  for (let i = 0; i < 500 && !pedidosApi(p).includes('GET /api/pedidos/PED-7'); i++) await p.waitForTimeout(20);
  assert.ok(pedidosApi(p).includes('GET /api/pedidos/PED-7'), 'pedido pré-carregado ao passar o ponteiro');
  p.chamadas.length = 0;
  await p.click('#alvo');
  await esperarAte(p, () => /^PED-7 v/.test(document.getElementById('ped')?.textContent || ''));
  await p.evaluate(() => Marlune.ir('meus'));
  await esperarAte(p, () => !!document.getElementById('meus'));
  assert.deepEqual(pedidosApi(p).filter((x) => x.includes('/api/pedidos/')), [], 'abertos da memória');
});

test('complemento roda uma vez por dados e redesenha; usaContadores redesenha com os contadores', async () => {
  await registrarTela(pagina, 'aprovacoes', `{
    n: 0,
    carregar() { return MarluneApi.get('/api/pedidos/meus'); },
    complementar(d) { this.n++; return new Promise((ok) => setTimeout(() => { d.extra = 'gráfico'; ok(); }, 400)); },
    usaContadores: true,
    render(d, s) { return '<p id="ap">' + (d.extra || '-') + ' ' + (s.contadores ? s.contadores.aprovacoes : '') + ' ' + this.n + '</p>'; } }`);
  await ir('aprovacoes');
  await esperarAte(pagina, () => document.getElementById('ap')?.textContent.startsWith('gráfico'));
  // Volta fresca: desenhada da memória e complementada de novo, uma vez por abertura,
  // mesmo com duas aberturas seguidas enquanto o primeiro complemento ainda corre.
  await ir('inicio');
  await ir('aprovacoes');
  await ir('aprovacoes');
  await esperarAte(pagina, () => document.getElementById('ap')?.textContent.startsWith('gráfico'));
  // O complemento dura mais que as duas aberturas, mesmo numa máquina ocupada.
  await pagina.waitForTimeout(450);
  assert.equal(await pagina.evaluate(() => Marlune.views.aprovacoes.n), 2);
  await pagina.evaluate(() => { window.__p = document.getElementById('ap'); });
  await pagina.evaluate(() => Marlune.setState({ contadores: { ...Marlune.state.contadores } }));
  assert.equal(await pagina.evaluate(() => window.__p === document.getElementById('ap')), true, 'contadores iguais não reescrevem');
  pagina.respostas.api_request = servico({ ...rotas, 'GET /api/nav/contadores': { ...CONTADORES, aprovacoes: 4 } });
  await pagina.evaluate(() => Marlune.recarregar({ forcar: true }));
  await esperarAte(pagina, () => / 4 /.test(document.getElementById('ap')?.textContent || ''));
  pagina.respostas.api_request = servico(rotas);
});
