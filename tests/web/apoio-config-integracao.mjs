// Apoio dos testes de Modelo de decisão, Vandro e Notificações: um pacote no
// formato do serviço, o estado do Vandro, a outbox, os vínculos e as rotas de
// administração (o PATCH de seção mescla fundo, como o serviço).
import { abrirApp, ME } from './apoio-nucleo.mjs';
import { esperarAte } from './apoio/navegador.mjs';

const HORA = 3600e3;
const antes = (ms) => new Date(Date.now() - ms).toISOString();

export function pacote(destino = 'vandro') {
  return {
    espaco: { id: 'e1', nome: 'Tecnologia', slug: 'tecnologia', destino, vandroWorkspaceId: 'ws-tec' },
    setores: [],
    calendario: {},
    tipos: [{ id: 't1', nome: 'Acesso', ativo: true }, { id: 't2', nome: 'Impressora', ativo: true }, { id: 't9', nome: 'Velho', ativo: false }],
    caminhos: [{ id: 'c1', nome: 'Triagem geral', triagemGeral: true }, { id: 'c2', nome: 'Sistemas' }, { id: 'c3', nome: 'Infra', ativo: false }],
    arvore: [],
    regras: [],
    // Como o serviço: dos quatro segredos, só se está guardado e a dica.
    integracao: {
      ia: { configurada: true, dica: '…k3st' },
      chave: { configurada: true, dica: '…a1b2' },
      webhook: { configurado: true, dica: 'vwh_…9f' },
      teams: { configurado: false, dica: null },
    },
    config: {
      ia: {
        modelo: 'kesto', endpoint: 'https://ia.example/v1', perguntas: { tipo: true, caminho: false, parado: true, duplicata: false },
        limiarAuto: 0.85, limiarSugerir: 0.6, limiarDuplicata: 0.7, autoAplicar: true, calibracao: 'semanal',
      },
      vandro: {
        usuarioIntegracaoNome: 'marlune-bot', projetoId: 'P9', projetoNome: 'Pedidos antigos',
        eventos: { created: true, updated: true, deleted: false, comment: true }, reconciliacaoMin: 10, revisaoManualAposHoras: 24,
      },
      notificacoes: {
        canais: { email: true, teams: false, portal: true }, teamsWebhookConfigurado: false, teamsWebhookDica: null,
        matriz: { aberto: { solicitante: true, triador: true }, sla: { gestor: true } },
      },
    },
  };
}

export function status(extra = {}) {
  return {
    chave: { configurada: true, dica: '…a1b2', expiraEm: '2027-03-10T12:00:00Z', vencida: false, diasParaVencer: 20, alerta: true },
    webhook: { configurado: true, dica: 'vwh_…9f', url: 'https://api.example/webhooks/vandro', urlDoEspaco: 'https://api.example/webhooks/vandro/e1' },
    reconciliacao: { ultimaEm: antes(2 * HORA) },
    outbox: { pendentes: 1, enviando: 0, revisaoManual: 2 },
    inbox: { naoProcessados: 1 },
    vinculos: { pendente: 1, conflito: 25, perdido: 0, sem_tempo_real: 1, total: 28 },
    ...extra,
  };
}

export const OUTBOX = [
  { id: 'ob-1', seq: 41, tipo: 'criar_task', status: 'pendente', tentativas: 1, erro: 'timeout', pedido: { numero: 'TEC-12' } },
  { id: 'ob-2', seq: 40, tipo: 'mover_task', status: 'enviado', tentativas: 1, enviadoEm: antes(HORA), pedido: { numero: 'TEC-11' } },
  { id: 'ob-3', seq: 39, tipo: 'comentar', status: 'descartado', tentativas: 3, pedido: { numero: 'TEC-10' } },
  { id: 'ob/4', seq: 38, tipo: 'sincronizar', status: 'revisao_manual', tentativas: 12, erro: '422', pedido: null },
];

export function vinculos() {
  const l = [{ task: { code: 'SIS-1' }, pedido: { numero: 'TEC-1', titulo: 'Acesso ao ERP' }, statusSync: 'ok', ultimoSyncEm: antes(HORA), papel: 'principal' },
    { task: { code: 'SIS-2' }, pedido: { numero: 'TEC-2', titulo: 'Impressora' }, statusSync: 'pendente', papel: 'relacionada' },
    { task: { code: 'SIS 3' }, pedido: { numero: 'TEC-3', titulo: 'Rede' }, statusSync: 'sem_tempo_real', ultimoSyncEm: antes(HORA) }];
  for (let i = 0; i < 25; i++) l.push({ task: { code: `SIS-${100 + i}` }, pedido: { numero: `TEC-${100 + i}`, titulo: 'Conflito' }, statusSync: 'conflito', papel: 'principal' });
  return l;
}

const fundir = (a, b) => {
  const r = { ...(a || {}) };
  for (const [k, v] of Object.entries(b)) r[k] = v && typeof v === 'object' && !Array.isArray(v) ? fundir(r[k], v) : v;
  return r;
};

export function rotas(cfg = pacote(), extra = {}) {
  return {
    'GET /api/admin/config': () => cfg,
    'GET /api/admin/ia/metricas?dias=30': { resumo: '142 aceitas × 18 descartadas', detalhe: '89% de acerto no tipo' },
    'GET /api/admin/vandro/status': () => status(),
    'GET /api/admin/vandro/outbox?limite=20': OUTBOX,
    'GET /api/admin/vandro/vinculos?limite=100': vinculos(),
    'GET /api/admin/vandro/cache?model=project': [{ id: 'P1', data: { name: 'Portal' } }, { id: 'P2' }],
    'PATCH /api/admin/espaco': (a) => (cfg.espaco = { ...cfg.espaco, ...a.body }),
    // Como o serviço: outro endereço da IA descarta a chave guardada.
    'PATCH /api/admin/config/ia': (a) => {
      if ('endpoint' in a.body && a.body.endpoint !== cfg.config.ia.endpoint) cfg.integracao.ia = { configurada: false, dica: null };
      return (cfg.config.ia = fundir(cfg.config.ia, a.body));
    },
    'PATCH /api/admin/config/vandro': (a) => (cfg.config.vandro = fundir(cfg.config.vandro, a.body)),
    // Como o serviço: a URL fica guardada lá; volta só a dica.
    'PATCH /api/admin/config/notificacoes': (a) => {
      const { teamsWebhookUrl: url, ...resto } = a.body;
      let n = fundir(cfg.config.notificacoes, resto);
      if (url !== undefined) {
        cfg.integracao.teams = { configurado: !!url, dica: url ? '…' + url.slice(-4) : null };
        n = { ...n, teamsWebhookConfigurado: !!url, teamsWebhookDica: cfg.integracao.teams.dica };
      }
      return (cfg.config.notificacoes = n);
    },
    'PUT /api/admin/ia/chave': (a) => (cfg.integracao.ia = a.body.chave ? { configurada: true, dica: '…' + a.body.chave.slice(-4) } : { configurada: false, dica: null }),
    'PUT /api/admin/vandro/chave': (a) => ({ configurada: true, dica: '…' + a.body.chave.slice(-4), expiraEm: a.body.expiraEm }),
    'PUT /api/admin/vandro/webhook-segredo': { configurado: true, dica: 'vwh_…00' },
    ...extra,
  };
}

export async function abrirSecao(nav, secao, opcoes = {}) {
  const p = await abrirApp(nav, { me: ME.admin, movimentoReduzido: true, hash: '#/config/' + secao, rotas: opcoes.rotas || rotas(), ...opcoes });
  await esperarAte(p, () => !!document.querySelector('#view .cfg-pagina[data-section]') || !!document.querySelector('#view .erro-tela'));
  return p;
}

export function escritas(p) {
  return p.chamadas.filter((c) => c.comando === 'api_request' && c.args.method !== 'GET')
    .map((c) => `${c.args.method} ${c.args.path} ${JSON.stringify(c.args.body)}`);
}

export function leituras(p) {
  return p.chamadas.filter((c) => c.comando === 'api_request' && c.args.method === 'GET').map((c) => c.args.path);
}

export const toast = (p) => p.evaluate(() => document.querySelector('#toastRegion .toast-msg')?.textContent || '');
