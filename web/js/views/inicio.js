// Início: a tela de entrada. Duas faces, escolhidas pela resposta do serviço
// (`visao`): o console de quem atende e o portal de quem pede ou aprova.
// Os três gráficos (semana, SLA, estados) ficam no registro da tela para o
// Painel desenhar os mesmos. Carrega antes de pedido-comum: MarlunePedido só
// é lido na hora de uma ação ou de um desenho.
(function () {
  'use strict';

  var M = window.Marlune;
  var Api = window.MarluneApi;
  var UI = window.MarluneUI;
  var esc = UI.esc;

  function texto(v) { return v === null || v === undefined ? '' : String(v); }
  function objeto(v) { return v && typeof v === 'object' && !Array.isArray(v) ? v : {}; }
  function lista(v) { return Array.isArray(v) ? v : []; }
  function numero(v) { var n = Number(v); return v !== null && v !== '' && isFinite(n) ? n : 0; }
  function contagem(v) { return Math.max(0, numero(v)); }
  function valorKpi(v) { return v === null || v === undefined || v === '' ? '—' : v; }
  function semPrefixo(t, prefixo) { t = texto(t); return t.indexOf(prefixo) === 0 ? t.slice(prefixo.length) : t; }
  function ic(c, reserva) { return '<i class="ph ' + UI.icone(c, reserva) + '" aria-hidden="true"></i>'; }
  function P() { return window.MarlunePedido; }

  function painelVazio(r) { return r && typeof r === 'object' ? r : null; }

  function lerPainel() { return M.ler('/api/painel', { periodo: 'mes' }); }

  // ------------------------------------------------------------ blocos

  function bloco(id, titulo, nota, extra, corpo, cls) {
    return '<section class="ini-bloco' + (cls ? ' ' + cls : '') + '" aria-labelledby="' + id + '">' +
      '<div class="ini-bloco-cab"><h3 id="' + id + '">' + esc(titulo) + '</h3>' +
      (texto(nota) ? '<span class="ini-nota">' + esc(nota) + '</span>' : '') +
      '<span class="ini-gap"></span>' + (extra || '') + '</div>' + corpo + '</section>';
  }

  function link(destino, rotulo) {
    return '<a href="#/' + destino + '" class="ini-link" data-go="' + destino + '">' + esc(rotulo) +
      ' <i class="ph ph-arrow-right" aria-hidden="true"></i></a>';
  }

  function vazioCurto(msg) { return '<p class="ini-vazio">' + esc(msg) + '</p>'; }

  function cabecalhoData(s) {
    s = objeto(s);
    return '<time class="ini-data" datetime="' + esc(s.dataIso) + '">' + esc(s.data) + '</time>' +
      '<h2 class="ini-saudacao">' + esc(s.texto) + '</h2>';
  }

  function botao(rotulo, attrs, primario, icone) {
    return '<button type="button" class="btn btn-sm' + (primario ? ' btn-primario' : '') + '" ' + attrs + '>' +
      (icone ? ic(icone) : '') + '<span>' + esc(rotulo) + '</span></button>';
  }

  // ------------------------------------------------------------ gráficos

  // Colunas da semana: a escala é o maior dia (1 quando todos são zero).
  function graficoSemana(g) {
    g = objeto(g);
    var dias = lista(g.semana);
    var escala = Math.max(1, dias.reduce(function (m, d) { return Math.max(m, contagem(objeto(d).abertos)); }, 0));
    var cols = dias.map(function (d) {
      d = objeto(d);
      var n = contagem(d.abertos);
      var h = n / escala * 100;
      return '<div class="sem-col"' + (d.hoje === true ? ' data-hoje="true"' : '') + ' title="' + esc(texto(d.dia) + ' · ' + n) + '">' +
        '<span class="sem-n">' + (n > 0 ? esc(UI.num(n, 0)) : '') + '</span>' +
        '<span class="sem-trilho"><span class="sem-barra" style="height:' + (Math.round(h * 100) / 100) + '%"></span></span>' +
        '<span class="sem-dia">' + esc(d.dia) + '</span></div>';
    }).join('');
    return '<section class="cartao cartao-grafico graf" data-grafico="semana" aria-labelledby="graf-semana">' +
      '<div class="graf-cab"><div><h3 id="graf-semana">Pedidos na semana</h3><p class="graf-sub">abertos por dia</p></div>' +
      '<div class="graf-destaque"><b>' + esc(UI.num(contagem(g.semanaTotal), 0)) + '</b> <span>esta semana</span></div></div>' +
      '<div class="sem-colunas" role="img" aria-label="Pedidos abertos por dia da semana">' + cols + '</div></section>';
  }

  var SLA_BASE = 96;
  function ySla(pct) { return SLA_BASE - pct * 0.74; }
  function f1(v) { return v.toFixed(1); }

  // Pontos da linha: a semana sem número repete a última conhecida; antes da
  // primeira conhecida não há ponto, e o x conta todas as semanas da série.
  function pontosSla(serie) {
    var n = serie.length;
    var pts = [];
    var ultimo = null;
    serie.forEach(function (s, i) {
      var bruto = objeto(s).pct;
      var v = bruto === null || bruto === undefined || bruto === '' ? NaN : Number(bruto);
      if (isFinite(v)) ultimo = v;
      if (ultimo === null) return;
      var x = n === 1 ? 150 : 4 + i * 292 / (n - 1);
      pts.push([x, ySla(ultimo)]);
    });
    return pts;
  }

  // O Painel troca o título pelo do período e escreve a 1ª resposta na forma curta.
  function graficoSla(g, o) {
    g = objeto(g);
    o = objeto(o);
    var k = objeto(g.kpis);
    var meta = numero(k.metaSla) || 90;
    var cumprido = k.slaCumpridoPct === null || k.slaCumpridoPct === undefined || !isFinite(Number(k.slaCumpridoPct)) ? null : Number(k.slaCumpridoPct);
    var pts = pontosSla(lista(g.slaSerie));
    var linha = pts.map(function (p, i) { return (i ? 'L' : 'M') + f1(p[0]) + ' ' + f1(p[1]); }).join(' ');
    var desenho = '<line class="sla-grade" x1="4" y1="96" x2="296" y2="96"/>' +
      '<line class="sla-grade" x1="4" y1="52" x2="296" y2="52" stroke-dasharray="2 4"/>' +
      '<line class="sla-meta" x1="4" y1="' + f1(ySla(meta)) + '" x2="296" y2="' + f1(ySla(meta)) + '"/>';
    if (pts.length) {
      var ult = pts[pts.length - 1];
      desenho += '<path class="sla-area" d="' + linha + ' L' + f1(ult[0]) + ' 96.0 L' + f1(pts[0][0]) + ' 96.0 Z"/>' +
        '<path class="sla-linha" d="' + linha + '"/>' +
        '<circle class="sla-ponto" cx="' + f1(ult[0]) + '" cy="' + f1(ult[1]) + '" r="2.5"/>';
    }
    var pm = k.primeiraRespostaMedianaMin;
    var primeira = typeof o.primeiraResposta === 'string' ? o.primeiraResposta
      : pm === null || pm === undefined || !isFinite(Number(pm)) ? '—' : UI.num(pm, 0) + ' min';
    var selo = cumprido === null ? 'sem resolvidos · meta ' + meta + '%' : UI.num(cumprido, 0) + '% · meta ' + meta + '%';
    return '<section class="cartao cartao-grafico graf" data-grafico="sla" aria-labelledby="graf-sla">' +
      '<div class="graf-cab"><div><h3 id="graf-sla">' + esc(texto(o.titulo) || 'SLA do mês') + '</h3><p class="graf-sub">prazo de solução cumprido</p></div>' +
      '<span class="pill sla-selo"' + (cumprido !== null && cumprido < meta ? ' data-tone="warning"' : '') + '>' + esc(selo) + '</span></div>' +
      '<svg class="sla-svg" viewBox="0 0 300 104" preserveAspectRatio="none" role="img" aria-label="SLA cumprido nas últimas semanas">' +
      desenho + '</svg>' +
      '<ul class="graf-legenda">' +
      '<li><span class="leg-marca leg-cumprido" aria-hidden="true"></span>Cumprido ' + esc(cumprido === null ? '—' : UI.pct(cumprido)) + '</li>' +
      '<li><span class="leg-marca leg-meta" aria-hidden="true"></span>Meta</li>' +
      '<li>1ª resposta ' + esc(primeira) + '</li></ul>' +
      '<p class="graf-nota">Horas úteis, calendário comercial, pausa em Aguardando solicitante.</p></section>';
  }

  var CIRCUNFERENCIA = 2 * Math.PI * 50;
  var LINHAS_STATUS = [
    ['triagem', 'triagem'], ['fila', 'fila'], ['atendimento', 'atendimento'],
    ['aguardando', 'aguardando'], ['resolvido', 'resolvidosNoPeriodo']
  ];

  // O Painel diz o período no subtítulo (`o.periodo`, como "na semana").
  function graficoStatus(g, o) {
    g = objeto(g);
    o = objeto(o);
    var s = objeto(g.statusAtual);
    var linhas = LINHAS_STATUS.map(function (l) { return { k: l[0], n: contagem(s[l[1]]), info: UI.statusInfo(l[0]) }; });
    var total = linhas.reduce(function (a, l) { return a + l.n; }, 0);
    var pctDe = function (n) { return total > 0 ? Math.round(n / total * 100) : 0; };
    var antes = 0;
    var arcos = linhas.map(function (l) {
      if (!(l.n > 0)) return '';
      var len = l.n / total * CIRCUNFERENCIA;
      var h = '<circle class="donut-arco" data-status="' + l.k + '" cx="60" cy="60" r="50" stroke="' + l.info.color + '"' +
        ' stroke-dasharray="' + len.toFixed(2) + ' ' + (CIRCUNFERENCIA - len).toFixed(2) + '"' +
        ' stroke-dashoffset="' + (-antes).toFixed(2) + '"/>';
      antes += len;
      return h;
    }).join('');
    var legenda = linhas.map(function (l) {
      return '<li data-status="' + l.k + '"><span class="leg-ponto" style="background:' + l.info.color + '" aria-hidden="true"></span>' +
        '<span class="leg-rotulo">' + esc(l.info.l) + '</span><span class="leg-n">' + l.n + '</span><span class="leg-pct">' + pctDe(l.n) + '%</span></li>';
    }).join('');
    return '<section class="cartao cartao-grafico graf" data-grafico="status" aria-labelledby="graf-status">' +
      '<div class="graf-cab"><div><h3 id="graf-status">Pedidos por status</h3><p class="graf-sub">' + esc(UI.num(total, 0) + ' pedidos ' + (texto(o.periodo) || 'no mês')) + '</p></div></div>' +
      '<div class="donut-corpo"><div class="donut">' +
      '<svg viewBox="0 0 120 120" role="img" aria-label="Distribuição por status">' +
      '<circle class="donut-trilho" cx="60" cy="60" r="50"/><g transform="rotate(-90 60 60)">' + arcos + '</g></svg>' +
      '<div class="donut-centro" aria-hidden="true"><b>' + pctDe(linhas[4].n) + '%</b> <span>resolvidos</span></div></div>' +
      '<ul class="donut-legenda">' + legenda + '</ul></div></section>';
  }

  function esqGraficos() {
    return '<div class="ini-graficos" aria-busy="true">' + UI.esqCartao() + UI.esqCartao() + UI.esqCartao() + '</div>';
  }

  // Leituras em texto: tomam o lugar dos gráficos quando não há gráficos.
  function leituras(itens) {
    var l = lista(itens);
    if (!l.length) return '';
    return '<div class="ini-leituras">' + l.map(function (x) {
      x = objeto(x);
      var alvo = texto(x.numero) ? 'data-open="' + esc(x.numero) + '"'
        : texto(x.caminho) ? 'data-go="fila" data-aba="caminho" data-cam="' + esc(x.caminho) + '"' : 'disabled';
      var tom = x.tom === 'alerta' || x.tom === 'ok' ? x.tom : 'neutro';
      return '<div class="cartao ini-leitura"><button type="button" class="ini-leitura-btn" data-tom="' + tom + '" ' + alvo + '>' +
        ic(x.icone, 'ph-info') + '<span>' + esc(x.texto) + '</span></button></div>';
    }).join('') + '</div>';
  }

  // ------------------------------------------------------------ console

  function proximo(i) {
    var p = i.proximoDaTriagem;
    var h = '<section class="ini-proximo" aria-labelledby="ini-proximo-rot"><span id="ini-proximo-rot" class="ini-eyebrow">Próximo da triagem</span>';
    if (!p || typeof p !== 'object') {
      return h + '<h3 class="ini-proximo-titulo">Triagem vazia</h3><p class="ini-proximo-linha">Tudo que chegou já tem dono.</p></section>';
    }
    var nr = texto(p.numero);
    var triagem = i.papel === 'admin' || i.papel === 'triador';
    var id = 'data-id="' + esc(nr) + '"';
    return h + '<h3 class="ini-proximo-titulo">' + esc(p.titulo) + '</h3>' +
      '<p class="ini-proximo-linha"><span class="mono">' + esc(nr) + '</span>' +
      (texto(p.rota) ? ' · ' + esc(p.rota) : '') +
      ' · score ' + Math.round(numero(p.score)) + (texto(objeto(p.idade).texto) ? ' · ' + esc(objeto(p.idade).texto) : '') + '</p>' +
      '<div class="ini-botoes">' +
      (triagem ? botao('Aceitar', 'data-act="aceitar" ' + id, true, 'ph-check') + botao('Redirecionar', 'data-act="redirecionar" ' + id, false, 'ph-arrow-bend-up-right') : '') +
      botao('Detalhes', 'data-open="' + esc(nr) + '"', !triagem) + '</div></section>';
  }

  function linhaTopo(t, max) {
    t = objeto(t);
    var nr = texto(t.numero);
    return '<div class="ini-topo-linha" data-row="' + esc(nr) + '">' + UI.statusDot(t.status, t.statusRotulo) +
      '<button type="button" class="ini-topo-abrir" data-open="' + esc(nr) + '" title="' + esc(t.titulo) + '">' +
      '<span class="ini-topo-l1"><span class="mono ini-nr">' + esc(nr) + '</span> <span class="ini-topo-titulo">' + esc(t.titulo) + '</span></span> ' +
      '<span class="ini-topo-l2">' + esc((texto(t.setor) || 'Sem setor') + ' → ' + texto(t.caminho)) + '</span></button>' +
      UI.scoreBar(nr, objeto(t.score), max) + '</div>';
  }

  function evento(e) {
    e = objeto(e);
    var corpo = '<span class="ini-feed-ic">' + ic(e.icone, 'ph-info') + '</span>' +
      '<span class="ini-feed-corpo"><span class="ini-feed-cab"><span class="ini-feed-tipo">' + esc(e.tipo) + '</span> ' +
      '<time datetime="' + esc(e.em) + '">' + esc(e.ha) + '</time></span> ' +
      '<b class="ini-feed-texto">' + esc(e.texto) + '</b>' +
      (texto(e.meta) ? ' <span class="ini-feed-meta">' + esc(e.meta) + '</span>' : '') + '</span>';
    return texto(e.numero)
      ? '<button type="button" class="ini-feed-item" data-open="' + esc(e.numero) + '">' + corpo + '</button>'
      : '<div class="ini-feed-item">' + corpo + '</div>';
  }

  function aguardando(a) {
    a = objeto(a);
    var s = a.solicitante && typeof a.solicitante === 'object' ? a.solicitante : null;
    return '<button type="button" class="ini-trilho-item" data-open="' + esc(a.numero) + '">' +
      '<span class="ini-trilho-cab"><b class="mono">' + esc(semPrefixo(a.numero, 'PED-')) + '</b> ' +
      '<span>' + esc(semPrefixo(objeto(a.idade).texto, 'há ')) + '</span></span> ' +
      '<span class="ini-trilho-titulo">' + esc(a.titulo) + '</span> ' +
      '<span class="ini-trilho-pessoa">' + (s ? UI.avatar(s, 20) : '') + '<span>' + esc((s && texto(s.nome) || 'Quem pediu') + ' · aviso por e-mail') + '</span></span></button>';
  }

  function carga(i) {
    var cams = lista(i.cargaPorCaminho);
    var linhas = cams.map(function (c) {
      c = objeto(c);
      var ativos = contagem(c.ativos), wip = contagem(c.wip);
      var larg = wip > 0 ? Math.min(100, ativos / wip * 100) : 0;
      return '<button type="button" class="ini-carga-item" data-go="fila" data-aba="caminho" data-cam="' + esc(c.slug) + '">' +
        '<span class="ini-carga-nome">' + UI.camDot(c.cor) + '<span>' + esc(c.caminho) + '</span></span>' +
        '<span class="ini-carga-trilho"><span class="ini-carga-barra" style="width:' + (Math.round(larg * 10) / 10) + '%;background:' + UI.cor(c.cor, 'var(--chart-neutral-3)') + '"></span></span>' +
        '<span class="ini-carga-n mono"' + (c.noLimite === true ? ' data-limite="true"' : '') + '>' + ativos + '/' + wip + '</span></button>';
    }).join('');
    return '<div class="ini-carga-total"><b>' + esc(UI.num(contagem(i.totalAtivos), 0)) + '</b> <span>pedidos ativos em ' + cams.length +
      (cams.length === 1 ? ' caminho' : ' caminhos') + '</span></div>' +
      '<div class="ini-carga-lista">' + linhas + '</div>' +
      '<p class="ini-rodape">Acima do limite, só o número muda de cor. A ordem gerenciada grava a posição em sortOrder no Vandro.</p>';
  }

  function indicadores(d, i) {
    var g;
    if (d.painel === undefined) g = esqGraficos();
    else if (d.painel) g = '<div class="ini-graficos">' + graficoSemana(d.painel) + graficoSla(d.painel) + graficoStatus(d.painel) + '</div>';
    else g = leituras(i.insights);
    return '<section class="ini-indicadores" aria-label="Indicadores">' + g + '</section>';
  }

  // Os pedidos ativos com a pessoa, que levam ao Console filtrado por ela. Zero
  // também aparece: é a resposta a "tenho algo comigo?".
  function comigo(i) {
    var n = i.comigo;
    if (typeof n !== 'number' || !isFinite(n)) return '';
    return '<a href="#/fila?responsavel=eu" class="ini-chip ini-comigo" data-go="fila" data-responsavel="eu">' + ic('ph-user-circle') +
      '<span><b>' + esc(UI.num(Math.max(0, n), 0)) + '</b> comigo</span></a>';
  }

  function faceConsole(d) {
    var i = objeto(d.inicio);
    var chip = objeto(i.chip), k = objeto(i.kpis), topo = objeto(i.topoDaFila);
    var itensTopo = lista(topo.itens), feed = lista(i.feed), esperando = lista(i.aguardandoSolicitante);
    var cab = '<header class="ini-cab"><div class="ini-cab-esq">' + cabecalhoData(i.saudacao) +
      '<div class="ini-chips"><button type="button" class="ini-chip" data-go="fila" data-aba="triagem">' + ic('ph-circle-dashed') +
      '<span><b>' + esc(valorKpi(chip.triagem)) + ' na triagem</b> · ' + esc(valorKpi(chip.ativos)) + ' ativos' +
      '<em> · ' + esc(valorKpi(chip.prazoEstourado)) + ' com prazo estourado</em></span></button>' + comigo(i) + '</div>' +
      '<div class="ini-atalhos" role="group" aria-label="Atalhos">' +
      botao('Console da fila', 'data-go="fila"', true, 'ph-list-dashes') +
      botao('Abrir Vandro', 'data-act="abrir-vandro"', false, 'ph-arrow-square-out') +
      botao('Painel', 'data-go="painel"', false, 'ph-chart-bar') + '</div></div>' + proximo(i) + '</header>';
    var kpis = '<div class="kpis ini-kpis" role="group" aria-label="Resumo">' +
      UI.kpi('ph-tray', 'Ativos', valorKpi(k.ativos), 'triagem, fila, atendimento') +
      UI.kpi('ph-circle-dashed', 'Em triagem', valorKpi(k.emTriagem), 'esperando aceite do time') +
      UI.kpi('ph-clock', 'Prazo estourado', valorKpi(k.prazoEstourado), 'solução acima do SLA') +
      UI.kpi('ph-user', 'Sem dono > 1 dia útil', valorKpi(k.semDonoMaisDeUmDiaUtil), 'meta: nenhum') + '</div>';
    var principal = bloco('ini-topo', 'Topo da fila', 'ordem por score · todos os caminhos', link('fila', 'Console'),
      itensTopo.length ? '<div class="group-card ini-topo">' + itensTopo.map(function (t) { return linhaTopo(t, topo.scoreMax); }).join('') + '</div>'
        : UI.groupCard('', 'Fila vazia.')) +
      bloco('ini-feed', 'Feed', 'webhooks do Vandro e mensagens de quem pede', '',
        feed.length ? '<div class="ini-feed">' + feed.map(evento).join('') + '</div>' : UI.groupCard('', 'Nada aconteceu por aqui ainda.'));
    var lateral = bloco('ini-aguardando', 'Aguardando solicitante', 'prazo pausado', '',
      '<div class="cartao ini-trilho">' + (esperando.length ? esperando.map(aguardando).join('') : vazioCurto('Ninguém devendo resposta.')) + '</div>') +
      bloco('ini-carga', 'Carga por caminho', 'limite de WIP', '', '<div class="cartao ini-carga">' + carga(i) + '</div>');
    return '<div class="pagina inicio" data-face="console">' + cab + kpis + indicadores(d, i) +
      '<div class="ini-colunas"><div class="ini-principal">' + principal + '</div><aside class="ini-lateral" aria-label="Acompanhamento">' + lateral + '</aside></div></div>';
  }

  // ------------------------------------------------------------ portal

  function precisa(i) {
    var p = i.precisaDeVoce;
    var h = '<section class="ini-proximo" aria-labelledby="ini-precisa-rot"><span id="ini-precisa-rot" class="ini-eyebrow">Precisa de você</span>';
    if (!p || typeof p !== 'object') {
      return h + '<h3 class="ini-proximo-titulo">Nada pendente</h3>' +
        '<p class="ini-proximo-linha">Quando um pedido for resolvido ou precisar de resposta, aparece aqui.</p></section>';
    }
    var nr = texto(p.numero);
    var id = 'data-id="' + esc(nr) + '"';
    var botoes;
    if (p.tipo === 'aprovacao') {
      botoes = botao('Aprovar', 'data-act="aprovar" ' + id, true, 'ph-check') + botao('Negar', 'data-act="negar" ' + id) +
        botao('Detalhes', 'data-open="' + esc(nr) + '"');
    } else if (p.tipo === 'confirmar') {
      botoes = botao('Resolvido, obrigado', 'data-act="confirmar" ' + id, true, 'ph-check') + botao('Ainda não', 'data-act="reabrir" ' + id);
    } else {
      botoes = botao('Responder', 'data-open="' + esc(nr) + '"', true, 'ph-chat-circle');
    }
    return h + '<h3 class="ini-proximo-titulo">' + esc(p.titulo) + '</h3>' +
      '<p class="ini-proximo-linha"><span class="mono">' + esc(nr) + '</span>' +
      (texto(p.texto) ? ' · ' + esc(p.texto) : '') + (texto(p.meta) ? ' · ' + esc(p.meta) : '') + '</p>' +
      '<div class="ini-botoes">' + botoes + '</div></section>';
  }

  // Linha como a de MarlunePedido.linha, mas com os campos prontos desta resposta
  // (caminho em texto, `info` já escrito pelo serviço, idade.texto).
  function linhaPortal(p) {
    p = objeto(p);
    var nr = texto(p.numero);
    return '<div class="pedido-linha" data-row="' + esc(nr) + '" data-vd-row>' + UI.statusDot(p.status, p.statusRotulo) +
      '<button type="button" class="pl-abrir" data-open="' + esc(nr) + '" aria-label="' + esc('Abrir pedido ' + nr + ': ' + texto(p.titulo)) + '">' +
      '<span class="pl-numero">' + esc(nr) + '</span> <span class="pl-titulo">' + esc(p.titulo) + '</span></button>' +
      '<span class="pl-caminho">' + (texto(p.caminho) ? '<span>' + esc(p.caminho) + '</span>' : '') + '</span>' +
      '<span class="pl-info">' + esc(p.info) + '</span>' +
      '<span class="pl-idade">' + esc(objeto(p.idade).texto) + '</span>' +
      UI.avatar(p.responsavel && typeof p.responsavel === 'object' ? p.responsavel : null) + '</div>';
  }

  function cartaoTipo(t) {
    t = objeto(t);
    return '<button type="button" class="ini-tipo" data-act="novo" data-tipo="' + esc(t.slug) + '">' +
      '<span class="ini-tipo-cab"><span class="ini-tipo-ic">' + ic(t.icone, 'ph-file-text') + '</span>' +
      (texto(t.selo) ? '<span class="badge ini-selo">' + esc(t.selo) + '</span>' : '') +
      '<i class="ph ph-arrow-up-right ini-tipo-seta" aria-hidden="true"></i></span>' +
      '<span class="ini-tipo-nome">' + esc(t.nome) + '</span> ' +
      '<span class="ini-tipo-desc">' + esc(t.descricao) + '</span></button>';
  }

  function aviso(a) {
    a = objeto(a);
    return '<button type="button" class="ini-trilho-item" data-open="' + esc(a.numero) + '">' +
      '<span class="ini-trilho-cab"><b class="mono">' + esc(semPrefixo(a.numero, 'PED-')) + '</b> ' +
      '<span>' + esc(semPrefixo(a.ha, 'há ')) + '</span></span> ' +
      '<span class="ini-aviso-texto">' + esc(a.texto) + '</span> ' +
      '<span class="ini-trilho-titulo ini-aviso-titulo">' + esc(a.titulo) + '</span></button>';
  }

  function facePortal(d, st) {
    var i = objeto(d.inicio);
    var me = objeto(st && st.me);
    var k = objeto(i.kpis);
    var chip = i.chip && typeof i.chip === 'object' ? i.chip : null;
    var gestor = Array.isArray(me.gestorDe) && me.gestorDe.length > 0;
    var ap = st && st.contadores ? st.contadores.aprovacoes : null;
    var setor = texto(objeto(me.pessoa).setorNome) || 'setor';
    var espaco = texto(objeto(i.espaco).nome) || 'Tecnologia';
    var noSetor = k.escopo === 'setor';
    var conf = numero(k.confirmadosPorMim);
    var abertos = lista(i.meusAbertos), catalogo = lista(i.catalogo), avisos = lista(i.avisos);

    var cab = '<header class="ini-cab"><div class="ini-cab-esq">' + cabecalhoData(i.saudacao) +
      (chip ? '<button type="button" class="ini-chip" data-open="' + esc(chip.numero) + '">' + ic(chip.icone, 'ph-file-text') +
        '<span><b>' + esc(chip.posicao !== null && chip.posicao !== undefined && chip.posicao !== '' ? chip.posicao + 'º na fila' : texto(chip.statusRotulo)) + '</b>' +
        (texto(chip.caminho) ? ' · ' + esc(chip.caminho) : '') + (texto(chip.detalhe) ? '<em> · ' + esc(chip.detalhe) + '</em>' : '') + '</span></button>' : '') +
      '<div class="ini-atalhos" role="group" aria-label="Atalhos">' +
      botao('Novo pedido', 'data-act="novo"', true, 'ph-plus') +
      botao('Meus pedidos', 'data-go="meus"', false, 'ph-tray') +
      (gestor ? botao('Aprovações' + (typeof ap === 'number' && ap > 0 ? ' · ' + ap : ''), 'data-go="aprovacoes"', false, 'ph-check-square') : '') +
      '</div></div>' + precisa(i) + '</header>';
    var kpis = '<div class="kpis ini-kpis" role="group" aria-label="Resumo">' +
      UI.kpi(noSetor ? 'ph-buildings' : 'ph-tray', noSetor ? 'Abertos no setor' : 'Abertos', valorKpi(k.abertos),
        noSetor ? 'todo o ' + setor + ' · você vê tudo' : 'em andamento na ' + espaco) +
      UI.kpi('ph-circle', 'Na fila', valorKpi(k.naFila), 'posição atualiza a cada mudança') +
      UI.kpi('ph-check-circle', 'Resolvidos no mês', valorKpi(k.resolvidosNoMes), conf === 1 ? '1 confirmado por você' : conf + ' confirmados por você') +
      UI.kpi('ph-clock', 'Tempo médio', UI.horasUteis(k.tempoMedioSolucaoHorasUteis), 'até a solução, horas úteis') + '</div>';
    var principal = bloco('ini-meus', 'Meus pedidos abertos', String(abertos.length), link('meus', 'Ver todos'),
      UI.groupCard(abertos.map(linhaPortal).join(''), 'Você não tem pedidos abertos.')) +
      bloco('ini-abrir', 'Abrir um pedido', 'escolha o tipo, a Marlune encontra o time certo', '',
        catalogo.length ? '<div class="ini-tipos">' + catalogo.map(cartaoTipo).join('') + '</div>'
          : UI.groupCard('', 'Nenhum tipo de pedido aberto para você neste espaço.'));
    var lateral = bloco('ini-avisos', 'Avisos', 'por e-mail a cada mudança', '',
      '<div class="cartao ini-trilho">' + (avisos.length ? avisos.map(aviso).join('') : vazioCurto('Nenhum aviso por enquanto.')) + '</div>');
    return '<div class="pagina inicio" data-face="portal">' + cab + kpis +
      '<div class="ini-colunas"><div class="ini-principal">' + principal + '</div><aside class="ini-lateral" aria-label="Avisos">' + lateral + '</aside></div></div>';
  }

  // ------------------------------------------------------------ esqueleto

  function esqueleto(params, st) {
    var equipe = M.ehEquipe(st && st.me);
    var E = UI.esq;
    var trilho = '';
    for (var n = 0; n < 3; n++) trilho += '<div class="ini-esq-trilho">' + E('34%') + E('88%') + E('56%') + '</div>';
    return '<div class="pagina inicio" role="region" aria-busy="true" aria-label="Carregando">' +
      '<div class="ini-cab"><div class="ini-cab-esq">' + E('150px', { altura: 10 }) + E('260px', { altura: 22 }) +
      E('300px', { altura: 28, cls: 'ini-esq-chip' }) +
      '<div class="ini-atalhos">' + E('128px', { altura: 26 }) + E('96px', { altura: 26 }) + E('76px', { altura: 26 }) + '</div></div>' +
      '<div class="ini-proximo">' + E('30%', { altura: 8 }) + E('72%', { altura: 14 }) + E('54%') +
      '<div class="ini-botoes">' + E('78px', { altura: 26 }) + E('104px', { altura: 26 }) + '</div></div></div>' +
      UI.esqKpis(4).replace('class="kpis"', 'class="kpis ini-kpis"') +
      (equipe ? '<div class="ini-indicadores">' + esqGraficos() + '</div>' : '') +
      '<div class="ini-colunas"><div class="ini-principal"><div class="ini-bloco"><div class="ini-bloco-cab">' + E('110px', { altura: 12 }) + '</div>' +
      UI.groupCard(UI.esqLinhas(5)) + '</div></div>' +
      '<div class="ini-lateral"><div class="ini-bloco"><div class="ini-bloco-cab">' + E('130px', { altura: 12 }) + '</div>' +
      '<div class="cartao ini-trilho">' + trilho + '</div></div></div></div></div>';
  }

  // ------------------------------------------------------------ ações

  function inicioDe(ctx) { return objeto(objeto(ctx && ctx.dados).inicio); }

  function inteiro(v) { return Math.round(numero(v)) || 0; }

  function popoverScore(ctx) {
    var el = ctx.el;
    var nr = el && el.getAttribute ? texto(el.getAttribute('data-score')) : '';
    var item = null;
    lista(objeto(inicioDe(ctx).topoDaFila).itens).some(function (t) {
      if (t && texto(t.numero) === nr) { item = t; return true; }
      return false;
    });
    if (!item) return;
    var s = objeto(item.score);
    var nivel = texto(item.nivel);
    var nivelInfo = Object.prototype.hasOwnProperty.call(UI.NIVEL, nivel) ? UI.NIVEL[nivel] : null;
    var ajuste = numero(s.ajuste);
    var aj = Math.round(ajuste) || 0;
    var bonusTxt = (numero(s.bonus) !== 0 ? 'solicitantes a mais' : 'sem mesclagem') +
      (ajuste !== 0 ? ' · ajuste ' + (aj > 0 ? '+' : '') + aj : '');
    var linhas = [
      ['Prioridade', nivel ? nivel + (nivelInfo ? ' · ' + nivelInfo.vnd : '') : '', s.prioridade],
      ['Prazo', texto(objeto(item.sla).texto) || 'sem prazo correndo', s.prazo],
      ['Idade', 'aberto ' + texto(objeto(item.idade).texto), s.idade],
      ['Bônus', bonusTxt, numero(s.bonus) + ajuste]
    ];
    var html = '<div class="score-pop"><h2 class="score-pop-titulo">' + esc('Score de ' + nr) + '</h2><dl class="score-pop-lista">' +
      linhas.map(function (l) {
        return '<div class="score-pop-linha"><dt>' + esc(l[0]) + (l[1] ? '<small>' + esc(l[1]) + '</small>' : '') + '</dt><dd>' + inteiro(l[2]) + '</dd></div>';
      }).join('') +
      '<div class="score-pop-linha score-pop-total"><dt>Total</dt><dd>' + inteiro(s.total) + '</dd></div></dl></div>';
    UI.popover({ ancora: el, rotulo: 'Detalhamento do score', altura: 78 + 34 * 4, html: html });
  }

  function aceitar(ctx) {
    var nr = texto(ctx.id);
    var cams = lista(inicioDe(ctx).cargaPorCaminho);
    return M.rodar(P().comando('aceitar', nr, {}), {
      toast: function (r) {
        var slug = objeto(objeto(objeto(r).pedido).caminho).slug;
        var cam = null;
        cams.some(function (c) { if (c && slug !== undefined && c.slug === slug) { cam = c; return true; } return false; });
        return nr + ' aceito · task movida para o Backlog' + (cam ? ' do time ' + texto(cam.time) : '');
      },
      icone: 'ph-check-circle',
      numero: nr
    });
  }

  function redirecionar(ctx) {
    var nr = texto(ctx.id);
    var i = inicioDe(ctx);
    var cams = lista(i.cargaPorCaminho).filter(function (c) { return c && typeof c === 'object' && texto(c.slug); });
    var prox = objeto(i.proximoDaTriagem);
    var atual = texto(prox.numero) === nr && texto(prox.caminhoSlug) ? texto(prox.caminhoSlug) : undefined;
    UI.dialogo({
      icon: 'ph-arrow-bend-up-right',
      title: 'Redirecionar ' + nr,
      body: 'Troca o caminho e move a task de time no Vandro. Quem pediu é avisado.',
      pick: cams.map(function (c) {
        return [texto(c.slug), texto(c.caminho), 'time ' + texto(c.time) + ' · WIP ' + contagem(c.ativos) + '/' + contagem(c.wip), UI.camDot(c.cor)];
      }),
      cur: atual,
      onPick: function (slug) {
        if (atual !== undefined && slug === atual) return undefined;
        var cam = null;
        cams.some(function (c) { if (texto(c.slug) === slug) { cam = c; return true; } return false; });
        return M.rodar(P().comando('redirecionar', nr, { caminho: slug }), {
          toast: cam ? nr + ' → ' + texto(cam.caminho) + ' · task movida para o time ' + texto(cam.time) : nr + ' → novo caminho',
          icone: 'ph-arrow-bend-up-right',
          numero: nr
        });
      }
    });
  }

  var acoes = {
    aceitar: aceitar,
    redirecionar: redirecionar,
    aprovar: function (ctx) { return P().aprovar(ctx.id); },
    negar: function (ctx) { P().negar(ctx.id); },
    confirmar: function (ctx) {
      var nr = texto(ctx.id);
      return M.rodar(P().comando('confirmar', nr, {}), { toast: nr + ' encerrado. Obrigado por confirmar.', icone: 'ph-check-circle' });
    },
    reabrir: function (ctx) {
      var nr = texto(ctx.id);
      return M.rodar(P().comando('reabrir', nr, {}), { toast: nr + ' reaberto · voltou para a triagem', icone: 'ph-arrows-clockwise', numero: nr });
    },
    score: popoverScore
  };

  // ------------------------------------------------------------ registro

  M.views.inicio = {
    titulo: 'Início',
    icone: 'ph-house',
    pagina: 'dashboard',
    usaContadores: true,

    // Os gráficos chegam depois: a tela nunca espera por eles.
    carregar: function () {
      var lendo = M.ehEquipe(M.state.me) ? lerPainel() : null;
      if (lendo) lendo.then(null, function () { /* o complemento trata */ });
      return Api.get('/api/inicio').then(function (inicio) {
        var d = { inicio: inicio, painel: objeto(inicio).visao === 'equipe' ? undefined : null };
        if (lendo) Object.defineProperty(d, 'lendoPainel', { value: lendo, enumerable: false, configurable: true });
        return d;
      });
    },

    complementar: function (d) {
      if (!d || d.painel !== undefined) return undefined;
      var lendo = d.lendoPainel || lerPainel();
      return lendo.then(function (r) { d.painel = painelVazio(r); }, function () { d.painel = null; });
    },

    semear: function (junto) {
      junto = objeto(junto);
      var inicio = junto.inicio;
      var equipe = objeto(inicio).visao === 'equipe';
      var painel = null;
      if (equipe) painel = junto.painel === undefined ? undefined : painelVazio(junto.painel);
      return { inicio: inicio, painel: painel };
    },

    esqueleto: esqueleto,

    render: function (d, st) {
      d = objeto(d);
      return objeto(d.inicio).visao === 'equipe' ? faceConsole(d) : facePortal(d, st);
    },

    acoes: acoes,

    graficos: { semana: graficoSemana, sla: graficoSla, status: graficoStatus, esqueleto: esqGraficos, leituras: leituras }
  };
})();
