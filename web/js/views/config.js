// Configuração do espaço: a casca das seções (navegação lateral com busca, o
// pacote de configuração, as peças dos formulários, o salvamento automático de
// cada campo pela fila de escritas, o selo "Salvo" e "Restaurar padrões") e a
// seção Geral. As outras seções chegam por arquivos próprios e se registram em
// MarluneConfig.secoes.
(function () {
  'use strict';

  var M = window.Marlune;
  var Api = window.MarluneApi;
  var UI = window.MarluneUI;
  var esc = UI.esc;

  var ESPERA_MS = 400;
  var SELO_MS = 2400;

  var GRUPOS = [
    { id: 'espaco', rotulo: 'Espaço', secoes: [
      { id: 'geral', rotulo: 'Geral', icone: 'ph-buildings', descricao: 'Nome, setor que atende e quem pode abrir pedidos.' },
      { id: 'catalogo', rotulo: 'Catálogo', icone: 'ph-tag', descricao: 'Tipos de pedido: formulário próprio, aprovação, SLA e caminho padrão.' },
      { id: 'caminhos', rotulo: 'Caminhos', icone: 'ph-path', descricao: 'A árvore de filas e para onde cada uma aponta no Vandro.' },
      { id: 'regras', rotulo: 'Regras', icone: 'ph-list-numbers', descricao: 'Roteamento em ordem: a primeira que casar decide.' }
    ] },
    { id: 'prazos', rotulo: 'Prazos', secoes: [
      { id: 'sla', rotulo: 'SLA', icone: 'ph-clock', descricao: 'Calendário útil, prazos por nível e quando o relógio pausa.' },
      { id: 'prioridade', rotulo: 'Prioridade', icone: 'ph-flag', descricao: 'A matriz impacto × urgência que vira P1–P4.' },
      { id: 'score', rotulo: 'Score', icone: 'ph-gauge', descricao: 'Pesos da ordem dentro da fila.' }
    ] },
    { id: 'ia', rotulo: 'Inteligência', secoes: [
      { id: 'ia', rotulo: 'Modelo de decisão', icone: 'ph-sparkle', descricao: 'Classificação por probabilidade, limiares e calibração.' }
    ] },
    { id: 'integ', rotulo: 'Integração', secoes: [
      { id: 'vandro', rotulo: 'Vandro', icone: 'ph-planet', descricao: 'Chave, projeto, webhooks, reconciliação e outbox.' },
      { id: 'notificacoes', rotulo: 'Notificações', icone: 'ph-bell', descricao: 'Canais e quem é avisado a cada mudança.' }
    ] },
    { id: 'pessoas', rotulo: 'Pessoas', secoes: [
      { id: 'papeis', rotulo: 'Papéis', icone: 'ph-users', descricao: 'Quem pede, quem aprova, quem triagem e quem administra.' }
    ] }
  ];

  var RESTAURAVEIS = ['sla', 'prioridade', 'score', 'ia', 'vandro', 'notificacoes'];

  var CALENDARIO_PADRAO = { diasSemana: [1, 2, 3, 4, 5], inicio: '08:00', fim: '18:00', feriadosRegioes: ['BR', 'BR-BA', 'BR-BA-SSA'] };

  // Endereço mostrado antes do slug quando o aplicativo não sabe o do serviço.
  var HOST_PADRAO = 'marlune.app';

  var MSG_SESSAO = 'A sessão mudou antes de salvar.';
  var MSG_UM_SETOR = 'Escolha ao menos um setor que pode abrir';

  var proprio = Object.prototype.hasOwnProperty;
  function texto(v) { return v === null || v === undefined ? '' : String(v); }
  function objeto(v) { return v && typeof v === 'object' && !Array.isArray(v) ? v : {}; }
  function lista(v) { return Array.isArray(v) ? v : []; }
  function ic(c, reserva) { return '<i class="ph ' + UI.icone(c, reserva) + '" aria-hidden="true"></i>'; }
  function relatar(e) { try { console.error(e); } catch (x) { /* nada */ } }
  function copia(v) { return v == null ? v : JSON.parse(JSON.stringify(v)); }

  // ---------------------------------------------------------------- estado

  var ui = {};
  function uiInicial() {
    Object.keys(ui).forEach(function (k) { delete ui[k]; });
    ui.q = '';
    ui.aberto = null;
    ui.form = null;
    ui.salvo = '';
    ui.focar = null;
    // Alvos ("espaco", "tipo:<id>") cuja lista de setores está sendo escolhida: { alvo: true }.
    ui.lista = {};
  }
  uiInicial();

  var secoes = {};
  var pacote = null;          // o pacote da última carga, enquanto a rota fica na configuração
  var reusar = false;         // a próxima carga veio da navegação lateral: usa o pacote guardado
  var pendentes = {};         // texto digitado ainda não salvo, por caminho
  var esperas = {};           // espera de 400 ms de cada caminho
  var formsPendentes = {};    // formulários de tipos ainda inválidos, por id do tipo
  var timerSelo = null;
  var fila = Promise.resolve();
  var sessaoFila = 0;

  // ---------------------------------------------------------------- utilidades

  function porId(l, id) {
    var achado = null;
    lista(l).some(function (x) {
      if (x && typeof x === 'object' && x.id != null && String(x.id) === String(id)) { achado = x; return true; }
      return false;
    });
    return achado;
  }

  function trocar(l, registro) {
    if (!Array.isArray(l) || !registro || typeof registro !== 'object') return false;
    for (var i = 0; i < l.length; i++) {
      if (l[i] && l[i].id != null && String(l[i].id) === String(registro.id)) { l[i] = registro; return true; }
    }
    return false;
  }

  var formatoData = null;
  function dataBr(t) {
    if (t === null || t === undefined || t === '') return '';
    var d = t instanceof Date ? t : new Date(t);
    if (isNaN(d.getTime())) return '';
    formatoData = formatoData || new Intl.DateTimeFormat('pt-BR', { timeZone: UI.FUSO, day: '2-digit', month: '2-digit', year: 'numeric' });
    var p = {};
    formatoData.formatToParts(d).forEach(function (x) { p[x.type] = x.value; });
    return p.day + '/' + p.month + '/' + p.year;
  }

  // Sem acento e em minúsculas: a busca casa "calendario" com "Calendário".
  function semAcento(t) {
    return texto(t).normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
  }

  function achar(id) {
    for (var i = 0; i < GRUPOS.length; i++) {
      for (var j = 0; j < GRUPOS[i].secoes.length; j++) {
        if (GRUPOS[i].secoes[j].id === id) return { grupo: GRUPOS[i], secao: GRUPOS[i].secoes[j] };
      }
    }
    return null;
  }

  function visiveis(q) {
    var termo = semAcento(q === undefined ? ui.q : q).trim();
    return GRUPOS.map(function (g) {
      return {
        grupo: g,
        secoes: g.secoes.filter(function (s) {
          return !termo || semAcento(s.rotulo + ' ' + s.descricao + ' ' + g.rotulo).indexOf(termo) >= 0;
        })
      };
    }).filter(function (x) { return x.secoes.length > 0; });
  }

  function secaoAtual() {
    var s = M.state.rota && M.state.rota.nome === 'config' ? objeto(M.state.rota.params).secao : null;
    return achar(s) ? s : 'geral';
  }

  function irSecao(id) {
    if (!achar(id)) return;
    ui.aberto = null;
    ui.form = null;
    ui.lista = {};
    reusar = !!pacote;
    M.ir('config', { secao: id });
  }

  function naConfig() { return M.state.fase === 'app' && M.state.rota.nome === 'config'; }
  function dadosDaTela() { return naConfig() && M.state.dados && M.state.dados.config ? M.state.dados : null; }
  function redesenhar() { if (naConfig() && M.state.dados != null) M.render(); }
  function recarregarTela() { if (naConfig()) M.recarregar({ forcar: true }); }

  // Destino do espaço atual conforme o registro da pessoa; undefined quando não se sabe.
  function destinoAtual(me) {
    me = objeto(me);
    var atual = objeto(me.espacoAtual).id;
    if (atual === null || atual === undefined) return undefined;
    var e = porId(me.espacos, atual);
    return e && e.destino != null ? e.destino : undefined;
  }

  // ---------------------------------------------------------------- conversões

  var RE_HORA = /^([01]\d|2[0-3]):[0-5]\d$/;
  var RE_SLUG = /^[a-z0-9][a-z0-9-]{0,40}$/;
  var RE_URL = /^https?:\/\/[^\s\/?#@]+([\/?#]\S*)?$/i;
  var RE_INT = /^[+-]?\d+$/;

  var INVALIDO = { ok: false };
  function valido(v) { return { ok: true, valor: v }; }

  function numeroDe(t) {
    var s = texto(t).trim().replace(',', '.');
    if (s === '') return NaN;
    return Number(s);
  }

  function foraDosLimites(n, limites) {
    limites = limites || {};
    var min = limites.min, max = limites.max;
    if (min !== undefined && min !== null && min !== '' && isFinite(Number(min)) && n < Number(min)) return true;
    if (max !== undefined && max !== null && max !== '' && isFinite(Number(max)) && n > Number(max)) return true;
    return false;
  }

  // Converte o valor bruto de um controle; { ok: false } quando inválido.
  function converter(nome, bruto, limites) {
    var t;
    switch (nome || 'texto') {
      case 'obrig':
        t = texto(bruto).trim();
        return t === '' ? INVALIDO : valido(t);
      case 'nulo':
        t = texto(bruto).trim();
        return valido(t === '' ? null : t);
      case 'int':
        t = texto(bruto).trim();
        if (!RE_INT.test(t)) return INVALIDO;
        var inteiro = Number(t);
        return foraDosLimites(inteiro, limites) ? INVALIDO : valido(inteiro);
      case 'num':
        var n = numeroDe(bruto);
        return !isFinite(n) || foraDosLimites(n, limites) ? INVALIDO : valido(n);
      case 'horas':
        var h = numeroDe(bruto);
        return !isFinite(h) || h <= 0 || foraDosLimites(h, limites) ? INVALIDO : valido(Math.round(h * 60));
      case 'hora':
        t = texto(bruto).trim();
        return RE_HORA.test(t) ? valido(t) : INVALIDO;
      case 'slug':
        t = texto(bruto).trim();
        return RE_SLUG.test(t) ? valido(t) : INVALIDO;
      case 'url':
        t = texto(bruto).trim();
        if (t === '') return valido(null);
        return RE_URL.test(t) ? valido(t) : INVALIDO;
      case 'bool':
        return valido(bruto === true || bruto === 'true');
      case 'check':
        return valido(bruto === true || bruto === 'true');
      case 'herda':
        return valido(bruto === true || bruto === 'true' ? true : null);
      default:
        return valido(texto(bruto).trim());
    }
  }

  function limitesDe(el) {
    return { min: el.getAttribute('min'), max: el.getAttribute('max') };
  }

  // ---------------------------------------------------------------- caminhos

  function pegar(base, partes) {
    var v = base;
    for (var i = 0; i < partes.length; i++) {
      if (v === null || v === undefined || typeof v !== 'object') return undefined;
      v = v[partes[i]];
    }
    return v;
  }

  // Põe o valor no fim das partes, criando o que faltar; índices numéricos viram posições de lista.
  function definir(base, partes, valor) {
    var v = base;
    for (var i = 0; i < partes.length - 1; i++) {
      var k = partes[i];
      if (v[k] === null || v[k] === undefined || typeof v[k] !== 'object') v[k] = /^\d+$/.test(partes[i + 1]) ? [] : {};
      v = v[k];
    }
    v[partes[partes.length - 1]] = valor;
    return base;
  }

  function aninhar(partes, valor) {
    var r = valor;
    for (var i = partes.length - 1; i >= 0; i--) {
      var o = {};
      o[partes[i]] = r;
      r = o;
    }
    return r;
  }

  function enc(v) { return encodeURIComponent(texto(v)); }

  function formDe(tipo) {
    tipo = objeto(tipo);
    if (tipo.id != null && proprio.call(formsPendentes, String(tipo.id))) return formsPendentes[String(tipo.id)];
    var f = tipo.formSchema;
    return f && typeof f === 'object' ? f : { campos: [] };
  }

  function formValido(form) {
    return lista(objeto(form).campos).every(function (c) {
      return objeto(c).tipo !== 'selecao' || lista(c.opcoes).length > 0;
    });
  }

  // O formulário do tipo com a mudança aplicada (partes depois de "formSchema").
  function formComMudanca(tipo, partes, valor) {
    if (!partes.length) return copia(valor);
    return definir(copia(MarluneConfig.formDe(tipo)) || { campos: [] }, partes, valor);
  }

  function acharNaArvore(nos, id) {
    var l = lista(nos);
    for (var i = 0; i < l.length; i++) {
      if (l[i] && String(l[i].id) === String(id)) return { lista: l, i: i };
      var r = acharNaArvore(l[i] && l[i].filhos, id);
      if (r) return r;
    }
    return null;
  }

  function aplicarCaminho(r, d) {
    if (!r || typeof r !== 'object') return;
    var cfg = d.config;
    var velho = porId(cfg.caminhos, r.id);
    var novo = copia(r);
    if (velho && proprio.call(velho, 'pedidosAbertos')) novo.pedidosAbertos = velho.pedidosAbertos;
    trocar(cfg.caminhos, novo);
    var no = acharNaArvore(cfg.arvore, r.id);
    if (no) {
      var n = copia(r);
      if (proprio.call(no.lista[no.i], 'filhos')) n.filhos = no.lista[no.i].filhos;
      no.lista[no.i] = n;
    }
  }

  // O pedido de um caminho de campo: { metodo, url, corpo, aplicar, recarregar, reler } ou null.
  function planejar(caminho, valor, dados) {
    var p = texto(caminho).split('.');
    var cfg = objeto(objeto(dados).config);
    var id = p[1];
    var campo = p[2];
    var corpo;
    switch (p[0]) {
      case 'espaco':
        if (p.length < 2 || !p[1]) return null;
        return { metodo: 'patch', url: '/api/admin/espaco', corpo: aninhar(p.slice(1), valor),
          aplicar: function (r, d) { d.config.espaco = r; } };
      case 'cal':
        if (p.length < 2 || !p[1]) return null;
        return { metodo: 'patch', url: '/api/admin/calendario', corpo: aninhar(p.slice(1), valor),
          aplicar: function (r, d) { d.config.calendario = r; } };
      case 'cfg':
        if (p.length < 3 || !id) return null;
        return { metodo: 'patch', url: '/api/admin/config/' + enc(id), corpo: aninhar(p.slice(2), valor),
          aplicar: function (r, d) {
            if (!d.config.config || typeof d.config.config !== 'object') d.config.config = {};
            d.config.config[id] = r;
          },
          // Trocar o endereço da IA pode descartar a chave: o pacote relido diz se ela ficou.
          recarregar: id === 'ia' && p[2] === 'endpoint' };
      case 'tipo':
        if (p.length < 3 || !id || !campo) return null;
        var tipo = porId(cfg.tipos, id);
        if (campo === 'formSchema') {
          var form = formComMudanca(tipo || { id: id }, p.slice(3), valor);
          if (!formValido(form)) return null;
          corpo = { formSchema: form };
        } else if (p.length > 3) {
          var membro = copia(tipo ? tipo[campo] : undefined);
          if (membro === null || membro === undefined || typeof membro !== 'object') membro = /^\d+$/.test(p[3]) ? [] : {};
          corpo = {};
          corpo[campo] = definir(membro, p.slice(3), valor);
        } else {
          corpo = {};
          corpo[campo] = valor;
        }
        return { metodo: 'patch', url: '/api/admin/tipos/' + enc(id), corpo: corpo,
          aplicar: function (r, d) { if (r && typeof r === 'object') trocar(d.config.tipos, r); },
          recarregar: campo === 'ativo' && p.length === 3 };
      case 'cam':
        if (p.length !== 3 || !id || !campo) return null;
        corpo = {};
        corpo[campo] = valor;
        return { metodo: 'patch', url: '/api/admin/caminhos/' + enc(id), corpo: corpo, aplicar: aplicarCaminho,
          recarregar: campo === 'paiId' || campo === 'ativo', reler: campo === 'nome' };
      case 'regra':
        if (p.length !== 3 || !id || !campo) return null;
        corpo = {};
        corpo[campo] = valor;
        return { metodo: 'patch', url: '/api/admin/regras/' + enc(id), corpo: corpo,
          aplicar: function (r, d) { if (r && typeof r === 'object') trocar(d.config.regras, r); } };
      case 'pessoa':
        if (p.length !== 3 || !id || !campo) return null;
        if (campo === 'papel') {
          return { metodo: 'patch', url: '/api/admin/pessoas/' + enc(id) + '/papel', corpo: { papel: valor }, recarregar: true };
        }
        corpo = {};
        corpo[campo] = valor;
        return { metodo: 'patch', url: '/api/admin/pessoas/' + enc(id), corpo: corpo, recarregar: true };
      default:
        return null;
    }
  }

  var VANDRO_CAMINHO = { vandroTeamId: ['teamId', null], vandroProjectId: ['projectId', null], vandroLabelIds: ['labelIds', []] };

  // O valor atual de um caminho de campo nos dados da tela.
  function ler(caminho, dados) {
    var p = texto(caminho).split('.');
    var cfg = objeto(objeto(dados || M.state.dados).config);
    switch (p[0]) {
      case 'espaco': return pegar(cfg.espaco, p.slice(1));
      case 'cal': return pegar(cfg.calendario, p.slice(1));
      case 'cfg': return pegar(objeto(cfg.config)[p[1]], p.slice(2));
      case 'tipo':
        var tipo = porId(cfg.tipos, p[1]);
        if (p[2] === 'formSchema') return pegar(MarluneConfig.formDe(tipo || { id: p[1] }), p.slice(3));
        return pegar(tipo, p.slice(2));
      case 'cam':
        var cam = porId(cfg.caminhos, p[1]);
        var vnd = VANDRO_CAMINHO[p[2]];
        if (vnd && p.length === 3) {
          var v = cam && cam.vandro && typeof cam.vandro === 'object' ? cam.vandro[vnd[0]] : undefined;
          return v === undefined || v === null ? copia(vnd[1]) : v;
        }
        return pegar(cam, p.slice(2));
      case 'regra': return pegar(porId(cfg.regras, p[1]), p.slice(2));
      case 'pessoa': return pegar(porId(cfg.pessoas, p[1]), p.slice(2));
      default: return undefined;
    }
  }

  // ---------------------------------------------------------------- fila de escritas

  var METODOS = { post: 'POST', patch: 'PATCH', put: 'PUT', del: 'DELETE' };

  function pedir(metodo, caminho, corpo) {
    return function () {
      var m = METODOS[metodo] || String(metodo || '').toUpperCase();
      return Api.requisicao(m, caminho, m === 'DELETE' && corpo === undefined ? {} : corpo);
    };
  }

  // Uma escrita por vez, na ordem em que foram feitas: o serviço mescla cada PATCH no valor atual.
  function enfileirar(fn) {
    var sessao = sessaoFila;
    var p = fila.then(function () {
      if (sessao !== sessaoFila) throw new Api.Erro(401, 'SESSAO_TROCOU', MSG_SESSAO);
      return fn();
    });
    fila = p.then(function () {}, function () {});
    return p;
  }

  function escrever(pedido, opcoes) {
    opcoes = opcoes || {};
    var p = typeof pedido === 'function' ? enfileirar(pedido) : Promise.resolve(pedido);
    return p.then(function (r) {
      var dados = opcoes.dados || dadosDaTela();
      if (dados && dados.config && typeof opcoes.aplicar === 'function') {
        try { opcoes.aplicar(r, dados); } catch (e) { relatar(e); }
      }
      var t = typeof opcoes.toast === 'function' ? opcoes.toast(r) : opcoes.toast;
      if (t) UI.toast(t, opcoes.icone);
      else if (opcoes.selo !== false) flash(opcoes.selo);
      if (opcoes.recarregar) recarregarTela();
      else if (opcoes.render) redesenhar();
      return r;
    }, function (e) {
      if (e && e.status === 401) return undefined;
      UI.toastErro(e);
      if (opcoes.reverter) recarregarTela();
      return undefined;
    });
  }

  function flash(t) {
    ui.salvo = t || 'Salvo';
    mostrarSelo();
    clearTimeout(timerSelo);
    timerSelo = setTimeout(function () {
      timerSelo = null;
      ui.salvo = '';
      mostrarSelo();
    }, SELO_MS);
  }

  function htmlSelo() {
    return ui.salvo ? '<span class="cfg-selo-txt">' + ic('ph-check-circle') + esc(ui.salvo) + '</span>' : '';
  }
  function mostrarSelo() {
    var el = document.getElementById('cfgSaved');
    if (el) el.innerHTML = htmlSelo();
  }

  function largarPendente(caminho) {
    if (!esperas[caminho]) delete pendentes[caminho];
  }

  // Relê o pacote sem redesenhar: quem está digitando não perde nada; o próximo desenho usa o novo.
  function relerPacote() {
    var antes = pacote;
    Api.get('/api/admin/config').then(function (novo) {
      if (!antes || pacote !== antes) return;
      var d = dadosDaTela();
      if (d && d.config === antes) d.config = novo;
      pacote = novo;
    }, function () { /* fica o que está na tela */ });
  }

  var RE_FORM = /^tipo\.([^.]+)\.formSchema(\.|$)/;

  function salvar(caminho, valor, opcoes) {
    opcoes = opcoes || {};
    var dados = opcoes.dados || dadosDaTela();
    var mf = RE_FORM.exec(texto(caminho));
    if (mf) {
      // Formulário inválido fica pendente no tipo; o primeiro válido segue inteiro.
      var tipo = porId(objeto(objeto(dados).config).tipos, mf[1]) || { id: mf[1] };
      var form = formComMudanca(tipo, texto(caminho).split('.').slice(3), valor);
      if (!formValido(form)) {
        formsPendentes[String(mf[1])] = form;
        largarPendente(caminho);
        if (opcoes.render) redesenhar();
        return Promise.resolve(undefined);
      }
    }
    var plano = planejar(caminho, valor, dados);
    if (mf) delete formsPendentes[String(mf[1])];
    if (!plano) {
      largarPendente(caminho);
      if (opcoes.render) redesenhar();
      return Promise.resolve(undefined);
    }
    return escrever(pedir(plano.metodo, plano.url, plano.corpo), {
      dados: dados,
      aplicar: plano.aplicar,
      recarregar: !!plano.recarregar,
      render: !!opcoes.render,
      reverter: true
    }).then(function (r) {
      largarPendente(caminho);
      if (plano.reler && r !== undefined) relerPacote();
      return r;
    });
  }

  // ---------------------------------------------------------------- peças

  function attr(nome, v) { return v === undefined || v === null || v === '' ? '' : ' ' + nome + '="' + esc(v) + '"'; }
  function idDe(caminho) { return 'cfgi-' + caminho; }

  // Valor a mostrar num campo: o texto digitado e ainda não salvo vale mais que o guardado.
  function valorVisto(caminho, valor) {
    return caminho && proprio.call(pendentes, caminho) ? pendentes[caminho] : valor;
  }
  function invalidoPendente(caminho, o) {
    if (!caminho || !proprio.call(pendentes, caminho)) return false;
    return !converter(o.conv, pendentes[caminho], { min: o.min, max: o.max }).ok;
  }

  function row(rotulo, ajuda, controle, empilhado) {
    return '<div class="cfg-row' + (empilhado ? ' cfg-row-pilha' : '') + '">' +
      '<div class="cfg-row-txt"><div class="cfg-row-rotulo">' + (rotulo || '') + '</div>' +
      (ajuda ? '<div class="cfg-row-ajuda">' + ajuda + '</div>' : '') + '</div>' +
      '<div class="cfg-row-ctl">' + (controle || '') + '</div></div>';
  }

  function block(titulo, corpo) {
    return '<section class="cfg-bloco">' + (titulo ? '<h2 class="cfg-bloco-titulo">' + titulo + '</h2>' : '') +
      '<div class="cfg-bloco-corpo">' + (corpo || '') + '</div></section>';
  }

  function campoHtml(caminho, valor, o, cls) {
    o = o || {};
    var ligado = !o.readonly && !!caminho;
    var tipo = o.type || 'text';
    var estilo = o.style || (tipo === 'time' && !o.style ? 'width:132px' : '');
    var v = ligado ? valorVisto(caminho, valor) : valor;
    var eventos = '';
    if (ligado) {
      eventos = o.aoSair ? ' data-change="cfg" data-input="cfg-pendente"' : ' data-input="cfg"';
      eventos += attr('data-cfg', caminho) + attr('data-conv', o.conv || 'texto');
    }
    return '<input class="' + cls + (o.cls ? ' ' + esc(o.cls) : '') + '" type="' + esc(tipo) + '"' +
      attr('id', o.id || (ligado ? idDe(caminho) : '')) + ' value="' + esc(texto(v)) + '"' +
      attr('placeholder', o.ph) + attr('min', o.min) + attr('max', o.max) + attr('step', o.step) +
      attr('aria-label', o.aria) + attr('style', estilo) + attr('autocomplete', o.autocomplete) +
      (ligado && invalidoPendente(caminho, o) ? ' aria-invalid="true"' : '') +
      (o.readonly ? ' readonly' : '') + eventos + '>';
  }

  function input(caminho, valor, o) { return campoHtml(caminho, valor, o, 'campo cfg-input'); }
  function campo(caminho, valor, o) { return campoHtml(caminho, valor, Object.assign({}, o || {}, { aoSair: false }), 'cfg-campo'); }

  function select(caminho, valor, opcoes, cls, o) {
    o = o || {};
    var atual = texto(valor);
    return '<select class="campo cfg-select' + (cls ? ' ' + esc(cls) : '') + '"' + attr('id', o.id || (caminho ? idDe(caminho) : '')) +
      (caminho ? attr('data-cfg', caminho) + ' data-change="cfg"' + attr('data-conv', o.conv || 'texto') : '') +
      (o.render ? ' data-render="sim"' : '') + attr('aria-label', o.aria) + (o.disabled ? ' disabled' : '') + '>' +
      lista(opcoes).map(function (op) {
        var v = texto(op[0]);
        return '<option value="' + esc(v) + '"' + (v === atual ? ' selected' : '') + '>' + esc(op[1]) + '</option>';
      }).join('') + '</select>';
  }

  function sw(caminho, ligado, rotulo, o) {
    o = o || {};
    var ativo = !!caminho && !o.disabled;
    return '<button type="button" class="cfg-sw" role="switch" aria-checked="' + (ligado ? 'true' : 'false') + '"' +
      attr('aria-label', rotulo) + (caminho ? attr('data-cfg', caminho) + attr('id', idDe(caminho)) : '') +
      (ativo ? ' data-act="cfg-switch"' + attr('data-conv', o.conv) : ' disabled') + '>' +
      '<span class="switch"><span class="switch-bolinha"></span></span></button>';
  }

  function seg(caminho, valor, opcoes, o) {
    o = o || {};
    var atual = texto(valor);
    return '<div class="cfg-seg" role="radiogroup"' + attr('aria-label', o.aria) + '>' +
      lista(opcoes).map(function (op) {
        var v = texto(op[0]);
        var sel = v === atual;
        return '<button type="button" class="cfg-seg-op" role="radio" aria-checked="' + sel + '"' +
          (caminho && !o.disabled ? ' data-act="cfg-seg"' + attr('data-cfg', caminho) + attr('data-conv', o.conv) : ' disabled') +
          ' data-v="' + esc(v) + '">' + esc(op[1]) + '</button>';
      }).join('') + '</div>';
  }

  function formatar(v, formato) {
    var n = Number(v);
    if (!isFinite(n)) return '';
    if (formato === 'pct') return Math.round(n * 100) + '%';
    if (formato === 'pctInt') return Math.round(n) + '%';
    if (formato === 'dec') return n.toFixed(1).replace('.', ',');
    return String(n);
  }

  function range(caminho, valor, min, max, passo, formato, rotulo) {
    var v = valorVisto(caminho, valor);
    return '<div class="cfg-range"><input class="cfg-range-in" type="range"' + attr('id', idDe(caminho)) +
      attr('min', min) + attr('max', max) + attr('step', passo) + ' value="' + esc(texto(v)) + '"' +
      attr('aria-label', rotulo) + attr('data-cfg', caminho) + ' data-input="cfg" data-conv="num"' + attr('data-fmt', formato) + '>' +
      '<output class="cfg-range-v" id="cfgv-' + esc(caminho) + '">' + esc(formatar(v, formato)) + '</output></div>';
  }

  function tags(caminho, itens, ph, extra) {
    var rotulo = ph || 'Adicionar e Enter';
    return '<div class="cfg-tags">' + lista(itens).map(function (t, i) {
      return '<span class="cfg-tag"><span>' + esc(t) + '</span><button type="button" class="cfg-tag-x" data-act="tag-del"' +
        attr('data-cfg', caminho) + ' data-i="' + i + '" aria-label="' + esc('Remover ' + texto(t)) + '">' + ic('ph-x') + '</button></span>';
    }).join('') +
      '<form class="cfg-tags-form" data-submit="tag-add"' + attr('data-cfg', caminho) + (extra ? ' ' + extra : '') + '>' +
      '<input class="cfg-tags-in" type="text" id="cfgt-' + esc(caminho) + '" autocomplete="off" placeholder="' + esc(rotulo) +
      '" aria-label="' + esc(rotulo) + '"></form></div>';
  }

  function btn(rotulo, attrs, icone, primario) {
    return '<button type="button" class="btn btn-sm' + (primario ? ' btn-primario' : '') + '"' + (attrs ? ' ' + attrs : '') + '>' +
      (icone ? ic(icone) : '') + '<span>' + rotulo + '</span></button>';
  }

  function setoresChecks(alvo, escolhidos, setores) {
    var marcados = lista(escolhidos).map(String);
    return '<div class="cfg-setores" role="group" aria-label="Setores">' + lista(setores).map(function (s) {
      s = objeto(s);
      return '<label class="cfg-check"><input type="checkbox" data-change="setores"' + attr('data-alvo', alvo) +
        ' data-v="' + esc(texto(s.id)) + '"' + (marcados.indexOf(texto(s.id)) >= 0 ? ' checked' : '') + '><span>' + esc(s.nome) + '</span></label>';
    }).join('') + '</div>';
  }

  function nivelOpcoes(comNenhum) {
    var l = [['P1', 'P1 · Urgente'], ['P2', 'P2 · Alta'], ['P3', 'P3 · Média'], ['P4', 'P4 · Baixa']];
    return comNenhum ? [['', 'Nenhum']].concat(l) : l;
  }

  // ---------------------------------------------------------------- desenho

  function naoPronta(s) {
    return '<div class="cfg-nao-pronta" role="note">' + ic(s && s.icone, 'ph-hammer') +
      '<p class="cfg-nao-pronta-titulo">Esta seção ainda não está pronta nesta versão.</p>' +
      '<p class="cfg-nao-pronta-txt">Ela chega numa próxima atualização do aplicativo; o resto da configuração já funciona.</p></div>';
  }

  function seletorEstreito(atual) {
    var ops = '';
    GRUPOS.forEach(function (g) {
      g.secoes.forEach(function (s) {
        ops += '<option value="' + esc(s.id) + '"' + (s.id === atual ? ' selected' : '') + '>' + esc(g.rotulo + ' · ' + s.rotulo) + '</option>';
      });
    });
    return '<div class="cfg-estreito"><button type="button" class="btn btn-sm" data-go="inicio">' + ic('ph-arrow-left') + '<span>Voltar</span></button>' +
      '<select class="campo cfg-select" id="cfgSecaoSelect" data-change="secao-select" aria-label="Seção da configuração">' + ops + '</select></div>';
  }

  function corpoSecao(id, dados, state) {
    var s = secoes[id];
    if (!s || typeof s.render !== 'function') return naoPronta(objeto(achar(id)).secao);
    try {
      return texto(s.render(dados, state));
    } catch (e) {
      relatar(e);
      return '<div class="cfg-nao-pronta" role="alert">' + ic('ph-warning-circle') +
        '<p class="cfg-nao-pronta-titulo">Esta seção teve um problema para aparecer.</p>' +
        '<p class="cfg-nao-pronta-txt">Recarregue a tela; o que já foi salvo continua guardado.</p></div>';
    }
  }

  function render(dados, state) {
    dados = objeto(dados);
    var id = achar(dados.secao) ? dados.secao : 'geral';
    var a = achar(id);
    var cab = '<header class="cfg-cab"><div class="cfg-cab-txt">' +
      '<p class="cfg-eyebrow">' + esc(a.grupo.rotulo) + '</p>' +
      '<h1 class="cfg-titulo">' + esc(a.secao.rotulo) + '</h1>' +
      '<p class="cfg-desc">' + esc(a.secao.descricao) + '</p></div>' +
      '<div class="cfg-cab-fim"><span id="cfgSaved" class="cfg-selo" role="status" aria-live="polite">' + htmlSelo() + '</span>' +
      (RESTAURAVEIS.indexOf(id) >= 0 ? btn('Restaurar padrões', 'data-act="restaurar"', 'ph-arrows-clockwise') : '') +
      '</div></header>';
    return '<div class="pagina cfg-pagina" data-section="' + esc(id) + '">' + seletorEstreito(id) + cab +
      '<div class="cfg-corpo">' + corpoSecao(id, dados, state) + '</div></div>';
  }

  function esqueleto() {
    var E = UI.esq;
    var bloco = function () {
      return '<div class="cfg-bloco"><div class="cfg-bloco-corpo">' +
        [0, 1, 2].map(function (i) {
          return '<div class="cfg-row">' + '<div class="cfg-row-txt">' + E(['34%', '42%', '28%'][i]) + E(['58%', '50%', '64%'][i], { altura: 8 }) +
            '</div><div class="cfg-row-ctl">' + E('160px', { altura: 24 }) + '</div></div>';
        }).join('') + '</div></div>';
    };
    return '<div class="pagina cfg-pagina" role="region" aria-busy="true" aria-label="Carregando">' +
      '<div class="cfg-cab"><div class="cfg-cab-txt cfg-esq-cab">' + E('64px', { altura: 8 }) + E('180px', { altura: 18 }) + E('52%') + '</div></div>' +
      bloco() + bloco() + '</div>';
  }

  function htmlGrupos(atual) {
    var vis = visiveis();
    if (!vis.length) return '<p class="cfg-nav-vazio">Nenhuma configuração encontrada.</p>';
    return vis.map(function (x) {
      return '<div class="cfg-nav-grupo"><p class="cfg-nav-titulo">' + esc(x.grupo.rotulo) + '</p>' +
        x.secoes.map(function (s) {
          return '<button type="button" class="nav-item cfg-nav-item" data-act="secao" data-id="' + esc(s.id) + '"' +
            (s.id === atual ? ' aria-current="page"' : '') + ' title="' + esc(s.rotulo) + '">' + ic(s.icone) +
            '<span class="nav-rotulo">' + esc(s.rotulo) + '</span></button>';
        }).join('') + '</div>';
    }).join('');
  }

  function sidebar() {
    if (M.papel() !== 'admin') return '';
    return '<div class="cfg-nav">' +
      '<button type="button" class="nav-item cfg-voltar" data-go="inicio" title="Voltar ao app">' + ic('ph-arrow-left') +
      '<span class="nav-rotulo">Voltar ao app</span></button>' +
      '<form class="cfg-busca" data-submit="buscar-ir" role="search">' + ic('ph-magnifying-glass') +
      '<input id="cfgSearch" type="search" autocomplete="off" data-input="buscar" placeholder="Buscar configuração" aria-label="Buscar configuração" value="' +
      esc(ui.q) + '"></form>' +
      '<nav id="cfgNavGroups" class="cfg-nav-grupos" aria-label="Seções da configuração">' + htmlGrupos(secaoAtual()) + '</nav></div>';
  }

  function montar() {
    if (!ui.focar) return;
    var el = null;
    try { el = document.querySelector(ui.focar); } catch (e) { el = null; }
    ui.focar = null;
    if (el) { try { el.focus({ preventScroll: true }); } catch (e) { /* nada */ } }
  }

  // ---------------------------------------------------------------- carga

  function carregar(params) {
    var id = achar(objeto(params).secao) ? params.secao : 'geral';
    var s = secoes[id];
    var temExtra = !!s && typeof s.extra === 'function';
    var usar = reusar && pacote;
    reusar = false;
    var pPacote = usar ? Promise.resolve(pacote) : Api.get('/api/admin/config');
    var destino = destinoAtual(M.state.me);
    var cedo = null;
    if (temExtra && destino !== undefined) {
      cedo = Promise.resolve().then(function () { return s.extra({ espaco: { destino: destino } }); });
      cedo.then(null, function () {});
    }
    return pPacote.then(function (cfg) {
      cfg = cfg && typeof cfg === 'object' ? cfg : {};
      pacote = cfg;
      var pExtra;
      if (!temExtra) pExtra = {};
      else if (cedo && objeto(cfg.espaco).destino === destino) pExtra = cedo;
      else pExtra = Promise.resolve().then(function () { return s.extra(cfg); });
      return Promise.resolve(pExtra).then(function (ex) {
        return { config: cfg, extra: ex === undefined || ex === null ? {} : ex, secao: id };
      });
    });
  }

  // ---------------------------------------------------------------- ações

  function cfgDe(el) { return el && el.getAttribute ? texto(el.getAttribute('data-cfg')) : ''; }

  var acoes = {
    cfg: function (ctx) {
      var el = ctx.el;
      var caminho = cfgDe(el);
      if (!caminho) return undefined;
      var bruto = el.type === 'checkbox' ? el.checked : el.value;
      var r = converter(el.getAttribute('data-conv') || 'texto', bruto, limitesDe(el));
      var digitando = !!ctx.evento && ctx.evento.type === 'input';
      if (digitando) pendentes[caminho] = el.value;
      if (!r.ok) {
        el.setAttribute('aria-invalid', 'true');
        clearTimeout(esperas[caminho]);
        delete esperas[caminho];
        return undefined;
      }
      el.removeAttribute('aria-invalid');
      if (el.type === 'range') {
        var saida = document.getElementById('cfgv-' + caminho);
        if (saida) saida.textContent = formatar(r.valor, el.getAttribute('data-fmt'));
      }
      var dados = ctx.dados;
      if (digitando) {
        clearTimeout(esperas[caminho]);
        esperas[caminho] = setTimeout(function () {
          delete esperas[caminho];
          salvar(caminho, r.valor, { dados: dados });
        }, ESPERA_MS);
        return undefined;
      }
      return salvar(caminho, r.valor, { dados: dados, render: el.getAttribute('data-render') === 'sim' });
    },

    // Campos salvos só ao sair guardam o texto para um redesenho não apagá-lo.
    'cfg-pendente': function (ctx) {
      var caminho = cfgDe(ctx.el);
      if (caminho) pendentes[caminho] = ctx.el.value;
    },

    'cfg-switch': function (ctx) {
      var el = ctx.el;
      var caminho = cfgDe(el);
      if (!caminho) return undefined;
      var novo = el.getAttribute('aria-checked') !== 'true';
      el.setAttribute('aria-checked', String(novo));
      var r = converter(el.getAttribute('data-conv') || 'check', novo);
      return salvar(caminho, r.valor, { dados: ctx.dados, render: true });
    },

    'cfg-seg': function (ctx) {
      var el = ctx.el;
      var caminho = cfgDe(el);
      if (!caminho) return undefined;
      var r = converter(el.getAttribute('data-conv') || 'texto', el.getAttribute('data-v'));
      if (!r.ok) return undefined;
      return salvar(caminho, r.valor, { dados: ctx.dados, render: true });
    },

    'tag-add': function (ctx) {
      var form = ctx.el;
      var caminho = cfgDe(form);
      var campoEl = form.querySelector('input');
      if (!caminho || !campoEl) return undefined;
      var t = campoEl.value.trim();
      if (!t) return undefined;
      var atual = lista(ler(caminho, ctx.dados));
      if (atual.indexOf(t) >= 0) { campoEl.value = ''; return undefined; }
      ui.focar = '#' + CSS.escape(campoEl.id);
      return salvar(caminho, atual.concat([t]), { dados: ctx.dados, render: true });
    },

    'tag-del': function (ctx) {
      var caminho = cfgDe(ctx.el);
      var i = Number(ctx.el.getAttribute('data-i'));
      var atual = lista(ler(caminho, ctx.dados)).slice();
      if (!caminho || !(i >= 0 && i < atual.length)) return undefined;
      atual.splice(i, 1);
      return salvar(caminho, atual, { dados: ctx.dados, render: true });
    },

    abrir: function (ctx) {
      var id = texto(ctx.id);
      ui.aberto = ui.aberto === id ? null : id;
      redesenhar();
    },
    'abrir-form': function (ctx) {
      var id = texto(ctx.id);
      ui.form = ui.form === id ? null : id;
      redesenhar();
    },
    'fechar-form': function () {
      ui.form = null;
      redesenhar();
    },

    setores: function (ctx) {
      var el = ctx.el;
      var alvo = texto(el.getAttribute('data-alvo'));
      var v = texto(el.getAttribute('data-v'));
      var dados = ctx.dados;
      var cfg = objeto(objeto(dados).config);
      var tipoId = alvo.indexOf('tipo:') === 0 ? alvo.slice(5) : null;
      if (alvo !== 'espaco' && tipoId === null) return undefined;
      var dono = tipoId === null ? objeto(cfg.espaco) : objeto(porId(cfg.tipos, tipoId));
      var setor = porId(cfg.setores, v);
      var idSetor = setor ? setor.id : v;
      var nova = lista(dono.setoresPermitidos).filter(function (x) { return texto(x) !== v; });
      if (el.checked) nova.push(idSetor);
      if (!nova.length) {
        UI.toast(MSG_UM_SETOR, 'ph-warning-circle');
        el.checked = true;
        return undefined;
      }
      delete ui.lista[alvo];
      var corpo = { quemPodeAbrir: tipoId === null ? 'lista' : 'setores', setoresPermitidos: nova };
      var url = tipoId === null ? '/api/admin/espaco' : '/api/admin/tipos/' + enc(tipoId);
      return escrever(pedir('patch', url, corpo), {
        dados: dados,
        aplicar: function (r, d) {
          if (!r || typeof r !== 'object') return;
          if (tipoId === null) d.config.espaco = r;
          else trocar(d.config.tipos, r);
        },
        render: true,
        reverter: true
      });
    },

    restaurar: function (ctx) {
      var id = objeto(ctx.dados).secao;
      var a = achar(id);
      if (!a || RESTAURAVEIS.indexOf(id) < 0) return undefined;
      UI.dialogo({
        icon: 'ph-arrows-clockwise',
        title: 'Restaurar os padrões de "' + a.secao.rotulo + '"?',
        body: 'Volta aos valores iniciais desta seção. Pedidos abertos não mudam.',
        confirm: 'Restaurar padrões',
        onOk: function () {
          var dados = ctx.dados;
          escrever(function () {
            return pedir('post', '/api/admin/config/' + enc(id) + '/restaurar', {})().then(function (r) {
              if (id !== 'sla') return r;
              return pedir('patch', '/api/admin/calendario', copia(CALENDARIO_PADRAO))().then(function () { return r; });
            });
          }, {
            dados: dados,
            aplicar: function (r, d) {
              if (!d.config.config || typeof d.config.config !== 'object') d.config.config = {};
              d.config.config[id] = r;
            },
            selo: 'Padrões restaurados',
            recarregar: true
          });
        }
      });
      return undefined;
    },

    secao: function (ctx) { irSecao(texto(ctx.id)); },
    'secao-select': function (ctx) { irSecao(texto(ctx.el.value)); },

    // Digitar na busca redesenha só a lista de grupos; o campo continua o mesmo.
    buscar: function (ctx) {
      ui.q = ctx.el.value;
      var grupos = document.getElementById('cfgNavGroups');
      if (grupos) grupos.innerHTML = htmlGrupos(secaoAtual());
      var caixa = ctx.el.closest('[data-sidebar-extra]');
      if (caixa) caixa.setAttribute('data-html', sidebar());
    },
    'buscar-ir': function () {
      var vis = visiveis();
      if (vis.length) irSecao(vis[0].secoes[0].id);
    }
  };


  // ---------------------------------------------------------------- seção Geral

  function hostDoPortal() {
    var api = objeto(M.state.app).api;
    if (api) {
      try { return new URL(String(api)).host || HOST_PADRAO; } catch (e) { /* endereço estranho: fica o padrão */ }
    }
    return HOST_PADRAO;
  }

  function renderGeral(dados) {
    var cfg = objeto(objeto(dados).config);
    var e = objeto(cfg.espaco);
    var setores = lista(cfg.setores);
    var C = MarluneConfig;

    var identidade = C.block('Identidade',
      C.row('Nome do espaço', 'Aparece para quem pede e nos e-mails.',
        C.input('espaco.nome', e.nome, { conv: 'obrig', aria: 'Nome do espaço', autocomplete: 'off' })) +
      C.row('Setor que atende', 'Fonte do time; o Vandro recebe só nome e setor de quem pede.',
        C.select('espaco.setorId', e.setorId, [['', 'Nenhum']].concat(setores.map(function (s) { return [objeto(s).id, objeto(s).nome]; })),
          '', { conv: 'nulo', aria: 'Setor que atende' })) +
      C.row('Endereço do portal', 'Só letras minúsculas, números e hífen.',
        '<span class="cfg-prefixo">' + esc(hostDoPortal() + '/') + '</span>' +
        C.input('espaco.slug', e.slug, { conv: 'slug', aoSair: true, aria: 'Endereço do portal', autocomplete: 'off', style: 'width:180px' })));

    var escolhendo = !!ui.lista.espaco;
    var linhasQuem = C.row('Solicitantes', 'Pessoas de qualquer setor, ou só os gestores.',
      C.seg('espaco.quemPodeAbrir', escolhendo ? 'lista' : e.quemPodeAbrir,
        [['todos', 'Todos os setores'], ['gestores', 'Só gestores'], ['lista', 'Lista']], { aria: 'Solicitantes' }));
    if (e.quemPodeAbrir === 'lista' || escolhendo) {
      linhasQuem += C.row('Setores da lista',
        escolhendo ? 'Marque ao menos um setor; a lista vale a partir do primeiro.' : 'Só quem é desses setores abre pedidos aqui.',
        C.setoresChecks('espaco', e.setoresPermitidos, setores), true);
    }
    linhasQuem += C.row('Gestor do setor vê o setor inteiro', 'Cada pessoa vê os próprios pedidos; o gestor vê todos do setor.',
      C.sw('espaco.gestorVeSetor', e.gestorVeSetor === true, 'Gestor do setor vê o setor inteiro'));

    var ciclo = C.block('Ciclo de vida',
      C.row('Criar a task no Vandro', 'Ao rotear cria na Triagem do time; depois da triagem só cria quando o triador aceita.',
        C.seg('espaco.criarTask', e.criarTask, [['ao_rotear', 'Ao rotear'], ['depois_da_triagem', 'Depois da triagem']], { aria: 'Criar a task no Vandro' })) +
      C.row('Resolvido encerra sozinho em', 'Dias úteis sem resposta de quem pediu.',
        C.input('espaco.resolvidoFechaDias', e.resolvidoFechaDias, { type: 'number', conv: 'int', min: 1, max: 30, step: 1, aria: 'Resolvido encerra sozinho em dias úteis' }) +
        '<span class="cfg-unidade">dias úteis</span>') +
      C.row('Permitir reabrir encerrados', 'Quem pediu pode reabrir; volta para a triagem com aviso ao time.',
        C.sw('espaco.permiteReabrir', e.permiteReabrir === true, 'Permitir reabrir encerrados')) +
      C.row('Todo pedido é confidencial', 'O Vandro recebe só um título genérico e o link; o conteúdo fica aqui.',
        C.sw('espaco.confidencialPadrao', e.confidencialPadrao === true, 'Todo pedido é confidencial')));

    return identidade + C.block('Quem pode abrir', linhasQuem) + ciclo;
  }

  secoes.geral = { render: renderGeral };

  // Escolher "Lista" (ou "Alguns setores" de um tipo) sem setor nenhum só mostra as caixas:
  // o primeiro setor marcado salva o modo e a lista juntos.
  var segAntes = acoes['cfg-seg'];
  acoes['cfg-seg'] = function (ctx) {
    var caminho = cfgDe(ctx.el);
    var tipo = /^tipo\.([^.]+)\.quemPodeAbrir$/.exec(caminho);
    if (caminho === 'espaco.quemPodeAbrir' || tipo) {
      var cfg = objeto(objeto(ctx.dados).config);
      var alvo = tipo ? 'tipo:' + tipo[1] : 'espaco';
      var modo = tipo ? 'setores' : 'lista';
      var dono = tipo ? objeto(porId(cfg.tipos, tipo[1])) : objeto(cfg.espaco);
      if (ctx.el.getAttribute('data-v') === modo && !lista(dono.setoresPermitidos).length) {
        ui.lista[alvo] = true;
        redesenhar();
        return undefined;
      }
      delete ui.lista[alvo];
    }
    return segAntes(ctx);
  };

  // ---------------------------------------------------------------- esquecer

  function _zerar() {
    sessaoFila++;
    pacote = null;
    reusar = false;
    Object.keys(esperas).forEach(function (k) { clearTimeout(esperas[k]); });
    esperas = {};
    pendentes = {};
    formsPendentes = {};
    clearTimeout(timerSelo);
    timerSelo = null;
    uiInicial();
  }

  // Sair da configuração esquece o pacote: voltar lê de novo. Textos inválidos sem espera também vão embora.
  M.subscribe(function (st) {
    if (st.rota && st.rota.nome === 'config') return;
    pacote = null;
    reusar = false;
    Object.keys(pendentes).forEach(function (k) { if (!esperas[k]) delete pendentes[k]; });
  });
  M.aoTrocarSessao(function () { MarluneConfig._zerar(); });

  // ---------------------------------------------------------------- publicação

  var MarluneConfig = window.MarluneConfig = {
    GRUPOS: GRUPOS,
    RESTAURAVEIS: RESTAURAVEIS,
    CALENDARIO_PADRAO: CALENDARIO_PADRAO,
    ESPERA_MS: ESPERA_MS,
    SELO_MS: SELO_MS,
    HOST_PADRAO: HOST_PADRAO,
    secoes: secoes,
    acoes: acoes,
    ui: ui,
    row: row, block: block, input: input, campo: campo, select: select, sw: sw, seg: seg, range: range,
    tags: tags, btn: btn, setoresChecks: setoresChecks, nivelOpcoes: nivelOpcoes,
    porId: porId,
    dataBr: dataBr,
    // O Catálogo pode trocar por outra; esta devolve o formulário pendente, o do tipo ou um vazio.
    formDe: formDe,
    formValido: formValido,
    converter: converter,
    flash: flash,
    escrever: escrever,
    pedir: pedir,
    salvar: salvar,
    ler: ler,
    planejar: planejar,
    copia: copia,
    trocar: trocar,
    achar: achar,
    visiveis: visiveis,
    secaoAtual: secaoAtual,
    irSecao: irSecao,
    semAcento: semAcento,
    pendente: function (caminho) { return proprio.call(pendentes, caminho) ? pendentes[caminho] : undefined; },
    _zerar: _zerar
  };

  M.views.config = {
    titulo: 'Configuração',
    icone: 'ph-sliders-horizontal',
    pagina: 'config',
    recarregar: false,
    cache: false,
    carregar: carregar,
    esqueleto: esqueleto,
    render: render,
    montar: montar,
    sidebar: sidebar,
    acoes: acoes
  };
})();
