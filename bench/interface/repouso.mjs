// Quanto a janela de verdade custa parada: CPU do programa e dos seus processos web,
// quadros por segundo do requestAnimationFrame e a ida e volta de app_info pela ponte,
// com o fundo espacial ligado e desligado (alternados na mesma janela), nos dois
// renderizadores, na tela de entrada e na aplicação.
// Uso (precisa do serviço local e do chaveiro):
//   tests/e2e/apoio/com-chaveiro.sh xvfb-run -a -s "-screen 0 1600x1000x24" node bench/interface/repouso.mjs \
//       build/dev/src/marlune build/dev/servico/marlune-servico ~/.local/share/marlune-servico/ca.pem [segundos] [rodadas]
//   Com MARLUNE_CAMADAS=1 mede também cada camada do fundo sozinha, o céu sem a interface por cima e
//   a janela sem fundo e sem campo com o foco (o cursor que pisca);
//   MARLUNE_RENDERIZADORES="padrão,…" escolhe as linhas de renderizador.
import { readFileSync } from "node:fs";
import { cpu, familia, nome } from "../apoio/processos.mjs";
import { Sessao, casaTemporaria, esperar } from "../../tests/e2e/apoio/webdriver.mjs";
import { Servico } from "../../tests/e2e/apoio/servico.mjs";

const [binario, servicoBin, ca, seg, rod] = process.argv.slice(2);
if (!binario || !servicoBin || !ca) {
  console.error("uso: node bench/interface/repouso.mjs MARLUNE MARLUNE_SERVICO CA.pem [segundos] [rodadas]");
  process.exit(2);
}
const segundos = Number(seg || 10);
const rodadas = Number(rod || 2);
// Só a família do WebDriver desta medição: outros programas na máquina não contam.
const doPrograma = (driverPid) => familia(driverPid).filter((p) => p !== driverPid && !/^(bwrap|xdg-dbus-proxy)$/.test(nome(p)));

const NA_PAGINA = `
  var done = arguments[arguments.length - 1];
  var n = 0, t0 = performance.now();
  function quadro() { n++; if (performance.now() - t0 < 2000) requestAnimationFrame(quadro); else ida(); }
  var idas = [];
  function ida() {
    var fps = n / ((performance.now() - t0) / 1000);
    (function uma() {
      if (idas.length === 21) {
        idas.sort(function (a, b) { return a - b; });
        done({ fps: fps, rtt: idas[10], pausa: document.documentElement.hasAttribute('data-espaco-pausa') });
        return;
      }
      var t = performance.now();
      window.__MARLUNE_SHELL__.invoke('app_info', {}).then(function () { idas.push(performance.now() - t); uma(); });
    })();
  }
  requestAnimationFrame(quadro);`;

// fundo: true (ligado e andando), false (desligado) ou "repouso" (ligado, parado por
// ninguém mexer na janela: prazo de repouso curto, e espera-se a pausa chegar).
async function medirEstado(s, fundo, extra) {
  await s.executar(
    "MarluneEspaco.aplicar(!!arguments[0]); MarluneEspaco.definirRepouso(arguments[0] === 'repouso' ? 500 : 1e9);" +
      "var e = document.getElementById('estilo-bench');" +
      "if (!e) { e = document.createElement('style'); e.id = 'estilo-bench'; document.head.appendChild(e); } e.textContent = arguments[1];",
    fundo,
    extra || "",
  );
  if (fundo === "repouso") {
    await esperar(() => s.executar("return document.documentElement.hasAttribute('data-espaco-pausa')"), 10000).catch(() => {
      throw new Error("o fundo não entrou em repouso");
    });
  }
  await new Promise((r) => setTimeout(r, 1500));
  const c = await cpu(doPrograma(s.driver.pid), segundos);
  const r = await s.executarAssincrono(NA_PAGINA);
  return { cpu: c, ...r };
}

const mediana = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const faixa = (xs, f) => (xs.length > 1 ? `${f(Math.min(...xs))}–${f(Math.max(...xs))}` : f(xs[0]));
const linhas = [];
function anotar(renderizador, tela, fundo, ms) {
  const pausas = ms.filter((m) => m.pausa).length;
  linhas.push([
    renderizador,
    tela,
    fundo,
    `${faixa(ms.map((m) => m.cpu), (x) => x.toFixed(0))} %`,
    `${faixa(ms.map((m) => m.fps), (x) => x.toFixed(0))} fps`,
    `${mediana(ms.map((m) => m.rtt)).toFixed(1)} ms`,
    fundo === "ligado, em repouso" ? "" : pausas ? `pausado em ${pausas}/${ms.length}` : "",
  ]);
}

// "padrão" é o que o programa escolhe sozinho (aqui, sem GPU: DMABUF desligado); o GL
// em software à força mostra o caminho que a escolha evita.
const RENDERIZADORES = [
  ["DMABUF desligado", { WEBKIT_DISABLE_DMABUF_RENDERER: "1" }],
  ["padrão", { WEBKIT_DISABLE_DMABUF_RENDERER: null }],
  ["GL em software à força", { WEBKIT_DISABLE_DMABUF_RENDERER: "0" }],
].filter(([r]) => !process.env.MARLUNE_RENDERIZADORES || process.env.MARLUNE_RENDERIZADORES.split(",").includes(r));
const CAMADAS = [
  ["só o céu (sem camadas)", ".espaco > * { display: none !important; }"],
  // "ceu" é o canvas com nebulosa, galáxia, estrelas e brilhos.
  ["sem a interface por cima", "#app, .login-camada, #toasts { visibility: hidden !important; }"],
  ...["ceu", "luz-login", "cadente", "vinheta"].map((c) => [
    c,
    `.espaco > :not(.espaco-${c}) { display: none !important; }`,
  ]),
];

// Como o scripts/run: se o serviço local já está no ar (mesma CA), usa-se aquele.
const servico = await Servico.subir({ binario: servicoBin, ca }).catch((e) => {
  if (!/porta \d+ está ocupada/.test(e.message)) throw e;
  console.error("serviço local já no ar na porta de desenvolvimento: usando aquele");
  return { parar: async () => {} };
});
try {
  for (const [rotulo, amb] of RENDERIZADORES) {
    const casa = casaTemporaria();
    const s = await Sessao.abrir({ binario, env: { ...casa, ...amb } });
    try {
      await esperar(() => s.executar("return performance.getEntriesByName('marlune:login').length > 0"), 30000);
      const estados = async (tela) => {
        const m = { on: [], off: [], repouso: [] };
        for (let i = 0; i < rodadas; i++) {
          m.on.push(await medirEstado(s, true));
          m.off.push(await medirEstado(s, false));
          m.repouso.push(await medirEstado(s, "repouso"));
        }
        anotar(rotulo, tela, "ligado", m.on);
        anotar(rotulo, tela, "desligado", m.off);
        anotar(rotulo, tela, "ligado, em repouso", m.repouso);
        if (process.env.MARLUNE_CAMADAS) {
          for (const [c, css] of CAMADAS) anotar(rotulo, tela, c, [await medirEstado(s, true, css)]);
          // O cursor piscando no campo com o foco, sem fundo: o custo que sobra parado.
          await s.executar("if (document.activeElement) document.activeElement.blur()");
          anotar(rotulo, tela, "desligado, sem foco em campo", [await medirEstado(s, false)]);
        }
        await medirEstado(s, true, "");
      };
      await estados("entrada");

      const entrou = await s.invocar("auth_dev_entrar", { email: "tereza.lima@empresa.example" });
      if (entrou.erro) throw new Error("não entrou no serviço local: " + JSON.stringify(entrou.erro));
      await s.executar("location.reload()");
      await esperar(() => s.executar("return !document.getElementById('app').inert && !!document.querySelector('#nav [data-go]')"), 30000);
      await estados("aplicação");
      await s.invocar("auth_sair", {});
    } finally {
      await s.fechar();
    }
  }
} finally {
  await servico.parar();
}

console.log(`repouso de ${segundos} s por medida, ${rodadas} rodadas alternadas (CPU: soma dos processos do programa, % de um núcleo)`);
const cab = ["renderizador", "tela", "fundo", "CPU", "rAF", "app_info (mediana)", ""];
const larg = cab.map((_, i) => Math.max(cab[i].length, ...linhas.map((l) => l[i].length)));
for (const l of [cab, ...linhas]) console.log(l.map((c, i) => c.padEnd(larg[i])).join("  ").trimEnd());
const carga = readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
console.log(`carga da máquina ao fim (1, 5, 15 min): ${carga}`);
