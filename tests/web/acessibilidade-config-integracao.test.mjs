// axe-core em Modelo de decisão, Vandro e Notificações, nos dois temas, com os
// formulários de segredo abertos, avisos e listas cheias. Nenhuma violação
// séria ou crítica.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { violacoes } from './apoio/axe.mjs';
import { abrirSecao, pacote, rotas, status } from './apoio-config-integracao.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

for (const esquema of ['dark', 'light']) {
  test(`Modelo de decisão (${esquema})`, async () => {
    const p = await abrirSecao(nav, 'ia', { esquema });
    assert.deepEqual(await violacoes(p), [], 'Kesto com chave');
    const cfg = pacote();
    cfg.config.ia.modelo = 'heuristica';
    const q = await abrirSecao(nav, 'ia', { esquema, rotas: rotas(cfg) });
    assert.deepEqual(await violacoes(q), [], 'heurística');
  });

  test(`Vandro (${esquema})`, async () => {
    const p = await abrirSecao(nav, 'vandro', { esquema, rotas: rotas(pacote(), { 'GET /api/admin/vandro/status': () => status({
      reconciliacao: { pausadoMotivo: 'chave vencida', ultimoErro: 'HTTP 401 na listagem', ultimoErroEm: new Date().toISOString() },
      webhook: { configurado: true, dica: 'vwh_…9f', url: 'https://api.example/w', anterior: { validoAte: new Date().toISOString() } },
    }) }) });
    await p.click('#view [data-act="abrir-form"][data-id="vandro-chave"]');
    await esperarAte(p, () => !!document.querySelector('#cfgVandroChave'));
    await p.click('#view [data-act="abrir-form"][data-id="webhook-segredo"]');
    await esperarAte(p, () => !!document.querySelector('#cfgWebhookSegredo'));
    assert.deepEqual(await violacoes(p), [], 'pausado, formulário de segredo aberto');
    const q = await abrirSecao(nav, 'vandro', { esquema, rotas: rotas(pacote('interna')) });
    assert.deepEqual(await violacoes(q), [], 'fila interna');
  });

  test(`Notificações (${esquema})`, async () => {
    const cfg = pacote();
    cfg.config.notificacoes = { ...cfg.config.notificacoes, teamsWebhookConfigurado: true, teamsWebhookDica: '…abcd' };
    cfg.integracao.teams = { configurado: true, dica: '…abcd' };
    const p = await abrirSecao(nav, 'notificacoes', { esquema, rotas: rotas(cfg) });
    assert.ok(await p.$('#cfgTeamsUrl'));
    assert.deepEqual(await violacoes(p), []);
  });
}
