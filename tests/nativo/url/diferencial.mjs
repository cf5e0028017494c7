// Compara o analisador de URLs do programa com o URL do Node num corpus gerado.
// Uso: node diferencial.mjs <imprimir_urls> [--mostrar N]
import { spawnSync } from 'node:child_process';
import { gerarCorpus } from './corpus.mjs';

const binario = process.argv[2];
if (!binario) {
  console.error('uso: node diferencial.mjs <imprimir_urls>');
  process.exit(2);
}
const mostrar = Number(process.argv[process.argv.indexOf('--mostrar') + 1]) || 40;

const corpus = gerarCorpus();
const entrada = corpus.map((s) => JSON.stringify(s)).join('\n') + '\n';
const r = spawnSync(binario, [], { input: entrada, maxBuffer: 1 << 30, encoding: 'utf8' });
if (r.status !== 0) {
  console.error(`imprimir_urls terminou com ${r.status}: ${r.stderr}`);
  process.exit(1);
}
const linhas = r.stdout.trimEnd().split('\n');
if (linhas.length !== corpus.length) {
  console.error(`esperava ${corpus.length} linhas, vieram ${linhas.length}`);
  process.exit(1);
}

const campos = ['protocol', 'username', 'password', 'hostname', 'host', 'port', 'pathname',
  'search', 'hash', 'href'];
const especiais = new Set(['http:', 'https:', 'ws:', 'wss:', 'ftp:', 'file:']);

function referencia(s) {
  let u;
  try {
    u = new URL(s);
  } catch {
    return { valido: false };
  }
  const o = { valido: true };
  for (const c of campos) o[c] = u[c];
  if (especiais.has(u.protocol)) o.origin = u.origin;
  return o;
}

let diferencas = 0;
let validas = 0;
for (let i = 0; i < corpus.length; i++) {
  const nosso = JSON.parse(linhas[i]);
  const ref = referencia(corpus[i]);
  if (ref.valido) validas++;
  const problemas = [];
  if (nosso.valido !== ref.valido) {
    problemas.push(`validade: nosso ${nosso.valido}, Node ${ref.valido}${ref.valido ? ` (${ref.href})` : ` (${nosso.href})`}`);
  } else if (ref.valido) {
    for (const c of [...campos, ...(ref.origin !== undefined ? ['origin'] : [])]) {
      if (nosso[c] !== ref[c]) problemas.push(`${c}: nosso ${JSON.stringify(nosso[c])}, Node ${JSON.stringify(ref[c])}`);
    }
  }
  if (problemas.length) {
    if (diferencas < mostrar) console.log(`${JSON.stringify(corpus[i])}\n  ${problemas.join('\n  ')}`);
    diferencas++;
  }
}
console.log(`${corpus.length} entradas (${validas} válidas para o Node), ${diferencas} diferenças`);
process.exit(diferencas === 0 ? 0 : 1);
