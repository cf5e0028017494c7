// axe-core dentro da página: só as violações sérias ou críticas, em texto legível.
import fs from 'node:fs/promises';
import path from 'node:path';
import { RAIZ } from './servidor.mjs';

let codigo = null;

export async function violacoes(pagina) {
  codigo ??= await fs.readFile(path.join(RAIZ, 'node_modules/axe-core/axe.min.js'), 'utf8');
  // Pela ferramenta de depuração: a política da página não deixa script de fora entrar.
  await pagina.evaluate(codigo);
  const r = await pagina.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
  return r.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.help} → ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}
