/* Fundo espacial: liga/desliga guardado, o interruptor dos menus, a pausa
   quando a janela não está à vista ou ninguém mexe nela e o céu que se move (nebulosa, galáxia e
   estrelas) desenhado num único canvas. O canvas só é redesenhado em passos de
   pixel inteiro, todas as camadas juntas, poucas vezes por segundo: neste
   renderizador cada mudança repinta a janela inteira, então passos separados por
   camada (ou animações CSS por quadro) custavam um núcleo inteiro. */
(function () {
  'use strict';
  var CHAVE = 'marlune:espaco';
  var raiz = document.documentElement;


  // ---- Céu em canvas ----
  // Mesmas camadas, tamanhos e tempos das antigas camadas CSS.
  var NEBULOSA = { dur: 130000, dx: -80, dy: 22, rot0: -22, rot1: -19.5 };
  var GALAXIA = { dur: 170000, dx: 44, dy: 12, rot0: -22, rot1: -18.5 };
  var MEDIAS = { tile: 720, dur: 300000 };
  var PROXIMAS = { tile: 640, dur: 120000 };
  // As estrelas próximas andam 2 px a cada passo (2,7 passos por segundo); as demais
  // camadas, menos. Sem aceleração cada passo repinta a janela toda, e o custo segue
  // a área vezes a frequência: passos de 1 px custavam o dobro sem se ver diferença.
  var PASSO = 2 * PROXIMAS.dur / PROXIMAS.tile;
  // Estrelas de destaque: posição em % da janela, escala, cor e o brilho (período e
  // atraso em ms) das que piscam.
  var DESTAQUES = [
    { x: 22, y: 14, e: 1, brilho: [7400, 0] },
    { x: 71, y: 31, e: 1, brilho: [9800, 2000] },
    { x: 86, y: 63, e: 1, brilho: [6100, 1000] },
    { x: 54, y: 8, e: 0.8 },
    { x: 9, y: 47, e: 0.7 },
    { x: 41, y: 78, e: 0.85 },
    { x: 92, y: 22, e: 0.75, cor: '#ffe7c4' },
    { x: 66, y: 88, e: 0.7 }
  ];
  // A estrela cadente: um voo de 0,9 s por ciclo, só no tema escuro.
  var CADENTE = { login: { ciclo: 19000, atraso: 2500 }, app: { ciclo: 71000, atraso: 23000 }, voo: 900 };

  var tela = null, ctx = null, larg = 0, alt = 0, dpr = 1;
  var tempo = 0;      // ms de relógio já andados
  var desde = null;   // performance.now() em que voltou a andar; null = parado
  var timer = null;
  var mosaicos = null; // nome -> canvas do mosaico já colorido
  var imagens = {};    // nome -> Image do SVG
  var nebulosa = null, galaxia = null, lento = null, chaveLento = '';
  var halos = {};      // cor -> canvas do halo de uma estrela de destaque
  var ultimoVoo = null;
  var pronto = false;  // o céu só é desenhado depois do primeiro quadro da página
  var reduzido = window.matchMedia ? window.matchMedia('(prefers-reduced-motion: reduce)') : { matches: false };
  var claroAnterior = null;

  // ease-in-out do CSS (cubic-bezier(.42, 0, .58, 1)).
  function suave(x) {
    var lo = 0, hi = 1, s = x;
    for (var i = 0; i < 30; i++) {
      var bx = 3 * s * (1 - s) * (1 - s) * 0.42 + 3 * s * s * (1 - s) * 0.58 + s * s * s;
      if (bx < x) lo = s; else hi = s;
      s = (lo + hi) / 2;
    }
    return 3 * s * s * (1 - s) + s * s * s;
  }
  // Ida e volta (alternate) com ease-in-out, como as animações antigas.
  function vaiVem(t, dur) {
    var c = t / dur, i = Math.floor(c), f = c - i;
    return suave(i % 2 ? 1 - f : f);
  }

  function claro() {
    var fundo = document.getElementById('espaco');
    return !!fundo && getComputedStyle(fundo).getPropertyValue('--ceu-claro').trim() === '1';
  }

  // saturate() do CSS aplicado a uma cor (o tema claro desbota a nebulosa).
  function saturar(c, s) {
    var r = c[0], g = c[1], b = c[2];
    return [
      Math.round((0.213 + 0.787 * s) * r + (0.715 - 0.715 * s) * g + (0.072 - 0.072 * s) * b),
      Math.round((0.213 - 0.213 * s) * r + (0.715 + 0.285 * s) * g + (0.072 - 0.072 * s) * b),
      Math.round((0.213 - 0.213 * s) * r + (0.715 - 0.715 * s) * g + (0.072 + 0.928 * s) * b)
    ];
  }
  function rgba(c, a) { return 'rgba(' + c[0] + ',' + c[1] + ',' + c[2] + ',' + a + ')'; }

  // Gradiente radial elíptico como o do CSS, de raios rx × ry em (cx, cy), pintado na
  // caixa da elipse; com `tudo`, a última cor segue além dela e cobre a janela inteira.
  function elipse(c, cx, cy, rx, ry, paradas, tudo) {
    c.save();
    c.translate(cx, cy);
    c.scale(rx, ry);
    var g = c.createRadialGradient(0, 0, 0, 0, 0, 1);
    paradas.forEach(function (p) { g.addColorStop(p[0], p[1]); });
    c.fillStyle = g;
    if (tudo) c.fillRect(-cx / rx, -cy / ry, larg / rx, alt / ry); else c.fillRect(-1, -1, 2, 2);
    c.restore();
  }
  function recortarElipse(c, x, y, w, h) {
    c.beginPath();
    c.ellipse(x + w / 2, y + h / 2, w / 2, h / 2, 0, 0, Math.PI * 2);
    c.clip();
  }
  function novaTela(w, h) {
    var t = document.createElement('canvas');
    t.width = Math.ceil(w); t.height = Math.ceil(h);
    return t;
  }

  // Nebulosa e galáxia desenhadas uma vez; a cada passo só se giram e deslocam.
  function prepararGrandes(ehClaro) {
    var s = ehClaro ? 0.6 : 1;
    var cor = function (c, a) { return rgba(s === 1 ? c : saturar(c, s), a); };
    nebulosa = novaTela(1300, 720);
    var n = nebulosa.getContext('2d');
    recortarElipse(n, 0, 0, 1300, 720);
    // No CSS o primeiro fundo fica por cima: desenha-se do último ao primeiro.
    elipse(n, 650, 432, 650, 288, [[0, cor([70, 170, 230], 0.10)], [0.8, cor([70, 170, 230], 0)]]);
    elipse(n, 806, 316.8, 494, 316.8, [[0, cor([155, 120, 255], 0.16)], [0.72, cor([155, 120, 255], 0)]]);
    elipse(n, 494, 374.4, 494, 345.6, [[0, cor([96, 120, 255], 0.22)], [0.7, cor([96, 120, 255], 0)]]);

    galaxia = novaTela(900, 196);
    var g = galaxia.getContext('2d');
    elipse(g, 450, 98, 450, 98, [[0, 'rgba(255,236,214,.34)'], [0.38, 'rgba(190,170,255,.14)'], [0.7, 'rgba(90,110,220,.06)'], [1, 'rgba(90,110,220,0)']]);
    if (!ehClaro) {
      // Faixa de poeira escura: left 18 %, right 14 %, top 46 %, altura 14 %.
      var x = 162, y = 196 * 0.46, w = 612, h = 196 * 0.14;
      g.save();
      recortarElipse(g, x, y, w, h);
      elipse(g, x + w / 2, y + h / 2, w / 2, h / 2, [[0, 'rgba(5,8,20,.55)'], [1, 'rgba(5,8,20,0)']]);
      g.restore();
    }
  }

  // Os mosaicos de estrelas são os mesmos SVG do CSS (variáveis --tile-*).
  function carregarImagens() {
    var fundo = document.getElementById('espaco');
    var estilo = getComputedStyle(fundo);
    ['poeira', 'medias', 'proximas', 'quentes'].forEach(function (nome) {
      var v = estilo.getPropertyValue('--tile-' + nome).trim();
      var m = /^url\(\s*["']?(.*?)["']?\s*\)$/.exec(v);
      if (!m) return;
      var img = new Image();
      img.onload = function () { imagens[nome] = img; mosaicos = null; chaveLento = ''; desenhar(); };
      img.src = m[1];
    });
  }

  function prepararMosaicos(ehClaro) {
    var fundo = document.getElementById('espaco');
    var branca = getComputedStyle(fundo).getPropertyValue('--estrela').trim() || '#fff';
    var quente = getComputedStyle(fundo).getPropertyValue('--estrela-quente').trim() || '#ffd9a8';
    mosaicos = {};
    Object.keys(imagens).forEach(function (nome) {
      var img = imagens[nome];
      var t = novaTela(img.naturalWidth * dpr, img.naturalHeight * dpr);
      var c = t.getContext('2d');
      c.drawImage(img, 0, 0, t.width, t.height);
      c.globalCompositeOperation = 'source-in';
      c.fillStyle = nome === 'quentes' ? quente : branca;
      c.fillRect(0, 0, t.width, t.height);
      mosaicos[nome] = { tela: t, padrao: ctx.createPattern(t, 'repeat') };
    });
    if (ehClaro) delete mosaicos.quentes;
  }

  function opacidade(nome, ehClaro) {
    if (ehClaro) return 0.18;
    return { poeira: 0.55, medias: 0.75, proximas: 0.95, quentes: 1 }[nome];
  }

  function estrelas(c, nome, desloc, ehClaro) {
    var m = mosaicos && mosaicos[nome];
    if (!m) return;
    c.save();
    c.globalAlpha = opacidade(nome, ehClaro);
    c.translate(-desloc, 0);
    if (dpr !== 1 && m.padrao.setTransform && window.DOMMatrix) m.padrao.setTransform(new DOMMatrix().scale(1 / dpr));
    c.fillStyle = m.padrao;
    c.fillRect(desloc, 0, larg, alt);
    c.restore();
  }

  function grande(c, img, cx, cy, p, mov, alfa) {
    c.save();
    c.globalAlpha = alfa;
    c.translate(cx + Math.round(mov.dx * p), cy + Math.round(mov.dy * p));
    c.rotate((mov.rot0 + (mov.rot1 - mov.rot0) * p) * Math.PI / 180);
    c.drawImage(img, -img.width / 2, -img.height / 2);
    c.restore();
  }

  // O céu de fundo, igual ao background do .espaco em cada tema.
  function fundo(c, ehClaro) {
    var lin = c.createLinearGradient(0, 0, 0, alt);
    if (ehClaro) {
      lin.addColorStop(0, '#f6f9fe'); lin.addColorStop(1, '#eef3fb');
    } else {
      lin.addColorStop(0, '#0a1022'); lin.addColorStop(0.45, '#0b1122'); lin.addColorStop(1, '#0a0f1f');
    }
    c.fillStyle = lin;
    c.fillRect(0, 0, larg, alt);
    if (ehClaro) {
      elipse(c, larg * 0.8, -alt * 0.1, larg * 1.1, alt * 0.8, [[0, 'rgba(29,91,216,.08)'], [0.6, 'rgba(29,91,216,0)']]);
    } else {
      elipse(c, larg * 0.08, alt * 1.1, larg * 0.9, alt * 0.7, [[0, 'rgba(44,36,98,.28)'], [0.6, 'rgba(44,36,98,0)']]);
      elipse(c, larg * 0.82, -alt * 0.1, larg * 1.2, alt * 0.9, [[0, 'rgba(38,62,128,.35)'], [0.6, 'rgba(38,62,128,0)']]);
    }
  }

  // Por cima das estrelas: o halo atrás do login e a vinheta do tema escuro. Muda só
  // com a janela, o tema e o login; a cada passo é uma cópia.
  var cobertura = null, chaveCobertura = '';
  function prepararCobertura(ehClaro) {
    var login = telaDeLogin();
    var chave = [tela.width, tela.height, ehClaro, login].join(',');
    if (cobertura && chave === chaveCobertura) return cobertura;
    chaveCobertura = chave;
    cobertura = novaTela(tela.width, tela.height);
    var c = cobertura.getContext('2d');
    c.setTransform(dpr, 0, 0, dpr, 0, 0);
    if (login) {
      elipse(c, larg / 2, alt / 2, 450, 350, [[0, 'rgba(76,141,255,.16)'], [0.55, 'rgba(120,100,255,.06)'], [1, 'rgba(120,100,255,0)']]);
    }
    if (!ehClaro) {
      elipse(c, larg / 2, alt * 0.4, larg * 1.4, alt * 1.1, [[0.55, 'rgba(2,4,12,0)'], [1, 'rgba(2,4,12,.55)']], true);
    }
    return cobertura;
  }

  // Camadas lentas (nebulosa, galáxia e a poeira de estrelas parada, que fica entre
  // elas e as estrelas que andam) num canvas guardado, refeito só quando a nebulosa
  // ou a galáxia andam um pixel: uma ou duas vezes por segundo.
  function desenharLento(t, ehClaro) {
    var pn = vaiVem(t, NEBULOSA.dur), pg = vaiVem(t, GALAXIA.dur);
    // Giro em degraus de ~0,5 px na borda da elipse maior.
    var chave = [Math.round(NEBULOSA.dx * pn), Math.round(NEBULOSA.dy * pn), Math.round(pn * 2.5 / 0.04),
      Math.round(GALAXIA.dx * pg), Math.round(GALAXIA.dy * pg), Math.round(pg * 3.5 / 0.06), !!mosaicos && !!mosaicos.poeira].join(',');
    if (lento && chave === chaveLento) return;
    chaveLento = chave;
    if (!lento || lento.width !== tela.width || lento.height !== tela.height) lento = novaTela(tela.width, tela.height);
    var c = lento.getContext('2d');
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.clearRect(0, 0, lento.width, lento.height);
    c.setTransform(dpr, 0, 0, dpr, 0, 0);
    fundo(c, ehClaro);
    // Caixas antigas: nebulosa top -240, right -260, 1300×720; galáxia left -160, bottom 40, 900×196.
    grande(c, nebulosa, larg + 260 - 650, -240 + 360, pn, NEBULOSA, ehClaro ? 0.45 : 1);
    grande(c, galaxia, -160 + 450, alt - 40 - 98, pg, GALAXIA, ehClaro ? 0.35 : 1);
    estrelas(c, 'poeira', 0, ehClaro);
  }

  // Halo como o box-shadow antigo (0 0 6px 1px e 0 0 16px 3px em volta de 3 px),
  // desenhado uma vez; a cada passo só se copia com a escala e a opacidade do brilho.
  function halo(cor) {
    if (halos[cor]) return halos[cor];
    var lado = 48, t = novaTela(lado * dpr, lado * dpr), c = t.getContext('2d');
    c.scale(dpr, dpr);
    var sombra = function (raio, blur, tinta) {
      c.save();
      c.shadowColor = tinta; c.shadowBlur = blur * dpr; c.shadowOffsetX = 1000 * dpr;
      c.beginPath(); c.arc(lado / 2 - 1000, lado / 2, raio, 0, Math.PI * 2); c.fill();
      c.restore();
    };
    sombra(4.5, 16, 'rgba(120,160,255,.25)');
    sombra(2.5, 6, 'rgba(200,220,255,.75)');
    c.fillStyle = cor;
    c.beginPath(); c.arc(lado / 2, lado / 2, 1.5, 0, Math.PI * 2); c.fill();
    halos[cor] = t;
    return t;
  }

  // Brilho: de 1 a .35 de opacidade e de 1 a .7 de escala e volta, com ease-in-out.
  function brilho(t, b) {
    if (!b || t < b[1]) return 1;
    var f = ((t - b[1]) % b[0]) / b[0];
    return f < 0.5 ? 1 - suave(f * 2) : suave((f - 0.5) * 2);
  }

  function destaques(c, t) {
    DESTAQUES.forEach(function (d) {
      var h = halo(d.cor || '#fff'), k = brilho(t, d.brilho);
      var e = d.e * (0.7 + 0.3 * k), lado = 48 * e;
      c.globalAlpha = 0.35 + 0.65 * k;
      // O centro do ponto de 3 px, como o antigo <i> em top/left.
      c.drawImage(h, Math.round(larg * d.x / 100) + 1.5 - lado / 2, Math.round(alt * d.y / 100) + 1.5 - lado / 2, lado, lado);
    });
    c.globalAlpha = 1;
  }

  function telaDeLogin() { return !!document.querySelector('.login-camada:not([hidden])'); }

  // Decide pelo relógio do céu se um voo começou desde o último passo.
  function cadente(t, ehClaro) {
    var el = document.querySelector('#espaco .espaco-cadente');
    if (!el) return;
    if (ehClaro || reduzido.matches) { el.classList.remove('voando'); return; }
    var modo = telaDeLogin() ? 'login' : 'app', m = CADENTE[modo];
    var k = Math.floor((t - m.atraso) / m.ciclo), chave = modo + k;
    if (k < 0 || chave === ultimoVoo || t - m.atraso - k * m.ciclo >= CADENTE.voo) return;
    ultimoVoo = chave;
    el.classList.remove('voando');
    void el.offsetWidth; // recomeça a animação
    el.classList.add('voando');
  }

  function medir() {
    dpr = window.devicePixelRatio || 1;
    larg = window.innerWidth; alt = window.innerHeight;
    var w = Math.round(larg * dpr), h = Math.round(alt * dpr);
    if (tela.width !== w || tela.height !== h) { tela.width = w; tela.height = h; }
  }

  function agora() { return desde === null ? tempo : tempo + (performance.now() - desde); }

  function desenhar() {
    if (!tela || !ligado()) return;
    var ehClaro = claro();
    if (!pronto) { cadente(Math.floor(agora() / PASSO) * PASSO, ehClaro); return; }
    if (ehClaro !== claroAnterior) { claroAnterior = ehClaro; prepararGrandes(ehClaro); mosaicos = null; chaveLento = ''; halos = {}; }
    if (!mosaicos) prepararMosaicos(ehClaro);
    // Tempo em passos inteiros: todas as camadas mudam juntas, numa só repintura.
    var t = Math.floor(agora() / PASSO) * PASSO;
    desenharLento(t, ehClaro);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(lento, 0, 0);
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    estrelas(ctx, 'medias', Math.round(t * MEDIAS.tile / MEDIAS.dur) % MEDIAS.tile, ehClaro);
    estrelas(ctx, 'proximas', Math.round(t * PROXIMAS.tile / PROXIMAS.dur) % PROXIMAS.tile, ehClaro);
    estrelas(ctx, 'quentes', 0, ehClaro);
    if (!ehClaro) destaques(ctx, t);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(prepararCobertura(ehClaro), 0, 0);
    cadente(t, ehClaro);
  }

  function agendar() {
    clearTimeout(timer);
    timer = null;
    if (desde === null) return;
    var t = agora();
    timer = setTimeout(function () { timer = null; desenhar(); agendar(); }, (Math.floor(t / PASSO) + 1) * PASSO - t + 1);
  }

  // O relógio anda só com o fundo ligado, sem pausa e sem movimento reduzido.
  function atualizarRelogio() {
    var andar = !!tela && ligado() && !raiz.hasAttribute('data-espaco-pausa') && !reduzido.matches;
    if (reduzido.matches) { tempo = 0; desde = null; }
    if (andar && desde === null) desde = performance.now();
    if (!andar && desde !== null) { tempo = agora(); desde = null; }
    desenhar();
    agendar();
  }

  function relogio(ms) {
    if (typeof ms === 'number') {
      tempo = ms;
      if (desde !== null) desde = performance.now();
      desenhar();
      agendar();
    }
    return { andando: desde !== null, tempo: Math.round(agora()) };
  }

  function comecarCeu() {
    if (pronto) return;
    pronto = true;
    carregarImagens();
    desenhar();
    tela.classList.add('pronto');
    // Com o canvas opaco por cima, o céu de reserva do CSS (dois gradientes radiais na
    // janela inteira) só seria repintado à toa a cada passo; sai depois da transição.
    setTimeout(function () { document.getElementById('espaco').classList.add('coberto'); }, 600);
  }

  function iniciarCeu() {
    tela = document.querySelector('#espaco .espaco-ceu');
    if (!tela || !tela.getContext) { tela = null; return; }
    // Canvas na CPU: acelerado, o renderizador por GL em software refazia a cada passo
    // um trabalho que a CPU faz uma vez só (a cópia do céu lento e os mosaicos).
    ctx = tela.getContext('2d', { alpha: false, willReadFrequently: true });
    medir();
    // O céu desenhado (mosaicos em SVG, nebulosa, galáxia) custa algumas centenas de ms
    // no processo web: fica para depois do quadro da primeira tela (entrada ou
    // aplicação), e até lá aparece o céu de reserva do CSS. O canvas entra com uma
    // transição curta.
    var depoisDoQuadro = function () { requestAnimationFrame(function () { setTimeout(comecarCeu, 0); }); };
    if (window.PerformanceObserver) {
      try {
        var obs = new PerformanceObserver(function (lista) {
          if (lista.getEntries().some(function (e) { return e.name === 'marlune:login' || e.name === 'marlune:app'; })) {
            obs.disconnect();
            depoisDoQuadro();
          }
        });
        obs.observe({ type: 'mark' });
      } catch (e) { /* sem observador: fica o prazo abaixo */ }
    }
    window.addEventListener('load', function () { setTimeout(comecarCeu, 3000); });
    window.addEventListener('resize', function () { medir(); mosaicos = null; halos = {}; chaveLento = ''; desenhar(); });
    var cad = document.querySelector('#espaco .espaco-cadente');
    if (cad) cad.addEventListener('animationend', function () { cad.classList.remove('voando'); });
    // O halo do login entra e sai com a tela de entrada.
    var login = document.querySelector('.login-camada');
    if (login) new MutationObserver(function () { desenhar(); }).observe(login, { attributes: true, attributeFilter: ['hidden'] });
    var mudouTema = function () { claroAnterior = null; desenhar(); };
    new MutationObserver(mudouTema).observe(raiz, { attributes: true, attributeFilter: ['data-theme'] });
    if (window.matchMedia) {
      var esquema = window.matchMedia('(prefers-color-scheme: light)');
      if (esquema.addEventListener) esquema.addEventListener('change', mudouTema);
      if (reduzido.addEventListener) reduzido.addEventListener('change', atualizarRelogio);
    }
    atualizarRelogio();
  }

  function ler() { try { return window.localStorage.getItem(CHAVE); } catch (e) { return null; } }
  function gravar(v) { try { window.localStorage.setItem(CHAVE, v); } catch (e) { /* ignorado */ } }

  function ligado() { return raiz.getAttribute('data-espaco') !== 'off'; }

  function aplicar(on) {
    if (on) raiz.removeAttribute('data-espaco'); else raiz.setAttribute('data-espaco', 'off');
    var marcado = on ? 'true' : 'false';
    document.querySelectorAll('[data-espaco-alternar]').forEach(function (b) { b.setAttribute('aria-checked', marcado); });
    atualizarRelogio();
  }

  function alternar() {
    var novo = !ligado();
    aplicar(novo);
    gravar(novo ? 'on' : 'off');
    return novo;
  }

  function itemMenu() {
    return '<div class="menu-sep" role="separator"></div>' +
      '<button type="button" class="menu-item menu-switch" role="menuitemcheckbox" aria-checked="' + (ligado() ? 'true' : 'false') +
      '" data-espaco-alternar><i class="ph ph-shooting-star" aria-hidden="true"></i><span>Fundo espacial</span>' +
      '<span class="switch" aria-hidden="true"><span class="switch-bolinha"></span></span></button>';
  }

  // A pausa do CSS só se firma no quadro seguinte; com a janela escondida esse quadro
  // não vem, e na volta a animação seguiria como se nunca tivesse parado (saltando o
  // tempo escondido). Regravar o tempo atual firma a pausa na hora.
  function firmarPausa() {
    var fundo = document.getElementById('espaco');
    if (!fundo || typeof document.getAnimations !== 'function') return;
    document.getAnimations().forEach(function (a) {
      if (a.effect && fundo.contains(a.effect.target) && a.playState === 'paused' && a.currentTime !== null) a.currentTime = a.currentTime;
    });
  }

  function pausar(sim) {
    if (sim) {
      raiz.setAttribute('data-espaco-pausa', '');
      firmarPausa();
    } else {
      raiz.removeAttribute('data-espaco-pausa');
    }
    atualizarRelogio();
    return !!sim;
  }

  // Repouso: a janela à vista e com o foco, mas ninguém mexe nela há um minuto. O céu
  // para como numa janela sem foco e volta na primeira entrada, do mesmo ponto.
  var REPOUSO_MS = 60000;
  var repouso = REPOUSO_MS;
  var ultimaEntrada = performance.now();
  var emRepouso = false;
  var timerRepouso = null;

  function vigiarRepouso() {
    clearTimeout(timerRepouso);
    timerRepouso = null;
    var falta = ultimaEntrada + repouso - performance.now();
    if (falta > 0) {
      timerRepouso = setTimeout(vigiarRepouso, falta);
    }
    // Um prazo novo pode tanto pôr quanto tirar do repouso.
    if ((falta <= 0) !== emRepouso) {
      emRepouso = falta <= 0;
      avaliar();
    }
  }

  function avaliar() {
    var pausa = document.visibilityState === 'hidden' || !document.hasFocus() || emRepouso;
    // Chamado a cada movimento do ponteiro: só mexe no céu quando o estado muda.
    if (pausa === raiz.hasAttribute('data-espaco-pausa')) return pausa;
    return pausar(pausa);
  }

  // Ponteiro, roda, tecla, ou a janela que volta à frente: alguém está aí.
  function entrada() {
    ultimaEntrada = performance.now();
    if (emRepouso) emRepouso = false;
    if (timerRepouso === null) vigiarRepouso();
    avaliar();
  }

  function aoVoltarAVista() {
    if (document.visibilityState === 'visible' && document.hasFocus()) entrada(); else avaliar();
  }

  // Para os testes e a bancada: outro prazo de repouso (sem argumento, o de sempre).
  function definirRepouso(ms) {
    repouso = typeof ms === 'number' && ms > 0 ? ms : REPOUSO_MS;
    vigiarRepouso();
    return { ms: repouso, emRepouso: emRepouso };
  }

  iniciarCeu();
  aplicar(ler() !== 'off');

  document.addEventListener('click', function (ev) {
    var alvo = ev.target instanceof Element ? ev.target.closest('[data-espaco-alternar]') : null;
    if (alvo) alternar();
  });
  document.addEventListener('visibilitychange', aoVoltarAVista);
  window.addEventListener('focus', aoVoltarAVista);
  window.addEventListener('blur', avaliar);
  // Captura: a janela pode ter ganhado o foco antes de este script ouvir, e a página
  // pode parar o evento antes de ele subir.
  ['pointermove', 'pointerdown', 'wheel', 'keydown'].forEach(function (tipo) {
    window.addEventListener(tipo, entrada, { capture: true, passive: true });
  });
  window.addEventListener('load', function () { setTimeout(avaliar, 800); });
  vigiarRepouso();
  avaliar();

  window.MarluneEspaco = {
    ligado: ligado,
    aplicar: aplicar,
    alternar: alternar,
    itemMenu: itemMenu,
    pausar: pausar,
    relogio: relogio,
    definirRepouso: definirRepouso
  };
})();
