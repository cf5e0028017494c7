// Peças de pedido que várias telas usam (Meus pedidos, Pedidos do setor, a
// página do pedido, Novo pedido, Aprovações, Console): caminho das ações, texto
// de posição, linha da lista, aprovar, negar, assumir, distribuição do modelo, cartão da
// IA com os cliques dele e detalhamento do score. Publica MarlunePedido e não
// guarda estado: tudo sai como texto HTML escapado pelo kit, e os cliques passam
// pela delegação única do núcleo (data-open, data-act, data-score).
(function () {
  'use strict';

  var M = window.Marlune;
  var Api = window.MarluneApi;
  var UI = window.MarluneUI;
  var esc = UI.esc;

  var BASE = '/api/pedidos/';
  var SEM_MESCLA = 'Nenhum outro pedido ativo para mesclar.';

  // Vocabulário `acoes`: nome → sufixo do POST e membros fixos do corpo.
  // Uma tela mostra o botão de um comando só quando `pode(p, nome)`.
  var ACOES = {
    aprovar: { sufixo: '/aprovacao', fixo: { decisao: 'aprovar' } },
    negar: { sufixo: '/aprovacao', fixo: { decisao: 'negar' } },
    aceitar: { sufixo: '/triagem/aceitar' },
    redirecionar: { sufixo: '/triagem/redirecionar' },
    prioridade: { sufixo: '/triagem/prioridade' },
    mesclar: { sufixo: '/triagem/mesclar' },
    pedir_info: { sufixo: '/triagem/pedir-info' },
    recusar: { sufixo: '/triagem/recusar' },
    aplicar_ia: { sufixo: '/triagem/aplicar-ia' },
    assumir: { sufixo: '/assumir' },
    resolver: { sufixo: '/resolver' },
    confirmar: { sufixo: '/confirmar' },
    reabrir: { sufixo: '/reabrir' },
    seguir: { sufixo: '/seguir' },
    cancelar: { sufixo: '/cancelar' },
    responder: { sufixo: '/mensagens', fixo: { visibilidade: 'publica' } },
    nota_interna: { sufixo: '/mensagens', fixo: { visibilidade: 'interna' } }
  };
  Object.keys(ACOES).forEach(function (k) {
    if (ACOES[k].fixo) Object.freeze(ACOES[k].fixo);
    Object.freeze(ACOES[k]);
  });
  Object.freeze(ACOES);
  var proprio = Object.prototype.hasOwnProperty;

  function texto(v) { return v === null || v === undefined ? '' : String(v); }
  function objeto(v) { return v && typeof v === 'object' ? v : {}; }
  function lista(v) { return Array.isArray(v) ? v : []; }
  function temValor(v) { return v !== null && v !== undefined && v !== ''; }

  // "/api/pedidos/" + número codificado + sufixo: rota('PED-1043', '/confirmar').
  function rota(numero, sufixo) {
    return BASE + encodeURIComponent(texto(numero)) + texto(sufixo);
  }

  // O BFF decide: o comando só existe para esta pessoa quando `acoes` o nomeia.
  function pode(p, nome) {
    return !!p && Array.isArray(p.acoes) && p.acoes.indexOf(nome) >= 0;
  }

  // POST do comando `nome` do vocabulário em `numero`; os membros fixos
  // (decisao, visibilidade) vão na frente do corpo dado. Devolve a promessa da ponte.
  function comando(nome, numero, corpo) {
    if (!proprio.call(ACOES, nome)) {
      return Promise.reject(new Api.Erro(0, 'ACAO_DESCONHECIDA', 'Não deu certo. Tente de novo.'));
    }
    var a = ACOES[nome];
    var c = {};
    var fixo = a.fixo || {};
    Object.keys(fixo).forEach(function (k) { c[k] = fixo[k]; });
    var dado = objeto(corpo);
    Object.keys(dado).forEach(function (k) { if (!proprio.call(fixo, k)) c[k] = dado[k]; });
    return Api.post(rota(numero, a.sufixo), c);
  }

  // Texto de posição de uma linha; a posição e o rótulo vêm prontos do BFF.
  function info(p) {
    p = objeto(p);
    var st = p.status;
    var pos = Number(p.posicao);
    if (st === 'fila' && isFinite(pos) && pos !== 0) {
      return p.posicao + 'º na fila';
    }
    if (st === 'atendimento' && p.responsavel) {
      var nome = UI.primeiroNome(objeto(p.responsavel).nome);
      if (nome) return 'com ' + nome;
    }
    if (st === 'aguardando') {
      if (p.statusRotulo === UI.STATUS.aguardando.me) return 'aguardando você';
      return 'aguardando ' + (p.solicitante ? UI.primeiroNome(objeto(p.solicitante).nome) : '');
    }
    return UI.statusInfo(st).l;
  }

  // Linha de pedido: estado, botão que abre (número e título), caminho,
  // posição, idade e responsável.
  function linha(p) {
    p = objeto(p);
    var nr = texto(p.numero);
    var cam = p.caminho && typeof p.caminho === 'object' ? p.caminho : null;
    return '<div class="pedido-linha" data-row="' + esc(nr) + '" data-vd-row>' +
      UI.statusDot(p.status, p.statusRotulo) +
      '<button type="button" class="pl-abrir" data-open="' + esc(nr) + '" aria-label="' +
      esc('Abrir pedido ' + nr + ': ' + texto(p.titulo)) + '">' +
      '<span class="pl-numero">' + esc(nr) + '</span> <span class="pl-titulo">' + esc(p.titulo) + '</span></button>' +
      '<span class="pl-caminho">' + (cam && cam.nomeCompleto ? UI.camDot(cam.cor) + '<span>' + esc(cam.nomeCompleto) + '</span>' : '') + '</span>' +
      '<span class="pl-info">' + esc(info(p)) + '</span>' +
      '<span class="pl-idade">' + esc(p.idadeTexto) + '</span>' +
      UI.avatar(p.responsavel || null) +
      '</div>';
  }

  // Aprova pelo padrão de escrita do núcleo (aviso, recarga da tela e dos
  // contadores). A promessa rejeita na falha: a ação do núcleo mostra o erro.
  function aprovar(numero, destino) {
    var nr = texto(numero);
    return M.rodar(comando('aprovar', nr, {}), {
      toast: nr + ' aprovado' + (destino === 'interna' ? '' : ' · criando a task no Vandro…'),
      icone: 'ph-arrows-clockwise',
      numero: nr
    });
  }

  // Assumir não tem diálogo: a página do pedido e o Console (pela tecla t ou
  // pela paleta) rodam o mesmo comando, com o mesmo aviso.
  function assumir(numero) {
    var nr = texto(numero);
    return M.rodar(comando('assumir', nr, {}), { toast: 'Você assumiu ' + nr + ' · quem pediu foi avisado', icone: 'ph-user' });
  }

  // Abre o diálogo de negar. Na falha o diálogo fica aberto com o motivo
  // digitado e a mensagem do serviço (comportamento do diálogo do kit).
  function negar(numero, nomeSolicitante) {
    var nr = texto(numero);
    var nome = texto(nomeSolicitante).trim() || 'quem pediu';
    UI.dialogo({
      icon: 'ph-x-circle',
      danger: true,
      title: 'Negar ' + nr + '?',
      body: 'O pedido é cancelado e ' + nome + ' recebe o motivo por e-mail. Dá para abrir de novo depois.',
      label: 'Motivo',
      placeholder: 'Ex.: já temos esse relatório no BI; use o painel de devoluções.',
      confirm: 'Negar pedido',
      onOk: function (motivo) {
        var corpo = {};
        if (motivo) corpo.motivo = motivo;
        return M.rodar(comando('negar', nr, corpo), {
          toast: nr + ' negado. Quem pediu foi avisado.',
          icone: 'ph-x-circle'
        });
      }
    });
  }

  // Percentual de 0 a 100, inteiro: o que não é número vale 0.
  function pctLimitado(v) {
    var n = Number(v);
    if (isNaN(n)) return 0;
    return Math.min(100, Math.max(0, Math.round(n)));
  }

  // Distribuição do modelo de decisão: uma opção por linha, com trilho e percentual.
  function distribuicao(itens) {
    var ops = lista(itens);
    if (!ops.length) return '';
    return '<div class="ia-dist" role="img" aria-label="Distribuição do modelo de decisão">' + ops.map(function (o) {
      o = objeto(o);
      var pc = pctLimitado(o.pct);
      return '<div class="ia-dist-op" data-top="' + (o.top ? 'true' : 'false') + '">' +
        '<i class="ph ' + UI.icone(o.icone, 'ph-question') + ' ia-dist-ic" aria-hidden="true"></i>' +
        '<span class="ia-dist-rotulo">' + esc(o.rotulo) + '</span>' +
        '<span class="ia-dist-trilho"><span class="ia-dist-barra" style="width:' + pc + '%"></span></span>' +
        '<span class="ia-dist-pct">' + pc + '%</span></div>';
    }).join('') + '</div>';
  }

  // Marca em negrito os trechos destacados e um percentual de 1 a 3 dígitos no
  // começo. A busca é no texto cru e cada pedaço sai escapado: achar o trecho
  // escapado no texto escapado dá o mesmo, sem cortar uma entidade ao meio.
  // Trechos sobrepostos ou vizinhos viram um negrito só.
  function destacar(t, destaques, inicio) {
    t = texto(t);
    var marca = new Array(t.length);
    lista(destaques).forEach(function (d) {
      var alvo = texto(d);
      if (!alvo) return;
      for (var i = t.indexOf(alvo); i >= 0; i = t.indexOf(alvo, i + 1)) {
        for (var j = i; j < i + alvo.length; j++) marca[j] = true;
      }
    });
    // Quem passa `inicio` diz qual começo vai em negrito; senão vale um percentual de 1 a 3 dígitos.
    var pc = typeof inicio === 'string' ? (inicio && t.indexOf(inicio) === 0 ? [inicio] : null) : /^\d{1,3}%/.exec(t);
    if (pc) for (var k = 0; k < pc[0].length; k++) marca[k] = true;
    var h = '', ini = 0;
    while (ini < t.length) {
      var fim = ini;
      while (fim < t.length && !!marca[fim] === !!marca[ini]) fim++;
      var pedaco = esc(t.slice(ini, fim));
      h += marca[ini] ? '<b>' + pedaco + '</b>' : pedaco;
      ini = fim;
    }
    return h;
  }

  // Cartão da sugestão da IA para o registro `c` (`cartao` do BFF). Opções:
  //   o.attrs(acao)  texto de atributos de cada botão (data-act/data-ai, data-id, data-alvo), já escapado pela tela;
  //   o.fato(f)      conteúdo HTML de um fato no lugar do padrão (ícone, valor, detalhe);
  //   o.destaques    trechos do texto em negrito;
  //   o.inicio       texto que vai em negrito só quando abre o texto (no lugar do percentual do começo);
  //   o.confianca(c) texto do selo de confiança no lugar do padrão;
  //   o.distribuicao(lista) HTML da distribuição no lugar do padrão.
  function cartaoIa(c, o) {
    c = objeto(c);
    o = o || {};
    var nomeCartao = texto(c.eyebrow) || 'Sugestão da IA';
    var h = '<section class="ia-cartao" data-tipo="' + esc(c.tipo) + '" aria-label="' + esc(nomeCartao) + '">';

    h += '<div class="ia-cab"><i class="ph ph-sparkle ia-brilho" aria-hidden="true"></i>' +
      '<span class="ia-eyebrow">' + esc(c.eyebrow) + '</span>' +
      (texto(c.origem) ? '<span class="ia-origem"> · ' + esc(c.origem) + '</span>' : '');
    if (texto(c.confianca)) {
      h += '<span class="ia-confianca" data-nivel="' + esc(c.confianca) + '">' +
        esc(typeof o.confianca === 'function' ? texto(o.confianca(c)) : texto(c.confiancaRotulo) || 'confiança ' + c.confianca) + '</span>';
    }
    h += '</div>';

    if (texto(c.texto)) h += '<p class="ia-texto">' + destacar(c.texto, o.destaques, o.inicio) + '</p>';

    h += typeof o.distribuicao === 'function' ? texto(o.distribuicao(lista(c.distribuicao))) : distribuicao(c.distribuicao);

    var fatos = lista(c.fatos);
    if (fatos.length) {
      h += '<dl class="ia-fatos">' + fatos.map(function (f) {
        f = objeto(f);
        var valor = typeof o.fato === 'function' ? texto(o.fato(f))
          : (f.icone ? '<i class="ph ' + UI.icone(f.icone) + '" aria-hidden="true"></i>' : '') +
            '<span>' + esc(f.valor) + '</span>' +
            (texto(f.detalhe) ? '<span class="ia-fato-detalhe">' + esc(f.detalhe) + '</span>' : '');
        return '<div class="ia-fato"><dt>' + esc(f.rotulo) + '</dt><dd>' + valor + '</dd></div>';
      }).join('') + '</dl>';
    }

    var acoes = lista(c.acoes);
    if (texto(c.ajuda) || acoes.length) {
      h += '<div class="ia-acoes">' + (texto(c.ajuda) ? '<p class="ia-ajuda">' + esc(c.ajuda) + '</p>' : '') +
        acoes.map(function (a) {
          a = objeto(a);
          var attrs = typeof o.attrs === 'function' ? texto(o.attrs(a)) : '';
          if (attrs) attrs = ' ' + attrs;
          if (a.primaria) {
            return '<button type="button" class="btn btn-primario btn-sm"' + attrs + '>' +
              (a.icone ? '<i class="ph ' + UI.icone(a.icone) + '" aria-hidden="true"></i>' : '') +
              '<span>' + esc(a.rotulo) + '</span></button>';
          }
          return '<button type="button" class="btn btn-texto"' + attrs + '>' + esc(a.rotulo) + '</button>';
        }).join('') + '</div>';
    }
    return h + '</section>';
  }

  function inteiro(v) {
    var n = Number(v);
    if (v === null || v === undefined || v === '' || !isFinite(n)) return '—';
    return String(Math.round(n) || 0);
  }

  // Conteúdo do popover de detalhamento (resposta de GET /api/pedidos/:numero/score).
  function htmlScore(s, numero) {
    s = objeto(s);
    var parcelas = lista(s.parcelas);
    return '<div class="score-pop"><h2 class="score-pop-titulo">Score de ' + esc(texto(s.numero) || texto(numero)) + '</h2>' +
      '<dl class="score-pop-lista">' + parcelas.map(function (pa) {
        pa = objeto(pa);
        return '<div class="score-pop-linha"><dt>' + esc(pa.rotulo) +
          (texto(pa.texto) ? '<small>' + esc(pa.texto) + '</small>' : '') + '</dt><dd>' + inteiro(pa.valor) + '</dd></div>';
      }).join('') +
      '<div class="score-pop-linha score-pop-total"><dt>Total</dt><dd>' + inteiro(s.total) + '</dd></div></dl></div>';
  }

  // Ação `score` pronta para as telas (acoes: { score: MarlunePedido.score }):
  // lê o número do data-score do botão, pede o detalhamento e abre o popover
  // nele. Na falha a promessa rejeita e o núcleo mostra o aviso de erro; nada abre.
  function score(ctx) {
    var el = ctx && ctx.el;
    var nr = el && el.getAttribute ? texto(el.getAttribute('data-score')) : '';
    if (!nr && ctx) nr = texto(ctx.id);
    if (!nr) return undefined;
    var navegacao = M.state.navegacao;
    return Api.get(rota(nr, '/score')).then(function (s) {
      // A pessoa já foi para outra tela: nada de popover sobre ela.
      if (M.state.navegacao !== navegacao || M.state.fase !== 'app') return;
      var ancora = el;
      // A tela foi redesenhada enquanto a resposta vinha: pendura no botão novo.
      if (!ancora || !ancora.isConnected) {
        ancora = document.querySelector('#view [data-score="' + CSS.escape(nr) + '"]');
      }
      if (!ancora) return;
      var n = lista(s && s.parcelas).length;
      UI.popover({ ancora: ancora, rotulo: 'Detalhamento do score', altura: 78 + 34 * n, html: htmlScore(s, nr) });
    });
  }

  // ---------------------------------------------------------------- diálogos de triagem
  // A página do pedido e o Console usam os mesmos diálogos; cada tela monta as
  // opções e os textos que mudam entre elas, e aqui ficam o diálogo, o comando
  // e o aviso. Escolher de novo o valor atual fecha sem pedir nada.

  // o: opcoes ([slug, nome, descrição, ícone]), atual, corpo, aviso(slug).
  function dialogoRedirecionar(numero, o) {
    var nr = texto(numero);
    UI.dialogo({
      icon: 'ph-arrow-bend-up-right',
      title: 'Redirecionar ' + nr,
      body: o.corpo,
      pick: lista(o.opcoes),
      cur: o.atual,
      onPick: function (slug) {
        if (slug === o.atual) return undefined;
        return M.rodar(comando('redirecionar', nr, { caminho: slug }), {
          toast: o.aviso(slug), icone: 'ph-arrow-bend-up-right', numero: nr
        });
      }
    });
  }

  // o: opcoes ([nivel, texto, descrição, barras]), atual, aviso(nivel).
  function dialogoPrioridade(numero, o) {
    var nr = texto(numero);
    UI.dialogo({
      icon: 'ph-flag',
      title: 'Prioridade de entrada',
      body: 'Vale até o aceite; depois a prioridade passa a ser do Vandro. O ajuste fica no histórico.',
      pick: lista(o.opcoes),
      cur: o.atual,
      onPick: function (nivel) {
        if (nivel === o.atual) return undefined;
        return M.rodar(comando('prioridade', nr, { nivel: nivel }), { toast: o.aviso(nivel), icone: 'ph-flag', numero: nr });
      }
    });
  }

  // Mescla `numero` em `alvo`; o aviso leva o número do alvo, que é onde o
  // trabalho segue. o.viaIa marca a origem no cartão; o.depois roda no sucesso.
  function mesclarEm(numero, alvo, o) {
    o = o || {};
    var nr = texto(numero);
    var corpo = { alvo: alvo };
    if (o.viaIa) corpo.viaIa = true;
    var r = M.rodar(comando('mesclar', nr, corpo), {
      toast: function (resp) {
        var s = objeto(objeto(resp).alvo).score;
        return nr + ' mesclado em ' + alvo + (typeof s === 'number' && isFinite(s) ? ' · score de ' + alvo + ' subiu para ' + Math.round(s) : '');
      },
      icone: 'ph-arrows-merge',
      numero: alvo
    });
    return typeof o.depois === 'function' ? r.then(function (v) { o.depois(); return v; }) : r;
  }

  // o: opcoes ([numero, texto, descrição, ícone]), bonus (número), depois.
  // Sem candidatos não há o que escolher: um aviso no lugar de uma lista vazia.
  function dialogoMesclar(numero, o) {
    var nr = texto(numero);
    if (!lista(o.opcoes).length) {
      UI.toast(SEM_MESCLA, 'ph-info');
      return;
    }
    UI.dialogo({
      icon: 'ph-arrows-merge',
      title: 'Mesclar ' + nr + ' em…',
      body: 'O pedido vira duplicata do escolhido: mesma task, +' + UI.num(o.bonus) + ' no score por solicitante e os dois recebem as mesmas atualizações.',
      pick: lista(o.opcoes),
      onPick: function (alvo) { return mesclarEm(nr, alvo, { depois: o.depois }); }
    });
  }

  // o: primeiroNome e nome de quem pediu, vandro (o pedido tem task).
  function dialogoPedirInfo(numero, o) {
    var nr = texto(numero);
    UI.dialogo({
      icon: 'ph-chat-circle',
      title: 'Pedir informação a ' + texto(o.primeiroNome),
      body: o.vandro
        ? 'Aplica a label Aguardando solicitante na task, pausa o SLA e avisa por e-mail. Quando a pessoa responder, a label sai e o prazo volta.'
        : 'Pausa o SLA e avisa por e-mail. Quando a pessoa responder, o prazo volta.',
      label: 'O que você precisa saber?',
      placeholder: 'Ex.: qual o número de um pedido que deu erro e o horário?',
      confirm: 'Enviar e pausar o prazo',
      onOk: function (t) {
        if (!t) return false;
        return M.rodar(comando('pedir_info', nr, { texto: t }), {
          toast: 'Pergunta enviada a ' + texto(o.nome) + ' · SLA pausado', icone: 'ph-eye', numero: nr
        });
      }
    });
  }

  // o: corpo, aviso, depois (roda no sucesso).
  function dialogoRecusar(numero, o) {
    var nr = texto(numero);
    UI.dialogo({
      icon: 'ph-x-circle',
      danger: true,
      title: 'Recusar ' + nr + '?',
      body: o.corpo,
      label: 'Motivo',
      placeholder: 'Ex.: isso é com o Facilities; abra pelo espaço deles.',
      confirm: 'Recusar pedido',
      onOk: function (motivo) {
        if (!motivo) return false;
        var r = M.rodar(comando('recusar', nr, { motivo: motivo }), { toast: o.aviso, icone: 'ph-x-circle' });
        return typeof o.depois === 'function' ? r.then(function (v) { o.depois(); return v; }) : r;
      }
    });
  }

  // Sugestão da IA: aplicar registra no histórico; descartar só recarrega.
  function aplicarIa(numero, sugestaoId) {
    var nr = texto(numero);
    return M.rodar(comando('aplicar_ia', nr, { sugestaoId: sugestaoId }), {
      toast: 'Sugestão aplicada em ' + nr + ' · registrada no histórico', icone: 'ph-sparkle', numero: nr
    });
  }
  function descartarIa(numero, sugestaoId) {
    return M.rodar(Api.post(rota(numero, '/ia/descartar'), { sugestaoId: sugestaoId }), {});
  }

  // Cliques do cartão da IA (ia-aplicar, ia-descartar, ia-mesclar) para a tabela
  // de ações de uma tela. Cada tela guarda o pedido e a sugestão num lugar:
  // de(ctx) devolve { numero, ia }. Sem o id da sugestão, ou sem data-alvo no
  // botão de mesclar, o clique não faz nada. o.depois roda depois de mesclar.
  function acoesIa(de, o) {
    o = o || {};
    function idDe(ia) {
      return ia && typeof ia === 'object' && temValor(ia.sugestaoId) ? ia.sugestaoId : null;
    }
    return {
      aplicar: function (ctx) {
        var c = de(ctx);
        var id = idDe(c.ia);
        return id === null ? undefined : aplicarIa(c.numero, id);
      },
      descartar: function (ctx) {
        var c = de(ctx);
        var id = idDe(c.ia);
        return id === null ? undefined : descartarIa(c.numero, id);
      },
      mesclar: function (ctx) {
        var alvo = ctx.el ? texto(ctx.el.getAttribute('data-alvo')) : '';
        if (!alvo) return undefined;
        return mesclarEm(de(ctx).numero, alvo, { viaIa: true, depois: o.depois });
      }
    };
  }

  window.MarlunePedido = {
    ACOES: ACOES,
    rota: rota,
    pode: pode,
    comando: comando,
    info: info,
    linha: linha,
    aprovar: aprovar,
    negar: negar,
    assumir: assumir,
    distribuicao: distribuicao,
    cartaoIa: cartaoIa,
    score: score,
    mesclarEm: mesclarEm,
    aplicarIa: aplicarIa,
    descartarIa: descartarIa,
    acoesIa: acoesIa,
    dialogos: {
      redirecionar: dialogoRedirecionar,
      prioridade: dialogoPrioridade,
      mesclar: dialogoMesclar,
      pedirInfo: dialogoPedirInfo,
      recusar: dialogoRecusar
    }
  };
})();
