// Catálogo: os tipos de pedido do espaço na ordem em que quem pede os vê, cada
// um com o formulário curto e o fluxo. Os campos salvam sozinhos pelos caminhos
// tipo.<id>.…; criar, mover, excluir e reativar passam pela fila de escrita.
(function () {
  'use strict';

  var C = window.MarluneConfig;
  var UI = window.MarluneUI;
  var esc = UI.esc;

  var TIPOS_CAMPO = [
    ['texto', 'Texto'],
    ['selecao', 'Seleção'],
    ['texto_longo', 'Texto longo'],
    ['numero', 'Número'],
    ['data', 'Data']
  ];
  var CHAVE_MAX = 40;
  var NOVO_CAMPO = 'catCampoNovo';

  function texto(v) { return v === null || v === undefined ? '' : String(v); }
  function lista(v) { return Array.isArray(v) ? v : []; }
  function objeto(v) { return v && typeof v === 'object' && !Array.isArray(v) ? v : {}; }
  function ic(c, reserva) { return '<i class="ph ' + UI.icone(c, reserva) + '" aria-hidden="true"></i>'; }
  function contagem(n) {
    var v = Number(n);
    if (!isFinite(v) || v < 0) v = 0;
    return v === 1 ? '1 pedido' : v + ' pedidos';
  }
  function caminhoTipo(id) { return '/api/admin/tipos/' + encodeURIComponent(texto(id)); }
  function tipoPorId(tipos, id) { return C.porId(lista(tipos), id); }

  function ativos(tipos) {
    return lista(tipos).filter(function (t) { return objeto(t).ativo !== false; })
      .map(function (t, i) { return { t: t, i: i }; })
      .sort(function (a, b) {
        var pa = Number(a.t.posicao), pb = Number(b.t.posicao);
        pa = isFinite(pa) ? pa : Infinity;
        pb = isFinite(pb) ? pb : Infinity;
        return pa === pb ? a.i - b.i : (pa < pb ? -1 : 1);
      })
      .map(function (x) { return x.t; });
  }
  function desativados(tipos) {
    return lista(tipos).filter(function (t) { return objeto(t).ativo === false; });
  }

  // ---------------------------------------------------------------- formulário curto

  // Chave estável de um campo novo: é ela que as regras comparam, então nasce
  // do rótulo e nunca repete outra do mesmo formulário.
  function chaveLivre(rotulo, campos) {
    var base = C.semAcento(texto(rotulo)).toLowerCase()
      .replace(/[^a-z0-9]+/g, '_').replace(/^_+|_+$/g, '');
    if (!/^[a-z]/.test(base)) base = 'campo_' + base;
    base = base.replace(/_+$/, '').slice(0, CHAVE_MAX) || 'campo';
    var usadas = {};
    lista(campos).forEach(function (c) { usadas[texto(objeto(c).chave)] = true; });
    var chave = base;
    for (var n = 2; usadas[chave]; n++) {
      var sufixo = '_' + n;
      chave = base.slice(0, CHAVE_MAX - sufixo.length) + sufixo;
    }
    return chave;
  }

  // ---------------------------------------------------------------- desenho

  function btnIcone(rotulo, attrs, icone, cls) {
    return '<button type="button" class="icon-btn ' + (cls || '') + '" title="' + esc(rotulo) + '" aria-label="' + esc(rotulo) + '" ' +
      attrs + '>' + ic(icone) + '</button>';
  }

  function selos(t) {
    return (t.exigeAprovacao ? UI.pill('aprovação', null, 'ph-check-square') : '') +
      (t.aceiteAutomatico ? UI.pill('aceite automático', 'success', 'ph-lightning') : '') +
      (t.confidencial ? UI.pill('confidencial', 'info', 'ph-lock') : '');
  }

  function linhaTipo(t, i, total, aberto) {
    var id = texto(t.id);
    var did = 'data-id="' + esc(id) + '"';
    return '<div class="cat-linha' + (aberto ? ' cat-linha-aberta' : '') + '">' +
      '<span class="cat-mover">' +
      '<button type="button" class="icon-btn cat-seta" data-act="tipo-mover" data-d="-1" ' + did + ' title="Subir" aria-label="Subir"' +
      (i === 0 ? ' disabled' : '') + '>' + ic('ph-caret-up') + '</button>' +
      '<button type="button" class="icon-btn cat-seta" data-act="tipo-mover" data-d="1" ' + did + ' title="Descer" aria-label="Descer"' +
      (i === total - 1 ? ' disabled' : '') + '>' + ic('ph-caret-down') + '</button>' +
      '</span>' +
      '<button type="button" class="cat-icone" data-act="abrir" data-id="tipo:' + esc(id) + '" title="Editar" aria-label="Editar"' +
      ' aria-expanded="' + (aberto ? 'true' : 'false') + '">' + ic(t.icone, 'ph-question') + '</button>' +
      '<span class="cat-nome">' + C.campo('tipo.' + id + '.nome', t.nome, { conv: 'obrig', aria: 'Nome do tipo' }) + '</span>' +
      '<span class="cat-qtd">' + esc(contagem(t.pedidos)) + '</span>' +
      '<span class="cat-selos">' + selos(t) + '</span>' +
      btnIcone('Excluir', 'data-act="tipo-del" ' + did, 'ph-trash', 'cat-excluir') +
      '</div>';
  }

  function icones(t, nomes) {
    var id = texto(t.id);
    var caminho = 'tipo.' + id + '.icone';
    var ops = nomes.filter(function (n) { return /^ph-[a-z0-9-]+$/.test(texto(n)); }).map(function (n) {
      var marcado = n === t.icone;
      return '<button type="button" role="radio" class="cat-icone-op" data-act="cfg-seg" data-cfg="' + esc(caminho) + '" data-v="' +
        esc(n) + '" aria-checked="' + (marcado ? 'true' : 'false') + '" title="' +
        esc(n.slice(3)) + '" aria-label="' + esc(n.slice(3)) + '">' + ic(n) + '</button>';
    }).join('');
    if (!ops) return '<span class="cat-nada">Nenhum ícone disponível.</span>';
    return '<div class="cat-icones" role="radiogroup" aria-label="Ícone">' + ops + '</div>';
  }

  function editorCampo(id, c, i) {
    c = objeto(c);
    var base = 'tipo.' + id + '.formSchema.campos.' + i + '.';
    var rotulo = texto(c.rotulo);
    var chave = texto(c.chave);
    var opcoes = '';
    if (c.tipo === 'selecao') {
      var lst = lista(c.opcoes);
      opcoes = '<div class="cat-opcoes">' + C.tags(base + 'opcoes', lst, 'Opção e Enter') +
        (lst.length ? '' : '<p class="cat-aviso">' + ic('ph-warning') +
          '<span>Escreva ao menos uma opção: o formulário só é salvo quando a seleção tiver opções.</span></p>') +
        '</div>';
    }
    return '<li class="cat-campo">' +
      '<div class="cat-campo-linha">' +
      '<code class="cat-chave" title="' + esc('Nas regras: campos.' + chave) + '">' + esc(chave) + '</code>' +
      '<span class="cat-campo-rotulo">' + C.campo(base + 'rotulo', rotulo, { conv: 'obrig', aria: 'Rótulo do campo ' + chave, cls: 'cat-rotulo' }) + '</span>' +
      C.select(base + 'tipo', c.tipo, TIPOS_CAMPO, 'cat-campo-tipo', { render: true, aria: 'Tipo do campo ' + chave }) +
      '<span class="cat-obrig"><span aria-hidden="true">Obrigatório</span>' +
      C.sw(base + 'obrigatorio', c.obrigatorio === true, 'Obrigatório') + '</span>' +
      btnIcone('Remover o campo ' + rotulo, 'data-act="campo-del" data-id="' + esc(id) + '" data-i="' + i + '"', 'ph-x', 'cat-campo-del') +
      '</div>' + opcoes + '</li>';
  }

  function editor(t) {
    var id = texto(t.id);
    var campos = lista(objeto(C.formDe(t)).campos);
    var corpo = campos.length
      ? '<ol class="cat-campos">' + campos.map(function (c, i) { return editorCampo(id, c, i); }).join('') + '</ol>'
      : '<p class="cat-sem-campos">Sem campos extras: só título, detalhes e as duas perguntas da matriz.</p>';
    return '<div class="cat-editor">' + corpo +
      '<form class="cat-novo-campo" data-submit="campo-add" data-id="' + esc(id) + '">' +
      '<input id="' + NOVO_CAMPO + '" class="campo" type="text" autocomplete="off" placeholder="Novo campo e Enter" aria-label="Novo campo">' +
      '<button type="submit" class="btn btn-sm">' + ic('ph-plus') + '<span>Adicionar campo</span></button>' +
      '</form></div>';
  }

  function escolhendo(alvo) {
    var l = C.ui.lista;
    if (Array.isArray(l)) return l.indexOf(alvo) >= 0;
    return !!(l && typeof l === 'object' && l[alvo]);
  }

  function fluxo(t, cfg) {
    var id = texto(t.id);
    var p = 'tipo.' + id + '.';
    var caminhos = [['', 'Nenhum (vale a regra "senão")']].concat(lista(cfg.caminhos)
      .filter(function (c) { return objeto(c).ativo !== false; })
      .map(function (c) { return [texto(c.id), texto(c.nomeCompleto || c.nome)]; }));
    // Sem política vale o prazo do nível; "Nenhuma" também é o que aparece quando o tipo não tem uma.
    var politicas = [['', 'Nenhuma']].concat(lista(cfg.politicasSla).map(function (s) { return [texto(objeto(s).id), texto(s.nome)]; }));
    var alvo = 'tipo:' + id;
    var aEscolher = escolhendo(alvo);
    var quem = aEscolher ? 'setores' : t.quemPodeAbrir || 'todos';
    var linhas = C.row('Aprovação do gestor do setor', 'O prazo só começa depois da aprovação.',
      C.sw(p + 'exigeAprovacao', t.exigeAprovacao === true, 'Aprovação do gestor do setor')) +
      C.row('Aceite automático', 'Pula a triagem: já entra na fila do caminho.',
        C.sw(p + 'aceiteAutomatico', t.aceiteAutomatico === true, 'Aceite automático')) +
      C.row('Confidencial', 'O Vandro recebe só um título genérico e o link; o conteúdo fica aqui.',
        C.sw(p + 'confidencial', t.confidencial === true, 'Confidencial')) +
      C.row('Caminho padrão', 'Usado quando nenhuma regra casa.',
        C.select(p + 'caminhoPadraoId', t.caminhoPadraoId == null ? '' : texto(t.caminhoPadraoId), caminhos, '',
          { conv: 'nulo', aria: 'Caminho padrão' })) +
      C.row('Política de SLA', '',
        C.select(p + 'politicaSlaId', t.politicaSlaId == null ? '' : texto(t.politicaSlaId), politicas, '',
          { conv: 'nulo', aria: 'Política de SLA' })) +
      C.row('Quem pode abrir', '',
        C.seg(p + 'quemPodeAbrir', quem, [['todos', 'Todos'], ['gestores', 'Só gestores'], ['setores', 'Alguns setores']],
          { aria: 'Quem pode abrir' }));
    if (quem === 'setores') {
      linhas += C.row('Setores que podem abrir', aEscolher ? 'Marque ao menos um setor; vale a partir do primeiro.' : '',
        C.setoresChecks(alvo, lista(t.setoresPermitidos), lista(cfg.setores)), true);
    }
    return C.block('Fluxo', linhas);
  }

  function painel(t, dados) {
    var cfg = objeto(dados.config);
    var id = texto(t.id);
    var nomes = lista(objeto(cfg.opcoes).icones);
    return '<div class="cat-painel">' +
      C.block('',
        C.row('Descrição curta', '', C.campo('tipo.' + id + '.descricao', t.descricao, { aria: 'Descrição curta', cls: 'cat-descricao', ph: 'Uma linha que ajuda a escolher o tipo' }), true) +
        C.row('Ícone', '', icones(t, nomes), true) +
        C.row('Formulário curto', 'Campos além de título, detalhes e as duas perguntas da matriz. Vira o JSON Schema do tipo.',
          editor(t), true)) +
      fluxo(t, cfg) +
      '</div>';
  }

  function linhaDesativado(t) {
    return '<div class="cat-linha cat-linha-off">' +
      '<span class="cat-icone cat-icone-off" aria-hidden="true">' + ic(t.icone, 'ph-question') + '</span>' +
      '<span class="cat-nome-off">' + esc(t.nome) + '</span>' +
      '<span class="cat-qtd">' + esc(contagem(t.pedidos)) + '</span>' +
      '<span class="cat-selos"></span>' +
      C.btn('Reativar', 'data-act="tipo-reativar" data-id="' + esc(texto(t.id)) + '"', 'ph-arrow-counter-clockwise') +
      '</div>';
  }

  function cabeca(rotulo, n, linha, extra) {
    return '<div class="cat-cabeca"><div class="cat-cabeca-texto">' +
      '<h2 class="cat-titulo">' + esc(rotulo) + ' <span class="cat-contagem">' + esc(n) + '</span></h2>' +
      '<p class="cat-linha-ajuda">' + esc(linha) + '</p></div>' + (extra || '') + '</div>';
  }

  function render(dados) {
    var cfg = objeto(objeto(dados).config);
    var tipos = lista(cfg.tipos);
    var vivos = ativos(tipos);
    var mortos = desativados(tipos);
    var aberto = C.ui.aberto;
    var linhas = vivos.map(function (t, i) {
      var estaAberto = aberto === 'tipo:' + texto(t.id);
      return '<li class="cat-item">' + linhaTipo(t, i, vivos.length, estaAberto) + (estaAberto ? painel(t, dados) : '') + '</li>';
    }).join('');
    var h = '<section class="cat-grupo" aria-label="Tipos de pedido">' +
      cabeca('Tipos de pedido', vivos.length,
        'Cada tipo tem formulário próprio, aprovação, SLA e caminho padrão. Clique na linha para editar.',
        C.btn('Novo tipo', 'data-act="tipo-add"', 'ph-plus', true)) +
      (linhas ? '<ul class="cat-lista">' + linhas + '</ul>' : UI.vazio('Nenhum tipo ativo. Crie o primeiro com "Novo tipo".')) +
      '</section>';
    if (mortos.length) {
      h += '<section class="cat-grupo" aria-label="Desativados">' +
        cabeca('Desativados', mortos.length, 'Pedidos antigos continuam apontando para eles. Reative para voltar ao catálogo.') +
        '<ul class="cat-lista">' + mortos.map(function (t) { return '<li class="cat-item">' + linhaDesativado(t) + '</li>'; }).join('') +
        '</ul></section>';
    }
    return '<div class="cat">' + h + '</div>';
  }

  // ---------------------------------------------------------------- ações

  function tipoAdd(ctx) {
    return C.escrever(C.pedir('post', '/api/admin/tipos', {}), {
      dados: ctx.dados,
      aplicar: function (t, dados) {
        if (!t || typeof t !== 'object') return;
        var novo = C.copia(t);
        if (novo.pedidos == null) novo.pedidos = 0;
        dados.config.tipos = lista(dados.config.tipos).concat([novo]);
        C.ui.aberto = 'tipo:' + texto(novo.id);
      },
      selo: 'Tipo criado',
      render: true,
      reverter: true
    });
  }

  function tipoDel(ctx) {
    var id = ctx.id;
    var t = objeto(tipoPorId(objeto(ctx.dados && ctx.dados.config).tipos, id));
    return C.escrever(C.pedir('del', caminhoTipo(id)), {
      dados: ctx.dados,
      aplicar: function (r, dados) {
        var alvo = tipoPorId(dados.config.tipos, id);
        if (alvo) alvo.ativo = false;
        if (C.ui.aberto === 'tipo:' + id) C.ui.aberto = null;
      },
      toast: texto(t.nome) + ' desativado · pedidos antigos continuam com ele',
      icone: 'ph-archive',
      render: true,
      reverter: true
    });
  }

  function tipoReativar(ctx) {
    var t = objeto(tipoPorId(objeto(ctx.dados && ctx.dados.config).tipos, ctx.id));
    return C.escrever(C.pedir('patch', caminhoTipo(ctx.id), { ativo: true }), {
      dados: ctx.dados,
      toast: texto(t.nome) + ' voltou ao catálogo',
      icone: 'ph-arrow-counter-clockwise',
      recarregar: true,
      reverter: true
    });
  }

  function tipoMover(ctx) {
    var cfg = objeto(ctx.dados && ctx.dados.config);
    var ordem = ativos(cfg.tipos);
    var i = -1;
    ordem.forEach(function (t, k) { if (texto(t.id) === ctx.id) i = k; });
    var j = i + (Number(ctx.el.getAttribute('data-d')) < 0 ? -1 : 1);
    if (i < 0 || j < 0 || j >= ordem.length) return undefined;
    var ids = ordem.map(function (t) { return t.id; });
    ids[i] = ordem[j].id;
    ids[j] = ordem[i].id;
    return C.escrever(C.pedir('post', '/api/admin/tipos/reordenar', { ids: ids }), {
      dados: ctx.dados,
      aplicar: function (resposta, dados) {
        var antes = lista(dados.config.tipos);
        var pedidos = {};
        antes.forEach(function (t) { pedidos[texto(objeto(t).id)] = t.pedidos; });
        var novos = lista(resposta).map(function (t) {
          var c = C.copia(t);
          var n = Number(pedidos[texto(c.id)]);
          c.pedidos = isFinite(n) ? n : 0;
          return c;
        });
        var vistos = {};
        novos.forEach(function (t) { vistos[texto(t.id)] = true; });
        dados.config.tipos = novos.concat(desativados(antes).filter(function (t) { return !vistos[texto(t.id)]; }));
      },
      render: true,
      reverter: true
    });
  }

  function formAtual(ctx) {
    var t = tipoPorId(objeto(ctx.dados && ctx.dados.config).tipos, ctx.id);
    if (!t) return null;
    var f = C.copia(objeto(C.formDe(t)));
    f.campos = lista(f.campos);
    return f;
  }

  function campoAdd(ctx) {
    var campo = ctx.el.querySelector('input');
    var rotulo = texto(campo && campo.value).trim();
    if (!rotulo) return undefined;
    var form = formAtual(ctx);
    if (!form) return undefined;
    form.campos.push({ chave: chaveLivre(rotulo, form.campos), rotulo: rotulo, tipo: 'texto', obrigatorio: false, opcoes: [], placeholder: '' });
    C.ui.focar = '#' + NOVO_CAMPO;
    return C.salvar('tipo.' + ctx.id + '.formSchema', form, { dados: ctx.dados, render: true });
  }

  function campoDel(ctx) {
    var i = Number(ctx.el.getAttribute('data-i'));
    var form = formAtual(ctx);
    if (!form || !(i >= 0 && i < form.campos.length)) return undefined;
    form.campos.splice(i, 1);
    return C.salvar('tipo.' + ctx.id + '.formSchema', form, { dados: ctx.dados, render: true });
  }

  // ---------------------------------------------------------------- registro

  C.secoes.catalogo = { render: render };
  C.acoes['tipo-add'] = tipoAdd;
  C.acoes['tipo-del'] = tipoDel;
  C.acoes['tipo-reativar'] = tipoReativar;
  C.acoes['tipo-mover'] = tipoMover;
  C.acoes['campo-add'] = campoAdd;
  C.acoes['campo-del'] = campoDel;
  C.catalogo = { chaveLivre: chaveLivre, TIPOS_CAMPO: TIPOS_CAMPO };
})();
