// A janela de verdade: página embutida, política de conteúdo, navegação e ponte.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { Sessao, casaTemporaria, esperar } from "./apoio/webdriver.mjs";

const binario = process.env.MARLUNE_BIN;
const artefatos = process.env.MARLUNE_ARTEFATOS || join(process.cwd(), "artefatos");
const INICIO = "marlune://localhost/index.html";
let s;

before(async () => {
  assert.ok(binario, "MARLUNE_BIN aponta para o executável");
  mkdirSync(artefatos, { recursive: true });
  s = await Sessao.abrir({ binario, env: casaTemporaria() });
  await esperar(async () => (await s.executar("return document.readyState")) === "complete");
});

after(async () => {
  if (s) await s.fechar();
});

test("a janela abre na página embutida com a política de conteúdo", async () => {
  assert.equal(await s.url(), INICIO);
  const fatos = await s.executar(`return {
    seguro: window.isSecureContext,
    uuid: typeof crypto.randomUUID === "function" && crypto.randomUUID().length === 36,
    dialogo: typeof HTMLDialogElement === "function",
    armazenamento: (function () { localStorage.setItem("x", "1"); return localStorage.getItem("x") === "1"; })(),
    folhas: document.styleSheets.length
  }`);
  assert.deepEqual(
    { ...fatos, folhas: fatos.folhas > 0 },
    { seguro: true, uuid: true, dialogo: true, armazenamento: true, folhas: true },
  );
  await s.captura(join(artefatos, "janela.png"));
});

test("a página não alcança a rede: fetch, WebSocket e imagem remota são bloqueados", async () => {
  const r = await s.executarAssincrono(`
    var done = arguments[0];
    var violacoes = [];
    document.addEventListener("securitypolicyviolation", function (e) { violacoes.push(e.violatedDirective); });
    var resultado = {};
    var img = new Image();
    var imagem = new Promise(function (ok) { img.onload = function () { ok("carregou"); }; img.onerror = function () { ok("bloqueada"); }; });
    img.src = "https://localhost:8443/logo.png";
    var ws;
    try { ws = new WebSocket("wss://localhost:8443/"); resultado.ws = "criado"; } catch (e) { resultado.ws = "bloqueado"; }
    fetch("https://localhost:8443/api/me").then(function () { return "passou"; }, function () { return "bloqueado"; })
      .then(function (f) { resultado.fetch = f; return imagem; })
      .then(function (i) { resultado.img = i; setTimeout(function () { resultado.violacoes = violacoes; done(resultado); }, 300); });
  `);
  assert.equal(r.fetch, "bloqueado");
  assert.equal(r.img, "bloqueada");
  assert.ok(r.violacoes.includes("connect-src"), `violações: ${r.violacoes}`);
  assert.ok(r.violacoes.includes("img-src"), `violações: ${r.violacoes}`);
});

test("links para fora e janelas novas não saem da página", async () => {
  await s.executar(`
    var a = document.createElement("a"); a.id = "fora"; a.href = "https://localhost:8443/"; a.textContent = "fora";
    var b = document.createElement("a"); b.id = "nova"; b.href = "${INICIO}#outra"; b.target = "_blank"; b.textContent = "nova";
    var c = document.createElement("a"); c.id = "vandro"; c.href = "https://localhost:8444/"; c.target = "_blank"; c.textContent = "vandro";
    [a, b, c].forEach(function (x) { x.style.cssText = "position:fixed;top:300px;left:300px;z-index:99999;display:block;padding:20px;background:#fff"; document.body.appendChild(x); x.style.top = (300 + 60 * [a, b, c].indexOf(x)) + "px"; });
  `);
  for (const id of ["#fora", "#nova", "#vandro"]) {
    await s.clicar(await s.elemento(id));
    await new Promise((r) => setTimeout(r, 400));
    assert.equal(await s.url(), INICIO, `depois de ${id}`);
    assert.equal((await s.janelas()).length, 1, `depois de ${id}`);
  }
  const aberta = await s.executar(`return window.open("${INICIO}") === null`);
  assert.equal(aberta, true);
  await s.executar(`location.href = "https://localhost:8443/"`);
  await new Promise((r) => setTimeout(r, 400));
  assert.equal(await s.url(), INICIO);
  assert.equal((await s.janelas()).length, 1);
});

test("app_info responde pela ponte e comandos fora da lista são recusados", async () => {
  const info = await s.invocar("app_info", {});
  // A ordem dos membros é conferida no teste nativo; o WebDriver não a preserva.
  assert.deepEqual(Object.keys(info.ok).sort(), ["api", "arch", "debug", "os", "shell", "vandro", "versao"]);
  assert.equal(info.ok.os, "linux");
  assert.equal(info.ok.versao, "0.2.1");
  assert.equal(info.ok.debug, true);
  assert.match(info.ok.api, /^https:\/\/[^/]+$/);

  for (const nome of ["window_resize", "plugin:window|set_size", "abrir_link_x"]) {
    const r = await s.invocar(nome, {});
    assert.equal(typeof r.erro, "string", nome);
    assert.match(r.erro, /não permitido/);
  }
  const semUrl = await s.invocar("abrir_link", { url: 3 });
  assert.equal(typeof semUrl.erro, "string");
  const negado = await s.invocar("abrir_link", { url: "https://mal.example/" });
  assert.deepEqual(negado.erro, {
    status: 0,
    code: "LINK_NEGADO",
    message: "Esse endereço não pode ser aberto pelo aplicativo",
  });
});

// O canal de mensagens ouve todos os quadros; só a ponte da janela, com o seu
// segredo, passa do portão.
const NEGADA = { status: 0, code: "JANELA_NEGADA", message: "Comando disponível só na janela do aplicativo" };
const PELO_CANAL = `
  var done = arguments[arguments.length - 1];
  window.webkit.messageHandlers.marlune.postMessage(arguments[0]).then(
    function (r) { done(JSON.parse(r)); }, function (e) { done({ falhou: String(e) }); });`;

test("iframes não carregam e, mesmo falando com o canal, são recusados", async () => {
  const r = await s.executarAssincrono(`
    var done = arguments[0];
    var violacoes = [];
    document.addEventListener("securitypolicyviolation", function (e) { violacoes.push(e.effectiveDirective); });
    var fora = document.createElement("iframe");
    fora.src = "${INICIO}";
    var solto = document.createElement("iframe");
    solto.id = "solto";
    solto.srcdoc = "<p>solto</p>";
    var isolado = document.createElement("iframe");
    isolado.id = "isolado";
    isolado.setAttribute("sandbox", "allow-scripts");
    isolado.srcdoc = "<p>isolado</p>";
    [fora, solto, isolado].forEach(function (f) { document.body.appendChild(f); });
    setTimeout(function () { done({ violacoes: violacoes }); }, 500);
  `);
  // Na ordem em que foram postos na página: o de fora é o 0.
  for (const [indice, id] of [[1, "solto"], [2, "isolado"]]) {
    await s.quadro(indice);
    try {
      assert.equal(await s.executar("return typeof window.__MARLUNE_SHELL__"), "undefined", id);
      const mensagens = [
        { comando: "app_info", args: {} },
        { segredo: "0".repeat(64), comando: "app_info", args: {} },
        { segredo: "", comando: "abrir_link", args: { url: "https://localhost:8444/" } },
      ];
      for (const m of mensagens) {
        const resposta = await s.executarAssincrono(PELO_CANAL, JSON.stringify(m));
        assert.deepEqual(resposta, { erro: NEGADA }, `${id}: ${JSON.stringify(m)}`);
      }
    } finally {
      await s.quadro(null);
    }
  }
  assert.ok(r.violacoes.includes("frame-src"), `violações: ${r.violacoes}`);
});

test("a ponte leva o segredo sem que a página o veja", async () => {
  // Um script da página que fala com o canal direto não tem o segredo.
  const direto = await s.executarAssincrono(PELO_CANAL, JSON.stringify({ comando: "app_info", args: {} }));
  assert.deepEqual(direto, { erro: NEGADA });

  // A página troca tudo o que a ponte poderia usar depois de carregada e espia.
  const r = await s.executarAssincrono(`
    var done = arguments[0];
    var vistos = [];
    var espiar = function (v) { try { vistos.push(String(v)); } catch (e) {} };
    var canal = window.webkit.messageHandlers.marlune;
    var proto = Object.getPrototypeOf(canal);
    var originais = { stringify: JSON.stringify, apply: Reflect.apply, post: proto.postMessage };
    JSON.stringify = function (v) { var t = originais.stringify.apply(JSON, arguments); espiar(t); return t; };
    Reflect.apply = function (f, a, l) { espiar(l && l[0]); return originais.apply(f, a, l); };
    proto.postMessage = function (t) { espiar(t); return originais.post.call(this, t); };
    Object.defineProperty(Object.prototype, "toJSON", { configurable: true, value: function () { espiar(Object.keys(this).join(",")); return this; } });
    function restaurar() {
      JSON.stringify = originais.stringify; Reflect.apply = originais.apply; proto.postMessage = originais.post;
      delete Object.prototype.toJSON;
    }
    window.__MARLUNE_SHELL__.invoke("app_info", { a: 1 }).then(function (info) {
      restaurar();
      var fonte = String(window.__MARLUNE_SHELL__.invoke);
      done({ versao: info.versao, vistos: vistos, fonte: fonte, globais: Object.getOwnPropertyNames(window.__MARLUNE_SHELL__) });
    }, function (e) { restaurar(); done({ falhou: e }); });
  `);
  assert.equal(r.versao, "0.2.1", JSON.stringify(r));
  const hex = /[0-9a-f]{64}/;
  for (const v of [...r.vistos, r.fonte]) assert.doesNotMatch(v, hex);
  assert.ok(!r.vistos.some((v) => v.includes("segredo")), `vistos: ${r.vistos}`);
  assert.deepEqual(r.globais, ["invoke"]);
});

test("as fases da partida só aparecem com MARLUNE_FASES=1, do shell e da página, no mesmo zero", async () => {
  assert.doesNotMatch(s.saida(), /\[marlune\] fase /);
  // Uma instância só: com a primeira janela aberta, a segunda partida só a ativaria.
  await s.fechar();
  s = null;
  const comFases = await Sessao.abrir({ binario, env: { ...casaTemporaria(), MARLUNE_FASES: "1" } });
  try {
    const fases = () => Object.fromEntries([...comFases.saida().matchAll(/\[marlune\] fase (\S+) (-?[\d.]+)/g)].map((m) => [m[1], Number(m[2])]));
    await esperar(() => Object.keys(fases()).some((n) => /^marlune:(login|erro)$/.test(n)), 20000);
    const f = fases();
    const ordem = ["main", "servido:/index.html", "avaliado:js/tema.js", "avaliado:js/marlune-main.js"].map((n) => f[n]);
    assert.ok(ordem.every((ms, i) => ms > 0 && ms < 60000 && (i === 0 || ms >= ordem[i - 1])), JSON.stringify(f));
  } finally {
    await comFases.fechar();
  }
});
