// Apoio dos testes de Prazos: um pacote com calendário, SLA, prioridade e score
// no formato do serviço, e rotas que mesclam cada PATCH no que está guardado.
import { abrirApp, ME } from './apoio-nucleo.mjs';
import { esperarAte } from './apoio/navegador.mjs';

const nivel = (primeiraRespostaMin, resolucaoMin, base) => ({ primeiraRespostaMin, resolucaoMin, base });

export function pacote() {
  return {
    espaco: { id: 'e1', nome: 'Tecnologia', slug: 'tecnologia', destino: 'vandro' },
    setores: [],
    calendario: { diasSemana: [1, 2, 3, 4, 5], inicio: '08:00', fim: '18:00', feriadosRegioes: ['BR', 'BR-BA'] },
    config: {
      sla: {
        pausa: { aguardando: true, aprovacao: false }, alertaPct: 75,
        niveis: { P1: nivel(90, 240, 100), P2: nivel(20, 960, 60), P3: nivel(480, 2400, 30), P4: nivel(960, 9600, 10) },
      },
      prioridade: {
        matriz: {
          empresa: { parado: 'P1', contorno: 'P2', esperar: 'P3' },
          setor: { parado: 'P2', contorno: 'P3', esperar: 'P3' },
          pessoa: { parado: 'P3', contorno: 'P3', esperar: 'P4' },
        },
        ajusteAteAceite: true, registrarAjuste: true,
      },
      score: { pesoPrioridade: 1, pesoPrazo: 1.5, pesoIdade: 0.5, estouro: 20, tetoIdade: 40, bonusSolicitante: 5,
        recalcularMinuto: true, prazoMax: 50, idadePorDia: 2 },
      vandro: { ordemGerenciada: false },
    },
    tipos: [], caminhos: [], arvore: [], regras: [],
  };
}

function mesclar(alvo, mudanca) {
  for (const [k, v] of Object.entries(mudanca)) {
    if (v && typeof v === 'object' && !Array.isArray(v) && alvo[k] && typeof alvo[k] === 'object') mesclar(alvo[k], v);
    else alvo[k] = v;
  }
  return alvo;
}

export function rotas(cfg = pacote(), extra = {}) {
  const secao = (a) => a.path.split('/')[4];
  const porSecao = (fn) => Object.fromEntries(['sla', 'prioridade', 'score', 'vandro'].map((s) => fn(s)));
  return {
    'GET /api/admin/config': () => cfg,
    'PATCH /api/admin/calendario': (a) => (cfg.calendario = { ...cfg.calendario, ...a.body }),
    ...porSecao((s) => [`PATCH /api/admin/config/${s}`, (a) => structuredClone(mesclar(cfg.config[secao(a)] ??= {}, a.body))]),
    ...extra,
  };
}

export async function abrirSecao(nav, secao, opcoes = {}) {
  const p = await abrirApp(nav, { me: ME.admin, movimentoReduzido: true, hash: '#/config/' + secao, rotas: opcoes.rotas || rotas(), ...opcoes });
  await esperarAte(p, () => !!document.querySelector('#view .cfg-pagina[data-section] .cfg-bloco'));
  return p;
}

export function escritas(p) {
  return p.chamadas.filter((c) => c.comando === 'api_request' && c.args.method !== 'GET')
    .map((c) => `${c.args.method} ${c.args.path} ${JSON.stringify(c.args.body)}`);
}
