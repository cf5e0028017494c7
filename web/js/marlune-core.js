// Núcleo da interface: estado único, rotas, registro de telas, cache de telas,
// cromo do aplicativo (barra lateral, barra do topo, menus, sino, paleta) e o
// fluxo de sessão. Um só objeto global, Marlune.
(function () {
  'use strict';

  var Api = window.MarluneApi;
  var UI = window.MarluneUI;
  var esc = UI.esc;

  // ---------------------------------------------------------------- constantes

  var FRESCO_MS = 5000;
  var RECENTE_MS = 10000;
  var RECARGA_MS = 30000;
  var FOCO_MIN_MS = 5000;
  var PRE_CARGA_MS = 600;
  var PASSAR_MS = 80;
  var TELAS_MAX = 60;
  var LEITURAS_MAX = 200;
  var BUSCA_MS = 150;
  var ATUALIZACAO_MS = 300000;
  var PALETA_MAX = 20;

  var MSG_SESSAO = 'Sua sessão terminou. Entre de novo.';

  var EQUIPE = ['admin', 'triador', 'atendente'];

  var MENU = [
    { k: 'inicio', l: 'Início', ic: 'ph-house' },
    { k: 'novo', l: 'Novo pedido', ic: 'ph-plus-square', modal: true },
    { k: 'meus', l: 'Meus pedidos', ic: 'ph-tray' },
    { k: 'setor', l: 'Pedidos do setor', ic: 'ph-buildings' },
    { k: 'aprovacoes', l: 'Aprovações', ic: 'ph-check-square' },
    { k: 'fila', l: 'Console da fila', ic: 'ph-list-dashes' },
    { k: 'painel', l: 'Painel', ic: 'ph-chart-bar' },
    { k: 'config', l: 'Configuração', ic: 'ph-sliders-horizontal' }
  ];
  var MENU_POR_CHAVE = {};
  MENU.forEach(function (m) { MENU_POR_CHAVE[m.k] = m; });

  var ROTAS = ['inicio', 'novo', 'meus', 'setor', 'aprovacoes', 'fila', 'painel', 'config', 'pedido'];

  var SO_SHELL = ['contadores', 'me', 'sidebar', 'menu', 'notificacoes', 'app', 'tema', 'pal'];

  // Pessoas da semente do serviço de desenvolvimento (só em builds de depuração).
  var PERSONAS_DEV = [
    { email: 'lia.moreira@empresa.example', nome: 'Lia · Financeiro', papel: 'Solicitante · abre e acompanha pedidos', iniciais: 'LM', cor: '#6a3535' },
    { email: 'otavio.prado@empresa.example', nome: 'Otávio · Operações', papel: 'Gestor do setor · aprova e vê o setor', iniciais: 'OP', cor: '#5f5f5f' },
    { email: 'tereza.lima@empresa.example', nome: 'Tereza · Tecnologia', papel: 'Triador e admin do espaço', iniciais: 'TL', cor: '#6b5c10' },
    { email: 'rafael.dias@empresa.example', nome: 'Rafael · Tecnologia', papel: 'Triador do espaço', iniciais: 'RD', cor: '#6a3535' },
    { email: 'bruna.costa@empresa.example', nome: 'Bruna · Tecnologia', papel: 'Atendente do espaço', iniciais: 'BC', cor: '#3c5a49' }
  ];

  // ---------------------------------------------------------------- estado

  function paletaFechada() { return { aberto: false, q: '', idx: 0, busca: null }; }
  function loginInicial() {
    return { etapa: 'email', email: '', codigo: '', mascara: '', erro: null, enviando: false, aviso: null };
  }

  var state = {
    fase: 'iniciando',
    app: null,
    me: null,
    contadores: null,
    rota: { nome: 'inicio', params: {} },
    navegacao: 0,
    dados: null,
    carregando: false,
    erro: null,
    carregadoEm: 0,
    filtro: '',
    sidebar: true,
    tema: 'dark',
    menu: null,
    notificacoes: null,
    pal: paletaFechada(),
    login: loginInicial()
  };

  var views = {};
  var assinantes = [];
  var ouvintesSessao = [];

  // ---------------------------------------------------------------- utilidades

  function $(id) { return document.getElementById(id); }
  function vazio(v) { return v === undefined || v === null || v === ''; }
  function json(v) { try { return JSON.stringify(v); } catch (e) { return String(Math.random()); } }
  function lerArmazenado(chave) { try { return window.localStorage.getItem(chave); } catch (e) { return null; } }
  function guardarArmazenado(chave, valor) { try { window.localStorage.setItem(chave, valor); } catch (e) { /* sem armazenamento */ } }
  function relatar(e) { try { console.error(e); } catch (x) { /* nada */ } }
  function promessa(v) { return !!v && typeof v.then === 'function'; }
  function erroDe(e) { return e instanceof Api.Erro ? e : new Api.Erro(e && e.status, e && e.code, e && e.message); }

  // ---------------------------------------------------------------- papéis e menu

  function ehEquipe(p) { return !!p && EQUIPE.indexOf(p.papel) >= 0; }
  function ehGestor(p) { return !!p && Array.isArray(p.gestorDe) && p.gestorDe.length > 0; }
  function papel() { return state.me && state.me.papel != null ? state.me.papel : null; }

  function menuPara(p, c) {
    if (!p) return ['inicio'];
    var m = ['inicio', 'novo'];
    var equipe = ehEquipe(p), gestor = ehGestor(p);
    if (!equipe) m.push('meus');
    if (!equipe && (c ? c.setor !== null && c.setor !== undefined : gestor)) m.push('setor');
    if (gestor || p.papel === 'admin' || (c && typeof c.aprovacoes === 'number' && c.aprovacoes > 0)) m.push('aprovacoes');
    if (equipe) m.push('fila', 'painel');
    if (p.papel === 'admin') m.push('config');
    return m;
  }
  function menuAtual() { return menuPara(state.me, state.contadores); }

  function subtitulo(p) {
    if (!p) return '';
    var espaco = p.espacoAtual && p.espacoAtual.nome ? p.espacoAtual.nome : 'Marlune';
    if (ehEquipe(p)) return espaco + ' · atende';
    var setor = p.pessoa && p.pessoa.setorNome ? p.pessoa.setorNome : espaco;
    return setor + (ehGestor(p) ? ' · gestor' : ' · pede');
  }

  // ---------------------------------------------------------------- rotas

  function decodificar(t) { return decodeURIComponent(t); }

  function lerHash(hash) {
    var s = String(hash == null ? '' : hash);
    if (s.charAt(0) === '#') s = s.slice(1);
    if (s.charAt(0) === '/') s = s.slice(1);
    var i = s.indexOf('?');
    var caminho = i < 0 ? s : s.slice(0, i);
    var query = i < 0 ? '' : s.slice(i + 1);
    var params = {};
    query.split('&').forEach(function (peca) {
      if (!peca) return;
      var j = peca.indexOf('=');
      var nome = j < 0 ? peca : peca.slice(0, j);
      var valor = j < 0 ? '' : peca.slice(j + 1);
      try { params[decodificar(nome)] = decodificar(valor.replace(/\+/g, ' ')); } catch (e) { /* peça inválida */ }
    });
    var pecas = caminho.split('/').filter(Boolean).map(function (p) {
      try { return decodificar(p); } catch (e) { return p; }
    });
    var nome = pecas[0] || 'inicio';
    // #/p/1043 e #/pedido?numero=1043 levam ao mesmo pedido; número ausente ou inválido, ao Início.
    if (nome === 'p' || nome === 'pedido') {
      var numero = String((nome === 'p' ? pecas[1] : params.numero) || '').toUpperCase();
      if (/^\d+$/.test(numero)) numero = 'PED-' + numero;
      if (!/^PED-\d{1,9}$/.test(numero)) return { nome: 'inicio', params: {} };
      params.numero = numero;
      return { nome: 'pedido', params: params };
    }
    if (nome === 'avisos') return { nome: 'avisos', params: {} };
    if (ROTAS.indexOf(nome) < 0) return { nome: 'inicio', params: {} };
    if (nome === 'config' && pecas[1]) params.secao = pecas[1];
    return { nome: nome, params: params };
  }

  function montarHash(nome, params) {
    var p = {};
    Object.keys(params || {}).forEach(function (k) { p[k] = params[k]; });
    var base;
    if (nome === 'pedido') {
      base = '#/p/' + encodeURIComponent(vazio(p.numero) ? '' : String(p.numero));
      delete p.numero;
    } else if (nome === 'config' && !vazio(p.secao)) {
      base = '#/config/' + encodeURIComponent(String(p.secao));
      delete p.secao;
    } else {
      base = '#/' + (ROTAS.indexOf(nome) >= 0 ? nome : 'inicio');
    }
    var pares = Object.keys(p).filter(function (k) { return !vazio(p[k]); }).sort()
      .map(function (k) { return encodeURIComponent(k) + '=' + encodeURIComponent(String(p[k])); });
    return pares.length ? base + '?' + pares.join('&') : base;
  }

  function substituirHistorico(hash) {
    try { window.history.replaceState(window.history.state, '', hash); } catch (e) { /* ignorado */ }
  }

  function ir(nome, params, opcoes) {
    if (nome === 'novo') { abrirNovo(params || {}); return; }
    var hash = montarHash(nome, params);
    if (opcoes && opcoes.substituir) { substituirHistorico(hash); navegar(); return; }
    if (hash === window.location.hash) { navegar(); return; }
    window.location.hash = hash;
  }

  function irParams(patch) {
    var p = {};
    var atuais = state.rota.params || {};
    Object.keys(atuais).forEach(function (k) { p[k] = atuais[k]; });
    Object.keys(patch || {}).forEach(function (k) { p[k] = patch[k]; });
    Object.keys(p).forEach(function (k) { if (vazio(p[k])) delete p[k]; });
    ir(state.rota.nome, p, { substituir: true });
  }

  function voltar() {
    if (window.history.length > 1) window.history.back();
    else ir('inicio');
  }

  function navegar() {
    if (state.fase !== 'app') return;
    var rota = lerHash(window.location.hash);
    var abrirForm = null;
    // #/avisos vem do clique num resumo da área de notificações: o sino abre
    // sobre a tela em que a pessoa estava, e o endereço volta a ser o dela.
    var abrirSino = rota.nome === 'avisos';
    if (abrirSino) {
      var atual = state.rota && state.rota.nome && state.rota.nome !== 'avisos' ? state.rota : null;
      substituirHistorico(atual ? montarHash(atual.nome, atual.params) : '#/inicio');
      if (atual) {
        if (state.menu !== 'sino') abrirMenu('sino');
        return;
      }
      rota = { nome: 'inicio', params: {} };
    }
    if (rota.nome === 'novo') {
      abrirForm = rota.params;
      rota = { nome: 'inicio', params: {} };
      substituirHistorico('#/inicio');
    }
    UI.fecharCamada();
    state.menu = null;
    state.notificacoes = null;
    state.rota = rota;
    state.navegacao++;
    state.filtro = '';
    var filtro = $('filterInput');
    if (filtro) filtro.value = '';
    // Volta ao topo antes de escrever a tela nova: com o leiaute ainda limpo,
    // mexer na rolagem não obriga o navegador a medir a tela inteira de novo.
    var view = $('view');
    if (view && view.scrollTop !== 0) view.scrollTop = 0;
    carregarTela({ navegacao: true });
    if (abrirForm) abrirNovo(abrirForm);
    if (abrirSino) abrirMenu('sino');
  }

  // ---------------------------------------------------------------- telas

  var provisorias = {};
  function telaProvisoria(nome) {
    if (!provisorias[nome]) {
      var m = MENU_POR_CHAVE[nome];
      var titulo = m ? m.l : 'Pedido';
      var icone = m ? m.ic : 'ph-file-text';
      provisorias[nome] = {
        titulo: titulo,
        icone: icone,
        provisoria: true,
        render: function () {
          return '<div class="tela-provisoria">' +
            '<i class="ph ph-hammer" aria-hidden="true"></i>' +
            '<h2>' + esc(titulo) + '</h2>' +
            '<p>Esta tela ainda não foi portada para o aplicativo.</p>' +
            '<button type="button" class="btn" data-go="inicio"><i class="ph ph-house" aria-hidden="true"></i>Ir para o início</button>' +
            '</div>';
        }
      };
    }
    return provisorias[nome];
  }
  function telaDe(nome) { return views[nome] || telaProvisoria(nome); }
  function telaAtual() { return telaDe(state.rota.nome); }

  function tituloDe(tela, rota) {
    if (tela.titulo) return tela.titulo;
    var m = MENU_POR_CHAVE[rota.nome];
    if (m) return m.l;
    if (rota.nome === 'pedido') return rota.params && rota.params.numero || '';
    return '';
  }
  function iconeDe(tela, rota) {
    var m = MENU_POR_CHAVE[rota.nome];
    return UI.icone(tela.icone || (m && m.ic), 'ph-house');
  }
  function paginaDe(tela, nome) {
    if (tela.pagina) return tela.pagina;
    if (nome === 'inicio') return 'dashboard';
    if (nome === 'pedido') return 'task';
    return nome;
  }

  function contexto(el, evento, params) {
    return {
      el: el || null,
      id: el && el.getAttribute ? (el.getAttribute('data-id') == null ? undefined : el.getAttribute('data-id')) : undefined,
      dados: state.dados,
      params: params || state.rota.params,
      state: state,
      evento: evento || null,
      me: state.me,
      ir: ir,
      recarregar: function () { return recarregar({ forcar: true }); },
      render: render
    };
  }

  // ---------------------------------------------------------------- estado e desenho

  function setState(patch, opcoes) {
    patch = patch || {};
    opcoes = opcoes || {};
    var chaves = Object.keys(patch);
    chaves.forEach(function (k) { state[k] = patch[k]; });
    if (opcoes.render !== false) {
      if (chaves.length && chaves.every(function (k) { return SO_SHELL.indexOf(k) >= 0; })) desenhar({ soCromo: true });
      else if (chaves.length && chaves.every(function (k) { return k === 'login'; })) desenharLogin();
      else desenhar({ soSeMudou: !!opcoes.soSeMudou });
    }
    assinantes.slice().forEach(function (fn) {
      try { fn(state, patch); } catch (e) { relatar(e); }
    });
  }

  function subscribe(fn) {
    assinantes.push(fn);
    return function () {
      var i = assinantes.indexOf(fn);
      if (i >= 0) assinantes.splice(i, 1);
    };
  }

  function render() { desenhar({}); }

  function desenhar(opcoes) {
    opcoes = opcoes || {};
    desenharLogin();
    if (state.fase !== 'app') return;
    desenharCromo();
    if (!opcoes.soCromo) desenharView(!!opcoes.soSeMudou);
  }

  // Chave para achar de novo o elemento com foco depois de reescrever uma região.
  // Na vista só vale o id: linhas de lista repetem as mesmas ações.
  function chaveFoco(el, soId) {
    if (el.id) return '#' + CSS.escape(el.id);
    if (soId) return null;
    var attrs = ['data-go', 'data-persona', 'data-notif', 'data-act', 'data-open', 'data-aba'];
    for (var i = 0; i < attrs.length; i++) {
      var v = el.getAttribute(attrs[i]);
      if (v != null) return '[' + attrs[i] + '="' + CSS.escape(v) + '"]';
    }
    if (el.hasAttribute('data-sair')) return '[data-sair]';
    return null;
  }

  // Escreve HTML numa região guardando foco e seleção (quem digita continua digitando).
  function escrever(regiao, html, soId) {
    var ativo = document.activeElement;
    var seletor = null, selecao = null;
    if (ativo && ativo !== regiao && regiao.contains(ativo)) {
      seletor = chaveFoco(ativo, soId);
      try {
        if (typeof ativo.selectionStart === 'number') selecao = [ativo.selectionStart, ativo.selectionEnd, ativo.selectionDirection];
      } catch (e) { /* campo sem seleção */ }
    }
    regiao.innerHTML = html;
    if (!seletor) return;
    var novo = regiao.querySelector(seletor);
    if (!novo) return;
    try { novo.focus({ preventScroll: true }); } catch (e) { /* nada */ }
    if (selecao) {
      try { novo.setSelectionRange(selecao[0], selecao[1], selecao[2] || 'none'); } catch (e) { /* nada */ }
    }
  }

  var ultimoHtmlRegiao = new WeakMap();
  function escreverSeMudou(regiao, html) {
    if (!regiao) return;
    if (ultimoHtmlRegiao.get(regiao) === html) return;
    ultimoHtmlRegiao.set(regiao, html);
    escrever(regiao, html);
  }

  var ultimoHtmlView = null;

  function htmlDaView(tela) {
    if (state.erro && state.dados == null) return UI.erroTela(state.erro);
    if (state.dados == null && (state.carregando || typeof tela.carregar === 'function')) {
      var esq = null;
      if (typeof tela.esqueleto === 'function') {
        try { esq = tela.esqueleto(state.rota.params, state); } catch (e) { relatar(e); esq = null; }
      }
      return typeof esq === 'string' ? esq : UI.esqueleto();
    }
    try {
      var h = tela.render(state.dados, state, state.rota.params);
      return h == null ? '' : String(h);
    } catch (e) {
      relatar(e);
      return UI.erroTela(new Api.Erro(0, 'RENDER', 'Esta tela teve um problema para aparecer.'));
    }
  }

  function desenharView(soSeMudou) {
    var view = $('view');
    if (!view) return;
    var tela = telaAtual();
    view.setAttribute('data-vd-projects', tela.projetos ? 'true' : 'false');
    var html = htmlDaView(tela);
    if (soSeMudou && html === ultimoHtmlView) return;
    escrever(view, html, true);
    ultimoHtmlView = html;
    if (typeof tela.montar === 'function' && state.dados != null) {
      try { tela.montar(view, state.dados, state); } catch (e) { relatar(e); }
    }
  }

  function depoisDeDesenhar(tela, dados, params) {
    completar(tela, dados, params).then(function () {
      if (state.fase === 'app' && state.dados === dados && telaAtual() === tela) desenharView(true);
    });
  }

  // ---------------------------------------------------------------- camada de entrada

  function logoEspera() {
    return '<div class="login-espera"><span class="login-logo" role="img" aria-label="Marlune">' +
      '<i class="ph ph-planet" aria-hidden="true"></i></span></div>';
  }

  // A primeira vez que cada fase aparece fica marcada: a medição de partida lê essas marcas.
  var fasesMarcadas = {};
  function marcarFase(fase) {
    if (fasesMarcadas[fase] || !window.performance || typeof performance.mark !== 'function') return;
    fasesMarcadas[fase] = true;
    performance.mark('marlune:' + fase);
  }

  function desenharLogin() {
    marcarFase(state.fase);
    var camada = $('login');
    var app = $('app');
    if (app) {
      if (state.fase === 'app') app.removeAttribute('inert');
      else app.setAttribute('inert', '');
    }
    if (!camada) return;
    if (state.fase === 'app') {
      camada.hidden = true;
      camada.removeAttribute('aria-busy');
      if (camada.innerHTML !== '') camada.innerHTML = '';
      camada.setAttribute('data-fase', 'app');
      return;
    }
    camada.hidden = false;
    camada.setAttribute('data-fase', state.fase);
    if (state.fase === 'iniciando') {
      camada.setAttribute('aria-busy', 'true');
      escrever(camada, logoEspera());
      return;
    }
    camada.removeAttribute('aria-busy');
    if (state.fase === 'erro') {
      escrever(camada, '<div class="login-caixa login-caixa-erro">' + UI.erroTela(state.erro || new Api.Erro(0)) + '</div>');
      return;
    }
    var tela = views.login;
    if (!tela) { escrever(camada, logoEspera()); return; }
    var html;
    try { html = tela.render(null, state); } catch (e) {
      relatar(e);
      html = UI.erroTela(new Api.Erro(0, 'RENDER', 'Esta tela teve um problema para aparecer.'));
    }
    escrever(camada, html, true);
    if (typeof tela.montar === 'function') {
      try { tela.montar(camada, null, state); } catch (e) { relatar(e); }
    }
  }

  // ---------------------------------------------------------------- cache de telas

  var telas = new Map();
  var buscas = new Map();
  var leituras = new Map();
  var lendo = new Map();
  var epoca = 0;
  var epocaRef = 0;
  var sessaoCache = 0;
  var seqCarga = 0;
  var contadoresEm = 0;
  var complementos = new WeakMap();
  var timerPreCarga = null;
  var timerPassar = null;
  var passarId = null;

  function chaveTela(nome, params) {
    var tela = views[nome];
    if (!tela || tela.cache === false || typeof tela.carregar !== 'function') return null;
    var pid = state.me && state.me.pessoa && state.me.pessoa.id != null ? String(state.me.pessoa.id) : '';
    if (typeof tela.chaveCache === 'function') {
      var k;
      try { k = tela.chaveCache(params || {}); } catch (e) { relatar(e); return null; }
      return pid + '|' + nome + '?' + k;
    }
    return pid + '|' + montarHash(nome, params || {});
  }

  function guardarEm(mapa, chave, entrada, max) {
    mapa.delete(chave);
    mapa.set(chave, entrada);
    while (mapa.size > max) mapa.delete(mapa.keys().next().value);
  }

  function buscarTela(tela, chave, params) {
    var voo = chave ? buscas.get(chave) : null;
    if (voo && voo.epoca === epoca && voo.sessao === sessaoCache) return voo.promessa;
    var ep = epoca, ses = sessaoCache;
    var p = Promise.resolve().then(function () {
      return tela.carregar(params, contexto(null, null, params));
    }).then(function (d) {
      var dados = d === undefined ? null : d;
      if (chave && ses === sessaoCache) {
        guardarEm(telas, chave, { dados: dados, em: ep === epoca ? Date.now() : 0 }, TELAS_MAX);
      }
      return dados;
    });
    if (chave) {
      var reg = { promessa: p, epoca: ep, sessao: ses };
      buscas.set(chave, reg);
      var limpar = function () { if (buscas.get(chave) === reg) buscas.delete(chave); };
      p.then(limpar, limpar);
    }
    return p;
  }

  function carregarTela(opcoes) {
    opcoes = opcoes || {};
    var tela = telaAtual();
    var params = state.rota.params;
    var seq = ++seqCarga;
    if (typeof tela.carregar !== 'function') {
      if (opcoes.silenciosa && state.dados != null) return Promise.resolve();
      state.carregadoEm = Date.now();
      setState({ dados: {}, carregando: false, erro: null });
      return Promise.resolve();
    }
    var chave = chaveTela(state.rota.nome, params);
    var silenciosa = !!opcoes.silenciosa;
    if (!silenciosa) {
      var ent = opcoes.navegacao && chave ? telas.get(chave) : null;
      if (ent) {
        state.carregadoEm = ent.em;
        setState({ dados: ent.dados, carregando: false, erro: null });
        depoisDeDesenhar(tela, ent.dados, params);
        if (Date.now() - ent.em < FRESCO_MS) return Promise.resolve();
        silenciosa = true;
      } else {
        setState({ dados: null, carregando: true, erro: null });
      }
    }
    return buscarTela(tela, chave, params).then(function (dados) {
      if (seq !== seqCarga) return;
      if (silenciosa && state.dados != null) {
        return completar(tela, dados, params).then(function () {
          if (seq === seqCarga) trocarDados(dados, !!opcoes.reescrever, chave);
        });
      }
      state.carregadoEm = Date.now();
      setState({ dados: dados, carregando: false, erro: null });
      depoisDeDesenhar(tela, dados, params);
    }, function (erro) {
      if (seq !== seqCarga) return;
      if (erro && erro.status === 401) return;
      if (silenciosa && state.dados != null) return;
      if (!(erro && typeof erro === 'object' && 'status' in erro)) relatar(erro);
      setState({ erro: erro instanceof Api.Erro ? erro : erroDe(erro), dados: null, carregando: false });
    });
  }

  function trocarDados(dados, reescrever, chave) {
    state.carregadoEm = Date.now();
    var novo = dados;
    if (state.dados != null && json(state.dados) === json(dados)) {
      novo = state.dados;
      var ent = chave ? telas.get(chave) : null;
      if (ent && ent.dados === dados) ent.dados = novo;
    }
    if (novo === state.dados && !reescrever) {
      if (state.fase === 'app') desenharView(true);
      return;
    }
    if (reescrever) setState({ dados: novo, carregando: false, erro: null });
    else setState({ dados: novo, carregando: false, erro: null }, { soSeMudou: true });
  }

  function completar(tela, dados, params) {
    if (dados == null || typeof dados !== 'object' || !tela || typeof tela.complementar !== 'function') {
      return Promise.resolve();
    }
    var k = json(params || {});
    var mapa = complementos.get(dados);
    if (!mapa) { mapa = new Map(); complementos.set(dados, mapa); }
    if (mapa.has(k)) return mapa.get(k);
    var r;
    try { r = tela.complementar(dados, params); } catch (e) { relatar(e); return Promise.resolve(); }
    if (!promessa(r)) return Promise.resolve();
    var p = Promise.resolve(r).then(function () {}, function () {}).then(function () { mapa.delete(k); });
    mapa.set(k, p);
    return p;
  }

  function ler(caminho, query, opcoes) {
    opcoes = opcoes || {};
    var url = Api.comQuery(caminho, query);
    var limite = typeof opcoes.fresco === 'number' ? opcoes.fresco : FRESCO_MS;
    var valida = function (e) { return !!e && (opcoes.ref ? e.epocaRef === epocaRef : e.epoca === epoca); };
    var ent = leituras.get(url);
    if (valida(ent) && Date.now() - ent.em < limite) return Promise.resolve(ent.dados);
    var voo = lendo.get(url);
    if (!valida(voo)) {
      var ep = epoca, epr = epocaRef, ses = sessaoCache;
      var p = Api.get(url).then(function (d) {
        if (ses === sessaoCache) {
          guardarEm(leituras, url, { dados: d, em: Date.now(), epoca: ep, epocaRef: epr }, LEITURAS_MAX);
        }
        return d;
      });
      voo = { promessa: p, epoca: ep, epocaRef: epr };
      lendo.set(url, voo);
      var reg = voo;
      var limpar = function () { if (lendo.get(url) === reg) lendo.delete(url); };
      p.then(limpar, limpar);
    }
    if (opcoes.velho && valida(ent)) {
      voo.promessa.catch(function () {});
      return Promise.resolve(ent.dados);
    }
    return voo.promessa;
  }

  function invalidar(dado) {
    var caminho = String(dado && dado.caminho || '').split('?')[0];
    var metodo = String(dado && dado.metodo || '').toUpperCase();
    if (metodo === 'POST' && caminho === '/api/ia/classificar') return;
    if (caminho.indexOf('/api/notificacoes/') === 0) return;
    epoca++;
    if (caminho.indexOf('/api/admin/') === 0) epocaRef++;
    var m = /^\/api\/pedidos\/(PED-\d+)(\/|$)/.exec(caminho);
    var fim = m ? '|#/p/' + m[1] : null;
    telas.forEach(function (ent, k) {
      if (fim && (k.slice(-fim.length) === fim || k.indexOf(fim + '?') >= 0)) telas.delete(k);
      else ent.em = 0;
    });
  }

  function esquecerCache() {
    telas.clear();
    leituras.clear();
    buscas.clear();
    lendo.clear();
    sessaoCache++;
    epoca++;
    epocaRef++;
    ultimoHtmlView = null;
    contadoresEm = 0;
    clearTimeout(timerPreCarga);
    timerPreCarga = null;
    clearTimeout(timerPassar);
    timerPassar = null;
    passarId = null;
  }

  // ---- contadores do menu

  function carregarContadores() {
    var ses = sessaoCache;
    return Api.get('/api/nav/contadores').then(function (c) {
      if (ses !== sessaoCache || state.fase !== 'app') return;
      contadoresEm = Date.now();
      aplicarContadores(c);
    }, function () { /* os selos ficam como estavam */ });
  }

  function aplicarContadores(c) {
    if (json(c) === json(state.contadores)) return;
    setState({ contadores: c });
    if (state.fase === 'app' && state.dados != null && telaAtual().usaContadores) desenharView(true);
  }

  // ---- pré-carga

  function agendarPreCarga() {
    clearTimeout(timerPreCarga);
    timerPreCarga = setTimeout(preCarregarMenu, PRE_CARGA_MS);
  }

  function preCarregarMenu() {
    timerPreCarga = null;
    if (state.fase !== 'app') return;
    if (state.carregando) { agendarPreCarga(); return; }
    menuAtual().forEach(function (k) {
      if (k !== state.rota.nome) preCarregar(k, {});
    });
    var novo = views.novo;
    if (novo && typeof novo.preCarregar === 'function') {
      try {
        var r = novo.preCarregar();
        if (promessa(r)) r.then(null, function () {});
      } catch (e) { relatar(e); }
    }
  }

  function preCarregar(nome, params) {
    params = params || {};
    var tela = views[nome];
    if (!tela || tela.preCarga === false || state.fase !== 'app') return null;
    var chave = chaveTela(nome, params);
    if (!chave) return null;
    var ent = telas.get(chave);
    if (ent && Date.now() - ent.em < FRESCO_MS) return null;
    return buscarTela(tela, chave, params).then(function (d) {
      return completar(tela, d, params);
    }).then(null, function () {});
  }

  // Parâmetros de um link data-go: aba, caminho e responsável da rota de destino.
  function paramsDeIr(alvo) {
    var p = {};
    if (alvo.getAttribute('data-aba')) p.aba = alvo.getAttribute('data-aba');
    if (alvo.getAttribute('data-cam')) p.caminho = alvo.getAttribute('data-cam');
    if (alvo.getAttribute('data-responsavel')) p.responsavel = alvo.getAttribute('data-responsavel');
    return p;
  }

  function aoPassar(ev) {
    var alvo = ev.target && ev.target.closest ? ev.target.closest('[data-open],[data-go],[data-aba]') : null;
    var ident = null;
    if (alvo) {
      if (alvo.hasAttribute('data-open')) ident = 'p:' + alvo.getAttribute('data-open');
      else if (alvo.hasAttribute('data-go')) ident = 'g:' + montarHash(alvo.getAttribute('data-go'), paramsDeIr(alvo));
      else ident = 'a:' + alvo.getAttribute('data-aba');
    }
    if (ident === passarId) return;
    passarId = ident;
    clearTimeout(timerPassar);
    timerPassar = null;
    if (!alvo || state.fase !== 'app') return;
    timerPassar = setTimeout(function () {
      timerPassar = null;
      if (alvo.hasAttribute('data-open')) {
        var r = lerHash('#/p/' + alvo.getAttribute('data-open'));
        if (r.nome === 'pedido') preCarregar('pedido', { numero: r.params.numero });
      } else if (alvo.hasAttribute('data-go')) {
        preCarregar(alvo.getAttribute('data-go'), paramsDeIr(alvo));
      } else {
        var atuais = {};
        Object.keys(state.rota.params).forEach(function (k) { atuais[k] = state.rota.params[k]; });
        atuais.aba = alvo.getAttribute('data-aba');
        preCarregar(state.rota.nome, atuais);
      }
    }, PASSAR_MS);
  }

  // ---- recarga em segundo plano

  function campoDeDigitar(el) {
    return !!el && /^(INPUT|TEXTAREA|SELECT)$/.test(el.tagName);
  }

  function podeRecarregar() {
    if (state.fase !== 'app' || document.hidden) return false;
    if (!document.hasFocus()) return false;
    if (UI.camadaAberta() || state.pal.aberto || state.menu) return false;
    var ativo = document.activeElement;
    var view = $('view');
    if (campoDeDigitar(ativo) && view && view.contains(ativo)) return false;
    if (telaAtual().recarregar === false) return false;
    return true;
  }

  function recarregar(opcoes) {
    opcoes = opcoes || {};
    if (state.fase !== 'app') return Promise.resolve(false);
    if (!opcoes.forcar && !podeRecarregar()) return Promise.resolve(false);
    var minimo = opcoes.forcar ? 0 : (opcoes.minimo || 0);
    var agora = Date.now();
    var feitos = [];
    if (agora - contadoresEm >= minimo) feitos.push(carregarContadores());
    if (agora - state.carregadoEm >= minimo) {
      feitos.push(carregarTela({ silenciosa: true, reescrever: !!opcoes.forcar }));
    }
    return Promise.all(feitos).then(function () { return true; });
  }

  // ---------------------------------------------------------------- ações

  function executar(nome, el, evento) {
    var tela = state.fase === 'login' ? views.login : telaAtual();
    var fn = tela && tela.acoes && typeof tela.acoes[nome] === 'function' ? tela.acoes[nome] : acoes[nome];
    if (typeof fn !== 'function') {
      console.warn('[marlune] ação sem dono:', nome);
      return undefined;
    }
    var r;
    try {
      r = fn(contexto(el, evento));
    } catch (e) {
      if (!(e && e.status === 401)) UI.toastErro(e);
      relatar(e);
      return undefined;
    }
    if (promessa(r)) {
      r.then(null, function (e) { if (!(e && e.status === 401)) UI.toastErro(e); });
    }
    return r;
  }

  function rodar(p, opcoes) {
    opcoes = opcoes || {};
    return Promise.resolve(typeof p === 'function' ? p() : p).then(function (r) {
      var texto = typeof opcoes.toast === 'function' ? opcoes.toast(r) : opcoes.toast;
      if (texto) UI.toast(texto, opcoes.icone, opcoes.numero);
      if (opcoes.recarregar !== false) recarregar({ forcar: true });
      return r;
    });
  }

  function abrirNovo(params) {
    var novo = views.novo;
    if (novo && typeof novo.abrir === 'function') {
      return novo.abrir(params || {}, contexto(null, null));
    }
    UI.toast('O formulário de novo pedido chega na próxima etapa.', 'ph-info');
    return undefined;
  }

  var acoes = {
    novo: function (ctx) {
      var tipo = ctx.el && ctx.el.getAttribute('data-tipo');
      return abrirNovo(tipo ? { tipo: tipo } : {});
    },
    'abrir-vandro': function () {
      var base = state.app && state.app.vandro;
      if (!base) return undefined;
      return Api.abrirLink(String(base).replace(/\/+$/, '') + '/');
    },
    sair: function () { return sair(); }
  };


  // ---------------------------------------------------------------- cromo

  function contagemMenu(k) {
    var c = state.contadores;
    if (!c) return null;
    var campo = { meus: 'meus', setor: 'setor', aprovacoes: 'aprovacoes', fila: 'fila' }[k];
    return campo && typeof c[campo] === 'number' ? c[campo] : null;
  }

  function iniciaisDe(p) {
    if (!p) return '';
    if (p.iniciais) return String(p.iniciais);
    var primeiro = String(p.nome || '').trim().split(/\s+/)[0] || '';
    return primeiro.slice(0, 2).toUpperCase();
  }

  function htmlNav() {
    var atual = state.rota.nome;
    return menuAtual().map(function (k) {
      var m = MENU_POR_CHAVE[k];
      var n = contagemMenu(k);
      var selo = typeof n === 'number' && n > 0;
      // O nome acessível leva o número do selo: o que se vê está no que se ouve.
      return '<button type="button" class="nav-item" data-go="' + k + '" title="' + esc(m.l) + '" aria-label="' + esc(selo ? m.l + ' ' + n : m.l) + '"' +
        (atual === k ? ' aria-current="page"' : '') +
        (k === 'novo' || k === 'config' ? ' data-estreito="oculto"' : '') + '>' +
        '<i class="ph ' + m.ic + '" aria-hidden="true"></i>' +
        '<span class="nav-rotulo">' + esc(m.l) + '</span>' +
        (selo ? ' <span class="nav-badge" aria-hidden="true">' + esc(n) + '</span>' : '') +
        '</button>';
    }).join('');
  }

  function htmlTopo(tela) {
    var rota = state.rota;
    if (typeof tela.topo === 'function') {
      try { return tela.topo(state.dados, state) || ''; } catch (e) { relatar(e); return ''; }
    }
    if (rota.nome === 'pedido') {
      var equipe = ehEquipe(state.me);
      return '<button type="button" class="icon-btn" data-back title="Voltar" aria-label="Voltar"><i class="ph ph-arrow-left" aria-hidden="true"></i></button>' +
        '<nav class="migalhas" aria-label="Migalhas de pão"><ol>' +
        '<li><a href="#/inicio" data-go="inicio">Início</a></li>' +
        (equipe ? '<li><a href="#/fila" data-go="fila">Console da fila</a></li>'
          : '<li><a href="#/meus" data-go="meus">Meus pedidos</a></li>') +
        '<li><span aria-current="page">' + esc(rota.params.numero || '') + '</span></li>' +
        '</ol></nav>';
    }
    var cont = null;
    if (typeof tela.contagem === 'function' && state.dados != null) {
      try { cont = tela.contagem(state.dados, state); } catch (e) { relatar(e); cont = null; }
    }
    return '<i class="ph ' + iconeDe(tela, rota) + ' top-icone" aria-hidden="true"></i>' +
      '<h1 class="top-titulo">' + esc(tituloDe(tela, rota)) + '</h1>' +
      (vazio(cont) ? '' : '<span class="top-contagem">' + esc(cont) + '</span>');
  }

  function htmlConta() {
    var me = state.me || {};
    var p = me.pessoa || {};
    var linha = [p.email, me.papelRotulo].filter(function (x) { return !vazio(x); }).join(' · ');
    var h = '<div class="conta-pessoa">' + UI.avatar(p, 28) +
      '<div class="conta-texto"><strong>' + esc(p.nome || '') + '</strong><span>' + esc(linha) + '</span></div></div>' +
      '<div class="conta-itens" role="menu" aria-label="Conta">';
    if (state.app && state.app.debug) {
      var meu = String(p.email || '').toLowerCase();
      h += '<div class="conta-grupo" role="group" aria-label="Ver como"><div class="conta-rotulo" aria-hidden="true">Ver como</div>' +
        PERSONAS_DEV.map(function (pe) {
          var atual = pe.email === meu;
          return '<button type="button" class="menu-item conta-persona" role="menuitem" data-persona="' + esc(pe.email) + '"' +
            (atual ? ' aria-current="true" data-atual="true"' : '') + '>' +
            UI.avatar(pe, 22) +
            '<span class="conta-persona-texto"><span>' + esc(pe.nome) + '</span><small' +
            (atual ? ' style="color:var(--text-secondary)"' : '') + '>' + esc(pe.papel) + '</small></span>' +
            (atual ? '<i class="ph ph-check" aria-hidden="true"></i>' : '') + '</button>';
        }).join('') + '</div>';
    }
    if (window.MarluneEspaco && typeof window.MarluneEspaco.itemMenu === 'function') {
      try { h += window.MarluneEspaco.itemMenu(); } catch (e) { relatar(e); }
    }
    h += '<div class="menu-sep" role="separator"></div>' +
      '<button type="button" class="menu-item conta-sair" role="menuitem" data-sair><i class="ph ph-sign-out" aria-hidden="true"></i>Sair</button>' +
      '</div>';
    return h;
  }

  function htmlNotificacoes() {
    var n = state.notificacoes;
    var equipe = ehEquipe(state.me);
    var lista;
    if (!n) {
      lista = '<div class="notif-espera" aria-busy="true" aria-label="Carregando"><i class="ph ph-circle-notch girando" aria-hidden="true"></i></div>';
    } else if (!Array.isArray(n.itens) || !n.itens.length) {
      lista = '<p class="notif-vazio">Nenhuma notificação por enquanto.</p>';
    } else {
      lista = n.itens.map(function (it) {
        var email = !equipe && Array.isArray(it.canais) && it.canais.indexOf('email') >= 0;
        return '<button type="button" class="notif-item" data-notif="' + esc(it.id) + '"' +
          (it.numero ? ' data-numero="' + esc(it.numero) + '"' : '') + '>' +
          '<span class="notif-ic"><i class="ph ' + UI.icone(it.icone, 'ph-bell') + '" aria-hidden="true"></i></span>' +
          '<span class="notif-corpo"><span class="notif-texto">' + esc(it.texto) + '</span>' +
          '<span class="notif-quando">' + esc(UI.haQuanto(it.criadoEm)) + (email ? ' · também por e-mail' : '') + '</span></span>' +
          (it.lida ? '' : '<span class="notif-ponto"><span class="sr-only">Não lida</span></span>') +
          '</button>';
      }).join('');
    }
    return '<div class="notif-cab"><strong>Notificações</strong>' +
      '<button type="button" class="btn-texto" data-bell-read><i class="ph ph-checks" aria-hidden="true"></i>Marcar lidas</button></div>' +
      '<div class="notif-lista">' + lista + '</div>';
  }

  function desenharMenus() {
    var ws = $('wsMenu'), pop = $('bellPop');
    var menu = state.menu;
    if (ws) {
      if (menu === 'ws') {
        escreverSeMudou(ws, '<button type="button" class="menu-fundo" data-ws-close tabindex="-1" aria-label="Fechar"></button>' +
          '<div class="menu-conta">' + htmlConta() + '</div>');
        ws.hidden = false;
      } else {
        ws.hidden = true;
        escreverSeMudou(ws, '');
      }
    }
    if (pop) {
      if (menu === 'sino' || menu === 'perfil') {
        var sino = menu === 'sino';
        pop.setAttribute('data-kind', sino ? 'bell' : 'persona');
        escreverSeMudou(pop, '<button type="button" class="menu-fundo" data-bell-close tabindex="-1" aria-label="Fechar"></button>' +
          (sino ? '<div class="pop-sino" role="dialog" aria-label="Notificações">' + htmlNotificacoes() + '</div>'
            : '<div class="menu-conta menu-perfil">' + htmlConta() + '</div>'));
        pop.hidden = false;
      } else {
        pop.hidden = true;
        pop.removeAttribute('data-kind');
        escreverSeMudou(pop, '');
      }
    }
    var gatilhos = { wsTrigger: 'ws', bellBtn: 'sino', avatarBtn: 'perfil' };
    Object.keys(gatilhos).forEach(function (id) {
      var b = $(id);
      if (b) b.setAttribute('aria-expanded', menu === gatilhos[id] ? 'true' : 'false');
    });
  }

  function desenharCromo() {
    var tela = telaAtual();
    var rota = state.rota;
    var me = state.me;
    var pessoa = me && me.pessoa || null;

    escreverSeMudou($('nav'), htmlNav());
    var sub = $('wsSub');
    if (sub) sub.textContent = subtitulo(me);

    var av = $('avatarBtn');
    if (av) {
      av.style.background = UI.cor(pessoa && pessoa.cor, '#5f5f5f');
      var nomeAv = pessoa && pessoa.nome ? String(pessoa.nome) : 'Perfil';
      var iniAv = iniciaisDe(pessoa);
      av.title = nomeAv;
      av.setAttribute('aria-label', iniAv ? nomeAv + ' ' + iniAv : nomeAv);
    }
    var ini = $('avatarIni');
    if (ini) ini.textContent = iniciaisDe(pessoa);

    var badge = $('bellBadge');
    if (badge) {
      var nl = state.contadores && typeof state.contadores.notificacoesNaoLidas === 'number' ? state.contadores.notificacoesNaoLidas : 0;
      badge.textContent = nl > 99 ? '99+' : String(nl);
      badge.hidden = !(nl > 0);
      var sino = $('bellBtn');
      if (sino) sino.setAttribute('aria-label', nl > 0 ? 'Notificações ' + badge.textContent + ' não lidas' : 'Notificações');
    }

    var topbar = $('topbar');
    if (topbar) topbar.setAttribute('data-vd-breadcrumbs', rota.nome === 'pedido' ? 'true' : 'false');
    escreverSeMudou($('topLeading'), htmlTopo(tela));
    var filtro = $('topFilter');
    if (filtro) filtro.hidden = !tela.filtro;

    var raiz = $('app');
    if (raiz) raiz.setAttribute('data-vd-page', paginaDe(tela, rota.nome));
    var titulo = tituloDe(tela, rota);
    document.title = titulo ? titulo + ' · Marlune' : 'Marlune';

    desenharExtraSidebar(tela);
    desenharMenus();
    aplicarSidebar();
    aplicarIconeTema();
  }

  function desenharExtraSidebar(tela) {
    var sb = $('vd-app-sidebar');
    if (!sb) return;
    var html = '';
    if (typeof tela.sidebar === 'function') {
      try { html = tela.sidebar(state.dados, state) || ''; } catch (e) { relatar(e); html = ''; }
    }
    var atual = sb.querySelector(':scope > [data-sidebar-extra]');
    if (atual && atual.getAttribute('data-html') === html) {
      sb.setAttribute('data-settings', html ? 'true' : 'false');
      return;
    }
    if (atual) atual.remove();
    if (html) {
      var caixa = document.createElement('div');
      caixa.className = 'sidebar-extra';
      caixa.setAttribute('data-sidebar-extra', '');
      caixa.setAttribute('data-html', html);
      caixa.innerHTML = html;
      sb.appendChild(caixa);
    }
    sb.setAttribute('data-settings', html ? 'true' : 'false');
  }

  function limparCromo() {
    ['nav', 'topLeading', 'wsMenu', 'bellPop', 'view'].forEach(function (id) {
      var el = $(id);
      if (el) { el.innerHTML = ''; ultimoHtmlRegiao.delete(el); }
    });
    ['wsMenu', 'bellPop'].forEach(function (id) { var el = $(id); if (el) el.hidden = true; });
    var sb = $('vd-app-sidebar');
    var extra = sb && sb.querySelector(':scope > [data-sidebar-extra]');
    if (extra) extra.remove();
    var sub = $('wsSub');
    if (sub) sub.textContent = '';
    var ini = $('avatarIni');
    if (ini) ini.textContent = '';
    ultimoHtmlView = null;
    document.title = 'Marlune';
  }

  // ---- barra lateral recolhida

  function aplicarSidebar() {
    var sb = $('vd-app-sidebar');
    if (sb) sb.setAttribute('data-collapsed', state.sidebar ? 'false' : 'true');
    var bt = $('sbToggle');
    if (bt) {
      var rotulo = state.sidebar ? 'Recolher navegação' : 'Expandir navegação';
      bt.setAttribute('aria-expanded', state.sidebar ? 'true' : 'false');
      bt.title = rotulo;
      bt.setAttribute('aria-label', rotulo);
    }
  }

  function alternarSidebar() {
    state.sidebar = !state.sidebar;
    guardarArmazenado('marlune:sidebar', state.sidebar ? '1' : '0');
    aplicarSidebar();
  }

  // ---- tema

  function temaInicial() {
    var t = lerArmazenado('marlune:tema');
    if (t === 'light' || t === 'dark') return t;
    var claro = false;
    try { claro = window.matchMedia('(prefers-color-scheme: light)').matches; } catch (e) { claro = false; }
    return claro ? 'light' : 'dark';
  }

  function aplicarIconeTema() {
    var bt = $('themeBtn');
    if (!bt) return;
    var ic = state.tema === 'light' ? 'ph-sun' : 'ph-moon';
    var i = bt.querySelector('i');
    if (!i || !i.classList.contains(ic)) bt.innerHTML = '<i class="ph ' + ic + '" aria-hidden="true"></i>';
  }

  function aplicarTema(t) {
    document.documentElement.setAttribute('data-theme', t);
    state.tema = t;
    aplicarIconeTema();
  }

  function alternarTema() {
    var t = state.tema === 'light' ? 'dark' : 'light';
    aplicarTema(t);
    guardarArmazenado('marlune:tema', t);
    setState({ tema: t });
    return t;
  }

  // ---- menus do topo e sino

  var seqSino = 0;

  function fecharMenus() {
    if (state.menu !== null || state.notificacoes !== null) setState({ menu: null, notificacoes: null });
  }

  function abrirMenu(qual) {
    UI.fecharCamada();
    if (state.menu === qual) { setState({ menu: null, notificacoes: null }); return; }
    if (qual !== 'sino') { setState({ menu: qual, notificacoes: null }); focarMenu(); return; }
    var seq = ++seqSino;
    setState({ menu: 'sino', notificacoes: null });
    Api.get('/api/notificacoes', { limite: 20 }).then(function (r) {
      if (seq !== seqSino || state.menu !== 'sino') return;
      var patch = { notificacoes: r || { itens: [] } };
      if (r && typeof r.naoLidas === 'number') patch.contadores = comNaoLidas(r.naoLidas);
      setState(patch);
    }, function (e) {
      if (seq !== seqSino || state.menu !== 'sino') return;
      setState({ menu: null, notificacoes: null });
      if (!(e && e.status === 401)) UI.toastErro(e);
    });
  }

  function focarMenu() {
    var alvo = document.querySelector('#wsMenu:not([hidden]) [role^="menuitem"], #bellPop:not([hidden]) [role^="menuitem"]');
    if (alvo) { try { alvo.focus({ preventScroll: true }); } catch (e) { /* nada */ } }
  }

  function comNaoLidas(n) {
    var c = {};
    var atuais = state.contadores || {};
    Object.keys(atuais).forEach(function (k) { c[k] = atuais[k]; });
    c.notificacoesNaoLidas = n;
    return c;
  }

  function marcarLidas() {
    return Api.post('/api/notificacoes/marcar-lidas', {}).then(function (r) {
      setState({ menu: null, notificacoes: null, contadores: comNaoLidas(r && typeof r.naoLidas === 'number' ? r.naoLidas : 0) });
      UI.toast('Notificações marcadas como lidas', 'ph-checks');
    }, function (e) {
      if (!(e && e.status === 401)) UI.toastErro(e);
    });
  }

  function abrirNotificacao(id, numero) {
    fecharMenus();
    Api.post('/api/notificacoes/' + encodeURIComponent(id) + '/lida', {}).then(function (r) {
      if (r && typeof r.naoLidas === 'number') setState({ contadores: comNaoLidas(r.naoLidas) });
    }, function () { /* melhor esforço */ });
    if (numero) abrirPedido(numero);
  }

  function abrirPedido(numero) {
    var r = lerHash('#/p/' + numero);
    if (r.nome === 'pedido') ir('pedido', { numero: r.params.numero });
  }

  // ---- paleta de comandos

  // O modificador do botão da paleta segue o sistema: Ctrl no Linux e no Windows, ⌘ no Mac.
  function rotularAtalhos() {
    var b = $('palBtn');
    var T = teclado();
    if (b && T) b.title = 'Buscar e comandos (' + T.atalho('K') + ')';
  }

  var timerBusca = null;
  var seqBusca = 0;

  function normalizar(t) {
    return String(t == null ? '' : t).normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
  }
  function casa(q) {
    var nq = normalizar(String(q || '').trim());
    if (!nq) return true;
    for (var i = 1; i < arguments.length; i++) {
      if (normalizar(arguments[i]).indexOf(nq) >= 0) return true;
    }
    return false;
  }

  function itensPaleta() {
    var q = state.pal.q || '';
    var qt = q.trim();
    var itens = [];
    if (casa(q, 'Novo pedido')) {
      itens.push({ grupo: 'Ações', rotulo: 'Novo pedido', icone: 'ph-plus-square', dica: 'C', fazer: function () { abrirNovo({}); } });
    }
    // Comandos que a tela oferece para o pedido atual (o da página, o item com o foco no Console).
    var tela = telaAtual();
    if (typeof tela.comandosPaleta === 'function' && state.dados != null) {
      var daTela;
      try { daTela = tela.comandosPaleta(state.dados, state); } catch (e) { relatar(e); daTela = null; }
      (Array.isArray(daTela) ? daTela : []).forEach(function (c) {
        if (!c || typeof c.fazer !== 'function' || !casa(q, c.rotulo)) return;
        itens.push({ grupo: 'Pedido atual', rotulo: String(c.rotulo), icone: c.icone, dica: c.dica || '', fazer: c.fazer });
      });
    }
    menuAtual().forEach(function (k) {
      var m = MENU_POR_CHAVE[k];
      if (m.modal || !casa(q, m.l)) return;
      itens.push({ grupo: 'Ir para', rotulo: m.l, icone: m.ic, dica: '', fazer: function () { ir(k, {}); } });
    });
    if (state.app && state.app.debug) {
      var meu = String(state.me && state.me.pessoa && state.me.pessoa.email || '').toLowerCase();
      PERSONAS_DEV.forEach(function (pe) {
        if (pe.email === meu || !casa(q, pe.nome)) return;
        itens.push({ grupo: 'Ver como', rotulo: pe.nome, icone: 'ph-user-circle', dica: '', fazer: function () { verComo(pe.email); } });
      });
    }
    var b = state.pal.busca;
    if (b) {
      var mesmo = String(b.q == null ? '' : b.q).trim() === qt;
      var aceita = function () { return mesmo || casa.apply(null, [q].concat([].slice.call(arguments))); };
      (Array.isArray(b.pedidos) ? b.pedidos : []).forEach(function (p) {
        var rotulo = p.numero + ' · ' + (p.titulo || '');
        if (!aceita(rotulo)) return;
        itens.push({ grupo: 'Pedidos', rotulo: rotulo, icone: UI.icone(p.icone, 'ph-file-text'), dica: p.dica || '', fazer: function () { abrirPedido(p.numero); } });
      });
      if (qt) {
        (Array.isArray(b.tipos) ? b.tipos : []).forEach(function (t) {
          if (!aceita(t.nome, t.descricao)) return;
          itens.push({ grupo: 'Tipos', rotulo: t.texto || 'Novo pedido de ' + (t.nome || ''), icone: UI.icone(t.icone, 'ph-plus-square'), dica: t.selo || '', fazer: function () { abrirNovo({ tipo: t.slug }); } });
        });
      }
      (Array.isArray(b.caminhos) ? b.caminhos : []).forEach(function (c) {
        if (!aceita(c.nome, c.time)) return;
        itens.push({ grupo: 'Caminhos', rotulo: c.nome || '', icone: 'ph-path', dica: c.time || '', fazer: function () { ir('fila', { aba: 'caminho', caminho: c.slug }); } });
      });
      (Array.isArray(b.pessoas) ? b.pessoas : []).forEach(function (p) {
        if (!aceita(p.nome, p.setor)) return;
        itens.push({ grupo: 'Pessoas', rotulo: p.nome || '', icone: 'ph-user', dica: p.setor || '', fazer: function () { ir('fila', { q: p.nome }); } });
      });
    }
    return itens.slice(0, PALETA_MAX);
  }

  function htmlPaleta() {
    return '<div class="pal-fundo" data-palclose>' +
      '<div class="pal" role="dialog" aria-modal="true" aria-label="Buscar e comandos">' +
      '<div class="pal-campo"><i class="ph ph-magnifying-glass" aria-hidden="true"></i>' +
      '<input id="palIn" type="text" placeholder="Buscar pedidos, telas, ações…" autocomplete="off" spellcheck="false"' +
      ' role="combobox" aria-expanded="true" aria-controls="palList" aria-autocomplete="list" aria-label="Buscar e comandos">' +
      '<kbd aria-hidden="true" style="color:var(--text-secondary)">esc</kbd></div>' +
      '<div id="palList" class="pal-lista"></div>' +
      '</div></div>';
  }

  function desenharListaPaleta() {
    var lista = $('palList');
    if (!lista) return;
    var itens = itensPaleta();
    if (state.pal.idx >= itens.length || state.pal.idx < 0) state.pal.idx = 0;
    var campo = $('palIn');
    if (!itens.length) {
      lista.removeAttribute('role');
      lista.removeAttribute('aria-label');
      lista.innerHTML = '<p class="pal-vazio">Nenhum resultado.</p>';
      if (campo) campo.removeAttribute('aria-activedescendant');
      return;
    }
    lista.setAttribute('role', 'listbox');
    lista.setAttribute('aria-label', 'Resultados');
    var h = '', grupo = null;
    itens.forEach(function (it, i) {
      if (it.grupo !== grupo) {
        if (grupo !== null) h += '</div>';
        grupo = it.grupo;
        h += '<div class="pal-grupo" role="group" aria-label="' + esc(grupo) + '"><div class="pal-grupo-rotulo" aria-hidden="true">' + esc(grupo) + '</div>';
      }
      var sel = i === state.pal.idx;
      h += '<div class="pal-item" role="option" id="pi-' + i + '" data-pi="' + i + '" aria-selected="' + (sel ? 'true' : 'false') + '">' +
        '<i class="ph ' + UI.icone(it.icone) + '" aria-hidden="true"></i>' +
        '<span class="pal-rotulo">' + esc(it.rotulo) + '</span>' +
        (it.dica ? '<span class="pal-dica">' + esc(it.dica) + '</span>' : '') + '</div>';
    });
    h += '</div>';
    lista.innerHTML = h;
    if (campo) campo.setAttribute('aria-activedescendant', 'pi-' + state.pal.idx);
    var marcado = $('pi-' + state.pal.idx);
    if (marcado && marcado.scrollIntoView) marcado.scrollIntoView({ block: 'nearest' });
  }

  function cancelarBusca() {
    clearTimeout(timerBusca);
    timerBusca = null;
    seqBusca++;
  }

  function buscar() {
    var seq = seqBusca;
    var q = String(state.pal.q || '').trim();
    Api.get('/api/busca', { q: q }).then(function (r) {
      if (seq !== seqBusca || !state.pal.aberto) return;
      var b = {};
      Object.keys(r || {}).forEach(function (k) { b[k] = r[k]; });
      if (typeof b.q !== 'string') b.q = q;
      state.pal.busca = b;
      desenharListaPaleta();
    }, function () { /* ficam os itens locais */ });
  }

  function agendarBusca() {
    cancelarBusca();
    timerBusca = setTimeout(function () { timerBusca = null; buscar(); }, BUSCA_MS);
  }

  function abrirPaleta() {
    if (state.fase !== 'app') return;
    if (state.menu !== null || state.notificacoes !== null) setState({ menu: null, notificacoes: null });
    // Fechada, a paleta devolve o foco a quem o tinha: o comando que ela roda
    // abre o diálogo a partir dali, e o diálogo volta para lá.
    var antes = document.activeElement;
    UI.abrirCamada(htmlPaleta(), 'paleta', function () {
      cancelarBusca();
      state.pal = paletaFechada();
      var T = teclado();
      if (T) T.devolverFoco(antes);
    });
    state.pal = { aberto: true, q: '', idx: 0, busca: null };
    desenharListaPaleta();
    cancelarBusca();
    buscar();
    var campo = $('palIn');
    if (campo) { try { campo.focus({ preventScroll: true }); } catch (e) { /* nada */ } }
  }

  function fecharPaleta() {
    if (state.pal.aberto && UI.tipoCamada() === 'paleta') UI.fecharCamada();
    else if (state.pal.aberto) state.pal = paletaFechada();
  }

  function rodarItemPaleta(i) {
    var itens = itensPaleta();
    fecharPaleta();
    var it = itens[i];
    if (it) it.fazer();
  }

  function digitarPaleta(valor) {
    state.pal.q = valor;
    state.pal.idx = 0;
    desenharListaPaleta();
    agendarBusca();
  }

  // ---- aviso de atualização

  function conferirAtualizacao() {
    if (state.app && state.app.debug) return Promise.resolve();
    return Api.atualizacao.status().then(function (r) {
      if (!r || r.estado !== 'pronta') return;
      var versao = String(r.versao == null ? '' : r.versao);
      var at = state.atualizacao;
      if (at && at.versao === versao && at.dispensada) return;
      state.atualizacao = { versao: versao, dispensada: false };
      var el = $('avisoAtualizacao');
      if (!el) return;
      el.innerHTML = '<i class="ph ph-arrow-circle-up aviso-ic" aria-hidden="true"></i>' +
        '<span>Nova versão <strong>' + esc(versao) + '</strong> pronta</span>' +
        '<button type="button" class="btn btn-primario" data-atualizar-app>Reiniciar</button>' +
        '<button type="button" class="icon-btn" data-atualizar-depois title="Depois" aria-label="Depois"><i class="ph ph-x" aria-hidden="true"></i></button>';
      el.hidden = false;
    }, function () { /* tenta de novo depois */ });
  }

  function dispensarAtualizacao() {
    var el = $('avisoAtualizacao');
    if (el) { el.hidden = true; el.innerHTML = ''; }
    if (state.atualizacao) state.atualizacao.dispensada = true;
  }

  // ---- atalhos de teclado

  function editavel(el) {
    return !!el && (campoDeDigitar(el) || el.isContentEditable);
  }

  function aoTeclar(ev) {
    var k = ev.key;
    if ((ev.ctrlKey || ev.metaKey) && (k === 'k' || k === 'K')) {
      if (state.fase !== 'app') return;
      ev.preventDefault();
      if (state.pal.aberto) fecharPaleta();
      else abrirPaleta();
      return;
    }
    if (k === 'Escape') {
      if (ev.target && ev.target.closest && ev.target.closest('dialog')) return;
      if (state.pal.aberto) { ev.preventDefault(); fecharPaleta(); return; }
      if (UI.camadaAberta()) { ev.preventDefault(); UI.fecharCamada(); return; }
      if (state.menu) {
        ev.preventDefault();
        var gatilho = { ws: 'wsTrigger', sino: 'bellBtn', perfil: 'avatarBtn' }[state.menu];
        fecharMenus();
        var g = $(gatilho);
        if (g) { try { g.focus({ preventScroll: true }); } catch (e) { /* nada */ } }
        return;
      }
      if (state.fase === 'app' && state.rota.nome === 'pedido') { ev.preventDefault(); voltar(); }
      return;
    }
    if (state.menu && state.menu !== 'sino' && (k === 'ArrowDown' || k === 'ArrowUp')) {
      var itensMenu = [].slice.call(document.querySelectorAll(
        '#wsMenu:not([hidden]) [role^="menuitem"], #bellPop:not([hidden]) [role^="menuitem"]'));
      if (itensMenu.length) {
        ev.preventDefault();
        var atual = itensMenu.indexOf(document.activeElement);
        var prox = atual < 0 ? 0 : (atual + (k === 'ArrowDown' ? 1 : -1) + itensMenu.length) % itensMenu.length;
        try { itensMenu[prox].focus({ preventScroll: true }); } catch (e) { /* nada */ }
        return;
      }
    }
    if (state.pal.aberto && (k === 'ArrowDown' || k === 'ArrowUp' || k === 'Enter')) {
      var itens = itensPaleta();
      if (!itens.length) return;
      ev.preventDefault();
      if (k === 'Enter') { rodarItemPaleta(state.pal.idx < itens.length ? state.pal.idx : 0); return; }
      var n = itens.length;
      state.pal.idx = ((state.pal.idx + (k === 'ArrowDown' ? 1 : -1)) % n + n) % n;
      desenharListaPaleta();
      return;
    }
    if (editavel(ev.target) || editavel(document.activeElement)) return;
    if (state.fase !== 'app' || state.pal.aberto || UI.camadaAberta()) return;
    if (ev.ctrlKey || ev.metaKey || ev.altKey) return;
    if (k === 'c' || k === 'C') { ev.preventDefault(); abrirNovo({}); return; }
    if (k === '[') { ev.preventDefault(); alternarSidebar(); return; }
    // As teclas da triagem também esperam os menus do topo fecharem.
    var T = teclado();
    if (!T || state.menu) return;
    if (k === '?') { ev.preventDefault(); T.abrirFolha(); return; }
    if (T.teclar(ev, telaAtual())) ev.preventDefault();
  }

  // O módulo do teclado (teclado.js) carrega depois do núcleo.
  function teclado() { return window.MarluneTeclado || null; }

  // ---- delegação de eventos da página

  var ALVO_CLIQUE = 'button, a, [data-pi], [data-palclose], [data-bell-close], [data-ws-close], [data-act], [data-open], [data-go]';
  var IDS_CROMO = {
    sbToggle: function () { alternarSidebar(); },
    themeBtn: function () { alternarTema(); },
    palBtn: function () { abrirPaleta(); },
    bellBtn: function () { abrirMenu('sino'); },
    avatarBtn: function () { abrirMenu('perfil'); },
    wsTrigger: function () { abrirMenu('ws'); }
  };

  function abrirExterno(url) {
    return Api.abrirLink(url).then(null, function (e) { UI.toastErro(e); });
  }

  function aoClicar(ev) {
    var alvo = ev.target && ev.target.closest ? ev.target.closest(ALVO_CLIQUE) : null;
    if (!alvo) return;
    var a = function (nome) { return alvo.hasAttribute(nome); };
    var v = function (nome) { return alvo.getAttribute(nome); };

    if (a('data-palclose')) { if (ev.target === alvo) fecharPaleta(); return; }
    if (a('data-pi')) { rodarItemPaleta(Number(v('data-pi'))); return; }
    if (a('data-bell-close') || a('data-ws-close')) { fecharMenus(); return; }
    if (a('data-atualizar-app')) {
      Api.atualizacao.reiniciar().then(null, function (e) { UI.toastErro(e); });
      return;
    }
    if (a('data-atualizar-depois')) { dispensarAtualizacao(); return; }
    if (alvo.id && IDS_CROMO[alvo.id]) { IDS_CROMO[alvo.id](); return; }
    if (a('data-persona')) { verComo(v('data-persona')); return; }
    if (a('data-sair')) { fecharMenus(); sair(); return; }
    if (a('data-bell-read')) { marcarLidas(); return; }
    if (a('data-notif')) { abrirNotificacao(v('data-notif'), v('data-numero')); return; }
    if (a('data-recarregar')) {
      if (state.fase === 'erro') iniciarSessao();
      else carregarTela();
      return;
    }
    if (a('data-back')) { ev.preventDefault(); voltar(); return; }
    if (a('data-link')) { ev.preventDefault(); abrirExterno(v('data-link')); return; }
    if (a('data-go')) {
      ev.preventDefault();
      fecharMenus();
      ir(v('data-go'), paramsDeIr(alvo));
      return;
    }
    if (a('data-aba')) { irParams({ aba: v('data-aba') }); return; }
    if (a('data-layout')) { irParams({ layout: v('data-layout') }); return; }
    if (a('data-score')) { ev.preventDefault(); executar('score', alvo, ev); return; }
    if (a('data-open')) {
      ev.preventDefault();
      fecharMenus();
      var T = teclado();
      if (T) T.lembrarOrigem(alvo);
      abrirPedido(v('data-open'));
      return;
    }
    if (a('data-act')) { ev.preventDefault(); executar(v('data-act'), alvo, ev); return; }
    if (alvo.tagName === 'A') {
      var href = v('href') || '';
      if (/^https?:/i.test(href)) { ev.preventDefault(); abrirExterno(href); }
    }
  }

  function aoSubmeter(ev) {
    var form = ev.target;
    if (!form || !form.getAttribute || !form.hasAttribute('data-submit')) return;
    ev.preventDefault();
    executar(form.getAttribute('data-submit'), form, ev);
  }

  function aoDigitar(ev) {
    var el = ev.target;
    if (!el || !el.getAttribute) return;
    if (el.id === 'palIn') { digitarPaleta(el.value); return; }
    if (el.id === 'filterInput') {
      if (state.fase === 'app' && telaAtual().filtro) setState({ filtro: el.value }, { soSeMudou: true });
      else state.filtro = el.value;
      return;
    }
    if (el.hasAttribute('data-input')) executar(el.getAttribute('data-input'), el, ev);
  }

  function aoMudar(ev) {
    var el = ev.target;
    if (el && el.getAttribute && el.hasAttribute('data-change')) executar(el.getAttribute('data-change'), el, ev);
  }

  function recusarSoltura(ev) {
    ev.preventDefault();
    if (ev.dataTransfer) { try { ev.dataTransfer.dropEffect = 'none'; } catch (e) { /* nada */ } }
  }

  var eventosLigados = false;
  function ligarEventos() {
    if (eventosLigados) return;
    eventosLigados = true;
    document.addEventListener('click', aoClicar);
    document.addEventListener('submit', aoSubmeter);
    document.addEventListener('input', aoDigitar);
    document.addEventListener('change', aoMudar);
    document.addEventListener('keydown', aoTeclar);
    document.addEventListener('dragenter', recusarSoltura);
    document.addEventListener('dragover', recusarSoltura);
    document.addEventListener('drop', recusarSoltura);
    document.addEventListener('pointerover', aoPassar);
    window.addEventListener('hashchange', navegar);
    window.addEventListener('focus', function () {
      recarregar({ minimo: FOCO_MIN_MS });
      if (!(state.app && state.app.debug)) conferirAtualizacao();
    });
    document.addEventListener('visibilitychange', function () {
      if (!document.hidden) recarregar({ minimo: FOCO_MIN_MS });
    });
    setInterval(function () { recarregar({ minimo: RECENTE_MS }); }, RECARGA_MS);
    Api.on('escrita', invalidar);
    Api.on('sessao-encerrada', aoEncerrarSessao);
  }

  // ---------------------------------------------------------------- sessão

  function aoTrocarSessao(fn) {
    ouvintesSessao.push(fn);
    return function () {
      var i = ouvintesSessao.indexOf(fn);
      if (i >= 0) ouvintesSessao.splice(i, 1);
    };
  }

  function trocarSessao(razao) {
    UI.fecharCamada();
    cancelarBusca();
    seqSino++;
    state.notificacoes = null;
    esquecerCache();
    ouvintesSessao.slice().forEach(function (fn) {
      try { fn(razao); } catch (e) { relatar(e); }
    });
  }

  // Quem estava na sessão que terminou. Se entrar outra pessoa, o endereço que
  // ficou (um pedido, um filtro) é da anterior: ela começa no Início.
  var pessoaAnterior = null;
  function idPessoa(me) {
    var p = me && me.pessoa;
    if (!p || typeof p !== 'object') return null;
    if (!vazio(p.id)) return 'id:' + p.id;
    return vazio(p.email) ? null : 'email:' + String(p.email).toLowerCase();
  }

  function irParaLogin(aviso) {
    trocarSessao('login');
    pessoaAnterior = idPessoa(state.me) || pessoaAnterior;
    var email = state.login && state.login.email || '';
    state.me = null;
    state.contadores = null;
    state.dados = null;
    state.erro = null;
    state.carregando = false;
    state.menu = null;
    state.pal = paletaFechada();
    state.fase = 'login';
    var l = loginInicial();
    l.email = email;
    l.aviso = aviso || null;
    state.login = l;
    limparCromo();
    render();
  }

  function aoEncerrarSessao() {
    if (state.fase === 'app') irParaLogin(MSG_SESSAO);
  }

  function iniciarSessao() {
    setState({ fase: 'iniciando', erro: null });
    return Api.auth.status().then(function (st) {
      if (st && st.logado) return entrar(st);
      irParaLogin(st && st.aviso || null);
      return false;
    }, function (e) {
      setState({ fase: 'erro', erro: erroDe(e) });
      return false;
    });
  }

  function copia(v) { return v == null ? v : JSON.parse(JSON.stringify(v)); }

  function entrar(status) {
    var pedir = status && status.me && status.me.pessoa
      ? Promise.resolve(copia(status.me))
      : Api.get('/api/me', { incluir: 'contadores,inicio,painel' });
    return pedir.then(function (me) {
      me = me && typeof me === 'object' ? me : {};
      var extras = {};
      ['contadores', 'inicio', 'painel'].forEach(function (k) {
        if (Object.prototype.hasOwnProperty.call(me, k)) { extras[k] = me[k]; delete me[k]; }
      });
      var quem = idPessoa(me);
      if (pessoaAnterior !== null && quem !== pessoaAnterior) substituirHistorico('#/inicio');
      pessoaAnterior = null;
      state.me = me;
      state.fase = 'app';
      state.erro = null;
      state.menu = null;
      if (extras.contadores && typeof extras.contadores === 'object') {
        state.contadores = extras.contadores;
        contadoresEm = Date.now();
      } else {
        state.contadores = null;
      }
      if (extras.inicio != null && views.inicio && typeof views.inicio.semear === 'function') {
        try {
          var semente = views.inicio.semear(extras);
          var chave = chaveTela('inicio', {});
          if (chave) guardarEm(telas, chave, { dados: semente === undefined ? null : semente, em: Date.now() }, TELAS_MAX);
        } catch (e) { relatar(e); }
      }
      // Os gráficos do mês que vieram com /api/me servem também ao Painel: abri-lo logo depois não pede de novo.
      if (extras.painel && typeof extras.painel === 'object') {
        guardarEm(leituras, Api.comQuery('/api/painel', { periodo: 'mes' }),
          { dados: extras.painel, em: Date.now(), epoca: epoca, epocaRef: epocaRef }, LEITURAS_MAX);
      }
      desenhar({ soCromo: true });
      navegar();
      if (!state.contadores) carregarContadores();
      agendarPreCarga();
      return true;
    }, function (e) {
      if (e && e.status === 401) {
        if (!(state.fase === 'login' && state.login.aviso === MSG_SESSAO)) irParaLogin(MSG_SESSAO);
        return false;
      }
      state.me = null;
      setState({ fase: 'erro', erro: erroDe(e) });
      return false;
    });
  }

  function sair() {
    fecharMenus();
    return Api.auth.sair().then(null, function () { /* a sessão some mesmo assim */ }).then(function () {
      irParaLogin(null);
      UI.toast('Você saiu da Marlune.', 'ph-sign-out');
    });
  }

  function verComo(email) {
    fecharMenus();
    return Api.auth.devEntrar(email).then(function () {
      trocarSessao('ver-como');
      state.dados = null;
      substituirHistorico('#/inicio');
      return entrar().then(function (ok) {
        var p = state.me && state.me.pessoa;
        if (ok && p) UI.toast('Vendo como ' + (p.nome || '') + (p.setorNome ? ' · ' + p.setorNome : ''), 'ph-user-circle');
        return ok;
      });
    }, function (e) {
      UI.toastErro(e);
      return false;
    });
  }

  var iniciado = false;
  function iniciar() {
    if (iniciado) return Promise.resolve();
    iniciado = true;
    aplicarTema(temaInicial());
    state.sidebar = lerArmazenado('marlune:sidebar') !== '0';
    aplicarSidebar();
    ligarEventos();
    desenhar();
    return Api.appInfo().then(function (a) { return a || { debug: false }; }, function () { return { debug: false }; })
      .then(function (app) {
        state.app = app;
        rotularAtalhos();
        if (!app.debug) setInterval(conferirAtualizacao, ATUALIZACAO_MS);
        return iniciarSessao();
      });
  }

  // ---------------------------------------------------------------- publicação

  window.Marlune = {
    state: state,
    setState: setState,
    subscribe: subscribe,
    views: views,
    acoes: acoes,
    MENU: MENU,
    ROTAS: ROTAS,
    EQUIPE: EQUIPE,
    SO_SHELL: SO_SHELL,
    menuPara: menuPara,
    subtitulo: subtitulo,
    ehEquipe: ehEquipe,
    papel: papel,
    lerHash: lerHash,
    montarHash: montarHash,
    ir: ir,
    irParams: irParams,
    voltar: voltar,
    navegar: navegar,
    executar: executar,
    rodar: rodar,
    render: render,
    carregarTela: carregarTela,
    recarregar: recarregar,
    ler: ler,
    preCarregar: preCarregar,
    // A pré-carga do menu ainda está por vir (quem mede ou testa espera por ela).
    preCargaPendente: function () { return timerPreCarga !== null; },
    invalidar: invalidar,
    abrirPaleta: abrirPaleta,
    itensPaleta: itensPaleta,
    alternarTema: alternarTema,
    conferirAtualizacao: conferirAtualizacao,
    iniciar: iniciar,
    entrar: entrar,
    sair: sair,
    verComo: verComo,
    aoTrocarSessao: aoTrocarSessao,
    PERSONAS_DEV: PERSONAS_DEV,
    FRESCO_MS: FRESCO_MS,
    RECENTE_MS: RECENTE_MS,
    RECARGA_MS: RECARGA_MS,
    FOCO_MIN_MS: FOCO_MIN_MS,
    PRE_CARGA_MS: PRE_CARGA_MS,
    PASSAR_MS: PASSAR_MS,
    TELAS_MAX: TELAS_MAX,
    LEITURAS_MAX: LEITURAS_MAX
  };
})();
