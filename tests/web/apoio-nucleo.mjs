// Apoio dos testes do núcleo: pessoas, um serviço falso por rotas e a
// abertura da página já dentro do aplicativo.
import { esperarAte } from './apoio/navegador.mjs';

export const ok = (data) => ({ status: 200, body: { success: true, data } });
export const falha = (status, code, message) => ({ status, body: { success: false, error: { code, message } } });

// Como o serviço: ids de pessoa, espaço e setor saem como número em /api/me.
const espaco = { id: 1, nome: 'Tecnologia' };
function pessoa(id, nome, email, iniciais, cor, setorNome) {
  return { id, nome, email, iniciais, cor, setorNome };
}

export const ME = {
  admin: {
    papel: 'admin', papelRotulo: 'Admin do espaço', gestorDe: [{ id: 3, nome: 'Tecnologia' }],
    pessoa: pessoa(3, 'Tereza Lima', 'tereza.lima@empresa.example', 'TL', '#6b5c10', 'Tecnologia'),
    espacoAtual: espaco, espacos: [espaco],
  },
  atendente: {
    papel: 'atendente', papelRotulo: 'Atendente', gestorDe: [],
    pessoa: pessoa(5, 'Bruna Costa', 'bruna.costa@empresa.example', 'BC', '#3c5a49', 'Tecnologia'),
    espacoAtual: espaco, espacos: [espaco],
  },
  gestor: {
    papel: 'solicitante', papelRotulo: 'Gestor do setor', gestorDe: [{ id: 2, nome: 'Operações' }],
    pessoa: pessoa(2, 'Otávio Prado', 'otavio.prado@empresa.example', 'OP', '#5f5f5f', 'Operações'),
    espacoAtual: espaco, espacos: [espaco],
  },
  solicitante: {
    papel: 'solicitante', papelRotulo: 'Solicitante', gestorDe: [],
    pessoa: pessoa(1, 'Lia Moreira', 'lia.moreira@empresa.example', 'LM', '#6a3535', 'Financeiro'),
    espacoAtual: espaco, espacos: [espaco],
  },
};

export const CONTADORES = { meus: 3, setor: null, aprovacoes: 0, fila: 7, notificacoesNaoLidas: 2 };

/**
 * Responde api_request por rota: { 'GET /api/me': valor | (args) => valor }.
 * O valor é o `data` de um envelope de sucesso, ou { status, body } com `bruto: true`.
 * Procura primeiro o caminho com a query, depois sem ela. Rota sem dono: 404.
 */
export function servico(rotas) {
  return async (args) => {
    const semQuery = args.path.split('?')[0];
    const r = rotas[`${args.method} ${args.path}`] ?? rotas[`${args.method} ${semQuery}`];
    if (r === undefined) return falha(404, 'NOT_FOUND', 'Não encontramos o que você procurou.');
    const v = typeof r === 'function' ? await r(args) : r;
    return v && v.bruto ? { status: v.status, body: v.body } : ok(v);
  };
}

/** Pedidos da ponte falsa para api_request, como "GET /api/x?y". */
export function pedidosApi(pagina) {
  return pagina.chamadas.filter((c) => c.comando === 'api_request').map((c) => `${c.args.method} ${c.args.path}`);
}

/**
 * Abre index.html com uma sessão já guardada (auth_status logado com `me`).
 * opcoes: me, rotas (api_request), debug, hash, respostas (outros comandos), e as do navegador.
 */
export async function abrirApp(nav, opcoes = {}) {
  const me = opcoes.me || ME.admin;
  const respostas = {
    app_info: { versao: '0.2.1', os: 'linux', arch: 'x86_64', debug: opcoes.debug !== false, api: 'https://api.example', vandro: 'https://vandro.example' },
    auth_status: { logado: true, pessoa: me.pessoa, me: { ...me, contadores: opcoes.contadores || CONTADORES } },
    auth_sair: null,
    atualizacao_status: { estado: 'nada', versao: null },
    abrir_link: null,
    api_request: servico({ 'GET /api/nav/contadores': CONTADORES, 'GET /api/me': me, ...(opcoes.rotas || {}) }),
    ...(opcoes.respostas || {}),
  };
  const pagina = await nav.abrir('/index.html' + (opcoes.hash || ''), { ...opcoes, respostas });
  if (opcoes.esperarFase !== false) await esperarAte(pagina, (f) => window.Marlune && Marlune.state.fase === f, opcoes.fase || 'app');
  return pagina;
}

/** Registra uma tela na página (o código é texto avaliado lá dentro). */
export async function registrarTela(pagina, nome, codigo) {
  await pagina.evaluate(([n, c]) => { Marlune.views[n] = (0, eval)('(' + c + ')'); }, [nome, codigo]);
}
