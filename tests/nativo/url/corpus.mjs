// Corpus determinístico para o teste diferencial de URLs: casos escritos à mão,
// combinações de pedaços (esquema, autoridade, caminho, query, fragmento) e
// mutações aleatórias com semente fixa.

const casos = [
  // Endereços base e regra de links
  'https://api.example.com/', 'https://api.example.com', 'https://api.example.com/api',
  'https://api.example.com/?x', 'https://api.example.com/#f', 'https://user@api.example.com/',
  'https://user:pass@api.example.com/', 'http://api.example.com/', 'https://a@b@api.example.com/',
  'https://api.example.com@evil.com/', 'https://evil.com\\@api.example.com/',
  'https://evil.com\\\\api.example.com/', 'https:\\\\api.example.com\\x', 'https://api.example.com:443/',
  'https://api.example.com:0443/', 'https://api.example.com:8443/', 'http://api.example.com:80/',
  'https://vandro.example.com/issue/OPS-12', 'https://vandro.example.com/issue/ops-12/',
  'https://vandro.example.com/issue/OPS-12?x=1', 'https://vandro.example.com/issue/%4FPS-12',
  'https://vandro.example.com/x/../issue/OPS-12', 'https://vandro.example.com/issue/OPS-12/..',
  'https://vandro.example.com/%2e%2e/issue/OPS-12', 'https://vandro.example.com//issue/OPS-12',
  'https:example.com', 'https:/example.com', 'https:///example.com', 'https:', 'https://', 'https:///',
  'https://:443/', 'https://@/', 'https://user@/', 'https://:@h/', 'https://h:/', 'https://h:65535/',
  'https://h:65536/', 'https://h:0/', 'https://h:-1/', 'https://h:1e3/', 'https://h: 80/',
  'https://h:99999999999999999999/', 'ftp://h:21/', 'ws://h:80/', 'wss://h:443/', 'ws://h:443/',
  'https://ÉXAMPLE.com/', 'https://éxample.com/', 'https://xn--xample-9ua.com/', 'https://XN--XAMPLE-9UA.COM/',
  'https://xn--abc.com/', 'https://xn--.com/', 'https://xn--a-.com/', 'https://bücher.de/',
  'https://例え.テスト/', 'https://ＥＸＡＭＰＬＥ．ｃｏｍ/', 'https://example。com/', 'https://faß.de/',
  'https://ß.com/', 'https://σ.com/', 'https://Σ.com/', 'https://\u00AD.com/', 'https://a\u00ADb.com/',
  'https://a\u200Bb.com/', 'https://\uFFFD.com/', 'https://%C3%A9.com/', 'https://%C3.com/',
  'https://%zz.com/', 'https://%25.com/', 'https://a%2Eb/', 'https://a%2e/', 'https://%30x7f.1/',
  'https://127.0.0.1/', 'https://127.1/', 'https://127.0.1/', 'https://0x7f.0.0.1/', 'https://0x7F000001/',
  'https://0177.0.0.1/', 'https://2130706433/', 'https://4294967295/', 'https://4294967296/',
  'https://1.2.3.4./', 'https://1.2.3.4../', 'https://1.2.3.256/', 'https://256.1.1.1/',
  'https://1.2.3.4.5/', 'https://0x/', 'https://0x.0x.0/', 'https://00/', 'https://08/', 'https://0x1g/',
  'https://foo.0x1/', 'https://foo.09/', 'https://foo.1a/', 'https://1.2.3.09/', 'https://999999999999/',
  'https://0xffffffff/', 'https://0xffffffff1/', 'https://1.0xffffff/', 'https://1.0x1000000/',
  'https://[::1]/', 'https://[::]/', 'https://[::1]:8443/', 'https://[1:2:3:4:5:6:7:8]/',
  'https://[1:2:3:4:5:6:7:8:9]/', 'https://[1:0:0:0:0:0:0:1]/', 'https://[1:0:0:2:0:0:0:3]/',
  'https://[0:0:0:0:0:0:0:0]/', 'https://[::ffff:1.2.3.4]/', 'https://[::1.2.3.4]/', 'https://[::1.2.3]/',
  'https://[::1.2.3.4.5]/', 'https://[::01.2.3.4]/', 'https://[1::2::3]/', 'https://[:1]/',
  'https://[1:]/', 'https://[12345::]/', 'https://[g::]/', 'https://[ABCD::EF]/', 'https://[::1/',
  'https://::1]/', 'https://[::1]x/', 'https://[%3A%3A1]/', 'https://[1:2:3:4:5:6:1.2.3.4]/',
  'https://[1:2:3:4:5:6:7:1.2.3.4]/', 'https://[0::0:1]/',
  'https://h/a/./b/../c', 'https://h/a/%2e/b/%2E%2e/c', 'https://h/.%2e/x', 'https://h/%2e./x',
  'https://h/..', 'https://h/../../x', 'https://h/a/..', 'https://h/a/.', 'https://h/a/.?q',
  'https://h/a/..#f', 'https://h/a%2fb', 'https://h/a\\b', 'https://h/ä ö', 'https://h/😀?😀#😀',
  'https://h/a b?c d#e f', 'https://h/\ta\nb\rc', '  https://h/  ', '\u0000\u001Fhttps://h/\u0000',
  'https://h/\u0001\u007F', 'https://h/{}`^|"<>', "https://h/?'\"<>`{}", "foo://h/?'\"<>`{}",
  'https://h/#`"<> \'{}', 'https://h/%zz%%', 'https://h/?%zz#%zz', 'https://h/~!$&()*+,;=:@',
  'HTTPS://H/', 'hTTp://H:80', 'https://a..b/', 'https://./', 'https://../', 'https://a./',
  'https://localhost/', 'https://LOCALHOST:443/', 'https://a b/', 'https://a%20b/', 'https://a<b/',
  'https://a^b/', 'https://a|b/', 'https://a%00b/', 'https://a\u007Fb/', 'https://a*b/', 'https://a_b/',
  'https://a$b/', 'https://a,b/', 'https://-a-.com/', 'https://a--b.com/',
  'marlune://localhost/index.html', 'marlune://localhost/', 'marlune://LOCALHOST/x', 'marlune://localhost:0/',
  'marlune:/localhost/index.html', 'marlune:localhost', 'marlune://u:p@localhost/', 'marlune://[::1]/',
  'marlune://é/', 'marlune://a b/', 'marlune://%zz/', 'marlune://h/a/../b', 'marlune:///x', 'marlune://',
  'marlune:////x', 'marlune:/.//x', 'marlune:/..//x', 'marlune:/a/..//b', 'marlune://h\\x',
  'mailto:a@b.c', 'mailto:a b', 'mailto:a ?x', 'mailto:ä', 'javascript:alert(1)', 'javascript:a\tb',
  'javascript://%0Aalert(1)', 'data:text/plain,a b', 'blob:https://h/x', 'about:blank',
  'file:///etc/passwd', 'file://localhost/x', 'file://h/x', 'file:/x', 'file:x', 'file:', 'file://',
  'file:///C:/x/..', 'file:///C|/x', 'file:C:/x', 'file://C:/x', 'file:///c:/../..', 'file://é/x',
  'file://[::1]/x', 'file://h:80/x', 'file://u@h/x', 'file:\\\\h\\x', 'file:///x?q#f', 'file:/C|/',
  'file://localhost', 'file://LOCALHOST/C:', 'file:///a/%2e%2e/b',
  '', ' ', 'h', 'http', 'http:', '1http://h/', '+http://h/', 'ht tp://h/', 'h-t.t+p://h/',
  '//h/', '/x', '?x', '#x', 'http://h:80:80/', 'http://h/#a#b', 'http://h?a?b', 'http://h#',
  'http://h?', 'http://h?#', 'http:\\\\h', 'http:/\\/\\h', 'http:h', 'http:@h', 'http://@h',
  'http://u@@h', 'http://u:@h', 'http://:p@h', 'http://u:p:q@h', 'http://%40@h', 'http://ä:ö@h',
  'https://-é-.com/', 'https://ab--é.com/', 'https://é_x.com/', 'https://é~x.com/', 'https://a-é.com/',
  'https://é-.com/', 'https://-é.com/', 'https://xn--é.com/', 'https://\u00ADxn--abc.com/',
  'https://ｘｎ－－abc.com/', 'https://xn--bcher-kva.xn--p1ai/', 'https://☃.net/', 'https://😀.com/',
  'https://a\u0301.com/', 'https://e\u0301\u0301.com/', 'https://\u0301a.com/', 'https://a.\u0301/',
  'https://\u05D0\u05D1.com/', 'https://a\u05D0.com/', 'https://\u0627\u0661.com/', 'https://\u200C.com/',
  'https://a\u094D\u200Cb.com/', 'https://Ⅻ.com/', 'https://ǅ.com/', 'https://İ.com/', 'https://ﬀ.com/',
  'https://ς.com/', 'https://日本語.jp/', 'https://xn--wgv71a119e.jp/', 'https://XN--WGV71A119E.JP/',
  'https://xn--wgv71a119e-.jp/', 'https://a.b.c.d.é.f/', 'https://é..f/', 'https://é./',
  'https://' + 'é'.repeat(40) + '.com/', 'https://' + 'é'.repeat(70) + '.com/',
  'https://' + 'a'.repeat(70) + 'é.com/', 'https://é' + 'a'.repeat(70) + '.com/', 'https://' + 'a'.repeat(70) + '.com/',
  'http://h/a/.b/..', 'http://h/a/..b/..', 'http://h/a/b./..', 'foo://h/..', 'foo://h/a/..', 'foo:/..',
  'file:///c:x/..', 'file:///c:/..', 'file:///c|/..', 'file:///c:/x/../..',
  'http://u p@h', 'http://u/p@h', 'http://u?p@h', 'http://u#p@h', 'http://[::1]@h', 'http://h@[::1]',
];

const esquemas = ['http', 'https', 'HTTPS', 'hTtP', 'ws', 'wss', 'ftp', 'file', 'marlune', 'mailto',
  'javascript', 'foo+bar-1.x', 'ssh'];
const separadores = ['://', ':/', ':', ':///', ':\\\\', ':/\\', ':\\/', '://\t/', ':\n//'];
const autoridades = ['example.com', 'EXAMPLE.COM', 'user@h', 'user:pass@h', 'u:p:q@h', '@h', 'a@b@c',
  ':@h', 'u@', 'h:0', 'h:65535', 'h:65536', 'h:80', 'h:443', 'h:21', 'h:0080', 'h:', 'h:x', '[::1]',
  '[::]:8080', '[1:2:3:4:5:6:7:8]', '[::ffff:1.2.3.4]', '[1::]', '[0:0:1:0:0:0:0:1]', '[::1.2.3]',
  '127.1', '0x7f.0.0.1', '0177.0.0.1', '2130706433', '1.2.3.4.', '1.2.3.256', '256.1', '0x', '1.0x',
  'foo.0x1', 'foo.09', 'ÉXAMPLE.com', 'bücher.de', 'xn--bcher-kva.de', 'xn--abc', '例え.テスト',
  'a b', 'a%20b', '%65xample.com', 'ex%ample', 'a<b', 'a^b', 'localhost', 'LOCALHOST', '', 'a..b',
  '.', '..', 'a.', 'münchen。de', 'h\\x', 'u%3Ap@h', 'ä@h', 'h#x', 'h?x', '%41%42', 'C:', 'c|'];
const caminhos = ['', '/', '/a/b', '/a/./b', '/a/../b', '/../..', '/%2e/', '/%2E%2e/x', '/.%2e/', '/a/b/..',
  '/a/b/.', '/ä', '/a b', '/a\tb', '/a\nb', '/\\a', '/{}`^|', '/%zz', '/%', "/~!$&'()*+,;=:@",
  '/C|/x', '/c:/..', '//x', '/./', '/\u0001\u007F', '/😀', 'x/y', '/.', '/..', '/a//b'];
const queries = ['', '?', '?a=b', '?a b', "?'\"<>`", '?ä', '?%', '?\u007F', '?a?b', '?{}'];
const fragmentos = ['', '#', '#a b', '#`"<>', '#ä', '##', '#\u0000', '#?x', '#{}'];
const alfabeto = ['/', '\\', ':', '@', '.', '%', '%2e', '%2E', '?', '#', '[', ']', ' ', '\t', '\n',
  '\u0000', '\u001F', '\u007F', 'a', 'Z', '0', '9', 'x', '-', '_', '~', '^', '|', '"', "'", '<', '>',
  '`', '{', '}', 'é', 'É', 'ß', '。', '\u00AD', '😀', '例', 'xn--', '0x', '::', '..', '1.2'];

// Gerador congruente simples, para o corpus ser o mesmo em toda execução.
function aleatorio(semente) {
  let s = semente >>> 0;
  return (n) => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s % n;
  };
}

export function gerarCorpus() {
  const r = aleatorio(20261215);
  const escolher = (lista) => lista[r(lista.length)];
  const conjunto = new Set(casos);

  for (const e of esquemas)
    for (const a of autoridades) conjunto.add(`${e}://${a}/`);
  for (const e of ['https', 'marlune', 'file'])
    for (const c of caminhos)
      for (const q of ['', '?a b']) conjunto.add(`${e}://h${c}${q}`);
  for (const c of caminhos) for (const q of queries) for (const f of fragmentos) conjunto.add(`http://h${c}${q}${f}`);

  for (let i = 0; i < 6000; i++) {
    conjunto.add(escolher(esquemas) + escolher(separadores) + escolher(autoridades) +
      escolher(caminhos) + escolher(queries) + escolher(fragmentos));
  }
  const base = [...conjunto];
  for (let i = 0; i < 10000; i++) {
    let s = escolher(base);
    const n = 1 + r(3);
    for (let k = 0; k < n; k++) {
      const pos = r(s.length + 1);
      const op = r(3);
      if (op === 0) s = s.slice(0, pos) + escolher(alfabeto) + s.slice(pos);
      else if (op === 1) s = s.slice(0, pos) + s.slice(pos + 1);
      else s = s.slice(0, pos) + escolher(alfabeto) + s.slice(pos + 1);
    }
    if (!s.isWellFormed || s.isWellFormed()) conjunto.add(s);
  }
  return [...conjunto];
}
