// axe-core na tela de entrada e no cromo do aplicativo, nos dois temas:
// nenhuma violação séria ou crítica.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { violacoes } from './apoio/axe.mjs';
import { abrirApp, ME } from './apoio-nucleo.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

for (const esquema of ['dark', 'light']) {
  test(`tela de entrada (${esquema})`, async () => {
    const p = await nav.abrir('/index.html', {
      esquema,
      movimentoReduzido: true,
      respostas: {
        app_info: { debug: true },
        auth_status: { logado: false, aviso: 'Sessão local inválida; entre de novo' },
        auth_solicitar_codigo: { email: 'l***@empresa.example' },
      },
    });
    await esperarAte(p, () => !!document.getElementById('loginEmail'));
    await p.fill('#loginEmail', 'x@y');
    await p.keyboard.press('Enter');
    await esperarAte(p, () => !!document.getElementById('loginErro'));
    assert.deepEqual(await violacoes(p), []);
    await p.fill('#loginEmail', 'lia.moreira@empresa.example');
    await p.keyboard.press('Enter');
    await esperarAte(p, () => !!document.getElementById('loginCodigo'));
    assert.deepEqual(await violacoes(p), []);
  });

  test(`cromo do aplicativo (${esquema})`, async () => {
    const p = await abrirApp(nav, {
      me: ME.admin, esquema, movimentoReduzido: true,
      rotas: {
        'GET /api/notificacoes?limite=20': { naoLidas: 1, itens: [{ id: 'n1', texto: 'PED-12 foi resolvido', icone: 'ph-check-circle', criadoEm: new Date().toISOString(), lida: false, numero: 'PED-12' }] },
        'GET /api/busca': { q: '', pedidos: [{ numero: 'PED-40', titulo: 'Nova impressora', icone: 'ph-printer', dica: 'Na fila' }] },
      },
    });
    assert.equal(await p.evaluate(() => document.documentElement.dataset.theme), esquema);
    assert.deepEqual(await violacoes(p), [], 'cromo');
    await p.click('#avatarBtn');
    assert.deepEqual(await violacoes(p), [], 'menu da conta');
    await p.keyboard.press('Escape');
    await p.click('#bellBtn');
    await esperarAte(p, () => !!document.querySelector('#bellPop .notif-item'));
    assert.deepEqual(await violacoes(p), [], 'notificações');
    await p.keyboard.press('Escape');
    await p.keyboard.press('Control+k');
    await esperarAte(p, () => Marlune.state.pal.busca !== null);
    assert.deepEqual(await violacoes(p), [], 'paleta');
  });
}
