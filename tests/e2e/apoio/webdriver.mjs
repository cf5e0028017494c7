// Cliente mínimo do WebDriver do WebKitGTK que dirige o executável de verdade.
import { execFileSync, spawn } from "node:child_process";
import { createServer } from "node:net";
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export async function portaLivre() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once("error", reject);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

async function esperar(condicao, ms = 15000, passo = 100) {
  const fim = Date.now() + ms;
  for (;;) {
    try {
      const v = await condicao();
      if (v) return v;
    } catch {
      // ainda não
    }
    if (Date.now() > fim) throw new Error("tempo esgotado esperando a condição");
    await new Promise((r) => setTimeout(r, passo));
  }
}
export { esperar };

// Um HOME descartável: o programa guarda o localStorage e o cofre lá.
export function casaTemporaria() {
  const casa = mkdtempSync(join(tmpdir(), "marlune-e2e-"));
  for (const d of [".local/share", ".cache", ".config"]) mkdirSync(join(casa, d), { recursive: true });
  return {
    HOME: casa,
    XDG_DATA_HOME: join(casa, ".local/share"),
    XDG_CACHE_HOME: join(casa, ".cache"),
    XDG_CONFIG_HOME: join(casa, ".config"),
  };
}

export class Sessao {
  static async abrir({ binario, env = {}, args = [] }) {
    const porta = await portaLivre();
    // Uma variável com valor null sai do ambiente (o renderizador padrão, por exemplo).
    const ambiente = { ...process.env, WEBKIT_DISABLE_DMABUF_RENDERER: "1", ...env };
    for (const k of Object.keys(ambiente)) if (ambiente[k] === null) delete ambiente[k];
    const driver = spawn("WebKitWebDriver", [`--port=${porta}`], {
      env: ambiente,
      stdio: ["ignore", "pipe", "pipe"],
    });
    let saida = "";
    driver.stdout.on("data", (d) => (saida += d));
    driver.stderr.on("data", (d) => (saida += d));
    const base = `http://127.0.0.1:${porta}`;
    await esperar(async () => (await fetch(`${base}/status`)).ok, 10000);
    const inicio = Date.now();
    const r = await fetch(`${base}/session`, {
      method: "POST",
      body: JSON.stringify({
        capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: binario, args } } },
      }),
    });
    const corpo = await r.json();
    if (!corpo.value || !corpo.value.sessionId) {
      driver.kill();
      throw new Error("sessão não criada: " + JSON.stringify(corpo) + "\n" + saida);
    }
    const s = new Sessao(base, corpo.value.sessionId, driver);
    s.msParaSessao = Date.now() - inicio;
    s.saida = () => saida;
    return s;
  }

  // Liga um driver novo a um programa que já está rodando com o servidor de
  // automação em alvo ("ip:porta"), como depois de ele se recomeçar.
  static async conectar(alvo) {
    const porta = await portaLivre();
    const driver = spawn("WebKitWebDriver", [`--port=${porta}`, `--target=${alvo}`], { stdio: ["ignore", "pipe", "pipe"] });
    let saida = "";
    driver.stdout.on("data", (d) => (saida += d));
    driver.stderr.on("data", (d) => (saida += d));
    const base = `http://127.0.0.1:${porta}`;
    await esperar(async () => (await fetch(`${base}/status`)).ok, 10000);
    let corpo;
    try {
      const r = await fetch(`${base}/session`, {
        method: "POST",
        body: JSON.stringify({ capabilities: { alwaysMatch: {} } }),
        signal: AbortSignal.timeout(20000),
      });
      corpo = await r.json();
    } catch (e) {
      corpo = { erro: String(e) };
    }
    if (!corpo.value || !corpo.value.sessionId) {
      driver.kill();
      throw new Error("sessão não criada: " + JSON.stringify(corpo) + "\n" + saida);
    }
    const s = new Sessao(base, corpo.value.sessionId, driver);
    s.saida = () => saida;
    return s;
  }

  constructor(base, id, driver) {
    this.base = base;
    this.id = id;
    this.driver = driver;
  }

  async pedir(metodo, caminho, corpo) {
    const r = await fetch(`${this.base}/session/${this.id}${caminho}`, {
      method: metodo,
      body: corpo === undefined ? undefined : JSON.stringify(corpo),
    });
    const j = await r.json();
    if (j.value && j.value.error) {
      const e = new Error(`${j.value.error}: ${j.value.message}`);
      e.webdriver = j.value.error;
      throw e;
    }
    return j.value;
  }

  url() {
    return this.pedir("GET", "/url");
  }
  janelas() {
    return this.pedir("GET", "/window/handles");
  }
  titulo() {
    return this.pedir("GET", "/title");
  }
  executar(script, ...args) {
    return this.pedir("POST", "/execute/sync", { script, args });
  }
  // O script recebe `done` como último argumento.
  executarAssincrono(script, ...args) {
    return this.pedir("POST", "/execute/async", { script, args });
  }
  // Chama um comando nativo pela ponte e devolve {ok} ou {erro}.
  invocar(comando, args) {
    return this.executarAssincrono(
      `var done = arguments[arguments.length - 1];
       window.__MARLUNE_SHELL__.invoke(arguments[0], arguments[1]).then(
         function (v) { done({ ok: v === undefined ? null : v }); },
         function (e) { done({ erro: e }); });`,
      comando,
      args,
    );
  }
  // Recarrega e só volta com o documento novo pronto: logo depois da ordem o
  // antigo ainda responde, e some no meio do passo seguinte.
  async recarregar() {
    await this.executar("window.__marluneVelho = true; location.reload()");
    await esperar(async () => (await this.executar("return !window.__marluneVelho && document.readyState === 'complete'")) === true, 20000);
  }
  async elemento(seletor) {
    const v = await this.pedir("POST", "/element", { using: "css selector", value: seletor });
    return Object.values(v)[0];
  }
  // Passa os comandos seguintes para dentro do iframe de índice dado; null volta ao quadro principal.
  quadro(indice) {
    return this.pedir("POST", "/frame", { id: indice });
  }
  limpar(id) {
    return this.pedir("POST", `/element/${id}/clear`, {});
  }
  digitar(id, texto) {
    return this.pedir("POST", `/element/${id}/value`, { text: texto });
  }
  // Uma tecla de verdade no que tem o foco (sem elemento: a página inteira).
  teclar(tecla) {
    return this.pedir("POST", "/actions", {
      actions: [{ type: "key", id: "teclado", actions: [{ type: "keyDown", value: tecla }, { type: "keyUp", value: tecla }] }],
    });
  }
  // O ponteiro de verdade movido até (x, y) da página.
  moverPonteiro(x, y) {
    return this.pedir("POST", "/actions", {
      actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", duration: 0, x, y }] }],
    });
  }
  clicar(id) {
    return this.pedir("POST", `/element/${id}/click`, {});
  }
  // A janela de verdade no tamanho dado (o shell não deixa passar do mínimo).
  redimensionar(largura, altura) {
    return this.pedir("POST", "/window/rect", { width: largura, height: altura });
  }
  async captura(arquivo) {
    const b64 = await this.pedir("GET", "/screenshot");
    writeFileSync(arquivo, Buffer.from(b64, "base64"));
  }
  // Os processos que o driver começou (o programa).
  programa() {
    try {
      return execFileSync("pgrep", ["-P", String(this.driver.pid)], { encoding: "utf8" }).split("\n").filter(Boolean).map(Number);
    } catch {
      return [];
    }
  }

  // Espera o programa sair: com uma instância só, um programa aberto logo em
  // seguida só entregaria a ativação a este, que ainda está saindo.
  async fechar() {
    const programa = this.programa();
    try {
      await this.pedir("DELETE", "");
    } catch {
      // a janela já pode ter fechado
    }
    this.driver.kill();
    const vivo = (pid) => {
      try {
        return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
      } catch {
        return false;
      }
    };
    await esperar(() => !programa.some(vivo), 10000).catch(() => {
      for (const pid of programa.filter(vivo)) process.kill(pid, "SIGKILL");
    });
  }
}
