// Servidor estático de teste: serve web/ como o programa embute, com a mesma
// política de segurança, para que os testes vejam o que a janela vê.
import http from 'node:http';
import fs from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const AQUI = path.dirname(fileURLToPath(import.meta.url));
export const RAIZ = path.resolve(AQUI, '../../..');
const WEB = path.join(RAIZ, 'web');
const NPM = path.join(RAIZ, 'node_modules');
const PAGINAS = path.join(RAIZ, 'tests/web/paginas');

// Mesmas fontes que cmake/EmbutirWeb.cmake copia para o conjunto embutido.
const FONTES = {
  '/fonts/onest-latin.woff2': '@fontsource-variable/onest/files/onest-latin-wght-normal.woff2',
  '/fonts/onest-latin-ext.woff2': '@fontsource-variable/onest/files/onest-latin-ext-wght-normal.woff2',
  '/fonts/onest-symbols.woff2': '@fontsource-variable/onest/files/onest-symbols-wght-normal.woff2',
  '/fonts/ibm-plex-mono-400-latin.woff2': '@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-400-normal.woff2',
  '/fonts/ibm-plex-mono-400-latin-ext.woff2': '@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-ext-400-normal.woff2',
  '/fonts/ibm-plex-mono-500-latin.woff2': '@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-500-normal.woff2',
  '/fonts/ibm-plex-mono-500-latin-ext.woff2': '@fontsource/ibm-plex-mono/files/ibm-plex-mono-latin-ext-500-normal.woff2',
  '/fonts/phosphor.woff2': '@phosphor-icons/web/src/regular/Phosphor.woff2',
};

const TIPOS = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.json': 'application/json',
};

// A política vem do mesmo arquivo que o shell usa; no Chromium não há o
// esquema de IPC, então connect-src fica 'none'.
async function lerCsp() {
  const shell = JSON.parse(await fs.readFile(path.join(RAIZ, 'src/shell.json'), 'utf8'));
  const diretivas = { ...shell.seguranca.csp, 'connect-src': "'none'" };
  return Object.entries(diretivas).map(([k, v]) => `${k} ${v}`).join('; ');
}

async function phosphorCss() {
  const css = await fs.readFile(path.join(NPM, '@phosphor-icons/web/src/regular/style.css'), 'utf8');
  return css.replace(/src:[^;]*;/g, 'src: url("../fonts/phosphor.woff2") format("woff2");');
}

function dentro(base, rel) {
  const alvo = path.resolve(base, '.' + rel);
  return alvo.startsWith(base + path.sep) ? alvo : null;
}

async function resolver(caminho) {
  if (caminho === '/' ) caminho = '/index.html';
  if (FONTES[caminho]) return { arquivo: path.join(NPM, FONTES[caminho]) };
  if (caminho === '/css/phosphor.css') return { texto: await phosphorCss(), ext: '.css' };
  if (caminho.startsWith('/__teste/')) return { arquivo: dentro(PAGINAS, caminho.slice('/__teste'.length)) };
  return { arquivo: dentro(WEB, caminho) };
}

/**
 * Sobe o servidor em 127.0.0.1 numa porta livre. Devolve { origem, fechar, pedidos }.
 * opcoes (para as medições de bench/):
 *  - extra(caminho, url, res): atende rotas próprias; devolve true quando respondeu
 *  - antesDosScripts: HTML posto no começo do <head> de index.html
 */
export async function iniciarServidor(opcoes = {}) {
  const csp = await lerCsp();
  const pedidos = [];
  const servidor = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://x');
    const caminho = decodeURIComponent(url.pathname);
    pedidos.push(caminho);
    try {
      if (opcoes.extra && opcoes.extra(caminho, url, res)) return;
      const r = await resolver(caminho);
      let corpo = r.texto;
      let ext = r.ext;
      if (corpo === undefined) {
        if (!r.arquivo) throw Object.assign(new Error('fora'), { code: 'ENOENT' });
        corpo = await fs.readFile(r.arquivo);
        ext = path.extname(r.arquivo);
      }
      if (opcoes.antesDosScripts && r.arquivo === path.join(WEB, 'index.html')) {
        corpo = String(corpo).replace('<head>', '<head>\n' + opcoes.antesDosScripts);
      }
      res.writeHead(200, {
        'Content-Type': TIPOS[ext] || 'application/octet-stream',
        'Content-Security-Policy': csp,
        'X-Content-Type-Options': 'nosniff',
        'Cache-Control': 'no-store',
      });
      res.end(corpo);
    } catch (e) {
      res.writeHead(e.code === 'ENOENT' || e.code === 'EISDIR' ? 404 : 500, { 'Content-Type': 'text/plain; charset=utf-8' });
      res.end('não encontrado');
    }
  });
  await new Promise((ok) => servidor.listen(0, '127.0.0.1', ok));
  const { port } = servidor.address();
  return {
    origem: `http://127.0.0.1:${port}`,
    pedidos,
    csp,
    fechar: () => new Promise((ok) => { servidor.closeAllConnections?.(); servidor.close(ok); }),
  };
}
