// Processos de uma medição e o tempo de CPU que gastaram, lidos do /proc.
import { readFileSync, readdirSync } from "node:fs";

export const HZ = 100; // USER_HZ do Linux

export const filhos = (pid) => {
  try {
    return readdirSync(`/proc/${pid}/task`).flatMap((t) =>
      readFileSync(`/proc/${pid}/task/${t}/children`, "utf8").trim().split(/\s+/).filter(Boolean).map(Number),
    );
  } catch {
    return [];
  }
};

// O processo e todos os seus descendentes.
export const familia = (pid) => [pid, ...filhos(pid).flatMap(familia)];

// Tiques de CPU (usuário + sistema) já gastos pelo processo; 0 se ele sumiu.
export const ticks = (pid) => {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const c = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return Number(c[11]) + Number(c[12]);
  } catch {
    return 0;
  }
};

export const nome = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
};

// CPU dos processos dados durante `segundos`, em % de um núcleo.
export async function cpu(pids, segundos) {
  const antes = new Map(pids.map((p) => [p, ticks(p)]));
  const t0 = process.hrtime.bigint();
  await new Promise((r) => setTimeout(r, segundos * 1000));
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  const usados = pids.reduce((a, p) => a + Math.max(0, ticks(p) - antes.get(p)), 0);
  return ((usados / HZ) * 1000 * 100) / ms;
}
