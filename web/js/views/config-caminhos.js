// Configuração · Caminhos: a árvore de filas do espaço, com cor, limite de WIP,
// ordem gerenciada e para onde cada fila aponta no Vandro. Times, projetos e
// labels vêm do cache do Vandro que o serviço guarda: aqui só se escolhe.
(function () {
  'use strict';

  var C = window.MarluneConfig;
  var Api = window.MarluneApi;
  var UI = window.MarluneUI;
  var esc = UI.esc;

  var CINZA = '#8a8a8a';
  var FORA = ' · fora do cache do Vandro';

  function texto(v) { return v === null || v === undefined ? '' : String(v); }
  function objeto(v) { return v && typeof v === 'object' && !Array.isArray(v) ? v : {}; }
  function lista(v) { return Array.isArray(v) ? v : []; }
  function ic(c) { return '<i class="ph ' + UI.icone(c) + '" aria-hidden="true"></i>'; }
  function enc(id) { return encodeURIComponent(texto(id)); }
  function nomeDe(c) { return texto(c.nomeCompleto) || texto(c.nome); }

  // ---------------------------------------------------------------- árvore

  // Lugar de cada fila entre as irmãs e os descendentes de cada uma, num só passeio.
  function mapaArvore(arvore) {
    var posicao = {};
    var descendentes = {};
    function passear(nos) {
      var irmas = lista(nos);
      var todos = [];
      irmas.forEach(function (no, i) {
        no = objeto(no);
        var k = texto(no.id);
        posicao[k] = { indice: i, total: irmas.length };
        var abaixo = passear(no.filhos);
        descendentes[k] = abaixo;
        todos.push(no.id);
        Array.prototype.push.apply(todos, abaixo);
      });
      return todos;
    }
    passear(arvore);
    return { posicao: posicao, descendentes: descendentes };
  }

  // A ordem inteira depois de trocar a fila com a irmã ao lado; a subárvore vai junto.
  function ordemComTroca(arvore, id, delta) {
    var alvo = texto(id);
    var trocou = false;
    function copiar(nos) {
      var irmas = lista(nos).map(function (no) {
        no = objeto(no);
        return { id: no.id, filhos: copiar(no.filhos) };
      });
      if (!trocou) {
        for (var i = 0; i < irmas.length; i++) {
          if (texto(irmas[i].id) !== alvo) continue;
          var j = i + Number(delta);
          if (j >= 0 && j < irmas.length && j !== i) {
            var x = irmas[i]; irmas[i] = irmas[j]; irmas[j] = x;
            trocou = true;
          }
          break;
        }
      }
      return irmas;
    }
    var nova = copiar(arvore);
    if (!trocou) return null;
    var ids = [];
    (function achatar(nos) {
      nos.forEach(function (no) { ids.push(no.id); achatar(no.filhos); });
    })(nova);
    return ids;
  }

  // ---------------------------------------------------------------- cache do Vandro

  function lerCache(model) {
    return Api.get('/api/admin/vandro/cache', { model: model }).then(function (r) {
      return Array.isArray(r) ? r : null;
    }, function () { return null; });
  }

  // Sem Vandro como destino não há cache; uma leitura que falha nunca derruba a tela.
  function extra(pacote) {
    if (objeto(objeto(pacote).espaco).destino !== 'vandro') return { cache: null };
    return Promise.all([lerCache('team'), lerCache('project'), lerCache('label')]).then(function (r) {
      var times = r[0] || [];
      return { cache: times.length ? { team: times, project: r[1] || [], label: r[2] || [] } : null };
    });
  }

  // Uma opção por entrada; o valor atual fora do cache vem primeiro, para ninguém perdê-lo sem querer.
  function opcoesCache(entradas, atual, rotulo, rotuloFora) {
    var ops = lista(entradas).map(function (e) {
      e = objeto(e);
      return [texto(e.id), rotulo(e)];
    });
    var tem = atual !== null && atual !== undefined && atual !== '';
    if (tem && !ops.some(function (o) { return o[0] === texto(atual); })) ops.unshift([texto(atual), rotuloFora]);
    // "Nenhum" fica mesmo com um escolhido: o serviço aceita nulo, e sem ele não haveria como desfazer.
    ops.unshift(['', 'Nenhum']);
    return ops;
  }

  function rotuloTime(e) {
    var d = objeto(e.data);
    var nome = texto(d.name) || texto(e.id);
    return texto(d.key) ? texto(d.key) + ' · ' + nome : nome;
  }
  function rotuloProjeto(e) { return texto(objeto(e.data).name) || texto(e.id); }

  // ---------------------------------------------------------------- desenho

  function ativos(config) {
    return lista(config.caminhos).filter(function (c) { return c && c.ativo !== false; });
  }

  function botaoIcone(icone, rotulo, attrs, desligado) {
    return '<button type="button" class="icon-btn cfg-cam-btn" ' + attrs + ' aria-label="' + esc(rotulo) + '" title="' + esc(rotulo) + '"' +
      (desligado ? ' disabled' : '') + '>' + ic(icone) + '</button>';
  }

  function linha(c, mapa, aberto, dados) {
    var id = texto(c.id);
    var prof = Math.max(0, Math.floor(Number(c.profundidade) || 0));
    var pos = mapa.posicao[id];
    var idAttr = 'data-id="' + esc(id) + '"';
    var nome = texto(c.nome);
    var wipId = 'cfgWip-' + id;
    var mover = '<span class="cfg-mover">' +
      botaoIcone('ph-caret-up', 'Subir', 'data-act="cam-mover" data-d="-1" ' + idAttr, !pos || pos.indice === 0) +
      botaoIcone('ph-caret-down', 'Descer', 'data-act="cam-mover" data-d="1" ' + idAttr, !pos || pos.indice >= pos.total - 1) +
      '</span>';
    var cor = '<button type="button" class="cfg-cam-cor" id="cfgCamAbrir-' + esc(id) + '" data-act="abrir" data-id="cam:' + esc(id) + '" title="Cor e destino"' +
      ' aria-label="' + esc('Cor e destino de ' + nome) + '" aria-expanded="' + (aberto ? 'true' : 'false') + '">' +
      '<span class="cfg-cam-bolinha" style="background:' + UI.cor(c.cor, CINZA) + '"></span></button>';
    var nomeCampo = '<span class="cfg-cam-nome" style="--prof:' + prof + '">' +
      (prof > 0 ? '<i class="ph ph-arrow-elbow-down-right cfg-cam-sub" aria-hidden="true"></i>' : '') +
      C.campo('cam.' + id + '.nome', nome, { conv: 'obrig', aria: 'Nome do caminho' }) + '</span>';
    var n = Number(c.pedidosAbertos) || 0;
    var meta = '<span class="cfg-cam-meta">' +
      '<span class="cfg-cam-ativos">' + esc(n + ' ativos') + '</span>' +
      '<span class="cfg-cam-wip"><label for="' + esc(wipId) + '">WIP</label>' +
      C.input('cam.' + id + '.limiteWip', c.limiteWip, { type: 'number', min: 1, max: 50, step: 1, conv: 'int', id: wipId, style: 'width:64px' }) +
      '</span>' +
      '<span class="cfg-cam-ordem"><span aria-hidden="true">Ordem gerenciada</span>' +
      C.sw('cam.' + id + '.ordemGerenciada', c.ordemGerenciada !== false, 'Ordem gerenciada') + '</span>' +
      '</span>';
    var excluir = c.triagemGeral === true
      ? botaoIcone('ph-trash', 'A triagem geral recebe o que nenhuma regra pegou', '', true)
      : botaoIcone('ph-trash', 'Excluir', 'data-act="cam-del" ' + idAttr, false);
    return '<li class="cfg-cam' + (aberto ? ' aberto' : '') + '" ' + idAttr + (prof > 0 ? ' data-depth="' + prof + '"' : '') + '>' +
      '<div class="cfg-cam-linha">' + mover + cor + nomeCampo + meta + excluir + '</div>' +
      (aberto ? painel(c, dados) : '') + '</li>';
  }

  function painel(c, d) {
    var config = objeto(d.config);
    var cache = objeto(d.extra).cache || null;
    var id = texto(c.id);
    var base = 'cam.' + id + '.';
    var triagem = c.triagemGeral === true;

    var cores = lista(objeto(config.opcoes).cores).map(function (k, i) {
      var sel = texto(k) === texto(c.cor);
      return '<button type="button" class="cfg-cor" id="cfgCor-' + esc(id) + '-' + i + '" role="radio" aria-checked="' + (sel ? 'true' : 'false') + '"' +
        ' aria-label="' + esc(k) + '" title="' + esc(k) + '" data-act="cfg-seg" data-cfg="' + esc(base + 'cor') + '" data-v="' + esc(k) + '">' +
        '<span style="background:' + UI.cor(k, CINZA) + '"></span></button>';
    }).join('');
    var blocoCor = C.block('', C.row('Cor', '', '<div class="cfg-cores" role="radiogroup" aria-label="Cor do caminho" data-cfg="' +
      esc(base + 'cor') + '">' + cores + '</div>'));

    var fora = mapaArvore(config.arvore).descendentes[id] || [];
    var proibidos = {};
    proibidos[id] = true;
    fora.forEach(function (x) { proibidos[texto(x)] = true; });
    var pais = [['', 'Raiz (caminho principal)']].concat(ativos(config).filter(function (x) {
      return !proibidos[texto(x.id)];
    }).map(function (x) { return [texto(x.id), nomeDe(x)]; }));
    var ajudaPai = triagem ? 'A triagem geral fica na raiz: recebe o que nenhuma regra pegou.'
      : 'Sub-caminhos aparecem como "Sistemas › ERP"; subir e descer valem entre irmãos.';
    var blocoLugar = C.block('Lugar na árvore', C.row('Fica dentro de', esc(ajudaPai),
      C.select(base + 'paiId', texto(c.paiId), pais, '', { conv: 'nulo', disabled: triagem, aria: 'Fica dentro de' })));

    var v = objeto(c.vandro);
    var times = opcoesCache(cache && cache.team, v.teamId, rotuloTime, texto(v.teamKey || v.teamId) + FORA);
    var projetos = opcoesCache(cache && cache.project, v.projectId, rotuloProjeto, texto(v.projectId) + FORA);
    var temLabels = !!cache && lista(cache.label).length > 0;
    var destino =
      C.row('Time', '', C.select(base + 'vandroTeamId', texto(v.teamId), times, '', { conv: 'nulo', aria: 'Time no Vandro' })) +
      C.row('Projeto', '', C.select(base + 'vandroProjectId', texto(v.projectId), projetos, '', { conv: 'nulo', aria: 'Projeto no Vandro' })) +
      C.row('Estado de entrada', '', C.seg(base + 'estadoEntrada', texto(c.estadoEntrada) || 'triage', [['triage', 'Triagem'], ['backlog', 'Backlog']],
        { aria: 'Estado de entrada' })) +
      C.row('Labels na task', '', comSugestoes(C.tags(base + 'labels', lista(c.labels), 'Label e Enter'), temLabels), true) +
      '<p class="cfg-ajuda-bloco">Sub-caminhos ficam no mesmo time e se diferenciam pelas labels. Criar times e labels exige admin no Vandro.</p>' +
      (cache ? '' : '<div class="cfg-sem-cache">' + ic('ph-cloud-slash') +
        '<p>Sem o cache do Vandro aqui: atualize para escolher entre os times e projetos de lá.</p>' +
        '<button type="button" class="btn btn-sm" data-act="vandro-cache">' + ic('ph-arrows-clockwise') +
        '<span>Atualizar cache do Vandro</span></button></div>');

    return '<div class="cfg-painel" role="region" aria-label="' + esc('Caminho ' + nomeDe(c)) + '">' +
      blocoCor + blocoLugar + C.block('Destino no Vandro', destino) + '</div>';
  }

  // As sugestões vão no campo de digitar da lista de labels, não no formulário em volta dele.
  function comSugestoes(html, temLabels) {
    if (!temLabels || html.indexOf('list="cfgLabelsVandro"') >= 0) return html;
    return html.replace('<input ', '<input list="cfgLabelsVandro" ');
  }

  function inativo(c) {
    return '<li class="cfg-cam cfg-cam-inativo"><div class="cfg-cam-linha">' + UI.camDot(c.cor) +
      '<span class="cfg-cam-inativo-nome">' + esc(nomeDe(c)) + '</span>' +
      '<button type="button" class="btn btn-sm" data-act="cam-reativar" data-id="' + esc(c.id) + '">' +
      ic('ph-arrow-counter-clockwise') + '<span>Reativar</span></button></div></li>';
  }

  function cabecalho(titulo, contagem, linhaTexto, botao) {
    return '<div class="cfg-lista-cab"><div class="cfg-lista-cab-txt"><h3>' + esc(titulo) +
      ' <span class="cfg-lista-conta">' + esc(contagem) + '</span></h3><p>' + esc(linhaTexto) + '</p></div>' + (botao || '') + '</div>';
  }

  function render(dados) {
    dados = objeto(dados);
    var config = objeto(dados.config);
    var cache = objeto(dados.extra).cache || null;
    var lst = ativos(config);
    var mapa = mapaArvore(config.arvore);
    var aberto = texto(C.ui && C.ui.aberto);
    var linhas = lst.map(function (c) { return linha(objeto(c), mapa, aberto === 'cam:' + texto(c.id), dados); }).join('');
    var h = '<section class="cfg-lista cfg-caminhos" aria-label="Caminhos">' +
      cabecalho('Caminhos', lst.length, 'Cada caminho aponta para um time, um projeto e labels no Vandro. Um admin cria essas peças lá; a Marlune só lê.',
        '<button type="button" class="btn btn-sm btn-primario" data-act="cam-add">' + ic('ph-plus') + '<span>Novo caminho</span></button>') +
      (linhas ? '<ul class="cfg-cams">' + linhas + '</ul>' : UI.vazio('Nenhum caminho ainda.')) + '</section>';
    var inativos = lista(config.caminhosInativos).filter(function (c) { return c && typeof c === 'object'; });
    if (inativos.length) {
      h += '<section class="cfg-lista cfg-caminhos-inativos" aria-label="Caminhos desativados">' +
        cabecalho('Desativados', inativos.length, 'Não recebem pedidos novos. Reative para voltar à árvore.') +
        '<ul class="cfg-cams">' + inativos.map(inativo).join('') + '</ul></section>';
    }
    if (cache && lista(cache.label).length) {
      h += '<datalist id="cfgLabelsVandro">' + cache.label.map(function (e) {
        return '<option value="' + esc(objeto(objeto(e).data).name) + '"></option>';
      }).join('') + '</datalist>';
    }
    return h;
  }

  // ---------------------------------------------------------------- ações

  // O id do atributo é texto; o do serviço pode ser número.
  function achar(dados, id) {
    var config = objeto(objeto(dados).config);
    var k = texto(id);
    var achado = null;
    lista(config.caminhos).concat(lista(config.caminhosInativos)).some(function (c) {
      if (c && typeof c === 'object' && texto(c.id) === k) { achado = c; return true; }
      return false;
    });
    return achado;
  }

  var acoes = {
    'cam-add': function () {
      return C.escrever(C.pedir('post', '/api/admin/caminhos', {}), {
        aplicar: function (r) { if (r && r.id !== undefined) C.ui.aberto = 'cam:' + texto(r.id); },
        selo: 'Caminho criado',
        recarregar: true
      });
    },
    'cam-del': function (ctx) {
      var c = objeto(achar(ctx.dados, ctx.id));
      return C.escrever(C.pedir('del', '/api/admin/caminhos/' + enc(ctx.id)), {
        aplicar: function () { if (C.ui.aberto === 'cam:' + texto(ctx.id)) C.ui.aberto = null; },
        toast: texto(c.nome) + ' desativado · não recebe pedidos novos',
        icone: 'ph-archive',
        recarregar: true
      });
    },
    'cam-reativar': function (ctx) {
      var c = objeto(achar(ctx.dados, ctx.id));
      return C.escrever(C.pedir('patch', '/api/admin/caminhos/' + enc(ctx.id), { ativo: true }), {
        toast: texto(c.nome) + ' voltou à árvore',
        icone: 'ph-arrow-counter-clockwise',
        recarregar: true
      });
    },
    'cam-mover': function (ctx) {
      var config = objeto(objeto(ctx.dados).config);
      var ids = ordemComTroca(config.arvore, ctx.id, Number(ctx.el.getAttribute('data-d')));
      if (!ids) return undefined;
      return C.escrever(C.pedir('post', '/api/admin/caminhos/reordenar', { ids: ids }), { recarregar: true });
    },
    // O serviço atualiza o cache depois; recarregar agora só mostraria o velho.
    'vandro-cache': function () {
      return C.escrever(C.pedir('post', '/api/admin/vandro/cache/atualizar', {}), {
        toast: 'Atualização do cache do Vandro pedida · recarregue em instantes',
        icone: 'ph-arrows-clockwise'
      });
    }
  };

  Object.keys(acoes).forEach(function (k) { C.acoes[k] = acoes[k]; });
  C.secoes.caminhos = { render: render, extra: extra };
  C.caminhos = { mapaArvore: mapaArvore, ordemComTroca: ordemComTroca, opcoesCache: opcoesCache };
})();
