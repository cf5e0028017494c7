// Catálogo da configuração: chave de campo novo, formulário inválido guardado
// até ficar válido, troca do tipo de um campo, ordem dos tipos, criar, excluir
// e reativar, e quem pode abrir um tipo.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { abrirApp, servico, ME, CONTADORES } from './apoio-nucleo.mjs';
import { servicoTipos, TIPOS } from './apoio-config-catalogo.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

async function abrir(opcoes = {}) {
  const s = servicoTipos(opcoes.tipos);
  const base = { 'GET /api/nav/contadores': CONTADORES, 'GET /api/me': ME.admin };
  const rotas = new Proxy({}, { get: (_, k) => s.rotas[k] ?? base[k] });
  const p = await abrirApp(nav, { me: ME.admin, movimentoReduzido: true, hash: '#/config/catalogo', respostas: { api_request: servico(rotas) } });
  await esperarAte(p, () => !!document.querySelector('#view .cat'));
  p.servico = s;
  p.chamadas.length = 0;
  return p;
}

// Escritas mandadas ao serviço, como [método, caminho, corpo].
const escritas = (p) => p.chamadas.filter((c) => c.comando === 'api_request' && c.args.method !== 'GET')
  .map((c) => [c.args.method, c.args.path, c.args.body]);

async function esperarEscritas(p, n) {
  const fim = Date.now() + 5000;
  while (escritas(p).length < n && Date.now() < fim) await new Promise((r) => setTimeout(r, 20));
  assert.equal(escritas(p).length, n, 'número de escritas');
  // Deixa a resposta chegar e a tela se redesenhar.
  await p.evaluate(() => new Promise((r) => setTimeout(r, 50)));
}

// Confere que nada foi mandado depois de dar tempo à espera da digitação.
async function nadaMandado(p) {
  await p.evaluate(() => new Promise((r) => setTimeout(r, 600)));
  assert.deepEqual(escritas(p), []);
}

async function abrirPainel(p, id) {
  await p.click(`#view [data-act="abrir"][data-id="tipo:${id}"]`);
  await esperarAte(p, () => !!document.querySelector('#view .cat-painel'));
}

const cfg = (caminho) => `#view [data-cfg="${caminho}"]`;
const toast = (p) => p.evaluate(() => document.querySelector('#toastRegion .toast-msg')?.textContent || null);
const nomesAtivos = (p) => p.evaluate(() => [...document.querySelectorAll('#view .cat-grupo:first-child .cat-linha')]
  .map((l) => [l.querySelector('.cat-nome input').value, l.querySelector('.cat-qtd').textContent]));

async function novoCampo(p, rotulo) {
  await p.fill('#catCampoNovo', rotulo);
  await p.press('#catCampoNovo', 'Enter');
}

test('chave de um campo novo: sem acento, minúscula, começa com letra, até 40 e sem repetir', async () => {
  const p = await abrir();
  const a40 = 'a'.repeat(40);
  const casos = [
    ['Sistema afetado', [], 'sistema_afetado'],
    ['Sistema afetado', ['sistema_afetado'], 'sistema_afetado_2'],
    ['Sistema afetado', ['sistema_afetado', 'sistema_afetado_2'], 'sistema_afetado_3'],
    ['  Ação à vista! ', [], 'acao_a_vista'],
    ['Centro de custo (CC)', [], 'centro_de_custo_cc'],
    ['3 monitores', [], 'campo_3_monitores'],
    ['?!', [], 'campo'],
    ['', ['campo'], 'campo_2'],
    ['a'.repeat(55), [], a40],
    ['a'.repeat(55), [a40], 'a'.repeat(38) + '_2'],
  ];
  const obtidos = await p.evaluate((cs) => cs.map(([r, chaves]) =>
    MarluneConfig.catalogo.chaveLivre(r, chaves.map((chave) => ({ chave })))), casos);
  assert.deepEqual(obtidos, casos.map((c) => c[2]));
});

test('campos novos com o mesmo rótulo: cada um manda o formulário inteiro e a segunda chave ganha _2', async () => {
  const p = await abrir();
  await abrirPainel(p, 't2');
  assert.match(await p.textContent('#view .cat-editor'), /Sem campos extras/);
  await novoCampo(p, 'Sistema afetado');
  await esperarEscritas(p, 1);
  await esperarAte(p, () => document.querySelectorAll('#view .cat-campo').length === 1);
  await novoCampo(p, 'Sistema afetado');
  await esperarEscritas(p, 2);
  const campo = (chave) => ({ chave, rotulo: 'Sistema afetado', tipo: 'texto', obrigatorio: false, opcoes: [], placeholder: '' });
  assert.deepEqual(escritas(p), [
    ['PATCH', '/api/admin/tipos/t2', { formSchema: { campos: [campo('sistema_afetado')] } }],
    ['PATCH', '/api/admin/tipos/t2', { formSchema: { campos: [campo('sistema_afetado'), campo('sistema_afetado_2')] } }],
  ]);
  await esperarAte(p, () => document.querySelectorAll('#view .cat-chave').length === 2);
  assert.deepEqual(await p.$$eval('#view .cat-chave', (cs) => cs.map((c) => [c.textContent, c.title])),
    [['sistema_afetado', 'Nas regras: campos.sistema_afetado'], ['sistema_afetado_2', 'Nas regras: campos.sistema_afetado_2']]);
  assert.equal(await p.evaluate(() => document.activeElement?.id), 'catCampoNovo', 'o foco volta ao campo novo');

  await p.click('#view [data-act="campo-del"][data-i="0"]');
  await esperarEscritas(p, 3);
  assert.deepEqual(escritas(p)[2], ['PATCH', '/api/admin/tipos/t2', { formSchema: { campos: [campo('sistema_afetado_2')] } }]);
});

test('trocar o tipo de um campo: vale na hora, menos seleção sem opções', async () => {
  const [sistema, perfil] = TIPOS[1].formSchema.campos;
  const casos = [
    { i: 0, para: 'numero', manda: [{ ...sistema, tipo: 'numero' }, perfil] },
    { i: 1, para: 'data', manda: [sistema, { ...perfil, tipo: 'data' }] },
    { i: 1, para: 'selecao', manda: null },
  ];
  for (const c of casos) {
    const p = await abrir();
    await abrirPainel(p, 't1');
    await p.selectOption(cfg(`tipo.t1.formSchema.campos.${c.i}.tipo`), c.para);
    if (c.manda) {
      await esperarEscritas(p, 1);
      assert.deepEqual(escritas(p), [['PATCH', '/api/admin/tipos/t1', { formSchema: { campos: c.manda } }]], c.para);
    } else {
      await nadaMandado(p);
      assert.match(await p.textContent('#view .cat-aviso'), /Escreva ao menos uma opção/);
    }
    const opcoes = await p.$$(`#view .cat-campo:nth-child(${c.i + 1}) .cat-opcoes`);
    assert.equal(opcoes.length, c.para === 'selecao' ? 1 : 0, `opções de ${c.para}`);
  }
});

test('seleção sem opções fica guardada e sai inteira na primeira opção; tirar a última opção não manda nada', async () => {
  const p = await abrir();
  await abrirPainel(p, 't1');
  await p.selectOption(cfg('tipo.t1.formSchema.campos.1.tipo'), 'selecao');
  await nadaMandado(p);
  // Outra mudança no formulário ainda inválido também espera.
  await p.fill(cfg('tipo.t1.formSchema.campos.1.rotulo'), 'Perfil');
  await nadaMandado(p);

  const tag = '#view .cat-campo:nth-child(2) .cat-opcoes input';
  await p.fill(tag, 'Gerente');
  await p.press(tag, 'Enter');
  await esperarEscritas(p, 1);
  const [sistema, perfil] = TIPOS[1].formSchema.campos;
  const valido = [sistema, { ...perfil, rotulo: 'Perfil', tipo: 'selecao', opcoes: ['Gerente'] }];
  assert.deepEqual(escritas(p), [['PATCH', '/api/admin/tipos/t1', { formSchema: { campos: valido } }]]);
  await esperarAte(p, () => !document.querySelector('#view .cat-aviso'));

  p.chamadas.length = 0;
  await p.click('#view .cat-campo:nth-child(2) [data-act="tag-del"]');
  await esperarAte(p, () => !!document.querySelector('#view .cat-aviso'));
  await nadaMandado(p);
  assert.deepEqual(p.servico.estado.tipos.find((t) => t.id === 't1').formSchema.campos, valido, 'o guardado fica no último válido');
});

test('ordem: descer troca com o vizinho, manda a ordem nova e cada tipo mantém a contagem', async () => {
  const p = await abrir();
  assert.deepEqual(await nomesAtivos(p), [['Acesso a sistema', '12 pedidos'], ['Equipamento novo', '1 pedido'], ['Erro no ERP', '0 pedidos']]);
  const desabilitados = () => p.$$eval('#view .cat-grupo:first-child [data-act="tipo-mover"]', (bs) => bs.map((b) => b.disabled));
  assert.deepEqual(await desabilitados(), [true, false, false, false, false, true]);

  await p.click('#view [data-act="tipo-mover"][data-d="1"][data-id="t1"]');
  await esperarEscritas(p, 1);
  assert.deepEqual(escritas(p), [['POST', '/api/admin/tipos/reordenar', { ids: ['t2', 't1', 't3'] }]]);
  await esperarAte(p, () => document.querySelector('#view .cat-nome input')?.value === 'Equipamento novo');
  assert.deepEqual(await nomesAtivos(p), [['Equipamento novo', '1 pedido'], ['Acesso a sistema', '12 pedidos'], ['Erro no ERP', '0 pedidos']]);
  assert.match(await p.textContent('#view .cat-grupo:nth-child(2)'), /Impressora\s*7 pedidos/, 'desativados continuam embaixo');
  assert.deepEqual(await p.$$eval('#view .cat-grupo:first-child .cat-linha', (ls) => ls.map((l) => l.querySelector('.cat-selos').textContent)),
    ['aprovação', 'aprovaçãoaceite automático', 'confidencial']);
});

test('criar abre o painel do tipo novo; excluir leva a Desativados; reativar traz de volta', async () => {
  const p = await abrir();
  await p.click('#view [data-act="tipo-add"]');
  await esperarEscritas(p, 1);
  assert.deepEqual(escritas(p), [['POST', '/api/admin/tipos', {}]]);
  await esperarAte(p, () => document.querySelector('#view [data-id="tipo:n1"]')?.getAttribute('aria-expanded') === 'true');
  assert.deepEqual((await nomesAtivos(p)).at(-1), ['Novo tipo', '0 pedidos']);
  assert.match(await p.textContent('#cfgSaved'), /Tipo criado/);

  await p.click('#view [data-act="tipo-del"][data-id="t2"]');
  await esperarEscritas(p, 2);
  assert.deepEqual(escritas(p)[1], ['DELETE', '/api/admin/tipos/t2', {}]);
  assert.equal(await toast(p), 'Equipamento novo desativado · pedidos antigos continuam com ele');
  await esperarAte(p, () => /Equipamento novo/.test(document.querySelector('#view .cat-grupo:nth-child(2)')?.textContent));
  assert.ok(!(await nomesAtivos(p)).some(([n]) => n === 'Equipamento novo'));

  await p.click('#view [data-act="tipo-reativar"][data-id="t2"]');
  await esperarEscritas(p, 3);
  assert.deepEqual(escritas(p)[2], ['PATCH', '/api/admin/tipos/t2', { ativo: true }]);
  assert.equal(await toast(p), 'Equipamento novo voltou ao catálogo');
  await esperarAte(p, () => [...document.querySelectorAll('#view .cat-nome input')].some((i) => i.value === 'Equipamento novo'));
  assert.ok(p.chamadas.some((c) => c.args?.method === 'GET' && c.args.path === '/api/admin/config'), 'a tela recarrega');
});

test('painel: ícone, caminho padrão só com filas ativas e política sem valor guardado', async () => {
  const p = await abrir();
  await abrirPainel(p, 't3');
  assert.deepEqual(await p.$$eval(`${cfg('tipo.t3.caminhoPadraoId')} option`, (os) => os.map((o) => [o.value, o.textContent])),
    [['', 'Nenhum (vale a regra "senão")'], ['c1', 'Suporte › Acessos'], ['c2', 'Hardware']]);
  assert.equal(await p.$eval(cfg('tipo.t3.politicaSlaId'), (s) => s.value), '', 'sem política guardada, nenhuma aparece escolhida');
  await nadaMandado(p);

  await p.click('#view .cat-icone-op[data-v="ph-tag"]');
  await esperarEscritas(p, 1);
  assert.deepEqual(escritas(p), [['PATCH', '/api/admin/tipos/t3', { icone: 'ph-tag' }]]);
  await esperarAte(p, () => document.querySelector('#view .cat-icone-op[aria-checked="true"]')?.dataset.v === 'ph-tag');
});

test('política de SLA: toda escolha, inclusive a primeira e a nenhuma, vai ao serviço', async () => {
  const casos = [
    { nome: 'sem política escolhe a primeira', tipo: 't3', antes: '', escolha: 's1', manda: 's1' },
    { nome: 'com política volta a nenhuma', tipo: 't2', antes: 's1', escolha: '', manda: null },
  ];
  for (const c of casos) {
    const p = await abrir();
    await abrirPainel(p, c.tipo);
    const sel = cfg(`tipo.${c.tipo}.politicaSlaId`);
    assert.deepEqual(await p.$$eval(`${sel} option`, (os) => os.map((o) => [o.value, o.textContent])),
      [['', 'Nenhuma'], ['s1', 'Padrão'], ['s2', 'Crítico']], c.nome);
    assert.equal(await p.$eval(sel, (s) => s.value), c.antes, c.nome);
    await p.selectOption(sel, c.escolha);
    await esperarEscritas(p, 1);
    assert.deepEqual(escritas(p), [['PATCH', `/api/admin/tipos/${c.tipo}`, { politicaSlaId: c.manda }]], c.nome);
    assert.equal(await p.$eval(sel, (s) => s.value), c.escolha, `${c.nome}: a tela mostra o que o serviço guardou`);
  }
});

test('quem pode abrir o tipo: alguns setores escolhe a lista antes de salvar e nunca fica vazia', async () => {
  const p = await abrir();
  await abrirPainel(p, 't2');
  await p.click(`${cfg('tipo.t2.quemPodeAbrir')} [data-v="setores"], #view [data-cfg="tipo.t2.quemPodeAbrir"][data-v="setores"]`);
  await esperarAte(p, () => !!document.querySelector('#view [data-change="setores"]'));
  await nadaMandado(p);
  assert.match(await p.textContent('#view .cat-painel'), /Marque ao menos um setor; vale a partir do primeiro\./);
  await p.check('#view [data-change="setores"][data-v="d2"]');
  await esperarEscritas(p, 1);
  assert.deepEqual(escritas(p), [['PATCH', '/api/admin/tipos/t2', { quemPodeAbrir: 'setores', setoresPermitidos: ['d2'] }]]);

  const q = await abrir();
  await abrirPainel(q, 't3');
  await q.uncheck('#view [data-change="setores"][data-v="d1"]');
  await esperarEscritas(q, 1);
  assert.deepEqual(escritas(q), [['PATCH', '/api/admin/tipos/t3', { quemPodeAbrir: 'setores', setoresPermitidos: ['d2'] }]]);
  await q.click('#view [data-change="setores"][data-v="d2"]');
  await esperarAte(q, () => !!document.querySelector('#toastRegion .toast'));
  assert.equal(await toast(q), 'Escolha ao menos um setor que pode abrir');
  assert.equal(await q.isChecked('#view [data-change="setores"][data-v="d2"]'), true);
  assert.equal(escritas(q).length, 1);
});
