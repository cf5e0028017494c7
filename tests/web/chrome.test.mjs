// Cromo do aplicativo: menu por papel, sino, paleta, atalhos, delegação e aviso de atualização.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte, rejeitar, adiada } from './apoio/navegador.mjs';
import { abrirApp, registrarTela, pedidosApi, ME, CONTADORES, falha } from './apoio-nucleo.mjs';

let nav, pagina;
const busca = { atraso: null };
const rotas = {
  'GET /api/notificacoes?limite=20': {
    naoLidas: 1,
    itens: [
      { id: 'n1', texto: 'PED-12 foi resolvido', icone: 'ph-check-circle', criadoEm: new Date().toISOString(), lida: false, numero: 'PED-12', canais: ['email'] },
      { id: 'n2', texto: 'Bem-vinda', icone: 'javascript:x', criadoEm: new Date().toISOString(), lida: true },
    ],
  },
  'POST /api/notificacoes/n1/lida': () => ({ bruto: true, ...falha(500, 'X', 'falhou') }),
  'POST /api/notificacoes/marcar-lidas': { naoLidas: 0 },
  'GET /api/busca': async (a) => {
    if (a.path.endsWith('q=not') && busca.atraso) await busca.atraso.promessa;
    // Como o serviço: devolve só o que casa com o texto (tudo com o texto vazio).
    const q = new URLSearchParams(a.path.split('?')[1] || '').get('q') || '';
    const casa = (...t) => t.some((x) => x.toLowerCase().includes(q.toLowerCase()));
    return {
      q,
      pedidos: [{ numero: 'PED-40', titulo: 'Nova impressora', icone: 'ph-file-text', dica: 'Na fila' }, { numero: 'PED-41', titulo: 'Notebook novo', icone: 'ph-laptop', dica: '' }]
        .filter((p) => casa(p.numero, p.titulo)),
      tipos: [{ slug: 'acesso', nome: 'Acesso', descricao: 'Pedir acesso a sistemas', icone: 'ph-key', selo: 'TI' }].filter((t) => q && casa(t.nome, t.descricao)),
      caminhos: [], pessoas: [],
    };
  },
};

before(async () => {
  nav = await abrirNavegador();
  pagina = await abrirApp(nav, { me: ME.admin, rotas });
  await registrarTela(pagina, 'pedido', `{ render(d, s, p) { return '<p id="ped">' + p.numero + '</p>'; } }`);
});
after(() => nav?.fechar());

const itensPaleta = () => pagina.evaluate(() => Marlune.itensPaleta().map((i) => `${i.grupo}|${i.rotulo}`));

test('menu por papel e contadores', async () => {
  const c = (o) => ({ ...CONTADORES, ...o });
  const casos = [
    ['sem pessoa', null, null, ['inicio']],
    ['admin e gestor', ME.admin, null, ['inicio', 'novo', 'aprovacoes', 'fila', 'painel', 'config']],
    ['atendente', ME.atendente, c({}), ['inicio', 'novo', 'fila', 'painel']],
    ['solicitante', ME.solicitante, c({ setor: null, aprovacoes: 0 }), ['inicio', 'novo', 'meus']],
    ['solicitante com aprovações', ME.solicitante, c({ setor: null, aprovacoes: 2 }), ['inicio', 'novo', 'meus', 'aprovacoes']],
    ['solicitante com setor 0', ME.solicitante, c({ setor: 0 }), ['inicio', 'novo', 'meus', 'setor']],
    ['gestor antes dos contadores', ME.gestor, null, ['inicio', 'novo', 'meus', 'setor', 'aprovacoes']],
    ['gestor com setor nulo', ME.gestor, c({ setor: null }), ['inicio', 'novo', 'meus', 'aprovacoes']],
  ];
  const r = await pagina.evaluate((cs) => cs.map(([, p, k]) => Marlune.menuPara(p, k)), casos);
  casos.forEach(([nome, , , esperado], i) => assert.deepEqual(r[i], esperado, nome));

  const subs = await pagina.evaluate(([a, b, c2]) => [Marlune.subtitulo(a), Marlune.subtitulo(b), Marlune.subtitulo(c2), Marlune.subtitulo(null)],
    [ME.atendente, ME.gestor, ME.solicitante]);
  assert.deepEqual(subs, ['Tecnologia · atende', 'Operações · gestor', 'Financeiro · pede', '']);

  // O desenho segue o menu da pessoa, com selo só acima de zero.
  const desenho = await pagina.evaluate(() => [...document.querySelectorAll('#nav [data-go]')].map((b) => b.dataset.go + (b.querySelector('.nav-badge')?.textContent || '')));
  assert.deepEqual(desenho, ['inicio', 'novo', 'aprovacoes', 'fila7', 'painel', 'config']);
});

test('selo do sino: 99+ acima de 99, escondido em 0', async () => {
  const selo = async (n) => {
    await pagina.evaluate((x) => Marlune.setState({ contadores: { ...Marlune.state.contadores, notificacoesNaoLidas: x } }), n);
    return pagina.evaluate(() => [document.getElementById('bellBadge').hidden, document.getElementById('bellBadge').textContent]);
  };
  assert.deepEqual(await selo(150), [false, '99+']);
  assert.deepEqual(await selo(99), [false, '99']);
  assert.equal((await selo(0))[0], true);
});

test('sino: espera, lista, selo da resposta; notificação abre o pedido mesmo se marcar falhar', async () => {
  await pagina.click('#bellBtn');
  await esperarAte(pagina, () => !!document.querySelector('#bellPop .notif-item'));
  assert.equal(await pagina.getAttribute('#bellBtn', 'aria-expanded'), 'true');
  assert.equal(await pagina.textContent('#bellBadge'), '1');
  const txt = await pagina.locator('#bellPop').innerText();
  assert.doesNotMatch(txt, /também por e-mail/, 'equipe não vê o aviso de e-mail');
  // Ícone fora do padrão cai no sino.
  assert.equal(await pagina.locator('#bellPop [data-notif="n2"] .ph-bell').count(), 1);
  await pagina.click('[data-notif="n1"]');
  await esperarAte(pagina, () => document.getElementById('ped')?.textContent === 'PED-12');
  assert.equal(await pagina.isHidden('#bellPop'), true);
  assert.ok(pedidosApi(pagina).includes('POST /api/notificacoes/n1/lida'));

  await pagina.click('#bellBtn');
  await esperarAte(pagina, () => !!document.querySelector('[data-bell-read]'));
  await pagina.click('[data-bell-read]');
  await esperarAte(pagina, () => /Notificações marcadas como lidas/.test(document.getElementById('toastRegion').textContent));
  assert.equal(await pagina.isHidden('#bellBadge'), true);
});

test('paleta: acentos, itens por grupo, busca atrasada filtrada e teclas', async () => {
  await pagina.evaluate(() => Marlune.ir('inicio'));
  await pagina.keyboard.press('Control+k');
  await esperarAte(pagina, () => !!document.getElementById('palIn'));
  assert.equal(await pagina.evaluate(() => document.activeElement.id), 'palIn');
  // Vazio: sem tipos, mesmo com a resposta da busca.
  await esperarAte(pagina, () => Marlune.state.pal.busca !== null);
  let itens = await itensPaleta();
  assert.ok(itens.includes('Pedidos|PED-40 · Nova impressora'));
  assert.ok(!itens.some((i) => i.startsWith('Tipos|')));
  assert.ok(itens.includes('Ver como|Lia · Financeiro'));
  assert.ok(!itens.includes('Ver como|Tereza · Tecnologia'), 'a própria pessoa não aparece');

  for (const q of ['aprov', 'APROVACOES']) {
    await pagina.fill('#palIn', q);
    itens = await itensPaleta();
    assert.ok(itens.includes('Ir para|Aprovações'), q);
  }

  // Resposta para "no" ainda na tela enquanto se digita "not": só o que casa com "not".
  busca.atraso = adiada();
  await pagina.fill('#palIn', 'no');
  await esperarAte(pagina, () => Marlune.state.pal.busca?.q === 'no');
  await pagina.evaluate(() => { const i = document.getElementById('palIn'); i.value = 'not'; i.dispatchEvent(new Event('input', { bubbles: true })); });
  itens = await itensPaleta();
  assert.deepEqual(itens.filter((i) => i.startsWith('Pedidos|')), ['Pedidos|PED-41 · Notebook novo']);
  busca.atraso.resolver();
  await esperarAte(pagina, () => Marlune.state.pal.busca?.q === 'not');

  await pagina.fill('#palIn', 'acesso');
  await esperarAte(pagina, () => Marlune.state.pal.busca?.q === 'acesso');
  assert.ok((await itensPaleta()).includes('Tipos|Novo pedido de Acesso'));

  await pagina.fill('#palIn', '');
  // As teclas contam os itens: primeiro chega a resposta da busca vazia.
  await esperarAte(pagina, () => Marlune.state.pal.busca?.q === '');
  const n = (await itensPaleta()).length;
  await pagina.keyboard.press('ArrowUp');
  assert.equal(await pagina.evaluate(() => Marlune.state.pal.idx), n - 1);
  assert.equal(await pagina.getAttribute(`#pi-${n - 1}`, 'aria-selected'), 'true');
  await pagina.keyboard.press('ArrowDown');
  assert.equal(await pagina.evaluate(() => Marlune.state.pal.idx), 0);

  await pagina.fill('#palIn', 'zzzz');
  await esperarAte(pagina, () => Marlune.state.pal.busca?.q === 'zzzz');
  assert.match(await pagina.textContent('#palList'), /Nenhum resultado\./);
  await pagina.keyboard.press('Enter');
  assert.equal(await pagina.evaluate(() => Marlune.state.pal.aberto), true);

  await pagina.fill('#palIn', 'fila');
  await pagina.keyboard.press('Enter');
  await esperarAte(pagina, () => Marlune.state.rota.nome === 'fila');
  assert.deepEqual(await pagina.evaluate(() => [Marlune.state.pal.aberto, document.getElementById('palIn')]), [false, null]);

  await pagina.keyboard.press('Control+k');
  await esperarAte(pagina, () => Marlune.state.pal.aberto);
  await pagina.keyboard.press('Control+k');
  assert.equal(await pagina.evaluate(() => Marlune.state.pal.aberto), false);
});

test('atalhos: c abre o formulário fora dos campos, [ recolhe a barra, Escape volta do pedido', async () => {
  await pagina.evaluate(() => { window.__novo = 0; });
  await registrarTela(pagina, 'novo', `{ abrir() { window.__novo++; }, render() { return ''; } }`);
  await registrarTela(pagina, 'meus', `{ filtro: true, render(d, s) { return '<p id="filtrado">' + s.filtro + '</p>'; } }`);
  await pagina.evaluate(() => Marlune.ir('meus'));
  await esperarAte(pagina, () => !!document.getElementById('filtrado'));
  await pagina.click('#filterInput');
  await pagina.keyboard.type('cc');
  assert.equal(await pagina.inputValue('#filterInput'), 'cc');
  assert.equal(await pagina.textContent('#filtrado'), 'cc');
  assert.equal(await pagina.evaluate(() => document.activeElement.id), 'filterInput');
  await pagina.evaluate(() => document.activeElement.blur());
  await pagina.keyboard.press('Control+c');
  assert.equal(await pagina.evaluate(() => window.__novo), 0);
  await pagina.keyboard.press('c');
  assert.equal(await pagina.evaluate(() => window.__novo), 1);

  await pagina.keyboard.press('[');
  assert.deepEqual(await pagina.evaluate(() => [document.getElementById('vd-app-sidebar').dataset.collapsed,
    localStorage.getItem('marlune:sidebar'), document.getElementById('sbToggle').getAttribute('aria-label')]),
  ['true', '0', 'Expandir navegação']);
  await pagina.click('#sbToggle');
  assert.equal(await pagina.getAttribute('#vd-app-sidebar', 'data-collapsed'), 'false');

  await pagina.evaluate(() => Marlune.ir('pedido', { numero: 'PED-5' }));
  await esperarAte(pagina, () => document.getElementById('ped')?.textContent === 'PED-5');
  assert.match(await pagina.locator('#topLeading').innerText(), /Início[\s\S]*Console da fila[\s\S]*PED-5/);
  await pagina.keyboard.press('Escape');
  await esperarAte(pagina, () => Marlune.state.rota.nome === 'meus');
});

test('delegação: link externo vai ao navegador do sistema; ações com erro e 401; soltar arquivo é recusado', async () => {
  await registrarTela(pagina, 'painel', `{ render() { return '<a id="ext" href="https://exemplo.example/x">x</a>' +
      '<button id="b1" data-act="quebra">1</button><button id="b2" data-act="sessao">2</button><button id="b3" data-link="https://vandro.example/issue/A-1">3</button>'; },
    acoes: { quebra() { return Promise.reject(new MarluneApi.Erro(409)); }, sessao() { return Promise.reject(new MarluneApi.Erro(401)); } } }`);
  await pagina.evaluate(() => Marlune.ir('painel'));
  await esperarAte(pagina, () => !!document.getElementById('ext'));
  pagina.chamadas.length = 0;
  const hash = await pagina.evaluate(() => location.hash);
  await pagina.click('#ext');
  await pagina.click('#b3');
  for (let i = 0; i < 50 && pagina.chamadas.filter((c) => c.comando === 'abrir_link').length < 2; i++) await pagina.waitForTimeout(20);
  assert.deepEqual(pagina.chamadas.filter((c) => c.comando === 'abrir_link').map((c) => c.args.url),
    ['https://exemplo.example/x', 'https://vandro.example/issue/A-1']);
  assert.equal(await pagina.evaluate(() => location.hash), hash);

  await pagina.evaluate(() => { document.getElementById('toastRegion').innerHTML = ''; });
  await pagina.click('#b2');
  await pagina.waitForTimeout(50);
  assert.equal(await pagina.textContent('#toastRegion'), '');
  await pagina.click('#b1');
  await esperarAte(pagina, () => /Alguém mudou isso agora há pouco/.test(document.getElementById('toastRegion').textContent));

  const recusado = await pagina.evaluate(() => {
    const ev = new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() });
    document.getElementById('view').dispatchEvent(ev);
    return ev.defaultPrevented;
  });
  assert.equal(recusado, true);
});

test('aviso de atualização fora da depuração: Depois vale para a mesma versão', async () => {
  let versao = '0.2.1';
  const p = await abrirApp(nav, { debug: false, respostas: { atualizacao_status: () => ({ estado: 'pronta', versao }) } });
  await p.evaluate(() => Marlune.conferirAtualizacao());
  assert.equal(await p.isVisible('#avisoAtualizacao'), true);
  assert.match(await p.textContent('#avisoAtualizacao'), /Nova versão 0\.2\.1 pronta/);
  await p.click('[data-atualizar-depois]');
  assert.equal(await p.isHidden('#avisoAtualizacao'), true);
  await p.evaluate(() => Marlune.conferirAtualizacao());
  assert.equal(await p.isHidden('#avisoAtualizacao'), true);
  versao = '0.2.2';
  await p.evaluate(() => Marlune.conferirAtualizacao());
  assert.equal(await p.isVisible('#avisoAtualizacao'), true);
  p.respostas.atualizacao_reiniciar = () => rejeitar({ status: 0, code: 'ATUALIZACAO', message: 'Nada para instalar' });
  await p.click('[data-atualizar-app]');
  await esperarAte(p, () => /Nada para instalar/.test(document.getElementById('toastRegion').textContent));
  // Menu da conta pelo teclado: setas andam entre os itens, Escape devolve o foco.
  await p.click('#avatarBtn');
  const focado = () => p.evaluate(() => document.activeElement.getAttribute('role') + ':' + document.activeElement.textContent.trim());
  assert.equal(await focado(), 'menuitemcheckbox:Fundo espacial');
  await p.keyboard.press('ArrowDown');
  assert.equal(await focado(), 'menuitem:Sair');
  await p.keyboard.press('ArrowDown');
  assert.equal(await focado(), 'menuitemcheckbox:Fundo espacial');
  await p.keyboard.press('Escape');
  assert.equal(await p.evaluate(() => document.activeElement.id), 'avatarBtn');
  // Sem depuração não há "Ver como".
  await p.click('#avatarBtn');
  assert.equal(await p.locator('[data-persona]').count(), 0);
  assert.ok(!(await p.evaluate(() => Marlune.itensPaleta().some((i) => i.grupo === 'Ver como'))));
});
