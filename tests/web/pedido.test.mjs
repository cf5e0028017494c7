// Página do pedido: o que cada pessoa vê, rascunho, envio, diálogos com o
// corpo de cada comando e a falha, valor atual escolhido de novo, hoje/amanhã
// em outro fuso, escape, pedido que não existe e axe nos dois temas.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { abrirNavegador, esperarAte, adiada } from './apoio/navegador.mjs';
import { RAIZ } from './apoio/servidor.mjs';
import { abrirApp, servico, pedidosApi, falha, ME, CONTADORES } from './apoio-nucleo.mjs';
import { pedido, LIA, BRUNA, OTAVIO, MANUTENCAO, FACILITIES, SUPORTE } from './apoio-pedido.mjs';

let nav;
const paginas = {};
// Rotas do serviço falso, lidas a cada chamada: os testes trocam respostas no meio.
const rotas = { 'GET /api/nav/contadores': CONTADORES };

before(async () => { nav = await abrirNavegador(); });
after(() => nav?.fechar());

async function paginaDe(papel, opcoes = {}) {
  const chave = papel + JSON.stringify(opcoes);
  if (paginas[chave]) return paginas[chave];
  const p = await abrirApp(nav, { me: ME[papel], ...opcoes });
  // Rotas vivas: o proxy consulta `rotas` na hora de cada chamada.
  p.respostas.api_request = servico(new Proxy({}, { get: (_, k) => rotas[k] ?? (k === 'GET /api/me' ? ME[papel] : undefined) }));
  paginas[chave] = p;
  return p;
}

async function abrirPedido(pg, numero) {
  await pg.evaluate((n) => { MarluneUI.fecharCamada(); document.getElementById('toastRegion').innerHTML = ''; Marlune.ir('pedido', { numero: n }); }, numero);
  await esperarAte(pg, (n) => !!document.querySelector(`#view .ped[data-pedido="${n}"]`), numero);
}

const escritas = (pg) => pg.chamadas.filter((c) => c.comando === 'api_request' && c.args.method === 'POST').map((c) => [c.args.path, c.args.body]);
const limpar = (pg) => { pg.chamadas.length = 0; };
// O que toca este pedido (ou a recarga depois de uma escrita): a pré-carga do menu
// pode ler outras telas a qualquer hora e não conta aqui.
const doPedido = (pg, n) => pedidosApi(pg).filter((x) => x.includes(`/api/pedidos/${n}`) || x.startsWith('GET /api/nav/contadores'));
const toast = (pg) => pg.evaluate(() => {
  const t = document.querySelector('#toastRegion .toast');
  return t && [t.querySelector('.toast-msg').textContent, t.querySelector('.toast-icone').classList[1], t.querySelector('[data-open]')?.dataset.open || null];
});
const esperarToast = (pg) => esperarAte(pg, () => !!document.querySelector('#toastRegion .toast'));

// Resumo do que a página mostra, para comparar com a tabela de casos.
function resumo() {
  const v = document.querySelector('#view .ped');
  const q = (s) => v.querySelector(s);
  const t = (el) => (el ? el.textContent.replace(/\s+/g, ' ').trim() : null);
  const semAvatar = (el) => { const c = el.cloneNode(true); c.querySelectorAll('.avatar').forEach((a) => a.remove()); return t(c); };
  return {
    visao: v.dataset.visao,
    lado: t(q('#pedLadoTit')),
    grupos: [...v.querySelectorAll('.grupo-cmd')].map((g) => [g.dataset.grupo, t(g.querySelector('.lado-tit')) || '',
      [...g.querySelectorAll('[data-act]')].map((b) => b.dataset.act + (b.classList.contains('btn-primario') ? '*' : '')),
      t(g.querySelector('.cmd-nota')) || '']),
    cancelar: !!q('.lado-cancelar [data-act="cancelar"]'),
    aviso: t(q('.ped-aviso')),
    ajuda: t(q('#pedAjuda')),
    placeholder: q('#pedTexto')?.placeholder ?? null,
    enviar: t(q('[data-act="msg"]')),
    nota: !!q('[data-act="nota"]'),
    fim: t(q('.ped-fim')),
    sugerir: !!q('[data-act="sugerir-resposta"]'),
    via: !!q('.ped-via'),
    status: [q('.ped-status').dataset.status, t(q('.ped-status-rotulo')), q('.ped-status').title],
    vandro: !!q('#pedVandroTit'),
    task: t(q('.task-btn')),
    sync: t(q('.sync')),
    props: Object.fromEntries([...v.querySelectorAll('.prop')].map((r) => [r.dataset.prop, semAvatar(r.querySelector('dd'))])),
    rotulos: [...v.querySelectorAll('.prop dt')].map((d) => d.textContent.trim()),
    contexto: t(q('.ped-contexto')),
    taskLink: q('.ped-contexto [data-link]')?.dataset.link ?? null,
    etapas: [...v.querySelectorAll('.etapa')].map((e) => e.textContent.replace(' (feito)', '').trim() + (e.dataset.atual ? ' <' : '') + (e.dataset.feito ? ' ✓' : '')),
    migalha: t(document.querySelector('#topLeading .migalhas li:nth-child(2)')),
    convNota: t(q('.ped-bloco-nota')),
    respostas: [...v.querySelectorAll('.ped-respostas > div')].map((d) => t(d.querySelector('dt')) + ': ' + t(d.querySelector('dd'))),
    conversa: [...v.querySelectorAll('.msg')].map((m) => t(m.querySelector('.msg-nome')) + (m.dataset.interna ? ' [interna]' : '') +
      (m.querySelector('.msg-selo:not(.msg-selo-interna)') ? ' [' + t(m.querySelector('.msg-selo')) + ']' : '')),
  };
}

const INTERNA = { espaco: FACILITIES, caminho: MANUTENCAO };
const VINCULO = {
  code: 'SUP-1201', url: 'https://vandro.local/issue/SUP-1201', time: { key: 'INF' }, labels: [],
  statusSync: 'falhou', statusSyncTexto: 'Falha ao sincronizar · tentando de novo',
};

// [nome, papel, membros do registro, o que a página mostra]
const VISOES = [
  ['time, Vandro, triagem', 'admin', {}, {
    visao: 'equipe', lado: 'Propriedades',
    grupos: [['triagem', 'Triagem', ['aceitar*', 'redirecionar', 'prioridade', 'mesclar', 'pedirinfo', 'recusar'], 'Depois do aceite, a prioridade passa a ser do Vandro.']],
    cancelar: false, aviso: null, sugerir: true, via: true, vandro: true, task: null, sync: 'task ainda não criada',
    status: ['triagem', 'Em triagem', 'O estado vem do tipo do estado da task no Vandro'],
    ajuda: 'Vai para quem pediu e vira comentário na task. Nota interna: só a equipe vê. Comentários no Vandro sem /responder não chegam aqui.',
    placeholder: 'Responder a Lia…', enviar: 'Responder', nota: true, fim: null,
    rotulos: ['Prioridade', 'Responsável', 'Solicitante', 'Caminho', 'Posição', 'Prazo', 'Score'],
    props: { prioridade: 'P3 · Média · pela matriz impacto × urgência', responsavel: 'alguém do time SUP assume', solicitante: 'Lia Moreira · Financeiro',
      caminho: 'Infra › Suporte · time SUP', posicao: 'entra na fila após a triagem', prazo: '8 h úteis · vence em 6,4 h úteis', score: '31' },
    contexto: 'Infra › Suporte · Aberto há 2 h por Lia Moreira', etapas: [], migalha: 'Infra › Suporte',
    convNota: 'o que está aqui também é comentário na task',
    respostas: ['Andar: 3º', 'Quem é afetado: Só eu', 'Trabalho parado?: Tenho um contorno'],
    conversa: ['Lia Moreira', 'Tereza Lima [Tecnologia]', 'Tereza Lima [interna] [Tecnologia]'],
  }],
  ['time, fila interna, na fila, caminho sem time', 'atendente',
    { ...INTERNA, status: 'fila', statusRotulo: 'Na fila', posicao: 2, filaTotal: 5, acoes: ['pedir_info', 'assumir', 'responder', 'nota_interna'] }, {
      grupos: [['console', 'Console', ['pedirinfo'], ''], ['fila', 'Fila interna', ['assumir*'], 'Neste espaço o trabalho acontece aqui na Marlune, sem task no Vandro.']],
      via: false, vandro: false, convNota: null, status: ['fila', 'Na fila', 'O estado vem da fila interna do espaço'],
      ajuda: 'Vai para quem pediu, com aviso por e-mail. Nota interna: só a equipe vê.',
      props: { prioridade: 'P3 · Média · pela matriz impacto × urgência', responsavel: 'alguém do time Facilities › Manutenção assume', solicitante: 'Lia Moreira · Financeiro',
        caminho: 'Facilities › Manutenção', posicao: '2º de 5 na fila', prazo: '8 h úteis · vence em 6,4 h úteis', score: '31' },
    }],
  ['time, fila interna, em atendimento: resolver vira o primário', 'atendente',
    { ...INTERNA, status: 'atendimento', responsavel: BRUNA, acoes: ['pedir_info', 'resolver', 'responder'], posicao: null }, {
      grupos: [['console', 'Console', ['pedirinfo'], ''], ['fila', 'Fila interna', ['resolver*'], 'Neste espaço o trabalho acontece aqui na Marlune, sem task no Vandro.']],
      nota: false, ajuda: 'Vai para quem pediu, com aviso por e-mail.',
      rotulos: ['Prioridade', 'Responsável', 'Solicitante', 'Caminho', 'Prazo', 'Score'],
    }],
  ['time, Vandro, aguardando, com task e datas', 'admin', {
    status: 'aguardando', statusRotulo: 'Aguardando solicitante', vinculo: VINCULO, labels: ['Aguardando solicitante', '', 'urgente'],
    sla: { consumo: 1.2, estourado: true, texto: 'estourou há 1 h úteis', prazos: { resolucaoMin: 385 } },
    acoes: ['redirecionar', 'mesclar', 'pedir_info', 'responder', 'nota_interna'],
    sprint: { nome: 'Sprint 42', inicio: '2026-10-05', fim: '2026-10-16' }, previsao: '2031-02-03',
    solicitantesExtras: [OTAVIO, BRUNA],
  }, {
    grupos: [['console', 'Console', ['redirecionar', 'mesclar', 'pedirinfo'], 'Estado, responsável e prazo mudam no Vandro e chegam aqui por webhook.']],
    aviso: 'Label Aguardando solicitante aplicada na task. Lia Moreira recebeu o aviso por e-mail. Quando responder, a Marlune tira a label e comenta a resposta na task.',
    task: 'SUP-1201 Aguardando solicitante Pedidos · Tecnologia · time INF · labels Aguardando solicitante, urgente',
    sync: 'Falha ao sincronizar · tentando de novo', taskLink: 'https://vandro.example/issue/SUP-1201',
    contexto: 'Infra › Suporte · Vandro SUP-1201 · Aberto há 2 h por Lia Moreira',
    ajuda: 'Vai para quem pediu e vira comentário na task SUP-1201. Nota interna: só a equipe vê. Comentários no Vandro sem /responder não chegam aqui.',
    rotulos: ['Prioridade', 'Responsável', 'Solicitante', 'Acompanham', 'Caminho', 'Prazo', 'Previsão', 'Sprint', 'Score'],
    props: { prioridade: 'P3 · Média · pela matriz impacto × urgência', responsavel: 'ninguém ainda', solicitante: 'Lia Moreira · Financeiro', acompanham: 'Otávio, Bruna',
      caminho: 'Infra › Suporte · time SUP', prazo: '6,4 h úteis · estourou há 1 h úteis', previsao: '03/02 · data prevista no Vandro',
      sprint: 'Sprint 42 · 05/10 a 16/10 · planejado no Vandro', score: '31' },
  }],
  ['time, fila interna, aguardando', 'atendente', { ...INTERNA, status: 'aguardando', acoes: ['responder'] }, {
    aviso: 'Esperando a resposta de quem pediu. Lia Moreira recebeu o aviso por e-mail. Quando responder, o prazo volta a correr.', grupos: [],
  }],
  ['time sem nenhuma ação', 'admin', { acoes: [] }, {
    grupos: [], cancelar: false, sugerir: false, placeholder: null, fim: 'Pedido em triagem. A conversa fica guardada.',
  }],
  ['quem pede, aguardando você', 'solicitante', {
    relacao: 'solicitante', quemPediu: true, status: 'aguardando', statusRotulo: 'Aguardando você', acoes: ['cancelar', 'responder'],
    mensagens: [{ autor: null, corpo: 'Comentário vindo da task', criadoEm: new Date().toISOString(), visibilidade: 'publica' }],
  }, {
    visao: 'solicitante', lado: 'Acompanhamento', grupos: [], cancelar: true, sugerir: false, via: false, vandro: false,
    aviso: 'O time precisa de você. Responda abaixo: o prazo fica pausado até lá e volta a correr quando você enviar.',
    placeholder: 'Escreva para a Tecnologia…', enviar: 'Responder e retomar', nota: false,
    ajuda: 'A Tecnologia recebe na task e você recebe um aviso por e-mail a cada resposta.',
    rotulos: ['Responsável', 'Time', 'Prazo'], props: { responsavel: 'ninguém ainda', caminho: 'Infra › Suporte', prazo: '8 h úteis · vence em 6,4 h úteis' },
    contexto: 'Infra › Suporte · Aberto há 2 h por você', migalha: 'Meus pedidos', convNota: null,
    etapas: ['Enviado ✓', 'Triagem ✓', 'Na fila <', 'Em atendimento', 'Resolvido'],
    conversa: ['Lia Moreira', 'Vandro'],
  }],
  ['quem pede, na triagem: time pela primeira parte do caminho', 'solicitante', { relacao: 'solicitante', quemPediu: true, acoes: ['cancelar', 'responder'] }, {
    props: { responsavel: 'alguém do time Infra assume', caminho: 'Infra › Suporte', posicao: 'entra na fila após a triagem', prazo: '8 h úteis · vence em 6,4 h úteis' },
  }],
  ['quem pede, resolvido, fila interna', 'solicitante', {
    ...INTERNA, relacao: 'solicitante', quemPediu: true, status: 'resolvido', statusRotulo: 'Resolvido', responsavel: BRUNA,
    acoes: ['confirmar', 'reabrir', 'responder'], proximoPasso: 'Confirme se ficou resolvido. Sem resposta, encerra sozinho em 14/10.',
    sla: { consumo: 0.5, estourado: false, texto: 'resolvido no prazo · 50% usado', prazos: { resolucaoMin: 600 } },
  }, {
    grupos: [['confirmacao', 'Confirmação', ['confirmar*', 'reabrir'], '']],
    aviso: 'Resolvido por Bruna Costa. Confirme para encerrar, ou reabra se ainda não resolveu. Sem resposta, encerra sozinho em 14/10.',
    ajuda: 'A Facilities recebe aqui e você recebe um aviso por e-mail a cada resposta.', placeholder: 'Escreva para a Facilities…',
    props: { responsavel: 'Bruna Costa', caminho: 'Facilities › Manutenção', prazo: '10 h úteis' },
  }],
  ['quem pede, resolvido sem reabrir', 'solicitante', { relacao: 'solicitante', quemPediu: true, status: 'resolvido', statusRotulo: 'Resolvido', acoes: ['confirmar'], proximoPasso: 'Confirme.' }, {
    grupos: [['confirmacao', 'Confirmação', ['confirmar*'], '']], aviso: 'Resolvido. Confirme para encerrar.', fim: 'Pedido resolvido. A conversa fica guardada.',
  }],
  ['quem pede, encerrado: só o link de reabrir', 'solicitante', { relacao: 'solicitante', quemPediu: true, status: 'encerrado', statusRotulo: 'Encerrado', acoes: ['reabrir'] }, {
    grupos: [['reabrir', '', ['reabrir'], '']], fim: 'Pedido encerrado. A conversa fica guardada.', aviso: null,
  }],
  ['quem pede, cancelado', 'solicitante', { relacao: 'solicitante', quemPediu: true, status: 'cancelado', statusRotulo: 'Cancelado', acoes: [] }, {
    etapas: ['Cancelado <'],
  }],
  ['gestor: acompanhar', 'gestor', { relacao: 'gestor', acoes: ['seguir'], status: 'fila', posicao: 3, filaTotal: null }, {
    grupos: [['acompanhar', 'Acompanhar', ['seguir*'], 'Você recebe os avisos e entra como mais um solicitante: o pedido sobe no score.']],
    contexto: 'Infra › Suporte · Aberto há 2 h por Lia Moreira', migalha: 'Pedidos do setor',
    props: { responsavel: 'alguém do time Infra assume', caminho: 'Infra › Suporte', posicao: '3º', prazo: '8 h úteis · vence em 6,4 h úteis' },
  }],
  ['aprovador que gere o setor', 'gestor', { relacao: 'aprovador', status: 'aprovacao', statusRotulo: 'Em aprovação', acoes: ['aprovar', 'negar'], sla: null }, {
    grupos: [['aprovacao', 'Aprovação', ['aprovar*', 'negar'], '']], migalha: 'Pedidos do setor',
    props: { responsavel: 'ninguém ainda', caminho: 'Infra › Suporte', prazo: 'começa depois da aprovação' },
  }],
  ['aprovador sem setor', 'solicitante', { relacao: 'aprovador', status: 'aprovacao', acoes: ['aprovar', 'negar'] }, { migalha: 'Aprovações' }],
  ['time vê aprovação antes da triagem', 'admin', { status: 'aprovacao', acoes: ['aprovar', 'negar', 'nota_interna'], sla: null }, {
    grupos: [['aprovacao', 'Aprovação', ['aprovar*', 'negar'], '']],
    ajuda: 'Vai para quem pediu e vira comentário na task. Nota interna: só a equipe vê. Comentários no Vandro sem /responder não chegam aqui.',
    nota: true, enviar: null, sync: 'task após a aprovação',
  }],
];

test('o que cada pessoa vê: visão, avisos, ajuda do compositor, propriedades e grupos de comandos', async () => {
  let i = 0;
  for (const [nome, papel, extra, esperado] of VISOES) {
    const numero = `PED-${3000 + i++}`;
    rotas[`GET /api/pedidos/${numero}`] = pedido(numero, extra);
    const pg = await paginaDe(papel);
    await abrirPedido(pg, numero);
    const r = await pg.evaluate(resumo);
    for (const [k, v] of Object.entries(esperado)) assert.deepEqual(r[k], v, `${nome}: ${k}`);
    assert.deepEqual(pg.erros, [], nome);
  }
});

test('rota em qualquer forma e caixa; título com foco só numa abertura nova', async () => {
  rotas['GET /api/pedidos/PED-1043'] = pedido('PED-1043', { relacao: 'solicitante', quemPediu: true, acoes: ['responder'] });
  const pg = await paginaDe('solicitante');
  for (const hash of ['#/p/1043', '#/p/ped-1043', '#/p/PED-1043']) {
    await pg.evaluate(() => Marlune.ir('inicio'));
    await pg.evaluate((h) => { location.hash = h; }, hash);
    await esperarAte(pg, () => !!document.querySelector('#view .ped[data-pedido="PED-1043"]'));
    assert.equal(await pg.evaluate(() => document.activeElement.id), 'pedTitulo', hash);
    assert.equal(await pg.title(), 'PED-1043 · Marlune');
  }
  await pg.click('#pedTexto');
  await pg.evaluate(() => Marlune.recarregar({ forcar: true }));
  await pg.waitForTimeout(150);
  assert.equal(await pg.evaluate(() => document.activeElement.id), 'pedTexto', 'a recarga de fundo não rouba o foco');
});

test('rascunho sobrevive a redesenho, recarga e navegação; a sugestão de resposta vira o rascunho', async () => {
  const n = 'PED-3100';
  rotas[`GET /api/pedidos/${n}`] = pedido(n);
  rotas[`GET /api/pedidos/${n}/resposta-sugerida`] = { texto: 'Oi, Lia! Estou cuidando do seu pedido.' };
  const pg = await paginaDe('admin');
  await abrirPedido(pg, n);
  await pg.fill('#pedTexto', 'primeira linha\nsegunda');
  await pg.evaluate(() => Marlune.recarregar({ forcar: true }));
  await pg.evaluate(() => Marlune.render());
  assert.equal(await pg.inputValue('#pedTexto'), 'primeira linha\nsegunda');
  await pg.evaluate(() => Marlune.ir('inicio'));
  await abrirPedido(pg, n);
  assert.equal(await pg.inputValue('#pedTexto'), 'primeira linha\nsegunda', 'volta depois de navegar');

  await pg.click('[data-act="sugerir-resposta"]');
  await esperarAte(pg, () => document.getElementById('pedTexto').value.startsWith('Oi, Lia'));
  assert.equal(await pg.evaluate(() => document.activeElement.id), 'pedTexto');
  await pg.evaluate(() => Marlune.render());
  assert.equal(await pg.inputValue('#pedTexto'), 'Oi, Lia! Estou cuidando do seu pedido.');

  // Falha da sugestão: aviso de erro e o rascunho fica.
  rotas[`GET /api/pedidos/${n}/resposta-sugerida`] = { bruto: true, ...falha(403, 'PROIBIDO', 'A resposta sugerida é só para o time.') };
  await pg.fill('#pedTexto', 'meu texto');
  await pg.click('[data-act="sugerir-resposta"]');
  await esperarToast(pg);
  assert.deepEqual(await toast(pg), ['A resposta sugerida é só para o time.', 'ph-warning-circle', null]);
  assert.equal(await pg.inputValue('#pedTexto'), 'meu texto');
});

test('enviar: corpo, aviso, rascunho limpo e a página com o estado novo; vazio não envia; um envio por vez; falha mantém o texto', async () => {
  const n = 'PED-3101';
  let estado = pedido(n, { relacao: 'solicitante', quemPediu: true, status: 'aguardando', statusRotulo: 'Aguardando você', acoes: ['responder'] });
  rotas[`GET /api/pedidos/${n}`] = () => estado;
  let porta = null;
  rotas[`POST /api/pedidos/${n}/mensagens`] = async (a) => {
    if (porta) await porta.promessa;
    estado = { ...estado, status: 'fila', statusRotulo: 'Na fila', mensagens: [...estado.mensagens, { autor: LIA, corpo: a.body.corpo, criadoEm: new Date().toISOString(), visibilidade: 'publica' }],
      historico: [...estado.historico, { ator: LIA, texto: 'respondeu; o prazo voltou a correr', criadoEm: new Date().toISOString() }] };
    return { pedido: estado };
  };
  const pg = await paginaDe('solicitante');
  await abrirPedido(pg, n);

  limpar(pg);
  await pg.fill('#pedTexto', '   \n ');
  await pg.evaluate(() => document.getElementById('pedTitulo').focus());
  await pg.click('[data-act="msg"]');
  await pg.waitForTimeout(100);
  assert.deepEqual(escritas(pg), [], 'texto em branco não sai');
  assert.equal(await pg.evaluate(() => document.activeElement.id), 'pedTexto');

  // Falha: a mensagem do serviço no aviso, o texto fica, nada recarrega.
  rotas[`POST /api/pedidos/${n}/mensagens`] = { bruto: true, ...falha(409, 'CONFLITO', 'Não dá para escrever em um pedido cancelado.') };
  await pg.fill('#pedTexto', 'Segue o número: 4471');
  limpar(pg);
  await pg.keyboard.press('Control+Enter');
  await esperarToast(pg);
  assert.deepEqual(await toast(pg), ['Não dá para escrever em um pedido cancelado.', 'ph-warning-circle', null]);
  await pg.waitForTimeout(100);
  assert.deepEqual(doPedido(pg, n), [`POST /api/pedidos/${n}/mensagens`]);
  assert.equal(await pg.inputValue('#pedTexto'), 'Segue o número: 4471');

  rotas[`POST /api/pedidos/${n}/mensagens`] = async (a) => {
    if (porta) await porta.promessa;
    estado = { ...estado, status: 'fila', statusRotulo: 'Na fila', mensagens: [...estado.mensagens, { autor: LIA, corpo: a.body.corpo, criadoEm: new Date().toISOString(), visibilidade: 'publica' }],
      historico: [...estado.historico, { ator: LIA, texto: 'respondeu; o prazo voltou a correr', criadoEm: new Date().toISOString() }] };
    return { pedido: estado };
  };
  porta = adiada();
  limpar(pg);
  await pg.click('[data-act="msg"]');
  await pg.keyboard.press('Control+Enter');
  await pg.click('[data-act="msg"]');
  porta.resolver();
  await esperarToast(pg);
  assert.deepEqual(escritas(pg), [[`/api/pedidos/${n}/mensagens`, { visibilidade: 'publica', corpo: 'Segue o número: 4471' }]], 'um envio só');
  assert.deepEqual(await toast(pg), ['Resposta enviada · prazo voltou a correr', 'ph-paper-plane-right', null]);
  await esperarAte(pg, () => document.querySelector('.ped-status').dataset.status === 'fila');
  const depois = await pg.evaluate(() => ({
    texto: document.getElementById('pedTexto').value,
    ultima: [...document.querySelectorAll('.msg-texto')].pop().textContent,
    hist: [...document.querySelectorAll('.hist-texto')].pop().textContent,
  }));
  assert.deepEqual(depois, { texto: '', ultima: 'Segue o número: 4471', hist: 'Lia Moreira respondeu; o prazo voltou a correr' });
  assert.ok(pedidosApi(pg).includes('GET /api/nav/contadores'), 'contadores recarregados');
  porta = null;
});

test('avisos do envio e nota interna', async () => {
  // [papel, registro, botão, corpo, aviso]
  const CASOS = [
    ['admin', {}, 'nota', 'interna', 'Nota interna registrada'],
    ['admin', { vinculo: VINCULO }, 'nota', 'interna', 'Nota interna registrada · comentada na task SUP-1201'],
    ['admin', {}, 'msg', 'publica', 'Resposta enviada a Lia'],
    ['admin', { vinculo: VINCULO }, 'msg', 'publica', 'Resposta enviada a Lia e comentada na task SUP-1201'],
    ['solicitante', { relacao: 'solicitante', quemPediu: true, ...INTERNA }, 'msg', 'publica', 'Mensagem enviada à Facilities'],
  ];
  let i = 0;
  for (const [papel, extra, botao, vis, aviso] of CASOS) {
    const n = `PED-${3200 + i++}`;
    rotas[`GET /api/pedidos/${n}`] = pedido(n, extra);
    rotas[`POST /api/pedidos/${n}/mensagens`] = {};
    const pg = await paginaDe(papel);
    await abrirPedido(pg, n);
    await pg.fill('#pedTexto', '  oi  ');
    limpar(pg);
    await pg.click(`[data-act="${botao}"]`);
    await esperarToast(pg);
    assert.deepEqual(escritas(pg), [[`/api/pedidos/${n}/mensagens`, { visibilidade: vis, corpo: 'oi' }]], aviso);
    assert.deepEqual(await toast(pg), [aviso, 'ph-paper-plane-right', null]);
  }
});

test('Ctrl+Enter no compositor envia o que `acoes` deixa: a resposta quando pode, senão a nota interna', async () => {
  // [nome, acoes, visibilidade do que sai, aviso]
  const CASOS = [
    ['responder e nota', ['responder', 'nota_interna'], 'publica', 'Resposta enviada a Lia'],
    ['só responder', ['responder'], 'publica', 'Resposta enviada a Lia'],
    ['só nota interna', ['aprovar', 'negar', 'nota_interna'], 'interna', 'Nota interna registrada'],
  ];
  let i = 0;
  for (const [nome, acoes, vis, aviso] of CASOS) {
    const n = `PED-${3250 + i++}`;
    rotas[`GET /api/pedidos/${n}`] = pedido(n, { status: 'aprovacao', acoes });
    rotas[`POST /api/pedidos/${n}/mensagens`] = {};
    const pg = await paginaDe('admin');
    await abrirPedido(pg, n);
    await pg.fill('#pedTexto', 'conferi o patrimônio');
    limpar(pg);
    await pg.keyboard.press('Control+Enter');
    await esperarToast(pg);
    assert.deepEqual(escritas(pg), [[`/api/pedidos/${n}/mensagens`, { visibilidade: vis, corpo: 'conferi o patrimônio' }]], nome);
    assert.deepEqual(await toast(pg), [aviso, 'ph-paper-plane-right', null], nome);
  }
});

const VINCULO_OK = { ...VINCULO, statusSync: 'ok', statusSyncTexto: 'Sincronizado há 2 min' };

test('diálogos: texto, corpo do comando, aviso; na falha o diálogo fica com a mensagem e o texto', async () => {
  const FILAS = { caminhos: [
    { caminho: { ...SUPORTE, ativo: true }, time: { key: 'SUP' }, wip: { ativos: 3, limite: 6 } },
    { caminho: { slug: 'redes', nomeCompleto: 'Infra › Redes', cor: '#9b8cff' }, time: { key: 'NET' }, wip: {} },
    { caminho: { slug: 'velho', nomeCompleto: 'Infra › Velho', ativo: false }, time: { key: null }, wip: {} },
    { caminho: { slug: 'acessos', nomeCompleto: 'Acessos', cor: '#e39a4f' }, time: { key: null }, wip: { ativos: 1 } },
  ] };
  const NIVEIS = { niveis: [
    { nivel: 'P1', rotulo: 'Urgente', base: 40, resolucaoHoras: 4 }, { nivel: 'P2', rotulo: 'Alta', base: 30, resolucaoHoras: 8 },
    { nivel: 'P3', rotulo: 'Média', base: 20, resolucaoHoras: 16.5 },
  ] };
  const LISTA = { itens: [
    { numero: 'PED-9001', titulo: 'Impressora <b>travada</b>', status: 'fila', caminho: SUPORTE, solicitante: { ...OTAVIO } },
    { numero: 'PED-9002', titulo: 'Confidencial', status: 'fila', confidencial: true, caminho: SUPORTE, solicitante: LIA },
    { numero: 'PED-9003', titulo: 'Sem setor', status: 'triagem', caminho: SUPORTE, solicitante: { nome: 'X' } },
  ] };
  rotas['GET /api/filas?espaco=tecnologia'] = FILAS;
  rotas['GET /api/espaco?espaco=tecnologia'] = NIVEIS;
  rotas['GET /api/pedidos?escopo=fila&espaco=tecnologia&ordem=score&pageSize=200'] = LISTA;

  // [nome, papel, registro, botão, diálogo esperado, escolha ou texto, corpo enviado, sufixo, aviso esperado]
  const CASOS = [
    ['redirecionar', 'admin', { vinculo: VINCULO_OK }, 'redirecionar',
      { titulo: 'Redirecionar #', corpo: 'Troca o caminho e move a task de time no Vandro. Quem pediu é avisado.',
        ops: [['suporte', 'Infra › Suporte', 'time SUP · WIP 3/6', true], ['redes', 'Infra › Redes', 'time NET · WIP 0', false], ['acessos', 'Acessos', 'WIP 1', false]] },
      { pick: 'redes' }, { caminho: 'redes' }, '/triagem/redirecionar', ['# → Infra › Redes · task movida para o time NET', 'ph-arrow-bend-up-right', '#']],
    ['redirecionar, fila interna', 'admin', { espaco: { ...FACILITIES, slug: 'tecnologia' } }, 'redirecionar',
      { corpo: 'Troca o caminho do pedido. Quem pediu é avisado.' },
      { pick: 'redes' }, { caminho: 'redes' }, '/triagem/redirecionar', ['# → Infra › Redes', 'ph-arrow-bend-up-right', '#']],
    ['prioridade', 'admin', {}, 'prioridade',
      { titulo: 'Prioridade de entrada', corpo: 'Vale até o aceite; depois a prioridade passa a ser do Vandro. O ajuste fica no histórico.',
        ops: [['P1', 'P1 · Urgente', 'base 40 · solução em 4 h úteis', false], ['P2', 'P2 · Alta', 'base 30 · solução em 8 h úteis', false], ['P3', 'P3 · Média', 'base 20 · solução em 16,5 h úteis', true]] },
      { pick: 'P1' }, { nivel: 'P1' }, '/triagem/prioridade', ['# agora é P1 · Urgente', 'ph-flag', '#']],
    ['mesclar', 'admin', { score: { total: 10, config: { bonusSolicitante: 7.5 } } }, 'mesclar',
      { titulo: 'Mesclar # em…', corpo: 'O pedido vira duplicata do escolhido: mesma task, +7,5 no score por solicitante e os dois recebem as mesmas atualizações.',
        ops: [['PED-9001', 'PED-9001 · Impressora <b>travada</b>', 'Infra › Suporte · Operações', false], ['PED-9003', 'PED-9003 · Sem setor', 'Infra › Suporte · sem setor', false]] },
      { pick: 'PED-9001' }, { alvo: 'PED-9001' }, '/triagem/mesclar', ['# mesclado em PED-9001 · score de PED-9001 subiu para 43', 'ph-arrows-merge', 'PED-9001'],
      { alvo: { numero: 'PED-9001', score: 42.6 } }],
    ['pedir informação', 'admin', {}, 'pedirinfo',
      { titulo: 'Pedir informação a Lia', corpo: 'Aplica a label Aguardando solicitante na task, pausa o SLA e avisa por e-mail. Quando a pessoa responder, a label sai e o prazo volta.',
        rotulo: 'O que você precisa saber?', placeholder: 'Ex.: qual o número de um pedido que deu erro e o horário?', ok: 'Enviar e pausar o prazo' },
      { texto: '  Qual o patrimônio?  ' }, { texto: 'Qual o patrimônio?' }, '/triagem/pedir-info', ['Pergunta enviada a Lia Moreira · SLA pausado', 'ph-eye', '#']],
    ['pedir informação, fila interna', 'atendente', INTERNA, 'pedirinfo',
      { corpo: 'Pausa o SLA e avisa por e-mail. Quando a pessoa responder, o prazo volta.' },
      { texto: 'x' }, { texto: 'x' }, '/triagem/pedir-info', ['Pergunta enviada a Lia Moreira · SLA pausado', 'ph-eye', '#']],
    ['recusar com task', 'admin', { vinculo: VINCULO_OK }, 'recusar',
      { titulo: 'Recusar #?', perigo: true, corpo: 'Cancela o pedido e a task no Vandro. Lia Moreira recebe o motivo. Use para o que não é da Tecnologia ou já foi resolvido.',
        rotulo: 'Motivo', placeholder: 'Ex.: isso é com o Facilities; abra pelo espaço deles.', ok: 'Recusar pedido' },
      { texto: 'É com Facilities' }, { motivo: 'É com Facilities' }, '/triagem/recusar', ['# recusado · task cancelada no Vandro', 'ph-x-circle', null]],
    ['recusar sem task', 'admin', {}, 'recusar', { corpo: 'Cancela o pedido. Lia Moreira recebe o motivo. Use para o que não é da Tecnologia ou já foi resolvido.' },
      { texto: 'já resolvido' }, { motivo: 'já resolvido' }, '/triagem/recusar', ['# recusado', 'ph-x-circle', null]],
    ['cancelar com motivo, com task', 'solicitante', { relacao: 'solicitante', quemPediu: true, status: 'fila', acoes: ['cancelar'] }, 'cancelar',
      { titulo: 'Cancelar #?', perigo: true, corpo: 'A task do Vandro vai para Cancelado com o seu motivo e o time é avisado. Você pode abrir outro pedido depois.',
        rotulo: 'Motivo Opcional', placeholder: 'Ex.: resolvi reiniciando; não precisa mais.', ok: 'Cancelar pedido' },
      { texto: 'resolvi' }, { motivo: 'resolvi' }, '/cancelar', ['# cancelado · task movida para Cancelado no Vandro', 'ph-x-circle', null]],
    ['cancelar sem motivo, em aprovação', 'solicitante', { relacao: 'solicitante', quemPediu: true, status: 'aprovacao', acoes: ['cancelar'] }, 'cancelar',
      { corpo: 'O pedido é cancelado com o seu motivo e o time é avisado. Você pode abrir outro pedido depois.' },
      { texto: '   ' }, {}, '/cancelar', ['# cancelado', 'ph-x-circle', null]],
    ['resolver', 'atendente', { ...INTERNA, status: 'atendimento', acoes: ['resolver'] }, 'resolver',
      { titulo: 'Resolver #?', corpo: 'Quem pediu recebe o aviso para confirmar. Sem resposta, o pedido encerra sozinho.',
        rotulo: 'Nota para quem pediu Opcional', placeholder: 'Ex.: troquei o cabo de rede do box 2.', ok: 'Marcar como resolvido' },
      { texto: 'troquei o cabo' }, { nota: 'troquei o cabo' }, '/resolver', ['# resolvido · quem pediu vai confirmar', 'ph-check-circle', null]],
    ['resolver sem nota', 'atendente', { ...INTERNA, status: 'atendimento', acoes: ['resolver'] }, 'resolver', {},
      { texto: '' }, {}, '/resolver', ['# resolvido · quem pediu vai confirmar', 'ph-check-circle', null]],
  ];

  let i = 0;
  for (const [nome, papel, extra, botao, dlg, escolha, corpo, sufixo, aviso, resposta] of CASOS) {
    const n = `PED-${3300 + i++}`;
    const troca = (x) => (typeof x === 'string' ? x.replace(/#/g, n) : x);
    rotas[`GET /api/pedidos/${n}`] = pedido(n, { acoes: [...pedido(n).acoes, 'cancelar', 'resolver'], ...extra });
    const pg = await paginaDe(papel);
    await abrirPedido(pg, n);
    const caminho = `POST /api/pedidos/${n}${sufixo}`;

    // Falha primeiro: mensagem no diálogo, diálogo aberto, texto mantido, página igual.
    rotas[caminho] = { bruto: true, ...falha(403, 'PROIBIDO', 'Você não pode fazer isso neste pedido.') };
    await pg.click(`#view [data-act="${botao}"]`);
    await esperarAte(pg, () => !!document.querySelector('#layer dialog'));
    const visto = await pg.evaluate(() => {
      const d = document.querySelector('#layer dialog');
      const t = (s) => d.querySelector(s)?.textContent.replace(/\s+/g, ' ').trim() ?? null;
      return { titulo: t('h2'), corpo: t('.dlg-corpo'), perigo: d.hasAttribute('data-danger'), rotulo: t('.dlg-label'),
        placeholder: d.querySelector('#dlg-txt')?.placeholder ?? null, ok: t('[data-dlg-ok]'),
        ops: [...d.querySelectorAll('[data-dlg-pick]')].map((o) => [o.dataset.dlgPick, t2(o, '.dlg-op-l'), t2(o, '.dlg-op-d'), o.getAttribute('aria-selected') === 'true']) };
      function t2(o, s) { return o.querySelector(s)?.textContent ?? ''; }
    });
    for (const [k, v] of Object.entries(dlg)) assert.deepEqual(visto[k], Array.isArray(v) ? v : troca(v), `${nome}: ${k}`);
    const pagAntes = await pg.evaluate(() => { window.__marca = document.querySelector('#view .ped'); return location.hash; });
    limpar(pg);
    if (escolha.pick) await pg.click(`#layer [data-dlg-pick="${escolha.pick}"]`);
    else { await pg.fill('#dlg-txt', escolha.texto); await pg.click('#layer [data-dlg-ok]'); }
    await esperarAte(pg, () => !document.querySelector('#layer .dlg-erro')?.hidden);
    const falhou = await pg.evaluate(() => [document.querySelector('#layer dialog')?.open, document.querySelector('#layer .dlg-erro').textContent,
      document.querySelector('#dlg-txt')?.value ?? null, !!document.querySelector('#toastRegion .toast'), window.__marca === document.querySelector('#view .ped'), location.hash]);
    assert.deepEqual(falhou, [true, 'Você não pode fazer isso neste pedido.', escolha.pick ? null : escolha.texto, false, true, pagAntes], `${nome}: falha`);
    assert.deepEqual(escritas(pg), [[`/api/pedidos/${n}${sufixo}`, corpo]], `${nome}: corpo`);

    // Depois dá certo: aviso, recarga.
    rotas[caminho] = resposta || { pedido: {} };
    limpar(pg);
    if (escolha.pick) await pg.click(`#layer [data-dlg-pick="${escolha.pick}"]`);
    else await pg.click('#layer [data-dlg-ok]');
    await esperarAte(pg, () => !document.querySelector('#layer dialog'));
    await esperarToast(pg);
    assert.deepEqual(await toast(pg), aviso.map(troca), `${nome}: aviso`);
    assert.deepEqual(escritas(pg), [[`/api/pedidos/${n}${sufixo}`, corpo]], `${nome}: corpo no sucesso`);
    if (botao === 'mesclar' || botao === 'recusar') {
      await esperarAte(pg, (x) => !location.hash.includes(x), n);
    } else {
      for (let k = 0; k < 100 && !pedidosApi(pg).includes(`GET /api/pedidos/${n}`); k++) await pg.waitForTimeout(20);
      assert.ok(pedidosApi(pg).includes(`GET /api/pedidos/${n}`), `${nome}: recarga`);
    }
  }
});

test('escolher o valor atual de novo fecha sem pedir nada; o texto obrigatório vazio deixa o diálogo aberto', async () => {
  const n = 'PED-3400';
  rotas[`GET /api/pedidos/${n}`] = pedido(n);
  const pg = await paginaDe('admin');
  await abrirPedido(pg, n);
  for (const [botao, atual] of [['redirecionar', 'suporte'], ['prioridade', 'P3']]) {
    await pg.click(`#view [data-act="${botao}"]`);
    await esperarAte(pg, () => !!document.querySelector('#layer [data-dlg-pick]'));
    limpar(pg);
    await pg.click(`#layer [data-dlg-pick="${atual}"]`);
    await esperarAte(pg, () => !document.querySelector('#layer dialog'));
    await pg.waitForTimeout(80);
    assert.deepEqual(escritas(pg), [], botao);
  }
  for (const botao of ['pedirinfo', 'recusar']) {
    await pg.click(`#view [data-act="${botao}"]`);
    await esperarAte(pg, () => !!document.querySelector('#layer #dlg-txt'));
    limpar(pg);
    await pg.fill('#dlg-txt', '   ');
    await pg.click('#layer [data-dlg-ok]');
    await pg.waitForTimeout(80);
    assert.deepEqual([await pg.evaluate(() => [!!document.querySelector('#layer dialog[open]'), document.activeElement.id]), escritas(pg)],
      [[true, 'dlg-txt'], []], botao);
    await pg.keyboard.press('Escape');
  }
  // Leitura que o diálogo precisa falhou: aviso de erro, nenhum diálogo.
  rotas['GET /api/filas?espaco=tecnologia'] = { bruto: true, ...falha(0, 'SEM_CONEXAO', 'Não foi possível falar com a Marlune. Confira a conexão e tente de novo.') };
  await pg.click('#view [data-act="redirecionar"]');
  await esperarToast(pg);
  assert.deepEqual(await toast(pg), ['Não foi possível falar com a Marlune. Confira a conexão e tente de novo.', 'ph-warning-circle', null]);
  assert.equal(await pg.locator('#layer dialog').count(), 0);
});

test('mesclar: lista sem outro pedido não abre diálogo; pelo cartão da IA vai com viaIa e volta; aplicar e descartar', async () => {
  const n = 'PED-3500';
  const IA = {
    sugestaoId: '77', diferencas: { nivel: { de: 'P3', para: 'P2' } }, duplicata: { numero: 'PED-1022', titulo: 'Impressora <i>sem</i> papel', p: 0.81 },
    cartao: { tipo: 'duplicata', eyebrow: 'Possível duplicata', origem: 'modelo local', confianca: 'alta', confiancaRotulo: 'confiança alta',
      texto: '81% de chance de ser o mesmo que PED-1022 · Impressora <i>sem</i> papel. Mesclar soma quem pediu.',
      fatos: [{ rotulo: 'Prioridade', valor: 'P2 · Alta', detalhe: 'hoje: P3' }, { rotulo: 'Caminho', valor: 'Infra › Suporte', detalhe: 'mantém', icone: 'ph-path' }],
      acoes: [{ id: 'aplicar', rotulo: 'Aplicar sugestão', primaria: false }, { id: 'mesclar', rotulo: 'Mesclar em PED-1022', primaria: true, icone: 'ph-arrows-merge', alvo: 'PED-1022' },
        { id: 'descartar', rotulo: 'Descartar' }, { id: 'outra', rotulo: 'Outra' }] },
  };
  const porta = adiada();
  rotas[`GET /api/pedidos/${n}`] = pedido(n, { acoes: [...pedido(n).acoes, 'aplicar_ia'] });
  rotas[`GET /api/pedidos/${n}/ia`] = async () => { await porta.promessa; return IA; };
  rotas['GET /api/pedidos?escopo=fila&espaco=tecnologia&ordem=score&pageSize=200'] = { itens: [{ numero: n }, { numero: 'PED-9', confidencial: true }] };
  const pg = await paginaDe('admin');
  await abrirPedido(pg, n);
  assert.deepEqual(await pg.evaluate(() => { const e = document.querySelector('.ia-espera'); return [e.getAttribute('aria-busy'), e.getAttribute('aria-label')]; }),
    ['true', 'Carregando a sugestão'], 'página desenhada sem esperar a IA');
  porta.resolver();
  await esperarAte(pg, () => !!document.querySelector('#view .ia-cartao:not(.ia-espera)'));
  const cartao = await pg.evaluate(() => {
    const c = document.querySelector('#view .ia-cartao');
    return { negritos: [...c.querySelectorAll('.ia-texto b')].map((b) => b.textContent), semI: !c.querySelector('.ia-texto i'),
      barras: c.querySelector('.ia-fato .bars')?.dataset.nivel, icone: !!c.querySelector('.ia-fato .ph-path'),
      botoes: [...c.querySelectorAll('.ia-acoes button')].map((b) => [b.dataset.act, b.dataset.id, b.dataset.alvo || null]) };
  });
  assert.deepEqual(cartao, { negritos: ['81%', 'PED-1022 · Impressora <i>sem</i> papel'], semI: true, barras: 'P2', icone: true,
    botoes: [['ia-aplicar', n, null], ['ia-mesclar', n, 'PED-1022'], ['ia-descartar', n, null], ['ia-outra', n, null]] });

  limpar(pg);
  await pg.click('#view [data-act="mesclar"]');
  await esperarToast(pg);
  assert.deepEqual(await toast(pg), ['Nenhum outro pedido ativo para mesclar.', 'ph-info', null]);
  assert.equal(await pg.locator('#layer dialog').count(), 0);

  rotas[`POST /api/pedidos/${n}/triagem/aplicar-ia`] = {};
  rotas[`POST /api/pedidos/${n}/ia/descartar`] = {};
  limpar(pg);
  await pg.click('#view [data-act="ia-aplicar"]');
  await esperarAte(pg, () => document.querySelector('#toastRegion .toast-msg')?.textContent.startsWith('Sugestão'));
  assert.deepEqual(await toast(pg), [`Sugestão aplicada em ${n} · registrada no histórico`, 'ph-sparkle', n]);
  await esperarAte(pg, () => !!document.querySelector('#view [data-act="ia-descartar"]'));
  await pg.evaluate(() => { document.getElementById('toastRegion').innerHTML = ''; });
  await pg.click('#view [data-act="ia-descartar"]');
  await pg.click('#view [data-act="ia-outra"]');
  await pg.waitForTimeout(150);
  assert.deepEqual(escritas(pg), [[`/api/pedidos/${n}/triagem/aplicar-ia`, { sugestaoId: '77' }], [`/api/pedidos/${n}/ia/descartar`, { sugestaoId: '77' }]]);
  assert.equal(await toast(pg), null, 'descartar não avisa');

  // Mesclar pelo cartão: viaIa, resposta sem número no score, e a página volta.
  rotas[`POST /api/pedidos/${n}/triagem/mesclar`] = { alvo: { numero: 'PED-1022', score: 'muito' } };
  limpar(pg);
  await esperarAte(pg, () => !!document.querySelector('#view [data-act="ia-mesclar"]'));
  await pg.click('#view [data-act="ia-mesclar"]');
  await esperarToast(pg);
  assert.deepEqual(escritas(pg), [[`/api/pedidos/${n}/triagem/mesclar`, { alvo: 'PED-1022', viaIa: true }]]);
  assert.deepEqual(await toast(pg), [`${n} mesclado em PED-1022`, 'ph-arrows-merge', 'PED-1022']);
  await esperarAte(pg, (x) => !location.hash.includes(x), n);
});

test('comandos de um clique: corpo, aviso e, na falha, só o aviso de erro', async () => {
  // [papel, registro, ação, sufixo, corpo, aviso]
  const CASOS = [
    ['admin', {}, 'aceitar', '/triagem/aceitar', {}, ['# aceito · task movida para o Backlog do time SUP', 'ph-check-circle', '#']],
    ['admin', { caminho: { ...SUPORTE, timeKey: '' } }, 'aceitar', '/triagem/aceitar', {}, ['# aceito · task movida para o Backlog', 'ph-check-circle', '#']],
    ['admin', INTERNA, 'aceitar', '/triagem/aceitar', {}, ['# aceito · entrou na fila', 'ph-check-circle', '#']],
    ['atendente', { ...INTERNA, status: 'fila', acoes: ['assumir'] }, 'assumir', '/assumir', {}, ['Você assumiu # · quem pediu foi avisado', 'ph-user', null]],
    ['solicitante', { relacao: 'solicitante', quemPediu: true, status: 'resolvido', acoes: ['confirmar', 'reabrir'] }, 'confirmar', '/confirmar', {}, ['# encerrado. Obrigado por confirmar.', 'ph-check-circle', null]],
    ['solicitante', { relacao: 'solicitante', quemPediu: true, status: 'resolvido', acoes: ['confirmar', 'reabrir'] }, 'reabrir', '/reabrir', {}, ['# reaberto · voltou para a triagem', 'ph-arrows-clockwise', '#']],
    ['gestor', { relacao: 'gestor', acoes: ['seguir'] }, 'seguir', '/seguir', {}, ['Você acompanha # · +1 solicitante no score', 'ph-arrows-merge', null]],
    ['gestor', { relacao: 'aprovador', status: 'aprovacao', acoes: ['aprovar', 'negar'], espaco: FACILITIES }, 'aprovar', '/aprovacao', { decisao: 'aprovar' }, ['# aprovado', 'ph-arrows-clockwise', '#']],
  ];
  let i = 0;
  for (const [papel, extra, acao, sufixo, corpo, aviso] of CASOS) {
    const n = `PED-${3600 + i++}`;
    const troca = (x) => (typeof x === 'string' ? x.replace(/#/g, n) : x);
    rotas[`GET /api/pedidos/${n}`] = pedido(n, extra);
    const pg = await paginaDe(papel);
    await abrirPedido(pg, n);
    rotas[`POST /api/pedidos/${n}${sufixo}`] = { bruto: true, ...falha(409, 'CONFLITO', 'Não dá para fazer isso agora.') };
    if (await pg.locator('#pedTexto').count()) await pg.fill('#pedTexto', 'rascunho');
    limpar(pg);
    await pg.click(`#view [data-act="${acao}"]`);
    await esperarToast(pg);
    assert.deepEqual(await toast(pg), ['Não dá para fazer isso agora.', 'ph-warning-circle', null], `${acao}: falha`);
    await pg.waitForTimeout(60);
    // Os contadores também se renovam sozinhos de tempos em tempos: aqui só conta o que toca o pedido.
    assert.deepEqual(pedidosApi(pg).filter((x) => x.includes(`/api/pedidos/${n}`)), [`POST /api/pedidos/${n}${sufixo}`], `${acao}: nada recarregou`);
    if (await pg.locator('#pedTexto').count()) assert.equal(await pg.inputValue('#pedTexto'), 'rascunho', `${acao}: o rascunho fica`);

    rotas[`POST /api/pedidos/${n}${sufixo}`] = { pedido: {} };
    await pg.evaluate(() => { document.getElementById('toastRegion').innerHTML = ''; });
    limpar(pg);
    await pg.click(`#view [data-act="${acao}"]`);
    await esperarToast(pg);
    assert.deepEqual(escritas(pg), [[`/api/pedidos/${n}${sufixo}`, corpo]], acao);
    assert.deepEqual(await toast(pg), aviso.map(troca), acao);
  }
});

test('previsão "hoje" e "amanhã" no fuso do serviço, com o navegador em outro fuso', async () => {
  // 02:30 em UTC: em Salvador ainda é dia 7 (23:30); em Tóquio já é dia 8; em Honolulu, 16:30 do dia 7.
  const agora = Date.parse('2026-10-08T02:30:00Z');
  const CASOS = [['2026-10-07', 'hoje'], ['2026-10-08', 'amanhã'], ['2026-10-09', '09/10'], ['2026-10-06', '06/10'], ['8 de outubro', '8 de outubro']];
  for (const fuso of ['Asia/Tokyo', 'Pacific/Honolulu', 'America/Bahia']) {
    const pg = await paginaDe('admin', { fuso });
    await pg.evaluate((t) => { const d = t - Date.now(); const orig = Date.now; Date.now = () => orig() + d; }, agora);
    let i = 0;
    for (const [previsao, esperado] of CASOS) {
      const n = `PED-${3700 + i++}`;
      rotas[`GET /api/pedidos/${n}`] = pedido(n, { previsao, sprint: i === 1 ? { nome: '07/10 a 09/10', inicio: '2026-10-07', fim: '2026-10-09' } : i === 2 ? 'Sprint solta' : { nome: 'S9' } });
      await abrirPedido(pg, n);
      const r = await pg.evaluate(() => [document.querySelector('[data-prop="previsao"] dd span').textContent, document.querySelector('[data-prop="sprint"] dd span').textContent]);
      assert.equal(r[0], esperado, `${fuso} ${previsao}`);
      if (i === 1) assert.equal(r[1], '07/10 a 09/10', 'sprint cujo nome é a própria faixa');
      if (i === 2) assert.equal(r[1], 'Sprint solta');
      if (i === 3) assert.equal(r[1], 'S9');
    }
  }
});

test('texto com marcação sai como texto; registro magro não quebra; pedido que não existe mostra o erro com Voltar', async () => {
  const X = '<img src=x onerror="window.__xss=1">';
  const n = 'PED-3800';
  rotas[`GET /api/pedidos/${n}`] = pedido(n, {
    titulo: `Título ${X}`, descricao: `Descrição ${X}`, tipo: { nome: `Tipo ${X}`, icone: 'x" onmouseover="y' },
    solicitante: { ...LIA, nome: `Lia ${X}`, setor: X, cor: 'red;background:url(x)' }, caminho: { ...SUPORTE, nomeCompleto: `Cam ${X}`, cor: 'javascript:x' },
    mensagens: [{ autor: { nome: `Autor ${X}`, equipe: true }, corpo: `Corpo ${X}`, criadoEm: 'ontem', visibilidade: 'interna' }],
    historico: [{ ator: { nome: X }, trechos: [{ texto: X, negrito: true }], criadoEm: null }],
    campos: [{ rotulo: X, valor: X }], nivelNota: X, proximoPasso: X, labels: [X], vinculo: { ...VINCULO, code: `C${X}`, labels: [{ nome: X }] },
    acoes: ['aplicar_ia', 'responder'],
  });
  rotas[`GET /api/pedidos/${n}/ia`] = { sugestaoId: 1, duplicata: { numero: X, titulo: X }, cartao: { eyebrow: X, texto: `${X} · ${X}`, fatos: [{ rotulo: X, valor: X }], acoes: [{ id: X, rotulo: X, alvo: X }] } };
  const pg = await paginaDe('admin');
  await abrirPedido(pg, n);
  await esperarAte(pg, () => !!document.querySelector('#view .ia-cartao:not(.ia-espera)'));
  const r = await pg.evaluate(() => ({
    imgs: document.querySelectorAll('#view img, #topLeading img').length, xss: window.__xss === 1,
    titulo: document.getElementById('pedTitulo').textContent, msg: document.querySelector('.msg[data-interna] .msg-texto').textContent,
    onmouse: !!document.querySelector('#view [onmouseover]'), migalha: document.querySelector('#topLeading .migalhas').textContent,
  }));
  assert.deepEqual(r, { imgs: 0, xss: false, titulo: `Título ${X}`, msg: `Corpo ${X}`, onmouse: false, migalha: `InícioCam ${X}${n}` });

  // Só o número, e membros de tipo errado: a página aparece.
  const magro = 'PED-3801';
  rotas[`GET /api/pedidos/${magro}`] = { numero: magro, acoes: 'tudo', mensagens: {}, historico: [null, 3], trilha: 'x', campos: null, sla: { prazos: {} }, sprint: 7, solicitantesExtras: [null] };
  const pm = await paginaDe('solicitante');
  await abrirPedido(pm, magro);
  assert.equal(await pm.locator('#view .erro-tela').count(), 0);
  assert.deepEqual(pm.erros, []);

  // Pedido que não existe: o erro da tela e o Voltar na barra de cima.
  await pm.evaluate(() => Marlune.ir('pedido', { numero: 'PED-999999' }));
  await esperarAte(pm, () => !!document.querySelector('#view .erro-tela'));
  const erro = await pm.evaluate(() => [document.querySelector('#view .erro-tela h2').textContent, document.querySelector('#view .erro-tela p').textContent,
    !!document.querySelector('#topLeading [data-back][aria-label="Voltar"]'), document.querySelector('#topLeading [aria-current="page"]').textContent]);
  assert.deepEqual(erro, ['Nada para ver aqui', 'Não encontramos o que você procurou.', true, 'PED-999999']);
});

test('axe na página, nos dois temas, visão do time com o cartão da IA e visão de quem pede', async () => {
  const axe = await fs.readFile(path.join(RAIZ, 'node_modules/axe-core/axe.min.js'), 'utf8');
  const n = 'PED-3900', m = 'PED-3901';
  rotas[`GET /api/pedidos/${n}`] = pedido(n, { acoes: [...pedido(n).acoes, 'aplicar_ia'], vinculo: VINCULO_OK, previsao: '2026-12-01', sprint: 'Sprint 9', solicitantesExtras: [OTAVIO] });
  rotas[`GET /api/pedidos/${n}/ia`] = { sugestaoId: '1', diferencas: { nivel: { para: 'P2' } }, duplicata: null,
    cartao: { tipo: 'classificado', eyebrow: 'Sugestão de triagem', origem: 'modelo local', confianca: 'media', confiancaRotulo: 'confiança média', texto: 'Parece impressora.',
      distribuicao: [{ rotulo: 'Impressora', pct: 72, top: true, icone: 'ph-printer' }, { rotulo: 'Rede', pct: 18 }],
      fatos: [{ rotulo: 'Prioridade', valor: 'P2 · Alta', detalhe: 'hoje: P3' }], ajuda: 'Aplicar muda só o que aparece acima.',
      acoes: [{ id: 'aplicar', rotulo: 'Aplicar sugestão', primaria: true, icone: 'ph-sparkle' }, { id: 'descartar', rotulo: 'Descartar' }] } };
  rotas[`GET /api/pedidos/${m}`] = pedido(m, { relacao: 'solicitante', quemPediu: true, status: 'resolvido', statusRotulo: 'Resolvido', responsavel: BRUNA, acoes: ['confirmar', 'reabrir', 'responder', 'cancelar'] });
  for (const esquema of ['dark', 'light']) {
    for (const [papel, numero] of [['admin', n], ['solicitante', m]]) {
      const pg = await paginaDe(papel, { esquema, movimentoReduzido: true });
      await abrirPedido(pg, numero);
      if (papel === 'admin') await esperarAte(pg, () => !!document.querySelector('#view .ia-cartao:not(.ia-espera)'));
      if (process.env.MARLUNE_CAPTURAS) await pg.screenshot({ path: `${process.env.MARLUNE_CAPTURAS}/pedido-${papel}-${esquema}.png`, fullPage: true });
      await pg.evaluate(axe);
      // Duas posições: as mensagens fora da tela ficam sem leiaute até aparecer, e o contraste só se mede nelas visíveis.
      for (const posicao of ['topo', 'fim']) {
        if (posicao === 'fim') await pg.evaluate(() => { document.getElementById('view').scrollTop = 1e6; });
        const v = await pg.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
        const graves = v.violations.filter((x) => x.impact === 'serious' || x.impact === 'critical')
          .map((x) => `${x.id}: ${x.nodes.map((k) => k.target.join(' ')).join(', ')}`);
        assert.deepEqual(graves, [], `${papel} ${esquema} ${posicao}`);
      }
    }
  }
});
