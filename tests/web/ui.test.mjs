// O kit: formatos (em outro fuso do navegador), peças e camadas.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador } from './apoio/navegador.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

// [expressão avaliada na página, resultado esperado]
const FORMATOS = [
  ['esc(null)', ''], ['esc(undefined)', ''], ['esc(0)', '0'],
  [`esc('<a href="x">\\'&')`, '&lt;a href=&quot;x&quot;&gt;&#39;&amp;'],
  [`rgba('#4C8dff', .13)`, 'rgba(76,141,255,0.13)'], [`rgba('var(--x)', .1)`, 'var(--x)'], [`rgba('#abc', .1)`, '#abc'],
  [`cor('red')`, 'var(--ui-quiet)'], [`cor('url(x)', '#111')`, '#111'], [`cor('var(--accent) ; x', '#222')`, '#222'],
  [`cor('#abc')`, '#abc'], [`cor('#11223344')`, '#11223344'], [`cor('var(--accent)')`, 'var(--accent)'], [`cor('#12')`, 'var(--ui-quiet)'],
  [`icone('ph-house')`, 'ph-house'], [`icone('fa-house')`, 'ph-circle'], [`icone('ph-House', 'ph-x')`, 'ph-x'], [`icone('ph-a b')`, 'ph-circle'],
  ['num(2)', '2'], ['num(2.26)', '2,3'], ['num(2.26, 2)', '2,26'], ['num(6.4)', '6,4'], ['num(1234.56)', '1.234,6'],
  ['num(null)', '—'], ['num(NaN)', '—'], [`num('abc')`, '—'], ['num(0)', '0'], ['num(-0)', '0'], ['num(-0.04)', '0'], ['num(-0.001, 2)', '0'], ['num(-0.06)', '-0,1'],
  ['pct(12.6)', '13%'], ['pct(null)', '—'], ['pct(0)', '0%'],
  ['horasUteis(6.4)', '6,4 h'], ['horasUteis(undefined)', '—'],
  ['idade(59)', 'há 59 min'], ['idade(90)', 'há 1,5 h'], ['idade(600)', 'há 1 dia útil'], ['idade(630)', 'há 1,1 dia útil'],
  ['idade(660)', 'há 1,1 dias úteis'], ['idade(960, 480)', 'há 2 dias úteis'], ['idade(-5)', 'há 0 min'], [`idade('x')`, 'há 0 min'],
  ['idade(300, 0)', 'há 5 h'],
  [`haQuanto('2026-10-08T11:59:30Z', AGORA)`, 'agora'], [`haQuanto('2026-10-08T11:01:00Z', AGORA)`, 'há 59 min'],
  [`haQuanto('2026-10-07T12:01:00Z', AGORA)`, 'há 23 h'], [`haQuanto('2026-10-07T12:00:00Z', AGORA)`, 'há 1 dia'],
  [`haQuanto('2026-10-05T11:00:00Z', AGORA)`, 'há 3 dias'], [`haQuanto('ontem', AGORA)`, ''], [`haQuanto('2026-10-09T12:00:00Z', AGORA)`, 'agora'],
  [`hora('2026-10-08T12:00:00Z')`, '9h'], [`hora('2026-10-08T19:30:00Z')`, '16h30'], [`hora('2026-10-09T02:05:00Z')`, '23h05'],
  [`hora('2026-10-08T03:00:00Z')`, '0h'], [`hora('2026-10-08T12:00:00Z', 'UTC')`, '12h'], [`hora('x')`, ''],
  [`dataCurta('2026-10-09T02:30:00Z')`, '08/10'], [`dataCurta('2026-01-05T15:00:00Z')`, '05/01'],
  [`dataExtenso('2026-10-08T12:00:00Z')`, 'Quinta-feira, 8 de outubro'], [`dataExtenso('2026-10-09T02:30:00Z')`, 'Quinta-feira, 8 de outubro'],
  [`dataExtenso('2026-10-09T02:30:00Z', 'Asia/Tokyo')`, 'Sexta-feira, 9 de outubro'],
  [`primeiroNome('  Lia\\tMoreira ')`, 'Lia'], ['primeiroNome(null)', ''],
];

for (const fuso of ['Asia/Tokyo', 'America/Los_Angeles']) {
  test(`formatos iguais com o navegador em ${fuso}`, async () => {
    const p = await nav.abrir('/__teste/kit.html', { fuso });
    const r = await p.evaluate((casos) => {
      const AGORA = '2026-10-08T12:00:00Z';
      return casos.map(([expr]) => {
        try { return new Function('U', 'AGORA', `with (U) { return ${expr}; }`)(MarluneUI, AGORA); } catch (e) { return 'EXCEÇÃO ' + e.message; }
      });
    }, FORMATOS);
    FORMATOS.forEach(([expr, esperado], i) => assert.equal(r[i], esperado, expr));
    await p.contexto.close();
  });
}

test('peças', async () => {
  const p = await nav.abrir('/__teste/kit.html');
  const r = await p.evaluate(() => {
    const U = MarluneUI;
    const el = (html) => { const d = document.createElement('div'); d.innerHTML = html; return d.firstElementChild; };
    const barras = (n) => [...el(U.bars(n)).children].map((i) => i.style.height + ' ' + i.style.background);
    const score = (s, max) => { const b = el(U.scoreBar('PED-7', s, max)); return b && [b.dataset.score, b.title, b.querySelector('[role=img]').getAttribute('aria-label'), [...b.querySelectorAll('.score-bar i')].map((i) => /width:([^;]+)/.exec(i.getAttribute('style'))[1]), b.querySelector('.score-total').textContent]; };
    const sla = (s) => { const e = el(U.slaPill(s)); return e && [e.dataset.tone || null, e.textContent, !!e.querySelector('.ph-clock')]; };
    return {
      statusDesconhecido: U.statusInfo('xyz').l,
      statusProto: U.statusInfo('toString').l,
      dot: el(U.statusDot('aguardando', 'Aguardando você')).title,
      dotSemRotulo: el(U.statusDot('fila')).title,
      p1: barras('P1'), p4: barras('P4'), p3: barras('P3'), semNivel: barras('P9'),
      titulos: [el(U.bars('P2')).title, el(U.bars(null)).title],
      avatar: (() => { const a = el(U.avatar({ nome: '<b>Lia</b> Moreira', cor: 'red' }, 28)); return [a.textContent, a.title, a.style.background, a.style.width]; })(),
      avatarIniciais: el(U.avatar({ nome: 'Rafael Dias', iniciais: 'RD', cor: '#123456' })).textContent,
      semResponsavel: (() => { const a = el(U.avatar(null)); return [a.title, !!a.querySelector('svg circle'), a.querySelector('svg').getAttribute('stroke-dasharray')]; })(),
      labelVazio: U.label('', '#fff'),
      label: (() => { const l = el(U.label('Fin', '#4fbf86')); return [l.style.color, l.style.background, l.style.borderColor]; })(),
      labelToken: el(U.label('Fin', 'var(--accent)')).style.background.includes('color-mix'),
      labelInseguro: el(U.label('Fin', 'red;background:url(x)')).getAttribute('style').includes('url'),
      slaNada: U.slaPill(null), sla75: sla({ consumo: 0.75 }), sla74: sla({ consumo: 0.74 }),
      slaEstourado: sla({ estourado: true, texto: '2 h restantes', consumo: 1.2 }), slaTexto: sla({ consumo: 0.1, texto: '3 h restantes' }),
      scoreNada: U.scoreBar('PED-7', null, 10),
      score: score({ total: 41.6, prioridade: 20, prazo: 10, idade: -3, bonus: 2, ajuste: -2 }, 80),
      scoreBonus: score({ total: 50, prioridade: 20, prazo: 10, idade: 5, bonus: 3, ajuste: 2 }, 0),
      toolbar: (() => { const t = el(U.toolbar([{ id: 'a', l: 'Abertos' }, { id: 'b', l: 'Todos' }], 'b', 0, '<i id="x"></i>')); return [[...t.querySelectorAll('[data-aba]')].map((b) => b.dataset.aba + ':' + b.getAttribute('aria-pressed')), t.querySelector('[role=group]').getAttribute('aria-label'), t.querySelector('.toolbar-count').textContent, !!t.querySelector('#x')]; })(),
      toolbarSemContagem: el(U.toolbar([], null, null)).querySelector('.toolbar-count'),
      erro404: (() => { const e = el(U.erroTela({ status: 404, message: 'Sumiu' })); return [e.getAttribute('role'), e.querySelector('h2').textContent, e.querySelector('p').textContent, e.querySelector('[data-go]').dataset.go]; })(),
      erro500: (() => { const e = el(U.erroTela({ status: 0 })); return [e.querySelector('h2').textContent, e.querySelector('p').textContent, e.querySelector('[data-recarregar]').textContent]; })(),
      vazio: el(U.groupCard('', null)).textContent,
      head: (() => { const h = el(U.groupHead('<i>', 3, 'url(x)')); return [h.querySelector('.gh-label').textContent, h.querySelector('.gh-dot').style.background]; })(),
      esqueleto: (() => { const e = el(U.esqueleto()); return [e.getAttribute('aria-busy'), e.getAttribute('aria-label'), e.querySelectorAll('.esq-linha').length, [...e.querySelectorAll('.esq')].every((s) => s.closest('[aria-hidden=true]'))]; })(),
      titulosEsq: [...el('<div>' + U.esqLinhas(9) + '</div>').querySelectorAll('.esq-linha')].map((l) => l.children[2].style.width),
      kpis: el(U.esqKpis(3)).style.gridTemplateColumns,
    };
  });
  const W = 'var(--state-warning-fg)', S = 'var(--text-secondary)', N = 'rgba(var(--neutral-rgb),0.14)';
  assert.equal(r.statusDesconhecido, 'Em triagem');
  assert.equal(r.statusProto, 'Em triagem');
  assert.equal(r.dot, 'Aguardando você · estado vem do Vandro');
  assert.equal(r.dotSemRotulo, 'Na fila · estado vem do Vandro');
  assert.deepEqual(r.p1, [`4px ${W}`, `7px ${W}`, `10px ${W}`]);
  assert.deepEqual(r.p4, [`4px ${S}`, `7px ${N}`, `10px ${N}`]);
  assert.deepEqual(r.p3, [`4px ${S}`, `7px ${S}`, `10px ${N}`]);
  assert.deepEqual(r.semNivel, Array(3).fill('2px var(--text-tertiary)'));
  assert.deepEqual(r.titulos, ['P2 · Alta', 'Sem prioridade']);
  assert.deepEqual(r.avatar, ['<B', '<b>Lia</b> Moreira', 'rgb(95, 95, 95)', '28px']);
  assert.equal(r.avatarIniciais, 'RD');
  assert.deepEqual(r.semResponsavel, ['Sem responsável', true, '1.5 1.5']);
  assert.equal(r.labelVazio, '');
  assert.deepEqual(r.label, ['rgb(79, 191, 134)', 'rgba(79, 191, 134, 0.13)', 'rgba(79, 191, 134, 0.28)']);
  assert.equal(r.labelToken, true);
  assert.equal(r.labelInseguro, false);
  assert.equal(r.slaNada, '');
  assert.deepEqual(r.sla75, ['warning', '75% do prazo', true]);
  assert.deepEqual(r.sla74, [null, '74% do prazo', true]);
  assert.deepEqual(r.slaEstourado, ['warning', 'Prazo estourado', true]);
  assert.deepEqual(r.slaTexto, [null, '3 h restantes', true]);
  assert.equal(r.scoreNada, '');
  assert.deepEqual(r.score, ['PED-7', 'Ver detalhamento do score', 'score 42', ['25.0%', '12.5%', '0.0%'], '42']);
  assert.deepEqual(r.scoreBonus, ['PED-7', 'Ver detalhamento do score', 'score 50', ['0.0%', '0.0%', '0.0%', '0.0%'], '50']);
  assert.deepEqual(r.toolbar, [['a:false', 'b:true'], 'Filtrar', '0', true]);
  assert.equal(r.toolbarSemContagem, null);
  assert.deepEqual(r.erro404, ['alert', 'Nada para ver aqui', 'Sumiu', 'inicio']);
  assert.deepEqual(r.erro500, ['Não deu para carregar', 'Tente de novo em instantes.', 'Tentar de novo']);
  assert.equal(r.vazio, 'Nada por aqui.');
  assert.deepEqual(r.head, ['<i>', 'var(--ui-quiet)']);
  assert.deepEqual(r.esqueleto, ['true', 'Carregando', 6, true]);
  assert.deepEqual(r.titulosEsq, ['46%', '38%', '52%', '31%', '44%', '36%', '49%', '41%', '46%']);
  assert.equal(r.kpis, 'repeat(3, minmax(0px, 1fr))');
  await p.contexto.close();
});

test('toast: o segundo substitui o primeiro e fica seus 4200 ms inteiros', async () => {
  const p = await nav.abrir('/__teste/kit.html', { relogio: true });
  await p.clock.pauseAt(new Date('2026-10-08T12:05:00Z'));
  const texto = () => p.evaluate(() => document.getElementById('toastRegion').textContent);
  await p.evaluate(() => MarluneUI.toast('Primeiro'));
  await p.clock.runFor(3000);
  await p.evaluate(() => MarluneUI.toast('Segundo <b>', 'ph-bogus icone', 'PED-12'));
  assert.equal(await texto(), 'Segundo <b>Abrir');
  assert.equal(await p.evaluate(() => document.querySelector('.toast [data-open]').dataset.open), 'PED-12');
  assert.equal(await p.evaluate(() => !!document.querySelector('.toast .ph-check-circle')), true);
  await p.clock.runFor(4100);
  assert.equal(await texto(), 'Segundo <b>Abrir');
  await p.clock.runFor(150);
  assert.equal(await texto(), '');
  await p.evaluate(() => MarluneUI.toastErro({}));
  assert.equal(await texto(), 'Não deu certo. Tente de novo.');
  await p.contexto.close();
});

test('diálogo: recusa, erro, ocupado e fechamento', async () => {
  const p = await nav.abrir('/__teste/kit.html');
  await p.evaluate(() => {
    window.log = [];
    window.pendente = null;
    MarluneUI.dialogo({
      title: 'Motivo', label: 'Texto', confirm: 'Enviar',
      aoFechar: () => log.push('fechou'),
      onOk: (t, id) => {
        log.push(['ok', t, id]);
        if (!t) return false;
        if (t === 'lança') throw new Error('Texto recusado.');
        return new Promise((ok, erro) => { pendente = { ok, erro }; });
      },
    });
  });
  const estado = () => p.evaluate(() => ({
    aberto: !!document.querySelector('#layer dialog[open]'),
    foco: document.activeElement && document.activeElement.id,
    ocupado: document.querySelector('dialog')?.getAttribute('aria-busy') || null,
    okDesligado: document.querySelector('[data-dlg-ok]')?.disabled,
    erro: document.querySelector('.dlg-erro')?.hidden ? null : document.querySelector('.dlg-erro')?.textContent,
    log, tipo: MarluneUI.tipoCamada(),
  }));
  assert.equal((await estado()).foco, 'dlg-txt');
  await p.click('[data-dlg-ok]');
  let s = await estado();
  assert.deepEqual([s.aberto, s.foco, s.log], [true, 'dlg-txt', [['ok', '', null]]]);

  await p.fill('#dlg-txt', 'lança');
  await p.click('[data-dlg-ok]');
  s = await estado();
  assert.deepEqual([s.aberto, s.erro], [true, 'Texto recusado.']);

  await p.fill('#dlg-txt', '  motivo  ');
  await p.keyboard.press('Control+Enter');
  s = await estado();
  assert.deepEqual([s.aberto, s.ocupado, s.okDesligado, s.erro, s.log.at(-1)], [true, 'true', true, null, ['ok', 'motivo', null]]);
  await p.keyboard.press('Escape');
  await p.click('.dlg-x');
  await p.click('[data-dlg-ok]', { force: true });
  s = await estado();
  assert.deepEqual([s.aberto, s.log.length], [true, 3], 'ocupado: Escape, fechar e confirmar não fazem nada');

  await p.evaluate(() => pendente.erro(new Error('Não foi possível salvar.')));
  s = await estado();
  assert.deepEqual([s.aberto, s.ocupado, s.okDesligado, s.erro], [true, null, false, 'Não foi possível salvar.']);
  await p.evaluate(() => { document.querySelector('#dlg-txt').focus(); });
  await p.keyboard.press('Control+Enter');
  await p.evaluate(() => pendente.ok({}));
  await p.waitForFunction(() => !MarluneUI.camadaAberta());
  s = await estado();
  assert.deepEqual([s.aberto, s.tipo, s.log.filter((x) => x === 'fechou').length], [false, null, 1]);
  await p.contexto.close();
});

test('diálogo: escolhas, resolução com false e Escape', async () => {
  const p = await nav.abrir('/__teste/kit.html');
  const r = await p.evaluate(async () => {
    const log = [];
    const pick = [['a', 'Alta', 'mais cedo'], ['b', 'Baixa']];
    // Escolha imediata: sem campo, o clique age na hora e fecha.
    const d1 = MarluneUI.dialogo({ title: 'Prioridade', pick, cur: 'b', onPick: (id) => log.push('pick ' + id) });
    const foco1 = document.activeElement.dataset.dlgPick;
    const semOk = !d1.elemento.querySelector('[data-dlg-ok]');
    d1.elemento.querySelector('[data-dlg-pick="a"]').click();
    const fechou1 = !MarluneUI.camadaAberta();
    // Com campo: o clique só seleciona; o confirmar leva o id escolhido.
    let resolver;
    const d2 = MarluneUI.dialogo({ title: 'Mover', pick, label: 'Nota', onOk: (t, id) => { log.push('ok ' + id); return new Promise((ok) => { resolver = ok; }); } });
    d2.elemento.querySelector('[data-dlg-pick="b"]').click();
    const sel = [...d2.elemento.querySelectorAll('[data-dlg-pick]')].map((b) => b.getAttribute('aria-selected'));
    d2.elemento.querySelector('[data-dlg-ok]').click();
    resolver(false);
    await new Promise((ok) => setTimeout(ok, 0));
    const aindaAberto = MarluneUI.camadaAberta() && !d2.elemento.hasAttribute('aria-busy');
    return { log, foco1, semOk, fechou1, sel, aindaAberto };
  });
  assert.deepEqual(r, { log: ['pick a', 'ok b'], foco1: 'b', semOk: true, fechou1: true, sel: ['false', 'true'], aindaAberto: true });
  await p.keyboard.press('Escape');
  assert.equal(await p.evaluate(() => MarluneUI.camadaAberta()), false);
  await p.contexto.close();
});

test('lista de escolha pelo teclado: setas, Home/End, letras sem acento, Enter escolhe, Esc devolve o foco', async () => {
  const p = await nav.abrir('/__teste/kit.html');
  await p.evaluate(() => {
    window.log = [];
    document.getElementById('principal').innerHTML = '<button type="button" id="abre">Setor</button>';
    document.getElementById('abre').addEventListener('click', () => MarluneUI.dialogo({
      title: 'Filtrar por setor', cur: 'fin', onPick: (v) => { log.push(v); },
      pick: [['', 'Todos'], ['ops', 'Operações'], ['fin', 'Financeiro'], ['etica', 'Ética'], ['eng', 'Engenharia'], ['jur', 'Jurídico']],
    }));
  });
  const PAUSA = 'pausa';
  const CASOS = [
    // [teclas, escolhido (null: nenhum)]; abre com o foco no atual, Financeiro.
    [['Enter'], 'fin'],
    [['ArrowDown', 'Enter'], 'etica'],
    [['ArrowUp', 'ArrowUp', 'ArrowUp', 'Enter'], ''],
    [['End', 'ArrowDown', 'Enter'], 'jur'],
    [['End', 'Home', 'Enter'], ''],
    [['e', 'Enter'], 'etica'],
    [['E', 'e', 'Enter'], 'eng'],
    [['e', 'n', 'Enter'], 'eng'],
    [['o', 'f', 'Enter'], 'ops'],
    [['o', PAUSA, 'f', 'Enter'], 'fin'],
    [['j', 'u', 'r', 'Enter'], 'jur'],
    [['ArrowDown', 'Escape'], null],
  ];
  for (const [teclas, esperado] of CASOS) {
    await p.evaluate(() => { log.length = 0; });
    await p.focus('#abre');
    await p.keyboard.press('Enter');
    await p.waitForFunction(() => document.activeElement?.dataset.dlgPick === 'fin');
    for (const k of teclas) {
      if (k === PAUSA) await p.waitForTimeout(650);
      else await p.keyboard.press(k);
    }
    const r = await p.evaluate(() => ({ log, aberto: MarluneUI.camadaAberta(), foco: document.activeElement.id }));
    assert.deepEqual(r, { log: esperado === null ? [] : [esperado], aberto: false, foco: 'abre' }, teclas.join(' '));
  }

  // Só a opção ativa entra no Tab; a marca de escolhida fica no valor atual até a escolha.
  await p.click('#abre');
  await p.keyboard.press('ArrowDown');
  await p.keyboard.press('ArrowDown');
  const lista = await p.evaluate(() => ({
    papel: document.querySelector('.dlg-lista').getAttribute('role'),
    ops: [...document.querySelectorAll('.dlg-op')].map((b) => [b.dataset.dlgPick, b.getAttribute('role'), b.tabIndex, b.getAttribute('aria-selected')]),
    foco: document.activeElement.dataset.dlgPick,
  }));
  assert.deepEqual(lista, {
    papel: 'listbox', foco: 'eng',
    ops: [['', 'option', -1, 'false'], ['ops', 'option', -1, 'false'], ['fin', 'option', -1, 'true'], ['etica', 'option', -1, 'false'],
      ['eng', 'option', 0, 'false'], ['jur', 'option', -1, 'false']],
  });
  // O clique continua escolhendo.
  await p.click('.dlg [data-dlg-pick="ops"]');
  assert.deepEqual(await p.evaluate(() => [log.at(-1), MarluneUI.camadaAberta()]), ['ops', false]);

  // Com campo: Enter numa opção só a marca; Ctrl+Enter confirma com ela e o texto.
  await p.evaluate(() => {
    window.ok = [];
    MarluneUI.dialogo({ title: 'Mover', pick: [['a', 'Alta'], ['b', 'Baixa']], cur: 'a', label: 'Nota', onOk: (t, id) => { ok.push([t, id]); } });
    document.querySelector('.dlg [data-dlg-pick="a"]').focus();
  });
  await p.keyboard.press('ArrowDown');
  await p.keyboard.press('Enter');
  const marcada = await p.evaluate(() => [MarluneUI.camadaAberta(), [...document.querySelectorAll('.dlg-op')].map((b) => b.getAttribute('aria-selected'))]);
  assert.deepEqual(marcada, [true, ['false', 'true']]);
  await p.fill('#dlg-txt', 'logo');
  await p.focus('.dlg [data-dlg-pick="b"]');
  await p.keyboard.press('Control+Enter');
  assert.deepEqual(await p.evaluate(() => [ok, MarluneUI.camadaAberta()]), [[['logo', 'b']], false]);
  await p.contexto.close();
});

test('popover: posição junto às bordas e troca de camada', async () => {
  const p = await nav.abrir('/__teste/kit.html', { largura: 1000, altura: 700 });
  const r = await p.evaluate(() => {
    const log = [];
    const ancora = (x, y) => { const b = document.createElement('button'); b.style.cssText = `position:fixed;left:${x}px;top:${y}px;width:40px;height:20px`; document.body.append(b); return b; };
    MarluneUI.dialogo({ title: 'D', aoFechar: () => log.push('dialogo fechou') });
    MarluneUI.popover({ ancora: ancora(900, 660), largura: 300, altura: 200, html: '<p>oi</p>', aoFechar: () => log.push('pop fechou') });
    const pop = document.querySelector('.popover');
    // A posição pedida (a animação de entrada desloca a caixa por um instante).
    const estado = { log: log.slice(), tipo: MarluneUI.tipoCamada(), dialogo: !!document.querySelector('dialog'), left: parseFloat(pop.style.left), top: parseFloat(pop.style.top), rotulo: pop.getAttribute('aria-label') };
    document.querySelector('[data-popclose]').click();
    estado.depois = [MarluneUI.camadaAberta(), log.slice()];
    MarluneUI.popover({ ancora: ancora(100, 100) });
    const c2 = document.querySelector('.popover').style;
    estado.abaixo = [c2.left, c2.top, c2.width];
    MarluneUI.fecharCamada();
    return estado;
  });
  assert.deepEqual(r.log, ['dialogo fechou']);
  assert.equal(r.tipo, 'popover');
  assert.equal(r.dialogo, false);
  assert.equal(r.left, 1000 - 300 - 8);
  assert.equal(r.top, 660 - 200 - 6);
  assert.equal(r.rotulo, 'Detalhes');
  assert.deepEqual(r.depois, [false, ['dialogo fechou', 'pop fechou']]);
  assert.deepEqual(r.abaixo, ['100px', '126px', '276px']);
  await p.contexto.close();
});

test('camada livre: aoFechar uma vez só', async () => {
  const p = await nav.abrir('/__teste/kit.html');
  const r = await p.evaluate(() => {
    let n = 0;
    MarluneUI.abrirCamada('<div id="livre"></div>', 'paleta', () => n++);
    const aberta = [MarluneUI.tipoCamada(), !!document.getElementById('livre')];
    MarluneUI.fecharCamada();
    MarluneUI.fecharCamada();
    MarluneUI.abrirCamada('<i></i>');
    return [aberta, n, MarluneUI.tipoCamada()];
  });
  assert.deepEqual(r, [['paleta', true], 1, 'camada']);
  await p.contexto.close();
});
