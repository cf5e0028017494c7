// Chromium do Debian guiado pelo playwright-core, com a ponte do shell
// trocada por uma falsa cujas respostas o teste escreve em node.
import { chromium } from 'playwright-core';
import { iniciarServidor } from './servidor.mjs';

export const CHROMIUM = process.env.MARLUNE_CHROMIUM || '/usr/lib/chromium/chromium';
const ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run',
];

// Fecha sem deixar o teste preso se o navegador não responder.
function comPrazo(promessa, ms) {
  let t;
  return Promise.race([promessa, new Promise((ok) => { t = setTimeout(ok, ms); })]).finally(() => clearTimeout(t));
}

/** Rejeição da ponte falsa: o invoke rejeita com este valor (registro de erro ou texto). */
export class Rejeicao {
  constructor(valor) { this.valor = valor; }
}
export const rejeitar = (valor) => { throw new Rejeicao(valor); };

/** Promessa que o teste resolve quando quiser (respostas atrasadas, diálogo ocupado). */
export function adiada() {
  let resolver, rejeitarP;
  const promessa = new Promise((ok, erro) => { resolver = ok; rejeitarP = erro; });
  return { promessa, resolver, rejeitar: rejeitarP };
}

// Roda na página antes de qualquer script dela.
function instalarPonteFalsa({ comPonte, armazenamento }) {
  if (armazenamento && !sessionStorage.getItem('__marlune_semeado')) {
    sessionStorage.setItem('__marlune_semeado', '1');
    for (const [k, v] of Object.entries(armazenamento)) localStorage.setItem(k, v);
  }
  if (!comPonte) return;
  window.__MARLUNE_SHELL__ = {
    invoke(comando, args) {
      return window.__marluneInvocar(comando, args === undefined ? null : args).then((r) =>
        'falha' in r ? Promise.reject(r.falha) : r.ok);
    },
  };
}

/**
 * Abre o navegador e o servidor para um arquivo de teste.
 * Uso: const nav = await abrirNavegador(); ... await nav.fechar();
 */
export async function abrirNavegador() {
  const servidor = await iniciarServidor();
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ARGS });
  const contextos = new Set();

  /**
   * Abre uma página nova num contexto próprio.
   * opcoes:
   *  - respostas: { comando: valor | (args, chamada) => valor | Promise } (lance rejeitar(x) para rejeitar)
   *  - ponte: false para não instalar a ponte (página fora do aplicativo)
   *  - fuso: timezoneId do navegador (padrão America/Sao_Paulo)
   *  - esquema: 'dark' | 'light' (preferência do sistema)
   *  - movimentoReduzido: true
   *  - armazenamento: { chave: valor } posto no localStorage antes do primeiro script
   *  - largura, altura: tamanho da janela
   *  - esperar: false para não aguardar o evento load
   *  - relogio: true instala o relógio falso do playwright (pagina.clock) antes de abrir
   * Devolve a página do playwright com .chamadas (log da ponte), .erros (pageerror e console.error)
   * e .contexto.
   */
  async function abrir(caminho = '/index.html', opcoes = {}) {
    const contexto = await browser.newContext({
      timezoneId: opcoes.fuso || 'America/Sao_Paulo',
      locale: opcoes.locale || 'pt-BR',
      colorScheme: opcoes.esquema || 'dark',
      reducedMotion: opcoes.movimentoReduzido ? 'reduce' : 'no-preference',
      viewport: { width: opcoes.largura || 1280, height: opcoes.altura || 800 },
    });
    contextos.add(contexto);
    const pagina = await contexto.newPage();
    pagina.contexto = contexto;
    pagina.chamadas = [];
    pagina.erros = [];
    pagina.avisosCsp = [];
    pagina.on('pageerror', (e) => pagina.erros.push(String(e && e.message || e)));
    pagina.on('console', (m) => {
      const t = m.text();
      if (/Content Security Policy/i.test(t)) pagina.avisosCsp.push(t);
      else if (m.type() === 'error' && !/Failed to load resource/.test(t)) pagina.erros.push(t);
    });
    pagina.respostas = { ...(opcoes.respostas || {}) };
    const comPonte = opcoes.ponte !== false;
    if (comPonte) {
      await pagina.exposeFunction('__marluneInvocar', async (comando, args) => {
        const chamada = { comando, args };
        pagina.chamadas.push(chamada);
        try {
          if (!(comando in pagina.respostas)) throw new Rejeicao(`Comando desconhecido: ${comando}`);
          const r = pagina.respostas[comando];
          const valor = typeof r === 'function' ? await r(args, chamada) : r;
          return { ok: valor === undefined ? null : valor };
        } catch (e) {
          if (e instanceof Rejeicao) return { falha: e.valor };
          return { falha: String(e && e.message || e) };
        }
      });
    }
    if (opcoes.relogio) await pagina.clock.install({ time: opcoes.relogio === true ? new Date('2026-10-08T12:00:00Z') : opcoes.relogio });
    await pagina.addInitScript(instalarPonteFalsa, { comPonte, armazenamento: opcoes.armazenamento || null });
    if (caminho !== null) {
      await pagina.goto(servidor.origem + caminho, { waitUntil: opcoes.esperar === false ? 'commit' : 'load' });
    }
    return pagina;
  }

  return {
    origem: servidor.origem,
    servidor,
    browser,
    abrir,
    async fechar() {
      for (const c of contextos) await comPrazo(c.close().catch(() => {}), 10000);
      await comPrazo(browser.close().catch(() => {}), 15000);
      await comPrazo(servidor.fechar(), 5000);
      // Se algo do navegador ainda segurar o processo, os resultados já saíram: encerra.
      setTimeout(() => {
        console.error('[teste] o navegador não liberou o processo; encerrando');
        process.exit(process.exitCode ?? 0);
      }, 10000).unref();
    },
  };
}

/** Espera uma condição na página (função serializável), com mensagem clara ao expirar. */
export async function esperarAte(pagina, fn, arg, timeout = 15000) {
  await pagina.waitForFunction(fn, arg, { timeout, polling: 20 });
}
