// axe-core no formulário de novo pedido, nos dois temas: aberto com o cartão
// da IA e depois com o título marcado e a mensagem de erro.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { violacoes } from './apoio/axe.mjs';
import { abrirApp, ME } from './apoio-nucleo.mjs';
import { catalogo, IA } from './apoio-novo.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

for (const esquema of ['dark', 'light']) {
  test(`novo pedido (${esquema})`, async () => {
    const p = await abrirApp(nav, {
      me: ME.solicitante, esquema, movimentoReduzido: true,
      rotas: { 'GET /api/catalogo': catalogo(), 'GET /api/inicio': {}, 'POST /api/ia/classificar': IA.sugerida('erro-erp') },
    });
    await p.evaluate(() => Marlune.views.novo.abrir({ tipo: 'equipamento' }));
    await esperarAte(p, () => !!document.getElementById('novoTitulo'));
    await p.fill('#novoTitulo', 'Nota fiscal com erro ao lançar');
    await p.evaluate(() => Marlune.views.novo.classificar());
    await esperarAte(p, () => !!document.querySelector('#novoDlg .ia-cartao'));
    assert.deepEqual(await violacoes(p), [], 'com o cartão da IA');

    await p.fill('#novoTitulo', '');
    await p.click('#novoEnviar');
    await esperarAte(p, () => !!document.querySelector('#novoDlg .novo-erro'));
    assert.deepEqual(await violacoes(p), [], 'com o erro');
  });
}
