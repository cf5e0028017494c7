// Uma instância só: a janela tem a classe da entrada do desktop, e uma segunda
// partida do programa sai com 0 e traz para a frente a janela que já está aberta.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { fileURLToPath } from "node:url";
import { Sessao, casaTemporaria, esperar } from "./apoio/webdriver.mjs";

const binario = process.env.MARLUNE_BIN;
const APP_ID = process.env.MARLUNE_APP_ID;
const OUTRA_JANELA = fileURLToPath(new URL("./apoio/outra-janela.py", import.meta.url));
const casa = casaTemporaria();
let s;

before(async () => {
  assert.ok(binario && APP_ID, "MARLUNE_BIN e MARLUNE_APP_ID definidos");
  s = await Sessao.abrir({ binario, env: casa });
  await esperar(() => s.executar("return performance.getEntriesByName('marlune:login').length > 0"), 30000);
});

after(async () => {
  if (s) await s.fechar();
});

// As janelas de nível mais alto com o título e a classe dados (WM_CLASS, nome e
// classe); a janela-líder de 10x10 que o GDK cria não conta.
function janelasDaClasse(classe) {
  const arvore = execFileSync("xwininfo", ["-root", "-children"], { encoding: "utf8" });
  const linha = /^\s+(0x[0-9a-f]+) "Marlune": \("([^"]*)" "([^"]*)"\)\s+(\d+)x(\d+)/gm;
  return [...arvore.matchAll(linha)].filter((m) => m[2] === classe && m[3] === classe && Number(m[4]) > 10);
}

async function outraJanela() {
  const p = spawn("python3", [OUTRA_JANELA], { stdio: ["pipe", "pipe", "inherit"] });
  await new Promise((ok, falha) => {
    p.stdout.on("data", (d) => String(d).includes("pronta") && ok());
    p.once("exit", (c) => falha(new Error(`outra-janela saiu com ${c}`)));
  });
  return () =>
    new Promise((ok) => {
      p.removeAllListeners("exit");
      p.once("exit", ok);
      p.stdin.end();
    });
}

test("a janela tem a classe do id do aplicativo, a mesma do StartupWMClass", () => {
  assert.equal(janelasDaClasse(APP_ID).length, 1);
});

test("a segunda partida sai com 0 e a janela aberta recebe a ativação", async () => {
  const fecharOutra = await outraJanela();
  try {
    await esperar(async () => !(await s.executar("return document.hasFocus()")), 10000);
    const segunda = spawn(binario, [], {
      env: { ...process.env, ...casa, WEBKIT_DISABLE_DMABUF_RENDERER: "1" },
      stdio: ["ignore", "ignore", "pipe"],
    });
    let erros = "";
    segunda.stderr.on("data", (d) => (erros += d));
    const codigo = await Promise.race([
      new Promise((ok) => segunda.once("exit", ok)),
      new Promise((ok) => setTimeout(() => ok("ainda rodando depois de 20 s"), 20000)),
    ]);
    if (segunda.exitCode === null) segunda.kill();
    assert.equal(codigo, 0, erros);
    await esperar(() => s.executar("return document.hasFocus()"), 10000).catch(() =>
      assert.fail("a janela aberta não voltou a ter o foco"),
    );
    assert.equal(janelasDaClasse(APP_ID).length, 1, "nenhuma janela nova");
    assert.equal((await s.janelas()).length, 1);
  } finally {
    await fecharOutra();
  }
});
