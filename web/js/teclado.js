// Teclado da triagem: itens de lista com tabindex itinerante (j/k, setas),
// comandos do pedido atual por letra, a lista de origem da página do pedido
// (j/k/]), o foco depois de um comando, a folha de teclas (?) e o símbolo do
// modificador de cada sistema. Publica MarluneTeclado.
//
// Contrato opcional de uma tela com o teclado:
//   teclado: 'lista'  itens [data-item="PED-n"] com um [data-open] dentro, percorridos por j/k;
//   teclado: 'pedido' a página de um pedido, que anda pela lista de onde veio;
//   itemAtual(dados, state) → o pedido atual ({ numero, acoes }) ou null;
//   comandos: { nome do serviço: ação da tela } rodados pelas letras e pela paleta.
(function () {
  'use strict';

  var M = window.Marlune;
  var UI = window.MarluneUI;
  var Api = window.MarluneApi;
  var esc = UI.esc;

  // Letra → comando do vocabulário `acoes`. `x` fica livre: nenhum comando
  // do Console age em vários pedidos de uma vez.
  var COMANDOS = [
    { tecla: 'a', nome: 'aceitar', rotulo: 'Aceitar', icone: 'ph-check', paleta: function (n) { return 'Aceitar ' + n; } },
    { tecla: 'r', nome: 'redirecionar', rotulo: 'Redirecionar', icone: 'ph-arrow-bend-up-right', paleta: function (n) { return 'Redirecionar ' + n; } },
    { tecla: 'm', nome: 'mesclar', rotulo: 'Mesclar', icone: 'ph-arrows-merge', paleta: function (n) { return 'Mesclar ' + n; } },
    { tecla: 'p', nome: 'prioridade', rotulo: 'Mudar prioridade', icone: 'ph-flag', paleta: function (n) { return 'Mudar prioridade de ' + n; } },
    { tecla: 'i', nome: 'pedir_info', rotulo: 'Pedir informação', icone: 'ph-chat-circle', paleta: function (n) { return 'Pedir informação sobre ' + n; } },
    { tecla: 't', nome: 'assumir', rotulo: 'Assumir', icone: 'ph-user', paleta: function (n) { return 'Assumir ' + n; } }
  ];
  var POR_TECLA = {};
  COMANDOS.forEach(function (c) { POR_TECLA[c.tecla] = c; });

  // Escritas que contam como "agir no pedido": as da triagem e assumir.
  var COMANDO_FEITO = /^\/api\/pedidos\/([^/?]+)\/(?:triagem\/[a-z-]+|assumir)$/;

  function texto(v) { return v === null || v === undefined ? '' : String(v); }
  function view() { return document.getElementById('view'); }
  function focar(el) {
    if (!el) return;
    try { el.focus({ preventScroll: true }); } catch (e) { /* nada */ }
    if (el.scrollIntoView) el.scrollIntoView({ block: 'nearest' });
  }
  function semFoco() {
    var a = document.activeElement;
    return !a || a === document.body || a === document.documentElement || !a.isConnected;
  }

  // ---------------------------------------------------------------- plataforma

  // O build do Mac se diz "darwin" (nome do sistema no CMake); "macos" também vale.
  function ehMac() {
    var os = texto(M.state.app && M.state.app.os).toLowerCase();
    return /^(mac|darwin|ios)/.test(os);
  }
  function mod() { return ehMac() ? '⌘' : 'Ctrl'; }
  // Texto de um atalho com o modificador: "Ctrl+K" ou "⌘K".
  function atalho(tecla) { return ehMac() ? '⌘' + tecla : 'Ctrl+' + tecla; }
  function kbdAtalho(tecla) { return '<kbd>' + esc(mod()) + '</kbd> + <kbd>' + esc(tecla) + '</kbd>'; }

  // ---------------------------------------------------------------- itens da lista

  var ITEM = '[data-item]';
  var FOCAVEIS = 'a[href], button, input, select, textarea, [tabindex]';

  // ordem: números na ordem do último desenho; atual: o item que guarda o
  // tabindex 0; naLista: o foco estava num item (uma camada aberta não muda isso);
  // avancar: número em que um comando acabou de agir, à espera de a camada fechar.
  var lista = { ordem: [], atual: null, naLista: false, avancar: null, nav: -1, chave: null, nome: null };

  function itensEm(raiz) { return raiz ? [].slice.call(raiz.querySelectorAll(ITEM)) : []; }
  function numeroDe(it) { return it.getAttribute('data-item'); }
  function alvoDe(it) { return it.querySelector('[data-open]') || it; }
  function itemDe(el) {
    var it = el && el.closest ? el.closest(ITEM) : null;
    var v = view();
    return it && v && v.contains(it) ? it : null;
  }
  function itemPorNumero(n) {
    var todos = itensEm(view());
    for (var i = 0; i < todos.length; i++) if (numeroDe(todos[i]) === n) return todos[i];
    return null;
  }

  // Controles de dentro de um item que não é o atual saem da ordem do Tab
  // (o valor de antes fica guardado para quando ele voltar a ser o atual).
  function tirarDoTab(el) {
    if (!el.hasAttribute('data-tab-antes')) el.setAttribute('data-tab-antes', el.getAttribute('tabindex') || '');
    el.setAttribute('tabindex', '-1');
  }
  function voltarAoTab(el) {
    if (!el.hasAttribute('data-tab-antes')) return;
    var v = el.getAttribute('data-tab-antes');
    el.removeAttribute('data-tab-antes');
    if (v) el.setAttribute('tabindex', v);
    else el.removeAttribute('tabindex');
  }
  function marcar(it, atual) {
    var alvo = alvoDe(it);
    if (atual) it.setAttribute('data-atual', 'true');
    else it.removeAttribute('data-atual');
    alvo.setAttribute('tabindex', atual ? '0' : '-1');
    var dentro = it.querySelectorAll(FOCAVEIS);
    for (var i = 0; i < dentro.length; i++) {
      if (dentro[i] === alvo) continue;
      if (atual) voltarAoTab(dentro[i]);
      else tirarDoTab(dentro[i]);
    }
  }

  function tornarAtual(it) {
    var n = numeroDe(it);
    if (lista.atual === n && it.getAttribute('data-atual') === 'true') return;
    var antes = lista.atual !== null ? itemPorNumero(lista.atual) : null;
    if (antes && antes !== it) marcar(antes, false);
    marcar(it, true);
    lista.atual = n;
  }

  function focarItem(it) {
    if (!it) return;
    tornarAtual(it);
    lista.naLista = true;
    focar(alvoDe(it));
  }

  // Quem fica no lugar de `n`: ele mesmo, se ainda está na lista e não se pede
  // para `pular`; senão o seguinte dele na ordem de antes que ficou, ou o anterior.
  function vizinho(n, nums, ordem, pular) {
    if (!pular && nums.indexOf(n) >= 0) return n;
    var i = ordem.indexOf(n);
    if (i >= 0) {
      for (var a = i + 1; a < ordem.length; a++) if (nums.indexOf(ordem[a]) >= 0 && ordem[a] !== n) return ordem[a];
      for (var b = i - 1; b >= 0; b--) if (nums.indexOf(ordem[b]) >= 0 && ordem[b] !== n) return ordem[b];
    }
    return nums.length ? nums[0] : null;
  }

  // Aba, leiaute e filtros da rota; o texto do topo (q) não conta.
  function chaveDe(rota) {
    var p = rota && rota.params || {};
    return Object.keys(p).filter(function (k) { return k !== 'q'; }).sort()
      .map(function (k) { return k + '=' + p[k]; }).join('&');
  }

  // Chamado pela tela depois de cada desenho: põe o tabindex itinerante e decide
  // se o foco vai a algum item (troca de aba ou filtro, volta do pedido, item que saiu).
  function montarLista(raiz, st) {
    var todos = itensEm(raiz);
    var nums = todos.map(numeroDe);
    var rota = st.rota || {};
    var chave = chaveDe(rota);
    var seguida = lista.nav === st.navegacao - 1 && lista.nome === rota.nome;
    var alvo = null, mover = false;
    var o = M.state.origem;
    if (lista.nav !== st.navegacao && o && o.hash === window.location.hash && o.navPedido === st.navegacao - 1 && o.ultimo) {
      // De volta da página do pedido: o foco vai ao último pedido visto, ou ao
      // seguinte dele quando um comando agiu lá.
      alvo = o.agido === o.ultimo ? vizinho(o.ultimo, nums, o.numeros, true) : vizinho(o.ultimo, nums, o.numeros, false);
      o.agido = null;
      mover = true;
    } else if (seguida && chave !== lista.chave) {
      alvo = nums.length ? nums[0] : null;
      mover = true;
    } else if (lista.avancar !== null && !UI.camadaAberta()) {
      alvo = vizinho(lista.avancar, nums, lista.ordem, true);
      lista.avancar = null;
      mover = true;
    } else {
      alvo = lista.atual !== null ? vizinho(lista.atual, nums, lista.ordem, false) : (nums.length ? nums[0] : null);
      mover = lista.naLista && semFoco();
    }
    lista.ordem = nums;
    lista.nav = st.navegacao;
    lista.chave = chave;
    lista.nome = rota.nome;
    lista.atual = alvo;
    for (var i = 0; i < todos.length; i++) marcar(todos[i], nums[i] === alvo);
    if (mover && alvo !== null && !UI.camadaAberta()) focarItem(todos[nums.indexOf(alvo)]);
  }

  // j/k: com o foco fora da lista, a primeira tecla leva ao item atual.
  function andar(delta) {
    var todos = itensEm(view());
    if (!todos.length) return false;
    var ativo = itemDe(document.activeElement);
    if (!ativo) {
      focarItem(itemPorNumero(lista.atual) || todos[0]);
      return true;
    }
    var i = todos.indexOf(ativo);
    var j = Math.max(0, Math.min(todos.length - 1, i + delta));
    focarItem(todos[j]);
    return true;
  }

  // O número do item atual quando o foco está (ou estava, antes de uma camada) na lista.
  function atualDaLista() {
    return lista.naLista && lista.atual !== null && itemPorNumero(lista.atual) ? lista.atual : null;
  }

  document.addEventListener('focusin', function (ev) {
    var it = itemDe(ev.target);
    if (it) {
      tornarAtual(it);
      lista.naLista = true;
      return;
    }
    var camada = document.getElementById('layer');
    if (!(camada && camada.contains(ev.target))) lista.naLista = false;
  });
  // O foco que cai no corpo por um clique fora tira a lista da vez; o que cai
  // porque o item foi redesenhado, não (o desenho seguinte devolve o foco).
  document.addEventListener('focusout', function (ev) {
    if (ev.relatedTarget || !itemDe(ev.target)) return;
    var saiu = ev.target;
    setTimeout(function () {
      if (saiu.isConnected && semFoco()) lista.naLista = false;
    }, 0);
  });

  // ---------------------------------------------------------------- depois de um comando

  Api.on('escrita', function (d) {
    if (!d || d.status < 200 || d.status > 299) return;
    var m = COMANDO_FEITO.exec(String(d.caminho || '').split('?')[0]);
    if (!m) return;
    var n = decodeURIComponent(m[1]);
    var rota = M.state.rota || {};
    var o = M.state.origem;
    if (rota.nome === 'pedido' && o && o.ultimo === n) o.agido = n;
    var tela = M.views[rota.nome];
    if (!tela || tela.teclado !== 'lista' || lista.ordem.indexOf(n) < 0) return;
    lista.avancar = n;
    // Depois que o diálogo fecha (e devolve o foco ao item), o foco segue.
    setTimeout(function () {
      if (lista.avancar !== n || UI.camadaAberta()) return;
      var nums = itensEm(view()).map(numeroDe);
      var alvo = vizinho(n, nums, lista.ordem, true);
      lista.avancar = null;
      if (alvo !== null) focarItem(itemPorNumero(alvo));
    }, 0);
  });

  // ---------------------------------------------------------------- lista de origem da página do pedido

  // Um pedido aberto de uma lista guarda a ordem dela e o endereço de volta.
  function lembrarOrigem(botao) {
    var v = view();
    var rota = M.state.rota || {};
    if (!v || !botao || !v.contains(botao) || rota.nome === 'pedido') return;
    var numeros = [];
    [].forEach.call(v.querySelectorAll('[data-open]'), function (b) {
      var n = b.getAttribute('data-open');
      if (n && numeros.indexOf(n) < 0) numeros.push(n);
    });
    M.state.origem = { nome: rota.nome, hash: window.location.hash, numeros: numeros, ultimo: null, agido: null, navPedido: -1 };
  }

  // A página do pedido avisa qual pedido está à vista.
  function noPedido(n, st) {
    var o = M.state.origem;
    if (!o || o.numeros.indexOf(n) < 0) return;
    if (o.ultimo !== n) o.agido = null;
    o.ultimo = n;
    o.navPedido = st.navegacao;
  }

  function irNaOrigem(delta) {
    var o = M.state.origem;
    var n = texto(M.state.rota && M.state.rota.params && M.state.rota.params.numero);
    if (!o) return false;
    var i = o.numeros.indexOf(n);
    if (i < 0) return false;
    var j = i + delta;
    if (j < 0 || j >= o.numeros.length) return true;
    // Troca o endereço em vez de empilhar: Esc e Voltar levam de volta à lista.
    M.ir('pedido', { numero: o.numeros[j] }, { substituir: true });
    return true;
  }

  M.aoTrocarSessao(function () {
    M.state.origem = null;
    lista = { ordem: [], atual: null, naLista: false, avancar: null, nav: -1, chave: null, nome: null };
  });

  // ---------------------------------------------------------------- comandos do pedido atual

  function pode(item, nome) {
    return !!item && Array.isArray(item.acoes) && item.acoes.indexOf(nome) >= 0;
  }

  function itemAtualDe(tela) {
    if (!tela || typeof tela.itemAtual !== 'function' || M.state.dados == null) return null;
    var it = tela.itemAtual(M.state.dados, M.state);
    return it && typeof it === 'object' && texto(it.numero) ? it : null;
  }

  // Roda a ação da tela com o número do pedido no lugar do botão.
  function rodarComando(tela, nome, numero) {
    var acao = tela.comandos && tela.comandos[nome];
    if (!acao) return undefined;
    var el = document.createElement('button');
    el.setAttribute('data-id', numero);
    return M.executar(acao, el);
  }

  // Entradas da paleta para o pedido atual da tela, só as que `acoes` deixa.
  function comandosPaleta(tela) {
    var it = itemAtualDe(tela);
    if (!it) return [];
    var n = texto(it.numero);
    return COMANDOS.filter(function (c) { return pode(it, c.nome) && tela.comandos && tela.comandos[c.nome]; }).map(function (c) {
      return { rotulo: c.paleta(n), icone: c.icone, dica: c.tecla.toUpperCase(), fazer: function () { rodarComando(tela, c.nome, n); } };
    });
  }

  // Chamado pelo núcleo depois das guardas (fora de campo, sem camada, menu nem
  // modificador). true: a tecla foi usada.
  function teclar(ev, tela) {
    var k = ev.key;
    if (!tela) return false;
    if (tela.teclado === 'lista') {
      if (k === 'j') return andar(1);
      if (k === 'k') return andar(-1);
      if ((k === 'ArrowDown' || k === 'ArrowUp') && itemDe(document.activeElement)) return andar(k === 'ArrowDown' ? 1 : -1);
    } else if (tela.teclado === 'pedido') {
      if (k === 'j' || k === ']') return irNaOrigem(1);
      if (k === 'k') return irNaOrigem(-1);
    }
    var c = POR_TECLA[k];
    if (!c || !tela.comandos) return false;
    var it = itemAtualDe(tela);
    if (!it) return false;
    // Tecla de um comando que o pedido não permite: nada acontece, sem aviso.
    if (pode(it, c.nome)) rodarComando(tela, c.nome, texto(it.numero));
    return true;
  }

  // ---------------------------------------------------------------- folha de teclas

  function linhaTecla(teclas, rotulo) {
    return '<div class="teclas-linha"><dt>' + teclas + '</dt><dd>' + esc(rotulo) + '</dd></div>';
  }
  function kbd(t) { return '<kbd>' + esc(t) + '</kbd>'; }
  function ou() { return ' <span class="teclas-ou">ou</span> '; }

  function htmlFolha() {
    var grupo = function (titulo, linhas) {
      return '<section class="teclas-grupo" aria-label="' + esc(titulo) + '"><h3 class="teclas-tit">' + esc(titulo) + '</h3>' +
        '<dl class="teclas-lista">' + linhas + '</dl></section>';
    };
    var navegar = linhaTecla(kbd('j') + ou() + kbd('↓'), 'Próximo item da lista') +
      linhaTecla(kbd('k') + ou() + kbd('↑'), 'Item anterior') +
      linhaTecla(kbd('Enter'), 'Abrir o pedido') +
      linhaTecla(kbd('j') + ou() + kbd(']'), 'No pedido: próximo da lista de onde veio') +
      linhaTecla(kbd('k'), 'No pedido: anterior da lista de onde veio');
    var pedido = COMANDOS.map(function (c) { return linhaTecla(kbd(c.tecla), c.rotulo); }).join('');
    var geral = linhaTecla(kbd('c'), 'Novo pedido') +
      linhaTecla(kbd('['), 'Recolher ou expandir a navegação') +
      linhaTecla(kbd('Esc'), 'Fechar; na página do pedido, voltar') +
      linhaTecla(kbdAtalho('K'), 'Buscar e comandos') +
      linhaTecla(kbdAtalho('Enter'), 'Enviar a resposta ou confirmar o diálogo') +
      linhaTecla(kbd('?'), 'Esta lista de teclas');
    return '<dialog class="dlg teclas" aria-labelledby="teclasTit">' +
      '<div class="dlg-head"><span class="dlg-icone"><i class="ph ph-keyboard" aria-hidden="true"></i></span>' +
      '<div class="dlg-head-txt"><h2 id="teclasTit">Teclas</h2>' +
      '<p class="dlg-corpo">Fora dos campos de texto. Um comando só vale quando o pedido permite.</p></div>' +
      '<button type="button" class="icon-btn dlg-x" data-teclas-fechar aria-label="Fechar"><i class="ph ph-x" aria-hidden="true"></i></button></div>' +
      '<div class="teclas-grupos">' + grupo('Navegar', navegar) + grupo('No pedido atual', pedido) + grupo('Geral', geral) + '</div>' +
      '</dialog>';
  }

  // Devolve o foco a quem o tinha, se ele ainda está na página e o foco caiu no corpo.
  function devolverFoco(el) {
    if (el && el.isConnected && semFoco()) focar(el);
  }

  function abrirFolha() {
    if (M.state.fase !== 'app' || UI.camadaAberta()) return;
    var antes = document.activeElement;
    UI.abrirCamada(htmlFolha(), 'teclas', function () { devolverFoco(antes); });
    var d = document.querySelector('#layer dialog.teclas');
    if (!d) return;
    d.addEventListener('click', function (ev) {
      if (ev.target instanceof Element && ev.target.closest('[data-teclas-fechar]')) UI.fecharCamada();
    });
    d.addEventListener('keydown', function (ev) {
      if (ev.key !== 'Escape') return;
      ev.preventDefault();
      ev.stopPropagation();
      UI.fecharCamada();
    });
    d.addEventListener('cancel', function (ev) {
      ev.preventDefault();
      if (UI.tipoCamada() === 'teclas') UI.fecharCamada();
    });
    d.showModal();
    var x = d.querySelector('[data-teclas-fechar]');
    if (x) x.focus();
  }

  window.MarluneTeclado = {
    COMANDOS: COMANDOS,
    ehMac: ehMac,
    mod: mod,
    atalho: atalho,
    kbdAtalho: kbdAtalho,
    teclar: teclar,
    montarLista: montarLista,
    atualDaLista: atualDaLista,
    comandosPaleta: comandosPaleta,
    lembrarOrigem: lembrarOrigem,
    noPedido: noPedido,
    abrirFolha: abrirFolha,
    devolverFoco: devolverFoco
  };
})();
