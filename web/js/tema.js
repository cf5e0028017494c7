/* Roda no head, antes das folhas de estilo: aplica o tema e o fundo guardados
   para que o primeiro quadro já saia certo. */
(function () {
  'use strict';
  var raiz = document.documentElement;
  try {
    var tema = window.localStorage.getItem('marlune:tema');
    if (tema === 'light' || tema === 'dark') raiz.setAttribute('data-theme', tema);
  } catch (e) { /* armazenamento indisponível: segue o sistema */ }
  try {
    if (window.localStorage.getItem('marlune:espaco') === 'off') raiz.setAttribute('data-espaco', 'off');
  } catch (e) { /* idem: fundo ligado */ }
})();
