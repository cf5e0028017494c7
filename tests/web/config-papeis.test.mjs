// Papéis: a lista de pessoas, a troca de papel, desativar e reativar, o
// convite, a tabela do que cada papel pode e a recusa do serviço como aviso.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte } from './apoio/navegador.mjs';
import { falha, pedidosApi } from './apoio-nucleo.mjs';
import { pacote, rotas, abrirPapeis, RECUSA } from './apoio-config-papeis.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

const escritas = (p) => p.chamadas.filter((c) => c.comando === 'api_request' && c.args.method !== 'GET')
  .map((c) => `${c.args.method} ${c.args.path} ${JSON.stringify(c.args.body)}`);
const leituras = (p) => pedidosApi(p).filter((x) => x === 'GET /api/admin/config').length;
const toast = (p) => p.evaluate(() => document.getElementById('toastRegion').textContent);
const esperarToast = (p, t) => esperarAte(p, (x) => document.getElementById('toastRegion').textContent === x, t);

test('lista: ativas antes das desativadas, a própria linha sem desativar e o rodapé conta as ativas', async () => {
  const p = await abrirPapeis(nav);
  const linhas = await p.evaluate(() => [...document.querySelectorAll('.pap-linha')].map((l) => ({
    id: l.dataset.id,
    inativa: l.dataset.inactive || null,
    setor: l.querySelector('.pap-setor').textContent,
    cor: l.querySelector('.avatar').style.background,
    papel: l.querySelector('select')?.value ?? null,
    rotulo: l.querySelector('select')?.getAttribute('aria-label') ?? null,
    botao: (({ textContent, title, disabled, ariaLabel }) => ({ t: textContent, title, disabled, ariaLabel }))(l.querySelector('.pap-acoes button')),
  })));
  assert.deepEqual(linhas, [
    { id: '1', inativa: null, setor: 'Financeiro', cor: 'rgb(106, 53, 53)', papel: 'solicitante', rotulo: 'Papel de Lia Moreira',
      botao: { t: '', title: 'Desativar', disabled: false, ariaLabel: 'Desativar Lia Moreira' } },
    { id: '3', inativa: null, setor: 'Tecnologia', cor: 'rgb(107, 92, 16)', papel: 'admin', rotulo: 'Papel de Tereza Lima',
      botao: { t: '', title: 'Você não pode desativar a si mesmo', disabled: true, ariaLabel: 'Desativar Tereza Lima' } },
    { id: '2', inativa: null, setor: 'Sem setor', cor: 'rgb(95, 95, 95)', papel: 'gestor', rotulo: 'Papel de Otávio Prado',
      botao: { t: '', title: 'Desativar', disabled: false, ariaLabel: 'Desativar Otávio Prado' } },
    { id: 'p 4', inativa: 'true', setor: 'Sem setor · desativada', cor: 'rgb(95, 95, 95)', papel: null, rotulo: null,
      botao: { t: 'Reativar', title: '', disabled: false, ariaLabel: 'Reativar Rui Antunes' } },
  ]);
  assert.equal(await p.textContent('.pap-conta'), '3 pessoas · atendentes são ligados ao usuário do Vandro pelo e-mail');

  // O singular só com exatamente uma pessoa ativa.
  const contas = await p.evaluate(() => [0, 1, 2].map((n) => {
    const pessoas = [{ id: 'x', nome: 'X', ativo: false }].concat(Array.from({ length: n }, (_, i) => ({ id: 'a' + i, nome: 'A' + i })));
    const div = document.createElement('div');
    div.innerHTML = MarluneConfig.secoes.papeis.render({ config: { pessoas } });
    return div.querySelector('.pap-conta').textContent.split(' · ')[0];
  }));
  assert.deepEqual(contas, ['0 pessoas', '1 pessoa', '2 pessoas']);
});

test('o que cada papel pode: a tabela fixa', async () => {
  const p = await abrirPapeis(nav);
  const tabela = await p.evaluate(() => [...document.querySelectorAll('.pap-permissoes tr')].map((tr) =>
    [...tr.children].map((c) => (c.querySelector('.ph-check') ? '✓' : c.firstChild.textContent))));
  assert.deepEqual(tabela, [
    ['Ação', 'Solicitante', 'Gestor', 'Triador', 'Admin'],
    ['Abrir e acompanhar os próprios', '✓', '✓', '✓', '✓'],
    ['Aprovar e ver o setor', '—', '✓', '—', '✓'],
    ['Aceitar, redirecionar, mesclar, recusar', '—', '—', '✓', '✓'],
    ['Ajustar prioridade de entrada', '—', '—', '✓', '✓'],
    ['Catálogo, caminhos, regras, SLA, IA', '—', '—', '—', '✓'],
    ['Chave e webhooks do Vandro', '—', '—', '—', '✓'],
  ]);
});

const PADRAO = [['solicitante', 'Solicitante'], ['gestor', 'Gestor do setor'], ['triador', 'Triador'], ['atendente', 'Atendente'], ['admin', 'Admin do espaço']];
// [opcoes do pacote, papéis nos dois menus]
const OPCOES = [
  [undefined, PADRAO],
  [{ papeis: [] }, PADRAO],
  [{ papeis: [{ valor: 'solicitante', rotulo: 'Pede' }, { valor: 'admin', rotulo: 'Manda' }] }, [['solicitante', 'Pede'], ['admin', 'Manda']]],
];

test('papéis oferecidos pelo serviço trocam os cinco de sempre nos dois menus', async () => {
  for (const [opcoes, esperado] of OPCOES) {
    const cfg = pacote();
    cfg.pessoas = [cfg.pessoas[0]];
    if (opcoes) cfg.opcoes = opcoes;
    const p = await abrirPapeis(nav, { rotas: rotas(cfg) });
    await p.click('[data-act="abrir-form"][data-id="convite"]');
    await esperarAte(p, () => document.activeElement?.id === 'cfgConviteEmail');
    const menus = await p.evaluate(() => ['.pap-linha select', '#cfgConvitePapel'].map((s) =>
      [...document.querySelector(s).options].map((o) => [o.value, o.textContent])));
    assert.deepEqual(menus, [esperado, esperado], JSON.stringify(opcoes));
    assert.equal(await p.inputValue('#cfgConvitePapel'), 'solicitante');
  }
});

// [resposta do serviço, aviso, papel que fica na tela]
const TROCAS = [
  [undefined, null, 'triador'],
  [falha(409, 'ORGANIZACAO', RECUSA), RECUSA, 'solicitante'],
  [falha(403, 'PROIBIDO', RECUSA), RECUSA, 'solicitante'],
];

test('troca de papel: PATCH do papel e recarga; a recusa mostra a mensagem e volta ao guardado', async () => {
  for (const [resposta, aviso, fica] of TROCAS) {
    const extra = resposta ? { 'PATCH /api/admin/pessoas/1/papel': { bruto: true, ...resposta } } : {};
    const p = await abrirPapeis(nav, { rotas: rotas(pacote(), extra) });
    const antes = leituras(p);
    await p.selectOption('.pap-linha[data-id="1"] select', 'triador');
    if (aviso) await esperarToast(p, aviso);
    else await esperarAte(p, () => document.getElementById('cfgSaved').textContent === 'Salvo');
    await esperarAte(p, ([s, v]) => document.querySelector(s)?.value === v, ['.pap-linha[data-id="1"] select', fica]);
    assert.deepEqual(escritas(p), ['PATCH /api/admin/pessoas/1/papel {"papel":"triador"}']);
    assert.ok(leituras(p) > antes, 'a tela relê o pacote');
  }
});

test('desativar: confirmação perigosa; cancelar não manda nada; confirmar manda ativo false e recarrega', async () => {
  const p = await abrirPapeis(nav);
  await p.click('.pap-linha[data-id="1"] [data-act="pessoa-desativar"]');
  await esperarAte(p, () => !!document.querySelector('.dlg[open]'));
  assert.deepEqual(await p.evaluate(() => [document.querySelector('#dlg-titulo').textContent, document.querySelector('.dlg-corpo').textContent,
    document.querySelector('.dlg [data-dlg-ok]').textContent, document.querySelector('.dlg').hasAttribute('data-danger'),
    document.querySelector('.dlg-icone .ph').classList.contains('ph-user-minus')]),
  ['Desativar Lia Moreira?', 'Sai de todas as sessões e não entra mais na Marlune, em nenhum espaço. Os pedidos continuam como estão.', 'Desativar', true, true]);
  await p.click('.dlg [data-dlg-close].btn');
  await esperarAte(p, () => !document.querySelector('.dlg[open]'));
  assert.deepEqual(escritas(p), []);

  const antes = leituras(p);
  await p.click('.pap-linha[data-id="1"] [data-act="pessoa-desativar"]');
  await esperarAte(p, () => !!document.querySelector('.dlg[open]'));
  await p.click('.dlg [data-dlg-ok]');
  await esperarToast(p, 'Lia Moreira desativada');
  assert.deepEqual(escritas(p), ['PATCH /api/admin/pessoas/1 {"ativo":false}']);
  await esperarAte(p, () => document.querySelector('.pap-linha[data-id="1"]')?.dataset.inactive === 'true');
  assert.ok(leituras(p) > antes);
  assert.equal(await p.evaluate(() => document.querySelector('#toastRegion .ph').classList.contains('ph-user-minus')), true);
});

test('reativar: PATCH com o id codificado, aviso e a pessoa volta para as ativas', async () => {
  const p = await abrirPapeis(nav);
  await p.click('.pap-linha[data-id="p 4"] [data-act="pessoa-reativar"]');
  await esperarToast(p, 'Rui Antunes pode entrar de novo');
  assert.deepEqual(escritas(p), ['PATCH /api/admin/pessoas/p%204 {"ativo":true}']);
  await esperarAte(p, () => [...document.querySelectorAll('.pap-linha')].map((l) => l.dataset.id).join() === '1,p 4,3,2');
  assert.equal(await p.evaluate(() => document.querySelector('#toastRegion .ph').classList.contains('ph-user-check')), true);
});

test('desativar ou reativar recusado: a mensagem do serviço e a lista como estava', async () => {
  const extra = {
    'PATCH /api/admin/pessoas/1': { bruto: true, ...falha(403, 'PROIBIDO', RECUSA) },
    'PATCH /api/admin/pessoas/p%204': { bruto: true, ...falha(409, 'CONFLITO', 'Outra mensagem do serviço.') },
  };
  const p = await abrirPapeis(nav, { rotas: rotas(pacote(), extra) });
  const antes = leituras(p);
  await p.click('.pap-linha[data-id="1"] [data-act="pessoa-desativar"]');
  await esperarAte(p, () => !!document.querySelector('.dlg[open]'));
  await p.click('.dlg [data-dlg-ok]');
  await esperarToast(p, RECUSA);
  await p.click('.pap-linha[data-id="p 4"] [data-act="pessoa-reativar"]');
  await esperarToast(p, 'Outra mensagem do serviço.');
  assert.equal(leituras(p), antes, 'sem recarga');
  assert.deepEqual(await p.evaluate(() => [...document.querySelectorAll('.pap-linha')].map((l) => l.dataset.inactive || '-')), ['-', '-', '-', 'true']);
});

// [campos, aviso]: recusados pela própria tela, nada sai.
const CONVITES_RECUSADOS = [
  [{ nome: 'Ana Souza' }, 'Informe o e-mail de quem vai entrar.'],
  [{ email: '@empresa.example', nome: 'Ana Souza' }, 'Informe o e-mail de quem vai entrar.'],
  [{ email: 'ana.empresa.example', nome: 'Ana Souza' }, 'Informe o e-mail de quem vai entrar.'],
  [{ email: 'ana@empresa.example', nome: '   ' }, 'Informe o nome de quem vai entrar.'],
];

// [campos, escrita esperada, resposta do serviço, aviso]
const CONVITES = [
  [{ email: '  ana@empresa.example ', nome: ' Ana Souza ' },
    'POST /api/admin/convites {"email":"ana@empresa.example","nome":"Ana Souza","papel":"solicitante"}',
    { pessoa: { id: 'p9' }, convite: { enviado: true } }, 'Convite enviado para ana@empresa.example'],
  [{ email: 'ana@empresa.example', nome: 'Ana Souza', setor: '7', papel: 'triador' },
    'POST /api/admin/convites {"email":"ana@empresa.example","nome":"Ana Souza","papel":"triador","setorId":7}',
    { pessoa: { id: 'p9' }, convite: { enviado: false } }, 'Ana Souza foi criada, mas o e-mail do convite não saiu. Tente reenviar mais tarde.'],
];

async function preencher(p, c) {
  if (!(await p.isVisible('.pap-convite'))) await p.click('[data-act="abrir-form"][data-id="convite"]');
  await esperarAte(p, () => !!document.getElementById('cfgConviteEmail'));
  await p.fill('#cfgConviteEmail', c.email || '');
  await p.fill('#cfgConviteNome', c.nome || '');
  await p.selectOption('#cfgConviteSetor', c.setor || '');
  await p.selectOption('#cfgConvitePapel', c.papel || 'solicitante');
}

async function enviar(p) {
  await p.evaluate(() => { document.getElementById('toastRegion').innerHTML = ''; });
  await p.click('.pap-convite [type="submit"]');
}

test('convite: e-mail sem "@" antes do domínio ou nome vazio são recusados pela tela', async () => {
  const p = await abrirPapeis(nav);
  for (const [campos, aviso] of CONVITES_RECUSADOS) {
    await preencher(p, campos);
    await enviar(p);
    await esperarToast(p, aviso);
    assert.equal(await p.evaluate(() => document.querySelector('#toastRegion .ph').classList.contains('ph-warning-circle')), true);
    assert.ok(await p.isVisible('.pap-convite'), JSON.stringify(campos));
  }
  assert.deepEqual(escritas(p), []);
});

test('convite enviado: corpo aparado, setorId só com setor, aviso conforme o e-mail saiu; fecha e recarrega', async () => {
  for (const [campos, escrita, resposta, aviso] of CONVITES) {
    const p = await abrirPapeis(nav, { rotas: rotas(pacote(), { 'POST /api/admin/convites': resposta }) });
    await preencher(p, campos);
    const antes = leituras(p);
    await enviar(p);
    await esperarToast(p, aviso);
    assert.deepEqual(escritas(p), [escrita]);
    await esperarAte(p, () => !document.querySelector('.pap-convite') &&
      document.querySelector('[data-id="convite"]').getAttribute('aria-expanded') === 'false');
    assert.ok(leituras(p) > antes);
    assert.equal(await p.evaluate(() => document.querySelector('#toastRegion .ph').classList.contains('ph-envelope')), true);
  }
});

test('convite recusado pelo serviço: a mensagem, e o formulário fica aberto com o que foi digitado', async () => {
  const p = await abrirPapeis(nav, { rotas: rotas(pacote(), { 'POST /api/admin/convites': { bruto: true, ...falha(409, 'EMAIL_EM_USO', 'Esse e-mail já tem uma pessoa.') } }) });
  await preencher(p, { email: 'lia.moreira@empresa.example', nome: 'Lia M', setor: 'd1' });
  assert.equal(await p.getAttribute('#cfgConviteEmail', 'placeholder'), 'nome@empresa.example');
  assert.equal(await p.getAttribute('[data-id="convite"]', 'aria-expanded'), 'true');
  await p.click('.pap-convite [type="submit"]');
  await esperarToast(p, 'Esse e-mail já tem uma pessoa.');
  assert.deepEqual(escritas(p), ['POST /api/admin/convites {"email":"lia.moreira@empresa.example","nome":"Lia M","papel":"solicitante","setorId":"d1"}']);
  // Um redesenho qualquer também não apaga o que foi digitado.
  await p.evaluate(() => Marlune.render());
  assert.deepEqual(await p.evaluate(() => ['#cfgConviteEmail', '#cfgConviteNome', '#cfgConviteSetor'].map((s) => document.querySelector(s).value)),
    ['lia.moreira@empresa.example', 'Lia M', 'd1']);
  await p.click('.pap-convite [data-act="fechar-form"]');
  await esperarAte(p, () => !document.querySelector('.pap-convite'));
  assert.deepEqual(p.erros, []);
});
