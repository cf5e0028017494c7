// Mede a partida da janela: do início do processo ao evento load da página,
// a memória residente do programa com seus processos web, e o tamanho do executável.
// Uso: xvfb-run -a node bench/shell/partida.mjs build/dev/src/marlune [repetições]
import { readFileSync, readdirSync, statSync } from "node:fs";
import { Sessao, casaTemporaria, esperar } from "../../tests/e2e/apoio/webdriver.mjs";

const binario = process.argv[2];
const vezes = Number(process.argv[3] || 5);
if (!binario) {
  console.error("uso: node bench/shell/partida.mjs CAMINHO_DO_EXECUTAVEL [repetições]");
  process.exit(2);
}

const hz = 100; // USER_HZ do Linux
const bootEpochMs = () => {
  const uptime = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  return Date.now() - uptime * 1000;
};
const inicioDoProcessoMs = (pid) => {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const campos = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return bootEpochMs() + (Number(campos[19]) / hz) * 1000;
};
const filhos = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, "utf8").trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
};
const arvore = (pid) => [pid, ...filhos(pid).flatMap(arvore)];
const memoria = (pid) => {
  try {
    const t = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const kb = (nome) => Number((t.match(new RegExp(`^${nome}:\\s+(\\d+)`, "m")) || [0, 0])[1]);
    return { rss: kb("Rss"), pss: kb("Pss") };
  } catch {
    return { rss: 0, pss: 0 };
  }
};
const nomeDe = (pid) => readFileSync(`/proc/${pid}/comm`, "utf8").trim();
const acharPrograma = () => {
  for (const d of readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    try {
      if (nomeDe(d) === "marlune") return Number(d);
    } catch {
      // processo sumiu
    }
  }
  return null;
};
const mediana = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const partidas = [];
const rss = [];
const pss = [];
for (let i = 0; i < vezes; i++) {
  const s = await Sessao.abrir({ binario, env: casaTemporaria() });
  try {
    await esperar(async () => (await s.executar("return document.readyState")) === "complete");
    const pid = acharPrograma();
    const carregou = await s.executar("return performance.timing.loadEventEnd");
    partidas.push(carregou - inicioDoProcessoMs(pid));
    await new Promise((r) => setTimeout(r, 1500));
    // O WebKit pode lançar os processos web por um auxiliar; somam-se todos os da família.
    const pids = new Set(arvore(pid));
    for (const d of readdirSync("/proc")) {
      if (!/^\d+$/.test(d)) continue;
      try {
        if (/^WebKit(Web|Network)Proce/.test(nomeDe(d))) pids.add(Number(d));
      } catch {
        // processo sumiu
      }
    }
    const soma = [...pids].map(memoria).reduce((a, m) => ({ rss: a.rss + m.rss, pss: a.pss + m.pss }), { rss: 0, pss: 0 });
    rss.push(soma.rss / 1024);
    pss.push(soma.pss / 1024);
  } finally {
    await s.fechar();
    await new Promise((r) => setTimeout(r, 500));
  }
}
console.log(`partida até o load da página (mediana de ${vezes}): ${mediana(partidas).toFixed(0)} ms  [${partidas.map((x) => x.toFixed(0)).join(", ")}]`);
console.log(`memória do programa + processos web: RSS ${mediana(rss).toFixed(0)} MiB, PSS ${mediana(pss).toFixed(0)} MiB`);
console.log(`tamanho do executável: ${(statSync(binario).size / 1024 / 1024).toFixed(1)} MiB`);
