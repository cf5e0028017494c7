// axe-core em Papéis, nos dois temas: a lista com uma pessoa desativada, o
// convite aberto e o diálogo de desativar. Nenhuma violação séria ou crítica.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { violacoes } from './apoio/axe.mjs';
import { abrirPapeis } from './apoio-config-papeis.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

for (const esquema of ['dark', 'light']) {
  test(`Papéis (${esquema})`, async () => {
    const p = await abrirPapeis(nav, { esquema });
    await p.click('[data-act="abrir-form"][data-id="convite"]');
    await esperarAte(p, () => !!document.querySelector('.pap-convite'));
    assert.deepEqual(await violacoes(p), [], 'lista e convite aberto');

    await p.click('.pap-linha[data-id="1"] [data-act="pessoa-desativar"]');
    await esperarAte(p, () => !!document.querySelector('.dlg[open]'));
    assert.deepEqual(await violacoes(p), [], 'diálogo de desativar');
  });
}
