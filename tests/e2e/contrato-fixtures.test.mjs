// As respostas roteirizadas que os testes da interface compartilham, conferidas
// contra o serviço local de verdade: cada membro em que a fixture se apoia
// precisa existir na resposta real, com o mesmo tipo JSON. Sem isso uma tela
// fica verde contra uma forma que o serviço nunca manda.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, rmSync } from "node:fs";
import { Servico } from "./apoio/servico.mjs";
import { Cliente, divergencias } from "./apoio/contrato.mjs";
import { ME, CONTADORES } from "../web/apoio-nucleo.mjs";
import { rotasConfig } from "../web/apoio-config.mjs";
import { rotas as rotasCaminhos } from "../web/apoio-caminhos-regras.mjs";
import { servicoTipos } from "../web/apoio-config-catalogo.mjs";
import { rotas as rotasPapeis } from "../web/apoio-config-papeis.mjs";
import { rotas as rotasPrazos } from "../web/apoio-config-prazos.mjs";
import { rotas as rotasIntegracao } from "../web/apoio-config-integracao.mjs";
import { rotasFila, item, filaGrande } from "../web/apoio-fila.mjs";
import { catalogo, IA } from "../web/apoio-novo.mjs";
import { pedido } from "../web/apoio-pedido.mjs";
import { inicioEquipe, inicioPortal, painelMes } from "../web/apoio/inicio-dados.mjs";

// Quem é quem na semente do serviço.
const TEREZA = "tereza.lima"; // admin dos dois espaços
const BRUNA = "bruna.costa"; // atendente
const OTAVIO = "otavio.prado"; // gestor de Operações
const LIA = "lia.moreira"; // solicitante

// Por rota roteirizada: o caminho perguntado ao serviço quando não é o mesmo
// (espaço explícito, escopo, número que a semente tem; uma lista junta as
// respostas), os objetos cujas chaves são dados e os valores de forma livre.
const ROTAS = {
  "GET /api/admin/config": { real: "/api/admin/config?espaco=tecnologia", livres: ["regras[].quando"] },
  "GET /api/pedidos": { real: "/api/pedidos?escopo=fila&ordem=score&pageSize=200" },
  // Na semente o pedido em triagem ainda não tem conversa; o 1029 tem mensagens
  // públicas e internas e um registro sem autor (a task do Vandro).
  "GET /api/pedidos/PED-7": { real: ["/api/pedidos/PED-1046", "/api/pedidos/PED-1029"] },
  "POST /api/ia/classificar": { mapas: ["acao.campos"] },
};

// Cada linha: de onde vêm as respostas roteirizadas e quem pergunta (mais de
// uma pessoa junta as respostas). Toda rota GET do mapa entra sozinha, então
// uma rota nova numa fixture já é conferida; `corpo` confere também a escrita.
// `aceitos`, por rota: onde a fixture foge da forma de propósito, com o motivo;
// um aceito que deixa de divergir também falha.
const CASOS = [
  // A semente não tem admin que também seja gestor: a forma de gestorDe vem do Otávio.
  { origem: "apoio-nucleo ME.admin", pessoa: [TEREZA, OTAVIO], rotas: { "GET /api/me": ME.admin } },
  { origem: "apoio-nucleo ME.atendente", pessoa: BRUNA, rotas: { "GET /api/me": ME.atendente } },
  { origem: "apoio-nucleo ME.gestor", pessoa: OTAVIO, rotas: { "GET /api/me": ME.gestor } },
  { origem: "apoio-nucleo ME.solicitante", pessoa: LIA, rotas: { "GET /api/me": ME.solicitante } },
  { origem: "apoio-nucleo CONTADORES", pessoa: OTAVIO, rotas: { "GET /api/nav/contadores": CONTADORES } },
  { origem: "apoio-config rotasConfig()", pessoa: TEREZA, rotas: rotasConfig() },
  { origem: "apoio-caminhos-regras rotas()", pessoa: TEREZA, rotas: rotasCaminhos() },
  { origem: "apoio-config-catalogo servicoTipos()", pessoa: TEREZA, rotas: servicoTipos().rotas },
  {
    origem: "apoio-config-papeis rotas()", pessoa: TEREZA, rotas: rotasPapeis(),
    aceitos: { "GET /api/admin/config": { "setores[1].id": "id numérico de propósito: o convite manda o id do setor como veio" } },
  },
  { origem: "apoio-config-prazos rotas()", pessoa: TEREZA, rotas: rotasPrazos() },
  { origem: "apoio-config-integracao rotas()", pessoa: TEREZA, rotas: rotasIntegracao() },
  { origem: "apoio-fila rotasFila()", pessoa: BRUNA, rotas: rotasFila([item(1), ...filaGrande(10)]) },
  { origem: "apoio-novo catalogo()", pessoa: LIA, rotas: { "GET /api/catalogo": catalogo() } },
  ...[
    ["aplicar", IA.aplicar(), { titulo: "Erro no ERP ao lançar nota fiscal", descricao: "A tela mostra uma mensagem de erro." }],
    ["sugerida", IA.sugerida(), { titulo: "Preciso de um notebook", descricao: "" }],
    ["repetido", IA.repetido(), { titulo: "Estoque negativo no depósito 03", descricao: "O item 10022 aparece com -40 unidades." }],
    ["nenhuma", IA.nenhuma(), { titulo: "Bom dia a todos, pessoal", descricao: "" }],
  ].map(([nome, valor, corpo]) => ({
    origem: `apoio-novo IA.${nome}()`, pessoa: LIA, rotas: { "POST /api/ia/classificar": valor }, corpo,
    aceitos: nome === "sugerida"
      ? { "POST /api/ia/classificar": { "acao.campos": "o modelo local nunca preenche campos; a tela usa os que vierem" } }
      : {},
  })),
  { origem: "apoio-pedido pedido()", pessoa: TEREZA, rotas: { "GET /api/pedidos/PED-7": pedido("PED-7") } },
  { origem: "inicio-dados inicioEquipe()", pessoa: TEREZA, rotas: { "GET /api/inicio": inicioEquipe() } },
  { origem: "inicio-dados inicioPortal()", pessoa: OTAVIO, rotas: { "GET /api/inicio": inicioPortal() } },
  { origem: "inicio-dados painelMes()", pessoa: TEREZA, rotas: { "GET /api/painel?periodo=mes": painelMes() } },
];

// O que as fixtures mostram e a semente não tem: uma região de feriados, um tipo
// aberto só a alguns setores, um caminho no terceiro nível e um item na outbox
// do Vandro (o aceite de um pedido cria a task; sem chave guardada, ele espera).
async function preparar(api) {
  const cfg = await api("GET", "/api/admin/config?espaco=tecnologia");
  const id = (lista, campo, valor) => lista.find((x) => x[campo] === valor).id;
  await api("PATCH", "/api/admin/calendario?espaco=tecnologia", { feriadosRegioes: ["BR"] });
  await api("PATCH", `/api/admin/tipos/${id(cfg.tipos, "slug", "software")}?espaco=tecnologia`, {
    quemPodeAbrir: "setores", setoresPermitidos: [id(cfg.setores, "nome", "Financeiro"), id(cfg.setores, "nome", "Operações")],
  });
  const novo = await api("POST", "/api/admin/caminhos?espaco=tecnologia", {});
  await api("PATCH", `/api/admin/caminhos/${novo.id}?espaco=tecnologia`, { paiId: id(cfg.caminhos, "slug", "rede") });
  await api("POST", "/api/pedidos/PED-1053/triagem/aceitar", {});
}

// O que cada caso pergunta ao serviço: [{ rota, metodo, caminhos, valor, marcas }].
function perguntas(caso) {
  return Object.keys(caso.rotas)
    .filter((rota) => rota.startsWith("GET ") || caso.corpo)
    .map((rota) => {
      const [metodo, caminhoFixture] = rota.split(" ");
      const r = caso.rotas[rota];
      const valor = typeof r === "function" ? r({ method: metodo, path: caminhoFixture, body: caso.corpo }) : r;
      const { real, mapas = [], livres = [] } = ROTAS[rota] || {};
      return { rota, metodo, caminhos: [real || caminhoFixture].flat(), valor, marcas: { mapas, livres } };
    });
}

describe("a comparação de forma", () => {
  // Cada linha: fixture, respostas reais, marcas, o que tem de sair (vazio: nada diverge).
  const linhas = [
    ["membro que o serviço não manda", { espaco: { id: "1", vandroWorkspaceId: "ws" } }, [{ espaco: { id: "1" } }], {},
      ["espaco.vandroWorkspaceId ausente no serviço"]],
    ["outro tipo", { id: "p1", ativo: true }, [{ id: 1, ativo: 1 }], {},
      ["id: texto na fixture, número no serviço", "ativo: booleano na fixture, número no serviço"]],
    ["null de qualquer lado aceita", { a: null, b: "x", c: { d: 1 } }, [{ a: 3, b: null, c: null }], {}, []],
    ["ora nulo, ora objeto: só objeto", { a: true }, [{ a: null }, { a: {} }], {}, ["a: booleano na fixture, objeto no serviço"]],
    ["membro a mais no serviço não conta", { a: 1 }, [{ a: 2, b: "x" }], {}, []],
    ["elemento contra todos os elementos reais", { l: [{ a: 1, b: "x" }] }, [{ l: [{ a: 2 }, { a: 3, b: "y" }] }], {}, []],
    ["elemento com membro que nenhum real tem", { l: [{ a: 1 }, { z: 1 }] }, [{ l: [{ a: 2 }] }], {}, ["l[1].z ausente no serviço"]],
    ["lista vazia no serviço não passa calada", { l: [{ a: 1 }] }, [{ l: [] }], {}, ["l: lista vazia no serviço, nada com que comparar"]],
    ["lista vazia numa resposta, cheia na outra", { l: [{ a: 1 }] }, [{ l: [] }, { l: [{ a: 5 }] }], {}, []],
    ["lista vazia na fixture não pede nada", { l: [] }, [{ l: [] }], {}, []],
    ["lista de listas", { m: [[1, "a"]] }, [{ m: [[2], [3]] }], {}, ["m[0][1]: texto na fixture, número no serviço"]],
    ["mapa compara valores, não chaves", { n: { P1: { base: 1 }, X: { base: "a" } } }, [{ n: { P9: { base: 2 } } }], { mapas: ["n"] },
      ["n.X.base: texto na fixture, número no serviço"]],
    ["mapa vazio no serviço não passa calado", { n: { a: 1 } }, [{ n: {} }], { mapas: ["n"] }, ["n: mapa vazio no serviço, nada com que comparar"]],
    ["mapa de mapas", { m: { a: { b: true } } }, [{ m: { x: { y: false } } }], { mapas: ["m", "m.*"] }, []],
    ["sem marcar o mapa, a chave conta", { m: { a: 1 } }, [{ m: { x: 1 } }], {}, ["m.a ausente no serviço"]],
    ["mapa dentro de lista", { l: [{ m: { k: 1 } }] }, [{ l: [{ m: { j: "1" } }] }], { mapas: ["l[].m"] },
      ["l[0].m.k: número na fixture, texto no serviço"]],
    ["valor livre: só o tipo", { q: { "==": [1, 1] } }, [{ q: { and: [] } }], { livres: ["q"] }, []],
    ["valor livre de outro tipo", { q: true }, [{ q: { and: [] } }], { livres: ["q"] }, ["q: booleano na fixture, objeto no serviço"]],
  ];
  for (const [nome, fixture, reais, marcas, esperado] of linhas) {
    test(nome, () => {
      assert.deepEqual(divergencias(fixture, reais, marcas).map((d) => d.texto), esperado);
    });
  }
});

describe("fixtures da interface contra o serviço de verdade", () => {
  let servico;
  let cliente;
  const tokens = new Map();
  const token = async (login) => {
    if (!tokens.has(login)) tokens.set(login, await cliente.entrar(login));
    return tokens.get(login);
  };

  before(async () => {
    assert.ok(process.env.MARLUNE_SERVICO_BIN, "falta MARLUNE_SERVICO_BIN (o executável do serviço)");
    assert.ok(process.env.MARLUNE_DEV_CA, "falta MARLUNE_DEV_CA (a CA do build de desenvolvimento)");
    servico = await Servico.subir({ binario: process.env.MARLUNE_SERVICO_BIN, ca: process.env.MARLUNE_DEV_CA, portasLivres: true });
    assert.ok(servico.porta, "o serviço não disse a porta:\n" + servico.log());
    cliente = new Cliente(servico.porta, readFileSync(process.env.MARLUNE_DEV_CA));
    const admin = await token(TEREZA);
    await preparar((metodo, caminho, corpo) => cliente.dados(metodo, caminho, { token: admin, corpo }));
  });
  after(async () => {
    if (!servico) return;
    await servico.parar();
    rmSync(servico.pasta, { recursive: true, force: true });
  });

  for (const caso of CASOS) {
    const pessoas = [caso.pessoa].flat();
    describe(caso.origem, () => {
      for (const p of perguntas(caso)) {
        test(`${p.metodo} ${p.caminhos.join(" + ")} como ${pessoas.join(" + ")}`, async () => {
          const reais = [];
          for (const pessoa of pessoas)
            for (const caminho of p.caminhos)
              reais.push(await cliente.dados(p.metodo, caminho, { token: await token(pessoa), corpo: caso.corpo }));
          const nome = `${p.metodo} ${p.caminhos.join(" + ")}`;
          const aceitos = caso.aceitos?.[p.rota] || {};
          const achadas = divergencias(p.valor, reais, p.marcas);
          const falhas = achadas.filter((d) => !(d.caminho in aceitos)).map((d) => `${nome}: ${d.texto}`);
          for (const c of Object.keys(aceitos))
            if (!achadas.some((d) => d.caminho === c)) falhas.push(`${nome}: ${c} está nos aceitos mas já não diverge`);
          assert.deepEqual(falhas, [], `a fixture (${caso.origem}) se apoia no que o serviço não manda:\n` + falhas.join("\n"));
        });
      }
    });
  }
});
