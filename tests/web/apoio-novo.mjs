// Catálogo e respostas de classificação no formato do serviço de desenvolvimento,
// para os testes do formulário de novo pedido.
const sel = (chave, rotulo, opcoes) => ({ chave, rotulo, tipo: 'selecao', opcoes, obrigatorio: true });

export const TIPOS = [
  { slug: 'acesso-sistema', nome: 'Acesso a sistema', descricao: 'Liberar, trocar ou remover acesso a um sistema ou pasta', icone: 'ph-key',
    selos: { aprovacaoGestor: true }, placeholders: { titulo: 'Ex.: Acesso ao ERP para a nova analista', detalhes: 'Quem precisa, desde quando' },
    ajudaDetalhes: 'Se for para outra pessoa, diga o nome e o setor dela.',
    campos: [sel('sistema', 'Sistema', ['ERP', 'BI', 'CRM']),
      { chave: 'perfil', rotulo: 'Perfil igual ao de', tipo: 'texto', obrigatorio: false, placeholder: 'Ex.: Ana Souza' }] },
  { slug: 'equipamento', nome: 'Equipamento novo', descricao: 'Notebook, monitor, periféricos', icone: 'ph-desktop',
    selos: { aprovacaoGestor: true }, placeholders: { titulo: 'Ex.: Monitor extra', detalhes: 'Modelo atual, problema' }, ajudaDetalhes: null,
    campos: [sel('item', 'O que você precisa', ['Notebook', 'Monitor', 'Headset']),
      { chave: 'justificativa', rotulo: 'Para que', tipo: 'texto_longo', obrigatorio: true, placeholder: 'Ex.: o monitor atual pisca' },
      { chave: 'quantidade', rotulo: 'Quantidade', tipo: 'numero', obrigatorio: false },
      { chave: 'prazo', rotulo: 'Para quando', tipo: 'data', obrigatorio: false }] },
  { slug: 'erro-erp', nome: 'Erro no ERP', descricao: 'Mensagem de erro, tela que não abre', icone: 'ph-warning',
    selos: { aprovacaoGestor: false }, placeholders: { titulo: 'Ex.: Erro ao lançar nota fiscal', detalhes: 'Cole a mensagem de erro' }, ajudaDetalhes: null,
    campos: [sel('modulo', 'Módulo', ['Financeiro', 'Compras', 'Fiscal'])] },
  { slug: 'outro', nome: 'Outra coisa', descricao: 'Não achou o tipo? Conte aqui', icone: 'nada válido',
    selos: { aprovacaoGestor: false }, placeholders: {}, ajudaDetalhes: null, campos: [] },
];

export const PERGUNTAS = {
  impacto: { pergunta: 'Quem é afetado?', opcoes: [
    { valor: 'eu', rotulo: 'Só eu', ajuda: 'o problema é só comigo' },
    { valor: 'equipe', rotulo: 'Minha equipe', ajuda: 'várias pessoas do setor' },
    { valor: 'empresa', rotulo: 'A empresa toda', ajuda: 'clientes ou vários setores' }] },
  urgencia: { pergunta: 'O trabalho parou?', opcoes: [
    { valor: 'espera', rotulo: 'Dá para esperar', ajuda: 'sigo trabalhando normalmente' },
    { valor: 'atrapalha', rotulo: 'Atrapalha, mas sigo', ajuda: 'tem um jeito de contornar' },
    { valor: 'parado', rotulo: 'Estou parado', ajuda: 'não consigo trabalhar' }] },
  ajuda: 'Duas perguntas que dá para verificar. Ninguém precisa dizer "é urgente".',
};

export function catalogo(extra = {}) {
  return { podeAbrir: true, motivo: null, espaco: { slug: 'tecnologia', nome: 'Tecnologia', destino: 'vandro' },
    tipos: TIPOS, perguntas: PERGUNTAS, ...extra };
}

const dist = [{ rotulo: 'Erro no ERP · Sistemas › ERP', icone: 'ph-warning', pct: 72, top: true },
  { rotulo: 'Outra coisa · Suporte', icone: 'ph-question', pct: 28, top: false }];

/** Respostas de POST /api/ia/classificar como o serviço as monta. */
export const IA = {
  aplicar: (slug = 'erro-erp', campos = {}, id = '71') => ({
    sugestaoId: id, acao: { tipo: 'aplicar', tipoSlug: slug, campos },
    cartao: { tipo: 'classificado', eyebrow: 'Classificado pela Marlune', origem: 'modelo local', confianca: 'alta', confiancaRotulo: 'confiança alta',
      texto: 'Parece Erro no ERP. Você ainda pode trocar o tipo.', distribuicao: dist, acoes: [{ id: 'manter', rotulo: 'Está certo', primaria: false }] },
  }),
  sugerida: (slug = 'erro-erp', id = '72') => ({
    sugestaoId: id, acao: { tipo: 'sugerir', tipoSlug: slug, campos: { modulo: 'Fiscal' } },
    cartao: { tipo: 'sugerida', eyebrow: 'Talvez seja outro tipo', origem: 'modelo local', confianca: 'media', confiancaRotulo: 'confiança média',
      texto: 'Pelo texto, parece Erro no ERP.', distribuicao: dist,
      acoes: [{ id: 'usar', rotulo: 'Usar Erro no ERP', primaria: true, icone: 'ph-sparkle', alvo: slug }, { id: 'manter', rotulo: 'Manter', primaria: false }] },
  }),
  repetido: (numero = 'PED-1034', titulo = 'Boleto gerado com vencimento errado', id = '73') => ({
    sugestaoId: id, acao: { tipo: 'acompanhar', numero, titulo },
    cartao: { tipo: 'repetido', eyebrow: 'Parece com um pedido aberto', origem: 'modelo local', confianca: 'alta', confiancaRotulo: 'confiança alta',
      texto: `82% parecido com ${numero} · ${titulo}. Acompanhar soma você como solicitante e sobe o score.`,
      acoes: [{ id: 'acompanhar', rotulo: `Acompanhar ${numero}`, primaria: true, icone: 'ph-arrows-merge', alvo: numero },
        { id: 'nao', rotulo: 'Não é o mesmo', primaria: false }] },
  }),
  nenhuma: (id = '74') => ({ sugestaoId: id, acao: { tipo: 'nenhuma' } }),
};
