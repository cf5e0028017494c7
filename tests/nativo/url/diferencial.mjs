// Compara o analisador de URLs do programa com o URL do Node num corpus gerado.
// Uso: node diferencial.mjs <imprimir_urls> [--mostrar N]
import { spawnSync } from 'node:child_process';
import { domainToUnicode } from 'node:url';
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

// Onde o URL do Node (20, analisador Ada) se afasta do padrão, ou onde a libidn2
// é mais estrita que o UTS #46, a diferença só é aceita quando tem exatamente a
// forma esperada; qualquer outra conta como diferença.
const desvios = new Map();
const pontoDuplo = /^(\.|%2e)(\.|%2e)$/i;

function caminhoDaEntrada(s) {
  const semPontas = s.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '').replace(/[\t\n\r]/g, '');
  return semPontas.split(/[?#]/)[0];
}

// href do Node com o caminho trocado pelo nosso.
function hrefComCaminho(ref, caminho) {
  const href = ref.href;
  let k = ref.protocol.length;
  const autoridade = href.startsWith('//', k);
  if (autoridade) {
    k += 2;
    while (k < href.length && !'/?#'.includes(href[k])) k++;
  }
  let fim = k;
  if (!autoridade && href.startsWith('/.', k) && ref.pathname.startsWith('//')) fim += 2;
  fim += ref.pathname.length;
  const ponto = !autoridade && caminho.startsWith('//') ? '/.' : '';
  return href.slice(0, k) + ponto + caminho + href.slice(fim);
}

// Remoção de "." e ".." do padrão sobre um caminho já serializado.
function semPontos(caminho, especial) {
  const saida = [];
  const segs = caminho.split('/').slice(1);
  segs.forEach((seg, i) => {
    const ultimo = i === segs.length - 1;
    if (pontoDuplo.test(seg)) {
      saida.pop();
      if (ultimo) saida.push('');
    } else if (/^(\.|%2e)$/i.test(seg)) {
      if (ultimo) saida.push('');
    } else {
      saida.push(seg);
    }
  });
  return saida.length || !especial ? saida.map((x) => '/' + x).join('') : '/';
}

function desvioConhecido(entrada, nosso, ref) {
  const especial = especiais.has(ref.protocol);
  if (!nosso.valido && ref.valido) {
    const rotulos = ref.hostname.split('.');
    const xn = rotulos.filter((r) => r.startsWith('xn--'));
    const unicode = xn.map((r) => domainToUnicode(r));
    // IDNA2008 (libidn2) recusa símbolos, números não decimais e jamos hangul
    // soltos que o UTS #46 aceita (emoji, ☃, ፱, ᅾ).
    if (unicode.some((u) => /[\p{S}\p{No}\u1100-\u11FF\uA960-\uA97F\uD7B0-\uD7FF]/u.test(u)))
      return 'idna: símbolo, numeral ou jamo recusado pela libidn2';
    // A libidn2 só gera rótulos de até 63 bytes (regra do DNS, que o padrão desliga).
    if (xn.some((r) => r.length > 63)) return 'idna: rótulo Unicode longo demais para a libidn2';
    // O Node não aplica a regra bidi (RFC 5893) que o padrão pede.
    if (unicode.some((u) => /[\p{Script=Hebrew}\p{Script=Arabic}\p{Script=Syriac}\p{Script=Thaana}]/u.test(u)))
      return 'node: sem a regra bidi';
    return null;
  }
  if (!nosso.valido || !ref.valido) return null;
  const outros = campos.filter((c) => c !== 'pathname' && c !== 'href').every((c) => nosso[c] === ref[c]);
  if (!outros || nosso.href !== hrefComCaminho(ref, nosso.pathname)) return null;
  const segsEntrada = caminhoDaEntrada(entrada).split(/[\/\\]/);
  const temPontoDuplo = segsEntrada.some((x) => pontoDuplo.test(x));
  // Node ignora ".." num segmento que começa por "." (ex.: "/a/.b/..").
  if (semPontos(ref.pathname, especial) === nosso.pathname && ref.pathname !== nosso.pathname &&
      ref.pathname.split('/').some((x) => pontoDuplo.test(x) || /^(\.|%2e)$/i.test(x)))
    return 'node: ".." depois de segmento iniciado por "."';
  // Não especial: ".." com o caminho já vazio não deixa o segmento vazio final.
  if (!especial && ref.pathname === '' && nosso.pathname === '/' && temPontoDuplo)
    return 'node: ".." em caminho vazio de esquema não especial';
  // file: o Node preserva "c:x" (letra, ":" e mais) como se fosse unidade do Windows.
  if (ref.protocol === 'file:' && temPontoDuplo && /^\/[a-zA-Z]:[^/]/.test(ref.pathname) &&
      semPontos('/' + ref.pathname.split('/').slice(2).join('/'), true) === nosso.pathname)
    return 'node: "c:x" tratado como unidade em file:';
  return null;
}

let diferencas = 0;
let validas = 0;
for (let i = 0; i < corpus.length; i++) {
  const nosso = JSON.parse(linhas[i]);
  const ref = referencia(corpus[i]);
  if (ref.valido) validas++;
  const desvio = desvioConhecido(corpus[i], nosso, ref);
  if (desvio) {
    desvios.set(desvio, (desvios.get(desvio) ?? 0) + 1);
    continue;
  }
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
for (const [desvio, n] of desvios) console.log(`desvio conhecido (${n}): ${desvio}`);
console.log(`${corpus.length} entradas (${validas} válidas para o Node), ${diferencas} diferenças`);
process.exit(diferencas === 0 ? 0 : 1);
