// O fundo espacial na janela de verdade: a pausa segue o foco e a visibilidade da
// janela e o repouso (ninguém mexe nela), e enquanto dura o relógio do céu em canvas e as animações CSS do fundo
// ficam parados onde estavam.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";
import { Sessao, casaTemporaria, esperar } from "./apoio/webdriver.mjs";

const binario = process.env.MARLUNE_BIN;
const OUTRA_JANELA = fileURLToPath(new URL("./apoio/outra-janela.py", import.meta.url));
let s;

before(async () => {
  assert.ok(binario, "MARLUNE_BIN aponta para o executável");
  s = await Sessao.abrir({ binario, env: casaTemporaria() });
  await esperar(() => s.executar("return performance.getEntriesByName('marlune:login').length > 0"), 30000);
});

after(async () => {
  if (s) await s.fechar();
});

// Outra janela X que toma o foco (e esconde a do programa, se pedido) até ser fechada.
async function outraJanela(esconder) {
  const p = spawn("python3", [OUTRA_JANELA, ...(esconder ? ["--esconder"] : [])], { stdio: ["pipe", "pipe", "inherit"] });
  await new Promise((ok, falha) => {
    p.stdout.on("data", (d) => String(d).includes("pronta") && ok());
    p.once("exit", (c) => falha(new Error(`outra-janela saiu com ${c}`)));
  });
  return {
    fechar: () =>
      new Promise((ok) => {
        p.removeAllListeners("exit");
        p.once("exit", ok);
        p.stdin.end();
      }),
  };
}

// O estado visto pela página: a pausa, a visibilidade e cada animação do fundo.
const estado = () =>
  s.executar(`var fundo = document.getElementById('espaco');
    var anims = document.getAnimations().filter(function (a) { return a.effect && fundo.contains(a.effect.target); });
    var relogio = MarluneEspaco.relogio();
    return {
      pausa: document.documentElement.hasAttribute('data-espaco-pausa'),
      visivel: document.visibilityState,
      foco: document.hasFocus(),
      quando: Date.now(),
      estados: anims.map(function (a) { return a.playState; }).concat(relogio.andando ? 'running' : 'paused'),
      tempos: anims.map(function (a) { return [a.animationName, Math.round(a.currentTime)]; }).concat([['relógio do céu', relogio.tempo]])
    };`);

// O relógio do céu sempre conta; brilhos e estrela cadente só no tema escuro.
const todas = (e, playState) => e.estados.length > 0 && e.estados.every((x) => x === playState);

test("a pausa segue o foco e a visibilidade, e o movimento volta de onde parou", async () => {
  await esperar(async () => {
    const e = await estado();
    return !e.pausa && todas(e, "running");
  }, 10000);

  for (const [caso, esconder, visivel] of [
    ["outra janela com o foco", false, "visible"],
    ["janela escondida", true, "hidden"],
  ]) {
    const outra = await outraJanela(esconder);
    let parado;
    try {
      parado = await esperar(async () => {
        const e = await estado();
        return e.pausa && todas(e, "paused") && e;
      }, 10000).catch(async () => assert.fail(`${caso}: não pausou: ${JSON.stringify(await estado())}`));
      assert.equal(parado.visivel, visivel, caso);
      assert.equal(parado.foco, false, caso);
      await new Promise((r) => setTimeout(r, 2000));
      assert.deepEqual((await estado()).tempos, parado.tempos, `${caso}: nada anda durante a pausa`);
    } finally {
      await outra.fechar();
    }
    const voltou = await esperar(async () => {
      const e = await estado();
      return !e.pausa && todas(e, "running") && e;
    }, 10000).catch(async () => assert.fail(`${caso}: não voltou: ${JSON.stringify(await estado())}`));
    // Volta de onde parou: cada animação andou menos que o tempo passado desde a pausa,
    // descontados os 2 s em que ficou comprovadamente parada.
    const passou = voltou.quando - parado.quando;
    parado.tempos.forEach(([nome, ms], i) => {
      const [nomeDepois, msDepois] = voltou.tempos[i] || [];
      if (nomeDepois !== nome) return;
      assert.ok(msDepois - ms < passou - 1500, `${caso}: ${nome} andou ${msDepois - ms} ms em ${passou} ms com 2 s de pausa`);
    });
  }
});

test("sem entrada pelo prazo de repouso o céu para, e o primeiro movimento o retoma do mesmo ponto", async () => {
  await s.moverPonteiro(10, 10);
  await esperar(async () => {
    const e = await estado();
    return !e.pausa && todas(e, "running");
  }, 10000);
  // Prazo curto só para o teste; o de verdade é um minuto.
  await s.executar("MarluneEspaco.definirRepouso(1500)");
  try {
    const parado = await esperar(async () => {
      const e = await estado();
      return e.pausa && todas(e, "paused") && e;
    }, 10000).catch(async () => assert.fail(`não pausou em repouso: ${JSON.stringify(await estado())}`));
    assert.equal(parado.visivel, "visible");
    assert.equal(parado.foco, true, "o repouso pausa mesmo com o foco na janela");
    await new Promise((r) => setTimeout(r, 2000));
    assert.deepEqual((await estado()).tempos, parado.tempos, "nada anda durante o repouso");

    await s.moverPonteiro(200, 150);
    const voltou = await esperar(async () => {
      const e = await estado();
      return !e.pausa && todas(e, "running") && e;
    }, 5000).catch(async () => assert.fail(`o movimento não retomou: ${JSON.stringify(await estado())}`));
    const passou = voltou.quando - parado.quando;
    const [, antes] = parado.tempos.at(-1);
    const [, depois] = voltou.tempos.at(-1);
    assert.ok(depois >= antes && depois - antes < passou - 1500, `o relógio do céu saltou de ${antes} para ${depois} em ${passou} ms`);

    // Sem nova entrada, o repouso volta.
    await esperar(async () => (await estado()).pausa, 10000);
  } finally {
    await s.executar("MarluneEspaco.definirRepouso()");
  }
});
