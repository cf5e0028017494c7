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

    // O par: a mesma lista refeita pelo DOM, um createElement por peça de cada
    // linha, com os mesmos elementos, classes, atributos e estilos da tela.
    const itens = Marlune.state.dados.lista.itens;
    const UI = MarluneUI;
    const el = (tag, cls, txt) => { const e = document.createElement(tag); if (cls) e.className = cls; if (txt != null) e.textContent = txt; return e; };
    const SVG = 'http://www.w3.org/2000/svg';
    function domBarras(nivel) {
      const info = UI.NIVEL[nivel];
      const n = info ? info.n : 0;
      const b = el('span', 'bars');
      b.dataset.nivel = info ? nivel : '';
      b.title = info ? nivel + ' · ' + info.vnd : 'Sem prioridade';
      b.setAttribute('role', 'img');
      b.setAttribute('aria-label', b.title);
      [4, 7, 10].forEach((alt, i) => {
        const x = el('i');
        x.style.height = (n ? alt : 2) + 'px';
        x.style.background = n === 0 ? 'var(--text-tertiary)' : n === 4 ? 'var(--state-warning-fg)' : i < n ? 'var(--text-secondary)' : 'rgba(var(--neutral-rgb),0.14)';
        b.append(x);
      });
      return b;
    }
    function domAvatar(pe) {
      const a = el('span', pe ? 'avatar' : 'avatar avatar-vazio');
      a.setAttribute('role', 'img');
      if (pe) {
        a.style.background = pe.cor; a.title = pe.nome; a.setAttribute('aria-label', pe.nome); a.textContent = pe.iniciais;
        return a;
      }
      a.title = 'Sem responsável'; a.setAttribute('aria-label', 'Sem responsável');
      const svg = document.createElementNS(SVG, 'svg');
      svg.setAttribute('viewBox', '0 0 16 16'); svg.setAttribute('width', '12.6'); svg.setAttribute('height', '12.6');
      const c = document.createElementNS(SVG, 'circle'); c.setAttribute('cx', '8'); c.setAttribute('cy', '5.5'); c.setAttribute('r', '2.6');
      const pa = document.createElementNS(SVG, 'path'); pa.setAttribute('d', 'M2.8 13.5A5.2 5.2 0 0 1 13.2 13.5');
      svg.append(c, pa); a.append(svg);
      return a;
    }
    function domLinha(p, i, max) {
      const row = el('div', 'fila-linha');
      row.dataset.row = p.numero;
      row.setAttribute('data-vd-row', '');
      row.append(el('span', 'fila-rank', String(i + 1)));
      const marcas = el('span', 'fila-marcas');
      const s = UI.statusInfo(p.status);
      const dot = el('span', 'icon-btn status-dot');
      dot.title = (p.statusRotulo || s.l) + ' · estado vem do Vandro';
      dot.setAttribute('role', 'img'); dot.setAttribute('aria-label', dot.title);
      const ic = el('i', 'ph ' + s.icon); ic.style.color = s.color; dot.append(ic);
      marcas.append(domBarras(p.nivel), dot);
      const principal = el('span', 'fila-principal');
      const b = el('button', 'pl-abrir');
      b.type = 'button'; b.dataset.open = p.numero; b.setAttribute('aria-label', 'Abrir pedido ' + p.numero + ': ' + p.titulo);
      b.append(el('span', 'pl-numero', p.numero), ' ', el('span', 'pl-titulo', p.titulo));
      principal.append(b);
      if (p.labels.length) {
        const ls = el('span', 'fila-labels');
        p.labels.forEach((l) => { const x = el('span', 'label', l); x.style.color = '#8a8a8a'; x.style.background = 'rgba(138,138,138,0.13)'; x.style.borderColor = 'rgba(138,138,138,0.28)'; ls.append(x); });
        principal.append(ls);
      }
      const rota = (p.solicitante.setor || 'Sem setor') + ' → ' + p.caminho.nomeCompleto;
      const r = el('span', 'fila-rota', rota);
      r.title = rota;
      const prazo = el('span', 'fila-prazo');
      const sla = el('span', 'fila-sla', p.sla.texto);
      if (p.sla.estourado) sla.dataset.estourado = 'true';
      prazo.append(sla);
      const sc = el('button', 'score-btn');
      sc.type = 'button'; sc.dataset.score = p.numero; sc.title = 'Ver detalhamento do score';
      const barra = el('span', 'score-bar');
      barra.setAttribute('role', 'img'); barra.setAttribute('aria-label', 'score ' + Math.round(p.score.total));
      const seg = [p.score.prioridade, p.score.prazo, p.score.idade];
      if (p.score.bonus + p.score.ajuste > 0) seg.push(p.score.bonus + p.score.ajuste);
      seg.forEach((v, k) => { const x = el('i'); x.style.width = (Math.max(0, v) / max * 100).toFixed(1) + '%'; x.style.background = 'var(--chart-neutral-' + (k + 1) + ')'; barra.append(x); });
      sc.append(barra, el('b', 'score-total', String(Math.round(p.score.total))));
      row.append(marcas, principal, r, prazo, sc, el('span', 'pl-idade', p.idadeTexto), domAvatar(p.responsavel));
      return row;
    }
    function domLista(lst) {
      const max = lst.reduce((m, p) => Math.max(m, p.score.total), 0);
      const pag = el('div', 'pagina fila');
      const card = el('div', 'group-card fila-lista');
      lst.forEach((p, i) => card.append(domLinha(p, i, max)));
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
    const nosPar = view.getElementsByTagName('*').length;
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
    return { nosPar, lista, board, teclas: resumo(teclas), par: { construcao: resumo(parConstrucao), ateQuadro: resumo(parQuadro), teclas: resumo(parTeclas) } };
  }, [vezes]);

  const f = (x) => x.toFixed(2).padStart(7);
  const razao = (a, b) => (b > 0 ? (a / b).toFixed(2) : '—');
  console.log(`Console da fila, 200 pedidos; ${vezes} repetições (mediana / p95, ms). Elementos na vista: lista ${r.lista.nos} (par: ${r.nosPar}), quadro ${r.board.nos}`);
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
