// Quanto custa, na janela de verdade e sem o fundo, mudar a tela no ritmo dos passos
// do céu (2,7 vezes por segundo) conforme a área mudada: a janela inteira, um
// quadrado pequeno, pontos espalhados e pontos juntos. Mostra que o custo segue a
// caixa que envolve tudo o que mudou no quadro, não a soma das áreas.
// Uso: tests/e2e/apoio/com-chaveiro.sh xvfb-run -a -s "-screen 0 1600x1000x24" node bench/interface/dano.mjs build/dev/src/marlune [segundos]
import { cpu, familia } from "../apoio/processos.mjs";
import { Sessao, casaTemporaria, esperar } from "../../tests/e2e/apoio/webdriver.mjs";

const [binario, seg] = process.argv.slice(2);
if (!binario) {
  console.error("uso: node bench/interface/dano.mjs MARLUNE [segundos]");
  process.exit(2);
}
const segundos = Number(seg || 5);
const PASSO = 375;

// Cada caso põe elementos fixos por cima da página e os muda a cada passo.
const pontos = (n, passoX, passoY) =>
  `var h = ''; for (var i = 0; i < ${n}; i++) h += '<i style="position:absolute;width:2px;height:2px;background:#fff;left:' +` +
  ` ((i * ${passoX}) % innerWidth) + 'px;top:' + ((i * ${passoY}) % innerHeight) + 'px"></i>';` +
  `var d = document.createElement('div'); d.style.cssText = 'position:fixed;inset:0;z-index:1;pointer-events:none'; d.innerHTML = h;` +
  `document.body.appendChild(d); var n = 0; window.__t = setInterval(function () { n++;` +
  ` for (var i = 0; i < d.children.length; i++) d.children[i].style.transform = 'translateX(' + (n % 50) + 'px)'; }, ${PASSO});`;
const caixa = (css) =>
  `var d = document.createElement('div'); d.style.cssText = 'position:fixed;z-index:1;pointer-events:none;background:#000;${css}';` +
  `document.body.appendChild(d); var n = 0; window.__t = setInterval(function () { n++; d.style.background = n % 2 ? '#000' : '#001'; }, ${PASSO});`;
const CASOS = [
  ["nada muda", ""],
  ["janela inteira", caixa("inset:0;opacity:.01")],
  ["quadrado de 100 px", caixa("left:10px;top:10px;width:100px;height:100px")],
  ["4 pontos juntos", pontos(4, 97, 53)],
  ["20 pontos espalhados", pontos(20, 97, 53)],
  ["400 pontos espalhados", pontos(400, 97, 53)],
];
const RENDERIZADORES = [
  ["DMABUF desligado", { WEBKIT_DISABLE_DMABUF_RENDERER: "1" }],
  ["padrão", { WEBKIT_DISABLE_DMABUF_RENDERER: null }],
];

console.log(`CPU dos processos do programa (% de um núcleo), fundo desligado, uma mudança a cada ${PASSO} ms, ${segundos} s por caso`);
for (const [rotulo, amb] of RENDERIZADORES) {
  const s = await Sessao.abrir({ binario, env: { ...casaTemporaria(), ...amb } });
  try {
    for (const [nome, js] of CASOS) {
      await s.executar("location.reload()").catch(() => {});
      await esperar(() => s.executar("return performance.getEntriesByName('marlune:login').length > 0"), 30000);
      await s.executar("MarluneEspaco.aplicar(false);" + js);
      await new Promise((r) => setTimeout(r, 1500));
      console.log(`${rotulo.padEnd(17)} ${nome.padEnd(22)} ${(await cpu(familia(s.driver.pid).filter((p) => p !== s.driver.pid), segundos)).toFixed(0).padStart(3)} %`);
    }
  } finally {
    await s.fechar();
  }
}
