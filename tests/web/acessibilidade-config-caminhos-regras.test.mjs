// axe-core em Caminhos e Regras, nos dois temas, com um painel aberto (e na
// regra, o editor com mais de uma linha e a condição avançada). Nenhuma
// violação séria ou crítica.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { violacoes } from './apoio/axe.mjs';
import { abrirSecao, pacote, rotas } from './apoio-caminhos-regras.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

async function abrir(p, seletor, painel) {
  await p.click(seletor);
  await esperarAte(p, (s) => !!document.querySelector(s), painel);
}

for (const esquema of ['dark', 'light']) {
  test(`Caminhos (${esquema})`, async () => {
    const p = await abrirSecao(nav, 'caminhos', { esquema });
    await abrir(p, '.cfg-cam[data-id="c3"] .cfg-cam-cor', '.cfg-cam[data-id="c3"] .cfg-painel');
    assert.deepEqual(await violacoes(p), [], 'com cache do Vandro');

    const q = await abrirSecao(nav, 'caminhos', { esquema, rotas: rotas(pacote('interna')) });
    await abrir(q, '.cfg-cam[data-id="c1"] .cfg-cam-cor', '[data-act="vandro-cache"]');
    assert.deepEqual(await violacoes(q), [], 'sem cache, triagem geral');
  });

  test(`Regras (${esquema})`, async () => {
    const p = await abrirSecao(nav, 'regras', { esquema });
    await abrir(p, '.cfg-regra[data-id="r1"] .cfg-regra-n', '.cfg-regra[data-id="r1"] .cfg-painel');
    await p.click('.cfg-regra[data-id="r1"] [data-act="cond-add"]');
    await p.selectOption('.cfg-regra[data-id="r1"] .cfg-cond-linha:nth-child(2) [data-k="campo"]', 'setor');
    await p.selectOption('.cfg-regra[data-id="r1"] .cfg-cond-linha:nth-child(2) [data-k="op"]', 'um_de');
    await esperarAte(p, () => !!document.querySelector('.cfg-regra[data-id="r1"] .cfg-cond-um') &&
      !!document.querySelector('.cfg-regra[data-id="r1"] .cfg-cond-juntar'));
    assert.deepEqual(await violacoes(p), [], 'editor com duas linhas');

    await abrir(p, '.cfg-regra[data-id="r2"] .cfg-regra-n', '.cfg-regra[data-id="r2"] .cfg-cond-avancada');
    assert.deepEqual(await violacoes(p), [], 'condição avançada');

    await p.click('.cfg-regra[data-id="r2"] [data-act="regra-del"]');
    await esperarAte(p, () => !!document.querySelector('.dlg[open]'));
    assert.deepEqual(await violacoes(p), [], 'diálogo de exclusão');
  });
}
