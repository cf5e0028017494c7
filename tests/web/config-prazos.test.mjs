// Prazos: o modo do calendário e o que cada escolha envia, o desconto de
// feriados, prazos em horas guardados em minutos, a matriz, a fórmula do score
// ao vivo e restaurar o SLA.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { falha, pedidosApi } from './apoio-nucleo.mjs';
import { abrirSecao, escritas, pacote, rotas } from './apoio-config-prazos.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

const espera = (ms) => new Promise((r) => setTimeout(r, ms));
async function ate(fn, msg) {
  for (let i = 0; i < 300; i++) { if (fn()) return; await espera(20); }
  assert.fail('não aconteceu: ' + msg);
}
const escolhido = (p) => p.evaluate(() =>
  [...document.querySelectorAll('#view [data-act="cal-modo"]')].filter((b) => b.getAttribute('aria-checked') === 'true').map((b) => b.textContent));
const selo = (p) => p.evaluate(() => document.getElementById('cfgSaved').textContent.trim());
const cal = (diasSemana, inicio, fim, feriadosRegioes = ['BR']) => ({ diasSemana, inicio, fim, feriadosRegioes });
const SEMANA = [1, 2, 3, 4, 5, 6, 7];
// Troca o calendário guardado na tela e redesenha, sem abrir outra página.
const comCalendario = (p, c) => p.evaluate((x) => {
  Marlune.state.dados.config.calendario = x;
  MarluneConfig.ui.salvo = '';
  Marlune.render();
}, c);

test('modo do calendário: dias e horas decidem, e a tela marca o escolhido', async () => {
  // [calendário, modo, opção marcada]
  const CASOS = [
    [cal([1, 2, 3, 4, 5], '07:00', '19:00'), 'comercial', ['Seg–sex']],
    [cal([5, 4, 3, 2, 1], '08:00', '18:00'), 'comercial', ['Seg–sex']],
    [cal([6, 1, 2, 3, 4, 5], '08:00', '18:00'), 'estendido', ['Seg–sáb']],
    [cal(SEMANA, '00:00', '23:59'), '24x7', ['24 × 7']],
    [cal(SEMANA, '08:00', '18:00'), null, []],
    [cal([1, 2, 3], '08:00', '18:00'), null, []],
    [cal([1, 2, 3, 4, 5, 5], '08:00', '18:00'), null, []],
  ];
  const p = await abrirSecao(nav, 'sla');
  for (const [c, modo, marcado] of CASOS) {
    await comCalendario(p, c);
    assert.equal(await p.evaluate((x) => MarluneConfig.prazos.modoCalendario(x), c), modo, JSON.stringify(c));
    assert.deepEqual(await escolhido(p), marcado, JSON.stringify(c));
    const ajuda = await p.evaluate(() => document.querySelector('#view [data-cfg="cal.inicio"]').closest('.cfg-row').querySelector('.cfg-row-ajuda')?.textContent ?? null);
    assert.equal(ajuda, modo === '24x7' ? 'O dia inteiro conta.' : null);
  }
});

test('escolher o modo: o que vai ao serviço, a resposta redesenha e falha volta ao guardado', async () => {
  // [calendário, opção clicada, corpo, opção marcada depois]
  const CASOS = [
    [cal(SEMANA, '00:00', '23:59'), 'comercial', { diasSemana: [1, 2, 3, 4, 5], inicio: '08:00', fim: '18:00' }, 'Seg–sex'],
    [cal([1, 2, 3, 4, 5, 6], '07:00', '19:00'), 'comercial', { diasSemana: [1, 2, 3, 4, 5] }, 'Seg–sex'],
    [cal([1, 2, 3, 4, 5], '07:00', '19:00'), 'estendido', { diasSemana: [1, 2, 3, 4, 5, 6] }, 'Seg–sáb'],
    [cal([1, 2, 3, 4, 5], '07:00', '19:00'), '24x7', { diasSemana: SEMANA, inicio: '00:00', fim: '23:59' }, '24 × 7'],
  ];
  const cfg = pacote();
  const p = await abrirSecao(nav, 'sla', { rotas: rotas(cfg) });
  for (const [c, v, corpo, depois] of CASOS) {
    cfg.calendario = structuredClone(c);
    await comCalendario(p, c);
    p.chamadas.length = 0;
    await p.click(`#view [data-act="cal-modo"][data-v="${v}"]`);
    await esperarAte(p, () => document.getElementById('cfgSaved').textContent.includes('Salvo'));
    assert.deepEqual(escritas(p), ['PATCH /api/admin/calendario ' + JSON.stringify(corpo)]);
    assert.deepEqual(await escolhido(p), [depois]);
  }

  const q = await abrirSecao(nav, 'sla', { rotas: rotas(pacote(), {
    'PATCH /api/admin/calendario': { bruto: true, ...falha(422, 'CALENDARIO_INVALIDO', 'O calendário precisa de ao menos um dia.') },
  }) });
  await q.click('#view [data-act="cal-modo"][data-v="24x7"]');
  await esperarAte(q, () => document.querySelector('#toastRegion .toast-msg')?.textContent === 'O calendário precisa de ao menos um dia.');
  await ate(() => pedidosApi(q).filter((x) => x === 'GET /api/admin/config').length === 2, 'a seção recarrega');
  await esperarAte(q, () => !!document.querySelector('#view [data-act="cal-modo"]'));
  assert.deepEqual(await escolhido(q), ['Seg–sex']);
});

test('feriados: o interruptor alterna a lista e a ajuda diz o que vale', async () => {
  const cfg = pacote();
  const p = await abrirSecao(nav, 'sla', { rotas: rotas(cfg) });
  const ler = () => p.evaluate(() => {
    const sw = document.getElementById('cfgFeriados');
    return [sw.getAttribute('aria-checked'), sw.closest('.cfg-row').querySelector('.cfg-row-ajuda').textContent];
  });
  assert.deepEqual(await ler(), ['true', 'Nacionais e da Bahia.']);
  await p.click('#cfgFeriados');
  await esperarAte(p, () => document.getElementById('cfgFeriados').getAttribute('aria-checked') === 'false');
  assert.deepEqual(await ler(), ['false', 'Nacionais, da Bahia e de Salvador.']);
  await p.click('#cfgFeriados');
  await esperarAte(p, () => document.getElementById('cfgFeriados').getAttribute('aria-checked') === 'true');
  assert.deepEqual(await ler(), ['true', 'Nacionais, da Bahia e de Salvador.']);
  assert.deepEqual(escritas(p), [
    'PATCH /api/admin/calendario {"feriadosRegioes":[]}',
    'PATCH /api/admin/calendario {"feriadosRegioes":["BR","BR-BA","BR-BA-SSA"]}',
  ]);

  // Códigos sem palavra própria aparecem como estão.
  const outro = pacote();
  outro.calendario.feriadosRegioes = ['BR-FACULTATIVOS', 'BR-SP'];
  const q = await abrirSecao(nav, 'sla', { rotas: rotas(outro) });
  assert.equal(await q.evaluate(() => document.getElementById('cfgFeriados').closest('.cfg-row').querySelector('.cfg-row-ajuda').textContent),
    'Pontos facultativos e BR-SP.');
});

test('prazos por nível: minutos vistos em horas, horas digitadas salvas em minutos, fora dos limites não sai', async () => {
  const cfg = pacote();
  const p = await abrirSecao(nav, 'sla', { rotas: rotas(cfg) });
  const campo = (n, k) => `#view input[data-cfg="cfg.sla.niveis.${n}.${k}"]`;
  assert.deepEqual(await p.evaluate(() => ['P1', 'P2', 'P3'].map((n) =>
    document.querySelector(`#view input[data-cfg="cfg.sla.niveis.${n}.primeiraRespostaMin"]`).value)), ['1,5', '0,33', '8']);

  // [campo, texto digitado, corpo enviado (null: marcado inválido, nada sai)]
  const CASOS = [
    [campo('P1', 'primeiraRespostaMin'), '0,75', { niveis: { P1: { primeiraRespostaMin: 45 } } }],
    [campo('P1', 'primeiraRespostaMin'), '0,2', null],
    [campo('P2', 'primeiraRespostaMin'), '0', null],
    [campo('P2', 'resolucaoMin'), '0,5', null],
    [campo('P2', 'resolucaoMin'), '2.5', { niveis: { P2: { resolucaoMin: 150 } } }],
    [campo('P3', 'base'), '1001', null],
    [campo('P3', 'base'), '-5', null],
    [campo('P3', 'base'), '0', { niveis: { P3: { base: 0 } } }],
  ];
  for (const [sel, digitado, corpo] of CASOS) {
    p.chamadas.length = 0;
    await p.fill(sel, digitado);
    await espera(650);
    const inval = await p.getAttribute(sel, 'aria-invalid');
    assert.deepEqual(escritas(p), corpo ? ['PATCH /api/admin/config/sla ' + JSON.stringify(corpo)] : [], `${sel} ← ${digitado}`);
    assert.equal(inval, corpo ? null : 'true', `${sel} ← ${digitado}`);
  }
  assert.equal(cfg.config.sla.niveis.P1.primeiraRespostaMin, 45);
  assert.equal(cfg.config.sla.niveis.P1.resolucaoMin, 240, 'o resto do nível fica');
});

test('matriz: cada célula salva o seu par; interruptores de prioridade e da ordem no Vandro', async () => {
  const cfg = pacote();
  const p = await abrirSecao(nav, 'prioridade', { rotas: rotas(cfg) });
  // As colunas são da própria tabela: nenhuma regra da tabela de avisos (Notificações) chega aqui.
  assert.deepEqual(await p.evaluate(() => {
    const t = document.querySelector('#view table.cfg-prioridade');
    const [rotulo, celula] = [t.querySelector('thead th:first-child'), t.querySelector('thead th:nth-child(2)')].map(getComputedStyle);
    return [getComputedStyle(t).tableLayout, rotulo.minWidth, celula.minWidth, celula.maxWidth, celula.textAlign];
  }), ['fixed', '140px', '110px', '150px', 'left']);
  assert.deepEqual(await p.evaluate(() => [...document.querySelectorAll('#view .cfg-prioridade select')].map((s) => [s.getAttribute('aria-label'), s.value])), [
    ['Empresa toda · Parado agora', 'P1'], ['Empresa toda · Tem contorno', 'P2'], ['Empresa toda · Pode esperar', 'P3'],
    ['Um setor · Parado agora', 'P2'], ['Um setor · Tem contorno', 'P3'], ['Um setor · Pode esperar', 'P3'],
    ['Uma pessoa · Parado agora', 'P3'], ['Uma pessoa · Tem contorno', 'P3'], ['Uma pessoa · Pode esperar', 'P4'],
  ]);
  await p.selectOption('#view select[data-cfg="cfg.prioridade.matriz.setor.contorno"]', 'P1');
  await esperarAte(p, () => Marlune.state.dados.config.config.prioridade.matriz.setor.contorno === 'P1');
  await p.click('#view [data-cfg="cfg.prioridade.registrarAjuste"]');
  await esperarAte(p, () => Marlune.state.dados.config.config.prioridade.registrarAjuste === false);
  assert.deepEqual(escritas(p), [
    'PATCH /api/admin/config/prioridade {"matriz":{"setor":{"contorno":"P1"}}}',
    'PATCH /api/admin/config/prioridade {"registrarAjuste":false}',
  ]);
  assert.equal(cfg.config.prioridade.matriz.setor.parado, 'P2', 'as outras células ficam');

  const q = await abrirSecao(nav, 'score', { rotas: rotas(cfg) });
  await q.click('#view [data-cfg="cfg.vandro.ordemGerenciada"]');
  await esperarAte(q, () => Marlune.state.dados.config.config.vandro.ordemGerenciada === true);
  assert.deepEqual(escritas(q), ['PATCH /api/admin/config/vandro {"ordemGerenciada":true}']);
});

test('fórmula: o peso arrastado reescreve a linha a cada passo e só o último vai ao serviço', async () => {
  const cfg = pacote();
  const p = await abrirSecao(nav, 'score', { rotas: rotas(cfg) });
  const formula = () => p.textContent('#cfgFormula');
  assert.equal(await formula(), 'score = prioridade × 1 + prazo × 1,5 + idade × 0,5 + bônus');
  assert.deepEqual(await p.evaluate(() => [...document.querySelectorAll('#view .cfg-row-ajuda')].slice(0, 3).map((x) => x.textContent)), [
    'Base do nível (P1 100 · P2 60 · P3 30 · P4 10) × peso.',
    '50 × consumo do prazo de solução (até 1,0) × peso.',
    '2 por dia útil, com teto, × peso. Garante que P4 não fica esquecido.',
  ]);

  const SEL = '#view input[data-cfg="cfg.score.pesoPrazo"]';
  await p.focus(SEL);
  for (const [v, esperado] of [['1.6', '1,6'], ['1.7', '1,7'], ['0', '0'], ['2', '2']]) {
    await p.evaluate(([s, x]) => { const el = document.querySelector(s); el.value = x; el.dispatchEvent(new Event('input', { bubbles: true })); }, [SEL, v]);
    assert.equal(await formula(), `score = prioridade × 1 + prazo × ${esperado} + idade × 0,5 + bônus`);
    assert.equal(await p.evaluate((s) => document.activeElement === document.querySelector(s), SEL), true, 'o foco fica no slider');
  }
  assert.deepEqual(escritas(p), []);
  await esperarAte(p, () => document.getElementById('cfgSaved').textContent.includes('Salvo'));
  await espera(450);
  assert.deepEqual(escritas(p), ['PATCH /api/admin/config/score {"pesoPrazo":2}']);
  assert.equal(await p.textContent('#cfgv-cfg\\.score\\.pesoPrazo'), '2,0');
});

test('restaurar o SLA: a seção e o calendário padrão voltam e a tela mostra o que chegou', async () => {
  const cfg = pacote();
  cfg.calendario = cal(SEMANA, '00:00', '23:59', []);
  const restaurado = structuredClone(cfg.config.sla);
  restaurado.niveis.P1.primeiraRespostaMin = 60;
  const p = await abrirSecao(nav, 'sla', { rotas: rotas(cfg, { 'POST /api/admin/config/sla/restaurar': () => (cfg.config.sla = restaurado) }) });
  await p.click('#view [data-act="restaurar"]');
  await esperarAte(p, () => !!document.querySelector('.dlg [data-dlg-ok]'));
  await p.click('.dlg [data-dlg-ok]');
  await esperarAte(p, () => document.querySelector('#view input[data-cfg="cfg.sla.niveis.P1.primeiraRespostaMin"]')?.value === '1');
  assert.deepEqual(escritas(p), [
    'POST /api/admin/config/sla/restaurar {}',
    'PATCH /api/admin/calendario {"diasSemana":[1,2,3,4,5],"inicio":"08:00","fim":"18:00","feriadosRegioes":["BR","BR-BA","BR-BA-SSA"]}',
  ]);
  assert.deepEqual(await escolhido(p), ['Seg–sex']);
  assert.equal(await p.getAttribute('#cfgFeriados', 'aria-checked'), 'true');
  assert.equal(await selo(p), 'Padrões restaurados');
});
