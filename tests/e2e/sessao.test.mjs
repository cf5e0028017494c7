// A interface na janela de verdade contra o serviço local: entrar por código e
// por "Entrar como", o cromo por papel, sair, sessão que sobrevive ao reinício
// (chaveiro real) e sessão revogada no serviço.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { Sessao, casaTemporaria, esperar } from "./apoio/webdriver.mjs";
import { entrarNaTela, naAplicacao, naEntrada, servicoDoArquivo } from "./apoio/jornada.mjs";

const binario = process.env.MARLUNE_BIN;
// As capturas da entrada e do cromo ficam na raiz dos artefatos.
const { artefatos, servico } = servicoDoArquivo();

// O chaveiro é um só para o arquivo inteiro: um teste começa sem sessão guardada.
async function abrir(casa = casaTemporaria(), { semSessao = true } = {}) {
  const s = await Sessao.abrir({ binario, env: casa });
  await esperar(async () => (await s.executar("return document.readyState")) === "complete");
  if (semSessao && (await s.invocar("auth_status", {})).ok?.logado) {
    await s.invocar("auth_sair", {});
    await s.recarregar();
  }
  return s;
}
const menu = (s) => s.executar("return Array.from(document.querySelectorAll('#nav [data-go]')).map(function (b) { return b.getAttribute('data-go'); })");

async function sair(s) {
  await s.clicar(await s.elemento("#avatarBtn"));
  await esperar(() => s.executar("return !!document.querySelector('[data-sair]')"));
  await s.clicar(await s.elemento("[data-sair]"));
  await esperar(() => naEntrada(s));
}

test("entrar por código como solicitante, ver o cromo nos dois temas e sair", async () => {
  const s = await abrir();
  try {
    await esperar(() => naEntrada(s), 20000);
    await s.captura(join(artefatos, "entrada.png"));
    await entrarNaTela(s, "lia.moreira@empresa.example");

    const itens = await menu(s);
    assert.ok(itens.includes("meus"), `menu: ${itens}`);
    assert.ok(!itens.includes("fila"), `solicitante não vê a fila: ${itens}`);
    const nome = await s.executar("return document.getElementById('avatarIni').textContent");
    assert.equal(nome, "LM");

    await new Promise((r) => setTimeout(r, 800));
    const tema = await s.executar("return document.documentElement.getAttribute('data-theme') || ''");
    await s.captura(join(artefatos, `cromo-${tema || "tema"}.png`));
    await s.clicar(await s.elemento("#themeBtn"));
    await esperar(async () => (await s.executar("return document.documentElement.getAttribute('data-theme') || ''")) !== tema);
    await new Promise((r) => setTimeout(r, 800));
    const outro = await s.executar("return document.documentElement.getAttribute('data-theme') || ''");
    await s.captura(join(artefatos, `cromo-${outro || "outro"}.png`));

    await sair(s);
    const status = await s.invocar("auth_status", {});
    assert.equal(status.ok.logado, false);
  } finally {
    await s.fechar();
  }
});

test("a administradora vê a fila e a configuração; a sessão sobrevive ao reinício pelo chaveiro", async () => {
  const casa = casaTemporaria();
  let s = await abrir(casa);
  try {
    await esperar(() => naEntrada(s), 20000);
    await s.clicar(await s.elemento("[data-act=login-dev][data-email='tereza.lima@empresa.example']"));
    await esperar(() => naAplicacao(s), 20000);
    const itens = await menu(s);
    assert.ok(itens.includes("fila"), `menu: ${itens}`);
    await s.captura(join(artefatos, "cromo-admin.png"));
  } finally {
    await s.fechar();
  }
  await new Promise((r) => setTimeout(r, 500));
  s = await abrir(casa, { semSessao: false });
  try {
    await esperar(() => naAplicacao(s), 20000);
    const status = await s.invocar("auth_status", {});
    assert.equal(status.ok.logado, true);
    assert.equal(status.ok.pessoa.email, "tereza.lima@empresa.example");
    await sair(s);
  } finally {
    await s.fechar();
  }
});

test("sessão revogada no serviço volta à entrada com o aviso", async () => {
  const s = await abrir();
  try {
    await esperar(() => naEntrada(s), 20000);
    await s.clicar(await s.elemento("[data-act=login-dev][data-email='bruna.costa@empresa.example']"));
    await esperar(() => naAplicacao(s), 20000);
    await servico().recomecar();
    // O sino lê as notificações: a primeira chamada depois da revogação.
    await s.clicar(await s.elemento("#bellBtn"));
    await esperar(() => naEntrada(s), 40000);
    const aviso = await s.executar("var a = document.querySelector('.login-aviso'); return a ? a.textContent : ''");
    assert.equal(aviso.trim(), "Sua sessão terminou. Entre de novo.");
  } finally {
    await s.fechar();
  }
});
