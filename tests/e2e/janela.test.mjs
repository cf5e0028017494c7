// A janela reabre onde foi deixada: tamanho e lugar guardados ao fechar, na
// pasta de estado da pessoa, e conferidos contra a tela na partida seguinte.
import { test, afterEach } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { Sessao, casaTemporaria, esperar } from "./apoio/webdriver.mjs";

const binario = process.env.MARLUNE_BIN;
const APP_ID = process.env.MARLUNE_APP_ID;
const FECHAR = fileURLToPath(new URL("./apoio/fechar-janela.py", import.meta.url));
// O Xvfb dos testes: 1600x1000, sem gerenciador de janelas nem painéis.
const TELA = { largura: 1600, altura: 1000 };
const PADRAO = { largura: 1440, altura: 900 };
const abertas = [];

// Uma instância só por sessão do D-Bus: o programa de um teste precisa ter
// saído antes que o do seguinte comece.
afterEach(async () => {
  while (abertas.length) await abertas.pop().fechar();
});

function casaComEstado() {
  const casa = casaTemporaria();
  const estado = join(casa.HOME, ".local/state");
  return { env: { ...casa, XDG_STATE_HOME: estado }, arquivo: join(estado, "marlune", "janela.json") };
}

async function abrir(env) {
  const s = await Sessao.abrir({ binario, env });
  abertas.push(s);
  await esperar(async () => (await s.executar("return document.readyState")) === "complete", 30000);
  return s;
}

// A janela X de verdade do programa (a janela-líder de 10x10 do GDK não conta):
// id e retângulo como o servidor X os tem.
function janelaX() {
  const arvore = execFileSync("xwininfo", ["-root", "-children"], { encoding: "utf8" });
  const linha = /^\s+(0x[0-9a-f]+) "Marlune": \("([^"]*)" "[^"]*"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/gm;
  const achadas = [...arvore.matchAll(linha)].filter((m) => m[2] === APP_ID && Number(m[3]) > 10);
  assert.equal(achadas.length, 1, arvore);
  const [, id, , largura, altura, x, y] = achadas[0];
  return { id, x: Number(x), y: Number(y), largura: Number(largura), altura: Number(altura) };
}

async function retanguloAssentado(esperado) {
  let visto;
  await esperar(() => {
    visto = janelaX();
    return visto.largura === esperado.largura && visto.altura === esperado.altura;
  }, 10000).catch(() => assert.fail(`a janela ficou em ${JSON.stringify(visto)}`));
  const { id, ...retangulo } = visto;
  return retangulo;
}

// Como o botão de fechar de um gerenciador de janelas; o programa sai com a última janela.
async function fecharPelaJanela(s) {
  const pids = s.programa();
  execFileSync("python3", [FECHAR, janelaX().id]);
  const vivo = (pid) => {
    try {
      return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
    } catch {
      return false;
    }
  };
  await esperar(() => !pids.some(vivo), 15000).catch(() => assert.fail("o programa não saiu ao fechar a janela"));
  abertas.splice(abertas.indexOf(s), 1);
  await s.fechar();
}

test("a janela reabre no tamanho e no lugar em que foi fechada", async () => {
  assert.ok(binario && APP_ID, "MARLUNE_BIN e MARLUNE_APP_ID definidos");
  const { env, arquivo } = casaComEstado();
  const primeira = await abrir(env);
  assert.deepEqual(
    await retanguloAssentado(PADRAO),
    { x: (TELA.largura - PADRAO.largura) / 2, y: (TELA.altura - PADRAO.altura) / 2, ...PADRAO },
    "a primeira partida abre no tamanho padrão, centrada",
  );
  await primeira.pedir("POST", "/window/rect", { x: 120, y: 80, width: 1100, height: 700 });
  const mudada = await retanguloAssentado({ largura: 1100, altura: 700 });
  assert.deepEqual([mudada.x, mudada.y], [120, 80]);
  await fecharPelaJanela(primeira);

  assert.ok(existsSync(arquivo), `${arquivo} existe depois de fechar`);
  assert.deepEqual(JSON.parse(readFileSync(arquivo, "utf8")), {
    versao: 1,
    largura: 1100,
    altura: 700,
    x: 120,
    y: 80,
    maximizada: false,
  });

  const segunda = await abrir(env);
  assert.deepEqual(await retanguloAssentado({ largura: 1100, altura: 700 }), { x: 120, y: 80, largura: 1100, altura: 700 });
  assert.deepEqual(await segunda.pedir("GET", "/window/rect"), { x: 120, y: 80, width: 1100, height: 700 });
});

// O arquivo de estado como outro programa, um monitor desligado ou um disco
// com defeito o deixariam: a janela abre sempre, inteira na tela.
const ARQUIVOS = [
  {
    nome: "lugar num monitor que não existe mais",
    texto: JSON.stringify({ versao: 1, largura: 1100, altura: 700, x: 5000, y: 100, maximizada: false }),
    esperado: { x: TELA.largura - 1100, y: 100, largura: 1100, altura: 700 },
  },
  {
    nome: "maior que a tela e acima dela",
    texto: JSON.stringify({ versao: 1, largura: 3000, altura: 2000, x: -400, y: -300, maximizada: false }),
    esperado: { x: 0, y: 0, ...TELA },
  },
  {
    nome: "menor que o mínimo",
    texto: JSON.stringify({ versao: 1, largura: 300, altura: 200, x: 40, y: 30, maximizada: false }),
    esperado: { x: 40, y: 30, largura: 960, altura: 640 },
  },
  {
    nome: "lixo",
    texto: "\u0000\u0001janela=grande\n{",
    esperado: { x: 80, y: 50, ...PADRAO },
    linha: /\[marlune\] geometria da janela ignorada \(.*janela\.json\): o arquivo não é JSON válido; a janela abre no tamanho padrão/,
  },
  {
    nome: "tipos errados",
    texto: JSON.stringify({ versao: 1, largura: "1100", altura: 700, maximizada: "não" }),
    esperado: { x: 80, y: 50, ...PADRAO },
    linha: /\[marlune\] geometria da janela ignorada .*"largura" não é um número inteiro/,
  },
];

for (const caso of ARQUIVOS) {
  test(`arquivo de estado: ${caso.nome}`, async () => {
    const { env, arquivo } = casaComEstado();
    mkdirSync(dirname(arquivo), { recursive: true });
    writeFileSync(arquivo, caso.texto);
    const s = await abrir(env);
    assert.deepEqual(await retanguloAssentado(caso.esperado), caso.esperado);
    if (caso.linha) assert.match(s.saida(), caso.linha);
    // Ao fechar, o arquivo volta a ser um que o programa entende.
    await fecharPelaJanela(s);
    assert.deepEqual(JSON.parse(readFileSync(arquivo, "utf8")), {
      versao: 1,
      largura: caso.esperado.largura,
      altura: caso.esperado.altura,
      x: caso.esperado.x,
      y: caso.esperado.y,
      maximizada: false,
    });
  });
}
