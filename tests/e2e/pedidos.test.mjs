// Um dia de trabalho na janela de verdade contra o serviço local, um papel por
// vez e sempre pela interface: quem pede responde uma pergunta, quem tria aceita
// e redireciona, quem atende assume e resolve, e quem pediu confirma. Cada passo
// confere o estado no serviço e na tela depois da recarga. Capturas de cada tela
// nos dois temas ficam nos artefatos.
import { test } from "node:test";
import assert from "node:assert/strict";
import { esperar } from "./apoio/webdriver.mjs";
import { EMAIL, confirmarDialogo, entrarComo, noServico, servicoDoArquivo } from "./apoio/jornada.mjs";

const { capturar } = servicoDoArquivo("pedidos");

// A página do pedido já desenhada com os dados do serviço (sem esqueleto).
const paginaDo = (s, numero) =>
  esperar(
    () =>
      s.executar(
        "var p = document.querySelector('#view .ped[data-pedido=\"' + arguments[0] + '\"]');" +
          "return !!p && !!p.querySelector('.ped-status-rotulo');",
        numero,
      ),
    20000,
  );
const rotuloNaTela = (s) =>
  s.executar("var r = document.querySelector('.ped-status-rotulo'); return r ? r.textContent.trim() : null");
const historicoNaTela = (s) =>
  s.executar("return Array.from(document.querySelectorAll('.historico .hist')).map(function (li) { return li.textContent.replace(/\\s+/g, ' ').trim(); })");

async function abrirPedido(s, numero) {
  await s.executar("location.hash = arguments[0]", "#/p/" + numero);
  await paginaDo(s, numero);
}

async function clicarAcao(s, acao, numero) {
  await s.clicar(await s.elemento(`.pagina.ped [data-act='${acao}'][data-id='${numero}']`));
}

// Espera a recarga do padrão de escrita trazer o novo estado à tela.
async function esperarStatus(s, numero, status) {
  const p = await esperar(async () => {
    const atual = await noServico(s, numero);
    return atual.status === status && atual;
  }, 15000).catch(async () => assert.fail(`${numero} não chegou a ${status}: ${(await noServico(s, numero)).status}`));
  await esperar(async () => (await rotuloNaTela(s)) === p.statusRotulo, 15000).catch(async () =>
    assert.fail(`a tela de ${numero} mostra "${await rotuloNaTela(s)}", o serviço diz "${p.statusRotulo}"`),
  );
  return p;
}

test("quem pede vê o portal, abre o pedido que espera por ela e responde", async () => {
  const s = await entrarComo(EMAIL.lia);
  try {
    await esperar(() => s.executar("return !!document.querySelector('#view .inicio[data-face=portal]')"), 20000);
    await capturar(s, "inicio-portal");
    await s.executar("location.hash = '#/meus'");
    await esperar(() => s.executar("return !!document.querySelector('#view [data-lista=meus] .lista-grupo .pedido-linha [data-open]')"), 20000);
    await capturar(s, "meus-pedidos");

    const antes = await noServico(s, "PED-1029");
    assert.equal(antes.status, "aguardando");
    // Abre pela linha, como uma pessoa faria.
    await s.clicar(await s.elemento("#view [data-lista=meus] [data-open='PED-1029']"));
    await paginaDo(s, "PED-1029");
    assert.equal(await rotuloNaTela(s), antes.statusRotulo);
    await capturar(s, "pedido-solicitante");

    const resposta = "O erro aparece só no Wi-Fi do 3º andar <b>desde segunda</b>.";
    await s.executar(
      "var t = document.querySelector('.pagina.ped [data-input=rascunho]'); t.focus(); t.value = arguments[0]; t.dispatchEvent(new Event('input', { bubbles: true }));",
      resposta,
    );
    await clicarAcao(s, "msg", "PED-1029");
    const depois = await esperar(async () => {
      const p = await noServico(s, "PED-1029");
      return p.status !== "aguardando" && p;
    }, 15000);
    assert.ok(["fila", "atendimento"].includes(depois.status), `voltou para ${depois.status}`);
    await esperar(async () => (await rotuloNaTela(s)) === depois.statusRotulo, 15000);
    // A mensagem aparece como texto, sem virar marcação.
    const ultima = await s.executar(
      "var ms = document.querySelectorAll('.pagina.ped .conversa .msg .msg-texto');" +
        "return { texto: Array.from(ms).map(function (m) { return m.textContent; }).join('\\n'), negrito: !!document.querySelector('.pagina.ped .conversa .msg-texto b') };",
    );
    assert.ok(ultima.texto.includes(resposta), "a resposta aparece na conversa");
    assert.equal(ultima.negrito, false, "o texto da pessoa não vira HTML");
    assert.equal(await s.executar("var t = document.querySelector('.pagina.ped [data-input=rascunho]'); return t ? t.value : ''"), "");
  } finally {
    await s.fechar();
  }
});

test("quem tria redireciona e aceita pela página do pedido", async () => {
  const s = await entrarComo(EMAIL.rafael);
  try {
    await esperar(() => s.executar("return !!document.querySelector('#view .inicio[data-face=console] [data-grafico=status] svg')"), 20000);
    await capturar(s, "inicio-console");

    await abrirPedido(s, "PED-1046");
    const antes = await noServico(s, "PED-1046");
    assert.equal(antes.status, "triagem");
    assert.equal(await s.executar("return document.querySelector('.pagina.ped').getAttribute('data-visao')"), "equipe");
    await capturar(s, "pedido-triagem");

    // Redireciona para outro caminho: o primeiro da lista que não é o atual.
    await clicarAcao(s, "redirecionar", "PED-1046");
    await esperar(() => s.executar("return !!document.querySelector('dialog.dlg[open] [data-dlg-pick]')"), 10000);
    const destino = await s.executar(
      "var op = Array.from(document.querySelectorAll('dialog.dlg[open] [data-dlg-pick]')).find(function (b) { return b.getAttribute('aria-selected') !== 'true'; });" +
        "return op ? op.getAttribute('data-dlg-pick') : null;",
    );
    assert.ok(destino, "há outro caminho para onde redirecionar");
    await confirmarDialogo(s, { opcao: destino });
    const redirecionado = await esperar(async () => {
      const p = await noServico(s, "PED-1046");
      return p.caminho && p.caminho.slug === destino && p;
    }, 15000);
    await esperar(() => s.executar("return document.querySelector('.pagina.ped').textContent.indexOf(arguments[0]) >= 0", redirecionado.caminho.nome), 15000);

    await clicarAcao(s, "aceitar", "PED-1046");
    const aceito = await esperarStatus(s, "PED-1046", "fila");
    assert.ok(!aceito.acoes.includes("aceitar"), "aceitar some depois do aceite");
    assert.equal(await s.executar("return !!document.querySelector(\".pagina.ped [data-act='aceitar']\")"), false);
    const hist = await historicoNaTela(s);
    assert.ok(hist.length > 0, "o histórico aparece na tela");
  } finally {
    await s.fechar();
  }
});

test("quem atende assume e resolve; quem pediu confirma", async () => {
  let s = await entrarComo(EMAIL.bruna);
  try {
    await abrirPedido(s, "PED-1042");
    await clicarAcao(s, "assumir", "PED-1042");
    const assumido = await esperarStatus(s, "PED-1042", "atendimento");
    assert.match(JSON.stringify(assumido.responsavel || {}), /Bruna/);
    await capturar(s, "pedido-atendimento");

    await clicarAcao(s, "resolver", "PED-1042");
    await confirmarDialogo(s, { texto: "Troquei o cabo de rede do box 2." });
    await esperarStatus(s, "PED-1042", "resolvido");
  } finally {
    await s.fechar();
  }

  s = await entrarComo(EMAIL.lia);
  try {
    await abrirPedido(s, "PED-1042");
    await capturar(s, "pedido-confirmar");
    await clicarAcao(s, "confirmar", "PED-1042");
    await esperarStatus(s, "PED-1042", "encerrado");
    assert.equal(await s.executar("return !!document.querySelector(\".pagina.ped [data-act='confirmar']\")"), false);
  } finally {
    await s.fechar();
  }
});
