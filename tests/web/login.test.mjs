// Fluxo de sessão e tela de entrada: etapas, textos de erro, 401 no meio do trabalho, saída e "Ver como".
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { abrirNavegador, esperarAte, rejeitar, adiada } from './apoio/navegador.mjs';
import { abrirApp, registrarTela, pedidosApi, servico, ME, CONTADORES, falha } from './apoio-nucleo.mjs';

let nav;
before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

const MSG_SESSAO = 'Sua sessão terminou. Entre de novo.';

function paginaDeEntrada(opcoes = {}) {
  return nav.abrir('/index.html' + (opcoes.hash || ''), {
    respostas: {
      app_info: { debug: opcoes.debug !== false, vandro: 'https://vandro.example', api: 'https://api.example' },
      auth_status: opcoes.status || { logado: false },
      api_request: servico({ 'GET /api/me': ME.solicitante, 'GET /api/nav/contadores': CONTADORES, ...(opcoes.rotas || {}) }),
      ...(opcoes.respostas || {}),
    },
  });
}
const comandos = (p, nome) => p.chamadas.filter((c) => c.comando === nome).map((c) => c.args);

test('textos de erro por status e etapa', async () => {
  const p = await paginaDeEntrada();
  await esperarAte(p, () => Marlune.state.fase === 'login');
  const casos = [
    [null, 'email', 'Não foi possível falar com a Marlune. Confira a conexão e tente de novo.'],
    [{ status: 0, message: 'Sem rede aqui.' }, 'email', 'Sem rede aqui.'],
    [{ status: 400 }, 'codigo', 'O código tem 6 números.'],
    [{ status: 400 }, 'email', 'Digite um e-mail válido.'],
    [{ status: 401 }, 'codigo', 'Código inválido ou vencido. Confira os números ou peça um novo.'],
    [{ status: 404 }, 'dev', 'Essa pessoa não existe no banco local (rode marlune-servico --resetar).'],
    [{ status: 404, message: 'Sumiu.' }, 'email', 'Sumiu.'],
    [{ status: 429 }, 'email', 'Muitas tentativas. Espere alguns minutos e tente de novo.'],
    [{ status: 503 }, 'codigo', 'A Marlune teve um problema agora. Tente de novo em instantes.'],
    [{ status: 418 }, 'email', 'Não deu certo. Tente de novo.'],
  ];
  const r = await p.evaluate((cs) => cs.map(([e, etapa]) => Marlune.views.login.mensagemErro(e, etapa)), casos);
  casos.forEach(([e, etapa, esperado], i) => assert.equal(r[i], esperado, JSON.stringify([e, etapa])));
});

test('entrada por código: e-mail, código limpo e enviado no sexto dígito, erro e nova tentativa', async () => {
  let verificacoes = 0;
  const p = await paginaDeEntrada({
    respostas: {
      auth_solicitar_codigo: (a) => ({ email: 'l***@empresa.example' }),
      auth_verificar: () => (++verificacoes === 1 ? rejeitar({ status: 401, code: 'CODIGO_INVALIDO', message: 'x' }) : ME.solicitante.pessoa),
    },
  });
  await esperarAte(p, () => !!document.getElementById('loginEmail'));
  assert.equal(await p.evaluate(() => document.activeElement.id), 'loginEmail');
  assert.equal(await p.getAttribute('#app', 'inert'), '');

  await p.fill('#loginEmail', 'lia@empresa');
  await p.keyboard.press('Enter');
  await esperarAte(p, () => !!document.getElementById('loginErro'));
  assert.equal(await p.textContent('#loginErro'), 'Digite um e-mail válido.');
  assert.deepEqual(comandos(p, 'auth_solicitar_codigo'), []);
  // Digitar tira o erro sem redesenhar: o campo continua o mesmo elemento, com o foco.
  await p.evaluate(() => { window.__campo = document.getElementById('loginEmail'); });
  await p.keyboard.type('.example');
  assert.deepEqual(await p.evaluate(() => [!!document.getElementById('loginErro'), window.__campo === document.getElementById('loginEmail'),
    document.activeElement.id, document.getElementById('loginEmail').hasAttribute('aria-invalid')]), [false, true, 'loginEmail', false]);

  await p.fill('#loginEmail', '  lia.moreira@empresa.example ');
  await p.click('button[type="submit"]');
  await esperarAte(p, () => !!document.getElementById('loginCodigo'));
  assert.deepEqual(comandos(p, 'auth_solicitar_codigo'), [{ email: 'lia.moreira@empresa.example' }]);
  assert.match(await p.locator('#login').innerText(), /Enviamos um código de 6 dígitos para l\*\*\*@empresa\.example/);

  // Colado de uma vez, com espaço e hífen.
  await p.focus('#loginCodigo');
  await p.keyboard.insertText('12 34-56');
  await esperarAte(p, () => document.getElementById('loginErro')?.textContent === 'Código inválido ou vencido. Confira os números ou peça um novo.');
  assert.deepEqual(comandos(p, 'auth_verificar'), [{ email: 'lia.moreira@empresa.example', codigo: '123456' }]);
  assert.equal(await p.inputValue('#loginCodigo'), '');

  await p.focus('#loginCodigo');
  await p.keyboard.type('6543217');
  await esperarAte(p, () => Marlune.state.fase === 'app');
  assert.equal(comandos(p, 'auth_verificar')[1].codigo, '654321');
  assert.ok(pedidosApi(p).includes('GET /api/me?incluir=contadores%2Cinicio%2Cpainel'));
  assert.equal(await p.getAttribute('#app', 'inert'), null);
  assert.equal(await p.isHidden('#login'), true);
});

test('Voltar, Reenviar e código curto', async () => {
  const p = await paginaDeEntrada({ respostas: { auth_solicitar_codigo: { email: 'm***@x.example' } } });
  await esperarAte(p, () => !!document.getElementById('loginEmail'));
  await p.fill('#loginEmail', 'maria@x.example');
  await p.keyboard.press('Enter');
  await esperarAte(p, () => !!document.getElementById('loginCodigo'));
  await p.fill('#loginCodigo', '123');
  await p.keyboard.press('Enter');
  await esperarAte(p, () => document.getElementById('loginErro')?.textContent === 'O código tem 6 números.');
  assert.deepEqual(comandos(p, 'auth_verificar'), []);
  await p.click('[data-act="login-reenviar"]');
  await esperarAte(p, () => /Enviamos outro código para m\*\*\*@x\.example/.test(document.getElementById('toastRegion').textContent));
  assert.equal(comandos(p, 'auth_solicitar_codigo').length, 2);
  await p.click('[data-act="login-voltar"]');
  await esperarAte(p, () => !!document.getElementById('loginEmail'));
  assert.equal(await p.inputValue('#loginEmail'), 'maria@x.example');
});

test('401 no meio do trabalho volta à entrada com aviso, e-mail e endereço guardados', async () => {
  const p = await paginaDeEntrada({
    hash: '#/meus?aba=todos',
    respostas: { auth_solicitar_codigo: { email: 'l***@empresa.example' }, auth_dev_entrar: null },
    rotas: { 'GET /api/pedidos/meus': () => ({ bruto: true, ...falha(401, 'AUTH_REQUIRED') }) },
  });
  await esperarAte(p, () => !!document.getElementById('loginEmail'));
  await p.fill('#loginEmail', 'lia.moreira@empresa.example');
  await p.keyboard.press('Enter');
  await esperarAte(p, () => !!document.getElementById('loginCodigo'));
  const motivos = [];
  await p.exposeFunction('__motivo', (m) => motivos.push(m));
  await p.evaluate(() => Marlune.aoTrocarSessao((m) => window.__motivo(m)));
  await registrarTela(p, 'meus', `{ carregar() { return MarluneApi.get('/api/pedidos/meus'); }, render() { return 'x'; } }`);
  await p.click('[data-act="login-dev"][data-email="lia.moreira@empresa.example"]');
  await esperarAte(p, () => Marlune.state.fase === 'login' && Marlune.state.login.aviso !== null);
  assert.equal(await p.textContent('.login-aviso'), MSG_SESSAO);
  assert.equal(await p.inputValue('#loginEmail'), 'lia.moreira@empresa.example');
  assert.equal(await p.evaluate(() => location.hash), '#/meus?aba=todos');
  assert.equal(await p.textContent('#toastRegion'), '');
  assert.equal(await p.evaluate(() => document.getElementById('view').innerHTML), '');
  assert.deepEqual(motivos, ['login']);

  // Entrando de novo, a pessoa volta à mesma rota.
  p.respostas.api_request = servico({ 'GET /api/me': ME.solicitante, 'GET /api/nav/contadores': CONTADORES, 'GET /api/pedidos/meus': { itens: [] } });
  await p.click('[data-act="login-dev"][data-email="lia.moreira@empresa.example"]');
  await esperarAte(p, () => Marlune.state.fase === 'app' && Marlune.state.rota.nome === 'meus');
  assert.deepEqual(await p.evaluate(() => Marlune.state.rota.params), { aba: 'todos' });
});

test('sessão guardada: entra sem /api/me, semeia o Início e não pede contadores; sair volta à entrada', async () => {
  // A sessão só responde depois que a tela do Início (com semear) existe.
  const porta = adiada();
  const p = await nav.abrir('/index.html', {
    respostas: {
      app_info: { debug: true },
      auth_status: async () => {
        await porta.promessa;
        return { logado: true, pessoa: ME.atendente.pessoa, me: { ...ME.atendente, contadores: CONTADORES, inicio: { saudacao: 'Bom dia' } } };
      },
      auth_sair: () => rejeitar({ status: 0, code: 'COFRE', message: 'x' }),
      api_request: servico({ 'GET /api/inicio': { saudacao: 'da rede' } }),
    },
    esperar: false,
  });
  await p.evaluate(() => new Promise((ok) => { // As telas do próprio programa carregam depois do núcleo: registrar antes delas seria sobrescrito.
    const t = () => (window.Marlune && document.readyState !== 'loading' ? ok() : setTimeout(t, 1)); t(); }));
  await registrarTela(p, 'inicio', `{ semear: (x) => ({ saudacao: x.inicio.saudacao }), carregar: () => MarluneApi.get('/api/inicio'),
    render: (d) => '<p id="ini">' + d.saudacao + '</p>' }`);
  porta.resolver();
  await esperarAte(p, () => document.getElementById('ini')?.textContent === 'Bom dia');
  await p.waitForTimeout(700);
  assert.deepEqual(pedidosApi(p).filter((x) => /\/api\/(me|inicio|nav\/contadores)/.test(x)), []);
  assert.equal(await p.textContent('#wsSub'), 'Tecnologia · atende');

  await p.click('#wsTrigger');
  await p.click('[data-sair]');
  await esperarAte(p, () => Marlune.state.fase === 'login');
  assert.match(await p.textContent('#toastRegion'), /Você saiu da Marlune\./);
  assert.equal(await p.locator('.login-aviso').count(), 0);
  assert.equal(await p.evaluate(() => Marlune.state.me), null);
});

test('"Ver como" troca a pessoa, vai ao Início e avisa', async () => {
  const p = await abrirApp(nav, {
    me: ME.admin, hash: '#/fila',
    respostas: { auth_dev_entrar: null },
    rotas: { 'GET /api/me': ME.solicitante },
  });
  await p.click('#avatarBtn');
  await p.click('[data-persona="lia.moreira@empresa.example"]');
  await esperarAte(p, () => Marlune.state.me?.pessoa?.id === 1);
  assert.deepEqual(p.chamadas.filter((c) => c.comando === 'auth_dev_entrar').map((c) => c.args), [{ email: 'lia.moreira@empresa.example' }]);
  assert.equal(await p.evaluate(() => [location.hash, Marlune.state.rota.nome].join(' ')), '#/inicio inicio');
  assert.match(await p.textContent('#toastRegion'), /Vendo como Lia Moreira · Financeiro/);
  assert.deepEqual(await p.evaluate(() => [...document.querySelectorAll('#nav [data-go]')].map((b) => b.dataset.go)), ['inicio', 'novo', 'meus']);

  p.respostas.auth_dev_entrar = () => rejeitar({ status: 404, code: 'NOT_FOUND', message: 'Indisponível' });
  await p.evaluate(() => Marlune.verComo('ninguem@empresa.example'));
  assert.match(await p.textContent('#toastRegion'), /Indisponível/);
  assert.equal(await p.evaluate(() => Marlune.state.me.pessoa.id), 1);
});

test('sessão que termina: outra pessoa entra no Início; a mesma volta ao endereço em que estava', async () => {
  const CASOS = [
    // [como a sessão termina, quem entra depois, endereço esperado]
    ['sair', ME.solicitante, '#/inicio'],
    ['sair', ME.admin, '#/p/PED-1068'],
    ['401', ME.atendente, '#/inicio'],
    ['401', ME.admin, '#/p/PED-1068'],
    // Mesma pessoa sem id na resposta: vale o e-mail, sem diferença de caixa.
    ['sair', { ...ME.admin, pessoa: { ...ME.admin.pessoa, id: undefined, email: 'Tereza.Lima@empresa.example' } }, '#/p/PED-1068', true],
  ];
  for (const [fim, quem, esperado, semId] of CASOS) {
    const admin = semId ? { ...ME.admin, pessoa: { ...ME.admin.pessoa, id: undefined } } : ME.admin;
    // Com o 401 a aplicação passa pela fase 'app' e volta à entrada na hora: esperar por ela seria uma corrida.
    const p = await abrirApp(nav, {
      me: admin, hash: '#/p/PED-1068', esperarFase: fim === 'sair',
      respostas: { auth_dev_entrar: null },
      rotas: {
        'GET /api/pedidos/PED-1068': () => (fim === '401' ? { bruto: true, ...falha(401, 'AUTH_REQUIRED') } : { bruto: true, ...falha(404, 'NOT_FOUND', 'x') }),
      },
    });
    if (fim === 'sair') await p.evaluate(() => Marlune.sair());
    await esperarAte(p, () => Marlune.state.fase === 'login' && !!document.querySelector('[data-act="login-dev"]'));
    assert.equal(await p.evaluate(() => location.hash), '#/p/PED-1068', 'a entrada não mexe no endereço');
    p.respostas.api_request = servico({ 'GET /api/me': quem, 'GET /api/nav/contadores': CONTADORES });
    await p.click('[data-act="login-dev"][data-email="tereza.lima@empresa.example"]');
    await esperarAte(p, () => Marlune.state.fase === 'app');
    const r = await p.evaluate(() => [location.hash, Marlune.state.rota.nome]);
    assert.deepEqual(r, [esperado, esperado === '#/inicio' ? 'inicio' : 'pedido'], `${fim} → ${quem.pessoa.nome}${semId ? ' (sem id)' : ''}`);
    await p.contexto.close();
  }
});

test('partida que falha mostra o erro e "Tentar de novo" procura a sessão outra vez; sem depuração não há "Entrar como"', async () => {
  let tentativas = 0;
  const p = await paginaDeEntrada({
    debug: false,
    status: () => (++tentativas === 1 ? rejeitar({ status: 0, code: 'SEM_CONEXAO', message: 'Sem conexão com a Marlune.' }) : { logado: false }),
  });
  await esperarAte(p, () => Marlune.state.fase === 'erro');
  assert.match(await p.locator('#login').innerText(), /Não deu para carregar[\s\S]*Sem conexão com a Marlune\./);
  await p.click('#login [data-recarregar]');
  await esperarAte(p, () => Marlune.state.fase === 'login');
  assert.equal(await p.locator('[data-act="login-dev"]').count(), 0);
  assert.doesNotMatch(await p.locator('#login').innerText(), /Entrar como/);

  // Pessoa recusada na entrada (401 em /api/me): tela de entrada com o aviso.
  const q = await paginaDeEntrada({ status: { logado: true }, rotas: { 'GET /api/me': () => ({ bruto: true, ...falha(401, 'AUTH_REQUIRED') }) } });
  await esperarAte(q, () => Marlune.state.fase === 'login');
  assert.equal(await q.textContent('.login-aviso'), MSG_SESSAO);
});
