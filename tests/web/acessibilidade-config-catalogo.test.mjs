// axe-core no Catálogo da configuração, nos dois temas: a lista de tipos, o
// painel de um tipo com o editor de campos (seleção com opções e uma ainda sem
// opções) e os setores que podem abrir. Nenhuma violação séria ou crítica.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { violacoes } from './apoio/axe.mjs';
import { abrirApp, servico, ME, CONTADORES } from './apoio-nucleo.mjs';
import { servicoTipos } from './apoio-config-catalogo.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

for (const esquema of ['dark', 'light']) {
  test(`Catálogo (${esquema})`, async () => {
    const s = servicoTipos();
    const base = { 'GET /api/nav/contadores': CONTADORES, 'GET /api/me': ME.admin };
    const rotas = new Proxy({}, { get: (_, k) => s.rotas[k] ?? base[k] });
    const p = await abrirApp(nav, { me: ME.admin, esquema, movimentoReduzido: true, hash: '#/config/catalogo', respostas: { api_request: servico(rotas) } });
    await esperarAte(p, () => !!document.querySelector('#view .cat-linha'));
    assert.deepEqual(await violacoes(p), [], 'lista');

    await p.click('#view [data-act="abrir"][data-id="tipo:t1"]');
    await esperarAte(p, () => !!document.querySelector('#view .cat-painel .cat-campo'));
    await p.selectOption('#view [data-cfg="tipo.t1.formSchema.campos.1.tipo"]', 'selecao');
    await esperarAte(p, () => !!document.querySelector('#view .cat-aviso'));
    assert.deepEqual(await violacoes(p), [], 'painel com o editor de campos');

    await p.click('#view [data-act="abrir"][data-id="tipo:t3"]');
    await esperarAte(p, () => !!document.querySelector('#view [data-change="setores"]'));
    assert.deepEqual(await violacoes(p), [], 'setores que podem abrir');
  });
}
