// Atrás do proxy da empresa, como uma pessoa nova: com o proxy nas variáveis de
// ambiente (e o loopback pedido explicitamente com "<-loopback>"), a entrada por
// código e a página de um pedido chegam ao serviço pelo túnel de um tinyproxy.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { esperar } from "./apoio/webdriver.mjs";
import { EMAIL, entrarPorCodigo, esperarElemento, servicoDoArquivo } from "./apoio/jornada.mjs";

const { capturar } = servicoDoArquivo("proxy");
const pasta = mkdtempSync(join(tmpdir(), "marlune-proxy-"));
const registro = join(pasta, "tinyproxy.log");
let proxy;

const portaLivre = () =>
  new Promise((ok) => {
    const s = createServer().listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });

before(async () => {
  const porta = await portaLivre();
  writeFileSync(
    join(pasta, "tinyproxy.conf"),
    [`Port ${porta}`, "Listen 127.0.0.1", "Timeout 60", `LogFile "${registro}"`, "LogLevel Info", "Allow 127.0.0.1"].join("\n"),
  );
  proxy = spawn("tinyproxy", ["-d", "-c", join(pasta, "tinyproxy.conf")], { stdio: "ignore" });
  await esperar(() => {
    try {
      return readFileSync(registro, "utf8").includes("listening");
    } catch {
      return false;
    }
  }, 10000);
  // O programa herda o ambiente deste processo: é onde a pessoa configurou o proxy.
  process.env.https_proxy = `http://127.0.0.1:${porta}`;
  process.env.no_proxy = "<-loopback>";
});
after(() => proxy?.kill());

test("entrar por código e abrir um pedido passam pelo túnel do proxy", async () => {
  const s = await entrarPorCodigo(EMAIL.lia);
  try {
    await s.executar("location.hash = '#/p/1043'");
    await esperarElemento(s, "#view [data-act]");
    const titulo = await s.executar("return document.querySelector('#view').innerText");
    assert.match(titulo, /PED-1043/);
    await capturar(s, "pedido-pelo-proxy");
  } finally {
    await s.fechar();
  }
  const log = readFileSync(registro, "utf8");
  assert.match(log, /CONNECT localhost:8443/, "as chamadas passaram pelo proxy");
});
