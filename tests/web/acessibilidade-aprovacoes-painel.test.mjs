// axe-core em Aprovações e no Painel com dados, nos dois temas: nenhuma
// violação séria ou crítica.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { violacoes } from './apoio/axe.mjs';
import { abrirApp, ME } from './apoio-nucleo.mjs';
import { LIA, OTAVIO, SUPORTE } from './apoio-pedido.mjs';
import { inicioEquipe, painelMes } from './apoio/inicio-dados.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

const item = (n, extra = {}) => ({
  numero: `PED-${n}`, titulo: `Notebook para o coordenador ${n}`, status: 'aprovacao', statusRotulo: 'Em aprovação', solicitante: LIA,
  caminho: SUPORTE, tipo: { slug: 'equipamento', nome: 'Equipamento', icone: 'ph-desktop' }, prazos: { resolucaoMin: 90 },
  idadeTexto: 'há 2 h', acoes: ['aprovar', 'negar'], descricaoResumo: 'Começa segunda.\nPrecisa de VPN.', ...extra,
});

const PAINEL = {
  ...painelMes(),
  periodo: { chave: 'mes', rotulo: 'no mês' },
  kpis: { ...painelMes().kpis, abertosNoMes: 38, abertosNaSemana: 12, deltaSlaPts: -1, solucaoMedianaHorasUteis: 6.4 },
  insights: [...inicioEquipe().insights, { texto: 'Tudo dentro do prazo.', icone: 'ph-check-circle', tom: 'ok' }],
  slaPorCaminho: [{ slug: 'dados-bi', caminho: 'Dados › BI', cor: '#4fbf86', time: 'DADOS', pedidos: 1, pct: 89 }],
  slaPorSetor: [{ setor: 'Financeiro', pedidos: 9, pct: 89 }, { setor: 'Sem setor', pedidos: 2, pct: null }],
};

for (const esquema of ['dark', 'light']) {
  test(`Aprovações com pedidos e o diálogo de negar (${esquema})`, async () => {
    const p = await abrirApp(nav, {
      me: ME.gestor, esquema, hash: '#/aprovacoes', movimentoReduzido: true,
      rotas: {
        'GET /api/pedidos': { itens: [item(1), item(2, { solicitante: OTAVIO, acoes: ['aprovar'] }), item(3, { descricaoResumo: '' })], total: 3 },
        'GET /api/catalogo': { tipos: [{ nome: 'Equipamento', selos: { aprovacaoGestor: true } }] },
      },
    });
    await esperarAte(p, () => document.querySelectorAll('#view .apr-cartao').length === 3);
    assert.deepEqual(await violacoes(p), [], 'lista');
    await p.click('#view [data-row="PED-1"] [data-act="negar"]');
    await esperarAte(p, () => !!document.querySelector('#layer dialog[open]'));
    assert.deepEqual(await violacoes(p), [], 'diálogo');
    await p.contexto.close();
  });

  test(`Painel com dados (${esquema})`, async () => {
    const p = await abrirApp(nav, {
      me: ME.admin, esquema, hash: '#/painel?periodo=semana', movimentoReduzido: true, altura: 1300,
      rotas: { 'GET /api/painel': PAINEL, 'GET /api/inicio': inicioEquipe() },
    });
    await esperarAte(p, () => !!document.querySelector('#view .pai-rodape'));
    assert.deepEqual(await violacoes(p), []);
    await p.contexto.close();
  });
}
