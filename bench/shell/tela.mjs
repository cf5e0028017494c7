// Partida até a tela de entrada desenhada, e até a aplicação desenhada com uma
// sessão guardada no chaveiro; memória com o cromo aberto.
// Uso (precisa do serviço local e do chaveiro):
//   tests/e2e/apoio/com-chaveiro.sh xvfb-run -a node bench/shell/tela.mjs \
//       build/dev/src/marlune build/dev/servico/marlune-servico ~/.local/share/marlune-servico/ca.pem [repetições]
import { readFileSync, readdirSync } from "node:fs";
import { Sessao, casaTemporaria, esperar } from "../../tests/e2e/apoio/webdriver.mjs";
import { Servico } from "../../tests/e2e/apoio/servico.mjs";

const [binario, servicoBin, ca, n] = process.argv.slice(2);
if (!binario || !servicoBin || !ca) {
  console.error("uso: node bench/shell/tela.mjs MARLUNE MARLUNE_SERVICO CA.pem [repetições]");
  process.exit(2);
}
const vezes = Number(n || 5);
const hz = 100;
const inicioDoProcessoMs = (pid) => {
  const uptime = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const campos = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return Date.now() - uptime * 1000 + (Number(campos[19]) / hz) * 1000;
};
const processos = (re) =>
  readdirSync("/proc")
    .filter((d) => /^\d+$/.test(d))
    .filter((d) => {
      try {
        return re.test(readFileSync(`/proc/${d}/comm`, "utf8").trim());
      } catch {
        return false;
      }
    })
    .map(Number);
const rssMiB = (pids) =>
  pids
    .map((p) => {
      try {
        const t = readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
        return Number((t.match(/^Rss:\s+(\d+)/m) || [0, 0])[1]);
      } catch {
        return 0;
      }
    })
    .reduce((a, b) => a + b, 0) / 1024;
const mediana = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function medir(casa, fase) {
  const s = await Sessao.abrir({ binario, env: casa });
  try {
    const marca = `marlune:${fase}`;
    const fim = await esperar(
      () => s.executar(`var m = performance.getEntriesByName(arguments[0])[0]; return m ? performance.timeOrigin + m.startTime : null`, marca),
      30000,
      20,
    );
    const pid = processos(/^marlune$/)[0];
    const ms = fim - inicioDoProcessoMs(pid);
    await new Promise((r) => setTimeout(r, 1500));
    const memoria = rssMiB([pid, ...processos(/^WebKit(Web|Network)Proce/)]);
    return { s, ms, memoria };
  } catch (e) {
    await s.fechar();
    throw e;
  }
}

const servico = await Servico.subir({ binario: servicoBin, ca });
const entrada = [];
const aplicacao = [];
const memoria = [];
try {
  for (let i = 0; i < vezes; i++) {
    const casa = casaTemporaria();
    const a = await medir(casa, "login");
    entrada.push(a.ms);
    await a.s.invocar("auth_dev_entrar", { email: "tereza.lima@empresa.example" });
    await a.s.fechar();
    await new Promise((r) => setTimeout(r, 500));
    const b = await medir(casa, "app");
    aplicacao.push(b.ms);
    memoria.push(b.memoria);
    await b.s.invocar("auth_sair", {});
    await b.s.fechar();
    await new Promise((r) => setTimeout(r, 500));
  }
} finally {
  await servico.parar();
}
console.log(`partida até a tela de entrada desenhada (mediana de ${vezes}): ${mediana(entrada).toFixed(0)} ms  [${entrada.map((x) => x.toFixed(0)).join(", ")}]`);
console.log(`partida até a aplicação desenhada, com sessão guardada: ${mediana(aplicacao).toFixed(0)} ms  [${aplicacao.map((x) => x.toFixed(0)).join(", ")}]`);
console.log(`memória residente (programa + processos web) com o cromo aberto: ${mediana(memoria).toFixed(0)} MiB`);
