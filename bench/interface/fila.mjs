// Mede, no Chromium com a ponte falsa, o Console da fila com 200 pedidos: montar
// o HTML (render) e escrever até o quadro seguinte, na lista e no quadro, e o
// custo de cada tecla do filtro de texto. Ao lado, na mesma rodada, a mesma
// lista refeita pelo DOM (um createElement por peça de cada linha), para a
// razão valer mesmo com a máquina ocupada. Só imprime números.
// Uso: node bench/interface/fila.mjs [repetições]
import { abrirNavegador, esperarAte } from '../../tests/web/apoio/navegador.mjs';
import { abrirApp, ME } from '../../tests/web/apoio-nucleo.mjs';
import { rotasFila, filaGrande } from '../../tests/web/apoio-fila.mjs';

const vezes = Number(process.argv[2] || 60);

const nav = await abrirNavegador();
try {
  const pagina = await abrirApp(nav, { me: ME.admin, movimentoReduzido: true, rotas: rotasFila(filaGrande(200)), hash: '#/fila' });
  await esperarAte(pagina, () => document.querySelectorAll('#view .fila-linha').length === 200);

  const r = await pagina.evaluate(async ([n]) => {
    const tela = Marlune.views.fila;
    const quadro = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
    const ord = (a) => a.slice().sort((x, y) => x - y);
    const q = (a, p) => ord(a)[Math.min(a.length - 1, Math.floor(p * a.length))];
    const resumo = (a) => ({ mediana: q(a, 0.5), p95: q(a, 0.95) });
    const esperarRota = async (layout) => {
      Marlune.irParams({ layout });
      while (Marlune.state.rota.params.layout !== layout || Marlune.state.carregando) await new Promise((ok) => setTimeout(ok, 5));
      await quadro();
    };

    // Desenho da tela: render puro e a escrita (render + innerHTML + cromo) até o quadro seguinte.
    async function desenho() {
      const html = [], ateQuadro = [];
      for (let i = 0; i < n; i++) {
        let t = performance.now();
        tela.render(Marlune.state.dados, Marlune.state, Marlune.state.rota.params);
        html.push(performance.now() - t);
        // Dado trocado a cada volta, como uma recarga com novidade: a vista é reescrita de verdade.
        Marlune.state.dados.lista.total = 200 + (i % 2);
        t = performance.now();
        Marlune.render();
        await quadro();
        ateQuadro.push(performance.now() - t);
      }
      return { html: resumo(html), ateQuadro: resumo(ateQuadro), nos: document.getElementById('view').getElementsByTagName('*').length };
    }

    await esperarRota('list');
    const lista = await desenho();
    await esperarRota('board');
    const board = await desenho();
    await esperarRota('list');

    // Teclas no filtro do topo: o núcleo redesenha a cada input; mede até o quadro seguinte.
    const campo = document.getElementById('filterInput');
    const palavras = ['impressora', 'relatório', 'erica', 'ped-10'];
    const teclas = [];
    for (let v = 0; teclas.length < n * 2; v++) {
      const w = palavras[v % palavras.length];
      for (let k = 1; k <= w.length; k++) {
        const t = performance.now();
        campo.value = w.slice(0, k);
        campo.dispatchEvent(new Event('input', { bubbles: true }));
        await quadro();
        teclas.push(performance.now() - t);
      }
      campo.value = '';
      campo.dispatchEvent(new Event('input', { bubbles: true }));
      await quadro();
    }

    // O par: a mesma lista refeita pelo DOM, peça por peça, na mesma vista.
    const itens = Marlune.state.dados.lista.itens;
    const el = (tag, cls, txt) => { const e = document.createElement(tag); if (cls) e.className = cls; if (txt != null) e.textContent = txt; return e; };
    function domLista(lst) {
      const pag = el('div', 'pagina fila');
      const card = el('div', 'group-card fila-lista');
      lst.forEach((p, i) => {
        const row = el('div', 'fila-linha');
        row.dataset.row = p.numero;
        row.append(el('span', 'fila-rank', String(i + 1)));
        const marcas = el('span', 'fila-marcas');
        marcas.append(el('span', 'bars'), el('span', 'icon-btn status-dot'));
        const principal = el('span', 'fila-principal');
        const b = el('button', 'pl-abrir');
        b.type = 'button';
        b.dataset.open = p.numero;
        b.setAttribute('aria-label', 'Abrir pedido ' + p.numero + ': ' + p.titulo);
        b.append(el('span', 'pl-numero', p.numero), ' ', el('span', 'pl-titulo', p.titulo));
        principal.append(b);
        if (p.labels.length) {
          const ls = el('span', 'fila-labels');
          p.labels.forEach((l) => ls.append(el('span', 'label', l)));
          principal.append(ls);
        }
        const rota = (p.solicitante.setor || 'Sem setor') + ' → ' + p.caminho.nomeCompleto;
        const r = el('span', 'fila-rota', rota);
        r.title = rota;
        const prazo = el('span', 'fila-prazo');
        prazo.append(el('span', 'fila-sla', p.sla.texto));
        const sc = el('button', 'score-btn');
        const barra = el('span', 'score-bar');
        barra.append(el('i'), el('i'), el('i'));
        sc.append(barra, el('b', 'score-total', String(Math.round(p.score.total))));
        row.append(marcas, principal, r, prazo, sc, el('span', 'pl-idade', p.idadeTexto), el('span', 'avatar'));
        card.append(row);
      });
      pag.append(card);
      return pag;
    }
    const view = document.getElementById('view');
    const parConstrucao = [], parQuadro = [];
    for (let i = 0; i < n; i++) {
      let t = performance.now();
      const pag = domLista(itens);
      parConstrucao.push(performance.now() - t);
      t = performance.now();
      view.replaceChildren(domLista(itens));
      await quadro();
      parQuadro.push(performance.now() - t);
      if (!pag) throw new Error('par vazio');
    }
    const parTeclas = [];
    const norm = (s) => s.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().trim();
    for (let v = 0; parTeclas.length < n * 2; v++) {
      const w = palavras[v % palavras.length];
      for (let k = 1; k <= w.length; k++) {
        const t = performance.now();
        const alvo = norm(w.slice(0, k));
        const vis = itens.filter((p) => norm([p.titulo, p.numero, p.solicitante.setor, p.solicitante.nome, p.responsavel && p.responsavel.nome].join(' ')).includes(alvo));
        view.replaceChildren(domLista(vis));
        await quadro();
        parTeclas.push(performance.now() - t);
      }
    }
    Marlune.render();
    return { lista, board, teclas: resumo(teclas), par: { construcao: resumo(parConstrucao), ateQuadro: resumo(parQuadro), teclas: resumo(parTeclas) } };
  }, [vezes]);

  const f = (x) => x.toFixed(2).padStart(7);
  const razao = (a, b) => (b > 0 ? (a / b).toFixed(2) : '—');
  console.log(`Console da fila, 200 pedidos; ${vezes} repetições (mediana / p95, ms). Elementos na vista: lista ${r.lista.nos}, quadro ${r.board.nos}`);
  console.log('                                     fila.js            DOM peça a peça     razão (medianas)');
  const linha = (nome, a, b) => console.log(`${nome.padEnd(36)} ${f(a.mediana)} / ${f(a.p95)}  ${b ? f(b.mediana) + ' / ' + f(b.p95) : '                 '}  ${b ? razao(a.mediana, b.mediana) : ''}`);
  linha('lista: montar (HTML / createElement)', r.lista.html, r.par.construcao);
  linha('lista: escrever até o quadro seguinte', r.lista.ateQuadro, r.par.ateQuadro);
  linha('quadro: montar o HTML', r.board.html);
  linha('quadro: escrever até o quadro seguinte', r.board.ateQuadro);
  linha('tecla no filtro até o quadro seguinte', r.teclas, r.par.teclas);
} finally {
  await nav.fechar();
}
