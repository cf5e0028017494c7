// A atualização do arquivo por usuário na janela de verdade: a versão 0.1.0,
// desempacotada numa pasta da pessoa, acha a 0.2.0 no serviço de
// desenvolvimento, baixa, confere, se troca e volta como 0.2.0. Um pacote
// adulterado é recusado e nada é trocado.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Sessao, casaTemporaria, esperar } from "./apoio/webdriver.mjs";
import { Servico } from "./apoio/servico.mjs";

const { MARLUNE_BIN_V1: V1, MARLUNE_BIN_V2: V2, MARLUNE_CHAVE_TESTE: CHAVE } = process.env;
const ASSINAR = join(process.cwd(), "scripts/assinar-pacote");
const URL_BASE = "https://localhost:8443/download";
const PLATAFORMA = `linux-${process.arch === "x64" ? "x86_64" : process.arch}`;
const pasta = mkdtempSync(join(tmpdir(), "marlune-atualizacao-"));
const atualizacoes = join(pasta, "atualizacoes");
const casa = casaTemporaria();
const app = join(casa.HOME, "Aplicativos");
const executavel = join(app, "marlune/bin/marlune");
let servico;

// O arquivo por usuário da versão, como o scripts/assinar-pacote o assina.
function empacotar(binario, versao, saida) {
  execFileSync(ASSINAR, ["-k", CHAVE, "-e", binario, "-v", versao, "-u", URL_BASE, "-o", saida], { stdio: "ignore" });
  return join(saida, `marlune-${versao}-${PLATAFORMA}.tar.gz`);
}

before(async () => {
  assert.ok(V1 && V2 && CHAVE, "MARLUNE_BIN_V1, MARLUNE_BIN_V2 e MARLUNE_CHAVE_TESTE definidos");
  mkdirSync(app, { recursive: true });
  execFileSync("tar", ["-xzf", empacotar(V1, "0.1.0", join(pasta, "v1")), "-C", app]);
  empacotar(V2, "0.2.0", atualizacoes);
  servico = await Servico.subir({ binario: process.env.MARLUNE_SERVICO_BIN, ca: process.env.MARLUNE_DEV_CA, atualizacoes });
});

after(async () => {
  if (servico) await servico.parar();
});

const estado = async (s) => (await s.invocar("atualizacao_status", {})).ok;

test("um pacote adulterado é recusado e nada é trocado", async () => {
  const arquivo = join(atualizacoes, `marlune-0.2.0-${PLATAFORMA}.tar.gz`);
  const bom = readFileSync(arquivo);
  const adulterado = Buffer.from(bom);
  adulterado[adulterado.length - 20] ^= 0xff;
  writeFileSync(arquivo, adulterado);
  const antes = readFileSync(executavel);
  const s = await Sessao.abrir({ binario: executavel, env: casa });
  try {
    // A primeira procura vem 30 s depois da partida.
    await esperar(() => /\[marlune\] atualização: /.test(s.saida()), 60000, 500).catch(() =>
      assert.fail("nenhuma falha registrada:\n" + s.saida()),
    );
    assert.deepEqual(await estado(s), { estado: "nada" });
    assert.ok(readFileSync(executavel).equals(antes), "o executável não mudou");
    assert.deepEqual(readdirSync(join(app, "marlune/bin")), ["marlune"]);
  } finally {
    await s.fechar();
    writeFileSync(arquivo, bom);
  }
});

test("a 0.1.0 baixa a 0.2.0, se troca e volta como 0.2.0", async () => {
  const s = await Sessao.abrir({ binario: executavel, env: casa });
  let depois;
  try {
    assert.equal((await s.invocar("app_info", {})).ok.versao, "0.1.0");
    await esperar(async () => (await estado(s)).estado === "pronta", 90000, 500).catch(async () =>
      assert.fail("a versão nova não ficou pronta: " + JSON.stringify(await estado(s)) + "\n" + s.saida()),
    );
    assert.deepEqual(await estado(s), { estado: "pronta", versao: "0.2.0" });
    // O mesmo processo recomeça com o executável novo e o mesmo ambiente: o
    // servidor de automação volta na mesma porta, e um driver novo se liga a ele.
    const [pid] = s.programa();
    const ambiente = readFileSync(`/proc/${pid}/environ`, "utf8").split("\0");
    const alvo = ambiente.find((v) => v.startsWith("WEBKIT_INSPECTOR_SERVER=")).split("=")[1];
    // Pedido depois da resposta do WebDriver: o processo some no meio dela.
    await s.executar("setTimeout(function () { window.__MARLUNE_SHELL__.invoke('atualizacao_reiniciar', {}); }, 300); return true");
    // Recomeçou quando a imagem do processo é a 0.2.0 e o servidor de automação escuta de novo.
    const v2 = readFileSync(V2);
    await esperar(() => readFileSync(`/proc/${pid}/exe`).equals(v2), 30000, 200);
    const [host, porta] = alvo.split(":");
    await esperar(() => new Promise((ok) => connect(Number(porta), host).once("connect", function () { this.end(); ok(true); }).once("error", () => ok(false))), 30000, 200);
    depois = await Sessao.conectar(alvo);
    await esperar(async () => (await depois.executar("return document.readyState")) === "complete");
    assert.equal((await depois.invocar("app_info", {})).ok.versao, "0.2.0");
    assert.ok(readFileSync(executavel).equals(readFileSync(V2)), "o executável é o da 0.2.0");
    assert.deepEqual(readdirSync(join(app, "marlune/bin")), ["marlune"]);
  } finally {
    if (depois) await depois.fechar();
    await s.fechar();
  }
});
