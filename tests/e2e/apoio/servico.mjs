// Sobe o serviço de desenvolvimento de verdade numa pasta de dados nova, com a
// CA que o build de desenvolvimento embutiu (a mesma pasta da CA do build).
import { spawn } from "node:child_process";
import { copyFileSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { esperar } from "./webdriver.mjs";

export class Servico {
  // atualizacoes: pasta servida em /download/ (latest.json e pacotes).
  // portasLivres: o serviço escolhe as portas (quem não usa o programa não precisa da 8443).
  static async subir({ binario, ca, resetar = true, dados, atualizacoes, portasLivres = false } = {}) {
    const pasta = dados || mkdtempSync(join(tmpdir(), "marlune-servico-"));
    if (!dados) {
      copyFileSync(ca, join(pasta, "ca.pem"));
      copyFileSync(join(dirname(ca), "ca.key"), join(pasta, "ca.key"));
    }
    const args = ["--dados", pasta];
    if (resetar) args.push("--resetar");
    if (atualizacoes) args.push("--atualizacoes", atualizacoes);
    if (portasLivres) args.push("--porta", "0", "--porta-vandro", "0");
    const proc = spawn(binario, args, { stdio: ["ignore", "pipe", "pipe"] });
    let log = "";
    proc.stdout.on("data", (d) => (log += d));
    proc.stderr.on("data", (d) => (log += d));
    const s = new Servico(binario, ca, pasta, proc, () => log);
    await esperar(() => /ouvindo em/.test(log) || proc.exitCode !== null, 20000);
    if (proc.exitCode !== null) throw new Error("o serviço não subiu:\n" + log);
    return s;
  }

  constructor(binario, ca, pasta, proc, log) {
    Object.assign(this, { binario, ca, pasta, proc, log });
  }

  // A porta que o serviço anunciou ao subir.
  get porta() {
    const m = this.log().match(/ouvindo em https:\/\/127\.0\.0\.1:(\d+)/);
    return m ? Number(m[1]) : null;
  }

  // O último código enviado para o endereço (a caixa de saída do serviço).
  codigoPara(email) {
    const linhas = readFileSync(join(this.pasta, "caixa-de-saida.txt"), "utf8").trim().split("\n");
    const linha = linhas.reverse().find((l) => l.startsWith(email + " "));
    const m = linha && linha.match(/\b(\d{6})\b/);
    return m ? m[1] : null;
  }

  async parar() {
    if (this.proc.exitCode !== null) return;
    const fim = new Promise((r) => this.proc.once("exit", r));
    this.proc.kill("SIGTERM");
    await fim;
  }

  // Recria o banco: todas as sessões do serviço deixam de valer.
  async recomecar() {
    await this.parar();
    const novo = await Servico.subir({ binario: this.binario, ca: this.ca, dados: this.pasta, resetar: true });
    Object.assign(this, { proc: novo.proc, log: novo.log });
  }
}
