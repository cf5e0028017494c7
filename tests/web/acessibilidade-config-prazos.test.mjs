// axe-core em SLA, Prioridade e Score, nos dois temas; no SLA também com um
// prazo inválido marcado. Nenhuma violação séria ou crítica.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { violacoes } from './apoio/axe.mjs';
import { abrirSecao } from './apoio-config-prazos.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

for (const esquema of ['dark', 'light']) {
  test(`Prazos (${esquema})`, async () => {
    const p = await abrirSecao(nav, 'sla', { esquema });
    const campo = '#view input[data-cfg="cfg.sla.niveis.P1.primeiraRespostaMin"]';
    await p.fill(campo, '0,1');
    await esperarAte(p, (s) => document.querySelector(s).getAttribute('aria-invalid') === 'true', campo);
    assert.deepEqual(await violacoes(p), [], 'SLA');

    for (const secao of ['prioridade', 'score']) {
      const q = await abrirSecao(nav, secao, { esquema });
      assert.deepEqual(await violacoes(q), [], secao);
    }
  });
}
