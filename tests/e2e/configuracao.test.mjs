// A configuração na janela de verdade contra o serviço local: a administradora
// muda um campo de cada seção pronta e reencontra tudo depois de reabrir o
// programa; uma regra criada em Regras encaminha o próximo pedido; quem só pede
// não tem a configuração nem no menu, nem pela rota, nem pela API.
import { test } from "node:test";
import assert from "node:assert/strict";
import { esperar } from "./apoio/webdriver.mjs";
import { EMAIL, abrirSecao, clicar, entrarComo, esperarElemento, existe, lerNoServico, pedirNoServico, porCfg, servicoDoArquivo } from "./apoio/jornada.mjs";

const TEREZA = "tereza.lima@empresa.example";

const { capturar } = servicoDoArquivo("configuracao");

const valor = (s, seletor) => s.executar("var e = document.querySelector(arguments[0]); return e ? e.value : null", seletor);

// Digita de verdade no campo e espera a marca de salvo.
async function trocarTexto(s, seletor, texto) {
  await esperarElemento(s, seletor);
  const el = await s.elemento(seletor);
  await s.executar("var e = document.querySelector(arguments[0]); e.focus(); e.select();", seletor);
  await s.digitar(el, texto);
  await esperar(async () => (await valor(s, seletor)) === texto, 5000);
  await esperar(() => s.executar("var m = document.getElementById('cfgSaved'); return !!m && /Salvo/.test(m.textContent);"), 15000).catch(() =>
    assert.fail(`"Salvo" não apareceu depois de mudar ${seletor}`),
  );
}

// O primeiro campo de um tipo de caminho (ex.: "tipo.*.nome"), com o caminho que ele salva.
const primeiroCampo = (s, prefixo, sufixo) =>
  s.executar(
    "var p = arguments[0], f = arguments[1];" +
      "var e = Array.from(document.querySelectorAll('#view [data-cfg]')).find(function (x) { var c = x.getAttribute('data-cfg'); return c.indexOf(p) === 0 && c.slice(-f.length) === f; });" +
      "return e ? e.getAttribute('data-cfg') : null;",
    prefixo,
    sufixo,
  );

test("quem só pede não tem a configuração: nem no menu, nem pela rota, nem pela API", async () => {
  const s = await entrarComo(EMAIL.lia);
  try {
    assert.equal(await existe(s, "#nav [data-go=config]"), false);
    await s.executar("location.hash = '#/config/geral'");
    await esperar(() => s.executar("return !!document.querySelector('#view .erro-tela') || !!document.querySelector('#view [data-section]')"), 20000);
    assert.equal(await existe(s, "#view [data-section]"), false, "a configuração não abre");
    const r = await pedirNoServico(s, "GET", "/api/admin/config");
    assert.equal(r.status, 403);
    const w = await pedirNoServico(s, "PATCH", "/api/admin/espaco", { nome: "Invasão" });
    assert.equal(w.status, 403);
  } finally {
    await s.fechar();
  }
});

test("a administradora muda um campo de cada seção e tudo continua lá depois de reabrir", async () => {
  const mudancas = [];
  let s = await entrarComo(TEREZA);
  try {
    await esperarElemento(s, "#nav [data-go=config]");
    await abrirSecao(s, "geral");
    await trocarTexto(s, porCfg("espaco.nome"), "Tecnologia e Dados");
    mudancas.push(["geral", "espaco.nome", "Tecnologia e Dados"]);
    await capturar(s, "config-geral");

    await abrirSecao(s, "catalogo");
    const tipo = await primeiroCampo(s, "tipo.", ".nome");
    assert.ok(tipo, "há um tipo com nome editável");
    await trocarTexto(s, porCfg(tipo), "Acesso a sistemas e pastas");
    mudancas.push(["catalogo", tipo, "Acesso a sistemas e pastas"]);
    await capturar(s, "config-catalogo");

    await abrirSecao(s, "caminhos");
    const cam = await primeiroCampo(s, "cam.", ".nome");
    assert.ok(cam, "há um caminho com nome editável");
    await trocarTexto(s, porCfg(cam), "Suporte e campo");
    mudancas.push(["caminhos", cam, "Suporte e campo"]);
    await capturar(s, "config-caminhos");

    // Regras: uma regra nova (o primeiro tipo) manda para outro caminho, e o próximo pedido desse tipo vai para lá.
    await abrirSecao(s, "regras");
    const antes = (await lerNoServico(s, "/api/admin/config")).regras.map((r) => String(r.id));
    await clicar(s, "#view [data-act=regra-add]");
    const regra = await esperar(async () => {
      const ids = (await lerNoServico(s, "/api/admin/config")).regras.map((r) => String(r.id));
      return ids.find((id) => !antes.includes(id));
    }, 15000);
    const seletorCaminho = porCfg(`regra.${regra}.caminhoId`);
    await esperarElemento(s, seletorCaminho);
    const destino = await s.executar(
      "var sel = document.querySelector(arguments[0]);" +
        "var op = Array.from(sel.options).find(function (o) { return o.value && o.value !== sel.value && /Sistemas/.test(o.textContent); }) ||" +
        "  Array.from(sel.options).find(function (o) { return o.value && o.value !== sel.value; });" +
        "sel.value = op.value; sel.dispatchEvent(new Event('change', { bubbles: true })); return { id: op.value, nome: op.textContent.trim() };",
      seletorCaminho,
    );
    await esperar(async () => {
      const r = (await lerNoServico(s, "/api/admin/config")).regras.find((x) => String(x.id) === regra);
      return r && String(r.caminhoId) === destino.id;
    }, 15000).catch(() => assert.fail("o caminho da regra não foi salvo"));
    mudancas.push(["regras", `regra.${regra}.caminhoId`, destino.id, `regra:${regra}`]);
    await capturar(s, "config-regras");

    const cfg = await lerNoServico(s, "/api/admin/config");
    const tipoDaRegra = cfg.regras.find((x) => String(x.id) === regra).quando;
    const slug = JSON.stringify(tipoDaRegra).match(/"tipo"\}\s*,\s*"([^"]+)"/)?.[1];
    assert.ok(slug, `a regra nova compara o tipo: ${JSON.stringify(tipoDaRegra)}`);
    const catalogoAgora = await lerNoServico(s, "/api/catalogo");
    const t = catalogoAgora.tipos.find((x) => x.slug === slug);
    const campos = {};
    // Valores que nenhuma regra anterior olha: a última opção de cada seleção.
    for (const c of t.campos || []) if (c.tipo === "selecao") campos[c.chave] = c.opcoes[c.opcoes.length - 1];
    const aberto = await pedirNoServico(s, "POST", "/api/pedidos", {
      tipo: slug, titulo: "Pedido que a regra nova encaminha", campos,
      impacto: catalogoAgora.perguntas.impacto.opcoes[0].valor, urgencia: catalogoAgora.perguntas.urgencia.opcoes[0].valor,
    });
    assert.ok(aberto.ok, `o pedido abriu: ${aberto.message}`);
    const numero = aberto.ok.pedido.numero;
    const p = await lerNoServico(s, "/api/pedidos/" + numero);
    const caminhoDestino = cfg.caminhos.find((c) => String(c.id) === destino.id);
    assert.equal(p.caminho.slug, caminhoDestino.slug, `${numero} foi para ${p.caminho.slug}, a regra manda para ${caminhoDestino.slug}`);

    // O resto do programa segue: o tipo renomeado no catálogo, o caminho renomeado nas filas.
    const catalogo = await lerNoServico(s, "/api/catalogo");
    assert.ok(catalogo.tipos.some((t) => t.nome === "Acesso a sistemas e pastas"), "o catálogo mostra o tipo renomeado");
    const filas = await lerNoServico(s, "/api/filas");
    assert.ok(filas.caminhos.some((c) => c.caminho.nome === "Suporte e campo"), "as filas mostram o caminho renomeado");
  } finally {
    await s.fechar();
  }

  // O programa de novo, do zero: o que foi salvo está no serviço e na tela.
  s = await entrarComo(TEREZA);
  try {
    for (const [secao, caminho, esperado, painel] of mudancas) {
      await abrirSecao(s, secao);
      if (painel) await clicar(s, `#view [data-act=abrir][data-id='${painel}']`);
      await esperarElemento(s, porCfg(caminho));
      assert.equal(await valor(s, porCfg(caminho)), esperado, `${caminho} depois de reabrir`);
    }
  } finally {
    await s.fechar();
  }
});
