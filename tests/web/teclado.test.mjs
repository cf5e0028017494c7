// Teclado da triagem: itens da lista e do quadro com tabindex itinerante, as
// letras dos comandos pelo `acoes` (com as guardas), o foco depois de cada
// comando, a lista de origem na página do pedido, a paleta com os comandos do
// pedido atual, a folha de teclas e o modificador de cada sistema.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { abrirApp, ME } from './apoio-nucleo.mjs';
import { pedido } from './apoio-pedido.mjs';
import { item, rotasFila } from './apoio-fila.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

const TRIAGEM = ['aceitar', 'redirecionar', 'prioridade', 'mesclar', 'pedir_info', 'recusar'];

// Fila viva: aceitar tira o pedido da lista, como o serviço faria. `reserva`:
// pedidos com rotas que só entram na lista quando o teste os põe em estado.itens.
function filaViva(itens, reserva = []) {
  const estado = { itens: itens.slice(), posts: [] };
  const tirar = (n) => { estado.itens = estado.itens.filter((x) => x.numero !== n); };
  const rotas = rotasFila(() => ({ itens: estado.itens, total: estado.itens.length }));
  for (const x of [...itens, ...reserva]) {
    for (const [sufixo, some] of [['triagem/aceitar', true], ['assumir', false], ['triagem/redirecionar', false], ['triagem/prioridade', false]]) {
      rotas[`POST /api/pedidos/${x.numero}/${sufixo}`] = () => {
        estado.posts.push(`${x.numero}/${sufixo}`);
        if (some) tirar(x.numero);
        return {};
      };
    }
    rotas[`GET /api/pedidos/${x.numero}`] = pedido(x.numero, { acoes: x.acoes });
  }
  return { estado, rotas };
}

async function abrirFila(hash, rotas, extra = {}) {
  const p = await abrirApp(nav, { me: ME.admin, rotas, hash, movimentoReduzido: true, ...extra });
  await esperarAte(p, () => !!document.querySelector('#view [data-item]'));
  return p;
}

// O item com o foco (o número), 'corpo' se o foco caiu no corpo, ou o id/rótulo do elemento.
const focado = (p) => p.evaluate(() => {
  const a = document.activeElement;
  if (!a || a === document.body) return 'corpo';
  const it = a.closest('#view [data-item]');
  return it ? it.dataset.item : a.id || a.getAttribute('aria-label') || a.tagName;
});
const atuais = (p) => p.evaluate(() => [...document.querySelectorAll('#view [data-item][data-atual="true"]')].map((x) => x.dataset.item));
const titulo = (p) => p.evaluate(() => document.querySelector('#layer dialog h2')?.textContent ?? null);
const fechar = (p) => p.evaluate(() => { MarluneUI.fecharCamada(); document.getElementById('toastRegion').innerHTML = ''; });
// Espera o foco parar num item (ou no que for pedido) depois de um comando e do redesenho.
const focoEm = (p, n) => esperarAte(p, (x) => {
  const a = document.activeElement;
  const it = a && a.closest && a.closest('#view [data-item]');
  return !!it && it.dataset.item === x && !Marlune.state.carregando;
}, n);

test('lista, quadro e triagem: j/k e setas andam com o foco, um só item no Tab, Enter abre', async () => {
  const ITENS = [
    item(1, { status: 'triagem', acoes: TRIAGEM, labels: ['VIP', 'Rede', 'legado'] }), item(2, { status: 'fila' }),
    item(3, { status: 'triagem', acoes: ['aceitar'] }), item(4, { status: 'atendimento' }),
  ];
  const { rotas } = filaViva(ITENS);
  const p = await abrirFila('#/fila', rotas);

  // Antes de qualquer tecla: o primeiro é o atual, com o único tabindex 0 da lista.
  const tabs = () => p.evaluate(() => [...document.querySelectorAll('#view [data-item]')].map((it) =>
    [it.dataset.item, [...it.querySelectorAll('button, [tabindex]')].filter((e) => e.tabIndex >= 0).length]));
  assert.deepEqual(await atuais(p), ['PED-1']);
  assert.deepEqual(await tabs(p), [['PED-1', 3], ['PED-2', 0], ['PED-3', 0], ['PED-4', 0]], 'só o atual (abrir, +1 e score) fica no Tab');

  const CASOS = [
    // [tecla, item com o foco depois]; a primeira tecla, com o foco fora, leva ao atual.
    ['j', 'PED-1'], ['j', 'PED-2'], ['ArrowDown', 'PED-3'], ['j', 'PED-4'], ['j', 'PED-4'], ['k', 'PED-3'],
    ['ArrowUp', 'PED-2'], ['k', 'PED-1'], ['ArrowUp', 'PED-1'], ['ArrowDown', 'PED-2'],
  ];
  for (const [tecla, esperado] of CASOS) {
    await p.keyboard.press(tecla);
    assert.deepEqual([tecla, await focado(p), await atuais(p)], [tecla, esperado, [esperado]]);
  }
  assert.deepEqual(await tabs(p), [['PED-1', 0], ['PED-2', 2], ['PED-3', 0], ['PED-4', 0]]);
  // Tab sai da lista depois dos controles do próprio item (aqui, o score).
  await p.keyboard.press('Tab');
  assert.equal(await p.evaluate(() => document.activeElement.closest('[data-item]')?.dataset.item), 'PED-2');
  await p.keyboard.press('Tab');
  assert.equal(await p.evaluate(() => document.activeElement.closest('[data-item]')), null);
  await p.keyboard.press('Shift+Tab');
  await p.keyboard.press('Shift+Tab');
  assert.equal(await focado(p), 'PED-2');
  // O item atual com o foco fica marcado nos dois temas, na cor de destaque de cada um.
  for (const [tema, cor] of [['dark', '76, 141, 255'], ['light', '29, 91, 216']]) {
    const marca = await p.evaluate((t) => {
      document.documentElement.dataset.theme = t;
      const s = getComputedStyle(document.querySelector('#view [data-item="PED-2"]'));
      return [s.boxShadow, s.backgroundColor];
    }, tema);
    assert.deepEqual(marca, [`rgb(${cor}) 0px 0px 0px 2px inset`, `rgba(${cor}, 0.08)`], tema);
  }
  await p.evaluate(() => { document.documentElement.dataset.theme = 'dark'; });

  // Quadro: a ordem das colunas; triagem: os cartões são os itens.
  await p.click('#view [data-layout="board"]');
  await esperarAte(p, () => !!document.querySelector('#view .fila-cartao[data-item]'));
  assert.equal(await focado(p), 'PED-1', 'trocar de leiaute leva ao primeiro item');
  const ordemQuadro = await p.evaluate(() => [...document.querySelectorAll('#view [data-item]')].map((x) => x.dataset.item));
  const vistos = [];
  for (let i = 0; i < ordemQuadro.length; i++) { vistos.push(await focado(p)); await p.keyboard.press('j'); }
  assert.deepEqual(vistos, ordemQuadro);
  await p.click('#view [data-layout="list"]');
  await p.click('#view .tab[data-aba="triagem"]');
  await esperarAte(p, () => !!document.querySelector('#view .fila-triagem-item[data-item]'));
  assert.equal(await focado(p), 'PED-1', 'trocar de aba leva ao primeiro item');
  await p.keyboard.press('j');
  assert.deepEqual([await focado(p), await atuais(p)], ['PED-3', ['PED-3']]);
  // As linhas de dentro dos cartões não são itens à parte.
  assert.equal(await p.locator('#view .fila-triagem-item .fila-linha[data-item]').count(), 0);

  await p.keyboard.press('Enter');
  await esperarAte(p, () => !!document.querySelector('#view .ped[data-pedido="PED-3"]'));
  assert.equal(await focado(p), 'pedTitulo');
});

test('letras dos comandos no item atual, pelo `acoes`, e as guardas', async () => {
  const ITENS = [item(1, { status: 'triagem', acoes: TRIAGEM }), item(2, { status: 'fila', acoes: ['assumir'] }), item(3, { status: 'fila' })];
  const { estado, rotas } = filaViva(ITENS);
  const p = await abrirFila('#/fila', rotas);
  const CASOS = [
    // [item com o foco, tecla(s), diálogo que abre | POST feito | null (nada)]
    ['PED-1', 'r', { dialogo: 'Redirecionar PED-1' }],
    ['PED-1', 'm', { dialogo: 'Mesclar PED-1 em…' }],
    ['PED-1', 'p', { dialogo: 'Prioridade de entrada' }],
    ['PED-1', 'i', { dialogo: 'Pedir informação a Lia' }],
    ['PED-1', 't', null],
    ['PED-1', 'x', null],
    ['PED-2', 'a', null],
    ['PED-3', 'r', null],
    ['PED-1', 'Alt+r', null],
    ['PED-1', 'Control+m', null],
    ['PED-2', 't', { post: 'PED-2/assumir', toast: 'Você assumiu PED-2 · quem pediu foi avisado' }],
  ];
  for (const [n, tecla, esperado] of CASOS) {
    await fechar(p);
    await p.focus(`#view [data-item="${n}"] [data-open]`);
    estado.posts.length = 0;
    await p.keyboard.press(tecla);
    if (esperado?.post) {
      await esperarAte(p, () => !!document.querySelector('#toastRegion .toast'));
      assert.deepEqual([estado.posts, await p.textContent('#toastRegion .toast-msg')], [[esperado.post], esperado.toast], `${n} ${tecla}`);
      continue;
    }
    if (esperado?.dialogo) await esperarAte(p, () => !!document.querySelector('#layer dialog'));
    else await p.waitForTimeout(60);
    const r = await p.evaluate(() => [document.querySelector('#layer dialog h2')?.textContent ?? null,
      document.getElementById('toastRegion').textContent]);
    assert.deepEqual([r[0], r[1], estado.posts], [esperado?.dialogo ?? null, '', []], `${n} ${tecla}`);
  }

  // Guardas: digitando num campo, com uma camada aberta, com o foco fora da lista.
  await fechar(p);
  await p.focus('#view [data-item="PED-1"] [data-open]');
  await p.click('#filterInput');
  await p.keyboard.type('ar');
  assert.deepEqual([await p.inputValue('#filterInput'), await titulo(p)], ['ar', null]);
  await p.fill('#filterInput', '');
  await p.focus('#view [data-item="PED-1"] [data-open]');
  await p.keyboard.press('Control+k');
  await esperarAte(p, () => Marlune.state.pal.aberto);
  await p.evaluate(() => document.getElementById('palIn').blur());
  await p.keyboard.press('r');
  assert.equal(await p.evaluate(() => MarluneUI.tipoCamada()), 'paleta');
  await fechar(p);
  await p.focus('#view .fila-filtro');
  await p.keyboard.press('r');
  await p.waitForTimeout(60);
  assert.equal(await titulo(p), null, 'com o foco nos filtros a letra não age em item nenhum');
  // `c` e `[` seguem como antes, também com o foco num item.
  await p.focus('#view [data-item="PED-1"] [data-open]');
  await p.keyboard.press('[');
  assert.equal(await p.getAttribute('#vd-app-sidebar', 'data-collapsed'), 'true');
  await p.keyboard.press('[');
  assert.equal(await p.getAttribute('#vd-app-sidebar', 'data-collapsed'), 'false');
});

test('foco depois de um comando: o seguinte, o anterior no fim, de volta ao item quando cancela', async () => {
  const ITENS = [
    item(1, { status: 'triagem', acoes: TRIAGEM }), item(2, { status: 'triagem', acoes: ['aceitar'] }),
    item(3, { status: 'fila', acoes: ['assumir'] }), item(4, { status: 'triagem', acoes: ['aceitar', 'prioridade'] }),
  ];
  const NOVO = item(5, { status: 'triagem', acoes: ['aceitar'] });
  const { estado, rotas } = filaViva(ITENS, [NOVO]);
  const p = await abrirFila('#/fila', rotas);

  // Cancelado: o foco volta ao item de onde o diálogo saiu.
  await p.focus('#view [data-item="PED-1"] [data-open]');
  await p.keyboard.press('r');
  await esperarAte(p, () => !!document.querySelector('#layer dialog'));
  await p.keyboard.press('Escape');
  await esperarAte(p, () => !MarluneUI.camadaAberta());
  assert.equal(await focado(p), 'PED-1');

  // Aceito (sem diálogo): o pedido sai da lista e o foco fica no seguinte, também depois do redesenho.
  await p.keyboard.press('a');
  await focoEm(p, 'PED-2');
  await esperarAte(p, () => !document.querySelector('#view [data-item="PED-1"]'));
  assert.deepEqual([await focado(p), await atuais(p), estado.posts], ['PED-2', ['PED-2'], ['PED-1/triagem/aceitar']]);

  // Pelo diálogo, num pedido que fica na lista: o seguinte.
  await p.keyboard.press('j');
  await p.keyboard.press('j');
  assert.equal(await focado(p), 'PED-4');
  await p.keyboard.press('k');
  await p.keyboard.press('t');
  await focoEm(p, 'PED-4');
  // O último: o anterior.
  await p.keyboard.press('p');
  await esperarAte(p, () => !!document.querySelector('#layer [data-dlg-pick="P1"]'));
  await p.keyboard.press('Escape');
  await esperarAte(p, () => !MarluneUI.camadaAberta());
  assert.equal(await focado(p), 'PED-4');
  await p.keyboard.press('a');
  await focoEm(p, 'PED-3');
  await esperarAte(p, () => !document.querySelector('#view [data-item="PED-4"]'));
  assert.deepEqual([await focado(p), estado.posts.slice(-2)], ['PED-3', ['PED-3/assumir', 'PED-4/triagem/aceitar']]);

  // Um clique num botão do cartão da triagem também leva ao seguinte.
  await p.click('#view .tab[data-aba="triagem"]');
  await esperarAte(p, () => !!document.querySelector('#view .fila-triagem-item[data-item="PED-2"]'));
  estado.itens.push(NOVO);
  await p.evaluate(() => Marlune.recarregar({ forcar: true }));
  await esperarAte(p, () => !!document.querySelector('#view [data-item="PED-5"]'));
  await p.click('#view [data-item="PED-2"] [data-act="aceitar"]');
  await focoEm(p, 'PED-5');

  // Filtro escolhido: o primeiro item.
  await p.click('#view .tab[data-aba="unica"]');
  await p.keyboard.press('j');
  await p.keyboard.press('j');
  await p.click('#view .fila-filtro[data-id="sla"]');
  await esperarAte(p, () => !!document.querySelector('.dlg [data-dlg-pick="ok"]'));
  await p.click('.dlg [data-dlg-pick="ok"]');
  await esperarAte(p, () => location.hash.includes('sla=ok') && !Marlune.state.carregando && !!document.querySelector('#view [data-item]'));
  await focoEm(p, await p.evaluate(() => document.querySelector('#view [data-item]').dataset.item));
});

test('página do pedido: as mesmas letras, j/k/] pela lista de onde veio e a volta ao item', async () => {
  const ITENS = [item(1, { status: 'fila' }), item(2, { status: 'triagem', acoes: TRIAGEM }), item(3, { status: 'fila', acoes: ['assumir'] }), item(4)];
  const { estado, rotas } = filaViva(ITENS);
  const p = await abrirFila('#/fila', rotas);
  const naPagina = (n) => esperarAte(p, (x) => !!document.querySelector(`#view .ped[data-pedido="${x}"]`) && !Marlune.state.carregando, n);

  await p.keyboard.press('j');
  await p.keyboard.press('j');
  await p.keyboard.press('Enter');
  await naPagina('PED-2');
  assert.deepEqual(await p.evaluate(() => [Marlune.state.origem.hash, Marlune.state.origem.numeros]), ['#/fila', ['PED-1', 'PED-2', 'PED-3', 'PED-4']]);

  const CASOS = [
    // [tecla, pedido depois | diálogo aberto]
    ['r', { dialogo: 'Redirecionar PED-2' }], ['p', { dialogo: 'Prioridade de entrada' }], ['i', { dialogo: 'Pedir informação a Lia' }],
    ['m', { dialogo: 'Mesclar PED-2 em…' }], ['t', null], ['Alt+r', null],
    ['j', 'PED-3'], [']', 'PED-4'], [']', 'PED-4'], ['j', 'PED-4'], ['k', 'PED-3'], ['k', 'PED-2'], ['k', 'PED-1'], ['k', 'PED-1'], [']', 'PED-2'],
  ];
  for (const [tecla, esperado] of CASOS) {
    await fechar(p);
    const antes = await p.evaluate(() => Marlune.state.navegacao);
    await p.keyboard.press(tecla);
    if (typeof esperado === 'string') {
      await naPagina(esperado);
      assert.equal(await p.evaluate(() => location.hash), `#/p/${esperado}`, tecla);
      continue;
    }
    if (esperado) await esperarAte(p, () => !!document.querySelector('#layer dialog'));
    else await p.waitForTimeout(60);
    assert.deepEqual([tecla, await titulo(p), await p.evaluate(() => Marlune.state.navegacao) === antes], [tecla, esperado?.dialogo ?? null, true]);
  }
  // `[` continua sendo a barra lateral na página do pedido.
  await p.keyboard.press('[');
  assert.equal(await p.getAttribute('#vd-app-sidebar', 'data-collapsed'), 'true');
  await p.keyboard.press('[');

  // Um comando aqui e a volta: o foco vai ao seguinte do pedido em que se agiu.
  await p.keyboard.press('j');
  await naPagina('PED-3');
  await p.keyboard.press('t');
  await esperarAte(p, () => !!document.querySelector('#toastRegion .toast'));
  assert.deepEqual(estado.posts, ['PED-3/assumir']);
  await p.keyboard.press('Escape');
  await esperarAte(p, () => location.hash === '#/fila');
  await focoEm(p, 'PED-4');

  // Sem lista de origem (aberto direto) as teclas de andar não fazem nada.
  await p.evaluate(() => { Marlune.state.origem = null; Marlune.ir('pedido', { numero: 'PED-2' }); });
  await naPagina('PED-2');
  await p.keyboard.press('j');
  await p.keyboard.press(']');
  await p.waitForTimeout(60);
  assert.equal(await p.evaluate(() => location.hash), '#/p/PED-2');
});

test('paleta: comandos do pedido atual pelo texto, rodando o mesmo diálogo; pulo para um pedido foca o título', async () => {
  const ITENS = [item(1, { status: 'triagem', acoes: TRIAGEM }), item(2, { status: 'fila', acoes: ['assumir'] })];
  const { estado, rotas } = filaViva(ITENS);
  rotas['GET /api/busca'] = { pedidos: [{ numero: 'PED-2', titulo: 'Pedido 2', icone: 'ph-file-text', dica: '' }], tipos: [], caminhos: [], pessoas: [] };
  const p = await abrirFila('#/fila', rotas);
  const doPedido = () => p.evaluate(() => Marlune.itensPaleta().filter((i) => i.grupo === 'Pedido atual').map((i) => `${i.rotulo}|${i.dica}`));

  // Sem foco na lista não há pedido atual.
  await p.keyboard.press('Control+k');
  await esperarAte(p, () => Marlune.state.pal.aberto);
  assert.deepEqual(await doPedido(), []);
  await p.keyboard.press('Escape');

  await p.focus('#view [data-item="PED-1"] [data-open]');
  await p.keyboard.press('Control+k');
  await esperarAte(p, () => Marlune.state.pal.aberto);
  assert.deepEqual(await doPedido(), ['Aceitar PED-1|A', 'Redirecionar PED-1|R', 'Mesclar PED-1|M', 'Mudar prioridade de PED-1|P', 'Pedir informação sobre PED-1|I']);
  await p.fill('#palIn', 'redirec');
  assert.deepEqual(await doPedido(), ['Redirecionar PED-1|R']);
  await p.keyboard.press('Enter');
  await esperarAte(p, () => !!document.querySelector('#layer dialog'));
  assert.equal(await titulo(p), 'Redirecionar PED-1');
  await p.keyboard.press('Escape');
  await esperarAte(p, () => !MarluneUI.camadaAberta());
  assert.equal(await focado(p), 'PED-1', 'cancelado, o foco volta ao item');

  await p.keyboard.press('Control+k');
  await p.fill('#palIn', 'aceitar ped');
  await p.keyboard.press('Enter');
  await focoEm(p, 'PED-2');
  assert.deepEqual(estado.posts, ['PED-1/triagem/aceitar']);

  await p.keyboard.press('Control+k');
  await p.fill('#palIn', 'assumir');
  assert.deepEqual(await doPedido(), ['Assumir PED-2|T']);
  await p.fill('#palIn', 'PED-2');
  await esperarAte(p, () => Marlune.itensPaleta().some((i) => i.grupo === 'Pedidos'));
  await p.evaluate(() => { Marlune.state.pal.idx = Marlune.itensPaleta().findIndex((i) => i.grupo === 'Pedidos'); });
  await p.keyboard.press('Enter');
  await esperarAte(p, () => !!document.querySelector('#view .ped[data-pedido="PED-2"]'));
  assert.equal(await focado(p), 'pedTitulo');
  // Na página, a paleta oferece os comandos do próprio pedido.
  await p.keyboard.press('Control+k');
  await esperarAte(p, () => Marlune.state.pal.aberto);
  assert.deepEqual(await doPedido(), ['Assumir PED-2|T']);
});

test('folha de teclas (?) e o modificador de cada sistema', async () => {
  for (const [os, mod, dica] of [['linux', 'Ctrl', 'Buscar e comandos (Ctrl+K)'], ['windows', 'Ctrl', 'Buscar e comandos (Ctrl+K)'], ['darwin', '⌘', 'Buscar e comandos (⌘K)']]) {
    const { rotas } = filaViva([item(1, { status: 'triagem', acoes: TRIAGEM })]);
    const p = await abrirFila('#/fila', rotas, {
      respostas: { app_info: { versao: '0.2.1', os, arch: 'x86_64', debug: true, api: 'https://api.example', vandro: 'https://vandro.example' } },
    });
    assert.equal(await p.getAttribute('#palBtn', 'title'), dica, os);
    await p.focus('#view [data-item="PED-1"] [data-open]');
    await p.keyboard.press('?');
    await esperarAte(p, () => !!document.querySelector('#layer dialog.teclas'));
    const folha = await p.evaluate(() => {
      const d = document.querySelector('#layer dialog.teclas');
      return {
        nome: document.getElementById(d.getAttribute('aria-labelledby')).textContent,
        grupos: [...d.querySelectorAll('.teclas-grupo')].map((g) => g.querySelector('h3').textContent),
        geral: [...d.querySelectorAll('.teclas-grupo')[2].querySelectorAll('dt')].map((x) => x.textContent.replace(/\s+/g, ' ').trim()),
        pedido: [...d.querySelectorAll('.teclas-grupo')[1].querySelectorAll('.teclas-linha')].map((x) => x.textContent),
      };
    });
    assert.deepEqual(folha, {
      nome: 'Teclas', grupos: ['Navegar', 'No pedido atual', 'Geral'],
      geral: ['c', '[', 'Esc', `${mod} + K`, `${mod} + Enter`, '?'],
      pedido: ['aAceitar', 'rRedirecionar', 'mMesclar', 'pMudar prioridade', 'iPedir informação', 'tAssumir'],
    }, os);
    // Com a folha aberta as letras não agem; Escape fecha e o foco volta ao item.
    await p.keyboard.press('r');
    assert.equal(await p.evaluate(() => MarluneUI.tipoCamada()), 'teclas');
    await p.keyboard.press('Escape');
    await esperarAte(p, () => !MarluneUI.camadaAberta());
    assert.equal(await focado(p), 'PED-1', os);
    if (os === 'linux') {
      await p.click('#filterInput');
      await p.keyboard.type('?');
      assert.deepEqual([await p.inputValue('#filterInput'), await p.evaluate(() => MarluneUI.camadaAberta())], ['?', false]);
    }
    await p.contexto.close();
  }
});

test('abrir pela lista de outra tela também guarda a ordem; o toast não', async () => {
  const ITENS = [item(1, { status: 'triagem', acoes: ['aceitar'] }), item(2)];
  const { rotas } = filaViva(ITENS);
  const p = await abrirFila('#/fila?aba=caminho', rotas);
  await p.click('#view [data-item="PED-2"] [data-open]');
  await esperarAte(p, () => !!document.querySelector('#view .ped[data-pedido="PED-2"]'));
  assert.deepEqual(await p.evaluate(() => [Marlune.state.origem.hash, Marlune.state.origem.numeros]), ['#/fila?aba=caminho', ['PED-1', 'PED-2']]);
  // O "Abrir" de um aviso abre o pedido sem trocar a lista de origem.
  await p.evaluate(() => MarluneUI.toast('x', 'ph-check', 'PED-1'));
  await p.click('#toastRegion [data-open]');
  await esperarAte(p, () => !!document.querySelector('#view .ped[data-pedido="PED-1"]'));
  assert.deepEqual(await p.evaluate(() => Marlune.state.origem.numeros), ['PED-1', 'PED-2']);
});
