// Respostas do serviço para o Console da fila, no formato do serviço de
// desenvolvimento: itens da lista, filas, espaço, setores e catálogo.
import { LIA, OTAVIO, BRUNA, SUPORTE, MANUTENCAO } from './apoio-pedido.mjs';

export const REDES = { slug: 'redes', nome: 'Redes', nomeCompleto: 'Infra › Redes', cor: '#9b8cff', timeKey: 'NET' };
export const VELHO = { slug: 'velho', nome: 'Velho', nomeCompleto: 'Infra › Velho', cor: '#8a8a8a', timeKey: 'OLD' };
export const SOLTO = { slug: 'solto', nome: 'Solto', nomeCompleto: 'Outros › Solto', cor: '#4fbf86', timeKey: '' };

const STATUS_ROTULO = { triagem: 'Em triagem', fila: 'Na fila', atendimento: 'Em atendimento', aguardando: 'Aguardando solicitante' };

/** Item da lista da fila (escopo=fila); `extra` troca membros. */
export function item(n, extra = {}) {
  const status = extra.status || 'fila';
  return {
    numero: `PED-${n}`, titulo: `Pedido ${n}`, status, statusRotulo: STATUS_ROTULO[status] || 'Na fila', posicao: null,
    responsavel: null, solicitante: LIA, caminho: SUPORTE, tipo: { slug: 'impressora', nome: 'Impressora', icone: 'ph-printer' },
    nivel: 'P3', sla: { consumo: 0.3, estourado: false, texto: 'vence em 6 h úteis', prazos: { resolucaoMin: 480 } },
    score: { total: 40, prioridade: 20, prazo: 10, idade: 8, bonus: 2, ajuste: 0, config: { bonusSolicitante: 5 } },
    idadeTexto: 'há 2 h', acoes: [], labels: [], vinculo: null, confidencial: false,
    ...extra,
  };
}

// Em /api/filas o time vem em `time.key`, não no caminho.
const naFila = ({ timeKey, ...c }, ativo) => ({ ...c, ativo });

export const FILAS = {
  total: 57,
  caminhos: [
    { caminho: naFila(SUPORTE, true), time: { key: 'SUP' }, wip: { ativos: 3, limite: 6 }, ordemGerenciada: true },
    { caminho: naFila(REDES, true), time: { key: null }, wip: { ativos: 1 }, ordemGerenciada: false },
    { caminho: naFila(VELHO, false), time: { key: 'OLD' }, wip: { ativos: 2 }, ordemGerenciada: false },
  ],
};

export const ESPACO = {
  slug: 'tecnologia', nome: 'Tecnologia', destino: 'vandro',
  niveis: [
    { nivel: 'P1', rotulo: 'Urgente', base: 100, resolucaoHoras: 4 }, { nivel: 'P2', rotulo: 'Alta', base: 60, resolucaoHoras: 16 },
    { nivel: 'P3', rotulo: 'Média', base: 30, resolucaoHoras: 40 }, { nivel: 'P4', rotulo: 'Baixa', base: 10, resolucaoHoras: 160 },
  ],
  labels: [{ nome: 'VIP', cor: '#e39a4f' }, { nome: 'Rede', cor: '#4c8dff' }],
  config: { sla: { alertaPct: 80, metaSla: 90 }, score: { bonusSolicitante: 7.5 } },
};
export const SETORES = [{ id: 1, nome: 'Operações' }, { id: 2, nome: 'Financeiro' }, { id: 3, nome: 'Ética' }];
export const CATALOGO = { tipos: [{ slug: 'impressora', nome: 'Impressora' }, { slug: 'acesso', nome: 'Acesso' }] };

const PESSOAS = [LIA, OTAVIO, { id: 7, nome: 'Érica Antunes', iniciais: 'EA', cor: '#3c5a49', setor: 'Jurídico' }];
const CAMINHOS = [SUPORTE, REDES, MANUTENCAO];
const SITUACOES = ['triagem', 'fila', 'fila', 'atendimento', 'aguardando'];

/** Fila grande e variada (estados, caminhos, labels, nomes com acento), como a de um espaço movimentado. */
export function filaGrande(n) {
  return Array.from({ length: n }, (_, i) => {
    const status = SITUACOES[i % SITUACOES.length];
    return item(1000 + i, {
      titulo: `${['Impressora não imprime', 'Acesso ao relatório de vendas', 'Rede lenta na sala de reunião', 'Troca de notebook'][i % 4]} (${i})`,
      status, statusRotulo: STATUS_ROTULO[status], nivel: `P${1 + (i % 4)}`,
      solicitante: PESSOAS[i % 3], responsavel: status === 'atendimento' ? BRUNA : null, caminho: CAMINHOS[i % 3],
      labels: i % 5 === 0 ? ['VIP'] : i % 7 === 0 ? ['Rede', 'legado'] : [],
      sla: { consumo: (i % 10) / 8, estourado: i % 10 > 8, texto: i % 10 > 8 ? 'estourou há 2 h' : `vence em ${i % 9 + 1} h úteis` },
      score: { total: 200 - i * 0.7, prioridade: 100 - (i % 4) * 25, prazo: 40 - (i % 10) * 3, idade: 30, bonus: i % 3, ajuste: 0 },
      acoes: status === 'triagem' ? ['aceitar', 'redirecionar', 'prioridade', 'mesclar', 'pedir_info', 'recusar'] : [],
      vinculo: status === 'triagem' ? null : { code: `SUP-${1000 + i}` },
    });
  });
}

/**
 * Lista da fila que responde à consulta como o serviço: caminho, setor e
 * responsável filtram; `responsavel` só aceita `eu` (a pessoa `eu`, pelo id).
 */
export function filaPorConsulta(itens, eu) {
  return (args) => {
    const q = new URLSearchParams(args.path.split('?')[1] || '');
    if (q.has('responsavel') && q.get('responsavel') !== 'eu') {
      return { bruto: true, status: 400, body: { success: false, error: { code: 'INVALID', message: 'Filtro inválido: responsavel.' } } };
    }
    const r = itens.filter((p) => (!q.has('caminho') || p.caminho?.slug === q.get('caminho'))
      && (!q.has('setor') || p.solicitante?.setor === q.get('setor'))
      && (!q.has('responsavel') || (p.responsavel && p.responsavel.id === eu.id)));
    return { itens: r, total: r.length };
  };
}

/** Rotas do serviço falso para a tela; `itens` pode ser uma lista ou (args) => resposta. */
export function rotasFila(itens, extra = {}) {
  return {
    'GET /api/pedidos': typeof itens === 'function' ? itens : { itens, total: itens.length },
    'GET /api/filas': FILAS,
    'GET /api/espaco': ESPACO,
    'GET /api/setores': SETORES,
    'GET /api/catalogo': CATALOGO,
    ...extra,
  };
}
