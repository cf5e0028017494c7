// Mede, no Chromium com a ponte falsa, quanto custa desenhar uma tela já vista
// (da memória), a primeira abertura (esqueleto e resposta) e um redesenho só do cromo.
// Uso: node bench/interface/tela-do-cache.mjs [repetições] [linhas]
import { abrirNavegador } from '../../tests/web/apoio/navegador.mjs';
import { abrirApp, registrarTela, ME } from '../../tests/web/apoio-nucleo.mjs';

const vezes = Number(process.argv[2] || 200);
const linhas = Number(process.argv[3] || 300);

const itens = Array.from({ length: linhas }, (_, i) => ({ numero: `PED-${1000 + i}`, titulo: `Pedido de exemplo ${i}`, status: 'fila' }));
const nav = await abrirNavegador();
try {
  const pagina = await abrirApp(nav, { me: ME.solicitante, rotas: { 'GET /api/pedidos/meus': { itens } } });
  await registrarTela(pagina, 'meus', `{
    carregar() { return MarluneApi.get('/api/pedidos/meus'); },
    render(d) {
      return '<div class="pagina">' + MarluneUI.groupCard(d.itens.map((p) =>
        '<button type="button" class="linha" data-open="' + MarluneUI.esc(p.numero) + '">' + MarluneUI.statusDot(p.status) +
        '<span class="mono">' + MarluneUI.esc(p.numero) + '</span> ' + MarluneUI.esc(p.titulo) + '</button>').join('')) + '</div>';
    } }`);
  const r = await pagina.evaluate(async ([n]) => {
    const ms = [];
    const esperarDesenho = () => new Promise((ok) => requestAnimationFrame(() => ok()));
    // Primeira abertura: do ir() até a lista na tela (ponte falsa fora do processo).
    let t = performance.now();
    Marlune.ir('meus');
    while (!document.querySelector('#view .linha')) await new Promise((ok) => setTimeout(ok, 0));
    const primeira = performance.now() - t;
    const quadro = [];
    for (let i = 0; i < n; i++) {
      Marlune.ir('inicio');
      await esperarDesenho();
      await esperarDesenho();
      // navegar() é o que a troca de hash chama; medido direto para não contar a espera do evento.
      history.replaceState(null, '', '#/meus');
      t = performance.now();
      Marlune.navegar();
      ms.push(performance.now() - t);
      await esperarDesenho();
      quadro.push(performance.now() - t);
    }
    const cromo = [];
    for (let i = 0; i < n; i++) {
      t = performance.now();
      Marlune.setState({ contadores: { ...Marlune.state.contadores, meus: i } });
      cromo.push(performance.now() - t);
    }
    const ord = (a) => a.slice().sort((x, y) => x - y);
    const q = (a, p) => ord(a)[Math.min(a.length - 1, Math.floor(p * a.length))];
    return { primeira, mediana: q(ms, 0.5), p95: q(ms, 0.95), quadroMediana: q(quadro, 0.5), quadroP95: q(quadro, 0.95),
      cromoMediana: q(cromo, 0.5), cromoP95: q(cromo, 0.95) };
  }, [vezes]);
  const f = (x) => x.toFixed(2);
  console.log(`tela com ${linhas} linhas, ${vezes} repetições`);
  console.log(`primeira abertura (esqueleto + resposta da ponte): ${f(r.primeira)} ms`);
  console.log(`tela da memória, navegar até a lista no DOM: mediana ${f(r.mediana)} ms, p95 ${f(r.p95)} ms`);
  console.log(`tela da memória, até o quadro seguinte (estilo, leiaute, pintura): mediana ${f(r.quadroMediana)} ms, p95 ${f(r.quadroP95)} ms`);
  console.log(`redesenho só do cromo (contadores): mediana ${f(r.cromoMediana)} ms, p95 ${f(r.cromoP95)} ms`);
} finally {
  await nav.fechar();
}
