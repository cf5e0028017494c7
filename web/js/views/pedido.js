// Página do pedido (#/p/PED-1043): cabeçalho e etapas, descrição e cartão da
// IA, conversa com rascunho, coluna de propriedades, grupo do Vandro, comandos
// e histórico. A mesma página serve o time (relacao "equipe") e quem pede; o
// BFF decide o que cada um pode fazer em `acoes`, e a página só oferece isso.
(function () {
  'use strict';

  var M = window.Marlune;
  var Api = window.MarluneApi;
  var UI = window.MarluneUI;
  var P = window.MarlunePedido;
  var T = window.MarluneTeclado;
  var esc = UI.esc;

  var DIA_MS = 86400000;
  var ID_TEXTO = 'pedTexto';
  var ID_TITULO = 'pedTitulo';

  // Guardados entre desenhos; a troca de sessão apaga tudo.
  var rascunhos = Object.create(null);
  var focado = null;
  var enviando = false;

  M.aoTrocarSessao(function () {
    rascunhos = Object.create(null);
    focado = null;
    enviando = false;
  });

  function texto(v) { return v === null || v === undefined ? '' : String(v); }
  function objeto(v) { return v && typeof v === 'object' && !Array.isArray(v) ? v : {}; }
  function lista(v) { return Array.isArray(v) ? v : []; }
  // O espaço antes separa as partes para quem lê o texto (leitor de tela, cópia); o leiaute usa gap.
  function quieto(t) { return ' <span class="quieto">' + esc(t) + '</span>'; }

  // ---------------------------------------------------------------- regras derivadas

  function ehEquipe(p) { return p.relacao === 'equipe'; }
  function noVandro(p) { return !p.espaco || objeto(p.espaco).destino !== 'interna'; }
  function nomeEspaco(p) { return texto(objeto(p.espaco).nome) || 'Tecnologia'; }
  function caminhoDe(p) { return objeto(p.caminho); }
  function vinculoDe(p) { return p.vinculo && typeof p.vinculo === 'object' ? p.vinculo : null; }
  function timeCaminho(p) {
    return texto(caminhoDe(p).timeKey) || texto(objeto(objeto(vinculoDe(p)).time).key);
  }
  function timeTask(p) { return texto(objeto(objeto(vinculoDe(p)).time).key) || timeCaminho(p); }
  function codigoTask(p) { return texto(objeto(vinculoDe(p)).code); }
  function enderecoTask(p) {
    var code = codigoTask(p);
    if (!code) return '';
    var base = M.state.app && M.state.app.vandro ? String(M.state.app.vandro).replace(/\/+$/, '') : '';
    return base ? base + '/issue/' + encodeURIComponent(code) : texto(objeto(vinculoDe(p)).url);
  }
  function pessoaDe(st) { return objeto(objeto(objeto(st).me).pessoa); }
  function abriuEle(p, st) {
    if (p.relacao === 'solicitante') return true;
    var eu = pessoaDe(st).id;
    var sol = objeto(p.solicitante).id;
    return eu !== undefined && eu !== null && sol !== undefined && sol !== null && String(eu) === String(sol);
  }
  function primeiroSolicitante(p) { return UI.primeiroNome(objeto(p.solicitante).nome); }
  function rotuloStatus(p) { return texto(p.statusRotulo) || UI.statusInfo(p.status).l; }

  // ---------------------------------------------------------------- datas

  var formatoDia = null;
  // "YYYY-MM-DD" do instante no fuso do serviço, qualquer que seja o fuso da máquina.
  function diaNoFuso(ms) {
    if (!formatoDia) {
      formatoDia = new Intl.DateTimeFormat('en-CA', { timeZone: UI.FUSO, year: 'numeric', month: '2-digit', day: '2-digit' });
    }
    var r = {};
    formatoDia.formatToParts(new Date(ms)).forEach(function (x) { r[x.type] = x.value; });
    return r.year + '-' + r.month + '-' + r.day;
  }
  var DATA = /^(\d{4})-(\d{2})-(\d{2})$/;
  function diaMes(v) {
    var t = texto(v);
    var m = DATA.exec(t);
    return m ? m[3] + '/' + m[2] : t;
  }
  function textoPrevisao(v) {
    var t = texto(v);
    if (!DATA.test(t)) return t;
    var agora = Date.now();
    if (t === diaNoFuso(agora)) return 'hoje';
    if (t === diaNoFuso(agora + DIA_MS)) return 'amanhã';
    return diaMes(t);
  }
  function textoSprint(s) {
    if (typeof s === 'string') return s;
    s = objeto(s);
    var nome = texto(s.nome);
    if (texto(s.inicio) && texto(s.fim)) {
      var faixa = diaMes(s.inicio) + ' a ' + diaMes(s.fim);
      return nome && nome !== faixa ? nome + ' · ' + faixa : faixa;
    }
    return nome;
  }

  // ---------------------------------------------------------------- dados

  function carregar(params) {
    return Api.get(P.rota(params.numero)).then(function (p) {
      p = objeto(p);
      // Sem aplicar_ia não há sugestão a buscar: null já; com ela, vem depois.
      return { p: p, ia: P.pode(p, 'aplicar_ia') ? undefined : null };
    });
  }

  function complementar(d, params) {
    if (!d || d.ia !== undefined) return undefined;
    var n = texto(objeto(d.p).numero) || texto(params && params.numero);
    return M.ler(P.rota(n, '/ia')).then(function (ia) {
      d.ia = ia && typeof ia === 'object' && Object.keys(ia).length ? ia : null;
    }, function () {
      d.ia = null;
    });
  }

  // ---------------------------------------------------------------- cabeçalho

  function linkCaminho(c, conteudo) {
    var slug = texto(c.slug);
    return '<a class="ped-cam-link" href="#/fila?aba=caminho&amp;caminho=' + esc(encodeURIComponent(slug)) +
      '" data-go="fila" data-aba="caminho" data-cam="' + esc(slug) + '">' + conteudo + '</a>';
  }

  function htmlEtapas(p) {
    var itens;
    if (p.status === 'cancelado') {
      itens = '<li class="etapa" data-atual="true" aria-current="step">' + UI.statusIcon('cancelado', 'var(--icon-sm)') +
        '<span>Cancelado</span></li>';
    } else {
      itens = lista(p.trilha).map(function (e) {
        e = objeto(e);
        var marca = e.feito ? '<i class="ph ph-check etapa-marca" aria-hidden="true"></i>'
          : '<span class="etapa-ponto" aria-hidden="true"></span>';
        return '<li class="etapa"' + (e.feito ? ' data-feito="true"' : '') + (e.atual ? ' data-atual="true" aria-current="step"' : '') + '>' +
          marca + '<span>' + esc(e.rotulo) + (e.feito ? '<span class="sr-only"> (feito)</span>' : '') + '</span></li>';
      }).join('');
    }
    if (!itens) return '';
    return '<ol class="ped-etapas" aria-label="Etapas do pedido">' + itens + '</ol>';
  }

  function htmlCabecalho(p, st, n) {
    var equipe = ehEquipe(p);
    var vandro = noVandro(p);
    var tipo = objeto(p.tipo);
    var c = caminhoDe(p);
    var h = '<header class="ped-cab">';
    h += '<div class="ped-cab-texto"><p class="ped-eyebrow"><i class="ph ' + UI.icone(tipo.icone, 'ph-file-text') + '" aria-hidden="true"></i>' +
      (texto(tipo.nome) ? '<span>' + esc(tipo.nome) + '</span><span class="ped-eyebrow-sep" aria-hidden="true">·</span>' : '') +
      '<span class="mono">' + esc(n) + '</span></p>';
    h += '<h1 id="' + ID_TITULO + '" class="ped-titulo" tabindex="-1">' + esc(p.titulo) + '</h1>';

    var ctx = [];
    var camConteudo = UI.camDot(c.cor) + '<span>' + esc(c.nomeCompleto) + '</span>';
    if (equipe) {
      ctx.push(linkCaminho(c, camConteudo));
      var url = enderecoTask(p);
      if (url) {
        ctx.push('<a class="ped-task-link" href="' + esc(url) + '" data-link="' + esc(url) + '">' +
          '<i class="ph ph-planet" aria-hidden="true"></i><span>Vandro ' + esc(codigoTask(p)) + '</span>' +
          '<i class="ph ph-arrow-square-out" aria-hidden="true"></i></a>');
      }
    } else {
      ctx.push('<span class="ped-cam">' + camConteudo + '</span>');
    }
    var quem = abriuEle(p, st) ? 'você' : texto(objeto(p.solicitante).nome);
    ctx.push('<span>Aberto ' + esc(p.idadeTexto) + ' por ' + esc(quem) + '</span>');
    h += '<p class="ped-contexto">' + ctx.join(' <span class="ped-sep" aria-hidden="true">·</span> ') + '</p>';
    if (!equipe) h += htmlEtapas(p);
    h += '</div>';

    var dica = vandro ? 'O estado vem do tipo do estado da task no Vandro' : 'O estado vem da fila interna do espaço';
    h += '<div class="ped-estado">';
    if (equipe && P.pode(p, 'responder')) {
      h += '<button type="button" class="btn btn-texto ped-sugerir" data-act="sugerir-resposta" data-id="' + esc(n) + '">' +
        '<i class="ph ph-sparkle" aria-hidden="true"></i><span>Sugerir resposta</span></button>';
    }
    h += '<span class="ped-status" data-status="' + esc(UI.statusInfo(p.status) === UI.STATUS[p.status] ? p.status : 'triagem') +
      '" title="' + esc(dica) + '">' + UI.statusIcon(p.status) + '<span class="ped-status-rotulo">' + esc(rotuloStatus(p)) + '</span>' +
      (equipe && vandro ? '<small class="ped-via">via Vandro</small>' : '') + '</span>';
    if (texto(p.proximoPasso)) h += '<p class="ped-proximo">' + esc(p.proximoPasso) + '</p>';
    h += '</div></header>';
    return h;
  }

  // ---------------------------------------------------------------- descrição, cartão da IA e avisos

  function temValor(v) { return v !== null && v !== undefined && v !== ''; }

  function htmlRespostas(p) {
    var linhas = [];
    lista(p.campos).forEach(function (c) {
      c = objeto(c);
      if (temValor(c.valor)) linhas.push([c.rotulo, c.valor]);
    });
    if (texto(objeto(p.impacto).rotulo)) linhas.push(['Quem é afetado', p.impacto.rotulo]);
    if (texto(objeto(p.urgencia).rotulo)) linhas.push(['Trabalho parado?', p.urgencia.rotulo]);
    if (!linhas.length) return '';
    return '<dl class="ped-respostas">' + linhas.map(function (l) {
      return '<div><dt>' + esc(l[0]) + '</dt><dd>' + esc(l[1]) + '</dd></div>';
    }).join('') + '</dl>';
  }

  function htmlIa(p, ia, n) {
    if (ia === undefined) {
      return '<section class="ia-cartao ia-espera" aria-busy="true" aria-label="Carregando a sugestão">' +
        '<div class="ia-cab"><i class="ph ph-sparkle ia-brilho" aria-hidden="true"></i>' + UI.esq('34%') + '</div>' +
        UI.esq('92%') + UI.esq('70%') + '</section>';
    }
    if (!ia || typeof ia !== 'object' || !ia.cartao) return '';
    var dup = objeto(ia.duplicata);
    var nivel = objeto(objeto(ia.diferencas).nivel);
    return P.cartaoIa(ia.cartao, {
      destaques: texto(dup.numero) ? [texto(dup.numero) + ' · ' + texto(dup.titulo)] : [],
      attrs: function (a) {
        return 'data-act="ia-' + esc(a.id) + '" data-id="' + esc(n) + '"' + (texto(a.alvo) ? ' data-alvo="' + esc(a.alvo) + '"' : '');
      },
      fato: function (f) {
        var lead = '';
        if (f.icone) lead = '<i class="ph ' + UI.icone(f.icone) + '" aria-hidden="true"></i>';
        else if (f.rotulo === 'Prioridade' && texto(nivel.para)) lead = UI.bars(nivel.para);
        return lead + '<span>' + esc(f.valor) + '</span>' +
          (texto(f.detalhe) ? '<span class="ia-fato-detalhe">' + esc(f.detalhe) + '</span>' : '');
      }
    });
  }

  var ENCERRA = /(?:^|[.!?]\s+)(Sem resposta, encerra sozinho em[^.]*\.?)/;

  function htmlAviso(p) {
    var equipe = ehEquipe(p);
    var nome = texto(objeto(p.solicitante).nome);
    var forte, resto;
    if (p.status === 'aguardando' && p.quemPediu) {
      forte = 'O time precisa de você.';
      resto = ' Responda abaixo: o prazo fica pausado até lá e volta a correr quando você enviar.';
    } else if (p.status === 'aguardando' && equipe && noVandro(p)) {
      forte = 'Label Aguardando solicitante aplicada na task.';
      resto = ' ' + nome + ' recebeu o aviso por e-mail. Quando responder, a Marlune tira a label e comenta a resposta na task.';
    } else if (p.status === 'aguardando' && equipe) {
      forte = 'Esperando a resposta de quem pediu.';
      resto = ' ' + nome + ' recebeu o aviso por e-mail. Quando responder, o prazo volta a correr.';
    } else if (p.status === 'resolvido' && p.quemPediu) {
      var resp = texto(objeto(p.responsavel).nome);
      var t = 'Resolvido' + (p.responsavel && resp ? ' por ' + resp : '') + '. ' +
        (P.pode(p, 'reabrir') ? 'Confirme para encerrar, ou reabra se ainda não resolveu.' : 'Confirme para encerrar.');
      var m = ENCERRA.exec(texto(p.proximoPasso));
      if (m) t += ' ' + m[1];
      return '<p class="ped-aviso" data-tom="info"><i class="ph ph-check-circle" aria-hidden="true"></i><span>' + esc(t) + '</span></p>';
    } else {
      return '';
    }
    return '<p class="ped-aviso" data-tom="warning"><i class="ph ph-warning-circle" aria-hidden="true"></i><span><strong>' +
      esc(forte) + '</strong>' + esc(resto) + '</span></p>';
  }

  function htmlDescricao(p, ia, n) {
    var h = '<section class="ped-bloco ped-desc" aria-labelledby="pedDescTit"><h2 id="pedDescTit" class="ped-bloco-tit">Pedido</h2>';
    h += texto(p.descricao) ? '<div class="ped-descricao">' + esc(p.descricao) + '</div>' : '<p class="ped-descricao quieto">Sem detalhes.</p>';
    h += htmlRespostas(p);
    if (ehEquipe(p)) h += htmlIa(p, ia, n);
    h += htmlAviso(p);
    return h + '</section>';
  }

  // ---------------------------------------------------------------- conversa

  function htmlMensagem(autor, nome, quando, maquina, corpo, interna, espaco) {
    return '<li class="msg"' + (interna ? ' data-interna="true"' : '') + '>' +
      UI.avatar(autor || { nome: nome }, 28) +
      '<div class="msg-corpo"><div class="msg-cab"><strong class="msg-nome">' + esc(nome) + '</strong>' +
      (autor && autor.equipe ? '<span class="msg-selo"><i class="ph ph-planet" aria-hidden="true"></i>' + esc(espaco) + '</span>' : '') +
      (interna ? '<span class="msg-selo msg-selo-interna"><i class="ph ph-lock-simple" aria-hidden="true"></i>nota interna</span>' : '') +
      (maquina ? '<time class="msg-quando" datetime="' + esc(maquina) + '">' + esc(quando) + '</time>'
        : '<span class="msg-quando">' + esc(quando) + '</span>') +
      '</div><div class="msg-texto">' + esc(corpo) + '</div></div></li>';
  }

  function ajudaComposer(p) {
    var nota = P.pode(p, 'nota_interna') ? ' Nota interna: só a equipe vê.' : '';
    if (ehEquipe(p) && !noVandro(p)) return 'Vai para quem pediu, com aviso por e-mail.' + nota;
    if (ehEquipe(p)) {
      var code = codigoTask(p);
      return 'Vai para quem pediu e vira comentário na task' + (code ? ' ' + code : '') + '.' + nota +
        ' Comentários no Vandro sem /responder não chegam aqui.';
    }
    return 'A ' + nomeEspaco(p) + (noVandro(p) ? ' recebe na task' : ' recebe aqui') + ' e você recebe um aviso por e-mail a cada resposta.';
  }

  function htmlConversa(p, st, n) {
    var equipe = ehEquipe(p);
    var msgs = lista(p.mensagens);
    var espaco = nomeEspaco(p);
    var h = '<section class="ped-bloco ped-conversa" aria-labelledby="pedConvTit"><div class="ped-bloco-cab">' +
      '<h2 id="pedConvTit" class="ped-bloco-tit">Conversa <span class="badge">' + msgs.length + '</span></h2>' +
      (equipe && noVandro(p) ? '<span class="ped-bloco-nota">o que está aqui também é comentário na task</span>' : '') + '</div>';
    var itens = '';
    if (texto(p.descricao)) {
      var sol = p.solicitante && typeof p.solicitante === 'object' ? p.solicitante : null;
      itens += htmlMensagem(sol, texto(objeto(sol).nome), texto(p.idadeTexto), '', p.descricao, false, espaco);
    }
    msgs.forEach(function (m) {
      m = objeto(m);
      var autor = m.autor && typeof m.autor === 'object' ? m.autor : null;
      itens += htmlMensagem(autor, autor ? texto(autor.nome) : 'Vandro', UI.haQuanto(m.criadoEm), texto(m.criadoEm), m.corpo,
        m.visibilidade === 'interna', espaco);
    });
    if (itens) h += '<ol class="conversa">' + itens + '</ol>';

    var responder = P.pode(p, 'responder');
    var nota = P.pode(p, 'nota_interna');
    if (!responder && !nota) {
      return h + '<p class="ped-fim quieto">Pedido ' + esc(rotuloStatus(p).toLowerCase()) + '. A conversa fica guardada.</p></section>';
    }
    var ph = equipe ? 'Responder a ' + primeiroSolicitante(p) + '…' : 'Escreva para a ' + espaco + '…';
    var enviarRotulo = p.status === 'aguardando' && p.quemPediu ? 'Responder e retomar' : 'Responder';
    h += '<div class="composer">' + UI.avatar(pessoaDe(st).nome || pessoaDe(st).iniciais ? pessoaDe(st) : null, 28) +
      '<div class="composer-corpo">' +
      '<textarea id="' + ID_TEXTO + '" class="campo composer-texto" rows="3" data-input="rascunho" data-id="' + esc(n) + '"' +
      ' aria-label="Mensagem" aria-describedby="pedAjuda" placeholder="' + esc(ph) + '">' + esc(rascunhos[n] || '') + '</textarea>' +
      '<div class="composer-pe"><p id="pedAjuda" class="composer-ajuda">' + esc(ajudaComposer(p)) + '</p>' +
      '<div class="composer-botoes">' +
      (nota ? '<button type="button" class="btn btn-texto" data-act="nota" data-id="' + esc(n) + '"><i class="ph ph-lock-simple" aria-hidden="true"></i><span>Nota interna</span></button>' : '') +
      (responder ? '<button type="button" class="btn btn-primario btn-sm" data-act="msg" data-id="' + esc(n) + '"><i class="ph ph-paper-plane-right" aria-hidden="true"></i><span>' + esc(enviarRotulo) + '</span></button>' : '') +
      '</div></div><p class="composer-atalho quieto" aria-hidden="true">' + T.kbdAtalho('Enter') + ' envia</p></div></div>';
    return h + '</section>';
  }

  // ---------------------------------------------------------------- coluna de propriedades

  function linhaProp(chave, ic, rotulo, valor) {
    return '<div class="prop" data-prop="' + chave + '"><dt><i class="ph ' + ic + '" aria-hidden="true"></i>' + esc(rotulo) + '</dt>' +
      '<dd>' + valor + '</dd></div>';
  }

  function pessoaValor(pe, extra) {
    return '<span class="prop-pessoa">' + UI.avatar(pe, 20) + '<span>' + esc(pe.nome) + '</span>' + (extra || '') + '</span>';
  }

  function htmlPropriedades(p, n) {
    var equipe = ehEquipe(p);
    var c = caminhoDe(p);
    var st = p.status;
    var linhas = '';
    if (equipe) {
      linhas += linhaProp('prioridade', 'ph-flag', 'Prioridade', UI.bars(p.nivel) + '<span>' + esc(texto(p.nivel) + (texto(p.nivelRotulo) ? ' · ' + p.nivelRotulo : '')) + '</span>' +
        (texto(p.nivelNota) ? quieto('· ' + p.nivelNota) : ''));
    }
    var resp;
    if (p.responsavel && typeof p.responsavel === 'object') {
      resp = pessoaValor(p.responsavel);
    } else if (st === 'fila' || st === 'triagem') {
      var x = equipe ? (timeCaminho(p) || texto(c.nomeCompleto)) : texto(c.nomeCompleto).split(' › ')[0];
      resp = quieto('alguém do time ' + x + ' assume');
    } else {
      resp = quieto('ninguém ainda');
    }
    linhas += linhaProp('responsavel', 'ph-user', 'Responsável', resp);
    if (equipe && p.solicitante && typeof p.solicitante === 'object') {
      linhas += linhaProp('solicitante', 'ph-user-circle', 'Solicitante',
        pessoaValor(p.solicitante, texto(p.solicitante.setor) ? quieto('· ' + p.solicitante.setor) : ''));
    }
    var extras = lista(p.solicitantesExtras).filter(function (e) { return e && typeof e === 'object'; });
    if (extras.length) {
      linhas += linhaProp('acompanham', 'ph-users', 'Acompanham', '<span class="prop-pessoa"><span class="avatares">' +
        extras.map(function (e) { return UI.avatar(e, 20); }).join('') + '</span><span>' +
        esc(extras.map(function (e) { return UI.primeiroNome(e.nome); }).join(', ')) + '</span></span>');
    }
    linhas += linhaProp('caminho', 'ph-path', equipe ? 'Caminho' : 'Time', UI.camDot(c.cor) + '<span>' + esc(c.nomeCompleto) + '</span>' +
      (equipe && timeCaminho(p) ? quieto('· time ' + timeCaminho(p)) : ''));
    if (st === 'fila' || st === 'triagem') {
      var pos = p.posicao;
      var vPos = temValor(pos) && pos !== 0
        ? '<span>' + esc(pos + 'º') + '</span>' + (temValor(p.filaTotal) ? quieto('de ' + p.filaTotal + ' na fila') : '')
        : quieto('entra na fila após a triagem');
      linhas += linhaProp('posicao', 'ph-list-numbers', 'Posição', vPos);
    }
    var sla = objeto(p.sla);
    var prazos = sla.prazos && typeof sla.prazos === 'object' ? sla.prazos : null;
    if (prazos) {
      var horas = Number(prazos.resolucaoMin) / 60;
      var vPrazo = '<span>' + esc(UI.num(horas) + ' h úteis') + '</span>';
      if (UI.ATIVOS.indexOf(st) >= 0 && texto(sla.texto)) {
        vPrazo += sla.estourado ? ' <span class="prop-alerta">· ' + esc(sla.texto) + '</span>' : quieto('· ' + sla.texto);
      }
      linhas += linhaProp('prazo', 'ph-clock', 'Prazo', vPrazo);
    } else if (st === 'aprovacao') {
      linhas += linhaProp('prazo', 'ph-clock', 'Prazo', quieto('começa depois da aprovação'));
    }
    if (texto(p.previsao)) {
      linhas += linhaProp('previsao', 'ph-calendar-blank', 'Previsão', '<span>' + esc(textoPrevisao(p.previsao)) + '</span>' + quieto('· data prevista no Vandro'));
    }
    if (p.sprint && textoSprint(p.sprint)) {
      linhas += linhaProp('sprint', 'ph-flag-banner', 'Sprint', '<span>' + esc(textoSprint(p.sprint)) + '</span>' + quieto('· planejado no Vandro'));
    }
    if (equipe && p.score && typeof p.score === 'object') {
      linhas += linhaProp('score', 'ph-chart-bar', 'Score', UI.scoreBar(n, p.score, p.score.total));
    }
    return '<dl class="props">' + linhas + '</dl>';
  }

  function htmlVandro(p, n) {
    var v = vinculoDe(p);
    var h = '<section class="lado-grupo" aria-labelledby="pedVandroTit"><h3 id="pedVandroTit" class="lado-tit">Vandro</h3>';
    var code = codigoTask(p);
    if (code) {
      var labels = lista(v.labels).length ? v.labels : lista(p.labels);
      var nomes = lista(labels).map(function (l) { return typeof l === 'string' ? l : texto(objeto(l).nome); })
        .filter(function (l) { return l !== ''; });
      var sub = 'Pedidos · ' + nomeEspaco(p) + (timeTask(p) ? ' · time ' + timeTask(p) : '') + (nomes.length ? ' · labels ' + nomes.join(', ') : '');
      h += '<button type="button" class="task-btn" data-act="abrir-task" data-id="' + esc(n) + '">' +
        '<span class="task-linha"><i class="ph ph-planet" aria-hidden="true"></i><span class="mono">' + esc(code) + '</span> ' +
        '<span class="task-status">' + esc(UI.statusInfo(p.status).l) + '</span><i class="ph ph-arrow-square-out task-sai" aria-hidden="true"></i></span> ' +
        '<span class="task-sub">' + esc(sub) + '</span></button>';
    }
    if (!v) {
      h += '<p class="sync"><span class="sync-circulo" aria-hidden="true"></span>' +
        esc(p.status === 'aprovacao' ? 'task após a aprovação' : 'task ainda não criada') + '</p>';
    } else {
      var bom = v.statusSync === 'ok' || v.statusSync === 'pendente';
      h += '<p class="sync" data-falha="' + (bom ? 'false' : 'true') + '"><i class="ph ' + (bom ? 'ph-arrows-clockwise' : 'ph-warning') +
        '" aria-hidden="true"></i>' + esc(v.statusSyncTexto) + '</p>';
    }
    return h + '</section>';
  }

  function botao(p, n, nome, rotulo, o) {
    o = o || {};
    var acao = o.acao || nome;
    if (!P.pode(p, nome)) return '';
    var cls = o.link ? 'btn btn-texto btn-sm lado-link' : 'btn btn-sm btn-bloco' + (o.primario ? ' btn-primario' : '');
    return '<button type="button" class="' + cls + '" data-act="' + acao + '" data-id="' + esc(n) + '">' +
      (o.icone ? '<i class="ph ' + o.icone + '" aria-hidden="true"></i>' : '') + '<span>' + esc(rotulo) + '</span></button>';
  }

  function grupo(chave, titulo, botoes, nota) {
    if (!botoes) return '';
    var id = 'pedGrupo-' + chave;
    return '<section class="lado-grupo grupo-cmd" data-grupo="' + chave + '"' + (titulo ? ' aria-labelledby="' + id + '"' : ' aria-label="Reabrir"') + '>' +
      (titulo ? '<h3 id="' + id + '" class="lado-tit">' + esc(titulo) + '</h3>' : '') +
      '<div class="cmd-botoes">' + botoes + '</div>' + (nota ? '<p class="cmd-nota">' + esc(nota) + '</p>' : '') + '</section>';
  }

  function htmlComandos(p, n) {
    var vandro = noVandro(p);
    var aprov = grupo('aprovacao', 'Aprovação',
      botao(p, n, 'aprovar', 'Aprovar', { primario: true, icone: 'ph-check' }) + botao(p, n, 'negar', 'Negar'));
    var aceitar = P.pode(p, 'aceitar');
    var triagem = aceitar || p.status === 'aprovacao';
    var notaTriagem = '';
    if (aceitar && vandro) notaTriagem = 'Depois do aceite, a prioridade passa a ser do Vandro.';
    else if (!aceitar && p.status !== 'aprovacao' && vandro) notaTriagem = 'Estado, responsável e prazo mudam no Vandro e chegam aqui por webhook.';
    var tri = grupo(triagem ? 'triagem' : 'console', triagem ? 'Triagem' : 'Console',
      botao(p, n, 'aceitar', 'Aceitar na fila', { primario: true, icone: 'ph-check' }) +
      botao(p, n, 'redirecionar', 'Redirecionar', { icone: 'ph-arrow-bend-up-right' }) +
      botao(p, n, 'prioridade', 'Ajustar prioridade', { icone: 'ph-flag' }) +
      botao(p, n, 'mesclar', 'Mesclar com outro', { icone: 'ph-arrows-merge' }) +
      botao(p, n, 'pedir_info', 'Pedir informação', { acao: 'pedirinfo', icone: 'ph-chat-circle' }) +
      botao(p, n, 'recusar', 'Recusar', { link: true }), notaTriagem);
    var fila = grupo('fila', 'Fila interna',
      botao(p, n, 'assumir', 'Assumir', { primario: true, icone: 'ph-user' }) +
      botao(p, n, 'resolver', 'Marcar como resolvido', { primario: !P.pode(p, 'assumir'), icone: 'ph-check-circle' }),
      'Neste espaço o trabalho acontece aqui na Marlune, sem task no Vandro.');
    // "Ainda não" só faz sentido ao lado da confirmação; sem ela, reabrir é o link sozinho abaixo (um botão só).
    var confirma = P.pode(p, 'confirmar');
    var conf = grupo('confirmacao', 'Confirmação',
      botao(p, n, 'confirmar', 'Resolvido, obrigado', { primario: true, icone: 'ph-check-circle' }) + (confirma ? botao(p, n, 'reabrir', 'Ainda não') : ''));
    var reabrir = confirma ? '' : grupo('reabrir', '', botao(p, n, 'reabrir', 'Reabrir este pedido', { link: true, icone: 'ph-arrows-clockwise' }));
    var seguir = grupo('acompanhar', 'Acompanhar', botao(p, n, 'seguir', 'Acompanhar este pedido', { primario: true, icone: 'ph-eye' }),
      'Você recebe os avisos e entra como mais um solicitante: o pedido sobe no score.');
    var h = ehEquipe(p) ? aprov + tri + fila : conf + reabrir + seguir + aprov;
    if (P.pode(p, 'cancelar')) {
      h += '<p class="lado-cancelar">' + botao(p, n, 'cancelar', 'Cancelar este pedido', { link: true }) + '</p>';
    }
    return h;
  }

  function htmlHistorico(p) {
    var itens = lista(p.historico).map(function (e) {
      e = objeto(e);
      var ator = e.ator && typeof e.ator === 'object' ? e.ator : null;
      var trechos = lista(e.trechos);
      var corpo = trechos.length ? trechos.map(function (t) {
        t = objeto(t);
        return t.negrito ? '<b>' + esc(t.texto) + '</b>' : esc(t.texto);
      }).join('') : esc(e.texto);
      return '<li class="hist">' + (ator ? UI.avatar(ator, 20)
        : '<span class="hist-sistema" role="img" aria-label="Sistema"><i class="ph ph-planet" aria-hidden="true"></i></span>') +
        '<div class="hist-corpo"><span class="hist-texto">' + (ator ? '<span class="hist-ator">' + esc(ator.nome) + '</span> ' : '') + corpo + '</span>' +
        (texto(e.criadoEm) ? '<time class="hist-quando" datetime="' + esc(e.criadoEm) + '">' + esc(UI.haQuanto(e.criadoEm)) + '</time>' : '') +
        '</div></li>';
    }).join('');
    return '<section class="lado-grupo" aria-labelledby="pedHistTit"><h3 id="pedHistTit" class="lado-tit">Histórico</h3>' +
      (itens ? '<ol class="historico">' + itens + '</ol>' : '<p class="quieto">Nada registrado ainda.</p>') + '</section>';
  }

  function htmlLado(p, n) {
    var equipe = ehEquipe(p);
    var h = '<aside class="ped-lado" aria-labelledby="pedLadoTit"><h2 id="pedLadoTit" class="ped-bloco-tit">' +
      (equipe ? 'Propriedades' : 'Acompanhamento') + '</h2>';
    h += htmlPropriedades(p, n);
    if (equipe && noVandro(p)) h += htmlVandro(p, n);
    h += htmlComandos(p, n);
    h += htmlHistorico(p);
    return h + '</aside>';
  }

  // ---------------------------------------------------------------- tela

  function render(d, st, params) {
    d = objeto(d);
    var p = objeto(d.p);
    var n = texto(p.numero) || texto(params && params.numero);
    return '<div class="pagina ped" data-pedido="' + esc(n) + '" data-visao="' + (ehEquipe(p) ? 'equipe' : 'solicitante') + '">' +
      '<div class="ped-principal">' + htmlCabecalho(p, st, n) + htmlDescricao(p, d.ia, n) + htmlConversa(p, st, n) + '</div>' +
      htmlLado(p, n) + '</div>';
  }

  function esqueleto() {
    var e = UI.esq;
    var corpo = '<div class="ped-principal">' +
      '<div class="ped-cab"><div class="ped-cab-texto">' + e('180px') + e('62%', { altura: 22 }) + e('44%') + '</div>' +
      '<div class="ped-estado">' + e('110px', { altura: 14 }) + '</div></div>' +
      '<div class="ped-bloco">' + e('70px') + e('96%') + e('88%') + e('54%') + '</div>' +
      '<div class="ped-bloco">' + e('90px') +
      [0, 1, 2].map(function () { return '<div class="esq-msg">' + e('28px', { altura: 28, cls: 'esq-dot' }) + '<div>' + e('120px') + e('80%') + '</div></div>'; }).join('') +
      '</div></div>' +
      '<div class="ped-lado">' + e('96px') + [0, 1, 2, 3, 4].map(function () { return '<div class="esq-prop">' + e('84px') + e('60%') + '</div>'; }).join('') + '</div>';
    return UI.esqueleto(corpo, 'ped');
  }

  function pai(d, st) {
    var p = d && d.p ? objeto(d.p) : null;
    var me = objeto(objeto(st).me);
    if (p && ehEquipe(p)) {
      var c = caminhoDe(p);
      return linkCaminho(c, esc(c.nomeCompleto));
    }
    if (!p) return M.ehEquipe(me) ? '<a href="#/fila" data-go="fila">Console da fila</a>' : '<a href="#/meus" data-go="meus">Meus pedidos</a>';
    if (p.relacao === 'gestor' || (p.relacao === 'aprovador' && lista(me.gestorDe).length)) return '<a href="#/setor" data-go="setor">Pedidos do setor</a>';
    if (p.relacao === 'aprovador') return '<a href="#/aprovacoes" data-go="aprovacoes">Aprovações</a>';
    return '<a href="#/meus" data-go="meus">Meus pedidos</a>';
  }

  function topo(d, st) {
    var n = texto(objeto(objeto(objeto(st).rota).params).numero);
    return '<button type="button" class="icon-btn" data-back title="Voltar" aria-label="Voltar"><i class="ph ph-arrow-left" aria-hidden="true"></i></button>' +
      '<nav class="migalhas" aria-label="Migalhas de pão"><ol>' +
      '<li><a href="#/inicio" data-go="inicio">Início</a></li><li>' + pai(d, st) + '</li>' +
      '<li><span aria-current="page">' + esc(n) + '</span></li></ol></nav>';
  }

  function montar(el, d, st) {
    var campo = el.querySelector('#' + ID_TEXTO);
    if (campo) {
      campo.addEventListener('keydown', function (ev) {
        if (ev.key === 'Enter' && (ev.ctrlKey || ev.metaKey)) {
          ev.preventDefault();
          M.executar('atalho', campo, ev);
        }
      });
    }
    T.noPedido(texto(st.rota.params.numero), st);
    // Só uma abertura nova leva o foco ao título; a recarga de fundo não.
    var chave = texto(st.rota.params.numero) + ':' + st.navegacao;
    if (chave !== focado) {
      var titulo = el.querySelector('#' + ID_TITULO);
      if (titulo) {
        focado = chave;
        try { titulo.focus({ preventScroll: true }); } catch (e) { /* nada */ }
      }
    }
  }

  // ---------------------------------------------------------------- ações

  function doContexto(ctx) {
    var p = ctx && ctx.dados && ctx.dados.p ? objeto(ctx.dados.p) : null;
    var n = texto(ctx && ctx.id) || texto(p && p.numero) || texto(ctx && ctx.params && ctx.params.numero);
    return { p: p || {}, n: n, carregado: !!p };
  }

  function campoTexto() { return document.getElementById(ID_TEXTO); }

  function enviar(ctx, interna) {
    var c = doContexto(ctx);
    var campo = campoTexto();
    var valor = campo && campo.value ? campo.value : (rascunhos[c.n] || '');
    var corpo = valor.trim();
    if (!corpo) {
      if (campo) campo.focus();
      return undefined;
    }
    if (enviando || !c.carregado) return undefined;
    var p = c.p;
    var code = codigoTask(p);
    var aviso;
    if (interna) aviso = 'Nota interna registrada' + (code ? ' · comentada na task ' + code : '');
    else if (p.status === 'aguardando' && p.quemPediu) aviso = 'Resposta enviada · prazo voltou a correr';
    else if (ehEquipe(p)) aviso = 'Resposta enviada a ' + primeiroSolicitante(p) + (code ? ' e comentada na task ' + code : '');
    else aviso = 'Mensagem enviada à ' + nomeEspaco(p);
    enviando = true;
    var n = c.n;
    var envio = P.comando(interna ? 'nota_interna' : 'responder', n, { corpo: corpo }).then(function (r) {
      delete rascunhos[n];
      var atual = campoTexto();
      if (atual) atual.value = '';
      return r;
    });
    var fim = function () { enviando = false; };
    var r = M.rodar(envio, { toast: aviso, icone: 'ph-paper-plane-right' });
    r.then(fim, fim);
    return r;
  }

  // O atalho faz o que o botão principal do compositor faz: responder quando
  // `acoes` deixa; só com a nota interna, a nota.
  function enviarPeloAtalho(ctx) {
    var p = doContexto(ctx).p;
    if (P.pode(p, 'responder')) return enviar(ctx, false);
    if (P.pode(p, 'nota_interna')) return enviar(ctx, true);
    return undefined;
  }

  function sugerirResposta(ctx) {
    var n = doContexto(ctx).n;
    return Api.get(P.rota(n, '/resposta-sugerida')).then(function (r) {
      var t = texto(objeto(r).texto);
      if (!t) return;
      rascunhos[n] = t;
      var campo = campoTexto();
      if (campo) {
        campo.value = t;
        campo.focus();
      }
    });
  }

  function simples(nome, aviso, icone, abrir) {
    return function (ctx) {
      var n = doContexto(ctx).n;
      return M.rodar(P.comando(nome, n, {}), { toast: aviso(n), icone: icone, numero: abrir ? n : undefined });
    };
  }

  function redirecionar(ctx) {
    var c = doContexto(ctx);
    var p = c.p, n = c.n;
    return Api.get('/api/filas', { espaco: texto(objeto(p.espaco).slug) }).then(function (r) {
      var caminhos = lista(objeto(r).caminhos).filter(function (x) {
        return x && x.caminho && typeof x.caminho === 'object' && x.caminho.ativo !== false;
      });
      var porSlug = {};
      var ops = caminhos.map(function (x) {
        var k = x.caminho;
        var time = texto(objeto(x.time).key);
        var wip = objeto(x.wip);
        porSlug[texto(k.slug)] = x;
        return [texto(k.slug), texto(k.nomeCompleto) || texto(k.slug),
          (time ? 'time ' + time + ' · ' : '') + 'WIP ' + (temValor(wip.ativos) ? wip.ativos : 0) + (temValor(wip.limite) ? '/' + wip.limite : ''),
          UI.camDot(k.cor)];
      });
      P.dialogos.redirecionar(n, {
        corpo: noVandro(p) ? 'Troca o caminho e move a task de time no Vandro. Quem pediu é avisado.' : 'Troca o caminho do pedido. Quem pediu é avisado.',
        opcoes: ops,
        atual: texto(caminhoDe(p).slug),
        aviso: function (slug) {
          var x = porSlug[slug] || {};
          var time = texto(objeto(x.time).key);
          var nome = texto(objeto(x.caminho).nomeCompleto) || slug;
          return n + ' → ' + nome + (time && noVandro(p) ? ' · task movida para o time ' + time : '');
        }
      });
    });
  }

  function prioridade(ctx) {
    var c = doContexto(ctx);
    var p = c.p, n = c.n;
    return Api.get('/api/espaco', { espaco: texto(objeto(p.espaco).slug) }).then(function (r) {
      var rotulos = {};
      var ops = lista(objeto(r).niveis).map(function (x) {
        x = objeto(x);
        rotulos[texto(x.nivel)] = texto(x.rotulo);
        return [texto(x.nivel), texto(x.nivel) + ' · ' + texto(x.rotulo),
          'base ' + UI.num(x.base) + ' · solução em ' + UI.num(x.resolucaoHoras) + ' h úteis', UI.bars(x.nivel)];
      });
      P.dialogos.prioridade(n, {
        opcoes: ops,
        atual: texto(p.nivel),
        aviso: function (nivel) { return n + ' agora é ' + nivel + (rotulos[nivel] ? ' · ' + rotulos[nivel] : ''); }
      });
    });
  }

  function mesclar(ctx) {
    var c = doContexto(ctx);
    var p = c.p, n = c.n;
    var consulta = { escopo: 'fila', espaco: texto(objeto(p.espaco).slug), ordem: 'score', pageSize: 200 };
    return Api.get('/api/pedidos', consulta).then(function (r) {
      var itens = lista(objeto(r).itens).filter(function (x) {
        return x && typeof x === 'object' && texto(x.numero) && x.numero !== n && !x.confidencial;
      });
      var b = objeto(objeto(p.score).config).bonusSolicitante;
      P.dialogos.mesclar(n, {
        bonus: typeof b === 'number' && isFinite(b) ? b : 5,
        opcoes: itens.map(function (x) {
          return [texto(x.numero), texto(x.numero) + ' · ' + texto(x.titulo),
            texto(caminhoDe(x).nomeCompleto) + ' · ' + (texto(objeto(x.solicitante).setor) || 'sem setor'), UI.statusIcon(x.status)];
        }),
        depois: M.voltar
      });
    });
  }

  function pedirInfo(ctx) {
    var c = doContexto(ctx);
    var p = c.p;
    P.dialogos.pedirInfo(c.n, { primeiroNome: primeiroSolicitante(p), nome: texto(objeto(p.solicitante).nome), vandro: noVandro(p) });
  }

  function recusar(ctx) {
    var c = doContexto(ctx);
    var p = c.p, n = c.n;
    var comTask = noVandro(p) && !!vinculoDe(p);
    P.dialogos.recusar(n, {
      corpo: (comTask ? 'Cancela o pedido e a task no Vandro. ' : 'Cancela o pedido. ') + texto(objeto(p.solicitante).nome) +
        ' recebe o motivo. Use para o que não é da ' + nomeEspaco(p) + ' ou já foi resolvido.',
      aviso: n + ' recusado' + (comTask ? ' · task cancelada no Vandro' : ''),
      depois: M.voltar
    });
  }

  function cancelar(ctx) {
    var c = doContexto(ctx);
    var p = c.p, n = c.n;
    var comTask = noVandro(p) && p.status !== 'aprovacao';
    UI.dialogo({
      icon: 'ph-x-circle',
      danger: true,
      title: 'Cancelar ' + n + '?',
      body: comTask ? 'A task do Vandro vai para Cancelado com o seu motivo e o time é avisado. Você pode abrir outro pedido depois.'
        : 'O pedido é cancelado com o seu motivo e o time é avisado. Você pode abrir outro pedido depois.',
      label: 'Motivo',
      optional: true,
      placeholder: 'Ex.: resolvi reiniciando; não precisa mais.',
      confirm: 'Cancelar pedido',
      onOk: function (motivo) {
        return M.rodar(P.comando('cancelar', n, motivo ? { motivo: motivo } : {}), {
          toast: n + ' cancelado' + (comTask ? ' · task movida para Cancelado no Vandro' : ''),
          icone: 'ph-x-circle'
        });
      }
    });
  }

  function resolver(ctx) {
    var n = doContexto(ctx).n;
    UI.dialogo({
      icon: 'ph-check-circle',
      title: 'Resolver ' + n + '?',
      body: 'Quem pediu recebe o aviso para confirmar. Sem resposta, o pedido encerra sozinho.',
      label: 'Nota para quem pediu',
      optional: true,
      placeholder: 'Ex.: troquei o cabo de rede do box 2.',
      confirm: 'Marcar como resolvido',
      onOk: function (nota) {
        return M.rodar(P.comando('resolver', n, nota ? { nota: nota } : {}), {
          toast: n + ' resolvido · quem pediu vai confirmar',
          icone: 'ph-check-circle'
        });
      }
    });
  }

  function aceitar(ctx) {
    var c = doContexto(ctx);
    var p = c.p, n = c.n;
    var time = timeCaminho(p);
    return M.rodar(P.comando('aceitar', n, {}), {
      toast: noVandro(p) ? n + ' aceito · task movida para o Backlog' + (time ? ' do time ' + time : '') : n + ' aceito · entrou na fila',
      icone: 'ph-check-circle',
      numero: n
    });
  }

  // Mesclado, o pedido virou duplicata: a página dele não é mais onde o trabalho está.
  var acoesIa = P.acoesIa(function (ctx) {
    return { numero: doContexto(ctx).n, ia: ctx && ctx.dados ? ctx.dados.ia : null };
  }, { depois: M.voltar });

  var acoes = {
    rascunho: function (ctx) {
      var n = doContexto(ctx).n;
      if (n && ctx.el) rascunhos[n] = ctx.el.value;
    },
    msg: function (ctx) { return enviar(ctx, false); },
    nota: function (ctx) { return enviar(ctx, true); },
    atalho: enviarPeloAtalho,
    'sugerir-resposta': sugerirResposta,
    'abrir-task': function (ctx) {
      var url = enderecoTask(doContexto(ctx).p);
      return url ? Api.abrirLink(url) : undefined;
    },
    score: P.score,
    aprovar: function (ctx) {
      var c = doContexto(ctx);
      return P.aprovar(c.n, objeto(c.p.espaco).destino);
    },
    negar: function (ctx) {
      var c = doContexto(ctx);
      P.negar(c.n, objeto(c.p.solicitante).nome);
    },
    aceitar: aceitar,
    redirecionar: redirecionar,
    prioridade: prioridade,
    mesclar: mesclar,
    pedirinfo: pedirInfo,
    recusar: recusar,
    'ia-aplicar': acoesIa.aplicar,
    'ia-descartar': acoesIa.descartar,
    'ia-mesclar': acoesIa.mesclar,
    confirmar: simples('confirmar', function (n) { return n + ' encerrado. Obrigado por confirmar.'; }, 'ph-check-circle', false),
    reabrir: simples('reabrir', function (n) { return n + ' reaberto · voltou para a triagem'; }, 'ph-arrows-clockwise', true),
    cancelar: cancelar,
    seguir: simples('seguir', function (n) { return 'Você acompanha ' + n + ' · +1 solicitante no score'; }, 'ph-arrows-merge', false),
    assumir: function (ctx) { return P.assumir(doContexto(ctx).n); },
    resolver: resolver
  };

  // Teclas e paleta: os comandos de triagem e assumir deste pedido, pelas mesmas ações dos botões.
  var COMANDOS = {
    aceitar: 'aceitar', redirecionar: 'redirecionar', prioridade: 'prioridade', mesclar: 'mesclar',
    pedir_info: 'pedirinfo', assumir: 'assumir'
  };

  M.views.pedido = {
    icone: 'ph-file-text',
    teclado: 'pedido',
    comandos: COMANDOS,
    itemAtual: function (d) {
      var p = d && d.p ? objeto(d.p) : null;
      return p && texto(p.numero) ? { numero: texto(p.numero), acoes: lista(p.acoes) } : null;
    },
    comandosPaleta: function () { return T.comandosPaleta(M.views.pedido); },
    carregar: carregar,
    complementar: complementar,
    esqueleto: esqueleto,
    render: render,
    topo: topo,
    montar: montar,
    acoes: acoes
  };
})();
