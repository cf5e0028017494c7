// Configuração · Regras: o roteamento em ordem. Cada regra tem uma condição em
// JSONLogic que o editor simples monta (variável, operador, valor, "e"/"ou");
// o que ele não sabe mostrar fica como está. A última ("senão") é fixa.
(function () {
  'use strict';

  var M = window.Marlune;
  var C = window.MarluneConfig;
  var UI = window.MarluneUI;
  var esc = UI.esc;
  var proprio = Object.prototype.hasOwnProperty;

  var OPS = [
    ['igual', 'é'], ['diferente', 'não é'], ['um_de', 'é um de'], ['contem', 'contém'],
    ['maior_igual', '≥'], ['menor_igual', '≤'], ['preenchido', 'está preenchido'], ['vazio', 'está vazio']
  ];
  var ROTULO_OP = {};
  OPS.forEach(function (o) { ROTULO_OP[o[0]] = o[1]; });
  var SEM_VALOR = { preenchido: true, vazio: true };

  var IMPACTO = [['empresa', 'Empresa toda'], ['setor', 'Um setor'], ['pessoa', 'Uma pessoa']];
  var URGENCIA = [['parado', 'Parado agora'], ['contorno', 'Atrapalha, tem contorno'], ['esperar', 'Pode esperar']];
  var AVISO = 'Complete a condição para salvar: cada linha precisa de um valor.';

  function texto(v) { return v === null || v === undefined ? '' : String(v); }
  function objeto(v) { return v && typeof v === 'object' && !Array.isArray(v) ? v : {}; }
  function lista(v) { return Array.isArray(v) ? v : []; }
  function ic(c) { return '<i class="ph ' + UI.icone(c) + '" aria-hidden="true"></i>'; }
  function enc(id) { return encodeURIComponent(texto(id)); }
  function porPosicao(a, b) { return (Number(a.posicao) || 0) - (Number(b.posicao) || 0); }
  function porOrdem(a, b) { return (Number(a.ordem) || 0) - (Number(b.ordem) || 0); }

  // ---------------------------------------------------------------- variáveis e operadores

  function tiposAtivos(config) {
    return lista(config.tipos).filter(function (t) { return t && typeof t === 'object' && t.ativo !== false; }).slice().sort(porPosicao);
  }

  // Os tipos a que a regra pode valer: com "todas valem", as linhas de Tipo restringem; com "ou", vale qualquer um.
  function tiposDaRegra(tipos, modelo) {
    var cl = lista(objeto(modelo).clausulas);
    if (objeto(modelo).juncao === 'or' && cl.length > 1) return tipos;
    return cl.reduce(function (ts, c) {
      c = objeto(c);
      if (c.campo !== 'tipo') return ts;
      var slugs = (c.op === 'um_de' ? lista(c.valor) : [c.valor]).map(texto);
      var tem = function (t) { return slugs.indexOf(texto(t.slug)) >= 0; };
      if (c.op === 'igual' || c.op === 'um_de') return ts.filter(tem);
      if (c.op === 'diferente') return ts.filter(function (t) { return !tem(t); });
      return ts;
    }, tipos);
  }

  // Uma chave pode ser seleção num tipo e texto noutro: valem os campos dos tipos da regra
  // (todos, se nenhum deles tem a chave), e "é um de" só quando todos esses são seleção.
  function variavelDoForm(chave, campos, daRegra) {
    var usados = campos.filter(function (x) { return daRegra.indexOf(x.tipo) >= 0; });
    if (!usados.length) usados = campos;
    var tipo = texto(usados[0].campo.tipo);
    if (!usados.every(function (x) { return texto(x.campo.tipo) === tipo; })) tipo = 'texto';
    var v = { id: 'campos.' + chave, rotulo: texto(campos[0].campo.rotulo) || chave, tipo: tipo, form: true, valores: [] };
    if (tipo === 'selecao') {
      usados.forEach(function (x) {
        lista(x.campo.opcoes).forEach(function (o) {
          var t2 = texto(o);
          if (!v.valores.some(function (y) { return y[0] === t2; })) v.valores.push([t2, t2]);
        });
      });
    }
    return v;
  }

  function variaveis(dados, modelo) {
    var config = objeto(objeto(dados).config);
    var tipos = tiposAtivos(config);
    var pedido = [
      { id: 'tipo', rotulo: 'Tipo', valores: tipos.map(function (t) { return [texto(t.slug), texto(t.nome)]; }) },
      { id: 'impacto', rotulo: 'Impacto', valores: IMPACTO },
      { id: 'urgencia', rotulo: 'Urgência', valores: URGENCIA },
      { id: 'setor', rotulo: 'Setor de quem pede', valores: lista(config.setores).map(function (s) { return [texto(objeto(s).nome), texto(objeto(s).nome)]; }) },
      { id: 'confidencial', rotulo: 'Confidencial', valores: [[true, 'sim'], [false, 'não']], booleana: true }
    ];
    var chaves = [];
    var porChave = {};
    tipos.forEach(function (t) {
      lista(objeto(t.formSchema).campos).forEach(function (f) {
        f = objeto(f);
        var chave = texto(f.chave);
        if (!chave) return;
        if (!proprio.call(porChave, chave)) { porChave[chave] = []; chaves.push(chave); }
        porChave[chave].push({ tipo: t, campo: f });
      });
    });
    var daRegra = tiposDaRegra(tipos, modelo);
    var form = chaves.map(function (k) { return variavelDoForm(k, porChave[k], daRegra); });
    return { pedido: pedido, formulario: form };
  }

  function variavel(vars, id) {
    var achada = null;
    vars.pedido.concat(vars.formulario).some(function (v) { if (v.id === id) { achada = v; return true; } return false; });
    if (achada) return achada;
    return { id: id, rotulo: texto(id), valores: [], form: texto(id).indexOf('campos.') === 0, fora: true };
  }

  function temValores(v) { return lista(v.valores).length > 0; }
  function numerica(v) { return v.form === true && v.tipo === 'numero'; }

  function opsDe(v) {
    var ops;
    if (v.booleana) ops = ['igual'];
    else if (temValores(v)) ops = ['igual', 'diferente', 'um_de'];
    else if (numerica(v)) ops = ['igual', 'maior_igual', 'menor_igual'];
    else ops = ['igual', 'diferente', 'contem'];
    if (v.form && !v.booleana) ops = ops.concat(['preenchido', 'vazio']);
    return ops;
  }

  function numero(t) {
    if (typeof t === 'number') return isFinite(t) ? t : '';
    var s = texto(t).trim().replace(',', '.');
    if (s === '') return '';
    var n = Number(s);
    return isFinite(n) ? n : '';
  }

  function converter(v, bruto) {
    if (v.booleana) return bruto === true || bruto === 'true';
    if (numerica(v)) return numero(bruto);
    return texto(bruto).trim();
  }

  // ---------------------------------------------------------------- ler e escrever a condição

  function ref(x) {
    var o = objeto(x);
    var k = Object.keys(o);
    return k.length === 1 && k[0] === 'var' && typeof o['var'] === 'string' ? o['var'] : null;
  }
  function literal(x) { return x === null || typeof x !== 'object'; }

  function comparacao(item) {
    if (!item || typeof item !== 'object' || Array.isArray(item)) return null;
    var k = Object.keys(item);
    if (k.length !== 1) return null;
    var op = k[0];
    var args = Array.isArray(item[op]) ? item[op] : [item[op]];
    var r0 = ref(args[0]), r1 = ref(args[1]);
    if ((op === '==' || op === '===' || op === '!=' || op === '!==') && args.length === 2) {
      var nome = op.charAt(0) === '!' ? 'diferente' : 'igual';
      if (r0 !== null && literal(args[1])) return { campo: r0, op: nome, valor: args[1] };
      if (r1 !== null && literal(args[0])) return { campo: r1, op: nome, valor: args[0] };
      return null;
    }
    if (op === 'in' && args.length === 2) {
      if (r0 !== null && Array.isArray(args[1]) && args[1].every(literal)) return { campo: r0, op: 'um_de', valor: args[1].slice() };
      if (typeof args[0] === 'string' && r1 !== null) return { campo: r1, op: 'contem', valor: args[0] };
      return null;
    }
    // Só com a variável à esquerda: {">=": [5, var]} diz o contrário e fica como avançada.
    if ((op === '>=' || op === '<=') && args.length === 2 && r0 !== null && typeof args[1] === 'number') {
      return { campo: r0, op: op === '>=' ? 'maior_igual' : 'menor_igual', valor: args[1] };
    }
    if ((op === '!!' || op === '!') && args.length === 1 && r0 !== null) {
      return { campo: r0, op: op === '!!' ? 'preenchido' : 'vazio', valor: null };
    }
    return null;
  }

  // null quando o editor simples não sabe mostrar a condição (ela continua valendo como está).
  function lerCondicao(expr) {
    if (!expr || typeof expr !== 'object' || Array.isArray(expr)) return null;
    var k = Object.keys(expr);
    var juncao = 'and', itens = [expr];
    if (k.length === 1 && (k[0] === 'and' || k[0] === 'or') && Array.isArray(expr[k[0]])) {
      juncao = k[0];
      itens = expr[k[0]];
    }
    if (!itens.length) return null;
    var clausulas = [];
    for (var i = 0; i < itens.length; i++) {
      var c = comparacao(itens[i]);
      if (!c) return null;
      clausulas.push(c);
    }
    return { juncao: juncao, clausulas: clausulas };
  }

  function gerarClausula(c) {
    var r = { 'var': c.campo };
    switch (c.op) {
      case 'igual': return { '==': [r, c.valor] };
      case 'diferente': return { '!=': [r, c.valor] };
      case 'um_de': return { 'in': [r, lista(c.valor).slice()] };
      case 'contem': return { 'in': [c.valor, r] };
      case 'maior_igual': return { '>=': [r, c.valor] };
      case 'menor_igual': return { '<=': [r, c.valor] };
      case 'preenchido': return { '!!': [r] };
      case 'vazio': return { '!': [r] };
      default: return null;
    }
  }

  function gerarCondicao(modelo) {
    var itens = lista(objeto(modelo).clausulas).map(gerarClausula);
    if (itens.length === 1) return itens[0];
    var o = {};
    o[modelo.juncao === 'or' ? 'or' : 'and'] = itens;
    return o;
  }

  function completa(modelo) {
    var cl = lista(objeto(modelo).clausulas);
    return cl.length > 0 && cl.every(function (c) {
      c = objeto(c);
      if (!texto(c.campo) || !proprio.call(ROTULO_OP, c.op)) return false;
      if (SEM_VALOR[c.op]) return true;
      if (c.op === 'um_de') return Array.isArray(c.valor) && c.valor.length > 0;
      if (c.op === 'maior_igual' || c.op === 'menor_igual') return typeof c.valor === 'number' && isFinite(c.valor);
      return c.valor !== undefined && c.valor !== null && c.valor !== '';
    });
  }

  function clausulaPadrao(dados) {
    var t = tiposAtivos(objeto(objeto(dados).config))[0];
    return { campo: 'tipo', op: 'igual', valor: t ? texto(t.slug) : '' };
  }
  function padrao(dados) { return { juncao: 'and', clausulas: [clausulaPadrao(dados)] }; }

  // ---------------------------------------------------------------- modelos e esperas

  var modelos = {};
  var esperas = {};

  // O id do atributo é texto; o do serviço pode ser número.
  function acharId(l, id) {
    var k = texto(id);
    var achado = null;
    lista(l).some(function (x) { if (x && typeof x === 'object' && texto(x.id) === k) { achado = x; return true; } return false; });
    return achado;
  }
  function regraDe(dados, id) { return acharId(objeto(objeto(dados).config).regras, id); }

  function modeloDe(regra) {
    var k = texto(regra.id);
    if (!proprio.call(modelos, k)) modelos[k] = lerCondicao(regra.quando);
    return modelos[k];
  }

  function $(id) { return document.getElementById(id); }

  function enviar(id, modelo, redesenhar) {
    if (!completa(modelo)) return Promise.resolve(undefined);
    var pedido = C.pedir('patch', '/api/admin/regras/' + enc(id), { quando: gerarCondicao(modelo) });
    // Recusada, a condição volta a ser lida do que ficou guardado.
    var comRecusa = function () {
      return pedido().then(null, function (e) { delete modelos[texto(id)]; throw e; });
    };
    return C.escrever(comRecusa, {
      aplicar: function (r, dados) {
        if (!r || typeof r !== 'object') return;
        C.trocar(lista(objeto(objeto(dados).config).regras), r);
        var desc = $('cfgRegraDesc-' + texto(id));
        if (!redesenhar && desc) desc.textContent = texto(r.descricao);
      },
      render: !!redesenhar,
      reverter: true
    });
  }

  function aplicarModelo(id, modelo, opcoes) {
    var k = texto(id);
    var aviso = $('cfgRegraAviso-' + k);
    var pronto = completa(modelo);
    if (aviso) aviso.hidden = pronto;
    if (!pronto) {
      // A espera de uma tecla anterior levaria o modelo já incompleto: ela morre aqui.
      clearTimeout(esperas[k]);
      delete esperas[k];
      if (opcoes.render) M.render();
      return undefined;
    }
    var json = $('cfgRegraJson-' + k);
    if (json) json.textContent = JSON.stringify(gerarCondicao(modelo));
    clearTimeout(esperas[k]);
    delete esperas[k];
    if (opcoes.esperar) {
      esperas[k] = setTimeout(function () { delete esperas[k]; enviar(id, modelo, false); }, C.ESPERA_MS);
      return undefined;
    }
    if (opcoes.render) M.render();
    return enviar(id, modelo, !!opcoes.render);
  }

  function _zerar() {
    Object.keys(esperas).forEach(function (k) { clearTimeout(esperas[k]); });
    esperas = {};
    modelos = {};
  }

  // ---------------------------------------------------------------- edição de uma cláusula

  function primeiroValor(v) { return temValores(v) ? converter(v, v.valores[0][0]) : ''; }

  function editar(c, k, el, vars) {
    var v = variavel(vars, c.campo);
    if (k === 'campo') {
      var nv = variavel(vars, el.value);
      c.campo = nv.id;
      c.op = opsDe(nv)[0];
      c.valor = primeiroValor(nv);
    } else if (k === 'op') {
      var antes = c.op;
      c.op = el.value;
      if (SEM_VALOR[c.op]) c.valor = null;
      else if (c.op === 'um_de') {
        if (!Array.isArray(c.valor)) c.valor = c.valor === '' || c.valor === null || c.valor === undefined ? [] : [c.valor];
      } else if (antes === 'um_de' || SEM_VALOR[antes]) {
        var l = lista(c.valor);
        c.valor = l.length ? l[0] : primeiroValor(v);
      }
      if ((c.op === 'maior_igual' || c.op === 'menor_igual') && typeof c.valor !== 'number') c.valor = numero(c.valor);
    } else if (k === 'valor') {
      if (c.op === 'um_de') c.valor = texto(el.value).split(',').map(function (x) { return x.trim(); }).filter(Boolean);
      else if (c.op === 'maior_igual' || c.op === 'menor_igual') c.valor = numero(el.value);
      else c.valor = converter(v, el.value);
    } else if (k === 'um') {
      var valor = converter(v, el.getAttribute('data-v'));
      var atual = lista(c.valor).filter(function (x) { return texto(x) !== texto(valor); });
      if (el.checked) atual.push(valor);
      c.valor = atual;
    }
  }

  // ---------------------------------------------------------------- desenho

  function nomeCaminho(config, regra) {
    var c = acharId(lista(config.caminhos).filter(function (x) { return x && x.ativo !== false; }), regra.caminhoId);
    return objeto(c || regra.caminho);
  }

  function botaoIcone(icone, rotulo, attrs, desligado) {
    return '<button type="button" class="icon-btn cfg-cam-btn" ' + attrs + ' aria-label="' + esc(rotulo) + '" title="' + esc(rotulo) + '"' +
      (desligado ? ' disabled' : '') + '>' + ic(icone) + '</button>';
  }

  function opcoesSelect(ops, atual) {
    return ops.map(function (o) {
      return '<option value="' + esc(o[0]) + '"' + (texto(o[0]) === texto(atual) ? ' selected' : '') + '>' + esc(o[1]) + '</option>';
    }).join('');
  }

  function linhaClausula(regra, c, i, n, modelo, vars) {
    var id = texto(regra.id);
    var base = 'data-id="' + esc(id) + '" data-i="' + i + '"';
    var pref = 'cfgCond-' + id + '-' + i + '-';
    var v = variavel(vars, c.campo);
    var lead = i === 0 ? 'quando' : (modelo.juncao === 'or' ? 'ou' : 'e');
    var grupos = '<optgroup label="Pedido">' + opcoesSelect(vars.pedido.map(function (x) { return [x.id, x.rotulo]; }), c.campo) + '</optgroup>' +
      (vars.formulario.length ? '<optgroup label="Formulário">' + opcoesSelect(vars.formulario.map(function (x) { return [x.id, x.rotulo]; }), c.campo) + '</optgroup>' : '') +
      (v.fora ? '<optgroup label="Fora do catálogo">' + opcoesSelect([[v.id, v.rotulo]], c.campo) + '</optgroup>' : '');
    var campo = '<select class="campo cfg-cond-var" id="' + esc(pref + 'campo') + '" data-change="cond" data-k="campo" ' + base +
      ' aria-label="' + esc('Variável da linha ' + (i + 1)) + '">' + grupos + '</select>';
    var ops = opsDe(v);
    if (ops.indexOf(c.op) < 0) ops = [c.op].concat(ops);
    var op = '<select class="campo cfg-cond-op" id="' + esc(pref + 'op') + '" data-change="cond" data-k="op" ' + base +
      ' aria-label="' + esc('Operador da linha ' + (i + 1)) + '">' +
      opcoesSelect(ops.map(function (o) { return [o, ROTULO_OP[o] || o]; }), c.op) + '</select>';
    var valor = '';
    if (SEM_VALOR[c.op]) valor = '';
    else if (c.op === 'um_de' && temValores(v)) {
      var escolhidos = lista(c.valor).map(texto);
      valor = '<div class="cfg-cond-um" role="group" aria-label="Valores">' + v.valores.map(function (o, j) {
        var idc = pref + 'um-' + j;
        return '<label class="cfg-cond-check" for="' + esc(idc) + '"><input type="checkbox" id="' + esc(idc) + '" data-change="cond" data-k="um" ' + base +
          ' data-v="' + esc(o[0]) + '"' + (escolhidos.indexOf(texto(o[0])) >= 0 ? ' checked' : '') + '><span>' + esc(o[1]) + '</span></label>';
      }).join('') + '</div>';
    } else if (temValores(v) && c.op !== 'um_de') {
      var vals = v.valores.slice();
      var tem = vals.some(function (o) { return texto(o[0]) === texto(c.valor); });
      if (!tem) vals.unshift([texto(c.valor), texto(c.valor)]);
      valor = '<select class="campo cfg-cond-valor" id="' + esc(pref + 'valor') + '" data-change="cond" data-k="valor" ' + base +
        ' aria-label="' + esc('Valor da linha ' + (i + 1)) + '">' + opcoesSelect(vals, c.valor) + '</select>';
    } else {
      var mostrado = Array.isArray(c.valor) ? c.valor.map(texto).join(', ') : texto(c.valor);
      valor = '<input type="text" class="campo cfg-cond-valor" id="' + esc(pref + 'valor') + '" data-input="cond" data-k="valor" ' + base +
        ' value="' + esc(mostrado) + '" autocomplete="off" placeholder="' + (c.op === 'um_de' ? 'valores separados por vírgula' : 'valor') + '"' +
        (numerica(v) ? ' inputmode="decimal"' : '') + ' aria-label="' + esc('Valor da linha ' + (i + 1)) + '">';
    }
    var tirar = n > 1 ? botaoIcone('ph-x', 'Tirar esta condição', 'data-act="cond-del" ' + base, false) : '';
    return '<li class="cfg-cond-linha"><span class="cfg-cond-lead">' + esc(lead) + '</span>' + campo + op + valor + tirar + '</li>';
  }

  function editor(regra, dados) {
    var id = texto(regra.id);
    var modelo = modeloDe(regra);
    if (!modelo) {
      return '<div class="cfg-cond cfg-cond-avancada"><p class="cfg-ajuda-bloco">Esta condição foi escrita direto em JSONLogic e o editor simples não sabe mostrá-la. Ela continua valendo como está.</p>' +
        '<pre class="cfg-cond-json"><code>' + esc(JSON.stringify(regra.quando, null, 2)) + '</code></pre>' +
        '<button type="button" class="btn btn-sm" data-act="cond-simples" data-id="' + esc(id) + '">' + ic('ph-arrow-counter-clockwise') +
        '<span>Recomeçar no editor simples</span></button></div>';
    }
    var vars = variaveis(dados, modelo);
    var cl = modelo.clausulas;
    var linhas = cl.map(function (c, i) { return linhaClausula(regra, c, i, cl.length, modelo, vars); }).join('');
    var juntar = '';
    if (cl.length > 1) {
      juntar = '<div class="cfg-cond-juntar"><span id="cfgJuntar-' + esc(id) + '">Como juntar</span>' +
        '<div class="cfg-seg-mini" role="radiogroup" aria-labelledby="cfgJuntar-' + esc(id) + '">' +
        [['and', 'Todas valem'], ['or', 'Qualquer uma']].map(function (o) {
          var sel = (modelo.juncao === 'or' ? 'or' : 'and') === o[0];
          return '<button type="button" id="cfgJuncao-' + esc(id) + '-' + o[0] + '" role="radio" aria-checked="' + sel + '" data-act="cond-juncao" data-id="' + esc(id) + '" data-v="' + o[0] + '">' +
            esc(o[1]) + '</button>';
        }).join('') + '</div></div>';
    }
    var pronto = completa(modelo);
    var json = pronto ? gerarCondicao(modelo) : regra.quando;
    return '<div class="cfg-cond"><ul class="cfg-cond-linhas">' + linhas + '</ul>' +
      '<div class="cfg-cond-pe"><button type="button" class="btn btn-sm" id="cfgCondAdd-' + esc(id) + '" data-act="cond-add" data-id="' + esc(id) + '">' + ic('ph-plus') +
      '<span>Adicionar condição</span></button>' + juntar + '</div>' +
      '<p class="cfg-cond-aviso" id="cfgRegraAviso-' + esc(id) + '" role="status"' + (pronto ? ' hidden' : '') + '>' + ic('ph-warning-circle') + esc(AVISO) + '</p>' +
      '<pre class="cfg-cond-json"><code id="cfgRegraJson-' + esc(id) + '">' + esc(JSON.stringify(json)) + '</code></pre></div>';
  }

  function selectCaminho(regra, config) {
    var ops = lista(config.caminhos).filter(function (x) { return x && x.ativo !== false; }).map(function (x) {
      return [texto(x.id), texto(x.nomeCompleto) || texto(x.nome)];
    });
    // Um caminho desativado continua aparecendo como o atual, em vez de o menu mostrar outro.
    if (regra.caminhoId != null && !ops.some(function (o) { return o[0] === texto(regra.caminhoId); })) {
      var c = objeto(regra.caminho);
      ops.unshift([texto(regra.caminhoId), texto(c.nomeCompleto) || texto(c.nome) || texto(regra.caminhoId)]);
    }
    return C.select('regra.' + texto(regra.id) + '.caminhoId', texto(regra.caminhoId), ops, '', { render: true, aria: 'Caminho' });
  }

  function painel(regra, dados) {
    var config = objeto(objeto(dados).config);
    var id = texto(regra.id);
    var base = 'regra.' + id + '.';
    if (regra.fixa === true) {
      return '<div class="cfg-painel" role="region" aria-label="Regra senão">' +
        C.block('Então', C.row('Caminho', '', selectCaminho(regra, config))) +
        '<p class="cfg-ajuda-bloco">A regra "senão" recebe o que nenhuma outra pegou. Fica sempre por último e só muda o caminho.</p></div>';
    }
    var niveis = C.nivelOpcoes(true);
    var entao =
      C.row('Caminho', '', selectCaminho(regra, config)) +
      C.row('Labels extras', '', C.tags(base + 'labels', lista(regra.labels), 'Label e Enter'), true) +
      C.row('Piso de prioridade', '', C.select(base + 'prioridadeMinima', texto(regra.prioridadeMinima), niveis, '', { conv: 'nulo', render: true, aria: 'Piso de prioridade' })) +
      C.row('Teto de prioridade', '', C.select(base + 'prioridadeMaxima', texto(regra.prioridadeMaxima), niveis, '', { conv: 'nulo', render: true, aria: 'Teto de prioridade' })) +
      C.row('Exige aprovação do gestor', 'Desligado, vale o que o tipo diz.', C.sw(base + 'exigeAprovacao', regra.exigeAprovacao === true, 'Exige aprovação do gestor', { conv: 'herda' })) +
      C.row('Aceite automático', 'Pula a triagem. Desligado, vale o que o tipo diz.', C.sw(base + 'aceiteAutomatico', regra.aceiteAutomatico === true, 'Aceite automático', { conv: 'herda' }));
    return '<div class="cfg-painel" role="region" aria-label="' + esc('Regra ' + texto(regra.descricao)) + '">' +
      C.block('Quando', editor(regra, dados)) + C.block('Então', entao) +
      '<p class="cfg-ajuda-bloco">A condição é um JSONLogic sobre os campos do formulário; a linha mostra em linguagem natural, só para leitura.</p></div>';
  }

  function ordenadas(config) {
    return lista(config.regras).filter(function (r) { return r && typeof r === 'object'; }).slice().sort(porOrdem);
  }

  function linha(regra, i, todas, config, aberto, dados) {
    var id = texto(regra.id);
    var idAttr = 'data-id="' + esc(id) + '"';
    var fixa = regra.fixa === true;
    var proxima = todas[i + 1];
    var abrir = 'data-act="abrir" data-id="regra:' + esc(id) + '" aria-expanded="' + (aberto ? 'true' : 'false') + '"';
    var cam = nomeCaminho(config, regra);
    var chips = (regra.prioridadeMinima ? UI.pill('piso ' + regra.prioridadeMinima) : '') +
      (regra.prioridadeMaxima ? UI.pill('teto ' + regra.prioridadeMaxima) : '') +
      (regra.exigeAprovacao === true ? UI.pill('aprovação', null, 'ph-check-square') : '') +
      (regra.aceiteAutomatico === true ? UI.pill('aceite automático', 'success', 'ph-lightning') : '');
    return '<li class="cfg-regra' + (fixa ? ' cfg-regra-fixa' : '') + (aberto ? ' aberto' : '') + '" ' + idAttr + '>' +
      '<div class="cfg-regra-linha">' +
      '<span class="cfg-mover">' +
      botaoIcone('ph-caret-up', 'Subir', 'data-act="regra-mover" data-d="-1" ' + idAttr, fixa || i === 0) +
      botaoIcone('ph-caret-down', 'Descer', 'data-act="regra-mover" data-d="1" ' + idAttr, fixa || !proxima || proxima.fixa === true) +
      '</span>' +
      '<button type="button" class="cfg-regra-n" id="cfgRegraAbrir-' + esc(id) + '" ' + abrir + ' title="Editar" aria-label="' + esc('Editar a regra ' + (i + 1)) + '">' + (i + 1) + '</button>' +
      '<button type="button" class="cfg-regra-desc" id="cfgRegraDesc-' + esc(id) + '" ' + abrir + ' title="Condição (editar no painel)">' +
      esc(regra.descricao) + '</button>' +
      '<span class="cfg-regra-destino">' + ic('ph-arrow-right') + UI.camDot(cam.cor) + '<span>' + esc(texto(cam.nomeCompleto) || texto(cam.nome)) + '</span></span>' +
      '<span class="cfg-regra-chips">' + chips + '</span>' +
      botaoIcone('ph-trash', 'Excluir', 'data-act="regra-del" ' + idAttr, fixa) +
      '</div>' + (aberto ? painel(regra, dados) : '') + '</li>';
  }

  function render(dados) {
    dados = objeto(dados);
    var config = objeto(dados.config);
    var todas = ordenadas(config);
    var aberto = texto(C.ui && C.ui.aberto);
    var linhas = todas.map(function (r, i) { return linha(r, i, todas, config, aberto === 'regra:' + texto(r.id), dados); }).join('');
    return '<section class="cfg-lista cfg-regras" aria-label="Roteamento">' +
      '<div class="cfg-lista-cab"><div class="cfg-lista-cab-txt"><h3>Roteamento <span class="cfg-lista-conta">' + esc(todas.length) + '</span></h3>' +
      '<p>Em ordem. A primeira regra que casar define caminho, piso ou teto de prioridade, aprovação e aceite automático. A última ("senão") não sai do lugar.</p></div>' +
      '<button type="button" class="btn btn-sm btn-primario" data-act="regra-add">' + ic('ph-plus') + '<span>Nova regra</span></button></div>' +
      (linhas ? '<ol class="cfg-regras-lista">' + linhas + '</ol>' : UI.vazio('Nenhuma regra ainda.')) + '</section>';
  }

  // ---------------------------------------------------------------- ações

  // O modelo da regra em edição; nada para a regra fixa nem para uma condição avançada.
  function modeloEditavel(ctx) {
    var regra = regraDe(ctx.dados, ctx.id);
    if (!regra || regra.fixa === true) return null;
    var modelo = modeloDe(regra);
    return modelo ? { regra: regra, modelo: modelo } : null;
  }

  var acoes = {
    cond: function (ctx) {
      var m = modeloEditavel(ctx);
      if (!m) return undefined;
      var i = Number(ctx.el.getAttribute('data-i'));
      var c = m.modelo.clausulas[i];
      if (!c) return undefined;
      editar(c, ctx.el.getAttribute('data-k'), ctx.el, variaveis(ctx.dados, m.modelo));
      var digitando = !!ctx.evento && ctx.evento.type === 'input';
      return aplicarModelo(m.regra.id, m.modelo, { esperar: digitando, render: !digitando });
    },
    'cond-add': function (ctx) {
      var m = modeloEditavel(ctx);
      if (!m) return undefined;
      m.modelo.clausulas.push(clausulaPadrao(ctx.dados));
      return aplicarModelo(m.regra.id, m.modelo, { render: true });
    },
    'cond-del': function (ctx) {
      var m = modeloEditavel(ctx);
      if (!m || m.modelo.clausulas.length < 2) return undefined;
      m.modelo.clausulas.splice(Number(ctx.el.getAttribute('data-i')), 1);
      return aplicarModelo(m.regra.id, m.modelo, { render: true });
    },
    'cond-juncao': function (ctx) {
      var m = modeloEditavel(ctx);
      if (!m) return undefined;
      m.modelo.juncao = ctx.el.getAttribute('data-v') === 'or' ? 'or' : 'and';
      return aplicarModelo(m.regra.id, m.modelo, { render: true });
    },
    'cond-simples': function (ctx) {
      var regra = regraDe(ctx.dados, ctx.id);
      if (!regra || regra.fixa === true) return undefined;
      var modelo = padrao(ctx.dados);
      modelos[texto(regra.id)] = modelo;
      return aplicarModelo(regra.id, modelo, { render: true });
    },
    'regra-add': function (ctx) {
      return C.escrever(C.pedir('post', '/api/admin/regras', { quando: gerarCondicao(padrao(ctx.dados)) }), {
        aplicar: function (r) { if (r && r.id !== undefined) C.ui.aberto = 'regra:' + texto(r.id); },
        selo: 'Regra criada',
        recarregar: true
      });
    },
    'regra-del': function (ctx) {
      var todas = ordenadas(objeto(objeto(ctx.dados).config));
      var regra = regraDe(ctx.dados, ctx.id);
      if (!regra || regra.fixa === true) return undefined;
      var lugar = todas.indexOf(regra) + 1;
      var id = texto(regra.id);
      UI.dialogo({
        danger: true,
        icon: 'ph-trash',
        title: 'Excluir a regra ' + lugar + '?',
        body: '“' + texto(regra.descricao) + '”. Pedidos novos deixam de passar por ela; os já roteados não mudam.',
        confirm: 'Excluir regra',
        onOk: function () {
          return C.escrever(C.pedir('del', '/api/admin/regras/' + enc(id)), {
            aplicar: function () {
              delete modelos[id];
              if (C.ui.aberto === 'regra:' + id) C.ui.aberto = null;
            },
            toast: 'Regra excluída',
            icone: 'ph-trash',
            recarregar: true
          });
        }
      });
      return undefined;
    },
    'regra-mover': function (ctx) {
      var regra = regraDe(ctx.dados, ctx.id);
      if (!regra || regra.fixa === true) return undefined;
      var moveis = ordenadas(objeto(objeto(ctx.dados).config)).filter(function (r) { return r.fixa !== true; });
      var ids = moveis.map(function (r) { return r.id; });
      var i = moveis.indexOf(regra);
      var j = i + Number(ctx.el.getAttribute('data-d'));
      if (i < 0 || j < 0 || j >= ids.length || j === i) return undefined;
      var x = ids[i]; ids[i] = ids[j]; ids[j] = x;
      return C.escrever(C.pedir('post', '/api/admin/regras/reordenar', { ids: ids }), { recarregar: true });
    }
  };

  Object.keys(acoes).forEach(function (k) { C.acoes[k] = acoes[k]; });
  C.secoes.regras = { render: render };
  C.regras = {
    OPS: OPS,
    variaveis: variaveis,
    opsDe: opsDe,
    lerCondicao: lerCondicao,
    gerarCondicao: gerarCondicao,
    completa: completa,
    padrao: padrao,
    _zerar: _zerar
  };
  // Nada digitado por uma pessoa vai para a sessão de outra.
  M.aoTrocarSessao(_zerar);
})();
