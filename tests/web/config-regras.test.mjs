// Regras: ler e escrever condições (as que o editor não sabe mostrar ficam
// intactas), o editor pedindo só condições completas, criar, ordenar, excluir
// e a regra "senão" que não sai do lugar.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { abrirSecao, escritas, leiturasPacote, pacote, rotas } from './apoio-caminhos-regras.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

async function ate(fn, msg) {
  for (let i = 0; i < 300; i++) { if (fn()) return; await new Promise((r) => setTimeout(r, 20)); }
  assert.fail('não aconteceu: ' + msg);
}

const t = { var: 'tipo' };
// [condição, modelo esperado (null: avançada), volta igual ao escrever]
const CONDICOES = [
  [{ '==': [t, 'acesso'] }, { juncao: 'and', clausulas: [{ campo: 'tipo', op: 'igual', valor: 'acesso' }] }, true],
  [{ and: [{ '==': [{ var: 'impacto' }, 'empresa'] }, { in: [{ var: 'setor' }, ['Financeiro', 'RH']] }] },
    { juncao: 'and', clausulas: [{ campo: 'impacto', op: 'igual', valor: 'empresa' }, { campo: 'setor', op: 'um_de', valor: ['Financeiro', 'RH'] }] }, true],
  [{ or: [{ '!=': [t, 'acesso'] }, { in: ['VPN', { var: 'campos.sistema' }] }] },
    { juncao: 'or', clausulas: [{ campo: 'tipo', op: 'diferente', valor: 'acesso' }, { campo: 'campos.sistema', op: 'contem', valor: 'VPN' }] }, true],
  [{ and: [{ '>=': [{ var: 'campos.valor' }, 1.5] }, { '<=': [{ var: 'campos.valor' }, 10] }, { '!!': [{ var: 'campos.obs' }] }, { '!': { var: 'campos.x' } }] },
    { juncao: 'and', clausulas: [{ campo: 'campos.valor', op: 'maior_igual', valor: 1.5 }, { campo: 'campos.valor', op: 'menor_igual', valor: 10 },
      { campo: 'campos.obs', op: 'preenchido', valor: null }, { campo: 'campos.x', op: 'vazio', valor: null }] }, false],
  [{ '==': [{ var: 'confidencial' }, true] }, { juncao: 'and', clausulas: [{ campo: 'confidencial', op: 'igual', valor: true }] }, true],
  // A referência em segundo lugar e "===" também se leem.
  [{ '===': ['acesso', t] }, { juncao: 'and', clausulas: [{ campo: 'tipo', op: 'igual', valor: 'acesso' }] }, false],
  [{ '!==': [t, null] }, { juncao: 'and', clausulas: [{ campo: 'tipo', op: 'diferente', valor: null }] }, false],
  // O editor não sabe mostrar: continuam como estão.
  [{ '==': [1, 1] }, null],
  [{ and: [] }, null],
  [{ and: [{ '==': [t, 'a'] }, { '>': [{ var: 'campos.valor' }, 3] }] }, null],
  [{ '>=': [5, { var: 'campos.valor' }] }, null],
  [{ '==': [{ var: ['tipo', 'x'] }, 'a'] }, null],
  [{ '==': [t, ['a']] }, null],
  [{ in: [t, ['a', { var: 'b' }]] }, null],
  [{ '==': [t, 'a'], '!=': [t, 'b'] }, null],
  [{ and: [{ or: [{ '==': [t, 'a'] }] }] }, null],
  [true, null],
  [null, null],
];

test('lerCondicao e gerarCondicao: ida e volta, e as avançadas ficam sem modelo', async () => {
  const p = await abrirSecao(nav, 'regras');
  const r = await p.evaluate((casos) => casos.map(([c]) => {
    const m = MarluneConfig.regras.lerCondicao(c);
    return [m, m && MarluneConfig.regras.gerarCondicao(m), m && MarluneConfig.regras.completa(m)];
  }), CONDICOES);
  CONDICOES.forEach(([c, modelo, volta], i) => {
    const [m, gerada, completa] = r[i];
    assert.deepEqual(m, modelo, JSON.stringify(c));
    if (modelo && volta) assert.deepEqual(gerada, c, 'volta igual: ' + JSON.stringify(c));
    if (modelo) assert.equal(completa, modelo.clausulas.every((x) => x.valor !== null || x.op === 'preenchido' || x.op === 'vazio'));
  });
  // Uma cláusula com os operadores da ordem de escrita; a de ≥ em segundo lugar sai como "!".
  assert.deepEqual(r[3][1], { and: [{ '>=': [{ var: 'campos.valor' }, 1.5] }, { '<=': [{ var: 'campos.valor' }, 10] },
    { '!!': [{ var: 'campos.obs' }] }, { '!': [{ var: 'campos.x' }] }] });
});

test('completa: linha sem valor, lista vazia ou número não finito não sai', async () => {
  const p = await abrirSecao(nav, 'regras');
  const casos = [
    [[{ campo: 'tipo', op: 'igual', valor: '' }], false],
    [[{ campo: 'tipo', op: 'igual', valor: false }], true],
    [[{ campo: 'setor', op: 'um_de', valor: [] }], false],
    [[{ campo: 'campos.valor', op: 'maior_igual', valor: '' }], false],
    [[{ campo: 'campos.valor', op: 'maior_igual', valor: 0 }], true],
    [[{ campo: '', op: 'igual', valor: 'a' }], false],
    [[{ campo: 'tipo', op: 'parecido', valor: 'a' }], false],
    [[{ campo: 'campos.obs', op: 'vazio', valor: null }], true],
    [[], false],
  ];
  const r = await p.evaluate((cs) => cs.map(([c]) => MarluneConfig.regras.completa({ juncao: 'and', clausulas: c })), casos);
  assert.deepEqual(r, casos.map((c) => c[1]));
});

test('variáveis e operadores: formulário dos tipos ativos, seleção une as opções', async () => {
  const p = await abrirSecao(nav, 'regras');
  const r = await p.evaluate(() => {
    const v = MarluneConfig.regras.variaveis(Marlune.state.dados);
    const por = (id) => v.pedido.concat(v.formulario).find((x) => x.id === id);
    return {
      tipo: por('tipo').valores, form: v.formulario.map((x) => [x.id, x.rotulo]), sistema: por('campos.sistema').valores.map((x) => x[0]),
      ops: ['tipo', 'confidencial', 'campos.valor', 'campos.sistema'].map((id) => MarluneConfig.regras.opsDe(por(id))),
    };
  });
  assert.deepEqual(r.tipo, [['acesso', 'Acesso'], ['impressora', 'Impressora']]);
  assert.deepEqual(r.form, [['campos.sistema', 'Sistema'], ['campos.valor', 'Valor']]);
  assert.deepEqual(r.sistema, ['ERP', 'CRM', 'Folha']);
  assert.deepEqual(r.ops, [
    ['igual', 'diferente', 'um_de'], ['igual'],
    ['igual', 'maior_igual', 'menor_igual', 'preenchido', 'vazio'], ['igual', 'diferente', 'um_de', 'preenchido', 'vazio'],
  ]);
});

// "sistema" é seleção em Acesso e texto em Impressora: os operadores vêm dos campos dos tipos da regra.
test('variáveis do formulário: operadores e opções dos tipos a que a regra vale', async () => {
  const p = await abrirSecao(nav, 'regras');
  const tipo = (op, valor) => ({ campo: 'tipo', op, valor });
  const casos = [
    ['só Acesso', [tipo('igual', 'acesso')], 'and', ['igual', 'diferente', 'um_de', 'preenchido', 'vazio'], ['ERP', 'CRM']],
    ['só Impressora', [tipo('igual', 'impressora')], 'and', ['igual', 'diferente', 'contem', 'preenchido', 'vazio'], []],
    ['tudo menos Acesso', [tipo('diferente', 'acesso')], 'and', ['igual', 'diferente', 'contem', 'preenchido', 'vazio'], []],
    ['os dois tipos', [tipo('um_de', ['acesso', 'impressora'])], 'and', ['igual', 'diferente', 'contem', 'preenchido', 'vazio'], []],
    ['"ou" não restringe', [tipo('igual', 'acesso'), { campo: 'setor', op: 'igual', valor: 'RH' }], 'or',
      ['igual', 'diferente', 'contem', 'preenchido', 'vazio'], []],
    ['Acesso e outra linha', [tipo('igual', 'acesso'), { campo: 'setor', op: 'igual', valor: 'RH' }], 'and',
      ['igual', 'diferente', 'um_de', 'preenchido', 'vazio'], ['ERP', 'CRM']],
  ];
  const r = await p.evaluate((cs) => {
    const dados = JSON.parse(JSON.stringify(Marlune.state.dados));
    dados.config.tipos.find((x) => x.slug === 'impressora').formSchema.campos = [{ chave: 'sistema', rotulo: 'Sistema', tipo: 'texto' }];
    return cs.map(([, clausulas, juncao]) => {
      const v = MarluneConfig.regras.variaveis(dados, { juncao, clausulas }).formulario.find((x) => x.id === 'campos.sistema');
      return [MarluneConfig.regras.opsDe(v), v.valores.map((x) => x[0])];
    });
  }, casos);
  casos.forEach(([nome, , , ops, valores], i) => assert.deepEqual(r[i], [ops, valores], nome));

  // Na tela: a regra de Impressora não oferece "é um de" para o campo que nela é texto.
  const cfg = pacote();
  cfg.tipos.find((x) => x.slug === 'impressora').formSchema.campos = [{ chave: 'sistema', rotulo: 'Sistema', tipo: 'texto' }];
  cfg.regras.find((x) => x.id === 'r1').quando = { and: [{ '==': [{ var: 'tipo' }, 'impressora'] }, { in: ['VPN', { var: 'campos.sistema' }] }] };
  const q = await abrirSecao(nav, 'regras', { rotas: rotas(cfg) });
  await abrirRegra(q, 'r1');
  const ops = await q.$$eval('.cfg-regra[data-id="r1"] .cfg-cond-linha:nth-child(2) [data-k="op"] option', (os) => os.map((o) => o.value));
  assert.deepEqual(ops, ['igual', 'diferente', 'contem', 'preenchido', 'vazio']);
});

// Apagar o valor com Backspace logo depois de digitar: a espera da tecla anterior não leva a condição incompleta.
test('editor: condição que fica incompleta enquanto se digita nunca sai da página', async () => {
  const casos = [
    { nome: 'texto fora do catálogo', regra: 'r3', prepara: [], digita: 'y', apaga: 2, valido: 'z', mandado: '{"==":[{"var":"campos.sumido"},"z"]}' },
    { nome: 'número', regra: 'r1', prepara: [['campo', 'campos.valor'], ['op', 'maior_igual']], digita: '5', apaga: 1, valido: '7',
      mandado: '{">=":[{"var":"campos.valor"},7]}' },
  ];
  for (const c of casos) {
    const p = await abrirSecao(nav, 'regras');
    await abrirRegra(p, c.regra);
    const linha = `.cfg-regra[data-id="${c.regra}"] .cfg-cond-linha`;
    for (const [k, v] of c.prepara) await p.selectOption(`${linha} [data-k="${k}"]`, v);
    const campo = `${linha} input[data-k="valor"]`;
    await p.focus(campo);
    await p.press(campo, 'End');
    await p.type(campo, c.digita);
    for (let i = 0; i < c.apaga; i++) await p.press(campo, 'Backspace');
    assert.equal(await p.$eval(campo, (i) => i.value), '', c.nome);
    await esperarAte(p, (r) => !document.getElementById('cfgRegraAviso-' + r).hidden, c.regra);
    await p.waitForTimeout(700);
    assert.deepEqual(escritas(p), [], `${c.nome}: nada incompleto sai`);
    await p.type(campo, c.valido);
    await ate(() => escritas(p).length === 1, `${c.nome}: o valor completo sai`);
    assert.deepEqual(escritas(p), [`PATCH /api/admin/regras/${c.regra} {"quando":${c.mandado}}`], c.nome);
  }
});

async function abrirRegra(p, id) {
  await p.click(`.cfg-regra[data-id="${id}"] .cfg-regra-n`);
  await esperarAte(p, (i) => !!document.querySelector(`.cfg-regra[data-id="${i}"] .cfg-painel`), id);
}

test('condição avançada: mostrada como está; mudar o caminho não toca nela', async () => {
  const p = await abrirSecao(nav, 'regras');
  await abrirRegra(p, 'r2');
  const painel = await p.textContent('.cfg-regra[data-id="r2"] .cfg-painel');
  assert.match(painel, /editor simples não sabe mostrá-la/);
  assert.match(painel, /"==": \[\s*1,\s*1\s*\]/);
  await p.selectOption('.cfg-regra[data-id="r2"] select[data-cfg="regra.r2.caminhoId"]', 'c2');
  await ate(() => escritas(p).length === 1, 'caminho salvo');
  assert.deepEqual(escritas(p), ['PATCH /api/admin/regras/r2 {"caminhoId":"c2"}']);
  // Só "Recomeçar no editor simples" a substitui.
  await p.click('.cfg-regra[data-id="r2"] [data-act="cond-simples"]');
  await ate(() => escritas(p).length === 2, 'condição padrão salva');
  assert.equal(escritas(p)[1], 'PATCH /api/admin/regras/r2 {"quando":{"==":[{"var":"tipo"},"acesso"]}}');
});

test('editor: "é um de" em Setor com dois marcados envia a lista', async () => {
  const p = await abrirSecao(nav, 'regras');
  await abrirRegra(p, 'r1');
  const linha = '.cfg-regra[data-id="r1"] .cfg-cond-linha';
  await p.selectOption(`${linha} [data-k="campo"]`, 'setor');
  await p.selectOption(`${linha} [data-k="op"]`, 'um_de');
  // Desmarcar o único deixa a lista vazia: avisa e não envia.
  await p.uncheck(`${linha} [data-k="um"][data-v="Financeiro"]`);
  await esperarAte(p, () => !document.getElementById('cfgRegraAviso-r1').hidden);
  await p.check(`${linha} [data-k="um"][data-v="Financeiro"]`);
  await p.check(`${linha} [data-k="um"][data-v="RH"]`);
  await ate(() => escritas(p).length === 4, 'quatro envios completos');
  assert.deepEqual(escritas(p), [
    'PATCH /api/admin/regras/r1 {"quando":{"==":[{"var":"setor"},"Financeiro"]}}',
    'PATCH /api/admin/regras/r1 {"quando":{"in":[{"var":"setor"},["Financeiro"]]}}',
    'PATCH /api/admin/regras/r1 {"quando":{"in":[{"var":"setor"},["Financeiro"]]}}',
    'PATCH /api/admin/regras/r1 {"quando":{"in":[{"var":"setor"},["Financeiro","RH"]]}}',
  ]);
  await esperarAte(p, () => document.getElementById('cfgRegraDesc-r1').textContent === 'nova descrição');
});

test('editor: "≥" em campo numérico lê vírgula; vazio avisa e não envia', async () => {
  const p = await abrirSecao(nav, 'regras');
  await abrirRegra(p, 'r1');
  const linha = '.cfg-regra[data-id="r1"] .cfg-cond-linha';
  await p.selectOption(`${linha} [data-k="campo"]`, 'campos.valor');
  await p.selectOption(`${linha} [data-k="op"]`, 'maior_igual');
  await esperarAte(p, () => !document.getElementById('cfgRegraAviso-r1').hidden);
  assert.deepEqual(escritas(p), [], 'texto vazio: nada sai');
  await p.fill(`${linha} input[data-k="valor"]`, '2,5');
  await esperarAte(p, () => document.getElementById('cfgRegraAviso-r1').hidden);
  await ate(() => escritas(p).length === 1, 'sai depois da espera');
  assert.deepEqual(escritas(p), ['PATCH /api/admin/regras/r1 {"quando":{">=":[{"var":"campos.valor"},2.5]}}']);
  await esperarAte(p, () => document.getElementById('cfgRegraDesc-r1').textContent === 'nova descrição');
  assert.equal(await p.textContent('#cfgRegraJson-r1'), '{">=":[{"var":"campos.valor"},2.5]}');
});

test('editor: juntar com "ou", tirar uma linha; campo fora do catálogo aparece com a chave', async () => {
  const p = await abrirSecao(nav, 'regras');
  await abrirRegra(p, 'r3');
  const fora = await p.$eval('.cfg-regra[data-id="r3"] [data-k="campo"] optgroup[label="Fora do catálogo"] option', (o) => [o.value, o.textContent, o.selected]);
  assert.deepEqual(fora, ['campos.sumido', 'campos.sumido', true]);
  await p.click('.cfg-regra[data-id="r3"] [data-act="cond-add"]');
  await p.click('.cfg-regra[data-id="r3"] [data-act="cond-juncao"][data-v="or"]');
  await esperarAte(p, () => document.querySelectorAll('.cfg-regra[data-id="r3"] .cfg-cond-lead')[1]?.textContent === 'ou');
  await p.click('.cfg-regra[data-id="r3"] .cfg-cond-linha:first-child [data-act="cond-del"]');
  await ate(() => escritas(p).length === 3, 'três envios');
  assert.deepEqual(escritas(p), [
    'PATCH /api/admin/regras/r3 {"quando":{"and":[{"==":[{"var":"campos.sumido"},"x"]},{"==":[{"var":"tipo"},"acesso"]}]}}',
    'PATCH /api/admin/regras/r3 {"quando":{"or":[{"==":[{"var":"campos.sumido"},"x"]},{"==":[{"var":"tipo"},"acesso"]}]}}',
    'PATCH /api/admin/regras/r3 {"quando":{"==":[{"var":"tipo"},"acesso"]}}',
  ]);
});

test('condição recusada: mensagem do serviço, recarga e editor refeito do que está guardado', async () => {
  const p = await abrirSecao(nav, 'regras', {
    rotas: rotas(undefined, {
      'PATCH /api/admin/regras/r1': { bruto: true, status: 422, body: { success: false, error: { code: 'CONDICAO', message: 'Condição inválida.' } } },
    }),
  });
  await abrirRegra(p, 'r1');
  const antes = leiturasPacote(p);
  await p.selectOption('.cfg-regra[data-id="r1"] .cfg-cond-linha [data-k="valor"]', 'impressora');
  await esperarAte(p, () => /Condição inválida\./.test(document.getElementById('toastRegion').textContent));
  await ate(() => leiturasPacote(p) > antes, 'recarrega');
  await esperarAte(p, () => document.querySelector('.cfg-regra[data-id="r1"] .cfg-cond-linha [data-k="valor"]')?.value === 'acesso');
});

test('regras: criar, ordenar e excluir pedem ao serviço; a "senão" não sai do lugar', async () => {
  const p = await abrirSecao(nav, 'regras');
  const botoes = await p.evaluate(() => [...document.querySelectorAll('.cfg-regra')].map((li) => [
    li.getAttribute('data-id'),
    li.querySelector('[data-act="regra-mover"][data-d="-1"]').disabled,
    li.querySelector('[data-act="regra-mover"][data-d="1"]').disabled,
    li.querySelector('[data-act="regra-del"]').disabled,
  ]));
  assert.deepEqual(botoes, [['r1', true, false, false], ['r2', false, false, false], ['r3', false, true, false], ['r9', true, true, true]]);

  // A "senão" só muda o caminho: sem editor de condição.
  await abrirRegra(p, 'r9');
  assert.equal(await p.$('.cfg-regra[data-id="r9"] .cfg-cond'), null);
  assert.match(await p.textContent('.cfg-regra[data-id="r9"] .cfg-painel'), /Fica sempre por último e só muda o caminho/);
  // Ações chamadas à força também não fazem nada com ela.
  await p.evaluate(() => {
    for (const a of ['regra-mover', 'regra-del', 'cond-add', 'cond-simples']) {
      const b = document.createElement('button');
      b.setAttribute('data-act', a); b.setAttribute('data-id', 'r9'); b.setAttribute('data-d', '-1');
      Marlune.executar(a, b, null);
    }
  });

  await p.click('[data-act="regra-add"]');
  await esperarAte(p, () => MarluneConfig.ui.aberto === 'regra:r10');
  await p.click('.cfg-regra[data-id="r1"] [data-act="regra-mover"][data-d="1"]');
  await ate(() => escritas(p).length === 2, 'reordenar');
  await esperarAte(p, () => !!document.querySelector('.cfg-regra[data-id="r2"] [data-act="regra-del"]'));
  await p.click('.cfg-regra[data-id="r2"] [data-act="regra-del"]');
  await esperarAte(p, () => !!document.querySelector('.dlg[open]'));
  assert.equal(await p.textContent('#dlg-titulo'), 'Excluir a regra 2?');
  assert.match(await p.textContent('.dlg-corpo'), /^“sempre”\. Pedidos novos deixam de passar por ela; os já roteados não mudam\.$/);
  await p.click('.dlg [data-dlg-ok]');
  await esperarAte(p, () => /Regra excluída/.test(document.getElementById('toastRegion').textContent));
  assert.deepEqual(escritas(p), [
    'POST /api/admin/regras {"quando":{"==":[{"var":"tipo"},"acesso"]}}',
    'POST /api/admin/regras/reordenar {"ids":["r2","r1","r3"]}',
    'DELETE /api/admin/regras/r2 {}',
  ]);
});

test('interruptor de aprovação desligado guarda null (vale o tipo)', async () => {
  const p = await abrirSecao(nav, 'regras');
  await abrirRegra(p, 'r1');
  await p.click('.cfg-regra[data-id="r1"] [data-cfg="regra.r1.exigeAprovacao"]');
  await ate(() => escritas(p).length === 1, 'salvo');
  assert.deepEqual(escritas(p), ['PATCH /api/admin/regras/r1 {"exigeAprovacao":null}']);
});
