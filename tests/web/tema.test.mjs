// Tema e fundo espacial: o que vale no primeiro quadro, a escolha guardada,
// a pausa e o movimento reduzido.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from './apoio/navegador.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

const RESPOSTAS = {
  app_info: { versao: '0.2.1', debug: false },
  auth_status: { logado: false, pessoa: null, me: null, aviso: null },
  atualizacao_status: { estado: 'nada', versao: null },
};
const ESCURO = 'rgb(11, 17, 34)', CLARO = 'rgb(244, 247, 252)';

// Abre index.html e anota o estado da raiz quando o primeiro script do corpo começa.
async function abrirMedindo(opcoes = {}) {
  const p = await nav.abrir(null, { respostas: RESPOSTAS, ...opcoes });
  await p.route('**/js/espaco.js', async (rota) => {
    const r = await rota.fetch();
    const medir = 'window.__primeiro = (function (h) { return { tema: h.getAttribute("data-theme"), espaco: h.getAttribute("data-espaco"),' +
      ' fundo: getComputedStyle(h).backgroundColor, ceu: getComputedStyle(document.getElementById("espaco")).display }; })(document.documentElement);\n';
    await rota.fulfill({ response: r, body: medir + await r.text() });
  });
  if (opcoes.semArmazenamento) {
    await p.addInitScript(() => {
      Object.defineProperty(window, 'localStorage', { configurable: true, get() { throw new DOMException('negado', 'SecurityError'); } });
    });
  }
  await p.goto(nav.origem + '/index.html');
  p.primeiro = await p.evaluate(() => window.__primeiro);
  return p;
}

test('primeiro quadro: tema e fundo guardados, ou o tema do sistema', async () => {
  const casos = [
    // [nome, opções, tema, espaço, fundo]
    ['claro guardado, sistema escuro', { armazenamento: { 'marlune:tema': 'light' }, esquema: 'dark' }, 'light', null, CLARO],
    ['escuro guardado, sistema claro', { armazenamento: { 'marlune:tema': 'dark' }, esquema: 'light' }, 'dark', null, ESCURO],
    ['nada guardado, sistema claro', { esquema: 'light' }, null, null, CLARO],
    ['nada guardado, sistema escuro', { esquema: 'dark' }, null, null, ESCURO],
    ['valor estranho segue o sistema', { armazenamento: { 'marlune:tema': 'azul', 'marlune:espaco': 'talvez' }, esquema: 'light' }, null, null, CLARO],
    ['fundo desligado', { armazenamento: { 'marlune:espaco': 'off' } }, null, 'off', ESCURO],
    ['armazenamento que falha', { semArmazenamento: true, esquema: 'light' }, null, null, CLARO],
  ];
  for (const [nome, opcoes, tema, espaco, fundo] of casos) {
    const p = await abrirMedindo(opcoes);
    assert.deepEqual(p.primeiro, { tema, espaco, fundo, ceu: espaco === 'off' ? 'none' : 'block' }, nome);
    await p.waitForTimeout(50);
    assert.deepEqual(p.erros, [], `${nome}: sem erros na página`);
    await p.contexto.close();
  }
});

test('interruptor do fundo: atualiza os itens abertos, guarda e vale desde o primeiro quadro', async () => {
  const p = await abrirMedindo();
  await p.evaluate(() => {
    const menu = document.createElement('div');
    menu.id = 'menuTeste';
    menu.innerHTML = MarluneEspaco.itemMenu() + MarluneEspaco.itemMenu();
    document.body.append(menu);
  });
  const estado = () => p.evaluate(() => ({
    marcados: [...document.querySelectorAll('#menuTeste [data-espaco-alternar]')].map((b) => b.getAttribute('aria-checked')),
    raiz: document.documentElement.getAttribute('data-espaco'),
    guardado: localStorage.getItem('marlune:espaco'),
    ceu: getComputedStyle(document.getElementById('espaco')).display,
    ligado: MarluneEspaco.ligado(),
  }));
  assert.deepEqual(await estado(), { marcados: ['true', 'true'], raiz: null, guardado: null, ceu: 'block', ligado: true });
  await p.evaluate(() => document.querySelector('#menuTeste [data-espaco-alternar] span').click());
  assert.deepEqual(await estado(), { marcados: ['false', 'false'], raiz: 'off', guardado: 'off', ceu: 'none', ligado: false });
  assert.equal(await p.evaluate(() => document.querySelector('#menuTeste [role=menuitemcheckbox]').textContent), 'Fundo espacial');

  await p.reload();
  assert.equal(await p.evaluate(() => window.__primeiro.espaco), 'off');
  assert.equal(await p.evaluate(() => MarluneEspaco.alternar()), true);
  assert.equal(await p.evaluate(() => localStorage.getItem('marlune:espaco')), 'on');
  await p.contexto.close();
});

test('pausa quando a janela perde o foco ou some; volta no clique', async () => {
  const p = await abrirMedindo();
  // Põe o relógio no meio do primeiro voo da estrela cadente da tela de entrada.
  await p.evaluate(() => MarluneEspaco.relogio(2700));
  const ver = () => p.evaluate(() => ({
    pausa: document.documentElement.hasAttribute('data-espaco-pausa'),
    ceu: MarluneEspaco.relogio().andando,
    cadente: getComputedStyle(document.querySelector('.espaco-cadente')).animationPlayState,
  }));
  assert.deepEqual(await ver(), { pausa: false, ceu: true, cadente: 'running' });
  await p.evaluate(() => { document.hasFocus = () => false; window.dispatchEvent(new Event('blur')); });
  assert.deepEqual(await ver(), { pausa: true, ceu: false, cadente: 'paused' });
  await p.evaluate(() => { document.hasFocus = () => true; });
  await p.mouse.click(5, 5);
  assert.deepEqual(await ver(), { pausa: false, ceu: true, cadente: 'running' });
  await p.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  assert.equal((await ver()).pausa, true);
  await p.contexto.close();
});

test('movimento: o relógio do céu anda, a estrela cadente só voa na hora, e nada se move com movimento reduzido', async () => {
  const ver = (p) => p.evaluate(async () => {
    const antes = MarluneEspaco.relogio();
    await new Promise((ok) => setTimeout(ok, 400));
    const css = () => { const c = getComputedStyle(document.querySelector('.espaco-cadente')); return [c.animationName, c.animationDuration]; };
    const depois = MarluneEspaco.relogio();
    const parada = css();
    // 2,7 s: o primeiro voo da tela de entrada começa aos 2,5 s e dura 0,9 s.
    MarluneEspaco.relogio(2700);
    return { antes, depois, parada, voando: css() };
  });
  let p = await abrirMedindo();
  let r = await ver(p);
  assert.equal(r.depois.andando, true);
  assert.ok(r.depois.tempo - r.antes.tempo >= 300, `o céu andou ${r.depois.tempo - r.antes.tempo} ms em 400 ms`);
  assert.deepEqual(r.parada, ['none', '0s'], 'fora do voo não há animação nenhuma');
  assert.deepEqual(r.voando, ['cadente-login', '0.9s']);
  await p.contexto.close();
  p = await abrirMedindo({ movimentoReduzido: true });
  r = await ver(p);
  assert.deepEqual([r.antes, r.depois], [{ andando: false, tempo: 0 }, { andando: false, tempo: 0 }]);
  assert.deepEqual(r.voando, ['none', '0s']);
  await p.contexto.close();
});
