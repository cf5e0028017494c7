// axe-core na configuração, nos dois temas: a seção Geral com a navegação
// lateral, com a lista de setores aberta, e uma seção ainda por vir.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { violacoes } from './apoio/axe.mjs';
import { abrirConfig } from './apoio-config.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

for (const esquema of ['dark', 'light']) {
  test(`Configuração · Geral (${esquema})`, async () => {
    const p = await abrirConfig(nav, '#/config/geral', { esquema });
    assert.ok(await p.$('#cfgNavGroups [aria-current="page"]'), 'a navegação lateral está na página');
    assert.deepEqual(await violacoes(p), [], 'Geral');

    await p.click('#view [data-cfg="espaco.quemPodeAbrir"][data-v="lista"]');
    await esperarAte(p, () => !!document.querySelector('#view [data-change="setores"]'));
    await p.fill('#cfgSearch', 'vandro');
    assert.deepEqual(await violacoes(p), [], 'lista de setores e busca');

    await p.click('#cfgNavGroups [data-id="vandro"]');
    await esperarAte(p, () => document.querySelector('#view .cfg-pagina')?.dataset.section === 'vandro');
    assert.deepEqual(await violacoes(p), [], 'seção por vir');
  });
}
