// Painel: os indicadores do time para um período (mês, semana, 30 dias). Os
// três gráficos são os do Início; o mês é a mesma leitura que o console do
// Início faz, então quem veio de lá abre o Painel sem pedido novo.
(function () {
  'use strict';

  var M = window.Marlune;
  var UI = window.MarluneUI;
  var esc = UI.esc;

  var PERIODOS = {
    mes: { l: 'Mês', sla: 'SLA do mês' },
    semana: { l: 'Semana', sla: 'SLA da semana' },
    '30d': { l: '30 dias', sla: 'SLA em 30 dias' }
  };
  var ORDEM = ['mes', 'semana', '30d'];
  var proprio = Object.prototype.hasOwnProperty;

  function texto(v) { return v === null || v === undefined ? '' : String(v); }
  function objeto(v) { return v && typeof v === 'object' && !Array.isArray(v) ? v : {}; }
  function lista(v) { return Array.isArray(v) ? v : []; }
  function finito(v) { return v !== null && v !== undefined && v !== '' && isFinite(Number(v)); }
  function valorKpi(v) { return v === null || v === undefined || v === '' ? '—' : v; }
  function ic(c, reserva) { return '<i class="ph ' + UI.icone(c, reserva) + '" aria-hidden="true"></i>'; }
  function G() { return M.views.inicio.graficos; }

  // Período da rota: qualquer valor fora da tabela é o mês.
  function periodo(params) {
    var p = objeto(params).periodo;
    return typeof p === 'string' && proprio.call(PERIODOS, p) ? p : 'mes';
  }

  // Minutos úteis na forma curta: "38 min" abaixo de uma hora, "5,8 h" a partir dela.
  function minutosCurtos(m) {
    if (!finito(m)) return '—';
    var n = Math.round(Number(m));
    return n < 60 ? n + ' min' : UI.num(n / 60, 1) + ' h';
  }

  function escopoSla(meta, delta) {
    var t = 'meta ' + meta + '%';
    if (!finito(delta)) return t;
    var d = Number(delta);
    var abs = Math.abs(d);
    return t + ' · ' + (d > 0 ? '▲ ' : d < 0 ? '▼ ' : '= ') + UI.num(abs, 1) + (abs === 1 ? ' pt' : ' pts');
  }

  function contagemPedidos(n) {
    var v = finito(n) ? Number(n) : 0;
    return v === 1 ? '1 pedido' : UI.num(v, 0) + ' pedidos';
  }

  // Só o número muda de cor abaixo da meta (e sem número conta como abaixo); a barra fica neutra.
  function barraSla(pct, meta) {
    var n = finito(pct) ? Number(pct) : null;
    var larg = n === null ? 0 : Math.min(100, Math.max(0, n));
    return '<span class="pai-barra"><span class="pai-trilho" aria-hidden="true"><span class="pai-preenche" style="width:' + (Math.round(larg * 10) / 10) + '%"></span></span>' +
      '<span class="pai-pct"' + (n === null || n < meta ? ' data-abaixo="true"' : '') + '>' + esc(n === null ? '—' : UI.pct(n)) + '</span></span>';
  }

  function bloco(id, titulo, nota, corpo, cls) {
    return '<section class="pai-bloco' + (cls ? ' ' + cls : '') + '" aria-labelledby="' + id + '">' +
      '<div class="pai-bloco-cab"><h3 id="' + id + '">' + esc(titulo) + '</h3><span class="pai-nota">' + esc(nota) + '</span></div>' + corpo + '</section>';
  }

  function kpis(d, chave, meta) {
    var k = objeto(d.kpis);
    var rotulo = texto(objeto(d.periodo).rotulo);
    var escopoAbertos = chave === 'semana' ? valorKpi(k.abertosNoMes) + ' no mês' : valorKpi(k.abertosNaSemana) + ' esta semana';
    return '<div class="kpis pai-kpis" role="group" aria-label="Resumo">' +
      UI.kpi('ph-tray', ('Abertos ' + rotulo).trim(), valorKpi(k.abertosNoPeriodo), escopoAbertos) +
      UI.kpi('ph-shield-check', 'SLA cumprido', finito(k.slaCumpridoPct) ? UI.pct(k.slaCumpridoPct) : '—', escopoSla(meta, k.deltaSlaPts)) +
      UI.kpi('ph-timer', '1ª resposta', minutosCurtos(k.primeiraRespostaMedianaMin), 'mediana, horas úteis') +
      UI.kpi('ph-clock', 'Solução', finito(k.solucaoMedianaHorasUteis) ? UI.horasUteis(Number(k.solucaoMedianaHorasUteis)) : '—', 'mediana, horas úteis') +
      UI.kpi('ph-user', 'Sem dono > 1 dia útil', valorKpi(k.semDonoMaisDeUmDiaUtil), 'meta: nenhum') + '</div>';
  }

  function graficos(d, chave) {
    var k = objeto(d.kpis);
    return '<section class="pai-indicadores" aria-label="Indicadores"><div class="ini-graficos">' +
      G().semana(d) +
      G().sla(d, { titulo: proprio.call(PERIODOS, chave) ? PERIODOS[chave].sla : 'SLA', primeiraResposta: minutosCurtos(k.primeiraRespostaMedianaMin) }) +
      G().status(d, { periodo: objeto(d.periodo).rotulo }) + '</div></section>';
  }

  // Leitura com pedido abre o pedido; com caminho vai para a fila do caminho; sem nenhum é só texto.
  function leitura(x) {
    x = objeto(x);
    var tom = x.tom === 'alerta' || x.tom === 'ok' ? x.tom : 'neutro';
    var corpo = ic(x.icone, 'ph-info') + '<span class="pai-leitura-texto">' + esc(x.texto) + '</span>';
    var seta = '<i class="ph ph-arrow-right pai-seta" aria-hidden="true"></i>';
    if (texto(x.numero)) {
      return '<li><button type="button" class="pai-leitura" data-tom="' + tom + '" data-open="' + esc(x.numero) + '">' + corpo + seta + '</button></li>';
    }
    if (texto(x.caminho)) {
      return '<li><button type="button" class="pai-leitura" data-tom="' + tom + '" data-go="fila" data-aba="caminho" data-cam="' + esc(x.caminho) + '">' + corpo + seta + '</button></li>';
    }
    return '<li><div class="pai-leitura" data-tom="' + tom + '">' + corpo + '</div></li>';
  }

  function leituras(itens) {
    var l = lista(itens);
    if (!l.length) return '';
    return bloco('pai-leituras', 'Leituras', 'o que os números dizem', '<ul class="cartao pai-leituras">' + l.map(leitura).join('') + '</ul>');
  }

  function porCaminho(itens, meta) {
    var l = lista(itens);
    var corpo = l.length ? '<div class="pai-lista">' + l.map(function (c) {
      c = objeto(c);
      return '<button type="button" class="pai-item" data-go="fila" data-aba="caminho" data-cam="' + esc(c.slug) + '">' +
        '<span class="pai-item-nome">' + UI.camDot(c.cor) + '<span>' + esc(c.caminho) + '</span></span>' +
        '<span class="pai-item-meta">' + esc(contagemPedidos(c.pedidos)) + (texto(c.time) ? ' · <span class="mono">' + esc(c.time) + '</span>' : '') + '</span>' +
        barraSla(c.pct, meta) + '</button>';
    }).join('') + '</div>' : '<p class="pai-vazio">Nenhum pedido resolvido nos últimos 30 dias.</p>';
    return bloco('pai-caminhos', 'SLA por caminho', 'últimos 30 dias', '<div class="cartao pai-cartao">' + corpo + '</div>');
  }

  function porSetor(itens, meta) {
    var l = lista(itens);
    var corpo = l.length ? '<ul class="pai-lista">' + l.map(function (s) {
      s = objeto(s);
      return '<li class="pai-item">' +
        '<span class="pai-item-nome">' + ic('ph-buildings') + '<span>' + esc(s.setor) + '</span></span>' +
        '<span class="pai-item-meta">' + esc(contagemPedidos(s.pedidos)) + '</span>' +
        barraSla(s.pct, meta) + '</li>';
    }).join('') + '</ul>' : '<p class="pai-vazio">Nenhum pedido resolvido no mês.</p>';
    return bloco('pai-setores', 'SLA por setor', 'quem pede · pedidos no mês', '<div class="cartao pai-cartao">' + corpo + '</div>');
  }

  function render(d, st) {
    d = objeto(d);
    // O período que a resposta diz vale sobre o da rota.
    var chave = texto(objeto(d.periodo).chave) || periodo(st && st.rota && st.rota.params);
    var meta = Number(objeto(d.kpis).metaSla) || 90;
    return '<div class="pagina painel" data-periodo="' + esc(chave) + '">' +
      kpis(d, chave, meta) + graficos(d, chave) + leituras(d.insights) +
      '<div class="pai-colunas">' + porCaminho(d.slaPorCaminho, meta) + porSetor(d.slaPorSetor, meta) + '</div>' +
      '<p class="pai-rodape">' + esc('Base: eventos_pedido (só inserção). Abaixo de ' + meta + '%, só o número muda de cor; a barra continua neutra.') + '</p></div>';
  }

  function esqueleto() {
    return '<div class="pagina painel" role="region" aria-busy="true" aria-label="Carregando">' +
      UI.esqKpis(5).replace('class="kpis"', 'class="kpis pai-kpis"') +
      '<div class="pai-indicadores">' + G().esqueleto() + '</div></div>';
  }

  function topo(d, st) {
    var atual = periodo(st && st.rota && st.rota.params);
    // Cada botão tem id: ao redesenhar a barra o foco volta ao período escolhido.
    return '<i class="ph ph-chart-bar top-icone" aria-hidden="true"></i><h1 class="top-titulo">Painel</h1>' +
      '<div class="tabs pai-periodos" role="group" aria-label="Período">' + ORDEM.map(function (k) {
        return '<button type="button" class="tab" id="pai-periodo-' + k + '" data-act="periodo" data-id="' + k + '" aria-pressed="' + (k === atual) + '">' + esc(PERIODOS[k].l) + '</button>';
      }).join('') + '</div>';
  }

  M.views.painel = {
    titulo: 'Painel',
    icone: 'ph-chart-bar',

    carregar: function (params) { return M.ler('/api/painel', { periodo: periodo(params) }); },

    // #/painel e #/painel?periodo=mes são a mesma entrada.
    chaveCache: function (params) { return periodo(params); },

    esqueleto: esqueleto,
    render: render,
    topo: topo,

    acoes: {
      // O período troca no lugar, sem entrada nova no histórico; o mês é a rota sem parâmetro.
      periodo: function (ctx) {
        var k = texto(ctx.id);
        if (!proprio.call(PERIODOS, k)) return;
        M.irParams({ periodo: k === 'mes' ? null : k });
      }
    }
  };
})();
