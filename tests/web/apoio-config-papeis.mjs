// Apoio dos testes de Papéis: um pacote pequeno com pessoas no formato do
// serviço e as rotas que guardam o que recebem.
import { abrirApp, ME } from './apoio-nucleo.mjs';
import { esperarAte } from './apoio/navegador.mjs';

// A desativada vem no meio do pacote e com um id que precisa de codificação; '3' é quem está entrando
// (como no serviço: o id da administração é o número de /api/me, em texto).
export function pacote() {
  return {
    espaco: { id: 'e1', nome: 'Tecnologia' },
    setores: [{ id: 'd1', nome: 'Financeiro' }, { id: 7, nome: 'Operações' }],
    config: {},
    pessoas: [
      { id: '1', nome: 'Lia Moreira', iniciais: 'LM', cor: '#6a3535', setor: { nome: 'Financeiro' }, email: 'lia.moreira@empresa.example', papel: 'solicitante' },
      { id: 'p 4', nome: 'Rui Antunes', iniciais: 'RA', setor: null, email: 'rui@empresa.example', papel: 'atendente', ativo: false },
      { id: '3', nome: 'Tereza Lima', iniciais: 'TL', cor: '#6b5c10', setor: { nome: 'Tecnologia' }, email: 'tereza.lima@empresa.example', papel: 'admin', ativo: true },
      { id: '2', nome: 'Otávio Prado', iniciais: 'OP', setor: null, email: 'otavio.prado@empresa.example', papel: 'gestor', ativo: null },
    ],
  };
}

export const RECUSA = 'Só quem administra todos os espaços muda isso.';

// Rotas que guardam o que recebem, como o serviço.
export function rotas(cfg = pacote(), extra = {}) {
  const pessoa = (a) => cfg.pessoas.find((p) => encodeURIComponent(p.id) === a.path.split('/')[4]);
  return {
    'GET /api/admin/config': () => cfg,
    'PATCH /api/admin/pessoas/1/papel': (a) => Object.assign(pessoa(a), a.body),
    'PATCH /api/admin/pessoas/1': (a) => Object.assign(pessoa(a), a.body),
    'PATCH /api/admin/pessoas/p%204': (a) => Object.assign(pessoa(a), a.body),
    ...extra,
  };
}

export async function abrirPapeis(nav, opcoes = {}) {
  const p = await abrirApp(nav, { me: ME.admin, movimentoReduzido: true, hash: '#/config/papeis', rotas: opcoes.rotas || rotas(), ...opcoes });
  await esperarAte(p, () => !!document.querySelector('#view .cfg-pagina[data-section="papeis"] .pap'));
  return p;
}

