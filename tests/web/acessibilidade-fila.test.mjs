// axe-core no Console da fila, nos dois temas: lista (com labels além das que
// cabem), quadro, triagem com o cartão da IA e o diálogo de filtro aberto.
// Nenhuma violação séria ou crítica.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { violacoes } from './apoio/axe.mjs';
import { abrirApp, ME } from './apoio-nucleo.mjs';
import { rotasFila, filaGrande } from './apoio-fila.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

const IA = {
  sugestaoId: 's1', diferencas: { nivel: { para: 'P2' } }, duplicata: { numero: 'PED-1001', titulo: 'Acesso ao relatório de vendas (1)', p: 0.82 },
  cartao: {
    tipo: 'duplicata', eyebrow: 'Possível duplicata', origem: 'modelo local', confianca: 'alta', confiancaRotulo: 'confiança alta',
    texto: '82% de chance de ser o mesmo que PED-1001 · Acesso ao relatório de vendas (1). Mesclar soma quem pediu ao score do original.',
    distribuicao: [{ rotulo: 'Acesso', icone: 'ph-key', pct: 82 }, { rotulo: 'Impressora', icone: 'ph-printer', pct: 11 }],
    fatos: [{ rotulo: 'Prioridade', valor: 'P2 · Alta', detalhe: 'hoje: P3' }],
    ajuda: 'Aplicar muda só o que aparece acima e fica no histórico.',
    acoes: [{ id: 'aplicar', rotulo: 'Aplicar sugestão', icone: 'ph-sparkle' }, { id: 'mesclar', rotulo: 'Mesclar em PED-1001', primaria: true, icone: 'ph-arrows-merge', alvo: 'PED-1001' },
      { id: 'descartar', rotulo: 'Descartar' }],
  },
};

for (const esquema of ['dark', 'light']) {
  test(`Console da fila (${esquema})`, async () => {
    const itens = filaGrande(24);
    // Uma linha com labels além das duas que cabem: o "+n" entra na conta do axe.
    itens[1].labels = ['VIP', 'Rede', 'legado', 'fiscal'];
    const rotas = rotasFila(itens);
    for (const x of itens) rotas[`GET /api/pedidos/${x.numero}/ia`] = IA;
    const p = await abrirApp(nav, { me: ME.admin, esquema, movimentoReduzido: true, rotas, hash: '#/fila?sla=late' });
    await esperarAte(p, () => !!document.querySelector('#view .fila-linha'));
    assert.deepEqual(await violacoes(p), [], 'lista');

    await p.click('#view .fila-filtro[data-id="caminho"]');
    await esperarAte(p, () => !!document.querySelector('.dlg .dlg-op'));
    assert.deepEqual(await violacoes(p), [], 'diálogo de filtro');
    await p.keyboard.press('Escape');

    await p.click('#view [data-layout="board"]');
    await esperarAte(p, () => !!document.querySelector('#view .fila-cartao'));
    assert.deepEqual(await violacoes(p), [], 'quadro');

    await p.click('#view [data-layout="list"]');
    await p.click('#view .tab[data-aba="triagem"]');
    await esperarAte(p, () => !!document.querySelector('#view .fila-triagem-item .ia-cartao:not(.ia-espera)'));
    assert.deepEqual(await violacoes(p), [], 'triagem com o cartão da IA');
  });
}

// Teclado: um item com o foco (o anel do item atual) na lista e no quadro, e a folha de teclas aberta.
for (const esquema of ['dark', 'light']) {
  test(`Console da fila pelo teclado (${esquema})`, async () => {
    const itens = filaGrande(12);
    const p = await abrirApp(nav, { me: ME.admin, esquema, movimentoReduzido: true, rotas: rotasFila(itens), hash: '#/fila' });
    await esperarAte(p, () => !!document.querySelector('#view [data-item]'));
    await p.keyboard.press('j');
    await p.keyboard.press('j');
    await esperarAte(p, () => !!document.activeElement.closest('#view [data-item][data-atual="true"]'));
    assert.deepEqual(await violacoes(p), [], 'lista com um item atual');

    await p.click('#view [data-layout="board"]');
    await esperarAte(p, () => !!document.activeElement.closest('#view .fila-cartao[data-atual="true"]'));
    assert.deepEqual(await violacoes(p), [], 'quadro com um cartão atual');

    await p.keyboard.press('?');
    await esperarAte(p, () => !!document.querySelector('#layer dialog.teclas'));
    assert.deepEqual(await violacoes(p), [], 'folha de teclas');
  });
}
