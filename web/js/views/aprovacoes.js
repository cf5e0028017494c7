// Aprovações: os pedidos que esperam o gestor do setor de quem pediu. Cada
// cartão diz para onde o pedido vai e o prazo que começa depois do sim; os
// botões são os que o serviço libera em `acoes`.
(function () {
  'use strict';

  var M = window.Marlune;
  var Api = window.MarluneApi;
  var UI = window.MarluneUI;
  var P = window.MarlunePedido;
  var esc = UI.esc;

  // Referência: o mesmo catálogo que o formulário de novo pedido lê, no máximo a cada 5 min.
  var CATALOGO_FRESCO = 300000;

  function texto(v) { return v === null || v === undefined ? '' : String(v); }
  function objeto(v) { return v && typeof v === 'object' && !Array.isArray(v) ? v : {}; }
  function lista(v) { return Array.isArray(v) ? v : []; }
  function ic(c, reserva) { return '<i class="ph ' + UI.icone(c, reserva) + '" aria-hidden="true"></i>'; }

  // Tipos que passam pelo gestor, na ordem do catálogo.
  function tiposComAprovacao(catalogo) {
    return lista(objeto(catalogo).tipos).filter(function (t) {
      return objeto(objeto(t).selos).aprovacaoGestor === true && texto(t.nome) !== '';
    }).map(function (t) { return texto(t.nome); });
  }

  function introducao(catalogo) {
    var nomes = tiposComAprovacao(catalogo);
    var sujeito;
    if (nomes.length >= 2) sujeito = nomes.slice(0, -1).join(', ') + ' e ' + nomes[nomes.length - 1] + ' passam';
    else if (nomes.length === 1) sujeito = nomes[0] + ' passa';
    else sujeito = 'Alguns tipos de pedido passam';
    return sujeito + ' pelo gestor antes da fila. O prazo começa depois da aprovação; negar cancela o pedido com motivo.';
  }

  // Sem `acoes` nenhuma o serviço não restringiu: os dois botões aparecem.
  function mostra(p, nome) {
    return !Array.isArray(p.acoes) || p.acoes.indexOf(nome) >= 0;
  }

  function pillPrazo(p) {
    var min = objeto(p.prazos).resolucaoMin;
    if (typeof min !== 'number' || !isFinite(min)) return '';
    return UI.pill('prazo ' + UI.num(min / 60, 1) + ' h úteis após aprovar', null, 'ph-clock');
  }

  function botao(rotulo, attrs, primario, icone) {
    return '<button type="button" class="btn btn-sm' + (primario ? ' btn-primario' : '') + '" ' + attrs + '>' +
      (icone ? ic(icone) : '') + '<span>' + esc(rotulo) + '</span></button>';
  }

  function cartao(p) {
    p = objeto(p);
    var nr = texto(p.numero);
    var sol = p.solicitante && typeof p.solicitante === 'object' ? p.solicitante : null;
    var tipo = objeto(p.tipo);
    var cam = objeto(p.caminho);
    var id = 'data-id="' + esc(nr) + '"';
    var idTitulo = 'apr-' + esc(nr.replace(/[^A-Za-z0-9-]/g, ''));
    var quem = sol ? texto(sol.nome) + (texto(sol.setor) ? ' · ' + sol.setor : '') : '';

    var linha = '<div class="apr-linha">' + UI.statusDot(p.status, p.statusRotulo) +
      '<button type="button" class="apr-abrir" data-open="' + esc(nr) + '" aria-label="' + esc('Abrir pedido ' + nr + ': ' + texto(p.titulo)) + '">' +
      '<span class="apr-numero">' + esc(nr) + '</span> <span class="apr-titulo" id="' + idTitulo + '">' + esc(p.titulo) + '</span></button>' +
      '<span class="apr-quem">' + esc(quem) + '</span>' +
      '<span class="apr-idade">' + esc(p.idadeTexto) + '</span>' +
      (sol ? UI.avatar(sol) : '') + '</div>';

    var resumo = texto(p.descricaoResumo) ? '<p class="apr-resumo">' + esc(p.descricaoResumo) + '</p>' : '';

    var pe = '<div class="apr-pe"><div class="apr-pills">' +
      (texto(tipo.nome) ? UI.pill(tipo.nome, null, UI.icone(tipo.icone, 'ph-file-text')) : '') +
      (texto(cam.nomeCompleto) ? UI.pill('vai para ' + cam.nomeCompleto) : '') +
      pillPrazo(p) + '</div>' +
      '<div class="apr-botoes">' +
      botao('Detalhes', 'data-open="' + esc(nr) + '"') +
      (mostra(p, 'negar') ? botao('Negar', 'data-act="negar" ' + id) : '') +
      (mostra(p, 'aprovar') ? botao('Aprovar', 'data-act="aprovar" ' + id, true, 'ph-check') : '') +
      '</div></div>';

    return '<article class="cartao apr-cartao" data-row="' + esc(nr) + '" aria-labelledby="' + idTitulo + '">' + linha + resumo + pe + '</article>';
  }

  function total(d) {
    var t = objeto(d.lista).total;
    var n = Number(t);
    return t !== null && t !== '' && isFinite(n) ? n : lista(d.itens).length;
  }

  function cabecalho(intro, contagem) {
    return '<header class="apr-cab"><div class="apr-cab-texto"><h2 class="apr-titulo-secao">Esperando o gestor do setor</h2>' +
      '<p class="apr-intro">' + intro + '</p></div>' + contagem + '</header>';
  }

  function render(d) {
    d = objeto(d);
    var itens = lista(d.itens);
    var corpo = itens.length ? '<div class="apr-lista">' + itens.map(cartao).join('') + '</div>'
      : UI.groupCard('', 'Nada esperando aprovação.');
    return '<div class="pagina aprovacoes">' +
      cabecalho(esc(introducao(d.catalogo)), '<span class="apr-contagem">' + esc(total(d) + ' pendentes') + '</span>') +
      corpo + '</div>';
  }

  function esqueleto() {
    var E = UI.esq;
    var cartoes = '';
    for (var i = 0; i < 2; i++) {
      cartoes += '<div class="cartao apr-cartao">' + UI.esqLinhas(1) + '<div class="apr-esq-resumo">' + E(i ? '64%' : '82%') + '</div></div>';
    }
    return '<div class="pagina aprovacoes" role="region" aria-busy="true" aria-label="Carregando">' +
      '<div class="apr-cab"><div class="apr-cab-texto">' + E('220px', { altura: 14 }) + E('70%') + '</div></div>' +
      '<div class="apr-lista">' + cartoes + '</div></div>';
  }

  // Destino do espaço em que a pessoa está (interna ou vandro); sem ele, nada.
  function destinoAtual(me) {
    me = objeto(me);
    var atual = objeto(me.espacoAtual).id;
    if (atual === null || atual === undefined) return undefined;
    var e = null;
    lista(me.espacos).some(function (x) {
      if (x && typeof x === 'object' && x.id === atual) { e = x; return true; }
      return false;
    });
    return e ? e.destino : undefined;
  }

  function nomeSolicitante(dados, nr) {
    var item = null;
    lista(objeto(dados).itens).some(function (p) {
      if (p && texto(p.numero) === nr) { item = p; return true; }
      return false;
    });
    return item ? texto(objeto(item.solicitante).nome) : '';
  }

  M.views.aprovacoes = {
    titulo: 'Aprovações',
    icone: 'ph-check-square',
    projetos: true,

    // As duas leituras juntas; o catálogo só muda a frase de introdução.
    carregar: function () {
      var catalogo = M.ler('/api/catalogo', null, { ref: true, fresco: CATALOGO_FRESCO }).then(null, function () { return null; });
      return Promise.all([Api.get('/api/pedidos', { escopo: 'aprovacoes', pageSize: 200 }), catalogo]).then(function (r) {
        return { lista: r[0], catalogo: r[1], itens: lista(objeto(r[0]).itens) };
      });
    },

    esqueleto: esqueleto,
    render: render,

    acoes: {
      aprovar: function (ctx) { return P.aprovar(texto(ctx.id), destinoAtual(ctx.me)); },
      negar: function (ctx) { P.negar(texto(ctx.id), nomeSolicitante(ctx.dados, texto(ctx.id))); }
    }
  };
})();
