// Novo pedido: tempo da classificação (silêncio, mínimo, corte do título,
// resposta velha), o que o modelo pode mudar e quando o cartão aparece, corpo
// do envio e os avisos, falha que guarda o que foi digitado, o formulário preso
// enquanto envia, acompanhar o que já se vê, abertura por data-tipo e pela
// tecla C, e a troca de sessão.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte, adiada } from './apoio/navegador.mjs';
import { abrirApp, servico, falha, ME, CONTADORES } from './apoio-nucleo.mjs';
import { catalogo, IA, TIPOS } from './apoio-novo.mjs';

let nav;
// Rotas do serviço falso, lidas a cada chamada: os testes trocam respostas no meio.
const rotas = {};
const paginas = {};

before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

function rotasPadrao() {
  for (const k of Object.keys(rotas)) delete rotas[k];
  Object.assign(rotas, {
    'GET /api/nav/contadores': CONTADORES,
    'GET /api/catalogo': catalogo(),
    'GET /api/inicio': {},
    'POST /api/ia/classificar': IA.nenhuma(),
  });
}

async function paginaDe(papel, opcoes = {}) {
  rotasPadrao();
  // Rotas do caso antes de a página existir: a pré-carga do catálogo já lê a do caso.
  Object.assign(rotas, opcoes.rotas || {});
  const chave = papel + JSON.stringify(opcoes);
  if (!paginas[chave]) {
    const p = await abrirApp(nav, { me: ME[papel], movimentoReduzido: true, respostas: { auth_dev_entrar: null }, ...opcoes });
    p.respostas.api_request = servico(new Proxy({}, { get: (_, k) => rotas[k] ?? (k === 'GET /api/me' ? ME[papel] : undefined) }));
    paginas[chave] = p;
  }
  const p = paginas[chave];
  await p.evaluate(() => { Marlune.views.novo.fechar(); MarluneUI.fecharCamada(); document.getElementById('toastRegion').innerHTML = ''; });
  p.chamadas.length = 0;
  return p;
}

async function abrirForm(p, params = {}) {
  await p.evaluate((x) => Marlune.views.novo.abrir(x), params);
  await esperarAte(p, () => !!document.getElementById('novoTitulo'));
}

const escritas = (p, caminho) => p.chamadas
  .filter((c) => c.comando === 'api_request' && c.args.method === 'POST' && (!caminho || c.args.path === caminho))
  .map((c) => c.args.body);
const classificacoes = (p) => escritas(p, '/api/ia/classificar');
const toast = (p) => p.evaluate(() => {
  const t = document.querySelector('#toastRegion .toast');
  return t && [t.querySelector('.toast-msg').textContent, t.querySelector('.toast-icone').classList[1], t.querySelector('[data-open]')?.dataset.open || null];
});

// O que o formulário mostra agora.
const estado = (p) => p.evaluate(() => {
  const d = document.getElementById('novoDlg');
  if (!d) return null;
  const cartao = d.querySelector('.ia-cartao');
  return {
    tipo: d.querySelector('[data-nv-tipo][aria-pressed="true"]')?.dataset.nvTipo,
    titulo: d.querySelector('#novoTitulo').value,
    desc: d.querySelector('#novoDesc').value,
    campos: Object.fromEntries([...d.querySelectorAll('[data-nv-campo]')].map((c) => [c.dataset.nvCampo, c.value])),
    cartao: cartao ? cartao.dataset.tipo : null,
    erro: d.querySelector('.novo-erro')?.textContent ?? null,
    invalido: d.querySelector('#novoTitulo').getAttribute('aria-invalid'),
    enviando: d.querySelector('#novoEnviar').disabled,
  };
});

// Escreve no campo como uma pessoa: um evento input por tecla.
const digitar = (p, seletor, t) => p.locator(seletor).pressSequentially(t);

test('classificação: 500 ms de silêncio, mínimo de 12 caracteres, título cortado em 180, resposta velha ignorada e foco mantido', async () => {
  const p = await paginaDe('solicitante', { relogio: true });
  await abrirForm(p);
  const agora = await p.evaluate(() => Date.now());
  await p.clock.pauseAt(agora + 1000);

  await digitar(p, '#novoTitulo', 'Boleto err');
  await p.clock.runFor(2000);
  assert.deepEqual(classificacoes(p), [], '10 caracteres não classificam');

  await digitar(p, '#novoDesc', 'ab');
  await p.clock.runFor(499);
  assert.deepEqual(classificacoes(p), [], 'ainda dentro do silêncio');
  await p.clock.runFor(1);
  assert.deepEqual(classificacoes(p), [{ espaco: 'tecnologia', titulo: 'Boleto err', descricao: 'ab', tipo: 'acesso-sistema' }]);

  // A resposta de uma classificação mais velha chega depois de mais digitação: não muda nada.
  const velha = adiada(), nova = adiada();
  rotas['POST /api/ia/classificar'] = () => velha.promessa;
  await digitar(p, '#novoDesc', 'c');
  await p.clock.runFor(500);
  rotas['POST /api/ia/classificar'] = () => nova.promessa;
  await digitar(p, '#novoDesc', 'd');
  await p.clock.runFor(500);
  assert.equal(classificacoes(p).length, 3);
  velha.resolver(IA.aplicar('erro-erp', { modulo: 'Fiscal' }));
  nova.resolver(IA.repetido());
  await ate(p, () => !!document.querySelector('#novoDlg .ia-cartao'));
  assert.deepEqual(await estado(p), {
    tipo: 'acesso-sistema', titulo: 'Boleto err', desc: 'abcd', campos: { sistema: 'ERP', perfil: '' },
    cartao: 'repetido', erro: null, invalido: null, enviando: false,
  });

  // A resposta válida redesenha o diálogo sem tirar quem digita do lugar.
  rotas['POST /api/ia/classificar'] = IA.aplicar('erro-erp', { modulo: 'Fiscal' });
  await digitar(p, '#novoDesc', 'e');
  await p.evaluate(() => document.getElementById('novoDesc').setSelectionRange(1, 3));
  await p.clock.runFor(500);
  await ate(p, () => document.querySelector('[data-nv-tipo][aria-pressed="true"]').dataset.nvTipo === 'erro-erp');
  assert.deepEqual(await p.evaluate(() => [document.activeElement.id, document.activeElement.selectionStart, document.activeElement.selectionEnd]),
    ['novoDesc', 1, 3]);

  // O título vai cortado em 180 para a classificação.
  await p.evaluate(() => {
    const t = document.getElementById('novoTitulo');
    t.value = 'x'.repeat(200);
    t.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await p.clock.runFor(500);
  assert.equal(classificacoes(p).at(-1).titulo, 'x'.repeat(180));
  assert.equal(await p.evaluate(() => Marlune.views.novo.atrasoIa), 500);
  assert.deepEqual(p.erros, []);
});

test('o modelo: aplicar troca o tipo e os campos; escolha à mão o cala; classificado só com o tipo dele; usar e manter', async () => {
  const p = await paginaDe('solicitante');
  await abrirForm(p);

  // Escolha à mão depois de digitar: o aplicar que vem não muda o tipo e não há cartão.
  rotas['POST /api/ia/classificar'] = IA.aplicar('erro-erp', { modulo: 'Fiscal' });
  await p.fill('#novoTitulo', 'Erro ao lançar nota fiscal');
  await p.click('[data-nv-tipo="equipamento"]');
  await p.evaluate(() => Marlune.views.novo.classificar());
  let e = await estado(p);
  assert.deepEqual([e.tipo, e.cartao, classificacoes(p).at(-1).tipo], ['equipamento', null, 'equipamento']);

  // O texto mudou: o modelo volta a poder escolher.
  rotas['POST /api/ia/classificar'] = IA.aplicar('erro-erp', { modulo: 'Fiscal' });
  await digitar(p, '#novoTitulo', ' no fiscal');
  await esperarAte(p, () => document.querySelector('#novoDlg .ia-cartao')?.dataset.tipo === 'classificado');
  e = await estado(p);
  assert.deepEqual([e.tipo, e.campos], ['erro-erp', { modulo: 'Fiscal' }]);

  // Mais texto: a mesma resposta já não aplica nada, e o cartão de classificado sai.
  const n = classificacoes(p).length;
  await digitar(p, '#novoTitulo', '!');
  await esperarAteChamadas(p, n + 1);
  await esperarAte(p, () => !document.querySelector('#novoDlg .ia-cartao'));
  assert.equal((await estado(p)).tipo, 'erro-erp');

  // Sugestão de outro tipo: "Usar" troca o tipo, copia os campos e avisa.
  await p.click('[data-nv-tipo="outro"]');
  rotas['POST /api/ia/classificar'] = IA.sugerida('erro-erp');
  await p.fill('#novoTitulo', 'Nota fiscal com erro');
  await esperarAte(p, () => document.querySelector('#novoDlg .ia-cartao')?.dataset.tipo === 'sugerida');
  await p.click('[data-ai="usar"]');
  e = await estado(p);
  assert.deepEqual([e.tipo, e.campos, e.cartao], ['erro-erp', { modulo: 'Fiscal' }, null]);
  assert.deepEqual(await toast(p), ['Classificado como Erro no ERP · você ainda pode trocar', 'ph-sparkle', null]);

  // "Manter" tira o cartão até o texto mudar.
  await p.click('[data-nv-tipo="outro"]');
  await digitar(p, '#novoTitulo', '.');
  await esperarAte(p, () => document.querySelector('#novoDlg .ia-cartao')?.dataset.tipo === 'sugerida');
  await p.click('[data-ai="manter"]');
  e = await estado(p);
  assert.deepEqual([e.tipo, e.cartao], ['outro', null]);
  assert.deepEqual(p.erros, []);
});

// Espera pelo lado do node: com o relógio falso parado, a página não sonda sozinha.
async function ate(p, fn) {
  const fim = Date.now() + 10000;
  while (!(await p.evaluate(fn))) {
    if (Date.now() > fim) throw new Error('a condição não chegou: ' + fn);
    await new Promise((ok) => setTimeout(ok, 20));
  }
}

// Espera uma condição sobre o registro da ponte falsa.
async function chegou(p, fn, msg) {
  const fim = Date.now() + 10000;
  while (!fn()) {
    if (Date.now() > fim) throw new Error(msg);
    await new Promise((ok) => setTimeout(ok, 20));
  }
}
const esperarAteChamadas = (p, n) => chegou(p, () => classificacoes(p).length >= n, `esperava ${n} classificações`);

test('envio: corpo com a primeira opção da seleção intocada, sem o texto intocado, com a sugestão; página, recarga e aviso', async () => {
  const casos = [
    // [nome, quem, status do pedido, destino do espaço, aviso]
    ['vai ao Vandro', 'solicitante', 'triagem', 'vandro', ['PED-1080 aberto em Infra › Suporte · enviando ao Vandro…', 'ph-arrows-clockwise', 'PED-1080']],
    ['passa pelo gestor', 'solicitante', 'aprovacao', 'vandro', ['PED-1080 aberto · esperando o gestor do Financeiro', 'ph-check-square', 'PED-1080']],
    ['fila interna', 'admin', 'triagem', 'interna', ['PED-1080 aberto em Infra › Suporte', 'ph-check-circle', 'PED-1080']],
  ];
  for (const [nome, papel, status, destino, aviso] of casos) {
    // O catálogo do caso vai antes da página: a pré-carga não pode guardar o de outro caso.
    const p = await paginaDe(papel, { marca: destino, rotas: { 'GET /api/catalogo': catalogo({ espaco: { slug: 'tecnologia', nome: 'Tecnologia', destino } }) } });
    rotas['POST /api/ia/classificar'] = IA.nenhuma('91');
    rotas['POST /api/pedidos'] = { pedido: { numero: 'PED-1080', status, caminho: { nome: 'Suporte' } }, rota: { caminho: { nome: 'Infra › Suporte' } } };
    rotas['GET /api/pedidos/PED-1080'] = { numero: 'PED-1080', titulo: 'Monitor', status, acoes: [] };
    await abrirForm(p, { tipo: 'equipamento' });
    await p.fill('#novoTitulo', '  Monitor extra para conciliação ');
    await p.fill('[data-nv-campo="quantidade"]', ' 2 ');
    await p.click('[data-nv-imp="equipe"]');
    await p.evaluate(() => Marlune.views.novo.classificar());
    await p.keyboard.press('Control+Enter');
    await esperarAte(p, () => location.hash === '#/p/PED-1080' && !document.getElementById('novoDlg'));
    assert.deepEqual(escritas(p, '/api/pedidos'), [{
      tipo: 'equipamento', titulo: 'Monitor extra para conciliação', campos: { item: 'Notebook', quantidade: '2' },
      impacto: 'equipe', urgencia: 'espera', espaco: 'tecnologia', iaSugestaoId: '91',
    }], nome);
    assert.deepEqual(await toast(p), aviso, nome);
    await chegou(p, () => {
      const i = p.chamadas.findIndex((c) => c.args?.path === '/api/pedidos');
      return p.chamadas.slice(i).some((c) => c.args?.path === '/api/nav/contadores');
    }, nome + ': os contadores recarregam depois do envio');
    assert.deepEqual(p.erros, [], nome);
  }
});

test('falha no envio guarda o que foi digitado e mostra a mensagem; título vazio é marcado e a marca sai ao digitar', async () => {
  const p = await paginaDe('solicitante');
  rotas['POST /api/pedidos'] = { bruto: true, ...falha(422, 'CAMPO_OBRIGATORIO', 'Preencha "Para que".') };
  await abrirForm(p, { tipo: 'equipamento' });

  await p.click('#novoEnviar');
  assert.deepEqual(await estado(p), {
    tipo: 'equipamento', titulo: '', desc: '', campos: { item: 'Notebook', justificativa: '', quantidade: '', prazo: '' },
    cartao: null, erro: 'Dê um título ao pedido para seguir.', invalido: 'true', enviando: false,
  });
  assert.equal(await p.evaluate(() => document.activeElement.id), 'novoTitulo');
  assert.deepEqual(escritas(p, '/api/pedidos'), []);
  // A marca sai no lugar, sem redesenhar: o campo é o mesmo elemento.
  await p.evaluate(() => { document.getElementById('novoTitulo').__mesmo = true; });
  await p.keyboard.type('M');
  assert.deepEqual(await p.evaluate(() => [document.getElementById('novoTitulo').__mesmo, !!document.querySelector('.novo-erro'),
    document.getElementById('novoTitulo').getAttribute('aria-invalid')]), [true, false, null]);

  await p.fill('#novoTitulo', 'Monitor extra');
  await p.selectOption('[data-nv-campo="item"]', 'Monitor');
  await p.fill('#novoDesc', 'O atual pisca.');
  await p.click('[data-nv-urg="parado"]');
  await p.click('#novoEnviar');
  await esperarAte(p, () => !!document.querySelector('#novoDlg .novo-erro'));
  const e = await estado(p);
  assert.deepEqual(e, {
    tipo: 'equipamento', titulo: 'Monitor extra', desc: 'O atual pisca.', campos: { item: 'Monitor', justificativa: '', quantidade: '', prazo: '' },
    cartao: null, erro: 'Preencha "Para que".', invalido: null, enviando: false,
  });
  assert.equal(await p.evaluate(() => document.querySelector('[data-nv-urg][aria-pressed="true"]').dataset.nvUrg), 'parado');
  // Um novo envio é uma escrita nova, com outra chave de idempotência.
  await p.click('#novoEnviar');
  await esperarAte(p, () => !document.querySelector('#novoEnviar').disabled);
  const chaves = p.chamadas.filter((c) => c.args?.path === '/api/pedidos').map((c) => c.args.idempotencyKey);
  assert.equal(chaves.length, 2);
  assert.notEqual(chaves[0], chaves[1]);
  assert.deepEqual(p.erros, []);
});

test('classificação recusada (429) não mexe no formulário e não mostra cartão', async () => {
  const p = await paginaDe('solicitante');
  rotas['POST /api/ia/classificar'] = { bruto: true, ...falha(429, 'LIMITE', 'Muitas classificações. Espere um pouco.') };
  await abrirForm(p);
  await p.fill('#novoTitulo', 'Preciso de acesso ao BI financeiro');
  const antes = await estado(p);
  await p.evaluate(() => Marlune.views.novo.classificar());
  assert.equal(classificacoes(p).length >= 1, true);
  assert.deepEqual(await estado(p), antes);
  assert.equal(antes.cartao, null);
  assert.equal(await toast(p), null);
});

test('classificação que falha: o cartão de um texto que já mudou sai, com a sugestão; o do mesmo texto fica', async () => {
  const casos = [
    // [nome, o que se digita depois do cartão, cartão que sobra, sugestão no envio]
    ['texto mudou', ' de novo', null, undefined],
    ['mesmo texto', '', 'repetido', '73'],
  ];
  for (const [nome, mais, cartao, sugestao] of casos) {
    const p = await paginaDe('solicitante');
    rotas['POST /api/ia/classificar'] = IA.repetido();
    rotas['POST /api/pedidos'] = { pedido: { numero: 'PED-1090', status: 'triagem' }, rota: { caminho: { nome: 'Suporte' } } };
    rotas['GET /api/pedidos/PED-1090'] = { numero: 'PED-1090', titulo: 'Boleto', status: 'triagem', acoes: [] };
    await abrirForm(p);
    await p.fill('#novoTitulo', 'Boleto com vencimento errado');
    await p.evaluate(() => Marlune.views.novo.classificar());
    assert.equal((await estado(p)).cartao, 'repetido', nome);

    rotas['POST /api/ia/classificar'] = { bruto: true, ...falha(429, 'LIMITE', 'Muitas classificações. Espere um pouco.') };
    if (mais) await digitar(p, '#novoTitulo', mais);
    await p.evaluate(() => Marlune.views.novo.classificar());
    const e = await estado(p);
    assert.deepEqual([e.cartao, e.titulo], [cartao, 'Boleto com vencimento errado' + mais], nome);

    await p.click('#novoEnviar');
    await esperarAte(p, () => !document.getElementById('novoDlg'));
    assert.equal(escritas(p, '/api/pedidos')[0].iaSugestaoId, sugestao, nome);
  }
});

test('enviando, o formulário não fecha (X, Cancelar, Esc, cancel) e a resposta aparece: falha no formulário, sucesso na página', async () => {
  const casos = [
    // [nome, resposta do envio, o que se vê no fim]
    ['falha', { bruto: true, ...falha(422, 'CAMPO_OBRIGATORIO', 'Preencha "Para que".') }, { erro: 'Preencha "Para que".' }],
    ['sucesso', { pedido: { numero: 'PED-1081', status: 'triagem' }, rota: { caminho: { nome: 'Infra › Suporte' } } }, { hash: '#/p/PED-1081' }],
  ];
  for (const [nome, resposta, fim] of casos) {
    const p = await paginaDe('solicitante');
    const porta = adiada();
    rotas['POST /api/pedidos'] = async () => { await porta.promessa; return resposta; };
    rotas['GET /api/pedidos/PED-1081'] = { numero: 'PED-1081', titulo: 'Monitor', status: 'triagem', acoes: [] };
    await p.evaluate(() => { location.hash = '#/inicio'; });
    await abrirForm(p, { tipo: 'equipamento' });
    await p.fill('#novoTitulo', 'Monitor extra');
    await p.fill('#novoDesc', 'O atual pisca.');
    await p.click('#novoEnviar');
    await esperarAte(p, () => document.getElementById('novoEnviar').disabled);

    await p.keyboard.press('Escape');
    await p.evaluate(() => {
      document.getElementById('novoFechar').click();
      document.getElementById('novoCancelar').click();
      document.getElementById('novoDlg').dispatchEvent(new Event('cancel', { cancelable: true }));
    });
    const preso = await p.evaluate(() => ({
      aberto: !!document.getElementById('novoDlg')?.open, camada: MarluneUI.tipoCamada(),
      desligados: ['novoFechar', 'novoCancelar', 'novoEnviar'].map((id) => document.getElementById(id).disabled),
      focoNoDialogo: !!document.activeElement.closest('#novoDlg'),
    }));
    assert.deepEqual(preso, { aberto: true, camada: 'novo', desligados: [true, true, true], focoNoDialogo: true }, nome);

    porta.resolver();
    if (fim.erro) {
      await esperarAte(p, () => !!document.querySelector('#novoDlg .novo-erro'));
      const e = await estado(p);
      assert.deepEqual([e.erro, e.titulo, e.desc, e.enviando], [fim.erro, 'Monitor extra', 'O atual pisca.', false], nome);
      // Passada a resposta, fechar volta a valer.
      await p.keyboard.press('Escape');
      await esperarAte(p, () => !document.getElementById('novoDlg') && !MarluneUI.camadaAberta());
    } else {
      await esperarAte(p, (h) => location.hash === h && !document.getElementById('novoDlg'), fim.hash);
      assert.equal((await toast(p))[2], 'PED-1081', nome);
    }
    assert.deepEqual(p.erros, [], nome);
  }
});

test('Acompanhar: segue com ia true; já acompanhar ou atender abre a página; outra recusa fica no formulário', async () => {
  const registro = (relacao) => ({ numero: 'PED-1034', titulo: 'Boleto', status: 'fila', relacao, acoes: [] });
  const invisivel = { bruto: true, ...falha(403, 'FORBIDDEN', 'Este pedido não está visível para você.') };
  const casos = [
    // [nome, quem, resposta do seguir, registro do pedido, o que sobra]
    ['segue', 'solicitante', { pedido: { numero: 'PED-1034' } }, registro('solicitante'), ['Você acompanha PED-1034 · +1 solicitante no score', 'ph-arrows-merge', null]],
    ['já acompanha', 'solicitante', { bruto: true, ...falha(409, 'CONFLICT', 'Você já acompanha este pedido.') }, registro('solicitante'), ['Você já acompanha PED-1034', 'ph-eye', null]],
    ['é do time', 'atendente', { bruto: true, ...falha(403, 'FORBIDDEN', 'Quem atende o pedido não entra como solicitante.') }, registro('equipe'), ['Abrindo PED-1034', 'ph-eye', null]],
    ['não vê o pedido', 'solicitante', invisivel, invisivel, 'Este pedido não está visível para você.'],
    ['encerrado', 'gestor', { bruto: true, ...falha(409, 'CONFLICT', 'Só dá para acompanhar um pedido em andamento.') }, registro('gestor'), 'Só dá para acompanhar um pedido em andamento.'],
    ['fora do ar', 'solicitante', { bruto: true, ...falha(503, 'FORA', 'O serviço não respondeu.') }, registro('solicitante'), 'O serviço não respondeu.'],
  ];
  for (const [nome, papel, resposta, reg, fim] of casos) {
    const p = await paginaDe(papel);
    rotas['POST /api/ia/classificar'] = IA.repetido();
    rotas['POST /api/pedidos/PED-1034/seguir'] = resposta;
    rotas['GET /api/pedidos/PED-1034'] = reg;
    await p.evaluate(() => { location.hash = '#/inicio'; });
    await abrirForm(p);
    await p.fill('#novoTitulo', 'Boleto com vencimento errado');
    await p.evaluate(() => Marlune.views.novo.classificar());
    const destaque = await p.evaluate(() => document.querySelector('#novoDlg .ia-texto b:nth-of-type(2)')?.textContent);
    assert.equal(destaque, 'PED-1034 · Boleto gerado com vencimento errado', nome);
    await p.click('[data-ai="acompanhar"]');
    assert.deepEqual(escritas(p, '/api/pedidos/PED-1034/seguir'), [{ ia: true }], nome);
    if (typeof fim === 'string') {
      await esperarAte(p, () => !!document.querySelector('#novoDlg .novo-erro'));
      const e = await estado(p);
      assert.deepEqual([e.erro, e.titulo, e.enviando], [fim, 'Boleto com vencimento errado', false], nome);
    } else {
      await esperarAte(p, () => location.hash === '#/p/PED-1034' && !document.getElementById('novoDlg') && !!document.querySelector('#toastRegion .toast'));
      assert.deepEqual(await toast(p), fim, nome);
    }
  }
});

test('abrir: data-tipo escolhe o tipo, slug desconhecido fica no primeiro; C dentro do campo só escreve', async () => {
  const p = await paginaDe('solicitante');
  for (const [slug, tipo] of [['erro-erp', 'erro-erp'], ['nao-existe', 'acesso-sistema']]) {
    await p.evaluate((s) => {
      const b = document.createElement('button');
      b.id = 'abrirTeste';
      b.setAttribute('data-act', 'novo');
      b.setAttribute('data-tipo', s);
      b.textContent = 'Abrir';
      document.getElementById('view').prepend(b);
    }, slug);
    await p.click('#abrirTeste');
    await esperarAte(p, () => !!document.getElementById('novoTitulo'));
    const e = await estado(p);
    assert.deepEqual([e.tipo, await p.evaluate(() => document.activeElement.id)], [tipo, 'novoTitulo'], slug);
    await p.keyboard.press('Escape');
    await esperarAte(p, () => !document.getElementById('novoDlg') && !MarluneUI.camadaAberta());
    await p.evaluate(() => document.getElementById('abrirTeste').remove());
  }

  await p.evaluate(() => document.getElementById('view').focus());
  await p.keyboard.press('c');
  await esperarAte(p, () => !!document.getElementById('novoTitulo'));
  await p.keyboard.type('Cc');
  await p.focus('#novoDesc');
  await p.keyboard.press('c');
  assert.deepEqual(await p.evaluate(() => [document.querySelectorAll('dialog').length, MarluneUI.tipoCamada()]), [1, 'novo']);
  const e = await estado(p);
  assert.deepEqual([e.titulo, e.desc], ['Cc', 'c']);
  assert.deepEqual(p.erros, []);
});

test('sem permissão ou sem tipos: aviso com o motivo e nada abre; leitura que falha: aviso de erro; sem o membro podeAbrir abre', async () => {
  const casos = [
    ['sem o membro podeAbrir', catalogo({ podeAbrir: undefined }), null],
    ['sem permissão', catalogo({ podeAbrir: false, motivo: 'Só o time de Operações abre pedidos aqui.' }), ['Só o time de Operações abre pedidos aqui.', 'ph-lock', null]],
    ['sem tipos', catalogo({ tipos: [] }), ['Nenhum tipo de pedido aberto para você neste espaço.', 'ph-lock', null]],
    ['falha', { bruto: true, ...falha(503, 'FORA', 'O serviço não respondeu.') }, ['O serviço não respondeu.', 'ph-warning-circle', null]],
  ];
  for (const [nome, resposta, aviso] of casos) {
    const p = await paginaDe('gestor', { marca: nome, rotas: { 'GET /api/catalogo': resposta } });
    await p.evaluate(() => Marlune.views.novo.abrir({}));
    if (!aviso) {
      await esperarAte(p, () => !!document.getElementById('novoTitulo'));
      assert.deepEqual([(await estado(p)).tipo, await toast(p)], ['acesso-sistema', null], nome);
      continue;
    }
    await esperarAte(p, () => !!document.querySelector('#toastRegion .toast'));
    assert.deepEqual(await toast(p), aviso, nome);
    assert.equal(await p.evaluate(() => MarluneUI.camadaAberta()), false, nome);
  }
});

test('troca de sessão fecha o formulário, esquece o digitado e descarta a abertura em curso', async () => {
  const p = await paginaDe('solicitante');
  await abrirForm(p);
  await p.fill('#novoTitulo', 'Texto da Lia que ninguém mais vê');
  await p.evaluate(() => Marlune.verComo('otavio.prado@empresa.example'));
  assert.equal(await p.evaluate(() => !!document.getElementById('novoDlg')), false);

  // Uma abertura à espera do catálogo quando a sessão troca não abre nada depois.
  const lenta = adiada();
  rotas['GET /api/catalogo'] = () => lenta.promessa;
  await p.evaluate(() => { Marlune.views.novo.abrir({}); });
  await p.evaluate(() => Marlune.verComo('lia.moreira@empresa.example'));
  // O catálogo atrasado só tem "Outra coisa": se valesse, o formulário abriria nele.
  lenta.resolver(catalogo({ tipos: [TIPOS[3]] }));
  rotas['GET /api/catalogo'] = catalogo();
  await p.waitForTimeout(300);
  assert.equal(await p.evaluate(() => MarluneUI.camadaAberta()), false);
  await abrirForm(p);
  const e = await estado(p);
  assert.deepEqual([e.titulo, e.desc, e.tipo], ['', '', 'acesso-sistema']);
  assert.equal(await p.evaluate(() => document.querySelectorAll('dialog').length), 1);
  assert.deepEqual(p.erros, []);
});
