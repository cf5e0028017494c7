// Contraste WCAG da paleta, lido das propriedades do CSS nos dois temas.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from './apoio/navegador.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

const SUPERFICIES = ['--bg-app', '--bg-sidebar', '--bg-elevated', '--surface-field', '--surface-overlay'];
const TEXTOS = ['--text-primary', '--text-secondary', '--text-tertiary', '--accent'];
const TOKENS = [...SUPERFICIES, ...TEXTOS, '--action-primary-fg', '--action-primary-bg', '--neutral-rgb', '--border-subtle', '--status-done', '--chart-neutral-1', '--state-warning-bg'];
const MINIMO = { '--text-primary': 13, '--text-secondary': 7, '--text-tertiary': 4.5, '--accent': 4.9 };

function rgb(valor) {
  const v = valor.trim();
  let m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(v);
  if (m) return m.slice(1).map((h) => parseInt(h, 16));
  m = /^rgb\((\d+),\s*(\d+),\s*(\d+)\)$/.exec(v);
  if (m) return m.slice(1).map(Number);
  throw new Error(`cor opaca esperada: "${valor}"`);
}
function luminancia([r, g, b]) {
  const c = [r, g, b].map((x) => { const s = x / 255; return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4; });
  return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}
function contraste(a, b) {
  const [l1, l2] = [luminancia(rgb(a)), luminancia(rgb(b))].sort((x, y) => y - x);
  return (l1 + 0.05) / (l2 + 0.05);
}

async function tokens(opcoes) {
  const p = await nav.abrir('/__teste/kit.html', opcoes);
  // var() dentro de um token aparece resolvido quando lido de um elemento que o usa.
  const t = await p.evaluate((nomes) => {
    const sonda = document.createElement('i');
    document.body.append(sonda);
    const raiz = getComputedStyle(document.documentElement);
    return Object.fromEntries(nomes.map((n) => {
      sonda.style.color = `var(${n})`;
      const cru = raiz.getPropertyValue(n).trim();
      return [n, cru.startsWith('var(') ? getComputedStyle(sonda).color : cru];
    }));
  }, TOKENS);
  await p.contexto.close();
  return t;
}

const TEMAS = {
  escuro: { esquema: 'dark' },
  claro: { armazenamento: { 'marlune:tema': 'light' }, esquema: 'dark' },
};

for (const [nome, opcoes] of Object.entries(TEMAS)) {
  test(`contraste do tema ${nome}`, async () => {
    const t = await tokens(opcoes);
    const falhas = [];
    for (const texto of TEXTOS) {
      for (const sup of SUPERFICIES) {
        const c = contraste(t[texto], t[sup]);
        if (c < MINIMO[texto]) falhas.push(`${texto} sobre ${sup}: ${c.toFixed(2)} < ${MINIMO[texto]}`);
      }
    }
    const botao = contraste(t['--action-primary-fg'], t['--action-primary-bg']);
    if (botao < 5.9) falhas.push(`rótulo do botão primário: ${botao.toFixed(2)} < 5.9`);
    assert.deepEqual(falhas, []);
  });
}

test('os três blocos da paleta concordam e o escuro é o fundo da janela', async () => {
  const escuro = await tokens({ esquema: 'dark' });
  const claroGuardado = await tokens(TEMAS.claro);
  const claroSistema = await tokens({ esquema: 'light' });
  const escuroGuardado = await tokens({ armazenamento: { 'marlune:tema': 'dark' }, esquema: 'light' });
  assert.deepEqual(claroSistema, claroGuardado);
  assert.deepEqual(escuroGuardado, escuro);
  assert.notDeepEqual(claroGuardado, escuro);
  assert.equal(escuro['--bg-app'].toLowerCase(), '#0b1122');
});
