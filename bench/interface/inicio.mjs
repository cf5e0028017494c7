// Mede, no Chromium com a ponte falsa, o Início de quem atende com dados do
// tamanho que o serviço manda (8 no topo da fila, 8 eventos, caminhos do espaço,
// os três gráficos): montar o HTML (render), escrever na vista e chegar ao quadro
// seguinte, e o redesenho que só confere se o HTML mudou.
// Uso: node bench/interface/inicio.mjs [repetições] [caminhos]
import { abrirNavegador, esperarAte } from '../../tests/web/apoio/navegador.mjs';
import { abrirApp, ME } from '../../tests/web/apoio-nucleo.mjs';
import { inicioEquipe, painelMes } from '../../tests/web/apoio/inicio-dados.mjs';

const vezes = Number(process.argv[2] || 300);
const caminhos = Number(process.argv[3] || 12);

const inicio = inicioEquipe();
const modelo = inicio.topoDaFila.itens;
inicio.topoDaFila.itens = Array.from({ length: 8 }, (_, i) => ({ ...modelo[i % modelo.length], numero: `PED-${1100 + i}`, titulo: `${modelo[i % modelo.length].titulo} (${i})` }));
inicio.feed = Array.from({ length: 8 }, (_, i) => ({ ...inicio.feed[i % 2], numero: `PED-${1100 + i}` }));
inicio.aguardandoSolicitante = Array.from({ length: 6 }, (_, i) => ({ ...inicio.aguardandoSolicitante[0], numero: `PED-${1200 + i}` }));
inicio.cargaPorCaminho = Array.from({ length: caminhos }, (_, i) => ({ ...inicio.cargaPorCaminho[i % 3], slug: `cam-${i}`, caminho: `Área ${i} › Fila ${i}` }));

const nav = await abrirNavegador();
try {
  const pagina = await abrirApp(nav, { me: ME.admin, rotas: { 'GET /api/inicio': inicio, 'GET /api/painel': painelMes() } });
  await esperarAte(pagina, () => !!document.querySelector('#view .sla-svg'));
  const r = await pagina.evaluate(async ([n]) => {
    const tela = Marlune.views.inicio;
    const d = Marlune.state.dados;
    const quadro = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
    const ord = (a) => a.slice().sort((x, y) => x - y);
    const q = (a, p) => ord(a)[Math.min(a.length - 1, Math.floor(p * a.length))];
    const resumo = (a) => ({ mediana: q(a, 0.5), p95: q(a, 0.95) });

    const html = [], escrita = [], ateQuadro = [], igual = [];
    let tamanho = 0;
    for (let i = 0; i < n; i++) {
      let t = performance.now();
      const h = tela.render(d, Marlune.state, {});
      html.push(performance.now() - t);
      tamanho = h.length;
      // Dados trocados a cada volta (como uma recarga com novidades): escreve de verdade.
      d.inicio.kpis.ativos = 17 + (i % 2);
      t = performance.now();
      Marlune.render();
      escrita.push(performance.now() - t);
      await quadro();
      ateQuadro.push(performance.now() - t);
    }
    for (let i = 0; i < n; i++) {
      // Recarga sem novidade: o núcleo monta o HTML e não escreve.
      const t = performance.now();
      Marlune.setState({ dados: d }, { soSeMudou: true });
      igual.push(performance.now() - t);
    }
    return { html: resumo(html), escrita: resumo(escrita), ateQuadro: resumo(ateQuadro), igual: resumo(igual), tamanho,
      nos: document.getElementById('view').getElementsByTagName('*').length };
  }, [vezes]);
  const f = (x) => x.toFixed(2);
  const linha = (nome, m) => console.log(`${nome}: mediana ${f(m.mediana)} ms, p95 ${f(m.p95)} ms`);
  console.log(`Início de quem atende: ${caminhos} caminhos, ${r.tamanho} caracteres de HTML, ${r.nos} elementos na vista; ${vezes} repetições`);
  linha('render (só o texto HTML)', r.html);
  linha('escrita na vista (render + innerHTML + cromo)', r.escrita);
  linha('até o quadro seguinte (estilo, leiaute, pintura)', r.ateQuadro);
  linha('recarga sem novidade (compara e não escreve)', r.igual);
} finally {
  await nav.fechar();
}
