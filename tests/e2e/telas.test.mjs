// As telas de trabalho na janela de verdade contra o serviço local: quem pede
// abre um pedido pelo formulário com a classificação aplicada; quem tria aceita
// e mescla pela triagem do Console da fila e troca o período do Painel; o gestor
// aprova e nega em Aprovações; aprovado, um pedido de aceite automático vai
// direto para a fila do time, e a linha dele no Console cabe na largura mínima
// da janela. Cada passo confere o estado no serviço e na tela.
// Capturas de cada tela nos dois temas ficam nos artefatos.
import { test } from "node:test";
import assert from "node:assert/strict";
import { esperar } from "./apoio/webdriver.mjs";
import {
  EMAIL, abrirSecao, clicar, confirmarDialogo, entrarComo, entrarPorCodigo, esperarElemento, existe, lerNoServico,
  noServico, pedirNoServico, porCfg, servicoDoArquivo,
} from "./apoio/jornada.mjs";

// O pedido que Lia abre no primeiro teste; a triagem de Rafael o encontra.
let novoNumero = null;
// Pelas palavras dos tipos, o modelo local escolhe "Erro no ERP" com folga.
const TITULO = "Erro no ERP ao lançar nota fiscal";

const { capturar } = servicoDoArquivo("telas");

const hash = (s) => s.executar("return location.hash");

test("quem pede abre um pedido pelo formulário com a classificação da IA", async () => {
  const s = await entrarComo(EMAIL.lia);
  try {
    await esperarElemento(s, "#view .inicio[data-face=portal]");
    // A tecla C fora de um campo abre o formulário por cima da tela.
    await s.executar("document.activeElement && document.activeElement.blur()");
    await s.teclar("c");
    await esperarElemento(s, "#novoDlg[open] #novoTitulo");
    assert.equal(await s.executar("return document.activeElement && document.activeElement.id"), "novoTitulo");
    const primeiro = await s.executar("return document.querySelector('#novoDlg [data-nv-tipo][aria-pressed=true]').getAttribute('data-nv-tipo')");
    assert.notEqual(primeiro, "erro-erp");

    // Digitado de verdade: a classificação corre depois da pausa e aplica o tipo.
    await s.digitar(await s.elemento("#novoTitulo"), TITULO);
    await esperar(
      () => s.executar("var b = document.querySelector('#novoDlg [data-nv-tipo][aria-pressed=true]'); return b && b.getAttribute('data-nv-tipo') === 'erro-erp';"),
      15000,
    ).catch(() => assert.fail("a classificação não trocou o tipo"));
    await esperarElemento(s, "#novoDlg .ia-cartao");
    assert.equal(await s.executar("return document.getElementById('novoTitulo').value"), TITULO);
    await capturar(s, "novo-pedido");

    await clicar(s, "#novoEnviar");
    await esperar(async () => /^#\/p\/PED-\d+$/.test(await hash(s)), 20000).catch(async () =>
      assert.fail(`não abriu a página do pedido novo (${await hash(s)}; ${await s.executar("var e = document.getElementById('novoErro'); return e ? e.textContent : ''")})`),
    );
    novoNumero = (await hash(s)).slice(4);
    const criado = await noServico(s, novoNumero);
    assert.equal(criado.tipo.slug, "erro-erp");
    assert.equal(criado.titulo, TITULO);
    assert.equal(await existe(s, "#novoDlg[open]"), false, "o formulário fecha");

    // Aparece já em Meus pedidos.
    await s.executar("location.hash = '#/meus'");
    await esperarElemento(s, `#view [data-lista=meus] [data-open='${novoNumero}']`);
  } finally {
    await s.fechar();
  }
});

test("quem tria trabalha a triagem do Console da fila e troca o período do Painel", async () => {
  const s = await entrarComo(EMAIL.rafael);
  try {
    await s.executar("location.hash = '#/fila'");
    await esperarElemento(s, "#view .fila-principal [data-open]");
    await capturar(s, "fila-unica");
    await s.executar("location.hash = '#/fila?aba=caminho'");
    await esperarElemento(s, "#view .fila-grupo");
    await capturar(s, "fila-por-caminho");
    await s.executar("location.hash = '#/fila?layout=board'");
    await esperarElemento(s, "#view .fila-quadro .fila-coluna");
    await capturar(s, "fila-quadro");

    // Um filtro escolhido pelo diálogo fica no endereço e sobrevive à recarga.
    await s.executar("location.hash = '#/fila'");
    await clicar(s, "#view [data-act=filtrar][data-id=caminho]");
    await esperarElemento(s, "dialog.dlg[open] [data-dlg-pick]");
    const caminho = await s.executar(
      "var ops = Array.from(document.querySelectorAll('dialog.dlg[open] [data-dlg-pick]')).map(function (b) { return b.getAttribute('data-dlg-pick'); }).filter(Boolean); return ops[0];",
    );
    assert.ok(caminho, "o filtro de caminho tem opções");
    await confirmarDialogo(s, { opcao: caminho });
    await esperar(async () => (await hash(s)).includes("caminho=" + caminho), 10000);
    const filtrados = await lerNoServico(s, "/api/pedidos?escopo=fila&ordem=score&pageSize=200&caminho=" + caminho);
    const linhas = () => s.executar("return document.querySelectorAll('#view .fila-principal [data-open]').length");
    await esperar(async () => (await linhas()) === filtrados.itens.length, 15000).catch(async () =>
      assert.fail(`a tela mostra ${await linhas()} pedidos, o serviço ${filtrados.itens.length}`),
    );
    await s.recarregar();
    await esperar(async () => (await existe(s, "#view [data-act=filtrar][data-id=caminho]")) && (await hash(s)).includes("caminho=" + caminho), 20000);
    await esperar(async () => (await linhas()) === filtrados.itens.length, 15000);

    // Triagem: o pedido novo de Lia já está lá.
    await s.executar("location.hash = '#/fila?aba=triagem'");
    await esperarElemento(s, "#view .fila-triagem [data-open]");
    if (novoNumero) await esperarElemento(s, `#view .fila-triagem [data-open='${novoNumero}']`);
    await esperarElemento(s, "#view [data-act=ia-mesclar][data-id='PED-1068']");
    await capturar(s, "fila-triagem");

    await clicar(s, "#view [data-act=aceitar][data-id='PED-1046']");
    await esperar(async () => (await noServico(s, "PED-1046")).status === "fila", 15000);
    await esperar(async () => !(await existe(s, "#view .fila-triagem [data-open='PED-1046']")), 15000).catch(() =>
      assert.fail("PED-1046 continua na triagem depois do aceite"),
    );

    const alvo = await s.executar("return document.querySelector(\"#view [data-act=ia-mesclar][data-id='PED-1068']\").getAttribute('data-alvo')");
    await clicar(s, "#view [data-act=ia-mesclar][data-id='PED-1068']");
    if (await esperar(() => existe(s, "dialog.dlg[open]"), 2000).catch(() => false)) await confirmarDialogo(s);
    const mesclado = await esperar(async () => {
      const p = await noServico(s, "PED-1068");
      return p.status !== "triagem" && p;
    }, 15000);
    assert.equal(mesclado.status, "encerrado");
    assert.match(JSON.stringify(mesclado), new RegExp(alvo));
    await esperar(async () => !(await existe(s, "#view .fila-triagem [data-open='PED-1068']")), 15000);

    // Painel: o período fica no endereço.
    await s.executar("location.hash = '#/painel'");
    await esperarElemento(s, "#view .kpis");
    await capturar(s, "painel-mes");
    await clicar(s, "[data-act=periodo][data-id=semana]");
    await esperar(async () => (await hash(s)).includes("periodo=semana"), 10000);
    await esperar(() => s.executar("return document.querySelector('#view .kpis').textContent.indexOf('Abertos na semana') >= 0"), 15000);
    assert.equal(await s.executar("return document.querySelector('[data-act=periodo][data-id=semana]').getAttribute('aria-pressed')"), "true");
    await capturar(s, "painel-semana");
    await clicar(s, "[data-act=periodo][data-id=mes]");
    await esperar(async () => !(await hash(s)).includes("periodo="), 10000);
  } finally {
    await s.fechar();
  }
});

test("o gestor aprova um pedido e nega outro em Aprovações", async () => {
  const s = await entrarComo(EMAIL.otavio);
  try {
    await s.executar("location.hash = '#/aprovacoes'");
    await esperarElemento(s, "#view [data-act=aprovar][data-id='PED-1055']");
    await esperarElemento(s, "#view [data-act=negar][data-id='PED-1056']");
    await capturar(s, "aprovacoes");
    const contador = () => s.executar("var b = document.querySelector('#nav [data-go=aprovacoes] .nav-badge'); return b ? Number(b.textContent) : 0");
    const antes = (await lerNoServico(s, "/api/pedidos?escopo=aprovacoes&pageSize=200")).total;
    await esperar(async () => (await contador()) === antes, 15000);

    await clicar(s, "#view [data-act=aprovar][data-id='PED-1055']");
    const aprovado = await esperar(async () => {
      const p = await noServico(s, "PED-1055");
      return p.status !== "aprovacao" && p;
    }, 15000);
    assert.equal(aprovado.status, "triagem");
    await esperar(async () => !(await existe(s, "#view [data-act=aprovar][data-id='PED-1055']")), 15000);

    await clicar(s, "#view [data-act=negar][data-id='PED-1056']");
    await confirmarDialogo(s, { texto: "Sem verba neste trimestre." });
    await esperar(async () => (await noServico(s, "PED-1056")).status === "cancelado", 15000);
    await esperar(async () => !(await existe(s, "#view [data-act=negar][data-id='PED-1056']")), 15000);
    await esperar(async () => (await contador()) === antes - 2, 15000).catch(async () =>
      assert.fail(`o contador do menu mostra ${await contador()}, esperado ${antes - 2}`),
    );
  } finally {
    await s.fechar();
  }
});

// O pedido de aceite automático que o gestor aprova; o Console estreito o procura.
let aprovadoNumero = null;
const TEREZA = "tereza.lima@empresa.example";
const MARCOS = "marcos.souza@empresa.example";
const LABELS = ["hardware", "compras", "diretoria"];

test("aprovado, o pedido de um tipo com aceite automático pula a triagem e chega à fila do time", async () => {
  // A administradora liga o aceite automático do tipo pela tela; uma regra dá três labels ao pedido.
  let s = await entrarComo(TEREZA);
  try {
    const cfg = await lerNoServico(s, "/api/admin/config");
    const tipo = cfg.tipos.find((t) => t.slug === "equipamento");
    assert.ok(tipo && tipo.exigeAprovacao && !tipo.aceiteAutomatico, "equipamento pede aprovação e ainda não tem aceite automático");
    await abrirSecao(s, "catalogo");
    await clicar(s, `#view [data-act=abrir][data-id='tipo:${tipo.id}']`);
    await clicar(s, porCfg(`tipo.${tipo.id}.aceiteAutomatico`));
    await esperar(async () => (await lerNoServico(s, "/api/admin/config")).tipos.find((t) => t.id === tipo.id).aceiteAutomatico === true, 15000).catch(
      () => assert.fail("o aceite automático do tipo não foi salvo"),
    );

    const suporte = cfg.caminhos.find((c) => c.slug === "suporte");
    const regra = await pedirNoServico(s, "POST", "/api/admin/regras", {
      quando: { "==": [{ var: "tipo" }, "equipamento"] },
      caminhoId: suporte.id,
    });
    assert.ok(regra.ok, `a regra foi criada: ${regra.message}`);
    const comLabels = await pedirNoServico(s, "PATCH", "/api/admin/regras/" + regra.ok.id, { labels: LABELS });
    assert.ok(comLabels.ok, `a regra ganhou as labels: ${comLabels.message}`);
  } finally {
    await s.fechar();
  }

  // Marcos, de Operações, abre pelo formulário: o pedido espera o gestor do setor.
  s = await entrarPorCodigo(MARCOS);
  try {
    await s.executar("document.activeElement && document.activeElement.blur()");
    await s.teclar("c");
    await esperarElemento(s, "#novoDlg[open] #novoTitulo");
    await s.digitar(await s.elemento("#novoTitulo"), "Notebook para a conferência de cargas");
    await clicar(s, "#novoDlg [data-nv-tipo=equipamento]");
    await esperar(() => s.executar("var b = document.querySelector('#novoDlg [data-nv-tipo=equipamento]'); return b && b.getAttribute('aria-pressed') === 'true';"), 10000);
    await esperarElemento(s, "#novoDlg [data-nv-campo=justificativa]");
    await s.digitar(await s.elemento("#novoDlg [data-nv-campo=justificativa]"), "O da doca 3 não liga mais.");
    await clicar(s, "#novoEnviar");
    await esperar(async () => /^#\/p\/PED-\d+$/.test(await hash(s)), 20000).catch(async () =>
      assert.fail(`não abriu a página do pedido novo (${await hash(s)}; ${await s.executar("var e = document.getElementById('novoErro'); return e ? e.textContent : ''")})`),
    );
    aprovadoNumero = (await hash(s)).slice(4);
    const aberto = await noServico(s, aprovadoNumero);
    assert.equal(aberto.tipo.slug, "equipamento");
    assert.equal(aberto.status, "aprovacao");
  } finally {
    await s.fechar();
  }

  s = await entrarComo(EMAIL.otavio);
  try {
    await s.executar("location.hash = '#/aprovacoes'");
    await clicar(s, `#view [data-act=aprovar][data-id='${aprovadoNumero}']`);
    const aprovado = await esperar(async () => {
      const p = await noServico(s, aprovadoNumero);
      return p.status !== "aprovacao" && p;
    }, 15000);
    assert.equal(aprovado.status, "fila", "aprovado, entra direto na fila");
    assert.equal(aprovado.caminho.slug, "suporte");
    await esperar(async () => !(await existe(s, `#view [data-act=aprovar][data-id='${aprovadoNumero}']`)), 15000);
  } finally {
    await s.fechar();
  }

  // Quem atende o vê na fila como "Na fila", e a triagem não o tem.
  s = await entrarComo(EMAIL.bruna);
  try {
    await s.executar("location.hash = '#/fila'");
    const linha = `#view .fila-linha[data-row='${aprovadoNumero}']`;
    await esperarElemento(s, linha);
    const estado = await s.executar("return document.querySelector(arguments[0] + ' .status-dot').getAttribute('aria-label')", linha);
    assert.match(estado, /^Na fila\b/);
    await s.executar("location.hash = '#/fila?aba=triagem'");
    await esperar(() => s.executar("var p = document.querySelector('#view .pagina.fila'); return !!p && p.getAttribute('data-fila-aba') === 'triagem';"), 20000);
    await esperarElemento(s, "#view .fila-triagem [data-open]");
    assert.equal(await existe(s, `#view .fila-triagem [data-numero='${aprovadoNumero}']`), false, `${aprovadoNumero} não está na triagem`);
  } finally {
    await s.fechar();
  }
});

test("na largura mínima da janela cada linha do Console mostra caminho e idade, e o +n das labels tem foco e nome", async () => {
  assert.ok(aprovadoNumero, "o teste anterior abriu o pedido com três labels");
  const s = await entrarComo(EMAIL.rafael);
  try {
    await s.redimensionar(960, 640);
    await esperar(async () => (await s.executar("return window.innerWidth")) <= 960, 10000).catch(async () =>
      assert.fail(`a janela não ficou estreita: ${await s.executar("return window.innerWidth + 'x' + window.innerHeight")}`),
    );
    await s.executar("location.hash = '#/fila'");
    const linha = `#view .fila-linha[data-row='${aprovadoNumero}']`;
    await esperarElemento(s, linha);

    // Cada linha, trazida à vista: caminho e idade com texto, desenhados e dentro da linha e da janela.
    const problemas = await s.executar(
      "var ruins = [], largura = window.innerWidth;" +
        "document.querySelectorAll('#view .fila-linha').forEach(function (l) {" +
        "  l.scrollIntoView({ block: 'center' });" +
        "  var r = l.getBoundingClientRect();" +
        "  ['.fila-rota', '.pl-idade'].forEach(function (sel) {" +
        "    var e = l.querySelector(sel), b = e && e.getBoundingClientRect();" +
        "    if (!e || !e.textContent.trim() || getComputedStyle(e).display === 'none' || getComputedStyle(e).visibility === 'hidden' ||" +
        "        b.width < 8 || b.height < 8 || b.left < r.left - 1 || b.right > r.right + 1 || b.right > largura + 1 || b.bottom > r.bottom + 1)" +
        "      ruins.push(l.getAttribute('data-row') + ' ' + sel + ' ' + (b ? Math.round(b.left) + '..' + Math.round(b.right) + ' de ' + Math.round(r.left) + '..' + Math.round(r.right) : 'ausente'));" +
        "  });" +
        "});" +
        "return { linhas: document.querySelectorAll('#view .fila-linha').length, ruins: ruins };",
    );
    assert.ok(problemas.linhas > 1, "o Console tem linhas");
    assert.deepEqual(problemas.ruins, [], "caminho ou idade somem na largura mínima");

    // Do botão da linha, Tab leva ao +n, que diz quais labels ficaram de fora.
    const p = await noServico(s, aprovadoNumero);
    assert.deepEqual(p.labels, LABELS);
    await s.executar("var b = document.querySelector(arguments[0] + ' [data-open]'); b.scrollIntoView({ block: 'center' }); b.focus();", linha);
    await s.teclar("\uE004");
    const foco = await s.executar(
      "var a = document.activeElement; return { mais: a.classList.contains('fila-mais'), linha: a.closest('.fila-linha') && a.closest('.fila-linha').getAttribute('data-row'), nome: a.getAttribute('aria-label'), texto: a.textContent.trim() };",
    );
    assert.deepEqual(foco, { mais: true, linha: aprovadoNumero, nome: `Mais 1 label: ${p.labels.slice(2).join(", ")}`, texto: "+1" });
    const vistas = await s.executar("return Array.from(document.querySelectorAll(arguments[0] + ' .fila-labels .label:not(.fila-mais)')).map(function (e) { return e.textContent.trim(); })", linha);
    assert.deepEqual(vistas, p.labels.slice(0, 2));
    await capturar(s, "fila-estreita");
  } finally {
    await s.fechar();
  }
});
