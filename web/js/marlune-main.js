// Último script da página: todas as telas já se registraram.
(function () {
  'use strict';
  window.Marlune.iniciar();
})();
