// Avisos do sistema: com a janela atrás de outra, o que chega para a pessoa vira
// um aviso num servidor de notificações do próprio teste (na sessão D-Bus do
// teste), com o texto escapado; o clique traz a janela para a frente no pedido
// e marca a notificação como lida no serviço.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { esperar } from "./apoio/webdriver.mjs";
import { Cliente } from "./apoio/contrato.mjs";
import { EMAIL, entrarComo, lerNoServico, servicoDoArquivo } from "./apoio/jornada.mjs";

const apoio = (nome) => fileURLToPath(new URL(`./apoio/${nome}`, import.meta.url));
const { servico } = servicoDoArquivo("avisos");
const MARCACAO = '<b>ERP</b> <a href="https://exemplo.invalid/x">aqui</a>';

// Um processo de apoio que diz "pronto" (ou "pronta") quando está de pé; fecha pela entrada padrão.
async function apoiar(comando, args) {
  const p = spawn(comando, args, { stdio: ["pipe", "pipe", "inherit"] });
  await new Promise((ok, falha) => {
    p.stdout.on("data", (d) => /pront[oa]/.test(String(d)) && ok());
    p.once("exit", (c) => falha(new Error(`${args[0]} saiu com ${c}`)));
  });
  return {
    escrever: (linha) => p.stdin.write(linha + "\n"),
    fechar: () =>
      new Promise((ok) => {
        p.removeAllListeners("exit");
        p.once("exit", ok);
        p.stdin.end();
      }),
  };
}

const pasta = mkdtempSync(join(tmpdir(), "marlune-avisos-"));
const registro = join(pasta, "avisos.jsonl");
const registrados = () =>
  existsSync(registro) ? readFileSync(registro, "utf8").trim().split("\n").filter(Boolean).map((l) => JSON.parse(l)) : [];
let avisos;

before(async () => {
  avisos = await apoiar("/usr/bin/python3", [apoio("servidor-de-avisos.py"), registro]);
});
after(async () => {
  if (avisos) await avisos.fechar();
});

test("com a janela atrás, uma resposta e um aceite viram avisos escapados; o clique abre o pedido e marca como lida", async () => {
  const s = await entrarComo(EMAIL.lia);
  const outra = [];
  try {
    const api = new Cliente(servico().porta, readFileSync(process.env.MARLUNE_DEV_CA));
    const [rafael, tereza, lia] = await Promise.all([api.entrar("rafael.dias"), api.entrar("tereza.lima"), api.entrar("lia.moreira")]);

    // Outra janela toma o foco: a primeira pergunta só semeia (nada do que já havia aparece).
    outra.push(await apoiar("python3", [apoio("outra-janela.py")]));
    await new Promise((r) => setTimeout(r, 3000));
    assert.deepEqual(registrados(), [], "nada do que já existia vira aviso");

    await api.dados("POST", "/api/pedidos/PED-1043/mensagens", { token: rafael, corpo: { corpo: "Já estamos vendo." } });
    const config = await api.dados("GET", "/api/admin/config?espaco=tecnologia", { token: tereza });
    const erp = config.caminhos.find((k) => k.slug === "erp");
    await api.dados("PATCH", `/api/admin/caminhos/${erp.id}`, { token: tereza, corpo: { nome: MARCACAO } });
    await api.dados("POST", "/api/pedidos/PED-1053/triagem/aceitar", { token: rafael, corpo: {} });

    // Uma pergunta por minuto: os dois chegam na próxima.
    await esperar(() => registrados().filter((r) => r.tipo === "notify").length >= 2, 75000);
    const mostrados = registrados().filter((r) => r.tipo === "notify");
    assert.equal(mostrados.length, 2, JSON.stringify(mostrados));
    const resposta = mostrados.find((r) => r.corpo === "Nova resposta em PED-1043");
    const aceite = mostrados.find((r) => r.corpo.startsWith("PED-1053 entrou na fila de "));
    assert.ok(resposta && aceite, JSON.stringify(mostrados));
    assert.equal(resposta.titulo, "Marlune");
    assert.deepEqual(resposta.acoes.slice(0, 1), ["default"]);
    // A marcação do nome do caminho chega escapada: o servidor mostra o texto, não um link.
    assert.equal(
      aceite.corpo,
      "PED-1053 entrou na fila de Sistemas › &lt;b&gt;ERP&lt;/b&gt; &lt;a href=&quot;https://exemplo.invalid/x&quot;&gt;aqui&lt;/a&gt;",
    );

    // A outra janela segue com o foco: o clique é que traz a da Marlune.
    assert.equal(await s.executar("return document.hasFocus()"), false);
    avisos.escrever(`clicar ${resposta.id}`);
    await esperar(async () => (await s.executar("return location.hash")) === "#/p/1043", 15000);
    await esperar(() => s.executar("return document.hasFocus()"), 15000);
    await esperar(async () => {
      const n = await api.dados("GET", "/api/notificacoes?limite=20", { token: lia });
      return n.itens.some((i) => i.numero === "PED-1043" && i.texto === "Nova resposta em PED-1043" && i.lida);
    }, 15000);
    const n = await lerNoServico(s, "/api/notificacoes?limite=20");
    const daOutra = n.itens.find((i) => i.numero === "PED-1053" && i.texto.includes("entrou na fila"));
    assert.equal(daOutra.lida, false, "só a clicada fica lida");
  } finally {
    for (const o of outra) await o.fechar();
    await s.fechar();
  }
});
