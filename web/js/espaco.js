/* Fundo espacial: liga/desliga guardado, o interruptor dos menus e a pausa
   quando a janela não está à vista. Nada roda por quadro: o movimento é CSS. */
(function () {
  'use strict';
  var CHAVE = 'marlune:espaco';
  var raiz = document.documentElement;

  function ler() { try { return window.localStorage.getItem(CHAVE); } catch (e) { return null; } }
  function gravar(v) { try { window.localStorage.setItem(CHAVE, v); } catch (e) { /* ignorado */ } }

  function ligado() { return raiz.getAttribute('data-espaco') !== 'off'; }

  function aplicar(on) {
    if (on) raiz.removeAttribute('data-espaco'); else raiz.setAttribute('data-espaco', 'off');
    var marcado = on ? 'true' : 'false';
    document.querySelectorAll('[data-espaco-alternar]').forEach(function (b) { b.setAttribute('aria-checked', marcado); });
  }

  function alternar() {
    var novo = !ligado();
    aplicar(novo);
    gravar(novo ? 'on' : 'off');
    return novo;
  }

  function itemMenu() {
    return '<div class="menu-sep" role="separator"></div>' +
      '<button type="button" class="menu-item menu-switch" role="menuitemcheckbox" aria-checked="' + (ligado() ? 'true' : 'false') +
      '" data-espaco-alternar><i class="ph ph-shooting-star" aria-hidden="true"></i><span>Fundo espacial</span>' +
      '<span class="switch" aria-hidden="true"><span class="switch-bolinha"></span></span></button>';
  }

  // A pausa do CSS só se firma no quadro seguinte; com a janela escondida esse quadro
  // não vem, e na volta a animação seguiria como se nunca tivesse parado (saltando o
  // tempo escondido). Regravar o tempo atual firma a pausa na hora.
  function firmarPausa() {
    var fundo = document.getElementById('espaco');
    if (!fundo || typeof document.getAnimations !== 'function') return;
    document.getAnimations().forEach(function (a) {
      if (a.effect && fundo.contains(a.effect.target) && a.playState === 'paused' && a.currentTime !== null) a.currentTime = a.currentTime;
    });
  }

  function pausar(sim) {
    if (sim) {
      raiz.setAttribute('data-espaco-pausa', '');
      firmarPausa();
    } else {
      raiz.removeAttribute('data-espaco-pausa');
    }
    return !!sim;
  }

  function avaliar() {
    return pausar(document.visibilityState === 'hidden' || !document.hasFocus());
  }

  aplicar(ler() !== 'off');

  document.addEventListener('click', function (ev) {
    var alvo = ev.target instanceof Element ? ev.target.closest('[data-espaco-alternar]') : null;
    if (alvo) alternar();
  });
  document.addEventListener('visibilitychange', avaliar);
  window.addEventListener('focus', avaliar);
  window.addEventListener('blur', avaliar);
  // Captura: a janela pode ter ganhado o foco antes de este script ouvir.
  window.addEventListener('pointerdown', avaliar, true);
  window.addEventListener('keydown', avaliar, true);
  window.addEventListener('load', function () { setTimeout(avaliar, 800); });
  avaliar();

  window.MarluneEspaco = {
    ligado: ligado,
    aplicar: aplicar,
    alternar: alternar,
    itemMenu: itemMenu,
    pausar: pausar
  };
})();
