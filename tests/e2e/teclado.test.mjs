// A triagem pelo teclado na janela de verdade: quem tria percorre a Triagem só
// com teclas e o serviço confere cada comando; o "comigo" de quem atende bate com
// o serviço; e quem entra depois de outra pessoa começa no Início.
import { test } from "node:test";
import assert from "node:assert/strict";
import { esperar } from "./apoio/webdriver.mjs";
import { EMAIL, entrarComo, entrarNaTela, lerNoServico, naAplicacao, naEntrada, noServico, servicoDoArquivo } from "./apoio/jornada.mjs";

const { capturar } = servicoDoArquivo("teclado");
const HELENA = "helena.castro@empresa.example";

// O item atual da lista e se ele tem o foco de verdade.
const atual = (s) =>
  s.executar(
    "var i = document.querySelector('#view [data-item][data-atual=\"true\"]');" +
      "return i ? { numero: i.getAttribute('data-item'), foco: i.contains(document.activeElement), ativo: document.activeElement && document.activeElement.id } : null;",
  );
const dialogoAberto = (s) => s.executar("return !!document.querySelector('dialog.dlg[open]')");

async function esperarAtualCom(s, cond, oQue) {
  return esperar(async () => {
    const a = await atual(s);
    return a && a.foco && cond(a) && a;
  }, 20000).catch(async () => assert.fail(`${oQue}: o item atual é ${JSON.stringify(await atual(s))}`));
}

// Na lista aberta de um diálogo, desce uma opção a partir da atual e escolhe com Enter.
async function escolherOutraOpcao(s) {
  await esperar(() => dialogoAberto(s), 10000);
  await esperar(() => s.executar("var a = document.activeElement; return !!a && !!a.closest('dialog.dlg[open] [role=listbox]');"), 10000)
    .catch(async () => assert.fail(`o foco não foi para a lista do diálogo: ${await s.executar("return document.activeElement && document.activeElement.outerHTML.slice(0, 200)")}`));
  const antes = await s.executar("return document.activeElement.getAttribute('data-dlg-pick')");
  await s.teclar("\uE015"); // seta para baixo
  const escolhida = await s.executar("return document.activeElement.getAttribute('data-dlg-pick')");
  assert.notEqual(escolhida, antes, "a seta anda na lista");
  await s.teclar("\uE007"); // Enter
  await esperar(async () => !(await dialogoAberto(s)), 15000);
  return escolhida;
}

test("quem tria percorre a Triagem só com o teclado e o serviço mostra cada comando", async () => {
  const s = await entrarComo(EMAIL.rafael);
  try {
    await s.executar("location.hash = '#/fila?aba=triagem'");
    await esperar(() => s.executar("return document.querySelectorAll('#view .fila-triagem [data-item]').length >= 3"), 20000);
    // A troca de aba leva o foco ao primeiro item; `j` a partir de fora da lista também.
    let a = await esperar(async () => (await atual(s))?.foco && (await atual(s)), 5000).catch(async () => {
      await s.teclar("j");
      return esperarAtualCom(s, () => true, "depois do j");
    });
    const primeiro = a.numero;
    // O item atual se vê na janela de verdade, não só no foco.
    const marca = await s.executar(
      "var estilo = function (i) { var c = getComputedStyle(i); return c.boxShadow + ' ' + c.borderColor; };" +
        "return { atual: estilo(document.querySelector('#view [data-item][data-atual=\"true\"]'))," +
        " outro: estilo(document.querySelector('#view [data-item]:not([data-atual=\"true\"])')) };",
    );
    assert.notEqual(marca.atual, marca.outro, "o item atual tem outra borda ou sombra");
    await capturar(s, "triagem-item-atual");

    // a: aceita sem diálogo; o foco vai para o próximo item, não para a página.
    assert.equal((await noServico(s, primeiro)).status, "triagem");
    await s.teclar("a");
    await esperar(async () => (await noServico(s, primeiro)).status === "fila", 15000)
      .catch(async () => assert.fail(`${primeiro} ficou em ${(await noServico(s, primeiro)).status}`));
    a = await esperarAtualCom(s, (x) => x.numero !== primeiro, "depois de aceitar");
    const segundo = a.numero;

    // r: o diálogo de redirecionar, a seta e o Enter escolhem outro caminho.
    const caminhoAntes = (await noServico(s, segundo)).caminho.slug;
    await s.teclar("r");
    const destino = await escolherOutraOpcao(s);
    const redirecionado = await esperar(async () => {
      const p = await noServico(s, segundo);
      return p.caminho.slug !== caminhoAntes && p;
    }, 15000);
    assert.equal(redirecionado.caminho.slug, destino);
    a = await esperarAtualCom(s, (x) => x.numero !== segundo, "depois de redirecionar");
    const terceiro = a.numero;

    // j anda para o próximo; k volta; p muda a prioridade do atual.
    await s.teclar("j");
    const quarto = (await esperarAtualCom(s, (x) => x.numero !== terceiro, "depois do j")).numero;
    await s.teclar("k");
    await esperarAtualCom(s, (x) => x.numero === terceiro, "depois do k");
    const nivelAntes = (await noServico(s, terceiro)).nivel;
    await s.teclar("p");
    const nivel = await escolherOutraOpcao(s);
    await esperar(async () => (await noServico(s, terceiro)).nivel === nivel, 15000)
      .catch(async () => assert.fail(`${terceiro} ficou em ${(await noServico(s, terceiro)).nivel}, não ${nivel} (era ${nivelAntes})`));
    a = await esperarAtualCom(s, (x) => x.numero !== terceiro, "depois da prioridade");
    assert.equal(a.numero, quarto, "o foco segue para o próximo da lista");

    // Enter abre o item atual e Esc volta à lista com o foco nele.
    await s.teclar("\uE007");
    await esperar(() => s.executar("return !!document.querySelector('#view .ped[data-pedido=\"' + arguments[0] + '\"] .ped-status-rotulo')", quarto), 20000);
    await capturar(s, "pedido-pelo-teclado");
    await s.teclar("\uE00C");
    await esperarAtualCom(s, (x) => x.numero === quarto, "de volta da página do pedido");
  } finally {
    await s.fechar();
  }
});

test("o comigo de quem atende bate com o serviço, do Início ao Console", async () => {
  const s = await entrarComo(EMAIL.bruna);
  try {
    const doServico = await lerNoServico(s, "/api/pedidos?escopo=fila&ordem=score&pageSize=200&responsavel=eu");
    assert.ok(doServico.total > 0, "a semente deixa pedidos com a Bruna");
    const link = "#view .inicio [data-go='fila'][data-responsavel='eu'], #view .inicio a[href*='responsavel=eu']";
    await esperar(() => s.executar("return !!document.querySelector(arguments[0])", link), 20000)
      .catch(async () => assert.fail(`o Início não tem o link do comigo: ${await s.executar("return document.querySelector('#view').innerHTML.slice(0, 400)")}`));
    const texto = await s.executar("return document.querySelector(arguments[0]).textContent.replace(/\\s+/g, ' ').trim()", link);
    assert.match(texto, new RegExp(`\\b${doServico.total} comigo\\b`));
    await s.clicar(await s.elemento(link));
    await esperar(() => s.executar("return location.hash.indexOf('responsavel=eu') >= 0 && document.querySelectorAll('#view [data-item]').length > 0"), 20000);
    const naTela = await s.executar("return Array.from(document.querySelectorAll('#view [data-item]')).map(function (i) { return i.getAttribute('data-item'); })");
    assert.deepEqual([...naTela].sort(), doServico.itens.map((p) => p.numero).sort());
    await capturar(s, "console-comigo");
  } finally {
    await s.fechar();
  }
});

async function sair(s) {
  await s.clicar(await s.elemento("#avatarBtn"));
  await esperar(() => s.executar("return !!document.querySelector('[data-sair]')"));
  await s.clicar(await s.elemento("[data-sair]"));
  await esperar(() => naEntrada(s), 20000);
}
async function entrarPelaEntrada(s, email) {
  await esperar(async () => {
    if (!(await naEntrada(s))) return false;
    await s.clicar(await s.elemento(`[data-act=login-dev][data-email='${email}']`));
    return true;
  }, 20000);
  await esperar(() => naAplicacao(s), 20000);
}

test("quem entra depois de outra pessoa começa no Início; a mesma pessoa volta aonde estava", async () => {
  const s = await entrarComo(EMAIL.lia);
  try {
    await s.executar("location.hash = '#/p/1029'");
    await esperar(() => s.executar("return !!document.querySelector('#view .ped[data-pedido=\"PED-1029\"] .ped-status-rotulo')"), 20000);

    await sair(s);
    await entrarPelaEntrada(s, EMAIL.lia);
    await esperar(() => s.executar("return !!document.querySelector('#view .ped[data-pedido=\"PED-1029\"]')"), 20000)
      .catch(async () => assert.fail(`a Lia voltou para ${await s.executar("return location.hash")}`));

    // A Helena não está no "Entrar como": entra pelo código, como numa máquina dividida.
    await sair(s);
    await esperar(() => s.executar("return !!document.getElementById('loginEmail')"), 20000);
    await entrarNaTela(s, HELENA);
    await esperar(() => s.executar("return !!document.querySelector('#view .inicio')"), 20000)
      .catch(async () => assert.fail(`a Helena entrou em ${await s.executar("return location.hash")}`));
    assert.ok(["#/inicio", ""].includes(await s.executar("return location.hash")));
    assert.equal(await s.executar("return document.body.textContent.indexOf('PED-1029 ·') >= 0 && !!document.querySelector('#view .ped')"), false);
  } finally {
    await s.fechar();
  }
});
