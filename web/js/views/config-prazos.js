// Configuração · Prazos: SLA (calendário útil, prazos por nível e pausas do
// relógio), Prioridade (a matriz impacto × urgência) e Score (os pesos da ordem
// na fila). O serviço calcula prazos, níveis e scores; aqui só se editam os
// ajustes de que ele parte.
(function () {
  'use strict';

  var C = window.MarluneConfig;
  var UI = window.MarluneUI;
  var esc = UI.esc;

  var NIVEIS = ['P1', 'P2', 'P3', 'P4'];
  var NOME_VANDRO = { P1: 'Urgente', P2: 'Alta', P3: 'Média', P4: 'Baixa' };
  var IMPACTOS = [['empresa', 'Empresa toda'], ['setor', 'Um setor'], ['pessoa', 'Uma pessoa']];
  var URGENCIAS = [['parado', 'Parado agora'], ['contorno', 'Tem contorno'], ['esperar', 'Pode esperar']];

  var MODOS = [['comercial', 'Seg–sex'], ['estendido', 'Seg–sáb'], ['24x7', '24 × 7']];
  var DIAS_MODO = { comercial: [1, 2, 3, 4, 5], estendido: [1, 2, 3, 4, 5, 6], '24x7': [1, 2, 3, 4, 5, 6, 7] };

  var REGIOES = { BR: 'nacionais', 'BR-BA': 'da Bahia', 'BR-BA-SSA': 'de Salvador', 'BR-FACULTATIVOS': 'pontos facultativos' };
  // O que ligar o desconto aplica: o texto da ajuda mostra isso enquanto a lista está vazia.
  var FERIADOS_PADRAO = ['BR', 'BR-BA', 'BR-BA-SSA'];

  function texto(v) { return v === null || v === undefined ? '' : String(v); }
  function objeto(v) { return v && typeof v === 'object' && !Array.isArray(v) ? v : {}; }
  function lista(v) { return Array.isArray(v) ? v : []; }

  function config(dados, secao) { return objeto(objeto(objeto(objeto(dados).config).config)[secao]); }

  // Sem calendário guardado a tela mostra o padrão; membros ausentes também vêm dele.
  function calendarioDe(dados) {
    var cal = objeto(objeto(objeto(dados).config).calendario);
    var r = C.copia(C.CALENDARIO_PADRAO);
    Object.keys(cal).forEach(function (k) { if (cal[k] !== undefined && cal[k] !== null) r[k] = cal[k]; });
    return r;
  }

  function diaInteiro(cal) { return cal.inicio === '00:00' && cal.fim === '23:59'; }

  function mesmosDias(a, b) {
    return a.length === b.length && a.every(function (x, i) { return x === b[i]; });
  }

  function modoCalendario(cal) {
    cal = objeto(cal);
    var dias = lista(cal.diasSemana).map(Number).sort(function (a, b) { return a - b; });
    if (mesmosDias(dias, DIAS_MODO['24x7']) && diaInteiro(cal)) return '24x7';
    if (mesmosDias(dias, DIAS_MODO.comercial)) return 'comercial';
    if (mesmosDias(dias, DIAS_MODO.estendido)) return 'estendido';
    return null;
  }

  function textoFeriados(regioes) {
    var l = lista(regioes);
    if (!l.length) l = FERIADOS_PADRAO;
    var palavras = l.map(function (c) { return Object.prototype.hasOwnProperty.call(REGIOES, c) ? REGIOES[c] : texto(c); });
    var t = palavras.join(', ');
    var i = t.lastIndexOf(', ');
    if (i >= 0) t = t.slice(0, i) + ' e ' + t.slice(i + 2);
    return t.charAt(0).toUpperCase() + t.slice(1) + '.';
  }

  function formula(score) {
    score = objeto(score);
    return 'score = prioridade × ' + UI.num(score.pesoPrioridade) + ' + prazo × ' + UI.num(score.pesoPrazo) +
      ' + idade × ' + UI.num(score.pesoIdade) + ' + bônus';
  }

  // Minutos úteis vistos em horas, com até duas casas e vírgula.
  function horasDe(minutos) {
    if (minutos === null || minutos === undefined || minutos === '' || !isFinite(Number(minutos))) return '';
    return String(Math.round(Number(minutos) / 60 * 100) / 100).replace('.', ',');
  }

  // Campo de horas aceita vírgula: texto com teclado decimal em vez de type=number.
  function decimal(html) { return html.replace('<input ', '<input inputmode="decimal" '); }

  // ---------------------------------------------------------------- SLA

  function segModo(modo) {
    return '<div class="cfg-seg" role="radiogroup" aria-label="Calendário">' + MODOS.map(function (op) {
      return '<button type="button" class="cfg-seg-op" role="radio" aria-checked="' + (op[0] === modo) + '" data-act="cal-modo"' +
        ' data-v="' + esc(op[0]) + '">' + esc(op[1]) + '</button>';
    }).join('') + '</div>';
  }

  function swFeriados(ligado) {
    return '<button type="button" class="cfg-sw" role="switch" aria-checked="' + (ligado ? 'true' : 'false') + '" aria-label="Feriados"' +
      ' id="cfgFeriados" data-act="cal-feriados"><span class="switch"><span class="switch-bolinha"></span></span></button>';
  }

  function linhaNivel(n, sla) {
    var nv = objeto(objeto(sla.niveis)[n]);
    var mini = { cls: 'cfg-mini' };
    return '<tr><th scope="row"><span class="cfg-nivel">' + UI.bars(n) + '<span>' + esc(n + ' · ' + NOME_VANDRO[n]) + '</span></span></th>' +
      '<td>' + decimal(C.input('cfg.sla.niveis.' + n + '.primeiraRespostaMin', horasDe(nv.primeiraRespostaMin),
        Object.assign({ type: 'text', step: 0.5, min: 0.25, conv: 'horas', aria: '1ª resposta ' + n, autocomplete: 'off' }, mini))) + '</td>' +
      '<td>' + decimal(C.input('cfg.sla.niveis.' + n + '.resolucaoMin', horasDe(nv.resolucaoMin),
        Object.assign({ type: 'text', step: 1, min: 1, conv: 'horas', aria: 'Solução ' + n, autocomplete: 'off' }, mini))) + '</td>' +
      '<td>' + C.input('cfg.sla.niveis.' + n + '.base', nv.base,
        Object.assign({ type: 'number', step: 5, min: 0, max: 1000, conv: 'num', aria: 'Base ' + n }, mini)) + '</td>' +
      '<td class="cfg-quieto">' + esc(NOME_VANDRO[n]) + '</td></tr>';
  }

  function renderSla(dados) {
    var cal = calendarioDe(dados);
    var sla = config(dados, 'sla');
    var pausa = objeto(sla.pausa);
    var feriados = lista(cal.feriadosRegioes);

    var calendario = C.block('Calendário útil',
      C.row('Calendário', 'Horas úteis contam só dentro dele.', segModo(modoCalendario(cal))) +
      C.row('Horário', diaInteiro(cal) ? 'O dia inteiro conta.' : '',
        C.input('cal.inicio', cal.inicio, { type: 'time', conv: 'hora', aria: 'Início do expediente' }) +
        '<span class="cfg-unidade">às</span>' +
        C.input('cal.fim', cal.fim, { type: 'time', conv: 'hora', aria: 'Fim do expediente' })) +
      C.row('Descontar feriados', esc(textoFeriados(feriados)), swFeriados(feriados.length > 0)));

    var relogio = C.block('Relógio pausa em',
      C.row('Aguardando solicitante', 'Quando o time aplica a label no Vandro.',
        C.sw('cfg.sla.pausa.aguardando', pausa.aguardando === true, 'Pausa em aguardando')) +
      C.row('Em aprovação', 'O prazo só começa depois que o gestor aprova.',
        C.sw('cfg.sla.pausa.aprovacao', pausa.aprovacao === true, 'Pausa em aprovação')) +
      C.row('Alerta de risco', 'Avisa o triador quando o consumo passa de',
        C.range('cfg.sla.alertaPct', sla.alertaPct, 50, 95, 5, 'pctInt', 'Alerta de risco')));

    var tabela = '<div class="cfg-tabela-caixa"><table class="cfg-tabela cfg-prazos">' +
      '<thead><tr><th scope="col">Nível</th><th scope="col">1ª resposta</th><th scope="col">Solução</th>' +
      '<th scope="col">Base do score</th><th scope="col">No Vandro</th></tr></thead><tbody>' +
      NIVEIS.map(function (n) { return linhaNivel(n, sla); }).join('') + '</tbody></table></div>' +
      '<p class="cfg-ajuda-tabela">Em horas úteis. Mudar aqui recalcula o score dos pedidos abertos na próxima passada (1 min).</p>';

    return calendario + relogio + C.block('Prazos por nível', tabela);
  }

  // ---------------------------------------------------------------- Prioridade

  function renderPrioridade(dados) {
    var pr = config(dados, 'prioridade');
    var matriz = objeto(pr.matriz);
    var tabela = '<div class="cfg-tabela-caixa"><table class="cfg-tabela cfg-prioridade">' +
      '<thead><tr><th scope="col">Impacto \\ urgência</th>' +
      URGENCIAS.map(function (u) { return '<th scope="col">' + esc(u[1]) + '</th>'; }).join('') + '</tr></thead><tbody>' +
      IMPACTOS.map(function (imp) {
        return '<tr><th scope="row">' + esc(imp[1]) + '</th>' + URGENCIAS.map(function (u) {
          return '<td>' + C.select('cfg.prioridade.matriz.' + imp[0] + '.' + u[0], objeto(matriz[imp[0]])[u[0]], C.nivelOpcoes(false),
            'cfg-select-compacto', { aria: imp[1] + ' · ' + u[1] }) + '</td>';
        }).join('') + '</tr>';
      }).join('') + '</tbody></table></div>' +
      '<p class="cfg-ajuda-tabela">' + esc('O formulário nunca pergunta "qual a urgência?". Faz duas perguntas que dá para verificar e a matriz converte. Regras podem impor piso ou teto por tipo.') + '</p>';

    var ajuste = C.block('Ajuste na triagem',
      C.row('Triador pode ajustar a prioridade de entrada', 'Vale até o aceite; depois a prioridade é do Vandro e volta por webhook.',
        C.sw('cfg.prioridade.ajusteAteAceite', pr.ajusteAteAceite === true, 'Ajuste na triagem')) +
      C.row('Registrar no histórico', 'O ajuste e a prioridade original ficam em eventos_pedido.',
        C.sw('cfg.prioridade.registrarAjuste', pr.registrarAjuste === true, 'Registrar')));

    return C.block('Matriz impacto × urgência', tabela) + ajuste;
  }

  // ---------------------------------------------------------------- Score

  function renderScore(dados) {
    var sc = config(dados, 'score');
    var niveis = objeto(config(dados, 'sla').niveis);
    var bases = NIVEIS.map(function (n) { return n + ' ' + UI.num(objeto(niveis[n]).base); }).join(' · ');
    var peso = function (campo, rotulo) { return C.range('cfg.score.' + campo, sc[campo], 0, 2, 0.1, 'dec', rotulo); };
    var constante = function (campo, max, rotulo) {
      return C.input('cfg.score.' + campo, sc[campo], { type: 'number', min: 0, max: max, step: 1, conv: 'num', aria: rotulo });
    };

    var pesos = C.block('Fórmula',
      '<div class="cfg-formula-caixa"><code id="cfgFormula" class="cfg-formula">' + esc(formula(sc)) + '</code></div>' +
      C.row('Peso da prioridade', esc('Base do nível (' + bases + ') × peso.'), peso('pesoPrioridade', 'Peso da prioridade')) +
      C.row('Peso do prazo', esc(UI.num(sc.prazoMax) + ' × consumo do prazo de solução (até 1,0) × peso.'), peso('pesoPrazo', 'Peso do prazo')) +
      C.row('Peso da idade', esc(UI.num(sc.idadePorDia) + ' por dia útil, com teto, × peso. Garante que P4 não fica esquecido.'),
        peso('pesoIdade', 'Peso da idade')));

    var constantes = C.block('Constantes',
      C.row('Extra por prazo estourado', 'Somado uma vez quando o consumo passa de 100%.', constante('estouro', 50, 'Extra por prazo estourado')) +
      C.row('Teto da idade', 'Pontos máximos pela idade.', constante('tetoIdade', 100, 'Teto da idade')) +
      C.row('Bônus por solicitante mesclado', '', constante('bonusSolicitante', 50, 'Bônus por solicitante mesclado')) +
      C.row('Recalcular a cada minuto', 'Além de a cada evento do pedido. O tempo passa mesmo quando nada acontece.',
        C.sw('cfg.score.recalcularMinuto', sc.recalcularMinuto === true, 'Recalcular a cada minuto')));

    var ordem = C.block('Ordem no Vandro',
      C.row('Gravar a posição em sortOrder', 'Por caminho com ordem gerenciada: POST /api/v1/tasks/:id/move só quando a posição muda.',
        C.sw('cfg.vandro.ordemGerenciada', config(dados, 'vandro').ordemGerenciada === true, 'Ordem gerenciada')));

    return pesos + constantes + ordem;
  }

  // ---------------------------------------------------------------- ações

  function gravarCalendario(ctx, corpo) {
    return C.escrever(C.pedir('patch', '/api/admin/calendario', corpo), {
      dados: ctx.dados,
      aplicar: function (r, d) { if (r && typeof r === 'object') d.config.calendario = r; },
      render: true,
      reverter: true
    });
  }

  C.acoes['cal-modo'] = function (ctx) {
    var v = texto(ctx.el.getAttribute('data-v'));
    if (!DIAS_MODO[v]) return undefined;
    var corpo = { diasSemana: DIAS_MODO[v].slice() };
    var atual = modoCalendario(calendarioDe(ctx.dados));
    if (v === '24x7') {
      corpo.inicio = '00:00';
      corpo.fim = '23:59';
    } else if (atual === '24x7') {
      // Sair do 24 × 7 volta ao horário comercial.
      corpo.inicio = C.CALENDARIO_PADRAO.inicio;
      corpo.fim = C.CALENDARIO_PADRAO.fim;
    }
    return gravarCalendario(ctx, corpo);
  };

  C.acoes['cal-feriados'] = function (ctx) {
    var atual = lista(calendarioDe(ctx.dados).feriadosRegioes);
    return gravarCalendario(ctx, { feriadosRegioes: atual.length ? [] : FERIADOS_PADRAO.slice() });
  };

  // O slider de peso reescreve a fórmula sem redesenhar: o foco fica nele enquanto se arrasta.
  var cfgAntes = C.acoes.cfg;
  C.acoes.cfg = function (ctx) {
    var r = cfgAntes(ctx);
    var el = ctx.el;
    var caminho = el && el.getAttribute ? texto(el.getAttribute('data-cfg')) : '';
    if (caminho.indexOf('cfg.score.peso') === 0) {
      var n = Number(el.value);
      var alvo = document.getElementById('cfgFormula');
      if (isFinite(n) && texto(el.value).trim() !== '' && alvo) {
        var sc = C.copia(config(ctx.dados, 'score'));
        sc[caminho.slice('cfg.score.'.length)] = n;
        alvo.textContent = formula(sc);
      }
    }
    return r;
  };

  C.secoes.sla = { render: renderSla };
  C.secoes.prioridade = { render: renderPrioridade };
  C.secoes.score = { render: renderScore };

  C.prazos = { modoCalendario: modoCalendario, formula: formula };
})();
