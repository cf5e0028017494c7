// Configuração · Papéis: as pessoas do espaço com o papel de cada uma, desativar
// e reativar, convidar alguém e a tabela fixa do que cada papel pode. Ativo,
// setor e gestor valem para a organização inteira: quem decide se a mudança
// passa é o serviço, e a recusa dele aparece como aviso.
(function () {
  'use strict';

  var M = window.Marlune;
  var C = window.MarluneConfig;
  var UI = window.MarluneUI;
  var esc = UI.esc;

  var PAPEIS = [
    ['solicitante', 'Solicitante'], ['gestor', 'Gestor do setor'], ['triador', 'Triador'],
    ['atendente', 'Atendente'], ['admin', 'Admin do espaço']
  ];

  // [ação, solicitante, gestor, triador, admin]
  var PERMISSOES = [
    ['Abrir e acompanhar os próprios', true, true, true, true],
    ['Aprovar e ver o setor', false, true, false, true],
    ['Aceitar, redirecionar, mesclar, recusar', false, false, true, true],
    ['Ajustar prioridade de entrada', false, false, true, true],
    ['Catálogo, caminhos, regras, SLA, IA', false, false, false, true],
    ['Chave e webhooks do Vandro', false, false, false, true]
  ];

  var MSG_EMAIL = 'Informe o e-mail de quem vai entrar.';
  var MSG_NOME = 'Informe o nome de quem vai entrar.';
  var DESATIVAR = 'Sai de todas as sessões e não entra mais na Marlune, em nenhum espaço. Os pedidos continuam como estão.';
  var DOMINIO_PADRAO = 'empresa.com.br';

  function texto(v) { return v === null || v === undefined ? '' : String(v); }
  function objeto(v) { return v && typeof v === 'object' && !Array.isArray(v) ? v : {}; }
  function lista(v) { return Array.isArray(v) ? v : []; }
  function ic(c) { return '<i class="ph ' + UI.icone(c) + '" aria-hidden="true"></i>'; }
  function enc(id) { return encodeURIComponent(texto(id)); }

  function ativa(p) { return p.ativo !== false; }

  // Os papéis que o serviço oferece; sem eles, os cinco de sempre.
  function papeisDe(config) {
    var l = lista(objeto(objeto(config).opcoes).papeis)
      .filter(function (o) { return o && typeof o === 'object' && texto(o.valor) !== ''; })
      .map(function (o) { return [texto(o.valor), texto(o.rotulo) || texto(o.valor)]; });
    return l.length ? l : PAPEIS.slice();
  }

  // Ativas primeiro, depois as desativadas; cada grupo na ordem do pacote.
  function ordenar(pessoas) {
    var l = lista(pessoas).filter(function (p) { return p && typeof p === 'object'; });
    return l.filter(ativa).concat(l.filter(function (p) { return !ativa(p); }));
  }

  function pessoaDe(dados, id) {
    var k = texto(id);
    var achada = null;
    lista(objeto(objeto(dados).config).pessoas).some(function (p) {
      if (p && typeof p === 'object' && texto(p.id) === k) { achada = p; return true; }
      return false;
    });
    return achada;
  }

  function euId() {
    var me = objeto(M.state.me);
    var p = objeto(me.pessoa);
    return p.id === null || p.id === undefined ? null : texto(p.id);
  }

  // Um endereço de exemplo com o domínio de quem administra.
  function exemploEmail() {
    var email = texto(objeto(objeto(M.state.me).pessoa).email);
    var i = email.indexOf('@');
    var dominio = i > 0 && i < email.length - 1 ? email.slice(i + 1) : DOMINIO_PADRAO;
    return 'nome@' + dominio;
  }

  // ---------------------------------------------------------------- desenho

  function opcoesPapel(papeis, atual) {
    // Um papel fora da lista continua aparecendo como o atual, em vez de o menu mostrar outro.
    var a = texto(atual);
    if (a && !papeis.some(function (o) { return o[0] === a; })) return [[a, a]].concat(papeis);
    return papeis;
  }

  function linhaPessoa(p, papeis, eu) {
    var id = texto(p.id);
    var nome = texto(p.nome);
    var ativo = ativa(p);
    var setor = texto(objeto(p.setor).nome) || 'Sem setor';
    var quem = '<td><div class="pap-quem">' +
      UI.avatar({ nome: nome, iniciais: p.iniciais, cor: UI.cor(p.cor, '#5f5f5f') }, 30) +
      '<span class="pap-quem-txt"><span class="pap-nome">' + esc(nome) +
      ' <small class="pap-setor">' + esc(setor + (ativo ? '' : ' · desativada')) + '</small></span>' +
      '<span class="pap-email">' + esc(p.email) + '</span></span></div></td>';
    var acoes;
    if (ativo) {
      var proprio = eu !== null && eu === id;
      acoes = '<td class="pap-papel">' + C.select('pessoa.' + id + '.papel', texto(p.papel), opcoesPapel(papeis, p.papel), 'pap-select',
        { aria: 'Papel de ' + nome }) + '</td>' +
        '<td class="pap-acoes"><button type="button" class="icon-btn pap-desativar" data-act="pessoa-desativar" data-id="' + esc(id) + '"' +
        ' aria-label="' + esc('Desativar ' + nome) + '" title="' + (proprio ? 'Você não pode desativar a si mesmo' : 'Desativar') + '"' +
        (proprio ? ' disabled' : '') + '>' + ic('ph-x') + '</button></td>';
    } else {
      acoes = '<td class="pap-papel"></td><td class="pap-acoes">' +
        '<button type="button" class="btn btn-sm pap-reativar" data-act="pessoa-reativar" data-id="' + esc(id) + '"' +
        ' aria-label="' + esc('Reativar ' + nome) + '">' + ic('ph-arrow-counter-clockwise') + '<span>Reativar</span></button></td>';
    }
    return '<tr class="pap-linha" data-id="' + esc(id) + '"' + (ativo ? '' : ' data-inactive="true"') + '>' + quem + acoes + '</tr>';
  }

  function opcoesHtml(ops, atual) {
    return ops.map(function (o) {
      return '<option value="' + esc(o[0]) + '"' + (texto(o[0]) === texto(atual) ? ' selected' : '') + '>' + esc(o[1]) + '</option>';
    }).join('');
  }

  function formConvite(config, papeis) {
    var r = objeto(C.ui.convite);
    var setores = [['', 'Sem setor']].concat(lista(config.setores).map(function (s) { return [texto(objeto(s).id), texto(objeto(s).nome)]; }));
    var campo = function (id, rotulo, controle) {
      return '<div class="pap-campo"><label for="' + id + '">' + rotulo + '</label>' + controle + '</div>';
    };
    return '<form class="pap-convite" data-submit="convidar" aria-label="Convidar alguém" novalidate>' +
      '<div class="pap-convite-campos">' +
      campo('cfgConviteEmail', 'E-mail', '<input class="campo" id="cfgConviteEmail" type="email" autocomplete="off" data-input="convite-rascunho"' +
        ' placeholder="' + esc(exemploEmail()) + '" value="' + esc(r.email) + '">') +
      campo('cfgConviteNome', 'Nome', '<input class="campo" id="cfgConviteNome" type="text" autocomplete="off" data-input="convite-rascunho"' +
        ' placeholder="Nome e sobrenome" value="' + esc(r.nome) + '">') +
      campo('cfgConviteSetor', 'Setor', '<select class="campo" id="cfgConviteSetor" data-change="convite-rascunho">' +
        opcoesHtml(setores, r.setor) + '</select>') +
      campo('cfgConvitePapel', 'Papel', '<select class="campo" id="cfgConvitePapel" data-change="convite-rascunho">' +
        opcoesHtml(papeis, r.papel === undefined ? 'solicitante' : r.papel) + '</select>') +
      '</div>' +
      '<p class="pap-convite-ajuda">' + ic('ph-info') +
      '<span>Entra com código por e-mail, no mesmo padrão do Vandro. Atendentes são ligados ao usuário do Vandro pelo e-mail.</span></p>' +
      '<div class="pap-convite-pe">' +
      '<button type="button" class="btn btn-sm" data-act="fechar-form"><span>Cancelar</span></button>' +
      '<button type="submit" class="btn btn-sm btn-primario">' + ic('ph-envelope') + '<span>Enviar convite</span></button>' +
      '</div></form>';
  }

  function blocoPessoas(config, papeis) {
    var pessoas = ordenar(config.pessoas);
    var eu = euId();
    var n = pessoas.filter(ativa).length;
    var aberto = C.ui.form === 'convite';
    var corpo = pessoas.length
      ? '<table class="pap-tabela"><caption class="sr-only">Pessoas do espaço e seus papéis</caption>' +
        '<thead class="sr-only"><tr><th scope="col">Pessoa</th><th scope="col">Papel</th><th scope="col">Ações</th></tr></thead><tbody>' +
        pessoas.map(function (p) { return linhaPessoa(p, papeis, eu); }).join('') + '</tbody></table>'
      : UI.vazio('Ninguém neste espaço ainda.');
    var pe = '<div class="pap-pe"><span class="pap-conta">' + esc(n + (n === 1 ? ' pessoa' : ' pessoas') +
      ' · atendentes são ligados ao usuário do Vandro pelo e-mail') + '</span>' +
      C.btn('Convidar', 'data-act="abrir-form" data-id="convite" aria-expanded="' + (aberto ? 'true' : 'false') + '"', 'ph-plus') + '</div>';
    return C.block('Pessoas e papéis', corpo + pe + (aberto ? formConvite(config, papeis) : ''));
  }

  function blocoPermissoes() {
    var celula = function (sim) {
      return sim
        ? '<td class="pap-sim">' + ic('ph-check') + '<span class="sr-only">Pode</span></td>'
        : '<td class="pap-nao"><span aria-hidden="true">—</span><span class="sr-only">Não pode</span></td>';
    };
    return C.block('O que cada papel pode',
      '<table class="pap-permissoes"><thead><tr><th scope="col">Ação</th><th scope="col">Solicitante</th><th scope="col">Gestor</th>' +
      '<th scope="col">Triador</th><th scope="col">Admin</th></tr></thead><tbody>' +
      PERMISSOES.map(function (l) {
        return '<tr><th scope="row">' + esc(l[0]) + '</th>' + l.slice(1).map(celula).join('') + '</tr>';
      }).join('') + '</tbody></table>');
  }

  function render(dados) {
    var config = objeto(objeto(dados).config);
    var papeis = papeisDe(config);
    return '<div class="pap">' + blocoPessoas(config, papeis) + blocoPermissoes() + '</div>';
  }

  // ---------------------------------------------------------------- ações

  function lerConvite(form) {
    var v = function (id) { var el = form.querySelector('#' + id); return el ? texto(el.value).trim() : ''; };
    return { email: v('cfgConviteEmail'), nome: v('cfgConviteNome'), setor: v('cfgConviteSetor'), papel: v('cfgConvitePapel') || 'solicitante' };
  }

  function emailAceito(email) { return email.indexOf('@') > 0; }

  var acoes = {
    'pessoa-desativar': function (ctx) {
      var p = pessoaDe(ctx.dados, ctx.id);
      if (!p) return undefined;
      var nome = texto(p.nome);
      var id = p.id;
      UI.dialogo({
        danger: true,
        icon: 'ph-user-minus',
        title: 'Desativar ' + nome + '?',
        body: DESATIVAR,
        confirm: 'Desativar',
        onOk: function () {
          return C.escrever(C.pedir('patch', '/api/admin/pessoas/' + enc(id), { ativo: false }), {
            toast: nome + ' desativada',
            icone: 'ph-user-minus',
            recarregar: true
          });
        }
      });
      return undefined;
    },

    'pessoa-reativar': function (ctx) {
      var p = pessoaDe(ctx.dados, ctx.id);
      if (!p) return undefined;
      return C.escrever(C.pedir('patch', '/api/admin/pessoas/' + enc(p.id), { ativo: true }), {
        toast: texto(p.nome) + ' pode entrar de novo',
        icone: 'ph-user-check',
        recarregar: true
      });
    },

    // O que foi digitado sobrevive a um redesenho (outra mudança recarrega a tela).
    'convite-rascunho': function (ctx) {
      var form = ctx.el.closest('form');
      if (form) C.ui.convite = lerConvite(form);
    },

    convidar: function (ctx) {
      var form = ctx.el;
      var c = lerConvite(form);
      C.ui.convite = c;
      if (!emailAceito(c.email)) { UI.toast(MSG_EMAIL, 'ph-warning-circle'); return undefined; }
      if (!c.nome) { UI.toast(MSG_NOME, 'ph-warning-circle'); return undefined; }
      var corpo = { email: c.email, nome: c.nome, papel: c.papel };
      if (c.setor) {
        var s = C.porId(objeto(objeto(ctx.dados).config).setores, c.setor);
        corpo.setorId = s ? s.id : c.setor;
      }
      return C.escrever(C.pedir('post', '/api/admin/convites', corpo), {
        aplicar: function () {
          C.ui.form = null;
          delete C.ui.convite;
        },
        toast: function (r) {
          return objeto(objeto(r).convite).enviado === false
            ? c.nome + ' foi criada, mas o e-mail do convite não saiu. Tente reenviar mais tarde.'
            : 'Convite enviado para ' + c.email;
        },
        icone: 'ph-envelope',
        recarregar: true
      });
    }
  };

  // Abrir o convite começa em branco, com o cursor no e-mail.
  var abrirFormAntes = C.acoes['abrir-form'];
  acoes['abrir-form'] = function (ctx) {
    if (texto(ctx.id) === 'convite' && C.ui.form !== 'convite') {
      delete C.ui.convite;
      C.ui.focar = '#cfgConviteEmail';
    }
    return abrirFormAntes(ctx);
  };

  Object.keys(acoes).forEach(function (k) { C.acoes[k] = acoes[k]; });
  C.secoes.papeis = { render: render };
  C.papeis = { PAPEIS: PAPEIS, PERMISSOES: PERMISSOES, papeisDe: papeisDe, ordenar: ordenar };
})();
