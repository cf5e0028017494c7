// Registros de pedido no formato do serviço de desenvolvimento, para os testes
// e a medição da página do pedido.
// Como o serviço: fora da administração, ids de pessoa saem como número.
export const LIA = { id: 1, nome: 'Lia Moreira', iniciais: 'LM', cor: '#6a3535', setor: 'Financeiro' };
export const TEREZA = { id: 3, nome: 'Tereza Lima', iniciais: 'TL', cor: '#6b5c10' };
export const BRUNA = { id: 5, nome: 'Bruna Costa', iniciais: 'BC', cor: '#3c5a49' };
export const OTAVIO = { id: 2, nome: 'Otávio Prado', iniciais: 'OP', cor: '#5f5f5f', setor: 'Operações' };

export const SUPORTE = { slug: 'suporte', nome: 'Suporte', nomeCompleto: 'Infra › Suporte', cor: '#4c8dff', timeKey: 'SUP' };
export const MANUTENCAO = { slug: 'manutencao', nome: 'Manutenção', nomeCompleto: 'Facilities › Manutenção', cor: '#4fbf86', timeKey: '' };
export const TECNOLOGIA = { slug: 'tecnologia', nome: 'Tecnologia', destino: 'vandro' };
export const FACILITIES = { slug: 'facilities', nome: 'Facilities', destino: 'interna' };

// No histórico o serviço manda a pessoa sem o setor.
const semSetor = ({ setor, ...p }) => p;

const TRILHA = [
  { rotulo: 'Enviado', feito: true, atual: false }, { rotulo: 'Triagem', feito: true, atual: false },
  { rotulo: 'Na fila', feito: false, atual: true }, { rotulo: 'Em atendimento', feito: false, atual: false },
  { rotulo: 'Resolvido', feito: false, atual: false },
];

/** Pedido em triagem visto pelo time de um espaço do Vandro; `extra` troca membros. */
export function pedido(numero, extra = {}) {
  return {
    numero, titulo: 'Impressora do 3º andar não imprime', status: 'triagem', statusRotulo: 'Em triagem',
    posicao: null, filaTotal: 4, responsavel: null, solicitante: LIA, solicitantesExtras: [],
    caminho: SUPORTE, espaco: TECNOLOGIA, tipo: { slug: 'impressora', nome: 'Impressora', icone: 'ph-printer' },
    nivel: 'P3', nivelRotulo: 'Média', nivelNota: 'pela matriz impacto × urgência',
    sla: { consumo: 0.2, estourado: false, texto: 'vence em 6,4 h úteis', prazos: { resolucaoMin: 480 } },
    score: { total: 31, prioridade: 20, prazo: 5, idade: 6, bonus: 0, ajuste: 0, config: { bonusSolicitante: 5 } },
    idadeTexto: 'há 2 h', acoes: ['aceitar', 'redirecionar', 'prioridade', 'mesclar', 'pedir_info', 'recusar', 'responder', 'nota_interna'],
    labels: [], vinculo: null, relacao: 'equipe', quemPediu: false, trilha: TRILHA,
    proximoPasso: 'O time de Tecnologia confere o pedido e define o caminho.',
    descricao: 'Desde ontem a impressora mostra erro de papel.\nJá reiniciei duas vezes.',
    campos: [{ chave: 'andar', rotulo: 'Andar', valor: '3º' }, { chave: 'patrimonio', rotulo: 'Patrimônio', valor: '' }],
    impacto: { valor: 'eu', rotulo: 'Só eu' }, urgencia: { valor: 'contorno', rotulo: 'Tenho um contorno' },
    mensagens: [
      { autor: { ...TEREZA, equipe: true }, corpo: 'Vou olhar ainda hoje.', criadoEm: new Date(Date.now() - 3600e3).toISOString(), visibilidade: 'publica' },
      { autor: { ...TEREZA, equipe: true }, corpo: 'Parece o rolo de papel.', criadoEm: new Date(Date.now() - 600e3).toISOString(), visibilidade: 'interna' },
    ],
    historico: [
      { ator: semSetor(LIA), texto: 'abriu o pedido', trechos: [{ texto: 'abriu o pedido em ', negrito: false }, { texto: 'Impressora', negrito: true }], criadoEm: new Date(Date.now() - 7200e3).toISOString() },
      { ator: null, texto: 'task SUP-1201 criada no Vandro', criadoEm: new Date(Date.now() - 3000e3).toISOString() },
    ],
    ...extra,
  };
}

/** Conversa longa (como PED-1061 da semente). */
export function conversaLonga(n) {
  return Array.from({ length: n }, (_, i) => ({
    autor: i % 2 ? { ...BRUNA, equipe: true } : { ...LIA, equipe: false },
    corpo: `Mensagem ${i + 1}: ${'texto da conversa '.repeat(4 + (i % 5))}`,
    criadoEm: new Date(Date.now() - (n - i) * 600e3).toISOString(),
    visibilidade: i % 9 === 4 ? 'interna' : 'publica',
  }));
}
