// Respostas de /api/inicio (as duas faces) e /api/painel com a forma que o
// serviço de desenvolvimento manda. Os testes copiam e alteram o que precisam.

// Como o serviço: ids de pessoa saem como número.
const TEREZA = { id: 3, nome: 'Tereza Lima', iniciais: 'TL', cor: '#6b5c10', setor: 'Tecnologia' };
const LIA = { id: 1, nome: 'Lia Moreira', iniciais: 'LM', cor: '#6a3535', setor: 'Financeiro' };
const OTAVIO = { id: 2, nome: 'Otávio Prado', iniciais: 'OP', cor: '#5f5f5f', setor: 'Operações' };
const BRUNA = { id: 5, nome: 'Bruna Costa', iniciais: 'BC', cor: '#3c5a49', setor: 'Tecnologia' };

const SAUDACAO = { dataIso: '2026-10-08T12:00:00Z', data: 'quinta-feira, 8 de outubro', texto: 'Boa tarde, Tereza.' };

function score(total, prioridade, prazo, idade, bonus = 0, ajuste = 0) {
  return { total, prioridade, prazo, idade, bonus, ajuste, config: { bonusSolicitante: 5 } };
}

export function inicioEquipe(papel = 'admin') {
  return {
    visao: 'equipe',
    saudacao: SAUDACAO,
    papel,
    chip: { triagem: 4, ativos: 17, prazoEstourado: 2 },
    kpis: { ativos: 17, emTriagem: 4, prazoEstourado: 2, semDonoMaisDeUmDiaUtil: 1 },
    proximoDaTriagem: {
      numero: 'PED-1068', titulo: 'Relatório de devoluções por região', rota: 'Financeiro → Dados › BI',
      score: 61.6, idade: { texto: 'há 3 h' }, caminhoSlug: 'dados-bi',
    },
    insights: [
      { texto: '2 pedidos estão com o prazo estourado.', icone: 'ph-clock', tom: 'alerta' },
      { texto: 'Infraestrutura › Rede está no limite de WIP (3/3).', icone: 'ph-gauge', tom: 'alerta', caminho: 'infra-rede' },
      { texto: 'PED-1046 está sem dono há 1,4 dia útil.', icone: 'ph-user', tom: 'info', numero: 'PED-1046' },
    ],
    topoDaFila: {
      itens: [
        { numero: 'PED-1068', titulo: 'Relatório de devoluções por região', status: 'triagem', statusRotulo: 'Em triagem', setor: 'Financeiro',
          caminho: 'Dados › BI', nivel: 'P2', sla: { texto: '62% do prazo' }, idade: { texto: 'há 3 h' }, score: score(61.6, 30, 18.4, 8.2, 5, 0) },
        { numero: 'PED-1046', titulo: 'Liberar VPN para fornecedor', status: 'fila', statusRotulo: 'Na fila', setor: 'Operações',
          caminho: 'Infraestrutura › Rede', nivel: 'P1', sla: { texto: 'Prazo estourado' }, idade: { texto: 'há 1,4 dia útil' }, score: score(58, 40, 12, 6, 0, -3) },
        { numero: 'PED-1023', titulo: 'Acesso ao ERP para nova analista', status: 'atendimento', statusRotulo: 'Em atendimento', setor: null,
          caminho: 'Sistemas › ERP', nivel: 'P3', sla: null, idade: { texto: 'há 2 dias úteis' }, score: score(33.4, 20, 0, 13.4) },
      ],
      scoreMax: 61.6,
    },
    feed: [
      { tipo: 'Webhook do Vandro', icone: 'ph-planet', em: '2026-10-08T11:52:00Z', ha: 'há 8 min', texto: 'Vandro moveu a task para Em andamento',
        meta: 'PED-1023 · Acesso ao ERP para nova analista', numero: 'PED-1023' },
      { tipo: 'Mensagem de quem pede', icone: 'ph-chat-circle', em: '2026-10-08T11:30:00Z', ha: 'há 30 min',
        texto: 'Lia Moreira escreveu: segue o anexo com as regiões', meta: 'PED-1029 · Planilha de metas', numero: 'PED-1029' },
      { tipo: 'Evento', icone: 'ph-info', em: '2026-10-08T10:00:00Z', ha: 'há 2 h', texto: 'Sincronização noturna concluída', meta: '' },
    ],
    aguardandoSolicitante: [
      { numero: 'PED-1029', titulo: 'Planilha de metas do trimestre', idade: { texto: 'há 1 dia útil' }, solicitante: LIA },
      { numero: 'PED-1033', titulo: 'Troca de monitor', idade: { texto: 'há 4 h' }, solicitante: null },
    ],
    cargaPorCaminho: [
      { slug: 'dados-bi', caminho: 'Dados › BI', cor: '#4fbf86', time: 'DADOS', ativos: 5, wip: 8, noLimite: false },
      { slug: 'infra-rede', caminho: 'Infraestrutura › Rede', cor: '#e39a4f', time: 'INFRA', ativos: 3, wip: 3, noLimite: true },
      { slug: 'sistemas-erp', caminho: 'Sistemas › ERP', cor: '#9b8cff', time: 'ERP', ativos: 9, wip: 0, noLimite: false },
    ],
    totalAtivos: 17,
    comigo: 3,
  };
}

export function painelMes() {
  return {
    visao: 'equipe',
    periodo: { chave: 'mes', rotulo: 'no mês' },
    kpis: { metaSla: 90, slaCumpridoPct: 86, primeiraRespostaMedianaMin: 42, abertosNoPeriodo: 38, semDonoMaisDeUmDiaUtil: 1 },
    semana: [
      { dia: 'sex', abertos: 3, hoje: false }, { dia: 'sáb', abertos: 0, hoje: false }, { dia: 'dom', abertos: 0, hoje: false },
      { dia: 'seg', abertos: 6, hoje: false }, { dia: 'ter', abertos: 4, hoje: false }, { dia: 'qua', abertos: 5, hoje: false },
      { dia: 'qui', abertos: 2, hoje: true },
    ],
    semanaTotal: 20,
    slaSerie: [{ pct: null }, { pct: null }, { pct: 80 }, { pct: 92 }, { pct: null }, { pct: 88 }, { pct: 95 }, { pct: 86 }],
    statusAtual: { triagem: 4, fila: 6, atendimento: 5, aguardando: 2, resolvidosNoPeriodo: 23 },
  };
}

export function inicioPortal() {
  return {
    visao: 'portal',
    saudacao: { ...SAUDACAO, texto: 'Boa tarde, Otávio.' },
    chip: { numero: 'PED-1039', icone: 'ph-printer', posicao: 2, statusRotulo: 'Na fila', caminho: 'Facilities › Impressoras', detalhe: '40% do prazo' },
    precisaDeVoce: { tipo: 'aprovacao', numero: 'PED-1055', titulo: 'Notebook para o novo coordenador', texto: 'Carla Souza pediu', meta: 'há 2 h' },
    kpis: { escopo: 'setor', abertos: 9, naFila: 3, resolvidosNoMes: 7, confirmadosPorMim: 1, tempoMedioSolucaoHorasUteis: 6.4 },
    espaco: { nome: 'Tecnologia' },
    meusAbertos: [
      { numero: 'PED-1039', titulo: 'Impressora do 3º andar', status: 'fila', statusRotulo: 'Na fila', caminho: 'Facilities › Impressoras',
        info: '2º na fila', idade: { texto: 'há 1 dia útil' }, responsavel: null },
      { numero: 'PED-1067', titulo: 'Cadeira quebrada', status: 'atendimento', statusRotulo: 'Em atendimento', caminho: 'Facilities › Mobiliário',
        info: 'com Bruna', idade: { texto: 'há 3 h' }, responsavel: BRUNA },
      { numero: 'PED-1033', titulo: 'Troca de monitor', status: 'aguardando', statusRotulo: 'Aguardando você', caminho: 'Infraestrutura › Estações',
        info: 'aguardando você', idade: { texto: 'há 4 h' }, responsavel: TEREZA },
    ],
    catalogo: [
      { slug: 'acesso', nome: 'Acesso a sistema', descricao: 'ERP, BI, VPN e pastas compartilhadas.', icone: 'ph-key', selo: null },
      { slug: 'equipamento', nome: 'Equipamento', descricao: 'Notebook, monitor, periféricos.', icone: 'ph-desktop', selo: 'passa pelo gestor' },
      { slug: 'relatorio', nome: 'Relatório ou painel', descricao: 'Dados novos ou ajuste em um painel existente.', icone: 'ph-chart-line', selo: null },
    ],
    avisos: [
      { numero: 'PED-1039', titulo: 'Impressora do 3º andar', texto: 'Seu pedido subiu para 2º na fila', ha: 'há 20 min' },
      { numero: 'PED-1018', titulo: 'Instalar software de desenho', texto: 'Bruna Costa resolveu seu pedido', ha: 'há 1 dia' },
    ],
  };
}

export const PESSOAS = { TEREZA, LIA, OTAVIO, BRUNA };
