// Configuração: conversões, caminhos de campo, fila de escritas com a guarda de
// sessão, texto pendente, salvamento automático da Geral, lista de setores,
// restaurar padrões, busca de seções e rotas.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte, adiada } from './apoio/navegador.mjs';
import { pedidosApi } from './apoio-nucleo.mjs';
import { pacote, rotasConfig, abrirConfig, escritas } from './apoio-config.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

const espera = (ms) => new Promise((r) => setTimeout(r, ms));
const selo = (p) => p.evaluate(() => document.getElementById('cfgSaved').textContent.trim());
const NOME = '#view input[data-cfg="espaco.nome"]';
const SLUG = '#view input[data-cfg="espaco.slug"]';

test('conversões: valor salvo ou inválido', async () => {
  const p = await abrirConfig(nav);
  const INV = 'inválido';
  const CASOS = [
    ['texto', '  a b  ', 'a b'], [undefined, ' x ', 'x'],
    ['obrig', ' nome ', 'nome'], ['obrig', '   ', INV],
    ['nulo', '  ', null], ['nulo', ' d1 ', 'd1'],
    ['int', '12', 12], ['int', '', INV], ['int', '1.5', INV], ['int', 'x', INV],
    ['int', '0', INV, { min: 1, max: 30 }], ['int', '31', INV, { min: 1, max: 30 }], ['int', '30', 30, { min: 1, max: 30 }],
    ['num', '0,75', 0.75], ['num', '2.5', 2.5], ['num', '', INV], ['num', 'abc', INV], ['num', 'Infinity', INV], ['num', '1,5', INV, { max: 1 }],
    ['horas', '1,5', 90], ['horas', '0.01', 1], ['horas', '0', INV], ['horas', '-2', INV], ['horas', '', INV],
    ['hora', '08:00', '08:00'], ['hora', '23:59', '23:59'], ['hora', '24:00', INV], ['hora', '8:00', INV], ['hora', '12:60', INV],
    ['slug', 'tec-2', 'tec-2'], ['slug', '0a', '0a'], ['slug', 'Tec', INV], ['slug', '-tec', INV], ['slug', 'a'.repeat(41), 'a'.repeat(41)],
    ['slug', 'a'.repeat(42), INV], ['slug', 'té', INV], ['slug', '', INV],
    ['url', '', null], ['url', 'HTTPS://x.example/a?b#c', 'HTTPS://x.example/a?b#c'], ['url', 'http://h', 'http://h'],
    ['url', 'ftp://h', INV], ['url', 'https://', INV], ['url', 'https://a@b', INV], ['url', 'https://h/a b', INV], ['url', 'https:///x', INV],
    ['bool', 'true', true], ['bool', true, true], ['bool', 'sim', false],
    ['check', true, true], ['check', false, false],
    ['herda', true, true], ['herda', 'true', true], ['herda', false, null],
  ];
  const r = await p.evaluate((casos) => casos.map(([c, v, , lim]) => {
    const x = MarluneConfig.converter(c, v, lim);
    return x.ok ? x.valor : 'inválido';
  }), CASOS);
  CASOS.forEach((c, i) => assert.deepEqual(r[i], c[2], `${c[0]} ${JSON.stringify(c[1])}`));
});

test('caminhos de campo: pedido planejado, codificação e leitura', async () => {
  const p = await abrirConfig(nav);
  const CASOS = [
    ['espaco.nome', 'X', 'PATCH /api/admin/espaco', { nome: 'X' }],
    ['espaco.destino.vandro.chave', 'k', 'PATCH /api/admin/espaco', { destino: { vandro: { chave: 'k' } } }],
    ['cal.inicio', '07:00', 'PATCH /api/admin/calendario', { inicio: '07:00' }],
    ['cfg.sla.pausa.aguardando', true, 'PATCH /api/admin/config/sla', { pausa: { aguardando: true } }],
    ['cfg.a b.x', 1, 'PATCH /api/admin/config/a%20b', { x: 1 }],
    ['tipo.t1.nome', 'N', 'PATCH /api/admin/tipos/t1', { nome: 'N' }],
    ['tipo.t/1.ativo', false, 'PATCH /api/admin/tipos/t%2F1', { ativo: false }, { recarregar: true }],
    ['tipo.t1.formSchema.campos.0', { chave: 'k', tipo: 'texto' }, 'PATCH /api/admin/tipos/t1', { formSchema: { campos: [{ chave: 'k', tipo: 'texto' }] } }],
    ['tipo.t1.formSchema.campos.0', { chave: 'k', tipo: 'selecao', opcoes: [] }, null],
    ['cam.c1.nome', 'S', 'PATCH /api/admin/caminhos/c1', { nome: 'S' }, { reler: true }],
    ['cam.c1.paiId', null, 'PATCH /api/admin/caminhos/c1', { paiId: null }, { recarregar: true }],
    ['cam.a?b.cor', '#fff', 'PATCH /api/admin/caminhos/a%3Fb', { cor: '#fff' }],
    ['regra.r1.caminhoId', 'c2', 'PATCH /api/admin/regras/r1', { caminhoId: 'c2' }],
    ['pessoa.p1.papel', 'triador', 'PATCH /api/admin/pessoas/p1/papel', { papel: 'triador' }, { recarregar: true }],
    ['pessoa.p1.ativo', false, 'PATCH /api/admin/pessoas/p1', { ativo: false }, { recarregar: true }],
    ['outro.x', 1, null], ['espaco', 1, null], ['cfg.sla', 1, null], ['cam.c1.vandro.teamId', 1, null],
  ];
  const r = await p.evaluate((casos) => casos.map(([c, v]) => {
    const x = MarluneConfig.planejar(c, v, Marlune.state.dados);
    return x && { pedido: x.metodo.toUpperCase() + ' ' + x.url, corpo: x.corpo, recarregar: !!x.recarregar, reler: !!x.reler };
  }), CASOS);
  CASOS.forEach(([c, , pedido, corpo, flags = {}], i) => {
    if (pedido === null) { assert.equal(r[i], null, c); return; }
    assert.deepEqual(r[i], { pedido, corpo, recarregar: !!flags.recarregar, reler: !!flags.reler }, c);
  });

  const LEITURAS = [
    ['cam.c1.vandroTeamId', 'T1'], ['cam.c1.vandroProjectId', null], ['cam.c1.vandroLabelIds', ['L1']],
    ['cam.c2.vandroTeamId', null], ['cam.c2.vandroLabelIds', []], ['cam.c1.nome', 'Suporte'],
    ['espaco.nome', 'Tecnologia'], ['cal.inicio', '09:00'], ['cfg.vandro.reconciliacaoMin', 15], ['tipo.t1.formSchema.campos', []],
  ];
  const l = await p.evaluate((ls) => ls.map(([c]) => MarluneConfig.ler(c, Marlune.state.dados) ?? null), LEITURAS);
  LEITURAS.forEach(([c, v], i) => assert.deepEqual(l[i], v, c));
});

test('rotas: seção desconhecida abre Geral; só as restauráveis têm "Restaurar padrões"', async () => {
  const p = await abrirConfig(nav, '#/config/xyz');
  const ler = () => p.evaluate(() => ({
    secao: document.querySelector('#view .cfg-pagina').dataset.section,
    titulo: document.querySelector('#view .cfg-titulo').textContent,
    restaurar: !!document.querySelector('#view [data-act="restaurar"]'),
    atual: [...document.querySelectorAll('#cfgNavGroups [aria-current="page"]')].map((b) => b.dataset.id),
  }));
  assert.deepEqual(await ler(), { secao: 'geral', titulo: 'Geral', restaurar: false, atual: ['geral'] });
  await p.click('#cfgNavGroups [data-id="vandro"]');
  await esperarAte(p, () => document.querySelector('#view .cfg-pagina')?.dataset.section === 'vandro');
  assert.deepEqual(await ler(), { secao: 'vandro', titulo: 'Vandro', restaurar: true, atual: ['vandro'] });
  assert.doesNotMatch(await p.evaluate(() => document.querySelector('#view .cfg-corpo').textContent), /ainda não está pronta/);
  // Entre seções o pacote guardado serve; saindo da configuração e voltando, lê de novo.
  assert.equal(pedidosApi(p).filter((x) => x === 'GET /api/admin/config').length, 1);
  await p.evaluate(() => { location.hash = '#/inicio'; });
  await esperarAte(p, () => Marlune.state.rota.nome === 'inicio');
  await p.evaluate(() => { location.hash = '#/config/sla'; });
  await esperarAte(p, () => document.querySelector('#view .cfg-pagina')?.dataset.section === 'sla');
  assert.equal(pedidosApi(p).filter((x) => x === 'GET /api/admin/config').length, 2);
});

test('busca de seções sem acento; enviar vai à primeira', async () => {
  const p = await abrirConfig(nav);
  const CASOS = [['vandro', ['caminhos', 'vandro']], ['calendario', ['sla']], ['  PESSOAS ', ['papeis']], ['', null], ['zzz', []]];
  for (const [q, ids] of CASOS) {
    await p.fill('#cfgSearch', q);
    const r = await p.evaluate(() => ({
      ids: [...document.querySelectorAll('#cfgNavGroups [data-act="secao"]')].map((b) => b.dataset.id),
      vazio: document.querySelector('#cfgNavGroups .cfg-nav-vazio')?.textContent ?? null,
      foco: document.activeElement.id,
    }));
    if (ids === null) assert.equal(r.ids.length, 11, 'sem texto, todas');
    else assert.deepEqual(r.ids, ids, q);
    assert.equal(r.vazio, ids && !ids.length ? 'Nenhuma configuração encontrada.' : null, q);
    assert.equal(r.foco, 'cfgSearch', 'a busca continua com o foco');
  }
  await p.fill('#cfgSearch', 'calendário');
  await p.press('#cfgSearch', 'Enter');
  await esperarAte(p, () => document.querySelector('#view .cfg-pagina')?.dataset.section === 'sla');
});

test('nome: um PATCH 400 ms depois da última tecla e "Salvo" por 2,4 s; vazio fica marcado e nada sai', async () => {
  const p = await abrirConfig(nav);
  await p.fill(NOME, '');
  assert.equal(await p.getAttribute(NOME, 'aria-invalid'), 'true');
  await espera(700);
  assert.deepEqual(escritas(p), []);

  // Os momentos do selo são anotados na própria página: a carga da máquina não encurta a medida.
  await p.evaluate(() => {
    window.__selo = [];
    const anotar = () => {
      const el = document.getElementById('cfgSaved');
      const t = el ? el.textContent : '';
      const ultimo = window.__selo[window.__selo.length - 1];
      if (!ultimo || ultimo[1] !== t) window.__selo.push([performance.now(), t]);
    };
    new MutationObserver(anotar).observe(document.body, { childList: true, subtree: true, characterData: true });
  });
  await p.type(NOME, 'Tec Nova', { delay: 20 });
  assert.equal(await p.getAttribute(NOME, 'aria-invalid'), null);
  assert.deepEqual(escritas(p), [], 'nada enquanto digita');
  await esperarAte(p, () => document.getElementById('cfgSaved').textContent.includes('Salvo'));
  assert.deepEqual(escritas(p), ['PATCH /api/admin/espaco {"nome":"Tec Nova"}']);
  await esperarAte(p, () => document.getElementById('cfgSaved').textContent === '');
  const durou = await p.evaluate(() => {
    const i = window.__selo.findIndex((x) => x[1].includes('Salvo'));
    const fim = window.__selo.slice(i).find((x) => x[1] === '');
    return fim[0] - window.__selo[i][0];
  });
  assert.ok(durou >= 2300 && durou < 6000, `o selo durou ${Math.round(durou)} ms`);
});

test('texto pendente sobrevive a redesenhos', async () => {
  const p = await abrirConfig(nav);
  await p.fill(NOME, '');
  await p.evaluate(() => Marlune.render());
  assert.deepEqual(await p.evaluate((s) => { const el = document.querySelector(s); return [el.value, el.getAttribute('aria-invalid'), document.activeElement === el]; }, NOME),
    ['', 'true', true]);
  await p.fill(NOME, 'Meio digitado');
  await p.evaluate(() => Marlune.render());
  assert.equal(await p.inputValue(NOME), 'Meio digitado');
  await esperarAte(p, () => document.getElementById('cfgSaved').textContent.includes('Salvo'));
  await p.evaluate(() => Marlune.render());
  assert.equal(await p.inputValue(NOME), 'Meio digitado');
  assert.equal(await p.evaluate(() => MarluneConfig.pendente('espaco.nome')), undefined, 'salvo, o pendente sai');
});

test('slug: inválidos marcados; salvo só ao sair do campo', async () => {
  const p = await abrirConfig(nav);
  const mudar = async (v) => {
    await p.fill(SLUG, v);
    await p.dispatchEvent(SLUG, 'change');
    return p.getAttribute(SLUG, 'aria-invalid');
  };
  for (const v of ['Tecnologia', '-tec', 'a'.repeat(42)]) assert.equal(await mudar(v), 'true', v);
  await p.fill(SLUG, 'tec-2');
  await espera(600);
  assert.deepEqual(escritas(p), [], 'digitar não salva');
  assert.equal(await mudar('tec-2'), null);
  await esperarAte(p, () => document.getElementById('cfgSaved').textContent.includes('Salvo'));
  assert.deepEqual(escritas(p), ['PATCH /api/admin/espaco {"slug":"tec-2"}']);
});

test('fila de escritas: uma por vez, na ordem; trocar de sessão descarta a que espera', async () => {
  for (const sair of [false, true]) {
    const segura = adiada();
    const cfg = pacote();
    const rotas = rotasConfig(cfg, {
      'PATCH /api/admin/espaco': async (a) => {
        if ('gestorVeSetor' in a.body) await segura.promessa;
        return (cfg.espaco = { ...cfg.espaco, ...a.body });
      },
    });
    const p = await abrirConfig(nav, '#/config/geral', { rotas });
    await p.click('#view [data-cfg="espaco.gestorVeSetor"]');
    await p.click('#view [data-cfg="espaco.permiteReabrir"]');
    await espera(300);
    assert.deepEqual(escritas(p), ['PATCH /api/admin/espaco {"gestorVeSetor":false}'], 'a segunda espera a primeira');
    if (sair) {
      await p.evaluate(() => Marlune.sair());
      await esperarAte(p, () => Marlune.state.fase === 'login');
    }
    segura.resolver();
    if (sair) {
      await espera(400);
      assert.deepEqual(escritas(p), ['PATCH /api/admin/espaco {"gestorVeSetor":false}'], 'outra sessão: não sai');
      assert.deepEqual(p.erros, []);
    } else {
      await esperarAte(p, () => document.querySelector('#view [data-cfg="espaco.permiteReabrir"]').getAttribute('aria-checked') === 'false' &&
        !document.querySelector('#view [data-cfg="espaco.gestorVeSetor"][aria-checked="true"]'));
      assert.deepEqual(escritas(p), ['PATCH /api/admin/espaco {"gestorVeSetor":false}', 'PATCH /api/admin/espaco {"permiteReabrir":false}']);
    }
  }
});

test('lista de setores: "Lista" sem setor só mostra as caixas; o último não sai', async () => {
  const p = await abrirConfig(nav);
  const caixas = () => p.evaluate(() => [...document.querySelectorAll('#view [data-change="setores"]')].map((c) => c.dataset.v + (c.checked ? '+' : '')));
  assert.deepEqual(await caixas(), []);
  await p.click('#view [data-cfg="espaco.quemPodeAbrir"][data-v="lista"]');
  assert.deepEqual(await caixas(), ['d1', 'd2', 'd9']);
  assert.match(await p.textContent('#view .cfg-pagina'), /Marque ao menos um setor; a lista vale a partir do primeiro\./);
  assert.deepEqual(escritas(p), []);

  await p.check('#view [data-change="setores"][data-v="d2"]');
  await esperarAte(p, () => document.getElementById('cfgSaved').textContent.includes('Salvo'));
  assert.deepEqual(escritas(p), ['PATCH /api/admin/espaco {"quemPodeAbrir":"lista","setoresPermitidos":["d2"]}']);
  assert.match(await p.textContent('#view .cfg-pagina'), /Só quem é desses setores abre pedidos aqui\./);

  await p.uncheck('#view [data-change="setores"][data-v="d2"]').catch(() => {});
  assert.deepEqual(await caixas(), ['d1', 'd2+', 'd9']);
  assert.equal(await p.textContent('#toastRegion .toast-msg'), 'Escolha ao menos um setor que pode abrir');
  assert.equal(escritas(p).length, 1);
});

test('restaurar padrões: diálogo, POST da seção e, no SLA, o calendário padrão', async () => {
  const cfg = pacote();
  const rotas = rotasConfig(cfg, { 'POST /api/admin/config/sla/restaurar': () => (cfg.config.sla = { pausa: { aguardando: true } }) });
  const p = await abrirConfig(nav, '#/config/sla', { rotas });
  await p.click('#view [data-act="restaurar"]');
  await esperarAte(p, () => !!document.querySelector('.dlg'));
  assert.deepEqual(await p.evaluate(() => [document.querySelector('#dlg-titulo').textContent, document.querySelector('.dlg-corpo').textContent]),
    ['Restaurar os padrões de "SLA"?', 'Volta aos valores iniciais desta seção. Pedidos abertos não mudam.']);
  p.chamadas.length = 0;
  await p.click('.dlg [data-dlg-ok]');
  await esperarAte(p, () => document.getElementById('cfgSaved')?.textContent.includes('Padrões restaurados'));
  assert.deepEqual(escritas(p), [
    'POST /api/admin/config/sla/restaurar {}',
    'PATCH /api/admin/calendario {"diasSemana":[1,2,3,4,5],"inicio":"08:00","fim":"18:00","feriadosRegioes":["BR","BR-BA","BR-BA-SSA"]}',
  ]);
  await esperarAte(p, () => Marlune.state.dados?.config?.config?.sla?.pausa?.aguardando === true);
  assert.ok(pedidosApi(p).includes('GET /api/admin/config'), 'a tela recarrega');
});
