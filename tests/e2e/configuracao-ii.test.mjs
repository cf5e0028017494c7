// Prazos, Modelo de decisão, Vandro, Notificações e Papéis na janela de verdade
// contra o serviço local: um campo de cada seção (e o workspace do Vandro)
// continua mudado depois de reabrir o programa; a chave do Vandro é guardada e
// testada sem voltar à tela; quem é desativada em Papéis não entra mais.
import { test } from "node:test";
import assert from "node:assert/strict";
import { esperar } from "./apoio/webdriver.mjs";
import { EMAIL, abrirNaEntrada, abrirSecao, clicar, confirmarDialogo, entrarComo, esperarElemento, existe, lerNoServico, porCfg, servicoDoArquivo } from "./apoio/jornada.mjs";

const TEREZA = "tereza.lima@empresa.example";
const CHAVE_VANDRO = "ws01.E2eXx8Cc7Vv6Bb5Nn4-e2e9";
const WORKSPACE_VANDRO = "ws-operacoes-e2e";

const { capturar } = servicoDoArquivo("configuracao");

const textoDe = (s, seletor) =>
  s.executar("var e = document.querySelector(arguments[0]); return e ? e.textContent : ''", seletor);
const esperarToast = (s, padrao, ms = 15000) =>
  esperar(async () => padrao.test(await textoDe(s, "#toastRegion")), ms).catch(async () =>
    assert.fail(`toast ${padrao} não apareceu; havia: ${await textoDe(s, "#toastRegion")}`),
  );

// O valor que a tela mostra para o caminho: seleção e campo pelo value, switch pelo aria-checked,
// segmentado pela opção marcada.
const mostrado = (s, caminho) =>
  s.executar(
    "var e = document.querySelector(arguments[0]); if (!e) return null;" +
      "if (e.getAttribute('role') === 'switch') return e.getAttribute('aria-checked');" +
      "if (e.classList.contains('cfg-seg-op')) { var m = document.querySelector(arguments[0].replace(/\\]$/, '') + \"][aria-checked='true']\"); return m ? m.getAttribute('data-v') : null; }" +
      "return e.value;",
    `#view [data-cfg='${caminho}']`,
  );

async function escolher(s, caminho, valor) {
  await esperarElemento(s, porCfg(caminho));
  await s.executar(
    "var e = document.querySelector(arguments[0]); e.value = arguments[1];" +
      "e.dispatchEvent(new Event(e.type === 'range' ? 'input' : 'change', { bubbles: true }));",
    porCfg(caminho),
    valor,
  );
}

const salvo = (s, caminho) =>
  esperar(() => s.executar("var m = document.getElementById('cfgSaved'); return !!m && /Salvo/.test(m.textContent);"), 15000).catch(() =>
    assert.fail(`"Salvo" não apareceu depois de mudar ${caminho}`),
  );

test("a administradora muda um campo de cada seção de prazos, integração e papéis e tudo continua lá depois de reabrir", async () => {
  const mudancas = [];
  let s = await entrarComo(TEREZA);
  let bruna;
  try {
    await esperarElemento(s, "#nav [data-go=config]");

    await abrirSecao(s, "sla");
    await clicar(s, porCfg("cfg.sla.pausa.aguardando"));
    await salvo(s, "cfg.sla.pausa.aguardando");
    mudancas.push(["sla", "cfg.sla.pausa.aguardando", "false", (c) => c.config.sla.pausa.aguardando === false]);
    await capturar(s, "config-sla");

    await abrirSecao(s, "prioridade");
    await escolher(s, "cfg.prioridade.matriz.pessoa.esperar", "P3");
    await salvo(s, "matriz");
    mudancas.push(["prioridade", "cfg.prioridade.matriz.pessoa.esperar", "P3", (c) => c.config.prioridade.matriz.pessoa.esperar === "P3"]);
    await capturar(s, "config-prioridade");

    await abrirSecao(s, "score");
    await escolher(s, "cfg.score.pesoPrazo", "1.5");
    await salvo(s, "cfg.score.pesoPrazo");
    mudancas.push(["score", "cfg.score.pesoPrazo", "1.5", (c) => c.config.score.pesoPrazo === 1.5]);
    await capturar(s, "config-score");

    await abrirSecao(s, "ia");
    await clicar(s, "#view [data-cfg='cfg.ia.calibracao'][data-v='mensal']");
    await salvo(s, "cfg.ia.calibracao");
    mudancas.push(["ia", "cfg.ia.calibracao", "mensal", (c) => c.config.ia.calibracao === "mensal"]);
    await capturar(s, "config-ia");

    await abrirSecao(s, "vandro");
    await escolher(s, "cfg.vandro.reconciliacaoMin", "30");
    await salvo(s, "cfg.vandro.reconciliacaoMin");
    mudancas.push(["vandro", "cfg.vandro.reconciliacaoMin", "30", (c) => c.config.vandro.reconciliacaoMin === 30]);
    // O workspace salva ao sair do campo: digitado de verdade e deixado com Tab.
    const workspace = porCfg("espaco.vandroWorkspaceId");
    await esperarElemento(s, workspace);
    await s.executar("var e = document.querySelector(arguments[0]); e.focus(); e.select();", workspace);
    await s.digitar(await s.elemento(workspace), WORKSPACE_VANDRO);
    await s.teclar("\uE004");
    // "Salvo" ainda pode ser do campo anterior: quem diz é o serviço.
    await esperar(async () => (await lerNoServico(s, "/api/admin/config")).espaco.vandroWorkspaceId === WORKSPACE_VANDRO, 15000).catch(() =>
      assert.fail("o workspace do Vandro não foi salvo ao sair do campo"),
    );
    mudancas.push(["vandro", "espaco.vandroWorkspaceId", WORKSPACE_VANDRO, (c) => c.espaco.vandroWorkspaceId === WORKSPACE_VANDRO]);

    await abrirSecao(s, "notificacoes");
    await clicar(s, porCfg("cfg.notificacoes.canais.teams"));
    await salvo(s, "cfg.notificacoes.canais.teams");
    mudancas.push(["notificacoes", "cfg.notificacoes.canais.teams", "true", (c) => c.config.notificacoes.canais.teams === true]);
    await capturar(s, "config-notificacoes");

    await abrirSecao(s, "papeis");
    const cfg = await lerNoServico(s, "/api/admin/config");
    bruna = cfg.pessoas.find((p) => p.email === EMAIL.bruna);
    assert.ok(bruna, "Bruna está entre as pessoas do espaço");
    const novoPapel = bruna.papel === "triador" ? "atendente" : "triador";
    await escolher(s, `pessoa.${bruna.id}.papel`, novoPapel);
    await salvo(s, "papel da Bruna");
    mudancas.push(["papeis", `pessoa.${bruna.id}.papel`, novoPapel, (c) => c.pessoas.find((p) => p.id === bruna.id).papel === novoPapel]);
    await capturar(s, "config-papeis");

    const agora = await lerNoServico(s, "/api/admin/config");
    for (const [secao, caminho, , noServico] of mudancas) assert.ok(noServico(agora), `${secao}: ${caminho} está no serviço`);
  } finally {
    await s.fechar();
  }

  s = await entrarComo(TEREZA);
  try {
    for (const [secao, caminho, esperado] of mudancas) {
      await abrirSecao(s, secao);
      const seletor = caminho === "cfg.ia.calibracao" ? "#view [data-cfg='cfg.ia.calibracao']" : porCfg(caminho);
      await esperarElemento(s, seletor);
      assert.equal(await mostrado(s, caminho), esperado, `${caminho} depois de reabrir`);
    }
  } finally {
    await s.fechar();
  }
});

test("a chave do Vandro é guardada só como dica e o teste de conexão responde pela tela", async () => {
  const s = await entrarComo(TEREZA);
  try {
    await abrirSecao(s, "vandro");
    await clicar(s, "#view [data-act=abrir-form][data-id=vandro-chave]");
    await esperarElemento(s, "#cfgVandroChave");
    await s.digitar(await s.elemento("#cfgVandroChave"), "  " + CHAVE_VANDRO + " ");
    await s.clicar(await s.elemento("#view form[data-submit=vandro-chave] button[type=submit]"));
    await esperarToast(s, /Chave do Vandro trocada · vence em/);
    await esperar(async () => !(await existe(s, "#cfgVandroChave")), 10000);
    const html = await s.executar("return document.documentElement.outerHTML");
    assert.ok(!html.includes(CHAVE_VANDRO.slice(5, 20)), "nada da chave fica no DOM");
    const status = await lerNoServico(s, "/api/admin/vandro/status");
    assert.equal(status.chave.configurada, true);
    assert.equal(status.chave.dica, "…e2e9");

    await clicar(s, "#view [data-act=vandro-testar]");
    await esperarToast(s, /Conexão ok · \d+ times · \d+ ms/);
    // Com a chave, a integração sai da pausa: a tela mostra a reconciliação que o worker fez.
    await esperar(async () => (await lerNoServico(s, "/api/admin/vandro/status")).reconciliacao.ultimaEm, 15000);
    await clicar(s, "#view [data-act=vandro-reconciliar]");
    await esperarToast(s, /Reconciliação pedida/);
    await capturar(s, "config-vandro");
  } finally {
    await s.fechar();
  }
});

test("Bruna desativada em Papéis não entra mais", async () => {
  let s = await entrarComo(TEREZA);
  try {
    await abrirSecao(s, "papeis");
    const cfg = await lerNoServico(s, "/api/admin/config");
    const bruna = cfg.pessoas.find((p) => p.email === EMAIL.bruna);
    await clicar(s, `#view [data-act=pessoa-desativar][data-id='${bruna.id}']`);
    await confirmarDialogo(s);
    await esperarToast(s, /desativada/);
    await esperarElemento(s, `#view [data-act=pessoa-reativar][data-id='${bruna.id}']`);
  } finally {
    await s.fechar();
  }

  s = await abrirNaEntrada();
  try {
    const botao = `[data-act=login-dev][data-email='${EMAIL.bruna}']`;
    await esperarElemento(s, botao);
    await clicar(s, botao);
    await esperar(async () => /Este acesso foi desativado/.test(await textoDe(s, "#login")), 15000).catch(async () =>
      assert.fail(`a entrada não foi recusada; a tela mostra: ${await textoDe(s, "#login")}`),
    );
    assert.equal(await s.executar("return document.getElementById('app').inert"), true, "continua na entrada");
  } finally {
    await s.fechar();
  }
});
