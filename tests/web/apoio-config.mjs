// Apoio dos testes da configuração: um pacote pequeno no formato do serviço e
// as rotas de administração que respondem com o que recebem aplicado.
import { abrirApp, ME } from './apoio-nucleo.mjs';
import { esperarAte } from './apoio/navegador.mjs';

export function pacote() {
  return {
    espaco: {
      id: 'e1', nome: 'Tecnologia', setorId: 'd9', slug: 'tecnologia', quemPodeAbrir: 'todos', setoresPermitidos: [],
      gestorVeSetor: true, criarTask: 'ao_rotear', resolvidoFechaDias: 5, permiteReabrir: true, confidencialPadrao: false, destino: 'vandro',
    },
    setores: [{ id: 'd1', nome: 'Financeiro' }, { id: 'd2', nome: 'Operações' }, { id: 'd9', nome: 'Tecnologia' }],
    calendario: { diasSemana: [1, 2, 3, 4, 5, 6], inicio: '09:00', fim: '17:00', feriadosRegioes: ['BR'] },
    config: { sla: { pausa: { aguardando: false } }, vandro: { reconciliacaoMin: 15 } },
    tipos: [{ id: 't1', nome: 'Acesso', quemPodeAbrir: 'todos', setoresPermitidos: [], formSchema: { campos: [] } }],
    caminhos: [{ id: 'c1', nome: 'Suporte', pedidosAbertos: 4, vandro: { teamId: 'T1', projectId: null, labelIds: ['L1'] } }, { id: 'c2', nome: 'Redes' }],
    arvore: [{ id: 'c1', filhos: [{ id: 'c2', filhos: [] }] }],
    regras: [],
  };
}

// Rotas que guardam o estado como o serviço faria (mescla rasa no espaço).
export function rotasConfig(cfg = pacote(), extra = {}) {
  return {
    'GET /api/admin/config': () => cfg,
    'PATCH /api/admin/espaco': (a) => (cfg.espaco = { ...cfg.espaco, ...a.body }),
    'PATCH /api/admin/calendario': (a) => (cfg.calendario = { ...cfg.calendario, ...a.body }),
    ...extra,
  };
}

export async function abrirConfig(nav, hash = '#/config/geral', opcoes = {}) {
  const p = await abrirApp(nav, { me: ME.admin, movimentoReduzido: true, hash, rotas: opcoes.rotas || rotasConfig(), ...opcoes });
  await esperarAte(p, () => !!document.querySelector('#view .cfg-pagina[data-section]') || !!document.querySelector('#view .erro-tela'));
  return p;
}

/** Escritas que a página pediu ao serviço, como "PATCH /api/admin/espaco {...}". */
export function escritas(p) {
  return p.chamadas.filter((c) => c.comando === 'api_request' && c.args.method !== 'GET')
    .map((c) => `${c.args.method} ${c.args.path} ${JSON.stringify(c.args.body)}`);
}
