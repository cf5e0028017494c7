// Meus pedidos e Pedidos do setor: uma fábrica, duas telas. A lista vem
// agrupada por estado na ordem do fluxo; quem decide o que entra é o serviço.
(function () {
  'use strict';

  var M = window.Marlune;
  var Api = window.MarluneApi;
  var UI = window.MarluneUI;
  var P = window.MarlunePedido;
  var esc = UI.esc;

  var ORDEM = ['aguardando', 'aprovacao', 'triagem', 'fila', 'atendimento', 'resolvido', 'encerrado', 'cancelado'];

  var TELAS = {
    meus: {
      titulo: 'Meus pedidos', icone: 'ph-tray',
      abas: [{ id: 'abertos', l: 'Abertos' }, { id: 'resolvidos', l: 'Resolvidos' }, { id: 'todos', l: 'Todos' }]
    },
    setor: {
      titulo: 'Pedidos do setor', icone: 'ph-buildings',
      abas: [{ id: 'abertos', l: 'Abertos' }, { id: 'todos', l: 'Todos' }]
    }
  };

  function lista(tipo) {
    var cfg = TELAS[tipo];

    // Aba fora da lista da tela (ou nenhuma) vale a primeira.
    function aba(params) {
      var a = params && params.aba;
      return cfg.abas.some(function (x) { return x.id === a; }) ? a : cfg.abas[0].id;
    }

    function total(d) {
      var n = Number(d && d.total);
      if (d && d.total !== null && d.total !== '' && isFinite(n)) return n;
      return Array.isArray(d && d.itens) ? d.itens.length : 0;
    }

    function nota(st) {
      var me = st && st.me || {};
      if (tipo === 'setor') {
        var setor = me.pessoa && me.pessoa.setorNome ? String(me.pessoa.setorNome) : 'setor';
        return '<p class="lista-nota">' + esc('Como gestor do ' + setor + ', você vê os pedidos de todo o setor. Cada pessoa vê só os próprios.') + '</p>';
      }
      if (!M.ehEquipe(me)) return '';
      return '<p class="lista-nota">Pedidos que você mesmo abriu.' +
        (st.app && st.app.debug ? ' Troque a visão em <b>Ver como</b> para enxergar a Marlune como quem pede.' : '') + '</p>';
    }

    function grupos(itens) {
      var por = {};
      itens.forEach(function (p) {
        var s = p && typeof p === 'object' ? p.status : null;
        if (typeof s !== 'string' || ORDEM.indexOf(s) < 0) return;
        (por[s] = por[s] || []).push(p);
      });
      return ORDEM.filter(function (s) { return por[s]; }).map(function (s) {
        var info = UI.STATUS[s];
        var rotulo = s === 'aguardando' && tipo === 'meus' ? info.me : info.l;
        return '<section class="lista-grupo" data-grupo="' + s + '" aria-label="' + esc(rotulo) + '">' +
          UI.groupHead(rotulo, por[s].length, info.color, '<span class="gh-dica">' + esc(info.hint) + '</span>') +
          '<div class="group-card">' + por[s].map(P.linha).join('') + '</div></section>';
      }).join('');
    }

    return {
      titulo: cfg.titulo,
      icone: cfg.icone,
      projetos: true,

      carregar: function (params) {
        return Api.get('/api/pedidos', { escopo: tipo, aba: aba(params), pageSize: 200 });
      },

      // #/meus e #/meus?aba=abertos são a mesma lista.
      chaveCache: function (params) { return aba(params); },

      esqueleto: function (params) {
        return '<div class="pagina lista-pedidos" role="region" aria-busy="true" aria-label="Carregando">' +
          UI.toolbar(cfg.abas, aba(params), null, UI.esq('72px', { cls: 'lista-esq-contagem' })) +
          UI.groupCard(UI.esqLinhas(6)) + '</div>';
      },

      contagem: function (d) { return total(d); },

      render: function (d, st, params) {
        var itens = Array.isArray(d && d.itens) ? d.itens : [];
        return '<div class="pagina lista-pedidos" data-lista="' + tipo + '">' +
          UI.toolbar(cfg.abas, aba(params), total(d) + ' pedidos') + nota(st) +
          (itens.length ? grupos(itens) : UI.groupCard('', 'Nenhum pedido aqui.')) + '</div>';
      }
    };
  }

  M.views.meus = lista('meus');
  M.views.setor = lista('setor');
})();
