// Tela de entrada: e-mail, código de 6 dígitos e, em builds de depuração,
// "Entrar como" com as pessoas da semente local.
(function () {
  'use strict';

  var M = window.Marlune;
  var Api = window.MarluneApi;
  var UI = window.MarluneUI;
  var esc = UI.esc;

  var MSG_SEM_CONEXAO = 'Não foi possível falar com a Marlune. Confira a conexão e tente de novo.';
  var MSG_EMAIL = 'Digite um e-mail válido.';
  var MSG_CODIGO = 'O código tem 6 números.';
  // O banco local do serviço de desenvolvimento volta à semente com este comando.
  var COMANDO_RESETAR = 'marlune-servico --resetar';
  var EXEMPLO_EMAIL = 'nome.sobrenome@empresa.example';

  var REGRA_EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

  function mensagemErro(erro, etapa) {
    var st = erro && typeof erro.status === 'number' ? erro.status : 0;
    if (!erro || st === 0) return (erro && erro.message) || MSG_SEM_CONEXAO;
    if (st === 400) return etapa === 'codigo' ? MSG_CODIGO : MSG_EMAIL;
    if (st === 401) return 'Código inválido ou vencido. Confira os números ou peça um novo.';
    if (st === 404 && etapa === 'dev') return 'Essa pessoa não existe no banco local (rode ' + COMANDO_RESETAR + ').';
    if (st === 429) return 'Muitas tentativas. Espere alguns minutos e tente de novo.';
    if (st >= 500) return 'A Marlune teve um problema agora. Tente de novo em instantes.';
    return erro.message || 'Não deu certo. Tente de novo.';
  }

  function L() { return M.state.login; }

  // Troca state.login por uma cópia com o patch (o núcleo só redesenha a camada de entrada).
  function mudar(patch, opcoes) {
    var novo = {};
    var atual = L();
    Object.keys(atual).forEach(function (k) { novo[k] = atual[k]; });
    Object.keys(patch).forEach(function (k) { novo[k] = patch[k]; });
    M.setState({ login: novo }, opcoes);
  }

  // Tira o erro da tela sem redesenhar: quem digita não é interrompido.
  function limparErroNaTela() {
    if (L().erro == null) return;
    mudar({ erro: null }, { render: false });
    var linha = document.getElementById('loginErro');
    if (linha) linha.remove();
    ['loginEmail', 'loginCodigo'].forEach(function (id) {
      var campo = document.getElementById(id);
      if (campo) { campo.removeAttribute('aria-invalid'); campo.removeAttribute('aria-describedby'); }
    });
  }

  function linhaErro(l) {
    if (!l.erro) return '';
    return '<p id="loginErro" class="login-erro" role="alert"><i class="ph ph-warning-circle" aria-hidden="true"></i>' + esc(l.erro) + '</p>';
  }

  function atributosErro(l) {
    return l.erro ? ' aria-invalid="true" aria-describedby="loginErro"' : '';
  }

  function botaoEnviar(l, rotulo, rotuloEnviando, icone) {
    if (l.enviando) {
      return '<button type="submit" class="btn btn-primario btn-bloco" disabled aria-busy="true">' +
        '<i class="ph ph-circle-notch girando" aria-hidden="true"></i>' + esc(rotuloEnviando) + '</button>';
    }
    return '<button type="submit" class="btn btn-primario btn-bloco"><i class="ph ' + icone + '" aria-hidden="true"></i>' + esc(rotulo) + '</button>';
  }

  function etapaEmail(l) {
    return '<form class="login-form" data-submit="login-enviar" novalidate>' +
      '<label class="login-rotulo" for="loginEmail">E-mail corporativo</label>' +
      '<input id="loginEmail" class="campo" type="email" inputmode="email" autocomplete="email" spellcheck="false"' +
      ' placeholder="' + esc(EXEMPLO_EMAIL) + '" value="' + esc(l.email) + '" data-input="login-email"' + atributosErro(l) + '>' +
      linhaErro(l) +
      botaoEnviar(l, 'Enviar código por e-mail', 'Enviando…', 'ph-envelope-simple') +
      '<p class="login-nota"><i class="ph ph-shield-check" aria-hidden="true"></i>O código vale por 10 minutos e só pode ser usado uma vez</p>' +
      '</form>';
  }

  // Sem maxlength: colar "12 34-56" cortaria os dígitos antes da limpeza; quem
  // limita a 6 é login-codigo.
  function etapaCodigo(l) {
    return '<button type="button" class="btn-texto login-voltar" data-act="login-voltar"' + (l.enviando ? ' disabled' : '') + '>' +
      '<i class="ph ph-arrow-left" aria-hidden="true"></i>Voltar</button>' +
      '<h2 class="login-passo" style="margin-top:var(--space-3);font-size:var(--text-title-md)">Digite o código</h2>' +
      '<p class="login-texto" style="margin:var(--space-1-5) 0 var(--space-4);font-size:var(--text-body);color:var(--text-secondary)">Enviamos um código de 6 dígitos para <span class="mono">' + esc(l.mascara || l.email) + '</span></p>' +
      '<form class="login-form" data-submit="login-verificar" novalidate>' +
      '<input id="loginCodigo" class="campo login-codigo" type="text" inputmode="numeric" autocomplete="one-time-code"' +
      ' placeholder="000000" aria-label="Código de 6 dígitos" value="' + esc(l.codigo) + '" data-input="login-codigo"' +
      atributosErro(l) + '>' +
      linhaErro(l) +
      botaoEnviar(l, 'Verificar e entrar', 'Verificando…', 'ph-sign-in') +
      '</form>' +
      '<p class="login-reenviar" style="margin-top:var(--space-4);text-align:center;font-size:var(--text-support);color:var(--text-tertiary)">Não recebeu? <button type="button" class="btn-texto" data-act="login-reenviar"' +
      (l.enviando ? ' disabled' : '') + '>Reenviar código</button></p>';
  }

  function blocoDev(l) {
    if (!(M.state.app && M.state.app.debug)) return '';
    return '<div class="login-dev"><p class="login-dev-rotulo">Entrar como · desenvolvimento</p>' +
      M.PERSONAS_DEV.map(function (p) {
        return '<button type="button" class="login-dev-pessoa" data-act="login-dev" data-email="' + esc(p.email) + '"' +
          (l.enviando ? ' disabled' : '') + '>' + UI.avatar(p, 24) +
          '<span class="conta-persona-texto" style="flex:1"><span>' + esc(p.nome) + '</span>' +
          '<small>' + esc(p.papel) + '</small></span>' +
          '<i class="ph ph-arrow-right" aria-hidden="true"></i></button>';
      }).join('') + '</div>';
  }

  function render() {
    var l = L();
    return (l.aviso ? '<div class="login-aviso" role="status"><i class="ph ph-info" aria-hidden="true"></i><span>' + esc(l.aviso) + '</span></div>' : '') +
      '<div class="login-caixa">' +
      '<div class="login-cab"><span class="login-logo" aria-hidden="true"><i class="ph ph-planet"></i></span>' +
      '<h1 class="login-titulo">Entrar na Marlune</h1>' +
      '<p class="login-sub">Ticketing &amp; Service Orchestration</p></div>' +
      '<div class="login-cartao">' + (l.etapa === 'codigo' ? etapaCodigo(l) : etapaEmail(l)) + '</div>' +
      blocoDev(l) +
      '<p class="login-pe" style="margin-top:var(--space-5);text-align:center;font-size:var(--text-support);color:var(--text-tertiary)">' +
      'Não tem acesso? <span style="color:var(--text-secondary)">Fale com o admin do espaço.</span></p>' +
      '</div>';
  }

  function montar(el) {
    var l = L();
    if (l.enviando) return;
    var campo = el.querySelector(l.etapa === 'codigo' ? '#loginCodigo' : '#loginEmail');
    if (!campo) return;
    try { campo.focus({ preventScroll: true }); } catch (e) { /* nada */ }
    var fim = campo.value.length;
    try { campo.setSelectionRange(fim, fim); } catch (e) { /* campo de e-mail recusa o cursor */ }
  }

  function verificar() {
    var l = L();
    if (l.enviando) return undefined;
    if (!/^\d{6}$/.test(l.codigo)) { mudar({ erro: MSG_CODIGO }); return undefined; }
    mudar({ enviando: true, erro: null });
    return Api.auth.verificar(l.email, l.codigo).then(function () {
      mudar({ enviando: false, codigo: '', aviso: null }, { render: false });
      return M.entrar();
    }, function (e) {
      mudar({ enviando: false, codigo: '', erro: mensagemErro(e, 'codigo') });
    });
  }

  var acoes = {
    'login-email': function (ctx) {
      mudar({ email: ctx.el.value }, { render: false });
      limparErroNaTela();
    },

    'login-enviar': function (ctx) {
      var l = L();
      if (l.enviando) return undefined;
      var campo = ctx.el && ctx.el.querySelector ? ctx.el.querySelector('#loginEmail') : null;
      var email = String(campo ? campo.value : l.email).trim();
      if (!REGRA_EMAIL.test(email)) { mudar({ email: email, erro: MSG_EMAIL, aviso: null }); return undefined; }
      mudar({ email: email, enviando: true, erro: null, aviso: null });
      return Api.auth.solicitarCodigo(email).then(function (r) {
        mudar({ etapa: 'codigo', mascara: (r && r.email) || email, codigo: '', enviando: false, erro: null });
      }, function (e) {
        mudar({ enviando: false, erro: mensagemErro(e, 'email') });
      });
    },

    'login-codigo': function (ctx) {
      var campo = ctx.el;
      var digitos = String(campo.value).replace(/[^0-9]/g, '').slice(0, 6);
      if (digitos !== campo.value) campo.value = digitos;
      mudar({ codigo: digitos }, { render: false });
      limparErroNaTela();
      if (digitos.length === 6 && !L().enviando) return verificar();
      return undefined;
    },

    'login-verificar': function () { return verificar(); },

    'login-voltar': function () {
      mudar({ etapa: 'email', codigo: '', erro: null });
    },

    'login-reenviar': function () {
      var l = L();
      if (l.enviando) return undefined;
      mudar({ enviando: true, erro: null });
      return Api.auth.solicitarCodigo(l.email).then(function (r) {
        var mascarado = r && r.email;
        mudar({ enviando: false, codigo: '', erro: null, mascara: mascarado || L().mascara });
        UI.toast('Enviamos outro código para ' + (mascarado || l.email), 'ph-envelope-simple');
      }, function (e) {
        mudar({ enviando: false, erro: mensagemErro(e, 'email') });
      });
    },

    'login-dev': function (ctx) {
      if (L().enviando) return undefined;
      var email = ctx.el && ctx.el.getAttribute('data-email');
      mudar({ enviando: true, erro: null, aviso: null });
      return Api.auth.devEntrar(email).then(function () {
        mudar({ enviando: false }, { render: false });
        return M.entrar();
      }, function (e) {
        mudar({ enviando: false, erro: mensagemErro(e, 'dev') });
      });
    }
  };

  M.views.login = {
    titulo: 'Entrar',
    icone: 'ph-sign-in',
    publica: true,
    render: render,
    montar: montar,
    acoes: acoes,
    mensagemErro: mensagemErro
  };
})();
