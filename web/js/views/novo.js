// Novo pedido: formulário modal por cima da tela aberta. A pessoa escolhe o
// tipo, escreve título, o formulário curto do tipo e os detalhes, e responde
// as duas perguntas de peso. Enquanto ela escreve, o modelo de decisão do BFF
// classifica o texto e pode escolher o tipo, sugerir outro ou apontar um
// pedido parecido para acompanhar. Caminho, prioridade e prazo são do serviço.
(function () {
  'use strict';

  var M = window.Marlune;
  var Api = window.MarluneApi;
  var UI = window.MarluneUI;
  var P = window.MarlunePedido;
  var esc = UI.esc;

  var MIN_IA = 12;
  var TITULO_MAX = 180;
  var CATALOGO = '/api/catalogo';
  // Referência que só uma escrita de configuração invalida; a última leitura serve na hora.
  var LEITURA = { ref: true, fresco: 300000, velho: true };
  var FALHOU = 'Não deu certo. Tente de novo.';
  var SEM_TIPOS = 'Nenhum tipo de pedido aberto para você neste espaço.';
  var SEM_TITULO = 'Dê um título ao pedido para seguir.';
  var AJUDA_PESO = 'Duas perguntas que dá para verificar. Ninguém precisa dizer "é urgente".';

  var ID_DLG = 'novoDlg';
  var ID_CORPO = 'novoCorpo';
  var ID_TITULO = 'novoTitulo';
  var ID_DESC = 'novoDesc';
  var ID_ERRO = 'novoErro';

  // O formulário aberto (null quando fechado) e o que vive ao lado dele.
  var form = null;
  var abrindo = false;
  var timerIa = null;
  var seqIa = 0;
  var sessao = 0;

  function texto(v) { return v === null || v === undefined ? '' : String(v); }
  function objeto(v) { return v && typeof v === 'object' && !Array.isArray(v) ? v : {}; }
  function lista(v) { return Array.isArray(v) ? v : []; }
  function temValor(v) { return v !== null && v !== undefined && v !== ''; }

  // ---------------------------------------------------------------- catálogo

  function tiposDe(cat) {
    return lista(objeto(cat).tipos).filter(function (t) { return t && typeof t === 'object' && texto(t.slug); });
  }
  function tipoDe(f, slug) {
    var s = texto(slug);
    if (!s) return null;
    var achado = null;
    tiposDe(f.cat).forEach(function (t) { if (!achado && texto(t.slug) === s) achado = t; });
    return achado;
  }
  function tipoAtual(f) { return tipoDe(f, f.tipo) || {}; }
  function perguntas(f) { return objeto(objeto(f.cat).perguntas); }
  function primeiraOpcao(q) {
    var o = objeto(lista(objeto(q).opcoes)[0]);
    return temValor(o.valor) ? texto(o.valor) : '';
  }
  function slugEspaco(f) { return texto(objeto(objeto(f.cat).espaco).slug); }

  // ---------------------------------------------------------------- cartão da IA

  function acaoIa(f) { return objeto(objeto(f.ia).acao); }

  // Qual cartão mostrar agora: o de repetido sempre; o de classificado só
  // enquanto vale o tipo que o modelo escolheu; o de sugestão só quando aponta
  // outro tipo. Escolher à mão cala o modelo até o texto mudar.
  function cartaoAtual(f) {
    var c = objeto(f.ia).cartao;
    if (!c || typeof c !== 'object' || f.aiOff) return null;
    var slug = texto(acaoIa(f).tipoSlug);
    if (c.tipo === 'repetido') return c;
    if (c.tipo === 'classificado') return f.aiApplied && slug === f.tipo ? c : null;
    if (c.tipo === 'sugerida') return slug && slug !== f.tipo ? c : null;
    return null;
  }

  function copiarCampos(f, campos) {
    var c = objeto(campos);
    Object.keys(c).forEach(function (k) { f.c[k] = c[k] === null || c[k] === undefined ? '' : String(c[k]); });
  }

  // ---------------------------------------------------------------- HTML

  function rotulo(id, nome, marca) {
    return '<label class="dlg-label" for="' + id + '">' + esc(nome) + (marca ? ' <small>' + esc(marca) + '</small>' : '') + '</label>';
  }

  function htmlTipos(f) {
    return '<section class="novo-secao" aria-labelledby="novoTiposTit"><h3 id="novoTiposTit" class="novo-secao-tit">Tipo de pedido</h3>' +
      '<div class="novo-tipos" role="group" aria-labelledby="novoTiposTit">' + tiposDe(f.cat).map(function (t, i) {
        var sel = texto(t.slug) === f.tipo;
        return '<button type="button" class="novo-tipo" id="novoTipo-' + i + '" data-nv-tipo="' + esc(t.slug) + '" aria-pressed="' + sel + '">' +
          '<i class="ph ' + UI.icone(t.icone, 'ph-file-text') + ' novo-tipo-ic" aria-hidden="true"></i>' +
          '<span class="novo-tipo-txt"><span class="novo-tipo-nome">' + esc(t.nome) + '</span>' +
          (texto(t.descricao) ? '<span class="novo-tipo-desc">' + esc(t.descricao) + '</span>' : '') + '</span></button>';
      }).join('') + '</div></section>';
  }

  function htmlCampo(f, c, i) {
    c = objeto(c);
    var chave = texto(c.chave);
    var id = 'novoCampo-' + i;
    var valor = texto(f.c[chave]);
    var attrs = ' id="' + id + '" data-nv-campo="' + esc(chave) + '"';
    var ph = texto(c.placeholder) ? ' placeholder="' + esc(c.placeholder) + '"' : '';
    var controle;
    if (c.tipo === 'selecao') {
      var ops = lista(c.opcoes).map(texto);
      var atual = ops.indexOf(valor) >= 0 ? valor : ops[0];
      controle = '<select class="campo"' + attrs + '>' + ops.map(function (o) {
        return '<option value="' + esc(o) + '"' + (o === atual ? ' selected' : '') + '>' + esc(o) + '</option>';
      }).join('') + '</select>';
    } else if (c.tipo === 'texto_longo') {
      controle = '<textarea class="campo" rows="3"' + attrs + ph + '>' + esc(valor) + '</textarea>';
    } else if (c.tipo === 'numero') {
      controle = '<input class="campo" type="text" inputmode="decimal" autocomplete="off"' + attrs + ph + ' value="' + esc(valor) + '">';
    } else if (c.tipo === 'data') {
      controle = '<input class="campo" type="date"' + attrs + ph + ' value="' + esc(valor) + '">';
    } else {
      controle = '<input class="campo" type="text" autocomplete="off"' + attrs + ph + ' value="' + esc(valor) + '">';
    }
    var obrigatorio = c.obrigatorio === true && c.tipo !== 'selecao';
    return '<div class="novo-campo' + (c.tipo === 'texto_longo' ? ' novo-campo-largo' : '') + '">' +
      rotulo(id, texto(c.rotulo) || chave, obrigatorio ? 'Obrigatório' : '') + controle + '</div>';
  }

  function htmlCartao(f) {
    var c = cartaoAtual(f);
    if (!c) return '';
    var a = acaoIa(f);
    return '<div class="novo-ia">' + P.cartaoIa(c, {
      destaques: a.tipo === 'acompanhar' ? [texto(a.numero) + ' · ' + texto(a.titulo)] : [],
      attrs: function (x) {
        return 'data-ai="' + esc(x.id) + '"' + (texto(x.alvo) ? ' data-alvo="' + esc(x.alvo) + '"' : '');
      }
    }) + '</div>';
  }

  function htmlDados(f) {
    var t = tipoAtual(f);
    var ph = objeto(t.placeholders);
    var h = '<section class="novo-secao" aria-labelledby="novoDadosTit"><h3 id="novoDadosTit" class="novo-secao-tit">' + esc(t.nome) + '</h3>';
    h += '<div class="novo-campos">';
    h += '<div class="novo-campo novo-campo-largo">' + rotulo(ID_TITULO, 'Título', 'Obrigatório') +
      '<input id="' + ID_TITULO + '" class="campo" type="text" maxlength="' + TITULO_MAX + '" autocomplete="off" placeholder="' +
      esc(texto(ph.titulo) || 'Resuma em uma frase') + '" value="' + esc(f.titulo) + '"' +
      (f.errTitulo ? ' aria-invalid="true" aria-describedby="' + ID_ERRO + '"' : '') + '></div>';
    h += lista(t.campos).map(function (c, i) { return htmlCampo(f, c, i); }).join('');
    var ajuda = texto(t.ajudaDetalhes);
    h += '<div class="novo-campo novo-campo-largo">' + rotulo(ID_DESC, 'Detalhes', 'Opcional') +
      '<textarea id="' + ID_DESC + '" class="campo" rows="4"' + (texto(ph.detalhes) ? ' placeholder="' + esc(ph.detalhes) + '"' : '') +
      (ajuda ? ' aria-describedby="novoDescAjuda"' : '') + '>' + esc(f.desc) + '</textarea>' +
      (ajuda ? '<p id="novoDescAjuda" class="dlg-ajuda">' + esc(ajuda) + '</p>' : '') + '</div>';
    h += '</div>';
    return h + htmlCartao(f) + '</section>';
  }

  function htmlPergunta(q, qual, icone, atual) {
    q = objeto(q);
    var idQ = 'novo' + qual + 'Q';
    return '<div class="novo-pergunta" role="group" aria-labelledby="' + idQ + '">' +
      '<p id="' + idQ + '" class="novo-pergunta-txt"><i class="ph ' + icone + '" aria-hidden="true"></i><span>' + esc(q.pergunta) + '</span></p>' +
      '<div class="novo-opcoes">' + lista(q.opcoes).map(function (o, i) {
        o = objeto(o);
        var v = texto(o.valor);
        return '<button type="button" class="novo-opcao" id="novo' + qual + '-' + i + '" data-nv-' + qual.toLowerCase() + '="' + esc(v) +
          '" aria-pressed="' + (v === atual) + '"><b>' + esc(o.rotulo) + '</b>' +
          (texto(o.ajuda) ? '<small>' + esc(o.ajuda) + '</small>' : '') + '</button>';
      }).join('') + '</div></div>';
  }

  function htmlPeso(f) {
    var q = perguntas(f);
    var h = '<section class="novo-secao" aria-labelledby="novoPesoTit"><h3 id="novoPesoTit" class="novo-secao-tit">Quanto isso pesa</h3>';
    if (q.impacto) h += htmlPergunta(q.impacto, 'Imp', 'ph-users', f.imp);
    if (q.urgencia) h += htmlPergunta(q.urgencia, 'Urg', 'ph-lightning', f.urg);
    return h + '<p class="novo-peso-ajuda">' + esc(texto(q.ajuda) || AJUDA_PESO) + '</p></section>';
  }

  function htmlErro(f) {
    if (!f.erro) return '';
    return '<div id="' + ID_ERRO + '" class="novo-erro" role="alert"><i class="ph ph-warning-circle" aria-hidden="true"></i><span>' +
      esc(f.erro) + '</span></div>';
  }

  function htmlCorpo(f) {
    // Enquanto envia, o formulário não fecha: a resposta tem onde aparecer e nada do que foi escrito se perde.
    var preso = f.enviando ? ' disabled' : '';
    return '<header class="novo-cab"><span class="dlg-icone"><i class="ph ph-plus-square" aria-hidden="true"></i></span>' +
      '<div class="dlg-head-txt"><h2 id="novoTit">Novo pedido</h2>' +
      '<p class="dlg-corpo">Conte o que precisa. A Marlune escolhe o time e a prioridade; você acompanha tudo por aqui.</p></div>' +
      '<button type="button" class="icon-btn dlg-x" id="novoFechar" data-nv="fechar" title="Fechar" aria-label="Fechar"' + preso + '>' +
      '<i class="ph ph-x" aria-hidden="true"></i></button></header>' +
      '<div class="novo-rolagem">' + htmlTipos(f) + htmlDados(f) + htmlPeso(f) + htmlErro(f) + '</div>' +
      '<footer class="novo-pe"><span class="novo-atalho">' + window.MarluneTeclado.kbdAtalho('Enter') + ' para abrir</span>' +
      '<button type="button" class="btn" id="novoCancelar" data-nv="fechar"' + preso + '>Cancelar</button>' +
      '<button type="button" class="btn btn-primario" id="novoEnviar" data-nv="enviar"' +
      (f.enviando ? ' disabled aria-busy="true"' : '') + '><i class="ph ph-plus" aria-hidden="true"></i><span>Abrir pedido</span></button>' +
      '</footer>';
  }

  // ---------------------------------------------------------------- desenho

  function corpo() { return document.getElementById(ID_CORPO); }

  // Redesenha tudo guardando o campo com foco (pelo id), a seleção e a rolagem:
  // quem digita continua digitando quando a resposta do modelo chega.
  function redesenhar() {
    var el = corpo();
    if (!el || !form) return;
    var ativo = document.activeElement;
    var id = null, sel = null;
    if (ativo && ativo.id && el.contains(ativo)) {
      id = ativo.id;
      try {
        if (typeof ativo.selectionStart === 'number') sel = [ativo.selectionStart, ativo.selectionEnd, ativo.selectionDirection];
      } catch (e) { /* campo sem seleção */ }
    }
    var rol = el.querySelector('.novo-rolagem');
    var topo = rol ? rol.scrollTop : 0;
    el.innerHTML = htmlCorpo(form);
    rol = el.querySelector('.novo-rolagem');
    if (rol && topo) rol.scrollTop = topo;
    var alvo = id ? document.getElementById(id) : null;
    if (!alvo) return;
    try { alvo.focus({ preventScroll: true }); } catch (e) { /* nada */ }
    // O botão com foco pode ter ficado desligado: o foco fica no diálogo, não no corpo da página.
    if (document.activeElement !== alvo) {
      var d = document.getElementById(ID_DLG);
      if (d) { try { d.focus({ preventScroll: true }); } catch (e) { /* nada */ } }
      return;
    }
    if (sel) {
      try { alvo.setSelectionRange(sel[0], sel[1], sel[2] || 'none'); } catch (e) { /* nada */ }
    }
  }

  function focar(id) {
    var el = document.getElementById(id);
    if (el) { try { el.focus(); } catch (e) { /* nada */ } }
  }

  // ---------------------------------------------------------------- abrir e fechar

  function esquecer() {
    form = null;
    clearTimeout(timerIa);
    timerIa = null;
    seqIa++;
  }

  function fechar() {
    if (form && UI.tipoCamada() === 'novo') UI.fecharCamada();
    else esquecer();
  }

  function fecharPelaPessoa() {
    if (form && !form.enviando) fechar();
  }

  M.aoTrocarSessao(function () {
    sessao++;
    abrindo = false;
    fechar();
  });

  function criar(cat, params) {
    var tipos = tiposDe(cat);
    // Só uma recusa explícita fecha a porta; sem o membro, valem os tipos.
    if (!cat || typeof cat !== 'object' || cat.podeAbrir === false || !tipos.length) {
      UI.toast(texto(objeto(cat).motivo) || SEM_TIPOS, 'ph-lock');
      return;
    }
    var q = objeto(cat.perguntas);
    form = {
      cat: cat, tipo: texto(tipos[0].slug), imp: primeiraOpcao(q.impacto), urg: primeiraOpcao(q.urgencia),
      titulo: '', desc: '', c: {}, aiOff: false, aiApplied: false, sug: null, ia: null, iaTexto: null,
      erro: null, errTitulo: false, enviando: false
    };
    if (params.tipo && tipoDe(form, params.tipo)) form.tipo = texto(params.tipo);
    UI.abrirCamada('<dialog id="' + ID_DLG + '" class="dlg novo" tabindex="-1" aria-labelledby="novoTit"><div id="' + ID_CORPO + '" class="novo-corpo">' +
      htmlCorpo(form) + '</div></dialog>', 'novo', esquecer);
    var d = document.getElementById(ID_DLG);
    if (!d) { esquecer(); return; }
    ligar(d);
    d.showModal();
    focar(ID_TITULO);
  }

  function abrir(params) {
    if (form || abrindo) return undefined;
    abrindo = true;
    var ses = sessao;
    return M.ler(CATALOGO, null, LEITURA).then(function (cat) {
      if (ses !== sessao) return;
      abrindo = false;
      criar(cat, objeto(params));
    }, function (e) {
      if (ses !== sessao) return;
      abrindo = false;
      if (!(e && e.status === 401)) UI.toastErro(e);
    });
  }

  function preCarregar() {
    return M.ler(CATALOGO, null, LEITURA).then(function () {}, function () {});
  }

  // ---------------------------------------------------------------- classificação

  function agendarIa() {
    clearTimeout(timerIa);
    seqIa++;
    timerIa = setTimeout(classificar, M.views.novo.atrasoIa);
  }

  function classificar() {
    clearTimeout(timerIa);
    timerIa = null;
    var f = form;
    if (!f) return Promise.resolve();
    var seq = ++seqIa;
    var titulo = f.titulo.trim();
    var desc = f.desc.trim();
    if ((titulo + ' ' + desc).trim().length < MIN_IA) {
      if (f.sug || f.ia) {
        f.sug = null;
        f.ia = null;
        redesenhar();
      }
      return Promise.resolve();
    }
    var pedido = {};
    if (slugEspaco(f)) pedido.espaco = slugEspaco(f);
    pedido.titulo = titulo.slice(0, TITULO_MAX);
    pedido.descricao = desc;
    pedido.tipo = f.tipo;
    var lido = titulo + '\n' + desc;
    return Api.post('/api/ia/classificar', pedido).then(function (r) {
      if (form !== f || seq !== seqIa) return;
      r = objeto(r);
      f.iaTexto = lido;
      // Mesmo sem cartão a sugestão vale: o id vai no envio e mede o modelo.
      f.sug = temValor(r.sugestaoId) ? r : null;
      f.ia = r;
      var a = objeto(r.acao);
      var slug = texto(a.tipoSlug);
      if (a.tipo === 'aplicar' && !f.aiOff && !f.aiApplied && slug && slug !== f.tipo && tipoDe(f, slug)) {
        f.tipo = slug;
        copiarCampos(f, a.campos);
        f.aiApplied = true;
      }
      redesenhar();
    }, function () {
      // Limite ou modelo desligado: o formulário segue, mas um cartão de outro
      // texto já não fala do que está escrito.
      if (form !== f || seq !== seqIa || !f.ia || f.iaTexto === lido) return;
      f.sug = null;
      f.ia = null;
      redesenhar();
    });
  }

  // ---------------------------------------------------------------- ações do cartão

  function acompanhar(numero) {
    var f = form;
    var n = texto(numero);
    if (!f || !n || f.enviando) return undefined;
    f.enviando = true;
    f.erro = null;
    redesenhar();
    var ses = sessao;
    var abrirPagina = function (msg, icone) {
      if (form === f) fechar();
      M.ir('pedido', { numero: n });
      UI.toast(msg, icone);
    };
    var falhou = function (e) {
      if (ses !== sessao || form !== f) return;
      f.enviando = false;
      f.erro = texto(e && e.message) || FALHOU;
      redesenhar();
    };
    return P.comando('seguir', n, { ia: true }).then(function () {
      if (ses !== sessao) return;
      abrirPagina('Você acompanha ' + n + ' · +1 solicitante no score', 'ph-arrows-merge');
    }, function (e) {
      if (ses !== sessao) return undefined;
      if (!(e && (e.status === 403 || e.status === 409))) { falhou(e); return undefined; }
      // A recusa pode ser porque a pessoa já acompanha (409) ou atende (403) o
      // pedido: para ela isso é chegar lá. Quem diz é a relação no registro.
      return Api.get(P.rota(n)).then(function (p) {
        if (ses !== sessao) return;
        var rel = texto(objeto(p).relacao);
        if (rel === 'solicitante') abrirPagina('Você já acompanha ' + n, 'ph-eye');
        else if (rel === 'equipe') abrirPagina('Abrindo ' + n, 'ph-eye');
        else falhou(e);
      }, function () { falhou(e); });
    });
  }

  function usar(alvo) {
    var f = form;
    var a = acaoIa(f);
    if (tipoDe(f, alvo)) {
      f.tipo = texto(alvo);
      if (f.tipo === texto(a.tipoSlug)) copiarCampos(f, a.campos);
    }
    f.aiOff = true;
    f.aiApplied = true;
    redesenhar();
    UI.toast('Classificado como ' + texto(tipoAtual(f).nome) + ' · você ainda pode trocar', 'ph-sparkle');
  }

  function acaoCartao(id, alvo) {
    if (!form) return undefined;
    if (id === 'acompanhar') return acompanhar(alvo);
    if (id === 'usar') { usar(alvo); return undefined; }
    // Não é o mesmo, trocar, manter: a pessoa decidiu; o cartão sai até o texto mudar.
    form.aiOff = true;
    form.aiApplied = false;
    redesenhar();
    return undefined;
  }

  // ---------------------------------------------------------------- envio

  function camposDoTipo(f) {
    var campos = {};
    lista(tipoAtual(f).campos).forEach(function (c) {
      c = objeto(c);
      var k = texto(c.chave);
      if (!k) return;
      var v = f.c[k];
      if (!temValor(v) && c.tipo === 'selecao') v = lista(c.opcoes)[0];
      var s = texto(v).trim();
      if (s) campos[k] = s;
    });
    return campos;
  }

  function mensagemAberto(r, f) {
    r = objeto(r);
    var p = objeto(r.pedido);
    var n = texto(p.numero);
    var caminho = texto(objeto(objeto(r.rota).caminho).nome) || texto(objeto(p.caminho).nome);
    if (p.status === 'aprovacao') {
      var setor = texto(objeto(objeto(M.state.me).pessoa).setorNome) || 'setor';
      return [n + ' aberto · esperando o gestor do ' + setor, 'ph-check-square'];
    }
    if (objeto(objeto(f.cat).espaco).destino === 'interna') return [n + ' aberto em ' + caminho, 'ph-check-circle'];
    return [n + ' aberto em ' + caminho + ' · enviando ao Vandro…', 'ph-arrows-clockwise'];
  }

  function enviar() {
    var f = form;
    if (!f || f.enviando) return Promise.resolve();
    var titulo = f.titulo.trim();
    if (!titulo) {
      f.errTitulo = true;
      f.erro = SEM_TITULO;
      redesenhar();
      focar(ID_TITULO);
      return Promise.resolve();
    }
    var c = { tipo: f.tipo, titulo: titulo, campos: camposDoTipo(f), impacto: f.imp, urgencia: f.urg };
    if (slugEspaco(f)) c.espaco = slugEspaco(f);
    var desc = f.desc.trim();
    if (desc) c.descricao = desc;
    if (f.sug) c.iaSugestaoId = f.sug.sugestaoId;
    f.enviando = true;
    f.erro = null;
    redesenhar();
    var ses = sessao;
    return Api.post('/api/pedidos', c).then(function (r) {
      if (ses !== sessao) return;
      var aviso = mensagemAberto(r, f);
      var n = texto(objeto(objeto(r).pedido).numero);
      if (form === f) fechar();
      if (n) M.ir('pedido', { numero: n });
      // Recarga forçada: os contadores do menu já contam o pedido novo.
      M.recarregar({ forcar: true });
      UI.toast(aviso[0], aviso[1], n || undefined);
    }, function (e) {
      if (ses !== sessao) return;
      // Fechado por fora (uma navegação): a falha ainda precisa aparecer.
      if (form !== f) { UI.toastErro(e); return; }
      f.enviando = false;
      f.erro = texto(e && e.message) || FALHOU;
      redesenhar();
    });
  }

  // ---------------------------------------------------------------- eventos do diálogo

  // Ouvintes no próprio diálogo, como o diálogo do kit: o conteúdo é reescrito
  // a cada mudança, mas o elemento do diálogo fica o mesmo enquanto está aberto.
  function ligar(d) {
    d.addEventListener('click', function (ev) {
      var alvo = ev.target instanceof Element ? ev.target.closest('button') : null;
      if (!alvo || !form || !d.contains(alvo)) return;
      var v = function (nome) { return alvo.getAttribute(nome); };
      if (alvo.hasAttribute('data-ai')) { acaoCartao(v('data-ai'), v('data-alvo')); return; }
      if (alvo.hasAttribute('data-nv-tipo')) {
        if (!tipoDe(form, v('data-nv-tipo'))) return;
        form.tipo = v('data-nv-tipo');
        form.aiOff = true;
        form.aiApplied = false;
        redesenhar();
        return;
      }
      if (alvo.hasAttribute('data-nv-imp')) { form.imp = v('data-nv-imp'); redesenhar(); return; }
      if (alvo.hasAttribute('data-nv-urg')) { form.urg = v('data-nv-urg'); redesenhar(); return; }
      var nv = v('data-nv');
      if (nv === 'fechar') fecharPelaPessoa();
      else if (nv === 'enviar') enviar();
    });
    var digitar = function (ev) {
      var el = ev.target;
      if (!form || !(el instanceof Element)) return;
      if (el.hasAttribute('data-nv-campo')) { form.c[el.getAttribute('data-nv-campo')] = el.value; return; }
      if (ev.type !== 'input' || (el.id !== ID_TITULO && el.id !== ID_DESC)) return;
      if (el.id === ID_TITULO) form.titulo = el.value;
      else form.desc = el.value;
      form.aiOff = false;
      form.aiApplied = false;
      if (form.errTitulo) {
        form.errTitulo = false;
        form.erro = null;
        var t = document.getElementById(ID_TITULO);
        if (t) { t.removeAttribute('aria-invalid'); t.removeAttribute('aria-describedby'); }
        var caixa = document.getElementById(ID_ERRO);
        if (caixa) caixa.remove();
      }
      agendarIa();
    };
    d.addEventListener('input', digitar);
    d.addEventListener('change', digitar);
    d.addEventListener('keydown', function (ev) {
      if (ev.key === 'Enter' && (ev.ctrlKey || ev.metaKey)) {
        ev.preventDefault();
        enviar();
      } else if (ev.key === 'Escape') {
        ev.preventDefault();
        ev.stopPropagation();
        fecharPelaPessoa();
      }
    });
    d.addEventListener('cancel', function (ev) {
      ev.preventDefault();
      fecharPelaPessoa();
    });
  }

  M.views.novo = {
    MIN_IA: MIN_IA,
    TITULO_MAX: TITULO_MAX,
    atrasoIa: 500,
    abrir: abrir,
    preCarregar: preCarregar,
    enviar: enviar,
    fechar: fechar,
    classificar: classificar
  };
})();
