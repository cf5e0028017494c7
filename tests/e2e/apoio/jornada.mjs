// Passos comuns das jornadas na janela de verdade: entrar pelo "Entrar como",
// ler o pedido no serviço pela mesma ponte da tela, confirmar diálogos e
// guardar capturas nos dois temas.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { Servico } from "./servico.mjs";
import { Sessao, casaTemporaria, esperar } from "./webdriver.mjs";

export const EMAIL = {
  lia: "lia.moreira@empresa.example",
  otavio: "otavio.prado@empresa.example",
  rafael: "rafael.dias@empresa.example",
  bruna: "bruna.costa@empresa.example",
};

export const naEntrada = (s) => s.executar("return !!document.querySelector('#login .login-caixa') && document.getElementById('app').inert");
export const naAplicacao = (s) => s.executar("return !document.getElementById('app').inert && !!document.querySelector('#nav [data-go]')");

// A tela de entrada se redesenha a cada tecla; o valor vai pelo evento de input.
export function preencher(s, seletor, texto) {
  return s.executar(
    "var e = document.querySelector(arguments[0]); e.focus(); e.value = arguments[1]; e.dispatchEvent(new Event('input', { bubbles: true }));",
    seletor,
    texto,
  );
}

// Na tela de entrada já desenhada: o e-mail, o código que o serviço mandou e a aplicação aberta.
export async function entrarNaTela(s, email) {
  await preencher(s, "#loginEmail", email);
  await s.clicar(await s.elemento("form[data-submit=login-enviar] button[type=submit]"));
  await esperar(() => s.executar("return !!document.getElementById('loginCodigo')"), 20000);
  const codigo = servicoAtual.codigoPara(email);
  assert.match(String(codigo), /^\d{6}$/, `código para ${email}`);
  await preencher(s, "#loginCodigo", codigo);
  // Com seis dígitos a tela pode enviar sozinha; senão, envia o formulário.
  await new Promise((r) => setTimeout(r, 300));
  await s.executar(
    "var f = document.querySelector('form[data-submit=login-verificar]');" +
      "var b = f && f.querySelector('button[type=submit]'); if (b && !b.disabled) f.requestSubmit(b);",
  );
  await esperar(() => naAplicacao(s), 20000);
}

// Abre a janela na tela de entrada, sem a sessão que um teste anterior deixou no chaveiro.
export async function abrirNaEntrada(binario = process.env.MARLUNE_BIN) {
  const s = await Sessao.abrir({ binario, env: casaTemporaria() });
  try {
    await esperar(async () => (await s.executar("return document.readyState")) === "complete");
    // O chaveiro é um só para o arquivo: a sessão do teste anterior sai antes.
    if ((await s.invocar("auth_status", {})).ok?.logado) {
      await s.invocar("auth_sair", {});
      await s.recarregar();
    }
    return s;
  } catch (e) {
    await s.fechar();
    throw e;
  }
}
// Abre a janela, entra pelo "Entrar como" e devolve a sessão do WebDriver.
export async function entrarComo(email, binario = process.env.MARLUNE_BIN) {
  const s = await abrirNaEntrada(binario);
  try {
    const botao = `[data-act=login-dev][data-email='${email}']`;
    // A recarga pode trocar a página entre achar o botão e clicar: tenta de novo.
    await esperar(async () => {
      if (!(await naEntrada(s))) return false;
      await s.clicar(await s.elemento(botao));
      return true;
    }, 20000);
    await esperar(() => naAplicacao(s), 20000);
    return s;
  } catch (e) {
    // Sem a janela aberta, o arquivo não termina.
    await s.fechar();
    throw e;
  }
}

// Entra pelo e-mail e pelo código que o serviço do arquivo mandou: para quem não
// está no "Entrar como".
export async function entrarPorCodigo(email, binario = process.env.MARLUNE_BIN) {
  const s = await abrirNaEntrada(binario);
  try {
    // Depois da recarga da saída, a tela de entrada ainda pode estar se desenhando.
    await esperar(async () => (await naEntrada(s)) && (await s.executar("return !!document.getElementById('loginEmail')")), 20000);
    await entrarNaTela(s, email);
    return s;
  } catch (e) {
    await s.fechar();
    throw e;
  }
}

// Um GET no serviço pela ponte, como a tela faz.
export async function lerNoServico(s, caminho) {
  const r = await s.executarAssincrono(
    `var done = arguments[arguments.length - 1];
     MarluneApi.get(arguments[0]).then(
       function (p) { done({ ok: p }); }, function (e) { done({ erro: String(e && e.message) }); });`,
    caminho,
  );
  if (r.erro) throw new Error(`${caminho}: ${r.erro}`);
  return r.ok;
}

// Uma chamada qualquer pela ponte: {ok} ou {status, code, message} da falha.
export function pedirNoServico(s, metodo, caminho, corpo) {
  return s.executarAssincrono(
    `var done = arguments[arguments.length - 1];
     MarluneApi.requisicao(arguments[0], arguments[1], arguments[2]).then(
       function (v) { done({ ok: v }); },
       function (e) { done({ status: e && e.status, code: e && e.code, message: e && e.message }); });`,
    metodo,
    caminho,
    corpo === undefined ? null : corpo,
  );
}

// O pedido como o serviço o vê agora.
export const noServico = (s, numero) => lerNoServico(s, "/api/pedidos/" + encodeURIComponent(numero));

// Escolhe a opção, preenche o campo do diálogo aberto (se houver) e confirma.
export async function confirmarDialogo(s, { texto, opcao } = {}) {
  await esperar(() => s.executar("return !!document.querySelector('dialog.dlg[open]')"), 10000);
  if (opcao) await s.clicar(await s.elemento(`dialog.dlg[open] [data-dlg-pick='${opcao}']`));
  if (texto !== undefined) {
    await s.executar(
      "var t = document.querySelector('dialog.dlg[open] #dlg-txt'); t.value = arguments[0]; t.dispatchEvent(new Event('input', { bubbles: true }));",
      texto,
    );
  }
  // Numa lista sem campo, escolher já confirma.
  if (await s.executar("return !!document.querySelector('dialog.dlg[open] [data-dlg-ok]')")) {
    await s.clicar(await s.elemento("dialog.dlg[open] [data-dlg-ok]"));
  }
  await esperar(() => s.executar("return !document.querySelector('dialog.dlg[open]')"), 15000);
}

export async function capturarNosDoisTemas(s, pasta, nome) {
  for (const tema of ["dark", "light"]) {
    await s.executar("document.documentElement.setAttribute('data-theme', arguments[0])", tema);
    await new Promise((r) => setTimeout(r, 400));
    await s.captura(join(pasta, `${nome}-${tema === "dark" ? "escuro" : "claro"}.png`));
  }
  await s.executar("document.documentElement.setAttribute('data-theme', 'dark')");
}

// Uma recarga pode redesenhar a tela entre achar o elemento e clicar: tenta de novo.
export async function clicar(s, seletor) {
  await esperar(async () => {
    if (!(await s.executar("return !!document.querySelector(arguments[0])", seletor))) return false;
    try {
      await s.clicar(await s.elemento(seletor));
      return true;
    } catch (e) {
      if (/stale element|no such element/.test(String(e.message))) return false;
      throw e;
    }
  }, 20000).catch((e) => assert.fail(`não deu para clicar em ${seletor}: ${e.message}`));
}

export const existe = (s, seletor) => s.executar("return !!document.querySelector(arguments[0])", seletor);
export const esperarElemento = (s, seletor, ms = 20000) =>
  esperar(() => existe(s, seletor), ms).catch(() => assert.fail(`não apareceu: ${seletor}`));

// O serviço do arquivo: a caixa de saída dele tem os códigos de entrada.
let servicoAtual = null;

// Sobe o serviço local antes dos testes do arquivo e o derruba no fim. Devolve a
// pasta das capturas (sem `pasta`, a raiz dos artefatos), capturar(s, nome) nos
// dois temas nela e servico(), o serviço de pé (caixa de saída, recomeçar).
export function servicoDoArquivo(pasta = "") {
  const artefatos = join(process.env.MARLUNE_ARTEFATOS || join(process.cwd(), "artefatos"), pasta);
  before(async () => {
    mkdirSync(artefatos, { recursive: true });
    servicoAtual = await Servico.subir({ binario: process.env.MARLUNE_SERVICO_BIN, ca: process.env.MARLUNE_DEV_CA });
  });
  after(async () => {
    if (servicoAtual) await servicoAtual.parar();
  });
  return {
    artefatos,
    capturar: (s, nome) => capturarNosDoisTemas(s, artefatos, nome),
    servico: () => servicoAtual,
  };
}

// Configuração: o campo pelo caminho que ele salva, e a seção aberta pela rota.
export const porCfg = (caminho) => `#view [data-cfg='${caminho}']`;
export async function abrirSecao(s, secao) {
  await s.executar("location.hash = arguments[0]", "#/config/" + secao);
  await esperarElemento(s, `#view [data-section='${secao}']`);
}
