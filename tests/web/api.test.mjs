// A ponte de comandos contra uma ponte do shell falsa.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, rejeitar } from './apoio/navegador.mjs';

let nav, pagina;
before(async () => {
  nav = await abrirNavegador();
  pagina = await nav.abrir('/__teste/kit.html', { respostas: {} });
});
after(() => nav?.fechar());

// Roda `chamada` (texto avaliado na página) com api_request respondendo `resposta`.
async function rodar(chamada, resposta) {
  pagina.chamadas.length = 0;
  pagina.respostas.api_request = resposta;
  const r = await pagina.evaluate(async (expr) => {
    const eventos = [];
    const tira1 = MarluneApi.on('escrita', (d) => eventos.push(['escrita', d]));
    const tira2 = MarluneApi.on('sessao-encerrada', (e) => eventos.push(['sessao-encerrada', e.code]));
    try {
      const valor = await (0, eval)(expr);
      return { valor, eventos };
    } catch (e) {
      return { erro: { name: e.name, status: e.status, code: e.code, message: e.message, requestId: e.requestId, instancia: e instanceof MarluneApi.Erro && e instanceof Error }, eventos };
    } finally { tira1(); tira2(); }
  }, chamada);
  return { ...r, args: pagina.chamadas.map((c) => c.args) };
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const ok = (data) => ({ status: 200, body: { success: true, data } });

test('pedidos enviados: leitura sem corpo nem chave, escrita com chave nova', async () => {
  let r = await rodar(`MarluneApi.requisicao('get', '/api/x', {a: 1}, {chave: 'k'})`, ok(1));
  assert.deepEqual(r.args, [{ method: 'GET', path: '/api/x', body: null, idempotencyKey: null }]);

  r = await rodar(`MarluneApi.get('/api/busca', {q: 'nota fiscal', vazio: null, z: '', u: undefined, n: 0})`, ok(1));
  assert.equal(r.args[0].path, '/api/busca?q=nota%20fiscal&n=0');

  r = await rodar(`Promise.all([MarluneApi.del('/api/p/1'), MarluneApi.del('/api/p/1')])`, ok(null));
  assert.deepEqual(r.args.map((a) => [a.method, a.body]), [['DELETE', {}], ['DELETE', {}]]);
  assert.match(r.args[0].idempotencyKey, UUID);
  assert.notEqual(r.args[0].idempotencyKey, r.args[1].idempotencyKey);

  r = await rodar(`MarluneApi.post('/api/p', undefined, {chave: 'repetida-123'})`, ok(null));
  assert.deepEqual(r.args[0], { method: 'POST', path: '/api/p', body: {}, idempotencyKey: 'repetida-123' });

  r = await rodar(`MarluneApi.requisicao(undefined, '/api/y')`, ok(null));
  assert.equal(r.args[0].method, 'GET');
});

test('respostas e falhas', async () => {
  const casos = [
    // [nome, chamada, resposta, esperado]
    ['sucesso com data', `MarluneApi.get('/api/a')`, ok({ x: 1 }), { valor: { x: 1 } }],
    ['sucesso sem data', `MarluneApi.get('/api/a')`, { status: 200, body: { success: true } }, { valor: null }],
    ['204 com corpo qualquer', `MarluneApi.get('/api/a')`, { status: 204, body: { algo: 1 } }, { valor: null }],
    ['2xx com corpo nulo', `MarluneApi.get('/api/a')`, { status: 201, body: null }, { valor: null }],
    ['2xx sem corpo', `MarluneApi.get('/api/a')`, { status: 200 }, { valor: null }],
    ['success false em 2xx', `MarluneApi.patch('/api/a', {v: 1})`, { status: 200, body: { success: false } },
      { erro: { status: 200, code: 'RESPOSTA_INVALIDA', message: 'A Marlune respondeu algo inesperado. Tente de novo.' }, eventos: [['escrita', { metodo: 'PATCH', caminho: '/api/a', status: 200 }]] }],
    ['409 sem corpo', `MarluneApi.put('/api/a?v=2', {})`, { status: 409, body: null },
      { erro: { status: 409, code: 'HTTP_409', message: 'Alguém mudou isso agora há pouco. Atualize e tente de novo.', requestId: null }, eventos: [['escrita', { metodo: 'PUT', caminho: '/api/a?v=2', status: 409 }]] }],
    ['409 com erro do serviço', `MarluneApi.post('/api/a', {})`,
      { status: 409, body: { success: false, error: { code: 'VERSAO', message: 'Outra versão.', requestId: 'req-9' } } },
      { erro: { status: 409, code: 'VERSAO', message: 'Outra versão.', requestId: 'req-9' }, eventos: [['escrita', { metodo: 'POST', caminho: '/api/a', status: 409 }]] }],
    ['418 leva a mensagem do 400', `MarluneApi.get('/api/a')`, { status: 418, body: {} },
      { erro: { status: 418, code: 'HTTP_418', message: 'Confira os dados e tente de novo.' } }],
    ['503 leva a mensagem do 500', `MarluneApi.get('/api/a')`, { status: 503, body: null },
      { erro: { status: 503, code: 'HTTP_503', message: 'A Marlune teve um problema. Tente de novo em instantes.' } }],
    ['401 encerra a sessão', `MarluneApi.get('/api/me')`, { status: 401, body: { success: false, error: { code: 'AUTH_REQUIRED' } } },
      { erro: { status: 401, code: 'AUTH_REQUIRED', message: 'Sua sessão terminou. Entre de novo.' }, eventos: [['sessao-encerrada', 'AUTH_REQUIRED']] }],
    ['resposta sem status numérico', `MarluneApi.post('/api/a', {})`, { status: '200', body: { success: true } },
      { erro: { status: 0, code: 'SEM_CONEXAO', message: 'Não foi possível falar com a Marlune. Confira a conexão e tente de novo.' } }],
    ['registro nativo', `MarluneApi.post('/api/a', {})`, () => rejeitar({ status: 0, code: 'ROTA_NEGADA', message: 'Caminho de API não permitido' }),
      { erro: { status: 0, code: 'ROTA_NEGADA', message: 'Caminho de API não permitido', requestId: null } }],
    ['registro nativo só com código', `MarluneApi.get('/api/a')`, () => rejeitar({ code: 'TEMPO_ESGOTADO' }),
      { erro: { status: 0, code: 'TEMPO_ESGOTADO', message: 'Não foi possível falar com a Marlune. Confira a conexão e tente de novo.' } }],
    ['texto do shell', `MarluneApi.get('/api/a')`, () => rejeitar('Comando não permitido'),
      { erro: { status: 0, code: 'IPC', message: 'Comando não permitido' } }],
    ['texto vazio do shell', `MarluneApi.get('/api/a')`, () => rejeitar(''),
      { erro: { status: 0, code: 'IPC', message: 'Não foi possível falar com a Marlune. Confira a conexão e tente de novo.' } }],
    ['rejeição sem forma', `MarluneApi.get('/api/a')`, () => rejeitar(42),
      { erro: { status: 0, code: 'IPC' } }],
  ];
  for (const [nome, chamada, resposta, esperado] of casos) {
    const r = await rodar(chamada, resposta);
    if ('valor' in esperado) assert.deepEqual(r.valor, esperado.valor, nome);
    if (esperado.erro) {
      assert.ok(r.erro, `${nome}: devia rejeitar`);
      assert.equal(r.erro.name, 'MarluneErro', nome);
      assert.ok(r.erro.instancia, `${nome}: é um MarluneApi.Erro`);
      for (const [k, v] of Object.entries(esperado.erro)) assert.deepEqual(r.erro[k], v, `${nome}: ${k}`);
    }
    assert.deepEqual(r.eventos, esperado.eventos || [], `${nome}: eventos`);
  }
});

test('comandos de sessão, informações e links', async () => {
  pagina.respostas.auth_status = { logado: false, pessoa: null, me: null, aviso: null };
  pagina.respostas.auth_verificar = (a) => ({ nome: a.email });
  pagina.respostas.abrir_link = null;
  pagina.chamadas.length = 0;
  const r = await pagina.evaluate(async () => [
    await MarluneApi.auth.status(),
    await MarluneApi.auth.verificar('a@b.c', '123456'),
    await MarluneApi.abrirLink('https://x.example/'),
    await MarluneApi.appInfo().catch((e) => e.code),
  ]);
  assert.deepEqual(r, [{ logado: false, pessoa: null, me: null, aviso: null }, { nome: 'a@b.c' }, null, 'IPC']);
  assert.deepEqual(pagina.chamadas, [
    { comando: 'auth_status', args: {} },
    { comando: 'auth_verificar', args: { email: 'a@b.c', codigo: '123456' } },
    { comando: 'abrir_link', args: { url: 'https://x.example/' } },
    { comando: 'app_info', args: {} },
  ]);
});

test('Erro: padrões na construção', async () => {
  const r = await pagina.evaluate(() => {
    const E = MarluneApi.Erro;
    const f = (e) => [e.status, e.code, e.message, e.requestId];
    return [f(new E()), f(new E('500')), f(new E(502)), f(new E(404, 'X', '', 'r1')), MarluneApi.mensagem({ status: 429 })];
  });
  assert.deepEqual(r, [
    [0, 'SEM_CONEXAO', 'Não foi possível falar com a Marlune. Confira a conexão e tente de novo.', null],
    [0, 'SEM_CONEXAO', 'Não foi possível falar com a Marlune. Confira a conexão e tente de novo.', null],
    [502, 'HTTP_502', 'A Marlune teve um problema. Tente de novo em instantes.', null],
    [404, 'X', 'Não encontramos o que você procurou.', 'r1'],
    'Muitas tentativas. Espere um pouco e tente de novo.',
  ]);
});

test('eventos: ouvinte que falha não impede os outros; on devolve quem tira; off tira todos', async () => {
  const r = await pagina.evaluate(() => {
    const vistos = [];
    const a = () => vistos.push('a');
    const tiraB = MarluneApi.on('x', () => { vistos.push('b'); tiraB(); throw new Error('falhou'); });
    MarluneApi.on('x', a);
    MarluneApi.on('x', a);
    MarluneApi.on('x', (d) => vistos.push('c' + d));
    MarluneApi._emitir('x', 1);
    MarluneApi.off('x', a);
    MarluneApi._emitir('x', 2);
    return vistos;
  });
  assert.deepEqual(r, ['b', 'a', 'a', 'c1', 'c2']);
});

test('substituir o invoke; página fora do aplicativo não tem ponte', async () => {
  const r = await pagina.evaluate(async () => {
    MarluneApi._definirInvoke(() => { throw new Error('síncrono'); });
    const sincrono = await MarluneApi.appInfo().then(() => 'resolveu', (e) => [e.code, e.message]);
    MarluneApi._definirInvoke((c, a) => Promise.resolve({ status: 200, body: { success: true, data: [c, a.method] } }));
    const trocado = await MarluneApi.get('/api/t');
    MarluneApi._definirInvoke(null);
    return { sincrono, trocado };
  });
  // Uma exceção síncrona tem message: vira erro de status 0 com esse texto.
  assert.deepEqual(r.sincrono, ['SEM_CONEXAO', 'síncrono']);
  assert.deepEqual(r.trocado, ['api_request', 'GET']);

  const fora = await nav.abrir('/__teste/kit.html', { ponte: false });
  const e = await fora.evaluate(() => MarluneApi.get('/api/a').catch((x) => [x.status, x.code, x.message]));
  assert.deepEqual(e, [0, 'SEM_PONTE', 'Abra a Marlune pelo aplicativo.']);
});

test('o ouvinte de "escrita" roda antes da continuação de quem chamou', async () => {
  pagina.respostas.api_request = { status: 201, body: { success: true, data: 'novo' } };
  const ordem = await pagina.evaluate(async () => {
    const ordem = [];
    const tira = MarluneApi.on('escrita', () => ordem.push('invalidar'));
    await MarluneApi.post('/api/pedidos', { t: 1 }).then((d) => ordem.push('recarregar ' + d));
    tira();
    return ordem;
  });
  assert.deepEqual(ordem, ['invalidar', 'recarregar novo']);
});
