/* Kit da interface: vocabulário, formatos, peças em HTML e as camadas. */
(function () {
  'use strict';

  var FUSO = 'America/Bahia';

  var STATUS = {
    aprovacao: { l: 'Em aprovação', me: 'Em aprovação', icon: 'ph-circle-dashed', color: 'var(--status-backlog)', hint: 'gestor do setor' },
    triagem: { l: 'Em triagem', me: 'Em triagem', icon: 'ph-circle-dashed', color: 'var(--status-backlog)', hint: 'o prazo começa' },
    fila: { l: 'Na fila', me: 'Na fila', icon: 'ph-circle', color: 'var(--status-todo)', hint: 'posição visível' },
    atendimento: { l: 'Em atendimento', me: 'Em atendimento', icon: 'ph-circle-half', color: 'var(--status-in-progress)', hint: 'responsável visível' },
    aguardando: { l: 'Aguardando solicitante', me: 'Aguardando você', icon: 'ph-eye', color: 'var(--status-in-review)', hint: 'prazo pausado' },
    resolvido: { l: 'Resolvido', me: 'Resolvido', icon: 'ph-check-circle', color: 'var(--status-done)', hint: 'fecha em 5 dias' },
    encerrado: { l: 'Encerrado', me: 'Encerrado', icon: 'ph-check-circle', color: 'var(--status-done)', hint: 'pode reabrir' },
    cancelado: { l: 'Cancelado', me: 'Cancelado', icon: 'ph-x-circle', color: 'var(--status-canceled)', hint: 'com motivo' }
  };
  var NIVEL = {
    P1: { vnd: 'Urgente', n: 4 },
    P2: { vnd: 'Alta', n: 3 },
    P3: { vnd: 'Média', n: 2 },
    P4: { vnd: 'Baixa', n: 1 }
  };
  var ATIVOS = ['triagem', 'fila', 'atendimento', 'aguardando'];
  var FINAIS = ['resolvido', 'encerrado', 'cancelado'];
  var FALHOU = 'Não deu certo. Tente de novo.';
  var proprio = Object.prototype.hasOwnProperty;

  /* ---------- texto e números ---------- */

  function esc(v) {
    if (v === null || v === undefined) return '';
    return String(v).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
  }

  function rgba(c, a) {
    var m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(String(c));
    if (!m) return c;
    return 'rgba(' + parseInt(m[1], 16) + ',' + parseInt(m[2], 16) + ',' + parseInt(m[3], 16) + ',' + a + ')';
  }

  function cor(c, reserva) {
    if (typeof c === 'string' && (/^#[0-9a-fA-F]{3,8}$/.test(c) || /^var\(--[A-Za-z0-9_-]+\)$/.test(c))) return c;
    return reserva || 'var(--ui-quiet)';
  }

  function icone(c, reserva) {
    if (typeof c === 'string' && /^ph-[a-z0-9-]+$/.test(c)) return c;
    return reserva || 'ph-circle';
  }

  var formatos = {};
  function formatoNum(casas) {
    return formatos[casas] || (formatos[casas] = new Intl.NumberFormat('pt-BR', { maximumFractionDigits: casas, minimumFractionDigits: 0 }));
  }
  function num(n, casas) {
    if (n === null || n === undefined) return '—';
    var v = typeof n === 'number' ? n : Number(n);
    if (isNaN(v)) return '—';
    var c = typeof casas === 'number' && casas >= 0 ? Math.min(20, Math.floor(casas)) : 1;
    var texto = formatoNum(c).format(v);
    // O que arredonda para zero é zero, sem sinal.
    return /^-[0,]*$/.test(texto) ? texto.slice(1) : texto;
  }
  function pct(n) {
    if (n === null || n === undefined || isNaN(Number(n))) return '—';
    return Math.round(Number(n)) + '%';
  }
  function horasUteis(h) {
    if (h === null || h === undefined) return '—';
    return num(h) + ' h';
  }

  function idade(m, jornada) {
    var j = typeof jornada === 'number' && jornada > 0 ? jornada : 600;
    var min = typeof m === 'number' && isFinite(m) && m > 0 ? m : 0;
    if (min < 60) return 'há ' + Math.round(min) + ' min';
    if (min < j) return 'há ' + num(min / 60) + ' h';
    var d = min / j;
    return 'há ' + num(d) + (d <= 1.05 ? ' dia útil' : ' dias úteis');
  }

  function paraData(d) {
    if (d === null || d === undefined || d === '') return null;
    var x = d instanceof Date ? d : new Date(d);
    return isNaN(x.getTime()) ? null : x;
  }

  function haQuanto(iso, agora) {
    var d = paraData(iso);
    if (!d) return '';
    var ref = paraData(agora) || new Date();
    var min = Math.max(0, Math.floor((ref.getTime() - d.getTime()) / 60000));
    if (min < 1) return 'agora';
    if (min < 60) return 'há ' + min + ' min';
    var h = Math.floor(min / 60);
    if (h < 24) return 'há ' + h + ' h';
    var dias = Math.floor(h / 24);
    return dias === 1 ? 'há 1 dia' : 'há ' + dias + ' dias';
  }

  var formatosData = {};
  function partes(d, fuso, opcoes, chave) {
    var k = chave + '|' + fuso;
    var f = formatosData[k];
    if (!f) {
      var o = { timeZone: fuso };
      for (var p in opcoes) o[p] = opcoes[p];
      f = formatosData[k] = new Intl.DateTimeFormat('pt-BR', o);
    }
    var r = {};
    f.formatToParts(d).forEach(function (p) { r[p.type] = p.value; });
    return r;
  }

  function dataExtenso(data, fuso) {
    var d = paraData(data);
    if (!d) return '';
    var p = partes(d, fuso || FUSO, { weekday: 'long', day: 'numeric', month: 'long' }, 'extenso');
    var dia = p.weekday || '';
    return dia.charAt(0).toUpperCase() + dia.slice(1) + ', ' + parseInt(p.day, 10) + ' de ' + p.month;
  }
  function hora(data, fuso) {
    var d = paraData(data);
    if (!d) return '';
    var p = partes(d, fuso || FUSO, { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }, 'hora');
    var h = parseInt(p.hour, 10) % 24;
    return h + 'h' + (p.minute === '00' ? '' : p.minute);
  }
  function dataCurta(data, fuso) {
    var d = paraData(data);
    if (!d) return '';
    var p = partes(d, fuso || FUSO, { day: '2-digit', month: '2-digit' }, 'curta');
    return p.day + '/' + p.month;
  }

  function primeiroNome(nome) {
    var t = String(nome == null ? '' : nome).trim();
    return t ? t.split(/\s+/)[0] : '';
  }

  /* ---------- peças ---------- */

  function statusInfo(k) {
    return proprio.call(STATUS, k) ? STATUS[k] : STATUS.triagem;
  }

  function bars(nivel) {
    var info = proprio.call(NIVEL, nivel) ? NIVEL[nivel] : null;
    var n = info ? info.n : 0;
    var alturas = [4, 7, 10];
    var titulo = info ? nivel + ' · ' + info.vnd : 'Sem prioridade';
    var h = '';
    for (var i = 0; i < 3; i++) {
      var fundo, alt = alturas[i];
      if (n === 0) { fundo = 'var(--text-tertiary)'; alt = 2; }
      else if (n === 4) fundo = 'var(--state-warning-fg)';
      else fundo = i < n ? 'var(--text-secondary)' : 'rgba(var(--neutral-rgb),0.14)';
      h += '<i style="height:' + alt + 'px;background:' + fundo + '"></i>';
    }
    return '<span class="bars" data-nivel="' + esc(info ? nivel : '') + '" title="' + esc(titulo) +
      '" role="img" aria-label="' + esc(titulo) + '">' + h + '</span>';
  }

  function statusIcon(k, tamanho) {
    var s = statusInfo(k);
    return '<i class="ph ' + s.icon + ' status-icon" style="color:' + s.color + ';font-size:' +
      esc(tamanho || 'var(--icon-md)') + '" aria-hidden="true"></i>';
  }

  function statusDot(k, rotulo) {
    var s = statusInfo(k);
    var t = (rotulo || s.l) + ' · estado vem do Vandro';
    return '<span class="icon-btn status-dot" title="' + esc(t) + '" role="img" aria-label="' + esc(t) + '">' +
      '<i class="ph ' + s.icon + '" style="color:' + s.color + '" aria-hidden="true"></i></span>';
  }

  var SEM_RESPONSAVEL = '<svg viewBox="0 0 16 16" width="12.6" height="12.6" fill="none" stroke="currentColor" ' +
    'stroke-width="1.2" stroke-dasharray="1.5 1.5" aria-hidden="true"><circle cx="8" cy="5.5" r="2.6"/>' +
    '<path d="M2.8 13.5A5.2 5.2 0 0 1 13.2 13.5"/></svg>';

  function avatar(p, tamanho) {
    var dim = typeof tamanho === 'number' && tamanho > 0
      ? 'width:' + tamanho + 'px;height:' + tamanho + 'px;font-size:' + Math.max(8, Math.round(tamanho * 0.4)) + 'px;' : '';
    if (!p) {
      return '<span class="avatar avatar-vazio" style="' + dim + '" title="Sem responsável" role="img" aria-label="Sem responsável">' +
        SEM_RESPONSAVEL + '</span>';
    }
    var ini = p.iniciais || primeiroNome(p.nome).slice(0, 2).toUpperCase();
    return '<span class="avatar" style="background:' + cor(p.cor, '#5f5f5f') + ';' + dim + '" title="' + esc(p.nome) +
      '" role="img" aria-label="' + esc(p.nome) + '">' + esc(ini) + '</span>';
  }

  // Cor fora de #rrggbb (token, #abc): a tinta sai de color-mix, para o texto não sumir no fundo.
  function tinta(k, a) {
    return /^#[0-9a-f]{6}$/i.test(k) ? rgba(k, a) : 'color-mix(in srgb, ' + k + ' ' + Math.round(a * 100) + '%, transparent)';
  }

  function label(nome, c) {
    if (nome === null || nome === undefined || nome === '') return '';
    var k = cor(c, '#8a8a8a');
    return '<span class="label" style="color:' + k + ';background:' + tinta(k, 0.13) + ';border-color:' + tinta(k, 0.28) + '">' +
      esc(nome) + '</span>';
  }

  function camDot(c) {
    return '<span class="cam-dot" style="background:' + cor(c, '#8a8a8a') + '" aria-hidden="true"></span>';
  }

  function pill(texto, tom, ic) {
    return '<span class="pill"' + (tom ? ' data-tone="' + esc(tom) + '"' : '') + '>' +
      (ic ? '<i class="ph ' + icone(ic) + '" aria-hidden="true"></i>' : '') + '<span>' + esc(texto) + '</span></span>';
  }

  function slaPill(s) {
    if (!s) return '';
    if (s.estourado) return pill('Prazo estourado', 'warning', 'ph-clock');
    var c = Number(s.consumo);
    var texto = s.texto || pct(c * 100) + ' do prazo';
    return pill(texto, c >= 0.75 ? 'warning' : null, 'ph-clock');
  }

  function numero(v) { var n = Number(v); return isFinite(n) ? n : 0; }

  function scoreBar(nr, s, maximo) {
    if (!s) return '';
    var max = numero(maximo);
    function largura(v) { return (max > 0 ? Math.max(0, numero(v)) / max * 100 : 0).toFixed(1) + '%'; }
    var seg = [s.prioridade, s.prazo, s.idade];
    var extra = numero(s.bonus) + numero(s.ajuste);
    if (extra > 0) seg.push(extra);
    var total = Math.round(numero(s.total));
    var h = seg.map(function (v, i) {
      return '<i style="width:' + largura(v) + ';background:var(--chart-neutral-' + (i + 1) + ')"></i>';
    }).join('');
    return '<button type="button" class="score-btn" data-score="' + esc(nr) + '" title="Ver detalhamento do score">' +
      '<span class="score-bar" role="img" aria-label="score ' + total + '">' + h + '</span>' +
      '<b class="score-total">' + total + '</b></button>';
  }

  function kpi(ic, rotulo, valor, escopo) {
    return '<div class="kpi"><div class="kpi-topo"><i class="ph ' + icone(ic) + '" aria-hidden="true"></i><span>' + esc(rotulo) +
      '</span></div><div class="kpi-valor">' + esc(valor) + '</div><div class="kpi-escopo">' + esc(escopo) + '</div></div>';
  }

  function vazio(msg) {
    return '<div class="vazio"><i class="ph ph-tray" aria-hidden="true"></i><p>' + esc(msg || 'Nada por aqui.') + '</p></div>';
  }

  function groupCard(linhas, msgVazio) {
    return '<div class="group-card">' + (linhas ? linhas : vazio(msgVazio)) + '</div>';
  }

  function groupHead(rotulo, contagem, c, extra) {
    return '<div class="group-head"><span class="gh-dot" style="background:' + cor(c) + '" aria-hidden="true"></span>' +
      '<span class="gh-label">' + esc(rotulo) + '</span><span class="gh-count">' + esc(contagem) + '</span>' +
      '<span class="gh-gap"></span>' + (extra || '') + '</div>';
  }

  function toolbar(abas, atual, contagem, extra) {
    var b = (abas || []).map(function (a) {
      return '<button type="button" class="tab" data-aba="' + esc(a.id) + '" aria-pressed="' + (a.id === atual ? 'true' : 'false') + '">' +
        esc(a.l) + '</button>';
    }).join('');
    return '<div class="toolbar"><div class="tabs" role="group" aria-label="Filtrar">' + b + '</div>' +
      (contagem !== null && contagem !== undefined ? '<span class="toolbar-count">' + esc(contagem) + '</span>' : '') +
      (extra || '') + '</div>';
  }

  function carregando() {
    return '<div class="pagina carregando" role="status" aria-busy="true" aria-label="Carregando"><span class="spinner" aria-hidden="true"></span></div>';
  }

  function erroTela(e) {
    var msg = (e && e.message) || 'Tente de novo em instantes.';
    var st = e && e.status;
    if (st === 403 || st === 404) {
      return '<div class="erro-tela" role="alert"><i class="ph ph-lock erro-icone" aria-hidden="true"></i>' +
        '<h2>Nada para ver aqui</h2><p>' + esc(msg) + '</p>' +
        '<button type="button" class="btn" data-go="inicio"><i class="ph ph-house" aria-hidden="true"></i><span>Ir para o início</span></button></div>';
    }
    return '<div class="erro-tela" role="alert"><i class="ph ph-warning-circle erro-icone" aria-hidden="true"></i>' +
      '<h2>Não deu para carregar</h2><p>' + esc(msg) + '</p>' +
      '<button type="button" class="btn btn-primario" data-recarregar><i class="ph ph-arrows-clockwise" aria-hidden="true"></i><span>Tentar de novo</span></button></div>';
  }

  /* ---------- esqueletos ---------- */

  function esq(largura, o) {
    o = o || {};
    var alt = o.altura === undefined || o.altura === null ? '' : ';height:' + esc(typeof o.altura === 'number' ? o.altura + 'px' : o.altura);
    return '<span class="esq' + (o.cls ? ' ' + esc(o.cls) : '') + '" aria-hidden="true" style="width:' + esc(largura || '60%') + alt + '"></span>';
  }
  var TITULOS = ['46%', '38%', '52%', '31%', '44%', '36%', '49%', '41%'];
  function esqLinhas(n) {
    var h = '';
    for (var i = 0; i < (n || 0); i++) {
      h += '<div class="esq-linha" aria-hidden="true">' + esq('14px', { altura: 14, cls: 'esq-dot' }) + esq('58px') +
        esq(TITULOS[i % 8]) + '<span class="esq-gap"></span>' + esq('84px') + esq('44px') + '</div>';
    }
    return h;
  }
  function esqKpis(n) {
    var h = '';
    for (var i = 0; i < (n || 0); i++) {
      h += '<div class="kpi esq-kpi">' + esq('62%') + esq('46px', { altura: 22 }) + esq('78%') + '</div>';
    }
    return '<div class="kpis" aria-hidden="true" style="grid-template-columns:repeat(' + (n || 1) + ',minmax(0,1fr))">' + h + '</div>';
  }
  function esqCartao() {
    return '<div class="cartao cartao-grafico esq-cartao" role="status" aria-busy="true" aria-label="Carregando">' +
      esq('46%', { altura: 12 }) + '<span class="esq-espaco"></span>' + esq('30%') + '</div>';
  }
  function esqueleto(corpo, cls) {
    return '<div class="pagina' + (cls ? ' ' + esc(cls) : '') + '" role="region" aria-busy="true" aria-label="Carregando">' +
      (corpo || groupCard(esqLinhas(6))) + '</div>';
  }

  /* ---------- camadas ---------- */

  var camada = { tipo: null, aoFechar: null, id: 0 };
  var seqCamada = 0;

  function slot() { return document.getElementById('layer'); }

  function fecharCamada() {
    var s = slot();
    if (!s) return;
    var d = s.querySelector('dialog');
    if (d) { try { d.close(); } catch (e) { /* já fechado */ } }
    s.innerHTML = '';
    var fn = camada.aoFechar;
    camada = { tipo: null, aoFechar: null, id: 0 };
    if (typeof fn === 'function') {
      try { fn(); } catch (e) { console.error('[marlune] aoFechar falhou', e); }
    }
  }

  function abrir(html, tipo, aoFechar) {
    fecharCamada();
    var s = slot();
    if (!s) return 0;
    s.innerHTML = html;
    camada = { tipo: tipo || 'camada', aoFechar: typeof aoFechar === 'function' ? aoFechar : null, id: ++seqCamada };
    return camada.id;
  }
  function fecharSe(id) { if (id && camada.id === id) fecharCamada(); }

  function abrirCamada(html, tipo, aoFechar) { abrir(html, tipo, aoFechar); }
  function camadaAberta() { return camada.tipo !== null; }
  function tipoCamada() { return camada.tipo; }

  var toastTimer = null;
  function toast(msg, ic, nr) {
    var r = document.getElementById('toastRegion');
    if (!r) return;
    if (toastTimer) clearTimeout(toastTimer);
    r.innerHTML = '<div class="toast"><i class="ph ' + icone(ic, 'ph-check-circle') + ' toast-icone" aria-hidden="true"></i>' +
      '<span class="toast-msg">' + esc(msg) + '</span>' +
      (nr ? '<button type="button" class="toast-abrir" data-open="' + esc(nr) + '">Abrir</button>' : '') + '</div>';
    toastTimer = setTimeout(function () { toastTimer = null; r.innerHTML = ''; }, 4200);
  }
  function toastErro(e) {
    toast((e && e.message) || FALHOU, 'ph-warning-circle');
  }

  // Rótulo de opção para a busca por letras: sem acento e minúsculo.
  function chaveBusca(t) {
    return String(t == null ? '' : t).normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().trim();
  }

  // Letras digitadas em sequência na lista de escolha; a pausa maior que esta recomeça.
  var BUSCA_LISTA_MS = 500;

  // Próxima opção cujo rótulo começa com `busca`, a partir de `de`. A mesma letra
  // repetida ("ppp") vai passando pelas que começam com ela.
  function procurarOpcao(rotulos, de, busca) {
    var repetida = busca.split('').every(function (c) { return c === busca[0]; });
    var prefixo = repetida ? busca[0] : busca;
    var inicio = repetida ? de + 1 : de;
    for (var k = 0; k < rotulos.length; k++) {
      var i = (inicio + k) % rotulos.length;
      if (rotulos[i].indexOf(prefixo) === 0) return i;
    }
    return -1;
  }

  function dialogo(o) {
    o = o || {};
    var temLista = Array.isArray(o.pick) && o.pick.length > 0;
    var temCampo = !!o.label;
    var escolhaImediata = temLista && !temCampo && typeof o.onPick === 'function';
    var atual = o.cur === undefined ? null : o.cur;
    var perigo = !!o.danger;

    var lista = '';
    if (temLista) {
      // Um só ponto de Tab na lista: a opção atual (ou a primeira); as setas andam entre elas.
      var comFoco = 0;
      o.pick.forEach(function (c, i) { if (String(c[0]) === String(atual)) comFoco = i; });
      lista = '<div class="dlg-lista" role="listbox" aria-label="' + esc(o.title || 'Opções') + '">' + o.pick.map(function (c, i) {
        var sel = String(c[0]) === String(atual);
        return '<button type="button" class="dlg-op" role="option" data-dlg-pick="' + esc(c[0]) + '" aria-selected="' + sel + '"' +
          ' tabindex="' + (i === comFoco ? '0' : '-1') + '">' +
          (c[3] ? '<span class="dlg-op-lead">' + c[3] + '</span>' : '') +
          '<span class="dlg-op-txt"><span class="dlg-op-l">' + esc(c[1]) + '</span>' +
          (c[2] ? '<span class="dlg-op-d">' + esc(c[2]) + '</span>' : '') + '</span>' +
          '<i class="ph ph-check dlg-op-check" aria-hidden="true"></i></button>';
      }).join('') + '</div>';
    }
    var campo = temCampo ? '<label class="dlg-campo' + (temLista ? ' dlg-campo-sep' : '') + '" for="dlg-txt"><span class="dlg-label">' +
      esc(o.label) + (o.optional ? ' <small>Opcional</small>' : '') + '</span></label>' +
      '<textarea id="dlg-txt" class="campo" rows="3"' + (o.placeholder ? ' placeholder="' + esc(o.placeholder) + '"' : '') +
      (o.help ? ' aria-describedby="dlg-ajuda"' : '') + '></textarea>' +
      (o.help ? '<p id="dlg-ajuda" class="dlg-ajuda">' + esc(o.help) + '</p>' : '') : '';

    var html = '<dialog class="dlg" aria-labelledby="dlg-titulo"' + (perigo ? ' data-danger' : '') + '>' +
      '<form class="dlg-form" novalidate>' +
      '<div class="dlg-head"><span class="dlg-icone"><i class="ph ' + icone(o.icon, 'ph-question') + '" aria-hidden="true"></i></span>' +
      '<div class="dlg-head-txt"><h2 id="dlg-titulo">' + esc(o.title) + '</h2>' + (o.body ? '<p class="dlg-corpo">' + esc(o.body) + '</p>' : '') + '</div>' +
      '<button type="button" class="icon-btn dlg-x" data-dlg-close aria-label="Fechar"><i class="ph ph-x" aria-hidden="true"></i></button></div>' +
      ((temLista || temCampo) ? '<div class="dlg-conteudo">' + lista + campo + '</div>' : '') +
      '<p class="dlg-erro" role="alert" hidden></p>' +
      '<div class="dlg-pe">' + (o.foot ? '<span class="dlg-nota">' + esc(o.foot) + '</span>' : '') +
      '<button type="button" class="btn" data-dlg-close>Cancelar</button>' +
      (temLista && !temCampo ? '' : '<button type="submit" class="btn ' + (perigo ? 'btn-perigo' : 'btn-primario') + '" data-dlg-ok>' +
        (perigo ? '' : '<i class="ph ph-check" aria-hidden="true"></i>') + '<span>' + esc(o.confirm || 'Confirmar') + '</span></button>') +
      '</div></form></dialog>';

    var origem = o.origem || null;
    var id = abrir(html, 'dialogo', function () {
      // Quem abriu recebe o foco de volta; se a tela foi redesenhada, ele já não existe e o foco fica onde estiver.
      if (origem && origem.isConnected && origem !== document.body && typeof origem.focus === 'function') {
        try { origem.focus({ preventScroll: true }); } catch (e) { /* nada */ }
      }
      if (typeof o.aoFechar === 'function') o.aoFechar();
    });
    // Depois de abrir: fechar a camada anterior já devolveu o foco a quem a abriu.
    if (!origem) origem = document.activeElement;
    var s = slot();
    var d = s && s.querySelector('dialog');
    if (!d) return { fechar: function () {}, elemento: null };
    var form = d.querySelector('form');
    var txt = d.querySelector('#dlg-txt');
    var erroEl = d.querySelector('.dlg-erro');
    var ok = d.querySelector('[data-dlg-ok]');
    var ocupado = false;

    function ativo() { return camada.id === id; }
    function mostrarErro(m) { erroEl.textContent = m || FALHOU; erroEl.hidden = false; }
    function ocupar(sim) {
      ocupado = sim;
      if (sim) d.setAttribute('aria-busy', 'true'); else d.removeAttribute('aria-busy');
      if (ok) ok.disabled = sim;
    }
    function rodar(fn, args) {
      if (ocupado) return;
      erroEl.hidden = true;
      var r;
      try { r = fn.apply(null, args); } catch (e) { mostrarErro(e && e.message); return; }
      if (r === false) { if (txt) txt.focus(); return; }
      if (r && typeof r.then === 'function') {
        ocupar(true);
        r.then(function (v) {
          if (!ativo()) return;
          ocupar(false);
          if (v === false) { if (txt) txt.focus(); return; }
          fecharCamada();
        }, function (e) {
          if (!ativo()) return;
          ocupar(false);
          mostrarErro(e && e.message);
        });
        return;
      }
      fecharCamada();
    }

    function escolher(op) {
      var escolhido = op.getAttribute('data-dlg-pick');
      if (escolhaImediata) { rodar(o.onPick, [escolhido]); return; }
      if (ocupado) return;
      atual = escolhido;
      d.querySelectorAll('[data-dlg-pick]').forEach(function (b) { b.setAttribute('aria-selected', String(b === op)); });
    }

    d.addEventListener('click', function (ev) {
      var alvo = ev.target instanceof Element ? ev.target : null;
      if (!alvo) return;
      if (alvo.closest('[data-dlg-close]')) { if (!ocupado) fecharCamada(); return; }
      var op = alvo.closest('[data-dlg-pick]');
      if (op) { ativarOpcao(op, false); escolher(op); }
    });

    var ops = [].slice.call(d.querySelectorAll('[data-dlg-pick]'));
    var rotulos = null;
    var busca = '';
    var buscaTimer = null;
    function ativarOpcao(op, focar) {
      ops.forEach(function (b) { b.tabIndex = b === op ? 0 : -1; });
      if (focar) op.focus();
    }
    var lb = d.querySelector('.dlg-lista');
    if (lb) {
      lb.addEventListener('keydown', function (ev) {
        // Com modificador a tecla é do diálogo (Ctrl+Enter) ou do sistema.
        if (ev.ctrlKey || ev.metaKey || ev.altKey) return;
        var op = ev.target instanceof Element ? ev.target.closest('[data-dlg-pick]') : null;
        var i = ops.indexOf(op);
        if (i < 0) return;
        var para = -1;
        var letra = ev.key.length === 1 && (ev.key !== ' ' || busca !== '');
        if (ev.key === 'ArrowDown') para = Math.min(i + 1, ops.length - 1);
        else if (ev.key === 'ArrowUp') para = Math.max(i - 1, 0);
        else if (ev.key === 'Home') para = 0;
        else if (ev.key === 'End') para = ops.length - 1;
        else if (ev.key !== 'Enter' && !letra) return;
        // A tecla é da lista: o Enter que fecha o diálogo não chega aos atalhos da tela de baixo.
        ev.preventDefault();
        ev.stopPropagation();
        if (ev.key === 'Enter') { escolher(op); return; }
        if (letra) {
          if (!rotulos) rotulos = ops.map(function (b) { var l = b.querySelector('.dlg-op-l'); return chaveBusca(l ? l.textContent : ''); });
          clearTimeout(buscaTimer);
          buscaTimer = setTimeout(function () { busca = ''; }, BUSCA_LISTA_MS);
          busca += chaveBusca(ev.key) || ' ';
          para = procurarOpcao(rotulos, i, busca);
        }
        if (para >= 0) ativarOpcao(ops[para], true);
      });
    }
    form.addEventListener('submit', function (ev) {
      ev.preventDefault();
      if (ocupado) return;
      if (typeof o.onOk !== 'function') { fecharCamada(); return; }
      rodar(o.onOk, [txt ? txt.value.trim() : '', atual]);
    });
    d.addEventListener('keydown', function (ev) {
      if (ev.key === 'Enter' && (ev.ctrlKey || ev.metaKey)) {
        ev.preventDefault();
        if (!ocupado && (ok || !temLista)) form.requestSubmit();
      } else if (ev.key === 'Escape') {
        ev.preventDefault();
        ev.stopPropagation();
        if (!ocupado) fecharCamada();
      }
    });
    d.addEventListener('cancel', function (ev) {
      ev.preventDefault();
      if (!ocupado && ativo()) fecharCamada();
    });

    d.showModal();
    var foco = txt || d.querySelector('[data-dlg-pick][aria-selected="true"]') || d.querySelector('[data-dlg-pick]');
    if (foco) foco.focus();
    return { fechar: function () { fecharSe(id); }, elemento: d };
  }

  function popover(o) {
    o = o || {};
    var larg = typeof o.largura === 'number' ? o.largura : 276;
    var alt = typeof o.altura === 'number' ? o.altura : 220;
    var caixa = o.ancora && o.ancora.getBoundingClientRect ? o.ancora.getBoundingClientRect()
      : { left: 8, top: 8, bottom: 8 };
    var W = window.innerWidth, H = window.innerHeight;
    var esquerda = Math.max(8, Math.min(caixa.left, W - larg - 8));
    var topo = caixa.bottom + 6;
    if (topo + alt > H) topo = Math.max(8, caixa.top - alt - 6);
    var html = '<div class="pop-scrim" data-popclose></div>' +
      '<div class="popover" role="dialog" aria-label="' + esc(o.rotulo || 'Detalhes') + '" style="left:' + Math.round(esquerda) +
      'px;top:' + Math.round(topo) + 'px;width:' + larg + 'px">' + (o.html || '') + '</div>';
    var id = abrir(html, 'popover', o.aoFechar);
    var s = slot();
    var scrim = s && s.querySelector('.pop-scrim');
    if (scrim) scrim.addEventListener('click', function () { fecharSe(id); });
    return { fechar: function () { fecharSe(id); } };
  }

  window.MarluneUI = {
    FUSO: FUSO, STATUS: STATUS, NIVEL: NIVEL, ATIVOS: ATIVOS, FINAIS: FINAIS,
    esc: esc, rgba: rgba, cor: cor, icone: icone, num: num, pct: pct, horasUteis: horasUteis,
    idade: idade, haQuanto: haQuanto, dataExtenso: dataExtenso, hora: hora, dataCurta: dataCurta,
    primeiroNome: primeiroNome,
    bars: bars, statusInfo: statusInfo, statusDot: statusDot, statusIcon: statusIcon, avatar: avatar,
    label: label, camDot: camDot, pill: pill, slaPill: slaPill, scoreBar: scoreBar, kpi: kpi,
    vazio: vazio, groupCard: groupCard, groupHead: groupHead, toolbar: toolbar, carregando: carregando,
    erroTela: erroTela,
    esq: esq, esqLinhas: esqLinhas, esqKpis: esqKpis, esqCartao: esqCartao, esqueleto: esqueleto,
    toast: toast, toastErro: toastErro, dialogo: dialogo, popover: popover,
    abrirCamada: abrirCamada, fecharCamada: fecharCamada, camadaAberta: camadaAberta, tipoCamada: tipoCamada
  };
})();
