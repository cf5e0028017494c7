// Um cliente HTTPS mínimo para o serviço local e a comparação de forma entre
// uma resposta roteirizada dos testes da interface e a resposta de verdade.
import { request } from "node:https";
import { randomUUID } from "node:crypto";

export class Cliente {
  constructor(porta, ca) {
    Object.assign(this, { porta, ca });
  }

  // Devolve { status, corpo } sem abrir o envelope: quem chama decide o que é falha.
  pedir(metodo, caminho, { corpo, token } = {}) {
    const texto = corpo === undefined ? "" : JSON.stringify(corpo);
    const headers = { Accept: "application/json", "User-Agent": "MarluneDesktop/contrato" };
    if (token) headers.Authorization = "Bearer " + token;
    if (metodo !== "GET") {
      headers["Content-Type"] = "application/json";
      headers["Content-Length"] = Buffer.byteLength(texto);
      // O serviço recusa escrita sem chave de idempotência.
      headers["Idempotency-Key"] = "contrato-" + randomUUID();
    }
    return new Promise((ok, falha) => {
      const req = request(
        { host: "127.0.0.1", port: this.porta, method: metodo, path: caminho, ca: this.ca, headers },
        (res) => {
          let dados = "";
          res.setEncoding("utf8");
          res.on("data", (d) => (dados += d));
          res.on("end", () => {
            let json = null;
            try {
              json = dados ? JSON.parse(dados) : null;
            } catch {
              return falha(new Error(`${metodo} ${caminho}: resposta que não é JSON (${res.statusCode}): ${dados.slice(0, 200)}`));
            }
            ok({ status: res.statusCode, corpo: json });
          });
        },
      );
      req.on("error", falha);
      req.end(texto);
    });
  }

  // O `data` de um envelope de sucesso; qualquer outra coisa é erro com a mensagem do serviço.
  async dados(metodo, caminho, opcoes) {
    const r = await this.pedir(metodo, caminho, opcoes);
    if (r.status >= 300 || !r.corpo || r.corpo.success !== true)
      throw new Error(`${metodo} ${caminho}: o serviço respondeu ${r.status} ${JSON.stringify(r.corpo?.error ?? r.corpo)}`);
    return r.corpo.data;
  }

  async entrar(login) {
    const d = await this.dados("POST", "/api/dev/entrar", { corpo: { email: `${login}@empresa.example`, cliente: "desktop" } });
    return d.tokens.accessToken;
  }
}

const NOMES = { string: "texto", number: "número", boolean: "booleano", object: "objeto", array: "lista" };
const tipoJson = (v) => (Array.isArray(v) ? "array" : typeof v);
const juntar = (base, chave) => (base ? `${base}.${chave}` : chave);

/**
 * Onde a fixture se apoia em algo que a resposta real não tem. Cada membro da
 * fixture precisa existir na resposta com o mesmo tipo JSON, em qualquer
 * profundidade; membros a mais no serviço não contam. `null` de qualquer lado
 * aceita qualquer tipo (mas um membro que o serviço manda ora nulo, ora objeto,
 * só aceita objeto). Um elemento de lista da fixture é comparado com todos os
 * elementos da lista real juntos (um membro opcional basta aparecer em um).
 * `reais`: uma ou mais respostas do serviço, comparadas juntas do mesmo jeito.
 * Moldes de caminho (índices como `[]`, chaves de mapa como `*`):
 * `mapas`, objetos cujas chaves são dados: os valores da fixture são comparados
 * com os valores do mapa real, quaisquer que sejam as chaves;
 * `livres`, valores de forma livre (uma condição JsonLogic): só o tipo conta.
 * Devolve [{ caminho, texto }].
 */
export function divergencias(fixture, reais, { mapas = [], livres = [] } = {}) {
  const saida = [];
  conferir(fixture, reais, "", "", { mapas: new Set(mapas), livres: new Set(livres) }, saida);
  return saida;
}

// `reais`: todos os valores do serviço que respondem por este ponto da fixture.
function conferir(fix, reais, caminho, molde, marcas, saida) {
  if (fix === null || fix === undefined) return;
  const cheios = reais.filter((r) => r !== null && r !== undefined);
  if (!cheios.length) return;
  const tipo = tipoJson(fix);
  const mesmos = cheios.filter((r) => tipoJson(r) === tipo);
  const onde = caminho || "(resposta)";
  if (!mesmos.length) {
    const doServico = [...new Set(cheios.map((r) => NOMES[tipoJson(r)]))].join(" ou ");
    saida.push({ caminho, texto: `${onde}: ${NOMES[tipo]} na fixture, ${doServico} no serviço` });
    return;
  }
  if (marcas.livres.has(molde)) return;
  if (tipo === "array") {
    if (!fix.length) return;
    const elementos = mesmos.flat();
    // Lista vazia no serviço não prova nada: falha em vez de passar calada.
    if (!elementos.length) return saida.push({ caminho, texto: `${onde}: lista vazia no serviço, nada com que comparar` });
    fix.forEach((f, i) => conferir(f, elementos, `${caminho}[${i}]`, `${molde}[]`, marcas, saida));
  } else if (tipo === "object") {
    const entradas = Object.entries(fix).filter(([, v]) => v !== undefined);
    if (marcas.mapas.has(molde)) {
      const valores = mesmos.flatMap((r) => Object.values(r));
      if (entradas.length && !valores.length)
        return saida.push({ caminho, texto: `${onde}: mapa vazio no serviço, nada com que comparar` });
      for (const [k, v] of entradas) conferir(v, valores, juntar(caminho, k), juntar(molde, "*"), marcas, saida);
      return;
    }
    for (const [k, v] of entradas) {
      const comChave = mesmos.filter((r) => Object.hasOwn(r, k));
      if (!comChave.length) saida.push({ caminho: juntar(caminho, k), texto: `${juntar(caminho, k)} ausente no serviço` });
      else conferir(v, comChave.map((r) => r[k]), juntar(caminho, k), juntar(molde, k), marcas, saida);
    }
  }
}
