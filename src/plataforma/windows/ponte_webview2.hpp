// A ponte da página na visão web do Windows: o mesmo invoke(comando, args) ->
// Promise do Linux, sobre as mensagens da visão. A resposta volta por outro
// evento; o id da chamada a liga à promessa certa.
#pragma once

#include <string_view>

namespace marlune::windows {

// O script entra em todo documento, iframes inclusive: só o quadro de cima
// da origem do aplicativo instala a ponte, e o segredo fica só no fecho. As
// referências são guardadas antes de qualquer script da página. O id começa
// por um sorteio desta carga: uma resposta atrasada de antes de um
// recarregamento não resolve a chamada de outro documento.
constexpr std::string_view SCRIPT_DA_PONTE = R"JS((function () {
  "use strict";
  if (window !== window.top || location.origin !== "@ORIGEM@") return;
  var webview = window.chrome && window.chrome.webview;
  if (!webview) return;
  var segredo = "@SEGREDO@";
  var enviar = webview.postMessage, ouvir = webview.addEventListener, aplicar = Reflect.apply;
  var serializar = JSON.stringify, Texto = String, Promessa = Promise, temProprio = Object.prototype.hasOwnProperty;
  var carga = crypto.randomUUID(), proximo = 0, pendentes = Object.create(null);
  aplicar(ouvir, webview, ["message", function (evento) {
    var r = evento.data;
    if (!r || typeof r !== "object" || typeof r.id !== "string") return;
    var p = pendentes[r.id];
    if (!p) return;
    delete pendentes[r.id];
    if (aplicar(temProprio, r, ["valor"])) p.resolver(r.valor);
    else if (aplicar(temProprio, r, ["erro"])) p.recusar(r.erro);
    else p.recusar(Texto(r.recusa));
  }]);
  function invoke(comando, args) {
    var nome, dados;
    try {
      nome = Texto(comando);
      dados = serializar(args === undefined ? {} : args);
    } catch (e) {
      return Promessa.reject("Argumentos inválidos para o comando " + Texto(comando));
    }
    var id = carga + ":" + (++proximo);
    var texto = '{"segredo":"' + segredo + '","id":"' + id + '","comando":' + serializar(nome) +
      (dados === undefined ? "" : ',"args":' + dados) + "}";
    return new Promessa(function (resolver, recusar) {
      pendentes[id] = { resolver: resolver, recusar: recusar };
      aplicar(enviar, webview, [texto]);
    });
  }
  Object.defineProperty(window, "__MARLUNE_SHELL__", {
    value: Object.freeze({ invoke: invoke }), writable: false, configurable: false, enumerable: false
  });
})();)JS";

}  // namespace marlune::windows
