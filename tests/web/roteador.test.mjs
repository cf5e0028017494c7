// Rotas por hash: leitura, montagem, navegação e a tela provisória.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { abrirApp, registrarTela } from './apoio-nucleo.mjs';

let nav, pagina;
before(async () => {
  nav = await abrirNavegador();
  pagina = await abrirApp(nav);
});
after(() => nav?.fechar());

test('lerHash', async () => {
  const casos = [
    ['#/fila?aba=triagem&layout=board', { nome: 'fila', params: { aba: 'triagem', layout: 'board' } }],
    ['#/config/regras', { nome: 'config', params: { secao: 'regras' } }],
    ['#/p/ped-7', { nome: 'pedido', params: { numero: 'PED-7' } }],
    ['#/p/1043', { nome: 'pedido', params: { numero: 'PED-1043' } }],
    ['#/p/PED-1043?aba=x', { nome: 'pedido', params: { aba: 'x', numero: 'PED-1043' } }],
    ['#/p/1234567890', { nome: 'inicio', params: {} }],
    ['#/p/abc', { nome: 'inicio', params: {} }],
    ['#/pedido', { nome: 'inicio', params: {} }],
    ['#/pedido?numero=abc', { nome: 'inicio', params: {} }],
    ['#/pedido?numero=1043', { nome: 'pedido', params: { numero: 'PED-1043' } }],
    ['#/x', { nome: 'inicio', params: {} }],
    ['#/avisos?x=1', { nome: 'avisos', params: {} }],
    ['', { nome: 'inicio', params: {} }],
    ['#/meus?aba=todos&x=', { nome: 'meus', params: { aba: 'todos', x: '' } }],
    ['#/fila?q=nota+fiscal', { nome: 'fila', params: { q: 'nota fiscal' } }],
    ['#/fila?q=a%ZZ&aba=b&&aba=c', { nome: 'fila', params: { aba: 'c' } }],
    ['#fila/extra?s%C3%A3o=%C3%A1', { nome: 'fila', params: { 'são': 'á' } }],
  ];
  const r = await pagina.evaluate((cs) => cs.map(([h]) => Marlune.lerHash(h)), casos);
  casos.forEach(([h, esperado], i) => assert.deepEqual(r[i], esperado, h));
});

test('montarHash ordena, tira vazios e volta ao que lerHash lê', async () => {
  const casos = [
    [['fila', { layout: 'board', aba: 'triagem' }], '#/fila?aba=triagem&layout=board'],
    [['meus', { aba: 'todos', x: '', y: null, z: undefined }], '#/meus?aba=todos'],
    [['pedido', { numero: 'PED-7', aba: 'hist' }], '#/p/PED-7?aba=hist'],
    [['config', { secao: 'regras' }], '#/config/regras'],
    [['config', {}], '#/config'],
    [['outra', { a: 1 }], '#/inicio?a=1'],
    [['fila', { q: 'nota fiscal & cia' }], '#/fila?q=nota%20fiscal%20%26%20cia'],
  ];
  const r = await pagina.evaluate((cs) => cs.map(([[n, p]]) => {
    const h = Marlune.montarHash(n, p);
    return [h, Marlune.lerHash(h)];
  }), casos);
  casos.forEach(([[nome], esperado], i) => {
    assert.equal(r[i][0], esperado);
    if (nome !== 'outra') assert.equal(r[i][1].nome, nome);
  });
  assert.equal(r[6][1].params.q, 'nota fiscal & cia');
});

test('irParams troca a entrada do histórico; ir ao hash atual reabre a tela', async () => {
  await registrarTela(pagina, 'fila', `{ n: 0, carregar() { this.n++; return { n: this.n }; }, render(d, s, p) { return '<p id="f">' + d.n + ' ' + (p.aba || '-') + '</p>'; }, cache: false }`);
  await pagina.evaluate(() => Marlune.ir('fila', { aba: 'triagem' }));
  await esperarAte(pagina, () => document.getElementById('f')?.textContent === '1 triagem');
  const antes = await pagina.evaluate(() => history.length);
  await pagina.evaluate(() => Marlune.irParams({ aba: null, layout: 'board' }));
  await esperarAte(pagina, () => document.getElementById('f')?.textContent === '2 -');
  assert.deepEqual(await pagina.evaluate(() => [location.hash, history.length]), ['#/fila?layout=board', antes]);
  await pagina.evaluate(() => Marlune.ir('fila', { layout: 'board' }));
  await esperarAte(pagina, () => document.getElementById('f')?.textContent === '3 -');
});

test('#/novo abre o Início com o formulário por cima e o hash vira #/inicio', async () => {
  await registrarTela(pagina, 'novo', `{ abrir(p) { window.__novo = p; }, render() { return ''; } }`);
  await pagina.evaluate(() => { location.hash = '#/novo?tipo=acesso'; });
  await esperarAte(pagina, () => window.__novo !== undefined);
  assert.deepEqual(await pagina.evaluate(() => [location.hash, Marlune.state.rota.nome, window.__novo]),
    ['#/inicio', 'inicio', { tipo: 'acesso' }]);
});

test('#/avisos abre o sino sobre a tela em que se estava, e o hash volta a ser o dela', async () => {
  await registrarTela(pagina, 'fila', `{ n: 0, carregar() { this.n++; return { n: this.n }; }, render(d) { return '<p id="f">' + d.n + '</p>'; }, cache: false }`);
  await pagina.evaluate(() => Marlune.ir('fila', { aba: 'triagem' }));
  await esperarAte(pagina, () => document.getElementById('f') !== null);
  const telas = await pagina.evaluate(() => document.getElementById('f').textContent);
  await pagina.evaluate(() => { location.hash = '#/avisos'; });
  await esperarAte(pagina, () => Marlune.state.menu === 'sino');
  assert.deepEqual(await pagina.evaluate(() => [location.hash, Marlune.state.rota.nome, document.getElementById('f').textContent]),
    ['#/fila?aba=triagem', 'fila', telas]);
});

test('rota sem tela registrada mostra a tela provisória; render que falha mostra o erro', async () => {
  // Tira o registro para a rota ficar sem tela, seja qual for a que já existe.
  await pagina.evaluate(() => { delete Marlune.views.painel; Marlune.ir('painel'); });
  await esperarAte(pagina, () => Marlune.state.rota.nome === 'painel');
  const txt = await pagina.locator('#view').innerText();
  assert.match(txt, /Painel/);
  assert.match(txt, /Esta tela ainda não foi portada para o aplicativo\./);
  assert.equal(await pagina.locator('#view [data-go="inicio"]').count(), 1);
  assert.equal(await pagina.title(), 'Painel · Marlune');

  await registrarTela(pagina, 'aprovacoes', `{ carregar() { return {}; }, render() { throw new Error('quebrou'); } }`);
  pagina.erros.length = 0;
  await pagina.evaluate(() => Marlune.ir('aprovacoes'));
  await esperarAte(pagina, () => /Esta tela teve um problema para aparecer\./.test(document.getElementById('view').textContent));
});
