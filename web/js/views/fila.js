// Console da fila (#/fila): a fila do espaço pela ordem do score, em três abas
// (fila única, por caminho, triagem) e dois leiautes (lista, quadro). Os cinco
// filtros da rota vão ao BFF; o texto da barra do topo filtra aqui, sem pedido.
// Os comandos são os da página do pedido, com o pedido tirado da lista.
(function () {
  'use strict';

  var M = window.Marlune;
  var Api = window.MarluneApi;
  var UI = window.MarluneUI;
  var P = window.MarlunePedido;
  var T = window.MarluneTeclado;
  var esc = UI.esc;

  var ABAS = [{ id: 'unica', l: 'Fila única' }, { id: 'caminho', l: 'Por caminho' }, { id: 'triagem', l: 'Triagem' }];
  var LEIAUTES = [{ id: 'list', l: 'Lista', ic: 'ph-rows' }, { id: 'board', l: 'Quadro', ic: 'ph-kanban' }];
  var IDADES = [['h', 'Até 1 dia útil'], ['d', '1 a 3 dias úteis'], ['w', 'Mais de 3 dias úteis']];
  // `valores`: filtros de opções fixas, que o BFF recusa fora delas. Os outros
  // vêm de dados e um valor desconhecido só não acha nada. `ligado`: o botão com
  // valor diz o nome do filtro junto (só "Comigo" não diria de quê).
  var FILTROS = [
    { k: 'caminho', nome: 'Caminho' }, { k: 'setor', nome: 'Setor' }, { k: 'tipo', nome: 'Tipo' },
    { k: 'sla', nome: 'SLA', valores: ['late', 'risk', 'ok'] },
    { k: 'idade', nome: 'Idade', valores: IDADES.map(function (x) { return x[0]; }) },
    { k: 'responsavel', nome: 'Responsável', valores: ['eu'], ligado: 'Responsável: comigo', equipe: true }
  ];
  var COLUNAS = ['triagem', 'fila', 'atendimento', 'aguardando'];
  var LEGENDA = ['prioridade', 'prazo', 'idade', 'bônus'];
  // Níveis de quando o espaço não responde.
  var NIVEIS = [
    { nivel: 'P1', base: 100, resolucaoHoras: 4 }, { nivel: 'P2', base: 60, resolucaoHoras: 16 },
    { nivel: 'P3', base: 30, resolucaoHoras: 40 }, { nivel: 'P4', base: 10, resolucaoHoras: 160 }
  ];
  // Referência muda pouco: só uma escrita de configuração a invalida.
  var REF = { ref: true, fresco: 300000 };
  var RODAPE = 'score = prioridade + prazo + idade + bônus · recalculado a cada evento e uma vez por minuto. ' +
    'Clique no score para ver as parcelas. Um P3 com prazo estourado passa à frente de um P2 que acabou de chegar.';

  function texto(v) { return v === null || v === undefined ? '' : String(v); }
  function objeto(v) { return v && typeof v === 'object' && !Array.isArray(v) ? v : {}; }
  function lista(v) { return Array.isArray(v) ? v : []; }
  function temValor(v) { return v !== null && v !== undefined && v !== ''; }
  function numero(v) { var n = Number(v); return isFinite(n) ? n : 0; }
  function ativo(st) { return UI.ATIVOS.indexOf(st) >= 0; }

  function aba(params) {
    var a = params && params.aba;
    return a === 'caminho' || a === 'triagem' ? a : 'unica';
  }
  function leiaute(params) { return params && params.layout === 'board' ? 'board' : 'list'; }
  function bruto(params, f) { return texto(params && params[f.k]); }
  // O filtro de responsável é de quem atende: para os outros ele não existe.
  function filtros() {
    var equipe = M.ehEquipe(M.state.me);
    return FILTROS.filter(function (f) { return equipe || !f.equipe; });
  }
  // O valor que vale do filtro: fora das opções fixas, nenhum.
  function valorFiltro(params, f) {
    var v = bruto(params, f);
    return f.valores && f.valores.indexOf(v) < 0 ? '' : v;
  }
  function algumFiltro(params) {
    return filtros().some(function (f) { return !!valorFiltro(params, f); });
  }

  // Endereço digitado ou compartilhado com um valor fora das opções: a consulta
  // já vai sem ele (um 400 voltaria a cada tentativa); depois de desenhar, ele
  // sai do endereço com um aviso. A chave do cache é a mesma, então não há outra leitura.
  function tirarInvalidos(st) {
    var params = st && st.rota && st.rota.params;
    var fora = filtros().filter(function (f) { return bruto(params, f) && !valorFiltro(params, f); });
    if (!fora.length) return;
    Promise.resolve().then(function () {
      if (M.state.rota.nome !== 'fila' || M.state.rota.params !== params) return;
      var patch = {};
      fora.forEach(function (f) { patch[f.k] = null; });
      UI.toast('Filtro inválido ignorado: ' + fora.map(function (f) { return f.k + '=' + bruto(params, f); }).join(', '), 'ph-funnel');
      M.irParams(patch);
    });
  }

  // ---------------------------------------------------------------- filtro de texto

  // Sem acento, minúsculo e aparado: "Otávio" e "otavio" se acham nos dois sentidos.
  function normalizar(t) {
    return texto(t).normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().trim();
  }

  // O texto de busca de cada item fica guardado junto dele: a cada tecla só se compara.
  var buscaveis = new WeakMap();
  function buscavel(p) {
    var t = buscaveis.get(p);
    if (t === undefined) {
      t = normalizar([p.titulo, p.numero, objeto(p.solicitante).setor, objeto(p.solicitante).nome, objeto(p.responsavel).nome]
        .map(texto).join(' '));
      buscaveis.set(p, t);
    }
    return t;
  }

  function filtrarTexto(itens, filtro) {
    var q = normalizar(filtro);
    if (!q) return itens;
    return itens.filter(function (p) { return buscavel(p).indexOf(q) >= 0; });
  }

  // O `q` da rota (a paleta chega assim com o nome de uma pessoa) vai para o
  // filtro do topo uma vez por navegação; depois quem digita manda.
  var qDaNavegacao = -1;
  function aplicarQ(params) {
    var q = params && params.q;
    if (!temValor(q) || M.state.rota.nome !== 'fila' || M.state.rota.params !== params) return;
    if (qDaNavegacao === M.state.navegacao) return;
    qDaNavegacao = M.state.navegacao;
    M.state.filtro = String(q);
    var campo = document.getElementById('filterInput');
    if (campo) campo.value = String(q);
  }

  // ---------------------------------------------------------------- dados

  function carregar(params) {
    params = params || {};
    aplicarQ(params);
    var consulta = { escopo: 'fila', ordem: 'score', pageSize: 200 };
    filtros().forEach(function (f) { if (valorFiltro(params, f)) consulta[f.k] = params[f.k]; });
    var nulo = function () { return null; };
    return Promise.all([
      Api.get('/api/pedidos', consulta),
      M.ler('/api/filas').then(null, nulo),
      M.ler('/api/espaco', null, REF).then(null, nulo),
      M.ler('/api/setores', null, REF).then(null, function () { return []; }),
      M.ler('/api/catalogo', null, REF).then(null, nulo)
    ]).then(function (r) {
      return {
        lista: objeto(r[0]),
        filas: r[1] && typeof r[1] === 'object' ? r[1] : null,
        ref: { espaco: r[2] && typeof r[2] === 'object' ? r[2] : null, setores: lista(r[3]), catalogo: r[4] && typeof r[4] === 'object' ? r[4] : null },
        triagem: {}
      };
    });
  }

  // Tabs e leiautes dividem a mesma entrada do cache; só os filtros que valem fazem outra.
  function chaveCache(params) {
    return filtros().map(function (f) { return valorFiltro(params, f); }).join('|');
  }

  function itensDe(d) {
    return lista(objeto(objeto(d).lista).itens).filter(function (p) { return p && typeof p === 'object'; });
  }

  function pedeSugestao(acoes) {
    return acoes.indexOf('aplicar_ia') >= 0 || acoes.indexOf('mesclar') >= 0;
  }

  // O que a aba mostra de uma lista: a contagem ao lado das abas e o "sem filtro" contam isto.
  function daAba(itens, a, lay) {
    if (lay === 'board') return itens.filter(function (p) { return COLUNAS.indexOf(p.status) >= 0; });
    if (a === 'triagem') return itens.filter(function (p) { return p.status === 'triagem'; });
    if (a === 'caminho') return itens.filter(function (p) { return !!texto(objeto(p.caminho).slug); });
    return itens;
  }
  function chaveAba(a, lay) { return lay === 'board' ? 'board' : a; }

  // Aba vazia com filtro na rota: a fila sem filtro (lida como qualquer outra,
  // pelo cache) diz quantos a aba teria. Fica em `d.semFiltro`, por aba; null se a leitura falhou.
  var lendoSemFiltro = new WeakMap();
  function lerSemFiltro(d, params, filtro) {
    if (d.semFiltro !== undefined || !algumFiltro(params)) return undefined;
    if (daAba(filtrarTexto(itensDe(d), filtro), aba(params), leiaute(params)).length) return undefined;
    var voo = lendoSemFiltro.get(d);
    if (voo) return voo;
    voo = M.ler('/api/pedidos', { escopo: 'fila', ordem: 'score', pageSize: 200 }).then(function (r) {
      var itens = lista(objeto(r).itens).filter(function (p) { return p && typeof p === 'object'; });
      var n = function (a, lay) { return daAba(itens, a, lay).length; };
      d.semFiltro = { unica: n('unica'), caminho: n('caminho'), triagem: n('triagem'), board: n('unica', 'board') };
    }, function () {
      d.semFiltro = null;
    });
    lendoSemFiltro.set(d, voo);
    return voo;
  }

  // Sugestões da triagem: lê só o que falta e redesenha uma vez, quando tudo chegou.
  function complementar(d, params) {
    if (!d) return undefined;
    var semFiltro = lerSemFiltro(d, params, M.state.filtro);
    if (aba(params) !== 'triagem' || leiaute(params) !== 'list') return semFiltro;
    if (!d.triagem || typeof d.triagem !== 'object') d.triagem = {};
    var leituras = semFiltro ? [semFiltro] : [];
    itensDe(d).forEach(function (p) {
      var n = texto(p.numero);
      if (p.status !== 'triagem' || !n || d.triagem[n]) return;
      var acoes = lista(p.acoes);
      if (!pedeSugestao(acoes)) {
        d.triagem[n] = { acoes: acoes, ia: null };
        return;
      }
      leituras.push(M.ler(P.rota(n, '/ia')).then(function (ia) {
        d.triagem[n] = { acoes: acoes, ia: ia && typeof ia === 'object' ? ia : null };
      }, function () {
        d.triagem[n] = { acoes: acoes, ia: null };
      }));
    });
    return leituras.length ? Promise.all(leituras) : undefined;
  }

  // ---------------------------------------------------------------- derivados (um por resposta)

  function nomeCaminho(c) { return texto(c.nomeCompleto) || texto(c.nome); }

  function caminhosAtivos(d, itens) {
    var filas = d.filas;
    if (filas && Array.isArray(filas.caminhos)) {
      return filas.caminhos.filter(function (x) {
        return x && x.caminho && typeof x.caminho === 'object' && x.caminho.ativo !== false && texto(x.caminho.slug);
      }).map(function (x) {
        var k = x.caminho;
        return {
          slug: texto(k.slug), nome: nomeCaminho(k), cor: k.cor, time: texto(objeto(x.time).key),
          wip: x.wip && typeof x.wip === 'object' ? x.wip : null, gerenciada: x.ordemGerenciada === true
        };
      });
    }
    var vistos = {};
    var r = [];
    itens.forEach(function (p) {
      var k = objeto(p.caminho);
      var slug = texto(k.slug);
      if (!slug || vistos[slug]) return;
      vistos[slug] = true;
      r.push(caminhoDoItem(k));
    });
    return r;
  }
  function caminhoDoItem(k) {
    return { slug: texto(k.slug), nome: nomeCaminho(k), cor: k.cor, time: texto(k.timeKey), wip: null, gerenciada: false };
  }

  var colacao = null;
  function compararPt(a, b) {
    if (!colacao) colacao = new Intl.Collator('pt-BR');
    return colacao.compare(a, b);
  }

  function opcoesFiltros(d, itens, ativos) {
    var ref = objeto(d.ref);
    var setores = [];
    var vistos = {};
    var somar = function (nome) {
      var t = texto(nome);
      if (t && !vistos[t]) { vistos[t] = true; setores.push(t); }
    };
    lista(ref.setores).forEach(function (s) { somar(objeto(s).nome); });
    itens.forEach(function (p) { somar(objeto(p.solicitante).setor); });
    setores.sort(compararPt);

    var tipos = [];
    var tiposVistos = {};
    var somarTipo = function (t) {
      t = objeto(t);
      var slug = texto(t.slug);
      if (slug && !tiposVistos[slug]) { tiposVistos[slug] = true; tipos.push([slug, texto(t.nome) || slug]); }
    };
    lista(objeto(ref.catalogo).tipos).forEach(somarTipo);
    itens.forEach(function (p) { somarTipo(p.tipo); });

    var alerta = objeto(objeto(objeto(ref.espaco).config).sla).alertaPct;
    return {
      caminho: ativos.map(function (c) { return [c.slug, c.nome, '', UI.camDot(c.cor)]; }),
      setor: setores.map(function (s) { return [s, s]; }),
      tipo: tipos,
      sla: [['late', 'Prazo estourado'], ['risk', 'Acima de ' + (temValor(alerta) ? alerta : 75) + '%'], ['ok', 'Dentro do prazo']],
      idade: IDADES,
      responsavel: [['eu', 'Comigo']]
    };
  }

  var derivados = new WeakMap();
  function derivar(d) {
    var x = derivados.get(d);
    if (x) return x;
    var itens = itensDe(d);
    var ativos = caminhosAtivos(d, itens);
    var cores = {};
    lista(objeto(objeto(d.ref).espaco).labels).forEach(function (l) {
      l = objeto(l);
      var nome = texto(l.nome).toLowerCase();
      if (nome && !(nome in cores)) cores[nome] = l.cor;
    });
    var porNumero = {};
    itens.forEach(function (p) { porNumero[texto(p.numero)] = p; });
    var porSlug = {};
    ativos.forEach(function (c) { porSlug[c.slug] = c; });
    x = { itens: itens, ativos: ativos, porSlug: porSlug, cores: cores, porNumero: porNumero, opcoes: opcoesFiltros(d, itens, ativos) };
    derivados.set(d, x);
    return x;
  }

  // ---------------------------------------------------------------- peças

  // Barras e pontos de estado se repetem em toda linha: montados uma vez.
  var barrasFeitas = {};
  function barras(nivel) {
    var k = texto(nivel);
    return barrasFeitas[k] || (barrasFeitas[k] = UI.bars(k));
  }
  var pontosFeitos = {};
  function ponto(status, rotulo) {
    var k = texto(status) + '|' + texto(rotulo);
    return pontosFeitos[k] || (pontosFeitos[k] = UI.statusDot(status, rotulo));
  }

  // max: na linha cabem duas; as outras viram "+n". O title serve ao mouse;
  // o foco e o nome acessível servem a quem usa teclado ou leitor de tela.
  function labels(p, cores, max) {
    var h = '';
    var nomes = lista(p.labels).map(texto).filter(Boolean);
    var vistos = max ? nomes.slice(0, max) : nomes;
    vistos.forEach(function (nome) { h += UI.label(nome, cores[nome.toLowerCase()]); });
    var resto = nomes.slice(vistos.length);
    if (resto.length) {
      var nome = 'Mais ' + resto.length + (resto.length === 1 ? ' label: ' : ' labels: ') + resto.join(', ');
      h += '<span class="label fila-mais" tabindex="0" role="img" aria-label="' + esc(nome) + '" title="' + esc(resto.join(', ')) + '">+' +
        resto.length + '</span>';
    }
    return h;
  }

  function slaTexto(p, soAtivo) {
    var s = p.sla;
    if (!s || typeof s !== 'object' || (soAtivo && !ativo(p.status)) || !texto(s.texto)) return '';
    return '<span class="fila-sla"' + (s.estourado ? ' data-estourado="true"' : '') + '>' + esc(s.texto) + '</span>';
  }

  // O id faz o foco sobreviver ao redesenho da lista (o núcleo o acha pelo id).
  function abrir(p, cls) {
    var nr = texto(p.numero);
    return '<button type="button" class="' + cls + '" id="item-' + esc(nr) + '" data-open="' + esc(nr) + '" aria-label="' +
      esc('Abrir pedido ' + nr + ': ' + texto(p.titulo)) + '">';
  }

  // Linha da fila (a forma da equipe). o: rank, caminho (mostra a coluna), max (escala do score),
  // item (false quando a linha vai dentro do cartão da triagem, que é o item do teclado).
  function linha(p, o, cores) {
    var nr = texto(p.numero);
    var h = '<div class="fila-linha' + (o.rank ? '' : ' sem-rank') + (o.caminho ? '' : ' sem-caminho') + '" data-row="' + esc(nr) + '"' +
      (o.item === false ? '' : ' data-item="' + esc(nr) + '"') + ' data-vd-row>';
    if (o.rank) h += '<span class="fila-rank">' + o.rank + '</span>';
    var marcas = labels(p, cores, 2);
    h += '<span class="fila-marcas">' + barras(p.nivel) + ponto(p.status, p.statusRotulo) + '</span>' +
      '<span class="fila-principal">' + abrir(p, 'pl-abrir') + '<span class="pl-numero">' + esc(nr) + '</span> <span class="pl-titulo">' +
      esc(p.titulo) + '</span></button>' + (marcas ? '<span class="fila-labels">' + marcas + '</span>' : '') + '</span>';
    if (o.caminho) {
      var rota = (texto(objeto(p.solicitante).setor) || 'Sem setor') + ' → ' + nomeCaminho(objeto(p.caminho));
      h += '<span class="fila-rota" title="' + esc(rota) + '">' + esc(rota) + '</span>';
    }
    h += '<span class="fila-prazo">' + slaTexto(p, true) + '</span>' +
      (p.score && typeof p.score === 'object' ? UI.scoreBar(nr, p.score, o.max) : '<span class="fila-sem-score"></span>') +
      '<span class="pl-idade">' + esc(p.idadeTexto) + '</span>' + UI.avatar(p.responsavel || null) + '</div>';
    return h;
  }

  function maximo(itens) {
    var m = 0;
    for (var i = 0; i < itens.length; i++) {
      var t = numero(objeto(itens[i].score).total);
      if (t > m) m = t;
    }
    return m;
  }

  // ---------------------------------------------------------------- barras de cima

  function htmlLeiautes(atual) {
    return '<div class="tabs fila-leiautes" role="group" aria-label="Visualização">' + LEIAUTES.map(function (l) {
      return '<button type="button" class="tab" data-layout="' + l.id + '" aria-pressed="' + (l.id === atual ? 'true' : 'false') + '">' +
        '<i class="ph ' + l.ic + '" aria-hidden="true"></i><span>' + l.l + '</span></button>';
    }).join('') + '</div>';
  }

  function htmlLegenda() {
    return '<span class="fila-legenda" aria-label="Partes do score">' + LEGENDA.map(function (l, i) {
      return '<span class="fila-legenda-item"><i style="background:var(--chart-neutral-' + (i + 1) + ')" aria-hidden="true"></i>' + l + '</span>';
    }).join('') + '</span>';
  }

  function rotuloOpcao(ops, v) {
    for (var i = 0; i < ops.length; i++) if (ops[i][0] === v) return ops[i][1];
    return v;
  }

  function htmlFiltros(params, opcoes, desligado) {
    var h = '<div class="fila-filtros" role="group" aria-label="Filtros"><i class="ph ph-funnel fila-funil" aria-hidden="true"></i>';
    // O id devolve o foco ao botão quando a tela se redesenha depois da escolha.
    filtros().forEach(function (f) {
      var v = valorFiltro(params, f);
      var on = !!v && !desligado;
      h += '<button type="button" class="fila-filtro" id="fila-filtro-' + f.k + '" data-act="filtrar" data-id="' + f.k + '"' +
        (on ? ' data-on="true" aria-label="' + esc(f.nome + ': ' + rotuloOpcao(opcoes ? opcoes[f.k] : [], v)) + '"' : '') +
        (desligado ? ' disabled' : ' aria-haspopup="dialog"') + '>' +
        '<span class="fila-filtro-rotulo">' + esc(on ? f.ligado || rotuloOpcao(opcoes[f.k], v) : f.nome) + '</span>' +
        '<i class="ph ph-caret-down" aria-hidden="true"></i></button>';
    });
    if (!desligado && algumFiltro(params)) {
      h += '<button type="button" class="btn btn-texto fila-limpar" data-act="limpar-filtros">Limpar</button>';
    }
    return h + htmlLegenda() + '</div>';
  }

  // ---------------------------------------------------------------- corpos

  function filaUnica(vis, max, cores, vazioMsg) {
    if (!vis.length) return UI.groupCard('', vazioMsg);
    var h = '';
    for (var i = 0; i < vis.length; i++) h += linha(vis[i], { rank: i + 1, caminho: true, max: max }, cores);
    return '<div class="group-card fila-lista">' + h + '</div>';
  }

  function porCaminho(vis, max, x) {
    if (!vis.length) return UI.groupCard('', 'Nenhum pedido.');
    var grupos = {};
    var ordem = x.ativos.slice();
    var conhecidos = {};
    ordem.forEach(function (c) { conhecidos[c.slug] = true; });
    vis.forEach(function (p) {
      var k = objeto(p.caminho);
      var slug = texto(k.slug);
      if (!slug) return;
      if (!conhecidos[slug]) { conhecidos[slug] = true; ordem.push(caminhoDoItem(k)); }
      (grupos[slug] = grupos[slug] || []).push(p);
    });
    var h = '';
    ordem.forEach(function (c) {
      var itens = grupos[c.slug];
      if (!itens) return;
      var dica = 'Vandro · time ' + (c.time || '—');
      if (c.wip) dica += ' · WIP ' + numero(c.wip.ativos) + (temValor(c.wip.limite) ? '/' + c.wip.limite : '');
      if (c.gerenciada) dica += ' · ordem gerenciada';
      var linhas = '';
      for (var i = 0; i < itens.length; i++) linhas += linha(itens[i], { rank: i + 1, caminho: false, max: max }, x.cores);
      h += '<section class="fila-grupo" data-caminho="' + esc(c.slug) + '" aria-label="' + esc(c.nome) + '">' +
        UI.groupHead(c.nome, itens.length, c.cor, '<span class="gh-dica">' + esc(dica) + '</span>') +
        '<div class="group-card fila-lista">' + linhas + '</div></section>';
    });
    return h;
  }

  function quadro(vis, max, cores) {
    var por = { triagem: '', fila: '', atendimento: '', aguardando: '' };
    var conta = { triagem: 0, fila: 0, atendimento: 0, aguardando: 0 };
    for (var i = 0; i < vis.length; i++) {
      var p = vis[i];
      if (!Object.prototype.hasOwnProperty.call(por, p.status)) continue;
      var nr = texto(p.numero);
      conta[p.status]++;
      por[p.status] += '<article class="fila-cartao" data-row="' + esc(nr) + '" data-item="' + esc(nr) + '">' +
        '<div class="fila-cartao-topo"><span class="pl-numero">' + esc(nr) + '</span>' + slaTexto(p, false) + barras(p.nivel) + '</div>' +
        abrir(p, 'fila-cartao-titulo') + esc(p.titulo) + '</button>' +
        '<div class="fila-cartao-pe">' + labels(p, cores) +
        '<span class="fila-cartao-caminho">' + esc(nomeCaminho(objeto(p.caminho))) + '</span>' +
        (p.score && typeof p.score === 'object' ? UI.scoreBar(nr, p.score, max) : '') +
        UI.avatar(p.responsavel || null, 21) + '</div></article>';
    }
    return '<div class="fila-quadro" role="region" aria-label="Quadro de pedidos">' + COLUNAS.map(function (k) {
      var s = UI.STATUS[k];
      return '<section class="fila-coluna" data-status="' + k + '" aria-label="' + esc(s.l) + '">' +
        '<div class="fila-coluna-cab"><span class="gh-dot" style="background:' + s.color + '" aria-hidden="true"></span>' +
        '<span class="fila-coluna-titulo">' + esc(s.l) + '</span><span class="gh-count">' + conta[k] + '</span></div>' +
        '<div class="fila-coluna-corpo">' + por[k] + '</div></section>';
    }).join('') + '</div>' +
      '<p class="fila-nota">O estado das colunas vem do Vandro. Arrastar aqui não muda o estado; use o Vandro para isso.</p>';
  }

  // Distribuição do cartão da triagem: a primeira opção é a do topo; a barra
  // corta em 0..100 sem arredondar e o número arredonda sem cortar.
  function distribuicaoTriagem(ops) {
    if (!ops.length) return '';
    return '<div class="ia-dist" role="img" aria-label="Distribuição do modelo de decisão">' + ops.map(function (o, i) {
      o = objeto(o);
      var n = Number(o.pct);
      if (isNaN(n)) n = 0;
      return '<div class="ia-dist-op" data-top="' + (i === 0 ? 'true' : 'false') + '">' +
        '<i class="ph ' + UI.icone(o.icone, 'ph-question') + ' ia-dist-ic" aria-hidden="true"></i>' +
        '<span class="ia-dist-rotulo">' + esc(o.rotulo) + '</span>' +
        '<span class="ia-dist-trilho"><span class="ia-dist-barra" style="width:' + Math.min(100, Math.max(0, n)) + '%"></span></span>' +
        '<span class="ia-dist-pct">' + Math.round(n) + '%</span></div>';
    }).join('') + '</div>';
  }

  var ACAO_IA = { aplicar: 'aplicar_ia', mesclar: 'mesclar' };

  // Cartão da IA na triagem: só as ações que a pessoa pode rodar; sem nada
  // além de descartar, não há cartão.
  function cartaoTriagem(ia, acoes, nr, x) {
    var c = objeto(ia.cartao);
    var permitidas = lista(c.acoes).filter(function (a) {
      a = objeto(a);
      return a.id === 'descartar' || (Object.prototype.hasOwnProperty.call(ACAO_IA, a.id) && acoes.indexOf(ACAO_IA[a.id]) >= 0);
    });
    if (!permitidas.some(function (a) { return a.id !== 'descartar'; })) return '';
    var copia = {};
    Object.keys(c).forEach(function (k) { copia[k] = c[k]; });
    copia.acoes = permitidas;
    // Negrito só no cartão de duplicata: a probabilidade quando abre o texto e a referência do pedido.
    var destaques = [];
    var inicio = '';
    var dup = ia.duplicata && typeof ia.duplicata === 'object' ? ia.duplicata : null;
    if (c.tipo === 'duplicata' && dup) {
      inicio = Math.round(numero(dup.p) * 100) + '%';
      destaques.push(texto(dup.numero) + ' · ' + texto(dup.titulo));
    }
    var dif = objeto(ia.diferencas);
    return P.cartaoIa(copia, {
      destaques: destaques,
      inicio: inicio,
      confianca: function (k) { return texto(k.confiancaRotulo); },
      distribuicao: distribuicaoTriagem,
      attrs: function (a) {
        return 'data-act="ia-' + esc(a.id) + '" data-id="' + esc(nr) + '"' + (texto(a.alvo) ? ' data-alvo="' + esc(a.alvo) + '"' : '');
      },
      fato: function (f) {
        var lead;
        if (f.rotulo === 'Caminho' && dif.caminho) {
          var alvo = x.porSlug[texto(objeto(objeto(dif.caminho).para).slug)];
          lead = UI.camDot(alvo && alvo.cor);
        } else if (f.rotulo === 'Prioridade' && dif.nivel) {
          lead = UI.bars(texto(objeto(dif.nivel).para));
        } else {
          lead = f.icone ? '<i class="ph ' + UI.icone(f.icone) + '" aria-hidden="true"></i>' : '';
        }
        return lead + '<span>' + esc(f.valor) + '</span>' +
          (texto(f.detalhe) ? '<span class="ia-fato-detalhe">' + esc(f.detalhe) + '</span>' : '');
      }
    });
  }

  var ESPERA_IA = '<section class="ia-cartao ia-espera" aria-busy="true" aria-label="Carregando a sugestão">' +
    '<div class="ia-cab"><i class="ph ph-sparkle ia-brilho" aria-hidden="true"></i>' + UI.esq('34%') + '</div>' +
    UI.esq('92%') + UI.esq('70%') + '</section>';

  var COMANDOS = [
    ['prioridade', 'prioridade', 'Prioridade'], ['mesclar', 'mesclar', 'Mesclar'],
    ['pedir_info', 'pedir-info', 'Pedir informação'], ['recusar', 'recusar', 'Recusar']
  ];

  function cartaoDaTriagem(p, d, max, x) {
    var nr = texto(p.numero);
    var comp = d.triagem && d.triagem[nr];
    var acoes = lista(comp ? comp.acoes : p.acoes);
    var ia = '';
    if (!comp) ia = pedeSugestao(acoes) ? ESPERA_IA : '';
    else if (comp.ia && comp.ia.cartao) ia = cartaoTriagem(comp.ia, acoes, nr, x);

    var sol = objeto(p.solicitante);
    var tipo = objeto(p.tipo);
    var time = texto(objeto(p.caminho).timeKey);
    var code = texto(objeto(p.vinculo).code);
    var vandro = code ? 'Vandro ' + code + (time ? ' · Triagem ' + time : '') : 'task depois do aceite' + (time ? ' · time ' + time : '');
    var id = ' data-id="' + esc(nr) + '"';
    var cmds = '';
    COMANDOS.forEach(function (c) {
      if (acoes.indexOf(c[0]) >= 0) cmds += '<button type="button" class="btn btn-texto" data-act="' + c[1] + '"' + id + '>' + c[2] + '</button>';
    });
    if (acoes.indexOf('redirecionar') >= 0) {
      cmds += '<button type="button" class="btn btn-sm" data-act="redirecionar"' + id + '>' +
        '<i class="ph ph-arrow-bend-up-right" aria-hidden="true"></i><span>Redirecionar</span></button>';
    }
    if (acoes.indexOf('aceitar') >= 0) {
      cmds += '<button type="button" class="btn btn-sm btn-primario" data-act="aceitar"' + id + '>' +
        '<i class="ph ph-check" aria-hidden="true"></i><span>Aceitar</span></button>';
    }
    return '<section class="fila-triagem-item" data-numero="' + esc(nr) + '" data-item="' + esc(nr) + '" aria-label="' + esc(nr + ': ' + texto(p.titulo)) + '">' +
      '<div class="group-card">' + linha(p, { caminho: true, max: max, item: false }, x.cores) + '</div>' + ia +
      '<div class="fila-triagem-pe"><span class="fila-quem">' + esc(texto(sol.nome) || 'Quem pediu') +
      (texto(sol.setor) ? '<span class="quieto"> · ' + esc(sol.setor) + '</span>' : '') + '</span>' +
      (texto(tipo.nome) ? UI.pill(tipo.nome, null, UI.icone(tipo.icone, 'ph-file-text')) : '') +
      UI.pill(vandro, null, 'ph-planet') + UI.slaPill(p.sla && typeof p.sla === 'object' ? p.sla : null) +
      '<span class="fila-comandos">' + cmds + '</span></div></section>';
  }

  // triagem: os itens da aba; vazio: o aviso de filtro, quando é ele que esvazia a aba.
  function listaTriagem(triagem, d, max, x, vazio) {
    var h = '<p class="lista-nota fila-info">A triagem do dia a dia acontece na Triagem de cada time no Vandro. Aqui ficam o que o Vandro não faz: ' +
      'mesclar duplicados, redirecionar entre caminhos, ajustar a prioridade de entrada e ver o score.</p>';
    var itens = '';
    triagem.forEach(function (p) { itens += cartaoDaTriagem(p, d, max, x); });
    return h + (itens ? '<div class="fila-triagem">' + itens + '</div>' : vazio || UI.groupCard('', 'Triagem vazia. Tudo que chegou já tem dono.'));
  }

  // Aba vazia por causa dos filtros (da rota ou o texto do topo), dita assim e com
  // a saída ao lado. Vazia também sem filtro, ou sem nenhum, fica o aviso da própria aba.
  function vazioPorFiltro(d, x, params, filtro, a, lay) {
    var porRota = algumFiltro(params);
    if (!porRota && !normalizar(filtro)) return '';
    var n = porRota ? (d.semFiltro ? d.semFiltro[chaveAba(a, lay)] : null) : daAba(x.itens, a, lay).length;
    if (n === 0) return '';
    var msg = 'Nenhum pedido com estes filtros' + (typeof n === 'number' ? '; ' + n + ' sem filtro.' : '.');
    return '<div class="group-card"><div class="vazio fila-vazio-filtro"><i class="ph ph-funnel" aria-hidden="true"></i><p>' + esc(msg) + '</p>' +
      '<button type="button" class="btn btn-sm" data-act="limpar-filtros">Limpar filtros</button></div></div>';
  }

  // ---------------------------------------------------------------- tela

  function contagemTexto(n) { return n + (n === 1 ? ' pedido' : ' pedidos'); }

  function render(d, st, params) {
    params = params || {};
    aplicarQ(params);
    d = objeto(d);
    var x = derivar(d);
    var a = aba(params), lay = leiaute(params);
    var filtro = texto(objeto(st).filtro);
    var vis = filtrarTexto(x.itens, filtro);
    var daVez = daAba(vis, a, lay);
    var max = maximo(vis);
    var h = '<div class="pagina fila" data-fila-aba="' + a + '" data-fila-layout="' + lay + '">' +
      UI.toolbar(ABAS, a, contagemTexto(daVez.length), htmlLeiautes(lay)) + htmlFiltros(params, x.opcoes, false);
    var total = numero(objeto(d.lista).total);
    if (total > x.itens.length) {
      h += '<p class="fila-aviso">Mostrando os ' + x.itens.length + ' primeiros de ' + total + ', pela ordem do score.</p>';
    }
    var vazio = daVez.length ? '' : vazioPorFiltro(d, x, params, filtro, a, lay);
    if (lay === 'board') h += vazio || quadro(daVez, max, x.cores);
    else if (a === 'triagem') h += listaTriagem(daVez, d, max, x, vazio);
    else {
      h += vazio || (a === 'caminho' ? porCaminho(daVez, max, x) : filaUnica(daVez, max, x.cores, 'Fila vazia.'));
      h += '<p class="fila-nota">' + esc(RODAPE) + '</p>';
    }
    return h + '</div>';
  }

  function esqueleto(params) {
    params = params || {};
    return '<div class="pagina fila" role="region" aria-busy="true" aria-label="Carregando">' +
      UI.toolbar(ABAS, aba(params), null, UI.esq('72px', { cls: 'lista-esq-contagem' }) + htmlLeiautes(leiaute(params))) +
      htmlFiltros(params, null, true) + UI.groupCard(UI.esqLinhas(8)) + '</div>';
  }

  // O topo conta a fila inteira do espaço, qualquer que seja o filtro.
  function contagem(d) {
    d = objeto(d);
    if (d.filas && temValor(d.filas.total) && isFinite(Number(d.filas.total))) return Number(d.filas.total);
    return numero(objeto(d.lista).total);
  }

  // ---------------------------------------------------------------- ações

  function doContexto(ctx) {
    var d = ctx && ctx.dados ? ctx.dados : null;
    var n = texto(ctx && ctx.id);
    var x = d ? derivar(d) : null;
    return { d: d || {}, x: x, n: n, p: x && x.porNumero[n] ? x.porNumero[n] : { numero: n } };
  }

  function filtrar(ctx) {
    var c = doContexto(ctx);
    var f = null;
    filtros().forEach(function (k) { if (k.k === c.n) f = k; });
    if (!f || !c.x) return;
    var atual = valorFiltro(ctx.params, f);
    UI.dialogo({
      origem: ctx.el,
      icon: 'ph-funnel',
      title: 'Filtrar por ' + f.nome.toLowerCase(),
      body: 'Os filtros combinam entre si. A contagem no topo muda junto.',
      pick: [['', 'Todos']].concat(c.x.opcoes[f.k]),
      cur: atual,
      onPick: function (v) {
        if (v === atual) return;
        var patch = {};
        patch[f.k] = v || null;
        M.irParams(patch);
      }
    });
  }

  // Leva junto o texto do topo e o `q` da rota, que o poria de volta na navegação.
  function limparFiltros() {
    var patch = { q: null };
    FILTROS.forEach(function (f) { patch[f.k] = null; });
    M.state.filtro = '';
    var campo = document.getElementById('filterInput');
    if (campo) campo.value = '';
    M.irParams(patch);
  }

  function aceitar(ctx) {
    var c = doContexto(ctx);
    var time = texto(objeto(c.p.caminho).timeKey);
    return M.rodar(P.comando('aceitar', c.n, {}), {
      toast: c.n + ' aceito · task movida para o Backlog' + (time ? ' do time ' + time : ''),
      icone: 'ph-check-circle',
      numero: c.n
    });
  }

  function redirecionar(ctx) {
    var c = doContexto(ctx);
    if (!c.x) return;
    var n = c.n;
    P.dialogos.redirecionar(n, {
      corpo: 'Troca o caminho e move a task de time no Vandro. Quem pediu é avisado.',
      opcoes: c.x.ativos.map(function (k) {
        return [k.slug, k.nome, 'time ' + (k.time || '—') +
          (k.wip ? ' · WIP ' + numero(k.wip.ativos) + (temValor(k.wip.limite) ? '/' + k.wip.limite : '') : ''), UI.camDot(k.cor)];
      }),
      atual: texto(objeto(c.p.caminho).slug),
      aviso: function (slug) {
        var k = c.x.porSlug[slug];
        if (!k) return n + ' → novo caminho';
        return n + ' → ' + k.nome + (k.time ? ' · task movida para o time ' + k.time : '');
      }
    });
  }

  function prioridade(ctx) {
    var c = doContexto(ctx);
    var n = c.n;
    var niveis = lista(objeto(objeto(c.d.ref).espaco).niveis);
    if (!niveis.length) niveis = NIVEIS;
    var rotulo = function (nivel) { return UI.NIVEL[nivel] ? UI.NIVEL[nivel].vnd : ''; };
    P.dialogos.prioridade(n, {
      opcoes: niveis.map(function (v) {
        v = objeto(v);
        var k = texto(v.nivel);
        return [k, k + (rotulo(k) ? ' · ' + rotulo(k) : ''),
          'base ' + texto(v.base) + ' · solução em ' + UI.num(v.resolucaoHoras) + ' h úteis', UI.bars(k)];
      }),
      atual: texto(c.p.nivel),
      aviso: function (nivel) { return n + ' agora é ' + nivel + (rotulo(nivel) ? ' · ' + rotulo(nivel) : ''); }
    });
  }

  function mesclar(ctx) {
    var c = doContexto(ctx);
    var n = c.n;
    var cfg = objeto(objeto(c.d.ref).espaco).config;
    var b = cfg && cfg.score && typeof cfg.score === 'object' ? cfg.score.bonusSolicitante : undefined;
    var bonus = typeof b === 'number' && isFinite(b) ? b : 5;
    // Com filtro na rota a lista carregada é parcial: os candidatos vêm da fila inteira.
    var fonte = algumFiltro(ctx.params)
      ? Api.get('/api/pedidos', { escopo: 'fila', ordem: 'score', pageSize: 200 }).then(function (r) { return lista(objeto(r).itens); })
      : Promise.resolve(c.x ? c.x.itens : []);
    return fonte.then(function (itens) {
      P.dialogos.mesclar(n, {
        bonus: bonus,
        opcoes: itens.filter(function (x) {
          return x && typeof x === 'object' && texto(x.numero) && x.numero !== n && ativo(x.status) && !x.confidencial;
        }).map(function (x) {
          return [texto(x.numero), texto(x.numero) + ' · ' + texto(x.titulo),
            nomeCaminho(objeto(x.caminho)) + ' · ' + (texto(objeto(x.solicitante).setor) || 'Sem setor'), UI.statusIcon(x.status)];
        })
      });
    });
  }

  function pedirInfo(ctx) {
    var c = doContexto(ctx);
    var sol = objeto(c.p.solicitante);
    P.dialogos.pedirInfo(c.n, { primeiroNome: UI.primeiroNome(sol.nome), nome: texto(sol.nome), vandro: true });
  }

  function recusar(ctx) {
    var c = doContexto(ctx);
    var espaco = texto(objeto(objeto(ctx.me).espacoAtual).nome) || 'Tecnologia';
    P.dialogos.recusar(c.n, {
      corpo: 'Cancela o pedido e a task no Vandro. ' + (texto(objeto(c.p.solicitante).nome) || 'Quem pediu') +
        ' recebe o motivo. Use para o que não é da ' + espaco + ' ou já foi resolvido.',
      aviso: c.n + ' recusado · task cancelada no Vandro'
    });
  }

  // Sem botão no Console: a tecla t e a paleta assumem o item atual como a página do pedido.
  function assumir(ctx) { return P.assumir(doContexto(ctx).n); }

  // A sugestão de cada linha vem com a triagem do pedido.
  var acoesIa = P.acoesIa(function (ctx) {
    var c = doContexto(ctx);
    var comp = c.d.triagem && c.d.triagem[c.n];
    return { numero: c.n, ia: comp && comp.ia };
  });

  var acoes = {
    filtrar: filtrar,
    'limpar-filtros': limparFiltros,
    aceitar: aceitar,
    redirecionar: redirecionar,
    prioridade: prioridade,
    mesclar: mesclar,
    'pedir-info': pedirInfo,
    recusar: recusar,
    assumir: assumir,
    'ia-aplicar': acoesIa.aplicar,
    'ia-descartar': acoesIa.descartar,
    'ia-mesclar': acoesIa.mesclar,
    score: P.score
  };

  M.views.fila = {
    titulo: 'Console da fila',
    icone: 'ph-list-dashes',
    projetos: true,
    filtro: true,
    carregar: carregar,
    complementar: complementar,
    esqueleto: esqueleto,
    chaveCache: chaveCache,
    render: render,
    // Teclado: j/k nos itens; as letras e a paleta agem no item com o foco.
    teclado: 'lista',
    comandos: {
      aceitar: 'aceitar', redirecionar: 'redirecionar', prioridade: 'prioridade', mesclar: 'mesclar',
      pedir_info: 'pedir-info', assumir: 'assumir'
    },
    itemAtual: function (d) {
      var n = T.atualDaLista();
      var p = n ? derivar(objeto(d)).porNumero[n] : null;
      return p ? { numero: n, acoes: lista(p.acoes) } : null;
    },
    comandosPaleta: function () { return T.comandosPaleta(M.views.fila); },
    montar: function (el, d, st) {
      tirarInvalidos(st);
      T.montarLista(el, st);
      // O texto do topo também pode esvaziar a aba, e ele não passa pelo complemento.
      var params = st && st.rota && st.rota.params;
      var semFiltro = d && typeof d === 'object' ? lerSemFiltro(d, params, st && st.filtro) : undefined;
      if (semFiltro) semFiltro.then(function () { if (M.state.dados === d) M.setState({ dados: d }, { soSeMudou: true }); });
    },
    contagem: contagem,
    acoes: acoes
  };
})();
