/* Ponte de comandos: a única porta da página para o lado nativo. */
(function () {
  'use strict';

  var MENSAGENS = {
    0: 'Não foi possível falar com a Marlune. Confira a conexão e tente de novo.',
    400: 'Confira os dados e tente de novo.',
    401: 'Sua sessão terminou. Entre de novo.',
    403: 'Você não tem acesso a isso.',
    404: 'Não encontramos o que você procurou.',
    409: 'Alguém mudou isso agora há pouco. Atualize e tente de novo.',
    429: 'Muitas tentativas. Espere um pouco e tente de novo.',
    500: 'A Marlune teve um problema. Tente de novo em instantes.'
  };
  var ESCRITAS = { POST: true, PUT: true, PATCH: true, DELETE: true };

  function mensagemPadrao(status) {
    if (Object.prototype.hasOwnProperty.call(MENSAGENS, status)) return MENSAGENS[status];
    return status >= 500 ? MENSAGENS[500] : MENSAGENS[400];
  }

  function Erro(status, code, message, requestId) {
    var st = typeof status === 'number' && !isNaN(status) ? status : 0;
    var msg = message ? String(message) : mensagemPadrao(st);
    var e = new Error(msg);
    Object.setPrototypeOf(e, Erro.prototype);
    e.name = 'MarluneErro';
    e.status = st;
    e.code = code ? String(code) : (st !== 0 ? 'HTTP_' + st : 'SEM_CONEXAO');
    e.message = msg;
    e.requestId = requestId == null ? null : String(requestId);
    return e;
  }
  Erro.prototype = Object.create(Error.prototype);
  Erro.prototype.constructor = Erro;
  Erro.prototype.name = 'MarluneErro';

  // O que uma rejeição do shell vira: registro de erro nativo, ou texto do próprio shell.
  function paraErro(x) {
    if (x instanceof Erro) return x;
    if (x && typeof x === 'object' && ('code' in x || 'message' in x)) {
      return new Erro(x.status, x.code, x.message, null);
    }
    if (typeof x === 'string' && x !== '') return new Erro(0, 'IPC', x, null);
    return new Erro(0, 'IPC', null, null);
  }

  var invokeTeste = null;
  function invokeAtual() {
    if (invokeTeste) return invokeTeste;
    var s = window.__MARLUNE_SHELL__;
    return s && typeof s.invoke === 'function' ? function (c, a) { return s.invoke(c, a); } : null;
  }

  function chamar(comando, args) {
    var fn = invokeAtual();
    if (!fn) return Promise.reject(new Erro(0, 'SEM_PONTE', 'Abra a Marlune pelo aplicativo.', null));
    try {
      return Promise.resolve(fn(comando, args == null ? {} : args)).then(null, function (x) { throw paraErro(x); });
    } catch (x) {
      return Promise.reject(paraErro(x));
    }
  }

  var ouvintes = {};
  function on(evento, fn) {
    (ouvintes[evento] = ouvintes[evento] || []).push(fn);
    return function () {
      var l = ouvintes[evento] || [];
      var i = l.indexOf(fn);
      if (i >= 0) l.splice(i, 1);
    };
  }
  function off(evento, fn) {
    if (ouvintes[evento]) ouvintes[evento] = ouvintes[evento].filter(function (f) { return f !== fn; });
  }
  function emitir(evento, dado) {
    (ouvintes[evento] || []).slice().forEach(function (fn) {
      try { fn(dado); } catch (e) { console.error('[marlune] ouvinte de "' + evento + '" falhou', e); }
    });
  }

  function hex(bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; i++) s += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
    return s;
  }
  function novaChave() {
    var c = window.crypto;
    if (c && typeof c.randomUUID === 'function') return c.randomUUID();
    var b = new Uint8Array(16);
    c.getRandomValues(b);
    return hex(b);
  }

  function comQuery(caminho, query) {
    if (!query) return caminho;
    var partes = [];
    Object.keys(query).forEach(function (k) {
      var v = query[k];
      if (v === undefined || v === null || v === '') return;
      partes.push(encodeURIComponent(k) + '=' + encodeURIComponent(String(v)));
    });
    if (!partes.length) return caminho;
    return caminho + (String(caminho).indexOf('?') >= 0 ? '&' : '?') + partes.join('&');
  }

  function requisicao(metodo, caminho, corpo, opcoes) {
    var m = String(metodo || 'GET').toUpperCase();
    var escrita = ESCRITAS[m] === true;
    var args = {
      method: m,
      path: caminho,
      body: escrita ? (corpo === undefined || corpo === null ? {} : corpo) : null,
      idempotencyKey: escrita ? (opcoes && opcoes.chave ? String(opcoes.chave) : novaChave()) : null
    };
    return chamar('api_request', args).then(function (r) {
      var status = r && typeof r.status === 'number' ? r.status : 0;
      var body = r && r.body !== undefined ? r.body : null;
      if (escrita && status !== 0) emitir('escrita', { metodo: m, caminho: caminho, status: status });
      if (status >= 200 && status <= 299) {
        if (body && typeof body === 'object' && body.success === true) return body.data === undefined ? null : body.data;
        if (status === 204 || body === null) return null;
        throw new Erro(status, 'RESPOSTA_INVALIDA', 'A Marlune respondeu algo inesperado. Tente de novo.', null);
      }
      var ee = body && typeof body === 'object' && body.error && typeof body.error === 'object' ? body.error : {};
      var erro = new Erro(status, ee.code, ee.message, ee.requestId);
      if (status === 401) emitir('sessao-encerrada', erro);
      throw erro;
    });
  }

  function mensagem(erro) {
    if (erro && erro.message) return String(erro.message);
    return mensagemPadrao(erro && typeof erro.status === 'number' ? erro.status : 0);
  }

  window.MarluneApi = {
    Erro: Erro,
    requisicao: requisicao,
    get: function (caminho, query) { return requisicao('GET', comQuery(caminho, query), null); },
    post: function (caminho, corpo, opcoes) { return requisicao('POST', caminho, corpo, opcoes); },
    patch: function (caminho, corpo, opcoes) { return requisicao('PATCH', caminho, corpo, opcoes); },
    put: function (caminho, corpo, opcoes) { return requisicao('PUT', caminho, corpo, opcoes); },
    del: function (caminho, opcoes) { return requisicao('DELETE', caminho, {}, opcoes); },
    auth: {
      solicitarCodigo: function (email) { return chamar('auth_solicitar_codigo', { email: email }); },
      verificar: function (email, codigo) { return chamar('auth_verificar', { email: email, codigo: codigo }); },
      devEntrar: function (email) { return chamar('auth_dev_entrar', { email: email }); },
      sair: function () { return chamar('auth_sair', {}); },
      status: function () { return chamar('auth_status', {}); }
    },
    appInfo: function () { return chamar('app_info', {}); },
    atualizacao: {
      status: function () { return chamar('atualizacao_status', {}); },
      reiniciar: function () { return chamar('atualizacao_reiniciar', {}); }
    },
    abrirLink: function (url) { return chamar('abrir_link', { url: url }); },
    comQuery: comQuery,
    mensagem: mensagem,
    on: on,
    off: off,
    _definirInvoke: function (fn) { invokeTeste = typeof fn === 'function' ? fn : null; },
    _emitir: emitir
  };
})();
