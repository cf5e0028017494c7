// Apoio dos testes de Caminhos e Regras: um pacote de configuração pequeno no
// formato do serviço, o cache do Vandro e as rotas de administração.
import { abrirApp, ME } from './apoio-nucleo.mjs';
import { esperarAte } from './apoio/navegador.mjs';

const cam = (id, nome, nomeCompleto, profundidade, paiId, extra = {}) => ({
  id, nome, nomeCompleto, profundidade, paiId, cor: '#4c8dff', ativo: true, pedidosAbertos: 2, limiteWip: 5,
  estadoEntrada: 'triage', labels: [], ...extra,
});

// Árvore: Triagem geral · Sistemas (ERP, CRM (Vendas)) · Infra.
export function pacote(destino = 'vandro') {
  return {
    espaco: { id: 'e1', nome: 'Tecnologia', slug: 'tecnologia', destino },
    setores: [{ id: 'd1', nome: 'Financeiro' }, { id: 'd2', nome: 'RH' }, { id: 'd3', nome: 'Operações' }],
    calendario: {},
    config: {},
    opcoes: { cores: ['#e5484d', '#4c8dff', '#30a46c', '#f5a524'], icones: ['ph-key'] },
    tipos: [
      { id: 't2', nome: 'Impressora', slug: 'impressora', posicao: 2, ativo: true,
        formSchema: { campos: [{ chave: 'sistema', rotulo: 'Sistema afetado', tipo: 'selecao', opcoes: ['CRM', 'Folha'] }] } },
      { id: 't1', nome: 'Acesso', slug: 'acesso', posicao: 1, ativo: true,
        formSchema: { campos: [{ chave: 'sistema', rotulo: 'Sistema', tipo: 'selecao', opcoes: ['ERP', 'CRM'] },
          { chave: 'valor', rotulo: 'Valor', tipo: 'numero' }] } },
      { id: 't9', nome: 'Antigo', slug: 'antigo', posicao: 0, ativo: false, formSchema: { campos: [{ chave: 'velho', rotulo: 'Velho', tipo: 'texto' }] } },
    ],
    caminhos: [
      cam('c1', 'Triagem geral', 'Triagem geral', 0, null, { triagemGeral: true, cor: '#f5a524' }),
      cam('c2', 'Sistemas', 'Sistemas', 0, null, { vandro: { teamId: 'T1', teamKey: 'SIS', projectId: 'P1', labelIds: [] } }),
      cam('c3', 'ERP', 'Sistemas › ERP', 1, 'c2', { vandro: { teamId: 'T9', teamKey: 'OLD', projectId: null, labelIds: [] }, labels: ['erp'] }),
      cam('c4', 'CRM', 'Sistemas › CRM', 1, 'c2'),
      cam('c5', 'Vendas', 'Sistemas › CRM › Vendas', 2, 'c4'),
      cam('c6', 'Infra', 'Infra', 0, null, { ordemGerenciada: false }),
    ],
    arvore: [
      { id: 'c1', filhos: [] },
      { id: 'c2', filhos: [{ id: 'c3', filhos: [] }, { id: 'c4', filhos: [{ id: 'c5', filhos: [] }] }] },
      { id: 'c6', filhos: [] },
    ],
    caminhosInativos: [cam('c8', 'Antiga', 'Antiga', 0, null, { ativo: false, cor: '#30a46c' })],
    regras: [
      { id: 'r9', ordem: 9, fixa: true, quando: null, descricao: 'senão', caminhoId: 'c1' },
      { id: 'r2', ordem: 2, quando: { '==': [1, 1] }, descricao: 'sempre', caminhoId: 'c6', prioridadeMinima: 'P2' },
      { id: 'r1', ordem: 1, quando: { '==': [{ var: 'tipo' }, 'acesso'] }, descricao: 'Tipo é Acesso', caminhoId: 'c3', exigeAprovacao: true },
      { id: 'r3', ordem: 3, quando: { '==': [{ var: 'campos.sumido' }, 'x'] }, descricao: 'sumido é x', caminhoId: 'c7',
        caminho: { nome: 'Velho', nomeCompleto: 'Velho', cor: '#8e4ec6' } },
    ],
  };
}

export const CACHE = {
  team: [{ id: 'T1', data: { key: 'SIS', name: 'Sistemas' } }, { id: 'T2', data: { key: 'INF', name: 'Infra' } }],
  project: [{ id: 'P1', data: { name: 'Portal' } }],
  label: [{ id: 'L1', data: { name: 'erp' } }, { id: 'L2', data: { name: 'urgente' } }],
};

// Como o serviço: time e projeto voltam dentro de `vandro` (o time com a chave do cache), e `vandro`
// fica nulo quando não sobra time, projeto nem label.
function aplicarCaminho(c, corpo) {
  const { vandroTeamId, vandroProjectId, ...resto } = corpo;
  Object.assign(c, resto);
  if (!('vandroTeamId' in corpo) && !('vandroProjectId' in corpo)) return c;
  const v = { teamId: null, teamKey: null, projectId: null, labelIds: [], ...(c.vandro || {}) };
  if ('vandroTeamId' in corpo) {
    v.teamId = vandroTeamId;
    v.teamKey = CACHE.team.find((t) => t.id === vandroTeamId)?.data.key ?? null;
  }
  if ('vandroProjectId' in corpo) v.projectId = vandroProjectId;
  c.vandro = v.teamId || v.projectId || c.labels.length ? v : null;
  return c;
}

// Rotas que respondem como o serviço: PATCH devolve o registro com a mudança aplicada.
export function rotas(cfg = pacote(), extra = {}) {
  const achar = (lista, caminho) => lista.find((x) => x.id === decodeURIComponent(caminho.split('/').pop()));
  return {
    'GET /api/admin/config': () => cfg,
    'GET /api/admin/vandro/cache?model=team': CACHE.team,
    'GET /api/admin/vandro/cache?model=project': CACHE.project,
    'GET /api/admin/vandro/cache?model=label': CACHE.label,
    'POST /api/admin/vandro/cache/atualizar': null,
    'POST /api/admin/caminhos/reordenar': null,
    'POST /api/admin/regras/reordenar': null,
    'POST /api/admin/caminhos': { id: 'c10' },
    'POST /api/admin/regras': { id: 'r10' },
    ...Object.fromEntries(cfg.caminhos.concat(cfg.caminhosInativos).flatMap((c) => [
      [`PATCH /api/admin/caminhos/${c.id}`, (a) => aplicarCaminho(achar(cfg.caminhos.concat(cfg.caminhosInativos), a.path), a.body)],
      [`DELETE /api/admin/caminhos/${c.id}`, null],
    ])),
    ...Object.fromEntries(cfg.regras.flatMap((r) => [
      [`PATCH /api/admin/regras/${r.id}`, (a) => ({ ...achar(cfg.regras, a.path), ...a.body, descricao: 'nova descrição' })],
      [`DELETE /api/admin/regras/${r.id}`, null],
    ])),
    ...extra,
  };
}

export async function abrirSecao(nav, secao, opcoes = {}) {
  const p = await abrirApp(nav, { me: ME.admin, movimentoReduzido: true, hash: '#/config/' + secao, rotas: opcoes.rotas || rotas(), ...opcoes });
  await esperarAte(p, () => !!document.querySelector('#view .cfg-pagina[data-section]') || !!document.querySelector('#view .erro-tela'));
  return p;
}

/** Escritas pedidas ao serviço, como "PATCH /api/admin/x {...}". */
export function escritas(p) {
  return p.chamadas.filter((c) => c.comando === 'api_request' && c.args.method !== 'GET')
    .map((c) => `${c.args.method} ${c.args.path} ${JSON.stringify(c.args.body)}`);
}

/** Leituras do pacote de configuração feitas até agora. */
export function leiturasPacote(p) {
  return p.chamadas.filter((c) => c.comando === 'api_request' && c.args.method === 'GET' && c.args.path === '/api/admin/config').length;
}
