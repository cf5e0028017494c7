// Pacote da configuração e um serviço falso com estado para os tipos de pedido,
// no formato da API de administração do serviço de desenvolvimento.
const copia = (v) => JSON.parse(JSON.stringify(v));

export const SETORES = [{ id: 'd1', nome: 'Financeiro' }, { id: 'd2', nome: 'Operações' }, { id: 'd9', nome: 'Tecnologia' }];

const tipo = (id, nome, posicao, extra = {}) => ({
  id, nome, slug: id, descricao: '', icone: 'ph-key', ativo: true, posicao, pedidos: 0,
  exigeAprovacao: false, aceiteAutomatico: false, confidencial: false, caminhoPadraoId: null, politicaSlaId: null,
  quemPodeAbrir: 'todos', setoresPermitidos: [], formSchema: { campos: [] }, ...extra,
});

export const TIPOS = [
  tipo('t2', 'Equipamento novo', 2, { icone: 'ph-desktop', pedidos: 1, exigeAprovacao: true, politicaSlaId: 's1' }),
  tipo('t1', 'Acesso a sistema', 1, {
    pedidos: 12, exigeAprovacao: true, aceiteAutomatico: true, caminhoPadraoId: 'c1',
    formSchema: { campos: [
      { chave: 'sistema', rotulo: 'Sistema', tipo: 'selecao', obrigatorio: true, opcoes: ['ERP', 'BI'], placeholder: '' },
      { chave: 'perfil', rotulo: 'Perfil igual ao de', tipo: 'texto', obrigatorio: false, opcoes: [], placeholder: 'Ex.: Ana' },
    ] },
  }),
  tipo('t3', 'Erro no ERP', 3, { icone: 'ph-warning', confidencial: true, pedidos: undefined, quemPodeAbrir: 'setores', setoresPermitidos: ['d1', 'd2'] }),
  tipo('t4', 'Impressora', 4, { icone: 'ph-printer', ativo: false, pedidos: 7 }),
];

export function pacote(tipos = TIPOS) {
  return {
    espaco: { nome: 'Tecnologia', setorId: 'd9', slug: 'tecnologia', quemPodeAbrir: 'todos', setoresPermitidos: [], gestorVeSetor: true,
      criarTask: 'ao_rotear', resolvidoFechaDias: 5, permiteReabrir: true, confidencialPadrao: false, destino: null },
    setores: SETORES,
    calendario: { diasSemana: [1, 2, 3, 4, 5], inicio: '08:00', fim: '18:00', feriadosRegioes: ['BR'] },
    config: {},
    tipos: copia(tipos),
    caminhos: [
      { id: 'c1', nome: 'Acessos', nomeCompleto: 'Suporte › Acessos', ativo: true },
      { id: 'c2', nome: 'Hardware', ativo: true },
      { id: 'c3', nome: 'Antigo', ativo: false },
    ],
    arvore: [],
    regras: [],
    politicasSla: [{ id: 's1', nome: 'Padrão' }, { id: 's2', nome: 'Crítico' }],
    opcoes: { icones: ['ph-key', 'ph-desktop', 'ph-warning', 'ph-printer', 'ph-tag'] },
  };
}

/**
 * Rotas do serviço falso sobre uma cópia dos tipos: PATCH mescla, POST cria,
 * DELETE desativa e reordenar renumera as posições. `estado.tipos` é o que está guardado.
 */
export function servicoTipos(tipos = TIPOS) {
  const estado = { tipos: copia(tipos), seq: 0 };
  const achar = (path) => estado.tipos.find((t) => t.id === decodeURIComponent(path.split('/')[4]));
  const semContagem = (t) => { const c = copia(t); delete c.pedidos; return c; };
  const rotas = {
    'GET /api/admin/config': () => pacote(estado.tipos),
    'POST /api/admin/tipos': () => {
      const t = tipo(`n${++estado.seq}`, 'Novo tipo', estado.tipos.length + 1, { icone: 'ph-tag' });
      estado.tipos.push(t);
      return semContagem(t);
    },
    'POST /api/admin/tipos/reordenar': ({ body }) => {
      body.ids.forEach((id, i) => { estado.tipos.find((t) => t.id === id).posicao = i + 1; });
      return body.ids.map((id) => semContagem(estado.tipos.find((t) => t.id === id)));
    },
  };
  const patch = ({ path, body }) => { const alvo = achar(path); Object.assign(alvo, copia(body)); return copia(alvo); };
  const del = ({ path }) => { achar(path).ativo = false; return null; };
  // Um tipo criado no meio do teste também responde: as rotas por id são resolvidas na hora.
  const porId = new Proxy(rotas, {
    get: (r, k) => r[k] ?? (/^PATCH \/api\/admin\/tipos\/[^/]+$/.test(k) ? patch
      : /^DELETE \/api\/admin\/tipos\/[^/]+$/.test(k) ? del : undefined),
  });
  return { estado, rotas: porId };
}
