// A interface na janela de verdade contra o serviço local: entrar por código e
// por "Entrar como", o cromo por papel, sair, sessão que sobrevive ao reinício
// (chaveiro real) e sessão revogada no serviço.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { Sessao, casaTemporaria, esperar } from "./apoio/webdriver.mjs";
import { Servico } from "./apoio/servico.mjs";

const binario = process.env.MARLUNE_BIN;
const artefatos = process.env.MARLUNE_ARTEFATOS || join(process.cwd(), "artefatos");
let servico;

before(async () => {
  mkdirSync(artefatos, { recursive: true });
  servico = await Servico.subir({ binario: process.env.MARLUNE_SERVICO_BIN, ca: process.env.MARLUNE_DEV_CA });
});
after(async () => {
  if (servico) await servico.parar();
});

// O chaveiro é um só para o arquivo inteiro: um teste começa sem sessão guardada.
async function abrir(casa = casaTemporaria(), { semSessao = true } = {}) {
  const s = await Sessao.abrir({ binario, env: casa });
  await esperar(async () => (await s.executar("return document.readyState")) === "complete");
  if (semSessao && (await s.invocar("auth_status", {})).ok?.logado) {
    await s.invocar("auth_sair", {});
    await s.executar("location.reload()");
    await esperar(async () => (await s.executar("return document.readyState")) === "complete");
  }
  return s;
}
const naEntrada = (s) => s.executar("return !!document.querySelector('#login .login-caixa') && document.getElementById('app').inert");
const naAplicacao = (s) => s.executar("return !document.getElementById('app').inert && !!document.querySelector('#nav [data-go]')");
const menu = (s) => s.executar("return Array.from(document.querySelectorAll('#nav [data-go]')).map(function (b) { return b.getAttribute('data-go'); })");

// A tela de entrada se redesenha a cada tecla; o valor vai pelo evento de input.
function preencher(s, seletor, texto) {
  return s.executar(
    "var el = document.querySelector(arguments[0]); el.focus(); el.value = arguments[1];" +
      "el.dispatchEvent(new Event('input', { bubbles: true }));",
    seletor,
    texto,
  );
}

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
    await preencher(s, "#loginEmail", "lia.moreira@empresa.example");
    await s.clicar(await s.elemento("form[data-submit=login-enviar] button[type=submit]"));
    await esperar(() => s.executar("return !!document.getElementById('loginCodigo')"), 20000);
    const codigo = servico.codigoPara("lia.moreira@empresa.example");
    assert.match(codigo, /^\d{6}$/);
    await preencher(s, "#loginCodigo", codigo);
    // Com seis dígitos a tela pode enviar sozinha; senão, envia o formulário.
    await new Promise((r) => setTimeout(r, 300));
    await s.executar(
      "var f = document.querySelector('form[data-submit=login-verificar]');" +
        "var b = f && f.querySelector('button[type=submit]'); if (b && !b.disabled) f.requestSubmit(b);",
    );
    await esperar(() => naAplicacao(s), 20000);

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
    await servico.recomecar();
    // O sino lê as notificações: a primeira chamada depois da revogação.
    await s.clicar(await s.elemento("#bellBtn"));
    await esperar(() => naEntrada(s), 40000);
    const aviso = await s.executar("var a = document.querySelector('.login-aviso'); return a ? a.textContent : ''");
    assert.equal(aviso.trim(), "Sua sessão terminou. Entre de novo.");
  } finally {
    await s.fechar();
  }
});
