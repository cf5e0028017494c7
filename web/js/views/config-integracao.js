// Configuração · Inteligência e Integração: o modelo de decisão (limiares e
// calibração), a ligação com o Vandro (chave, webhooks, outbox, vínculos) e as
// notificações. Segredos (chaves, segredo do webhook, URL do Teams) são
// digitados uma vez, vão sozinhos num pedido e nunca voltam para a tela: o
// serviço responde só com uma dica.
(function () {
  'use strict';

  var M = window.Marlune;
  var C = window.MarluneConfig;
  var Api = window.MarluneApi;
  var UI = window.MarluneUI;
  var esc = UI.esc;

  // Prefixo fixo dos segredos de webhook que o Vandro gera.
  var PREFIXO_SEGREDO = 'vwh_';
  var MAX_VINCULOS = 20;

  var MODELOS = [['heuristica', 'Heurística'], ['nuvra', 'Nuvra · local'], ['kesto', 'Kesto · API'], ['off', 'Desligado']];
  var CHECKPOINTS = [
    ['multilingual', 'Multilíngue · 678 MB · 1024 tokens'],
    ['english', 'Inglês · 846 MB · 512 tokens'],
    ['typed', 'Typed decisions · suporte e incidentes']
  ];
  var CALIBRACOES = [['semanal', 'Semanal'], ['mensal', 'Mensal'], ['manual', 'Manual']];
  var ESTADOS_OUTBOX = {
    pendente: ['pendente', 'warning'], enviando: ['enviando', ''], enviado: ['enviado', 'success'],
    revisao_manual: ['revisão manual', 'warning'], descartado: ['descartado', '']
  };
  var TIPOS_OUTBOX = { criar_task: 'criar task', atualizar_task: 'atualizar task', mover_task: 'mover task', ordenar: 'ordenar', comentar: 'comentar' };
  var ESTADOS_VINCULO = {
    ok: ['em dia', 'success'], pendente: ['envio pendente', 'warning'], conflito: ['conflito', 'warning'],
    perdido: ['task apagada', 'warning'], sem_tempo_real: ['sem tempo real', '']
  };
  var FILTROS = [['todos', 'Todos'], ['pendente', 'Pendentes'], ['conflito', 'Conflito'], ['perdido', 'Perdidos'], ['sem_tempo_real', 'Sem tempo real']];
  var PAPEIS = [['solicitante', 'Solicitante'], ['gestor', 'Gestor'], ['triador', 'Triador'], ['atendente', 'Atendente']];
  var EVENTOS = [
    ['aberto', 'Pedido aberto'], ['triagem', 'Entrou na triagem'], ['fila', 'Entrou na fila · posição mudou'],
    ['atendimento', 'Alguém assumiu'], ['aguardando', 'Pedido de informação'], ['resolvido', 'Resolvido · confirmar'],
    ['sla', 'Prazo em risco ou estourado']
  ];
  var RECONCILIAR = [[5, '5 min'], [10, '10 min'], [30, '30 min'], [60, '1 h']];

  function texto(v) { return v === null || v === undefined ? '' : String(v); }
  function objeto(v) { return v && typeof v === 'object' && !Array.isArray(v) ? v : {}; }
  function lista(v) { return Array.isArray(v) ? v : []; }
  function ic(c) { return '<i class="ph ' + UI.icone(c) + '" aria-hidden="true"></i>'; }
  function enc(v) { return encodeURIComponent(texto(v)); }
  function mono(t) { return '<span class="cfg-mono">' + esc(t) + '</span>'; }
  function numero(v) { var n = Number(v); return isFinite(n) ? n : 0; }
  function ui() { return C.ui; }

  function plural(n, um, muitos) { return n + ' ' + (n === 1 ? um : muitos); }

  function naConfig() { return M.state.fase === 'app' && M.state.rota.nome === 'config'; }
  function redesenhar() { if (naConfig() && M.state.dados != null) M.render(); }

  function aviso(html) {
    return '<div class="cfg-aviso" role="note">' + ic('ph-warning') + '<span>' + html + '</span></div>';
  }

  // Caixa de seleção salva ao mudar, pelo caminho do campo.
  function caixa(caminho, marcado, rotulo, legenda, rotuloMono) {
    return '<label class="cfg-check cfg-check-ia"><input type="checkbox" data-change="cfg" data-cfg="' + esc(caminho) +
      '" data-conv="check" id="cfgi-' + esc(caminho) + '"' + (marcado ? ' checked' : '') + '>' +
      '<span class="cfg-check-txt"><span' + (rotuloMono ? ' class="cfg-mono"' : '') + '>' + esc(rotulo) + '</span>' +
      (legenda ? '<span class="cfg-check-legenda">' + esc(legenda) + '</span>' : '') + '</span></label>';
  }

  // Campo de segredo: sem valor, sem autocompletar, sem caminho de campo (nada fica pendente na tela).
  function campoSegredo(id, ph, rotulo) {
    return '<input class="campo cfg-input cfg-segredo" type="password" id="' + esc(id) + '" autocomplete="off" spellcheck="false" ' +
      'placeholder="' + esc(ph) + '" aria-label="' + esc(rotulo) + '">';
  }

  // Lê o segredo do formulário; vazio avisa e não manda nada.
  function segredoDe(form, id, msgVazio) {
    var el = form && form.querySelector ? form.querySelector('#' + id) : null;
    var v = el ? el.value.trim() : '';
    if (!v) {
      UI.toast(msgVazio, 'ph-warning-circle');
      return null;
    }
    return { el: el, valor: v };
  }

  // Data "aaaa-mm-dd" vira dd/mm/aaaa sem passar por fuso (senão volta um dia); horas completas seguem o fuso do serviço.
  function dataDe(v) {
    var m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(texto(v));
    return m ? m[3] + '/' + m[2] + '/' + m[1] : C.dataBr(v);
  }

  function hojeMais(dias) {
    var d = new Date();
    d.setDate(d.getDate() + dias);
    var dois = function (n) { return (n < 10 ? '0' : '') + n; };
    return d.getFullYear() + '-' + dois(d.getMonth() + 1) + '-' + dois(d.getDate());
  }

  // ---------------------------------------------------------------- Modelo de decisão

  function extraIa() {
    return Api.get('/api/admin/ia/metricas', { dias: 30 }).then(function (r) {
      return { metricas: r && typeof r === 'object' ? r : null };
    }, function () { return { metricas: null }; });
  }

  // O que o pacote diz de um segredo: guardado ou não, e a dica; nunca o valor.
  function segredoNoPacote(cfg, k) {
    return objeto(objeto(objeto(cfg).integracao)[k]);
  }

  function guardarSegredoNoPacote(d, k, r) {
    if (!d.config.integracao || typeof d.config.integracao !== 'object') d.config.integracao = {};
    var membro = k === 'ia' ? 'configurada' : 'configurado';
    var e = {};
    e[membro] = objeto(r)[membro] === true;
    e.dica = e[membro] && objeto(r).dica != null ? objeto(r).dica : null;
    d.config.integracao[k] = e;
  }

  function ajudaChaveIa(cfg) {
    var k = segredoNoPacote(cfg, 'ia');
    var base = 'Fica só no servidor, cifrada; ~0,4 s por caso.';
    if (k.configurada === true) return base + ' Guardada: ' + mono(k.dica) + '.';
    return base + ' Nenhuma chave guardada.';
  }

  function renderIa(dados) {
    var cfg = objeto(objeto(dados).config);
    var ia = objeto(objeto(cfg.config).ia);
    var perguntas = objeto(ia.perguntas);
    var metricas = objeto(dados.extra).metricas;
    var nTipos = lista(cfg.tipos).filter(function (t) { return objeto(t).ativo === true; }).length;
    var nFilas = lista(cfg.caminhos).filter(function (c) { c = objeto(c); return c.ativo !== false && !c.triagemGeral; }).length;
    var modelo = texto(ia.modelo);

    var linhas = C.row('Em uso', 'Modelos de decisão respondem perguntas fechadas com probabilidades; não geram texto.',
      C.seg('cfg.ia.modelo', modelo, MODELOS, { aria: 'Modelo em uso' }));
    if (modelo === 'heuristica') {
      linhas += C.row('Heurística local', 'Compara o texto com listas fixas, aqui no servidor. Não precisa de modelo nem de chave.', '');
    }
    if (modelo === 'nuvra') {
      linhas += C.row('Endpoint', 'Servidor da Marlune. Primeira chamada carrega o modelo (10–20 s); depois, menos de 1 s em CPU.',
        C.input('cfg.ia.endpoint', ia.endpoint, { cls: 'larga', conv: 'url', aoSair: true, aria: 'Endpoint do modelo',
          ph: 'http://modelos.interno:8888', autocomplete: 'off' }));
    }
    if (modelo === 'kesto') {
      linhas += C.row('Endpoint', 'API do provedor, com https. Trocar o endereço apaga a chave guardada.',
        C.input('cfg.ia.endpoint', ia.endpoint, { cls: 'larga', conv: 'url', aoSair: true, aria: 'Endpoint da API', ph: 'https://…', autocomplete: 'off' }));
      linhas += C.row('Chave da API', ajudaChaveIa(cfg),
        '<form class="cfg-segredo-form" data-submit="ia-chave">' + campoSegredo('cfgIaChave', 'Cole a chave nova', 'Chave nova da API de IA') +
        '<button type="submit" class="btn btn-sm btn-primario">' + ic('ph-key') + '<span>Salvar chave</span></button>' +
        C.btn('Remover', 'data-act="ia-chave-remover"', 'ph-trash') + '</form>');
    }
    if (modelo === 'nuvra' || modelo === 'kesto') {
      linhas += C.row('Checkpoint', '', C.select('cfg.ia.checkpoint', ia.checkpoint || 'multilingual', CHECKPOINTS, '', { aria: 'Checkpoint' }));
    }

    var perg = '<div class="cfg-perguntas">' +
      caixa('cfg.ia.perguntas.tipo', perguntas.tipo === true, 'Tipo de pedido', 'choice · ' + nTipos + ' tipos + outro') +
      caixa('cfg.ia.perguntas.caminho', perguntas.caminho === true, 'Caminho', 'choice · ' + nFilas + ' caminhos + triagem geral') +
      caixa('cfg.ia.perguntas.parado', perguntas.parado === true, 'O trabalho está parado?', 'score · 4 níveis') +
      caixa('cfg.ia.perguntas.duplicata', perguntas.duplicata === true, 'É o mesmo assunto?', 'noul · por candidato') +
      '</div><p class="cfg-nota">"Outro / nenhum" é a opção de abstenção: sem ela, um Choice é obrigado a escolher a menos errada. Até 255 opções por pergunta.</p>';

    var limiares =
      C.row('Preenche sozinho a partir de', 'No formulário, o tipo já vem marcado e a pessoa pode trocar.',
        C.range('cfg.ia.limiarAuto', ia.limiarAuto, 0.5, 0.99, 0.01, 'pct', 'Preenche sozinho a partir de')) +
      C.row('Sugere a partir de', 'Mostra o card com a distribuição; aplicar é um clique. Abaixo disso, silêncio.',
        C.range('cfg.ia.limiarSugerir', ia.limiarSugerir, 0.3, 0.95, 0.01, 'pct', 'Sugere a partir de')) +
      C.row('Aponta duplicata a partir de', 'Probabilidade do sim/não por candidato, só os 5 mais parecidos.',
        C.range('cfg.ia.limiarDuplicata', ia.limiarDuplicata, 0.3, 0.95, 0.01, 'pct', 'Aponta duplicata a partir de')) +
      C.row('Permitir preencher sozinho', 'Desligado, o modelo só sugere, nunca marca.',
        C.sw('cfg.ia.autoAplicar', ia.autoAplicar === true, 'Preencher sozinho'));

    var m = metricas && typeof metricas === 'object' ? metricas : null;
    var guarda =
      C.row('Nunca automático', 'Mesclar, recusar e redirecionar sempre pedem confirmação de uma pessoa.',
        C.sw(null, true, 'Nunca automático', { disabled: true })) +
      C.row('Texto do pedido é dado', 'Nunca entra como instrução; só como estado da pergunta.',
        C.sw(null, true, 'Texto do pedido é dado', { disabled: true })) +
      C.row('Recalibrar', 'Compara as probabilidades com o que a triagem decidiu de fato.',
        C.seg('cfg.ia.calibracao', ia.calibracao, CALIBRACOES, { aria: 'Recalibrar' })) +
      C.row('Últimos 30 dias', 'Sugestões aceitas × descartadas.',
        '<div class="cfg-duas-linhas"><span class="cfg-mono">' + esc(m ? texto(m.resumo) : '—') + '</span>' +
        '<span class="cfg-sub">' + esc(m ? texto(m.detalhe) : 'métricas indisponíveis agora') + '</span></div>');

    return C.block('Modelo', linhas) + C.block('Perguntas declaradas', perg) + C.block('Limiares', limiares) + C.block('Guarda-corpos', guarda);
  }

  // ---------------------------------------------------------------- Vandro

  function ler(caminho, query) {
    return Api.get(caminho, query).then(function (r) { return r; }, function () { return null; });
  }

  // Sem Vandro como destino não há o que ler; uma leitura que falha conta como sem resposta.
  function extraVandro(pacote) {
    if (objeto(objeto(pacote).espaco).destino !== 'vandro') return {};
    return Promise.all([
      ler('/api/admin/vandro/status'),
      ler('/api/admin/vandro/outbox', { limite: 20 }),
      ler('/api/admin/vandro/vinculos', { limite: 100 }),
      ler('/api/admin/vandro/cache', { model: 'project' })
    ]).then(function (r) {
      return {
        status: r[0] && typeof r[0] === 'object' && !Array.isArray(r[0]) ? r[0] : null,
        outbox: Array.isArray(r[1]) ? r[1] : null,
        vinculos: Array.isArray(r[2]) ? r[2] : null,
        projetos: Array.isArray(r[3]) ? r[3] : []
      };
    });
  }

  function estadoAgora(status) {
    if (!status || typeof status !== 'object') return ['estado indisponível agora', ''];
    var o = objeto(status.outbox);
    var partes = [];
    if (numero(o.pendentes)) partes.push(plural(numero(o.pendentes), 'pendente', 'pendentes'));
    if (numero(o.enviando)) partes.push(numero(o.enviando) + ' enviando');
    if (numero(o.revisaoManual)) partes.push(numero(o.revisaoManual) + ' em revisão manual');
    var l1 = (partes.length ? 'outbox: ' + partes.join(' · ') : 'outbox vazia') +
      ' · inbox ' + plural(numero(objeto(status.inbox).naoProcessados), 'pendente', 'pendentes');
    var ultima = objeto(status.reconciliacao).ultimaEm;
    var quando = ultima ? UI.haQuanto(ultima) : '';
    var l2 = (quando ? 'última reconciliação ' + quando : 'reconciliação ainda não rodou') +
      ' · ' + plural(numero(objeto(status.vinculos).sem_tempo_real), 'vínculo sem tempo real', 'vínculos sem tempo real');
    return [l1, l2];
  }

  function linkVandro(code) {
    var base = texto(objeto(M.state.app).vandro).replace(/\/+$/, '');
    if (!base || code === null || code === undefined || code === '') return null;
    return base + '/issue/' + encodeURIComponent(texto(code));
  }

  // Fatos da chave e do webhook: do estado do Vandro, senão do pacote, senão nada guardado.
  function fatos(status, pacote, k) {
    if (status && status[k] && typeof status[k] === 'object') return status[k];
    return objeto(objeto(objeto(pacote).integracao)[k]);
  }

  function estadoConexao(chave, pausado) {
    if (chave.configurada && !chave.vencida && !pausado) return ['conectado', true];
    if (pausado) return ['pausado', false];
    if (!chave.configurada) return ['sem chave', false];
    return ['chave vencida', false];
  }

  function opcoesProjeto(projetos, vandro) {
    var ops = lista(projetos).map(function (e) {
      e = objeto(e);
      return [texto(e.id), texto(objeto(e.data).name) || texto(e.id)];
    });
    var atual = texto(vandro.projetoId);
    if (atual && !ops.some(function (o) { return o[0] === atual; })) ops.unshift([atual, texto(vandro.projetoNome) || atual]);
    // Sem projeto guardado, nenhum aparece escolhido: assim escolher o primeiro também salva.
    // Depois de escolhido não volta a nenhum (task sem projeto não gera webhook).
    if (!atual) ops.unshift(['', 'Nenhum']);
    return ops;
  }

  function pillDe(tabela, k) {
    var e = tabela[k];
    return e ? UI.pill(e[0], e[1] || null) : UI.pill(texto(k), null);
  }

  function linhaOutbox(item) {
    item = objeto(item);
    var p = objeto(item.pedido);
    var sub = plural(numero(item.tentativas), 'tentativa', 'tentativas') +
      (item.erro ? ' · ' + texto(item.erro) : '') +
      (item.enviadoEm ? ' · enviado ' + UI.haQuanto(item.enviadoEm) : '');
    var tipo = TIPOS_OUTBOX[item.tipo] || texto(item.tipo);
    var st = texto(item.status);
    var id = texto(item.id);
    var acoes = '';
    if (st === 'pendente' || st === 'revisao_manual' || st === 'descartado') {
      acoes += C.btn('Reenviar', 'data-act="outbox-reenviar" data-id="' + esc(id) + '" aria-label="' + esc('Reenviar ' + id) + '"', 'ph-arrow-clockwise');
    }
    if (st === 'pendente' || st === 'revisao_manual') {
      acoes += C.btn('Descartar', 'data-act="outbox-descartar" data-id="' + esc(id) + '" aria-label="' + esc('Descartar ' + id) + '"', 'ph-trash');
    }
    return '<li class="cfg-item" data-id="' + esc(id) + '"><span class="cfg-item-n cfg-mono">#' + esc(texto(item.seq)) + '</span>' +
      '<div class="cfg-item-txt"><div class="cfg-item-linha">' +
      (p.numero != null && p.numero !== '' ? '<button type="button" class="cfg-item-pedido" data-open="' + esc(texto(p.numero)) + '">' + esc(texto(p.numero)) + '</button>' : '') +
      '<span class="cfg-sub">' + esc(tipo + ' · ' + id) + '</span></div>' +
      '<div class="cfg-sub">' + esc(sub) + '</div></div>' +
      pillDe(ESTADOS_OUTBOX, st) + '<div class="cfg-item-acoes">' + acoes + '</div></li>';
  }

  function blocoOutbox(outbox) {
    var corpo;
    if (outbox === null) corpo = '<p class="cfg-vazio">Outbox indisponível agora.</p>';
    else if (!outbox.length) corpo = '<p class="cfg-vazio">Nada na outbox ainda.</p>';
    else corpo = '<ul class="cfg-itens">' + outbox.map(linhaOutbox).join('') + '</ul>';
    var pe = (outbox && outbox.length ? 'Últimos ' + outbox.length + ' envios · ' : '') + 'cada nova tentativa usa a mesma Idempotency-Key';
    return C.block('Outbox', corpo + '<p class="cfg-pe">' + esc(pe) + '</p>');
  }

  function linhaVinculo(v) {
    v = objeto(v);
    var code = objeto(v.task).code;
    var p = objeto(v.pedido);
    var sub = (v.ultimoSyncEm ? 'sincronizado ' + UI.haQuanto(v.ultimoSyncEm) : 'ainda não sincronizado') +
      (v.papel && v.papel !== 'principal' ? ' · ' + texto(v.papel) : '');
    var link = linkVandro(code);
    return '<li class="cfg-item"><span class="cfg-item-n cfg-mono">' + esc(code ? texto(code) : '—') + '</span>' +
      '<div class="cfg-item-txt"><div class="cfg-item-linha">' +
      (p.numero != null && p.numero !== '' ? '<button type="button" class="cfg-item-pedido" data-open="' + esc(texto(p.numero)) + '">' + esc(texto(p.numero)) + '</button>' : '') +
      '<span class="cfg-sub cfg-item-titulo">' + esc(texto(p.titulo)) + '</span></div>' +
      '<div class="cfg-sub">' + esc(sub) + '</div></div>' +
      pillDe(ESTADOS_VINCULO, texto(v.statusSync)) +
      '<div class="cfg-item-acoes">' + (link ? '<button type="button" class="btn btn-sm btn-icone" data-link="' + esc(link) +
        '" title="Abrir no Vandro" aria-label="' + esc('Abrir ' + texto(code) + ' no Vandro') + '">' + ic('ph-arrow-square-out') + '</button>' : '') +
      '</div></li>';
  }

  function blocoVinculos(vinculos, status) {
    var filtro = ui().vinculos || 'todos';
    var contas = objeto(objeto(status).vinculos);
    var seg = '<div class="cfg-seg" role="radiogroup" aria-label="Filtrar vínculos">' + FILTROS.map(function (f) {
      var n = contas[f[0] === 'todos' ? 'total' : f[0]];
      var rot = f[1] + (typeof n === 'number' && isFinite(n) ? ' · ' + n : '');
      return '<button type="button" class="cfg-seg-op" role="radio" aria-checked="' + (f[0] === filtro) + '" data-act="vinculos-filtro" data-v="' +
        esc(f[0]) + '">' + esc(rot) + '</button>';
    }).join('') + '</div>';
    var corpo;
    var pe = 'um vínculo por pedido com task no Vandro';
    if (vinculos === null) corpo = '<p class="cfg-vazio">Vínculos indisponíveis agora.</p>';
    else {
      var casam = vinculos.filter(function (v) { return filtro === 'todos' || objeto(v).statusSync === filtro; });
      corpo = casam.length ? '<ul class="cfg-itens">' + casam.slice(0, MAX_VINCULOS).map(linhaVinculo).join('') + '</ul>'
        : '<p class="cfg-vazio">Nenhum vínculo aqui.</p>';
      if (casam.length > MAX_VINCULOS) pe = 'Mostrando ' + MAX_VINCULOS + ' de ' + casam.length + ' · ' + pe;
    }
    return C.block('Vínculos', '<div class="cfg-filtro">' + seg + '</div>' + corpo + '<p class="cfg-pe">' + esc(pe) + '</p>');
  }

  function renderVandro(dados) {
    var cfg = objeto(objeto(dados).config);
    var espaco = objeto(cfg.espaco);
    if (espaco.destino !== 'vandro') {
      return C.block('Conexão', C.row('Fila interna', 'Este espaço usa a fila interna, sem Vandro: pedidos não viram tasks e não há webhooks.', ''));
    }
    var ex = objeto(dados.extra);
    var status = ex.status || null;
    var vandro = objeto(objeto(cfg.config).vandro);
    var chave = fatos(status, cfg, 'chave');
    var webhook = fatos(status, cfg, 'webhook');
    var rec = objeto(objeto(status).reconciliacao);
    var pausado = !!rec.pausadoMotivo;
    var conexao = estadoConexao(chave, pausado);
    var formChave = ui().form === 'vandro-chave';
    var formSegredo = ui().form === 'webhook-segredo';

    var con = '';
    if (pausado) {
      con += aviso('<strong>Integração pausada:</strong> ' + esc(texto(rec.pausadoMotivo)) + '. Nada se perde: os envios esperam na outbox.');
    }
    con += C.row('Workspace', '',
      C.input('espaco.vandroWorkspaceId', espaco.vandroWorkspaceId, { conv: 'nulo', aoSair: true, style: 'width:340px', aria: 'Workspace do Vandro', autocomplete: 'off' }) +
      '<span class="cfg-conexao' + (conexao[1] ? ' cfg-conexao-ok' : '') + '"><span class="cfg-ponto" aria-hidden="true"></span>' + esc(conexao[0]) + '</span>');
    con += C.row('Chave da API v1', 'Escopo write, criada pelo usuário de integração com MFA. Fica só no backend, cifrada.',
      C.input(null, chave.configurada ? texto(chave.dica) : '', { readonly: true, ph: 'Nenhuma chave guardada', aria: 'Chave da API v1 (só o final)', style: 'width:200px' }) +
      C.btn(chave.configurada ? 'Trocar' : 'Informar', 'data-act="abrir-form" data-id="vandro-chave" aria-expanded="' + formChave + '"', 'ph-arrows-clockwise'));
    if (formChave) {
      con += '<form class="cfg-form-inline" data-submit="vandro-chave">' +
        '<div class="cfg-form-campos"><label class="cfg-form-campo"><span>Chave nova</span>' +
        '<input class="campo cfg-input cfg-segredo" type="password" id="cfgVandroChave" autocomplete="off" spellcheck="false" placeholder="workspace.segredo"></label>' +
        '<label class="cfg-form-campo"><span>Vence em</span><input class="campo cfg-input" type="date" id="cfgVandroVence" value="' + esc(hojeMais(365)) + '" style="width:170px"></label></div>' +
        '<p class="cfg-row-ajuda">Crie no Vandro com o usuário de integração (escopo write). A nova vale na hora; a antiga deixa de ser usada aqui.</p>' +
        '<div class="cfg-form-botoes"><button type="submit" class="btn btn-sm btn-primario">' + ic('ph-key') + '<span>Salvar chave</span></button>' +
        C.btn('Cancelar', 'data-act="fechar-form"') + '</div></form>';
    }
    var vence = dataDe(chave.expiraEm);
    var dias = numero(chave.diasParaVencer);
    var sobVence = !chave.expiraEm || !vence ? 'sem vencimento informado' : chave.vencida ? 'vencida' : plural(dias, 'dia', 'dias');
    con += C.row('Vence em', 'Alerta 30 dias antes. Chave vencida pausa a outbox sem perder nada.',
      '<div class="cfg-duas-linhas"><span class="cfg-mono">' + esc(vence || '—') + '</span><span class="cfg-sub">' + esc(sobVence) + '</span></div>');
    if (chave.alerta) {
      con += aviso(chave.vencida ? '<strong>A chave venceu.</strong> A outbox está pausada até a troca.'
        : '<strong>A chave vence em ' + esc(plural(dias, 'dia', 'dias')) + '.</strong> Troque antes para a outbox não pausar.');
    }
    con += C.row('Usuário de integração', 'Conta própria, admin ou membro dos projetos de pedidos. Usuários do tipo agente não podem ter chave.',
      C.input('cfg.vandro.usuarioIntegracaoNome', vandro.usuarioIntegracaoNome, { conv: 'obrig', aria: 'Usuário de integração', autocomplete: 'off' }));
    con += C.row('Projeto dos pedidos', 'Privado: task sem projeto não gera webhook.',
      '<select class="campo cfg-select" id="cfgVandroProjeto" data-change="vandro-projeto" aria-label="Projeto dos pedidos">' +
      opcoesProjeto(ex.projetos, vandro).map(function (o) {
        return '<option value="' + esc(o[0]) + '"' + (o[0] === texto(vandro.projetoId) ? ' selected' : '') + '>' + esc(o[1]) + '</option>';
      }).join('') + '</select>');
    con += '<div class="cfg-botoes">' + C.btn('Testar conexão', 'data-act="vandro-testar"', 'ph-plugs-connected') + '</div>';

    var ev = objeto(vandro.eventos);
    var anterior = objeto(webhook.anterior).validoAte;
    var wh = C.row('URL de recebimento',
      'Confere a assinatura HMAC (t=…,v1=…), tolerância 300 s, descarta id repetido e responde 204 na hora.' +
      (webhook.urlDoEspaco ? ' Só deste espaço: ' + mono(webhook.urlDoEspaco) + '.' : ''),
      C.input(null, texto(webhook.url), { readonly: true, cls: 'larga cfg-mono', aria: 'URL de recebimento' }), true);
    wh += '<div class="cfg-eventos" role="group" aria-label="Eventos recebidos">' +
      caixa('cfg.vandro.eventos.created', ev.created === true, 'task.created', '', true) +
      caixa('cfg.vandro.eventos.updated', ev.updated === true, 'task.updated', '', true) +
      caixa('cfg.vandro.eventos.deleted', ev.deleted === true, 'task.deleted', '', true) +
      caixa('cfg.vandro.eventos.comment', ev.comment === true, 'comment.created', '', true) + '</div>';
    wh += C.row('Segredo ' + mono(PREFIXO_SEGREDO + '…'),
      'Gira com 24 h de sobreposição.' + (anterior && C.dataBr(anterior) ? ' O anterior vale até ' + esc(C.dataBr(anterior) + ' ' + UI.hora(anterior)) + '.' : ''),
      (webhook.configurado ? '<span class="cfg-mono cfg-dica">' + esc(texto(webhook.dica)) + '</span>' : '<span class="cfg-sub">não configurado</span>') +
      C.btn('Girar segredo', 'data-act="abrir-form" data-id="webhook-segredo" aria-expanded="' + formSegredo + '"', 'ph-arrows-clockwise'));
    if (anterior) {
      wh += C.row('Segredo anterior', 'Ainda aceito na sobreposição. Revogue quando ele vazou e o Vandro já usa o novo.',
        C.btn('Revogar o anterior agora', 'data-act="webhook-revogar-anterior"', 'ph-prohibit'));
    }
    if (formSegredo) {
      wh += '<form class="cfg-form-inline" data-submit="webhook-segredo">' +
        '<div class="cfg-form-campos"><label class="cfg-form-campo"><span>Segredo novo</span>' +
        '<input class="campo cfg-input cfg-segredo" type="password" id="cfgWebhookSegredo" autocomplete="off" spellcheck="false" placeholder="' + esc(PREFIXO_SEGREDO + '…') + '"></label></div>' +
        '<p class="cfg-row-ajuda">Ponha o mesmo segredo no webhook do Vandro. O anterior continua valendo por 24 h.</p>' +
        '<div class="cfg-form-botoes"><button type="submit" class="btn btn-sm btn-primario">' + ic('ph-key') + '<span>Salvar segredo</span></button>' +
        C.btn('Cancelar', 'data-act="fechar-form"') + '</div></form>';
    }
    if (rec.ultimoErro) {
      wh += aviso(esc(texto(rec.ultimoErro)) + (rec.ultimoErroEm && UI.haQuanto(rec.ultimoErroEm) ? ' · ' + esc(UI.haQuanto(rec.ultimoErroEm)) : ''));
    }
    wh += '<div class="cfg-botoes">' + C.btn('Testar webhook', 'data-act="vandro-webhook-testar"', 'ph-broadcast') + '</div>';

    var agora = estadoAgora(status);
    var recon = C.row('Reconciliar a cada', 'Lista as tasks pela v1 (100 por página) e corrige o que divergiu. Cobre exclusões e tasks fora do projeto.',
      C.select('cfg.vandro.reconciliacaoMin', vandro.reconciliacaoMin, RECONCILIAR, 'cfg-select-curto', { conv: 'int', aria: 'Reconciliar a cada' })) +
      C.row('Novas tentativas da outbox', 'Mesma Idempotency-Key; janela do Vandro é 24 h.',
        '<div class="cfg-duas-linhas"><span class="cfg-mono">1 min → 12 h</span>' +
        (typeof vandro.revisaoManualAposHoras === 'number' ? '<span class="cfg-sub">' +
          esc('depois de ' + vandro.revisaoManualAposHoras + ' h vai para revisão manual') + '</span>' : '') + '</div>') +
      C.row('Estado agora', '', '<div class="cfg-duas-linhas cfg-estado-agora"><span>' + esc(agora[0]) + '</span><span class="cfg-sub">' + esc(agora[1]) + '</span></div>') +
      '<div class="cfg-botoes">' + C.btn('Reconciliar agora', 'data-act="vandro-reconciliar"', 'ph-arrows-clockwise') +
      C.btn('Atualizar cache', 'data-act="vandro-cache"', 'ph-database') + '</div>';

    return C.block('Conexão', con) + C.block('Webhooks', wh) + C.block('Reconciliação e outbox', recon) +
      blocoOutbox(ex.outbox === undefined ? null : ex.outbox) + blocoVinculos(ex.vinculos === undefined ? null : ex.vinculos, status);
  }

  // ---------------------------------------------------------------- Notificações

  function renderNotificacoes(dados) {
    var cfg = objeto(objeto(dados).config);
    var n = objeto(objeto(cfg.config).notificacoes);
    var canais = objeto(n.canais);
    var matriz = objeto(n.matriz);
    var teams = segredoNoPacote(cfg, 'teams');
    var guardado = teams.configurado === true;

    var linhas = C.row('E-mail', 'Pelo mesmo provedor do Vandro. Entrada com código por e-mail.',
      C.sw('cfg.notificacoes.canais.email', canais.email === true, 'E-mail')) +
      C.row('Microsoft Teams', '', C.sw('cfg.notificacoes.canais.teams', canais.teams === true, 'Teams'));
    if (canais.teams === true || guardado) {
      linhas += C.row('Webhook do canal',
        guardado ? 'Guardado no servidor, cifrado: ' + mono(texto(teams.dica)) + '.' : 'Cole a URL do webhook de entrada do canal do Teams.',
        '<form class="cfg-segredo-form" data-submit="teams-webhook">' +
        campoSegredo('cfgTeamsUrl', guardado ? 'Trocar a URL' : 'https://…', 'URL do webhook do Teams') +
        '<button type="submit" class="btn btn-sm btn-primario">' + ic('ph-check') + '<span>Salvar</span></button>' +
        (guardado ? C.btn('Remover', 'data-act="teams-remover"', 'ph-trash') : '') + '</form>');
    }
    linhas += C.row('Aviso no portal', 'Sino e feed.', C.sw('cfg.notificacoes.canais.portal', canais.portal === true, 'Portal'));

    var tabela = '<div class="cfg-avisos-caixa"><table class="cfg-avisos"><thead><tr><th scope="col">Evento</th>' +
      PAPEIS.map(function (p) { return '<th scope="col">' + esc(p[1]) + '</th>'; }).join('') + '</tr></thead><tbody>' +
      EVENTOS.map(function (e) {
        var linha = objeto(matriz[e[0]]);
        return '<tr><th scope="row">' + esc(e[1]) + '</th>' + PAPEIS.map(function (p) {
          var caminho = 'cfg.notificacoes.matriz.' + e[0] + '.' + p[0];
          return '<td><input type="checkbox" data-change="cfg" data-cfg="' + esc(caminho) + '" data-conv="check" id="cfgi-' + esc(caminho) +
            '" aria-label="' + esc(e[1] + ' · ' + p[1]) + '"' + (linha[p[0]] === true ? ' checked' : '') + '></td>';
        }).join('') + '</tr>';
      }).join('') + '</tbody></table></div>' +
      '<p class="cfg-nota">Quem pediu recebe aviso a cada mudança de status. O triador recebe só o que precisa de ação.</p>';

    return C.block('Canais', linhas) + C.block('Quem é avisado', tabela);
  }

  // ---------------------------------------------------------------- ações

  // O serviço nunca deveria devolver a URL do Teams; se devolver, ela não entra na tela.
  function semUrl(r) {
    if (!r || typeof r !== 'object') return r;
    var c = C.copia(r);
    delete c.teamsWebhookUrl;
    return c;
  }

  function guardarCfg(secao) {
    return function (r, d) {
      if (!r || typeof r !== 'object') return;
      if (!d.config.config || typeof d.config.config !== 'object') d.config.config = {};
      d.config.config[secao] = secao === 'notificacoes' ? semUrl(r) : r;
      if (secao === 'notificacoes' && typeof r.teamsWebhookConfigurado === 'boolean') {
        guardarSegredoNoPacote(d, 'teams', { configurado: r.teamsWebhookConfigurado, dica: r.teamsWebhookDica });
      }
    };
  }

  // Só um envio aceito esvazia o campo: recusado, o texto fica para corrigir.
  function enviarSegredo(s, pedido, opcoes) {
    return C.escrever(pedido, opcoes).then(function (r) {
      if (r !== undefined && s.el) s.el.value = '';
      return r;
    });
  }

  var acoes = {
    'ia-chave': function (ctx) {
      var s = segredoDe(ctx.el, 'cfgIaChave', 'Cole a chave nova antes de salvar.');
      if (!s) return undefined;
      return enviarSegredo(s, C.pedir('put', '/api/admin/ia/chave', { chave: s.valor }), {
        dados: ctx.dados,
        aplicar: function (r, d) { guardarSegredoNoPacote(d, 'ia', r); },
        toast: function (r) { return 'Chave da IA guardada · ' + texto(objeto(r).dica); },
        icone: 'ph-key',
        render: true
      });
    },
    'ia-chave-remover': function (ctx) {
      return C.escrever(C.pedir('put', '/api/admin/ia/chave', { chave: null }), {
        dados: ctx.dados,
        aplicar: function (r, d) { guardarSegredoNoPacote(d, 'ia', r); },
        toast: 'Chave da IA removida',
        icone: 'ph-key',
        render: true
      });
    },

    'vandro-chave': function (ctx) {
      var s = segredoDe(ctx.el, 'cfgVandroChave', 'Cole a chave nova antes de salvar.');
      if (!s) return undefined;
      var venceEl = ctx.el.querySelector('#cfgVandroVence');
      var vence = venceEl ? venceEl.value.trim() : '';
      if (!vence) { UI.toast('Informe quando a chave vence.', 'ph-warning-circle'); return undefined; }
      return enviarSegredo(s, C.pedir('put', '/api/admin/vandro/chave', { chave: s.valor, expiraEm: vence }), {
        dados: ctx.dados,
        aplicar: function () { ui().form = null; },
        toast: function (r) { return 'Chave do Vandro trocada · vence em ' + dataDe(objeto(r).expiraEm); },
        icone: 'ph-key',
        recarregar: true
      });
    },
    'webhook-segredo': function (ctx) {
      var s = segredoDe(ctx.el, 'cfgWebhookSegredo', 'Cole o segredo novo antes de salvar.');
      if (!s) return undefined;
      return enviarSegredo(s, C.pedir('put', '/api/admin/vandro/webhook-segredo', { segredo: s.valor }), {
        dados: ctx.dados,
        aplicar: function () { ui().form = null; },
        toast: 'Segredo novo guardado · o anterior vale por 24 h',
        icone: 'ph-arrows-clockwise',
        recarregar: true
      });
    },

    // Depois de um vazamento: o anterior deixa de valer antes de a sobreposição acabar.
    'webhook-revogar-anterior': function () {
      UI.dialogo({
        danger: true,
        icon: 'ph-prohibit',
        title: 'Revogar o segredo anterior?',
        body: 'Eventos assinados com o segredo anterior passam a ser recusados na hora. Faça isso quando ele vazou e o Vandro já usa o novo.',
        confirm: 'Revogar',
        onOk: function () {
          return C.escrever(C.pedir('delete', '/api/admin/vandro/webhook-segredo/anterior'), {
            toast: 'Segredo anterior revogado',
            icone: 'ph-prohibit',
            recarregar: true
          });
        }
      });
      return undefined;
    },

    // O nome vai junto para a tela mostrar o projeto mesmo quando ele sair do cache.
    'vandro-projeto': function (ctx) {
      var id = ctx.el.value;
      if (!id) return undefined;
      var e = objeto(C.porId(objeto(ctx.dados && ctx.dados.extra).projetos, id));
      var nome = texto(objeto(e.data).name) || id;
      return C.escrever(C.pedir('patch', '/api/admin/config/vandro', { projetoId: id, projetoNome: nome }), {
        dados: ctx.dados,
        aplicar: guardarCfg('vandro'),
        reverter: true
      });
    },

    'vandro-testar': function () {
      return C.escrever(C.pedir('post', '/api/admin/vandro/testar', {}), {
        toast: function (r) {
          r = objeto(r);
          if (r.ok !== true) return r.erro ? texto(r.erro) : 'O Vandro não respondeu.';
          var times = Array.isArray(r.times) ? r.times.length : numero(r.times);
          return 'Conexão ok · ' + plural(times, 'time', 'times') + ' · ' + texto(r.ms) + ' ms';
        },
        icone: 'ph-plugs-connected',
        recarregar: true
      });
    },
    'vandro-webhook-testar': function () {
      return C.escrever(C.pedir('post', '/api/admin/vandro/webhook/testar', {}), {
        toast: function (r) {
          r = objeto(r);
          if (r.assinaturaValida === true) return 'Evento de teste assinado · assinatura válida · ' + texto(r.status) + ' em ' + texto(r.ms) + ' ms';
          return (r.motivo ? texto(r.motivo) : 'Assinatura recusada') + ' · ' + texto(r.status);
        },
        icone: 'ph-broadcast'
      });
    },
    'vandro-reconciliar': function () {
      return C.escrever(C.pedir('post', '/api/admin/vandro/reconciliar', {}), {
        toast: 'Reconciliação pedida · o worker confere as tasks agora',
        icone: 'ph-arrows-clockwise'
      });
    },
    'outbox-reenviar': function (ctx) {
      var id = texto(ctx.id);
      if (!id) return undefined;
      return C.escrever(C.pedir('post', '/api/admin/vandro/outbox/' + enc(id) + '/reenviar', {}), {
        toast: id + ' de volta à fila de envio', icone: 'ph-arrow-clockwise', recarregar: true
      });
    },
    'outbox-descartar': function (ctx) {
      var id = texto(ctx.id);
      if (!id) return undefined;
      return C.escrever(C.pedir('post', '/api/admin/vandro/outbox/' + enc(id) + '/descartar', {}), {
        toast: id + ' descartado · dá para reenviar depois', icone: 'ph-trash', recarregar: true
      });
    },
    'vinculos-filtro': function (ctx) {
      var v = texto(ctx.el.getAttribute('data-v'));
      ui().vinculos = FILTROS.some(function (f) { return f[0] === v; }) ? v : 'todos';
      redesenhar();
    },

    'teams-webhook': function (ctx) {
      var s = segredoDe(ctx.el, 'cfgTeamsUrl', 'Cole a URL do webhook antes de salvar.');
      if (!s) return undefined;
      return enviarSegredo(s, C.pedir('patch', '/api/admin/config/notificacoes', { teamsWebhookUrl: s.valor }), {
        dados: ctx.dados,
        aplicar: guardarCfg('notificacoes'),
        toast: function (r) { return 'Webhook do Teams guardado · ' + texto(objeto(r).teamsWebhookDica); },
        icone: 'ph-check-circle',
        render: true
      });
    },
    'teams-remover': function (ctx) {
      return C.escrever(C.pedir('patch', '/api/admin/config/notificacoes', { teamsWebhookUrl: null }), {
        dados: ctx.dados,
        aplicar: guardarCfg('notificacoes'),
        toast: 'Webhook do Teams removido',
        icone: 'ph-trash',
        render: true
      });
    }
  };

  Object.keys(acoes).forEach(function (k) { C.acoes[k] = acoes[k]; });
  C.secoes.ia = { render: renderIa, extra: extraIa };
  C.secoes.vandro = { render: renderVandro, extra: extraVandro };
  C.secoes.notificacoes = { render: renderNotificacoes };
  C.integracao = { estadoAgora: estadoAgora, linkVandro: linkVandro, plural: plural, PREFIXO_SEGREDO: PREFIXO_SEGREDO };
})();
