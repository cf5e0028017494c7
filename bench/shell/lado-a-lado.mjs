// Partida lado a lado: o piso da visão web (bench/shell/piso_webkit: janela e
// WebKitGTK nos mesmos ajustes, com uma página trivial), a Marlune de verdade e o
// Chromium do Debian em modo aplicativo com a mesma interface, no mesmo Xvfb,
// alternados. O piso é a âncora: o que passa dele é trabalho nosso.
// Mede, do início do processo: a tela de entrada desenhada (marca marlune:login)
// e a aplicação desenhada com sessão guardada (marca marlune:app); e a PSS de
// todos os processos de cada um 2 s depois. Imprime também as fases da partida
// da Marlune (MARLUNE_FASES=1: linhas do shell e da página).
//
// O Chromium recebe web/ por um servidor em loopback com a política do
// shell.json e uma ponte falsa (posta antes dos scripts da página) que devolve
// as respostas que a Marlune de verdade deu aos mesmos comandos; a marca sai
// por uma imagem de volta ao servidor (img-src 'self').
// Ao ler os números: a Marlune pergunta a sessão ao serviço local e a ponte
// falsa responde na hora; o processo web do WebKit roda no sandbox e o Chromium
// com --no-sandbox (como root); a PSS depende do que mais roda na máquina
// usando as mesmas bibliotecas. O início do processo vem do kernel, em tiques
// de 10 ms.
//
// Uso (build de desenvolvimento, serviço local, chaveiro):
//   tests/e2e/apoio/com-chaveiro.sh xvfb-run -a -s "-screen 0 1600x1000x24" \
//       node bench/shell/lado-a-lado.mjs [repetições, padrão 7]
// Caminhos: MARLUNE_BIN, MARLUNE_PISO_BIN, MARLUNE_SERVICO_BIN e MARLUNE_DEV_CA
// (padrão: build/dev e a CA do CMakeCache); MARLUNE_CHROMIUM troca o Chromium.
// O renderizador é o que cada programa escolhe sozinho (o piso escolhe igual).
import { spawn } from "node:child_process";
import { readFileSync, readdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { Sessao, casaTemporaria, esperar } from "../../tests/e2e/apoio/webdriver.mjs";
import { Servico } from "../../tests/e2e/apoio/servico.mjs";
import { iniciarServidor, RAIZ } from "../../tests/web/apoio/servidor.mjs";

const vezes = Number(process.argv[2] || 7);
const build = join(RAIZ, "build/dev");
const binario = process.env.MARLUNE_BIN || join(build, "src/marlune");
const pisoBin = process.env.MARLUNE_PISO_BIN || join(build, "bench/shell/piso_webkit");
const servicoBin = process.env.MARLUNE_SERVICO_BIN || join(build, "servico/marlune-servico");
const chromium = process.env.MARLUNE_CHROMIUM || "/usr/lib/chromium/chromium";
const ca = process.env.MARLUNE_DEV_CA || caDoBuild();
const EMAIL = "tereza.lima@empresa.example";

function caDoBuild() {
  const m = readFileSync(join(build, "CMakeCache.txt"), "utf8").match(/^MARLUNE_DEV_CA:FILEPATH=(.+)$/m);
  if (!m) throw new Error("sem MARLUNE_DEV_CA no CMakeCache; passe MARLUNE_DEV_CA");
  return m[1];
}

// ---------------------------------------------------------------- /proc

const HZ = 100; // USER_HZ do Linux
function stat(pid) {
  const t = readFileSync(`/proc/${pid}/stat`, "utf8");
  return t.slice(t.lastIndexOf(")") + 2).split(" ");
}
// Início do processo em ms da época (resolução de um tique, 10 ms).
function inicioDoProcessoMs(pid) {
  const uptime = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  return Date.now() - uptime * 1000 + (Number(stat(pid)[19]) / HZ) * 1000;
}
// O processo e todos os seus descendentes, pela tabela inteira de pais (um filho
// lançado por outra thread não aparece em /proc/PID/task/PID/children).
function familia(raiz, tambem = () => false) {
  const pais = new Map();
  for (const d of readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    try {
      pais.set(Number(d), Number(stat(d)[1]));
    } catch {
      // processo sumiu
    }
  }
  const dentro = new Set([raiz]);
  for (let mudou = true; mudou; ) {
    mudou = false;
    for (const [pid, pai] of pais)
      if (!dentro.has(pid) && (dentro.has(pai) || tambem(pid))) {
        dentro.add(pid);
        mudou = true;
      }
  }
  return [...dentro];
}
// PSS divide as páginas compartilhadas entre quem as mapeia, inclusive processos
// de fora (outro WebKit ou Chromium na máquina); RSS as conta inteiras em cada um.
function memoriaMiB(pids) {
  const kb = { pss: 0, rss: 0 };
  for (const p of pids) {
    try {
      const t = readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
      kb.pss += Number((t.match(/^Pss:\s+(\d+)/m) || [0, 0])[1]);
      kb.rss += Number((t.match(/^Rss:\s+(\d+)/m) || [0, 0])[1]);
    } catch {
      // processo sumiu
    }
  }
  return { pss: kb.pss / 1024, rss: kb.rss / 1024 };
}
const linhaDeComando = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8");
  } catch {
    return "";
  }
};

async function encerrar(proc, pids) {
  if (proc.exitCode === null && proc.signalCode === null) {
    const fim = new Promise((r) => proc.once("exit", r));
    proc.kill("SIGTERM");
    await Promise.race([fim, dormir(5000)]);
  }
  await dormir(300);
  for (const p of pids) {
    try {
      process.kill(p, "SIGKILL");
    } catch {
      // já saiu
    }
  }
}
const dormir = (ms) => new Promise((r) => setTimeout(r, ms));

// ---------------------------------------------------------------- Chromium

// A ponte falsa: responde pela tabela gravada da Marlune e manda cada marca ao
// servidor em ms da época. Comando sem resposta gravada também vai ao servidor.
function ponteFalsa(respostas) {
  return `(function () {
  "use strict";
  var respostas = ${JSON.stringify(respostas)};
  var imagens = [];
  function avisar(rota, dados) {
    var i = new Image();
    imagens.push(i);
    i.src = "/__bancada/" + rota + "?" + dados;
  }
  function responder(comando, args) {
    if (comando === "api_request") {
      var chave = args.method + " " + args.path;
      if (Object.prototype.hasOwnProperty.call(respostas.api, chave)) return respostas.api[chave];
      avisar("sem-resposta", "c=" + encodeURIComponent(chave));
      return { status: 404, body: { success: false, error: { code: "NOT_FOUND", message: "sem resposta gravada" } } };
    }
    if (Object.prototype.hasOwnProperty.call(respostas.comandos, comando)) return respostas.comandos[comando];
    avisar("sem-resposta", "c=" + encodeURIComponent(comando));
    throw "Comando desconhecido: " + comando;
  }
  Object.defineProperty(window, "__MARLUNE_SHELL__", {
    value: Object.freeze({
      invoke: function (comando, args) {
        return new Promise(function (ok) { ok(JSON.parse(JSON.stringify(responder(String(comando), args || {})))); });
      }
    })
  });
  new PerformanceObserver(function (lista) {
    lista.getEntries().forEach(function (m) {
      avisar("marca", "nome=" + encodeURIComponent(m.name) + "&t=" + (performance.timeOrigin + m.startTime));
    });
  }).observe({ type: "mark", buffered: true });
})();
`;
}

function criarServidorDoChromium() {
  const estado = { respostas: null, esperando: null, semResposta: new Set() };
  const vazio = (res) => {
    res.writeHead(204, { "Cache-Control": "no-store" });
    res.end();
  };
  const extra = (caminho, url, res) => {
    if (caminho === "/__bancada/ponte.js") {
      res.writeHead(200, { "Content-Type": "text/javascript; charset=utf-8", "Cache-Control": "no-store" });
      res.end(ponteFalsa(estado.respostas));
      return true;
    }
    if (caminho === "/__bancada/marca") {
      vazio(res);
      const nome = url.searchParams.get("nome");
      if (estado.esperando && nome === estado.esperando.marca) estado.esperando.resolver(Number(url.searchParams.get("t")));
      return true;
    }
    if (caminho === "/__bancada/sem-resposta") {
      vazio(res);
      estado.semResposta.add(url.searchParams.get("c"));
      return true;
    }
    return false;
  };
  return { estado, extra };
}

async function rodarChromium(servidor, estado, fase) {
  // HOME próprio também: os processos de relatório de falhas saem da árvore
  // (o pai vira o init) e só se reconhecem pela pasta na linha de comando.
  const casa = casaTemporaria();
  const perfil = join(casa.HOME, "perfil");
  let resolver;
  const marcou = new Promise((r) => (resolver = r));
  estado.esperando = { marca: `marlune:${fase}`, resolver };
  const proc = spawn(
    chromium,
    [
      `--user-data-dir=${perfil}`,
      `--app=${servidor.origem}/index.html`,
      "--window-size=1440,900",
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--password-store=basic",
    ],
    { env: { ...process.env, ...casa }, stdio: ["ignore", "ignore", "pipe"] },
  );
  let saida = "";
  proc.stderr.on("data", (d) => (saida += d));
  try {
    const inicio = await esperar(() => inicioDoProcessoMs(proc.pid), 5000, 5);
    const t = await Promise.race([marcou, dormir(30000).then(() => null)]);
    if (t === null) throw new Error(`o Chromium não chegou a marlune:${fase}\n${saida.slice(-2000)}`);
    await dormir(2000);
    const pids = familia(proc.pid, (p) => linhaDeComando(p).includes(casa.HOME));
    return { ms: t - inicio, ...memoriaMiB(pids), processos: pids.length, encerrar: () => encerrar(proc, pids) };
  } catch (e) {
    await encerrar(proc, familia(proc.pid, (p) => linhaDeComando(p).includes(casa.HOME)));
    throw e;
  } finally {
    estado.esperando = null;
    setTimeout(() => rmSync(casa.HOME, { recursive: true, force: true }), 3000).unref();
  }
}

// ---------------------------------------------------------------- Marlune

const FASE = /\[marlune\] fase (\S+) (-?\d+(?:\.\d+)?)/g;

// O programa direto, sem WebDriver: as marcas chegam pelas linhas de fase.
async function rodarMarlune(fase) {
  const casa = casaTemporaria();
  const proc = spawn(binario, [], {
    env: { ...process.env, ...casa, MARLUNE_FASES: "1" },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let saida = "";
  proc.stdout.on("data", (d) => (saida += d));
  proc.stderr.on("data", (d) => (saida += d));
  // Vale a primeira vez de cada fase; um arquivo que o WebKit pede outra vez
  // ao esquema vira servido#2:.
  const fases = () => {
    const vistas = {};
    for (const m of saida.matchAll(FASE)) {
      let nome = m[1];
      if (nome in vistas && nome.startsWith("servido:")) nome = nome.replace("servido:", "servido#2:");
      if (!(nome in vistas)) vistas[nome] = Number(m[2]);
    }
    return vistas;
  };
  const servidos = () => [...saida.matchAll(FASE)].filter((m) => m[1].startsWith("servido:")).length;
  const alvo = `marlune:${fase}`;
  let pids = [proc.pid];
  try {
    await esperar(() => alvo in fases() || proc.exitCode !== null, 30000, 20);
    if (proc.exitCode !== null) throw new Error(`a Marlune saiu (${proc.exitCode})\n${saida.slice(-2000)}`);
    await dormir(2000);
    pids = familia(proc.pid);
    return {
      ms: fases()[alvo],
      ...memoriaMiB(pids),
      processos: pids.length,
      fases: fases(),
      servidos: servidos(),
      encerrar: () => encerrar(proc, pids),
    };
  } catch (e) {
    await encerrar(proc, familia(proc.pid));
    throw new Error(`${e.message}\n${saida.slice(-2000)}`);
  } finally {
    setTimeout(() => rmSync(casa.HOME, { recursive: true, force: true }), 3000).unref();
  }
}

// ---------------------------------------------------------------- piso

async function rodarPiso() {
  const casa = casaTemporaria();
  const proc = spawn(pisoBin, [], { env: { ...process.env, ...casa }, stdio: ["ignore", "pipe", "pipe"] });
  let saida = "";
  proc.stdout.on("data", (d) => (saida += d));
  proc.stderr.on("data", (d) => (saida += d));
  let pids = [proc.pid];
  try {
    const inicio = await esperar(() => inicioDoProcessoMs(proc.pid), 5000, 5);
    const fases = () => Object.fromEntries([...saida.matchAll(/\[piso\] (\S+) (\d+(?:\.\d+)?)/g)].map((m) => [m[1], Number(m[2]) - inicio]));
    await esperar(() => {
      if (proc.exitCode !== null) throw new Error(`o piso saiu (${proc.exitCode})\n${saida.slice(-2000)}`);
      return "marlune:login" in fases();
    }, 30000, 20);
    await dormir(2000);
    pids = familia(proc.pid);
    return { ms: fases()["marlune:login"], fases: fases(), ...memoriaMiB(pids), processos: pids.length, encerrar: () => encerrar(proc, pids) };
  } catch (e) {
    await encerrar(proc, familia(proc.pid));
    throw e;
  } finally {
    setTimeout(() => rmSync(casa.HOME, { recursive: true, force: true }), 3000).unref();
  }
}

// Grava as respostas da Marlune de verdade aos comandos da partida, pelo WebDriver.
async function gravarRespostas({ entrar }) {
  const s = await Sessao.abrir({ binario, env: casaTemporaria() });
  try {
    await esperar(async () => (await s.executar("return document.readyState")) === "complete");
    const valor = async (comando, args = {}) => {
      const r = await s.invocar(comando, args);
      if ("erro" in r) throw new Error(`${comando}: ${JSON.stringify(r.erro)}`);
      return r.ok;
    };
    if ((await valor("auth_status")).logado) await valor("auth_sair");
    if (entrar) await valor("auth_dev_entrar", { email: EMAIL });
    const comandos = {
      app_info: await valor("app_info"),
      auth_status: await valor("auth_status"),
      atualizacao_status: await valor("atualizacao_status"),
    };
    // Com a sessão, auth_status já traz o que a aplicação desenha; um pedido
    // ao serviço que apareça depois sai no relatório como "sem resposta gravada".
    return { comandos, api: {} };
  } finally {
    await s.fechar();
    await dormir(500);
  }
}

// ---------------------------------------------------------------- relatório

const ordenar = (xs) => [...xs].sort((a, b) => a - b);
const mediana = (xs) => {
  const o = ordenar(xs);
  const m = Math.floor(o.length / 2);
  return o.length % 2 ? o[m] : (o[m - 1] + o[m]) / 2;
};
const faixa = (xs, casas = 0) => `${Math.min(...xs).toFixed(casas)}–${Math.max(...xs).toFixed(casas)}`;
function linha(rotulo, marlune, chromium, unidade, casas = 0) {
  const m = mediana(marlune);
  const c = mediana(chromium);
  console.log(
    `${rotulo.padEnd(34)} Marlune ${m.toFixed(casas).padStart(6)} ${unidade} (${faixa(marlune, casas)})   ` +
      `Chromium ${c.toFixed(casas).padStart(6)} ${unidade} (${faixa(chromium, casas)})   Marlune/Chromium ${(m / c).toFixed(2)}`,
  );
}

// As fases de cada partida da Marlune, pela mediana, na ordem em que acontecem.
function imprimirFases(titulo, corridas, mostrar = () => true) {
  const nomes = new Set(corridas.flatMap((c) => Object.keys(c)).filter(mostrar));
  const linhas = [...nomes]
    .map((nome) => {
      const xs = corridas.map((c) => c[nome]).filter((x) => x !== undefined);
      return { nome, med: mediana(xs), xs };
    })
    .sort((a, b) => a.med - b.med);
  console.log(`\n${titulo} (ms desde o início do processo; mediana e faixa de ${corridas.length})`);
  console.log(`  ${"inicio do processo".padEnd(44)} ${"0".padStart(6)}`);
  for (const l of linhas)
    console.log(`  ${l.nome.padEnd(44)} ${l.med.toFixed(0).padStart(6)}  (${faixa(l.xs)})${l.xs.length < corridas.length ? `  em ${l.xs.length}` : ""}`);
}

// ---------------------------------------------------------------- corrida

const servico = await Servico.subir({ binario: servicoBin, ca });
const { estado, extra } = criarServidorDoChromium();
const servidor = await iniciarServidor({ extra, antesDosScripts: '<script src="/__bancada/ponte.js"></script>' });
const medidas = {};
const medir = async (nome, fn) => {
  const r = await fn();
  await r.encerrar();
  await dormir(500);
  (medidas[nome] ||= []).push(r);
};
try {
  for (const fase of ["login", "app"]) {
    estado.respostas = await gravarRespostas({ entrar: fase === "app" });
    for (let i = 0; i < vezes; i++) {
      // Alterna quem vai primeiro: nenhum dos dois pega sempre a máquina mais fria.
      const ordem = [
        ["marlune", () => rodarMarlune(fase)],
        ["chromium", () => rodarChromium(servidor, estado, fase)],
      ];
      // O piso não tem aplicação: entra só na rodada da tela de entrada.
      if (fase === "login") ordem.splice(i % 3, 0, ["piso", rodarPiso]);
      if (i % 2) ordem.reverse();
      for (const [quem, fn] of ordem) await medir(`${quem}:${fase}`, fn);
    }
  }
} finally {
  await servidor.fechar();
  await servico.parar();
}

const de = (nome, campo) => medidas[nome].map((r) => r[campo]);
console.log(`Partida lado a lado, ${vezes} de cada, alternadas (mediana (mín–máx))`);
linha("até a tela de entrada (login)", de("marlune:login", "ms"), de("chromium:login", "ms"), "ms");
linha("até a aplicação, sessão guardada", de("marlune:app", "ms"), de("chromium:app", "ms"), "ms");
linha("PSS 2 s depois, tela de entrada", de("marlune:login", "pss"), de("chromium:login", "pss"), "MiB");
linha("PSS 2 s depois, aplicação", de("marlune:app", "pss"), de("chromium:app", "pss"), "MiB");
linha("RSS somada 2 s depois, aplicação", de("marlune:app", "rss"), de("chromium:app", "rss"), "MiB");
const piso = mediana(de("piso:login", "ms"));
const entrada = mediana(de("marlune:login", "ms"));
console.log(
  `piso da visão web (página trivial)  ${piso.toFixed(0).padStart(6)} ms (${faixa(de("piso:login", "ms"))})   ` +
    `PSS ${mediana(de("piso:login", "pss")).toFixed(0)} MiB (${faixa(de("piso:login", "pss"))})`,
);
console.log(
  `Marlune acima do piso: tela de entrada +${(entrada - piso).toFixed(0)} ms (Marlune/piso ${(entrada / piso).toFixed(2)}), ` +
    `aplicação +${(mediana(de("marlune:app", "ms")) - piso).toFixed(0)} ms`,
);
console.log(
  `processos somados: Marlune ${mediana(de("marlune:app", "processos"))}, Chromium ${mediana(de("chromium:app", "processos"))}`,
);
if (estado.semResposta.size)
  console.log(`a ponte falsa não tinha resposta gravada para: ${[...estado.semResposta].join(", ")}`);
const arquivos = new Set(de("marlune:login", "fases").flatMap((f) => Object.keys(f).filter((n) => n.startsWith("servido:"))));
console.log(`pedidos ao esquema da Marlune até 2 s depois da entrada: ${mediana(de("marlune:login", "servidos"))} para ${arquivos.size} arquivos`);
imprimirFases("Fases do piso (página trivial; marlune:login é a marca dela)", de("piso:login", "fases"));
imprimirFases("Fases da partida da Marlune até a tela de entrada", de("marlune:login", "fases"));
// Com sessão, a carga da página é a mesma: só o que muda.
imprimirFases("Fases da partida da Marlune até a aplicação", de("marlune:app", "fases"), (n) => !/^(servido|servido#2|avaliado|fonte):/.test(n));
