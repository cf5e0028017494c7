// Mede, no Chromium com a ponte falsa, a página de um pedido com uma conversa
// longa: quanto custa montar o HTML (render), escrever na vista e o quadro
// seguinte, e quanto leva para abrir o pedido de uma linha da lista com a
// pré-carga do passar do mouse (80 ms) contra a abertura a frio.
// Uso: node bench/interface/pedido.mjs [repetições] [mensagens] [latência da ponte em ms]
import { abrirNavegador } from '../../tests/web/apoio/navegador.mjs';
import { abrirApp, registrarTela, servico, ME, CONTADORES } from '../../tests/web/apoio-nucleo.mjs';
import { pedido, conversaLonga } from '../../tests/web/apoio-pedido.mjs';

const vezes = Number(process.argv[2] || 60);
const mensagens = Number(process.argv[3] || 100);
const latencia = Number(process.argv[4] || 25);
const aberturas = Math.max(5, Math.round(vezes / 3));

const espera = (ms) => new Promise((ok) => setTimeout(ok, ms));
const rotas = { 'GET /api/nav/contadores': CONTADORES, 'GET /api/me': ME.admin };
const numeros = [];
for (let i = 0; i < aberturas * 2 + 1; i++) {
  const n = `PED-${5000 + i}`;
  numeros.push(n);
  rotas[`GET /api/pedidos/${n}`] = pedido(n, { mensagens: conversaLonga(mensagens), acoes: ['redirecionar', 'mesclar', 'pedir_info', 'responder', 'nota_interna'] });
}
rotas['GET /api/lista'] = { itens: numeros.map((n) => ({ numero: n, titulo: 'Impressora do 3º andar', status: 'fila' })) };

const nav = await abrirNavegador();
try {
  const pagina = await abrirApp(nav, { me: ME.admin, movimentoReduzido: true });
  const responder = servico(rotas);
  pagina.respostas.api_request = async (a) => { await espera(latencia); return responder(a); };
  await registrarTela(pagina, 'fila', `{
    carregar() { return MarluneApi.get('/api/lista'); },
    render(d) { return '<div class="pagina"><div class="group-card">' + d.itens.map(MarlunePedido.linha).join('') + '</div></div>'; } }`);

  // Desenho: render puro, e a escrita na vista com o quadro seguinte.
  const desenho = await pagina.evaluate(async ([n, k]) => {
    const esperarQuadro = () => new Promise((ok) => requestAnimationFrame(() => ok()));
    Marlune.ir('pedido', { numero: n });
    while (!document.querySelector('#view .ped .composer')) await new Promise((ok) => setTimeout(ok, 5));
    const tela = Marlune.views.pedido;
    const render = [], escrita = [], quadro = [];
    for (let i = 0; i < k; i++) {
      let t = performance.now();
      const h = tela.render(Marlune.state.dados, Marlune.state, Marlune.state.rota.params);
      render.push(performance.now() - t);
      if (!h) throw new Error('render vazio');
      t = performance.now();
      Marlune.render();
      escrita.push(performance.now() - t);
      await esperarQuadro();
      quadro.push(performance.now() - t);
    }
    const q = (a, p) => a.slice().sort((x, y) => x - y)[Math.min(a.length - 1, Math.floor(p * a.length))];
    return { html: tela.render(Marlune.state.dados, Marlune.state, Marlune.state.rota.params).length,
      nos: document.querySelectorAll('#view *').length, msgs: document.querySelectorAll('#view .msg').length,
      render: [q(render, 0.5), q(render, 0.95)], escrita: [q(escrita, 0.5), q(escrita, 0.95)], quadro: [q(quadro, 0.5), q(quadro, 0.95)] };
  }, [numeros[0], vezes]);

  // Abertura a partir da linha: clique (sem passar antes) contra passar o mouse, esperar a pré-carga e clicar.
  async function abrir(numero, passar) {
    await pagina.evaluate(() => Marlune.ir('fila'));
    await pagina.waitForFunction(() => !!document.querySelector('#view .pedido-linha'));
    if (passar) {
      await pagina.hover(`#view [data-open="${numero}"]`);
      await espera(80 + latencia + 150);
    }
    return pagina.evaluate(async (n) => {
      const b = document.querySelector(`#view [data-open="${n}"]`);
      const seletor = `#view .ped[data-pedido="${n}"]`;
      let dom = null;
      // A página entra na vista num evento de hashchange: o observador marca a hora exata da escrita.
      const mo = new MutationObserver(() => { if (dom === null && document.querySelector(seletor)) dom = performance.now() - t; });
      mo.observe(document.getElementById('view'), { childList: true });
      const t = performance.now();
      b.click();
      // O quadro que já tem a página: o próximo requestAnimationFrame depois dele marca o fim da pintura.
      let quadro = null;
      while (quadro === null) {
        await new Promise((ok) => requestAnimationFrame(() => ok()));
        if (document.querySelector(seletor)) {
          await new Promise((ok) => requestAnimationFrame(() => ok()));
          quadro = performance.now() - t;
        }
      }
      mo.disconnect();
      return [dom, quadro];
    }, numero);
  }
  const frio = [], quente = [];
  for (let i = 0; i < aberturas; i++) {
    await pagina.mouse.move(0, 0);
    frio.push(await abrir(numeros[1 + 2 * i], false));
    await pagina.mouse.move(0, 0);
    quente.push(await abrir(numeros[2 + 2 * i], true));
  }
  const med = (a, j) => a.map((x) => x[j]).sort((x, y) => x - y)[Math.floor(a.length / 2)];
  const max = (a, j) => Math.max(...a.map((x) => x[j]));
  const f = (x) => x.toFixed(2);

  console.log(`página do pedido com ${desenho.msgs} entradas na conversa (${mensagens} mensagens), ${desenho.nos} nós, HTML de ${desenho.html} caracteres; ${vezes} repetições`);
  console.log(`render (só o HTML): mediana ${f(desenho.render[0])} ms, p95 ${f(desenho.render[1])} ms`);
  console.log(`escrita na vista (cromo + vista + montar): mediana ${f(desenho.escrita[0])} ms, p95 ${f(desenho.escrita[1])} ms`);
  console.log(`até o quadro seguinte (estilo, leiaute, pintura): mediana ${f(desenho.quadro[0])} ms, p95 ${f(desenho.quadro[1])} ms`);
  console.log(`abrir da linha, ponte com ${latencia} ms de latência, ${aberturas} aberturas de cada:`);
  console.log(`  a frio: escrita na vista mediana ${f(med(frio, 0))} ms (máx ${f(max(frio, 0))}), quadro pintado mediana ${f(med(frio, 1))} ms (máx ${f(max(frio, 1))})`);
  console.log(`  pré-carregada ao passar o mouse: escrita na vista mediana ${f(med(quente, 0))} ms (máx ${f(max(quente, 0))}), quadro pintado mediana ${f(med(quente, 1))} ms (máx ${f(max(quente, 1))})`);
  console.log(`  meta: pré-carregada desenhada em até 16 ms do clique (um quadro a 60 Hz)`);
} finally {
  await nav.fechar();
}
