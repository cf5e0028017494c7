/*
 * Fetches the update manifest and the release package over HTTPS with libcurl and hands a package
 * on only after its signature check passes. Creation parses the public key and loads the TLS
 * roots, so a Baixador exists only with both usable. The search and the download share one
 * blocking request routine, which applies a size limit, the system proxy and a stop token.
 * Failures come back as results carrying a text, and an interrupted transfer is reported as a
 * failure too.
 */
#include "atualizacao/baixador.hpp"

#include "atualizacao/pacote_assinado.hpp"
#include "rede/proxy.hpp"
#include "rede/proxy_curl.hpp"
#include "url/url.hpp"

#include <curl/curl.h>

#include <mutex>
#include <string_view>

namespace marlune {
namespace {

// Limits in bytes: 1 << 20 is 1,048,576 (1 MiB) for the manifest, and 512 times that, 536,870,912,
// for the package, which is held whole in memory.
constexpr std::size_t MANIFESTO_MAX = std::size_t{1} << 20;
constexpr std::size_t PACOTE_MAX = std::size_t{512} << 20;

Falha erro(std::string texto) { return falha("ATUALIZACAO", std::move(texto)); }

struct Recebido {
  std::vector<std::uint8_t> corpo;
  std::size_t maximo = 0;
  bool excedeu = false;
};

// Returning less than n makes libcurl abort the transfer. With 1,048,000 bytes held and a limit of
// 1,048,576, a block of 1,000 is refused whole and excedeu set; a body of exactly the limit still
// fits. The ignored second parameter is the item size, which libcurl always passes as 1.
std::size_t receber(char* dados, std::size_t, std::size_t n, void* usuario) {
  auto& r = *static_cast<Recebido*>(usuario);
  if (r.corpo.size() + n > r.maximo) {
    r.excedeu = true;
    return 0;
  }
  r.corpo.insert(r.corpo.end(), dados, dados + n);
  return n;
}

// A non-zero return aborts the transfer; this is how a stop request reaches a request already
// under way.
int progresso(void* parar, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::stop_token*>(parar)->stop_requested() ? 1 : 0;
}

// Frees the handle and header list on every return path of obter. libcurl does not copy the list,
// so it has to live until the transfer ends; both free functions accept null.
struct Curl {
  CURL* h = curl_easy_init();
  curl_slist* cabecalhos = nullptr;
  ~Curl() {
    curl_slist_free_all(cabecalhos);
    curl_easy_cleanup(h);
  }
};

}  // namespace

Resultado<Baixador> Baixador::criar(OpcoesInstalador opcoes) {
  auto chave = minisign::ler_chave_publica(opcoes.chave_publica);
  if (!chave) return falha(chave.error());
  auto raizes = opcoes.raizes_pem.empty() ? tls::embutidas() : tls::Raizes::de_pem(opcoes.raizes_pem);
  if (!raizes) return falha(raizes.error());
  return Baixador(std::move(opcoes), *chave, std::move(*raizes));
}

Resultado<std::optional<Lancamento>> Baixador::procurar(std::stop_token parar) const {
  auto corpo = obter(opcoes_.endereco_manifesto, "application/json", MANIFESTO_MAX, parar);
  if (!corpo) return falha(corpo.error());
  // A view into corpo, not a copy, so it is valid only while corpo lives.
  std::string_view texto(reinterpret_cast<const char*>(corpo->data()), corpo->size());
  return lancamento_mais_novo(texto, opcoes_.plataforma, opcoes_.versao_atual);
}

Resultado<std::vector<std::uint8_t>> Baixador::baixar(const Lancamento& lancamento, std::stop_token parar) const {
  // Parsed before the request, so a malformed signature fails without downloading the package.
  auto assinatura = minisign::ler_assinatura(lancamento.assinatura);
  if (!assinatura) return falha(assinatura.error());
  auto pacote = obter(lancamento.url, "application/octet-stream", PACOTE_MAX, parar);
  if (!pacote) return falha(pacote.error());
  // The bytes are returned only past this check, so callers never receive a package that failed
  // it.
  if (auto ok = conferir_pacote(chave_, *assinatura, lancamento, opcoes_.plataforma, opcoes_.versao_atual, *pacote);
      !ok)
    return falha(ok.error());
  return pacote;
}

Resultado<std::vector<std::uint8_t>> Baixador::obter(const std::string& endereco, const char* aceitar,
                                                     std::size_t maximo, std::stop_token parar) const {
  static std::once_flag iniciada;
  // Global initialisation must happen once per process, and call_once covers threads that arrive
  // together.
  std::call_once(iniciada, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  Curl c;
  if (!c.h) return erro("não foi possível iniciar a requisição");
  Recebido r{{}, maximo, false};
  // Starts zeroed because libcurl may fail without writing a message; the first byte then tells
  // whether to use the generic text.
  char detalhe[CURL_ERROR_SIZE] = {};
  c.cabecalhos = curl_slist_append(c.cabecalhos, (std::string("Accept: ") + aceitar).c_str());
  curl_easy_setopt(c.h, CURLOPT_URL, endereco.c_str());
  curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, c.cabecalhos);
  curl_easy_setopt(c.h, CURLOPT_USERAGENT, opcoes_.agente.c_str());
  curl_easy_setopt(c.h, CURLOPT_PROTOCOLS_STR, "https");
  // Redirects have their own protocol list; together the two settings keep every hop on HTTPS.
  curl_easy_setopt(c.h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c.h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c.h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c.h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT, 30L);
  // Sem prazo total (o pacote pode ser grande), mas uma conexão parada cai.
  curl_easy_setopt(c.h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // With the limit above, a transfer slower than 1 byte per second for 60 seconds is aborted.
  curl_easy_setopt(c.h, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(c.h, CURLOPT_ACCEPT_ENCODING, "");
  // Refuses early when the server declares its size; receber still counts the bytes for responses
  // that do not.
  curl_easy_setopt(c.h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maximo));
  curl_easy_setopt(c.h, CURLOPT_WRITEFUNCTION, receber);
  curl_easy_setopt(c.h, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(c.h, CURLOPT_ERRORBUFFER, detalhe);
  // libcurl calls the progress function only when this is 0, so stopping depends on it.
  curl_easy_setopt(c.h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c.h, CURLOPT_XFERINFOFUNCTION, progresso);
  curl_easy_setopt(c.h, CURLOPT_XFERINFODATA, &parar);
  if (tls::instalar(c.h, *raizes_) != CURLE_OK) return erro("não foi possível configurar o TLS");
  // O proxy do endereço pedido vale também para os redirecionamentos que vierem dele.
  rede::Proxy proxy;
  // If the address cannot be parsed or the lookup gives nothing, proxy keeps its default value and
  // the request continues.
  if (opcoes_.proxy) {
    auto destino = url::analisar(endereco);
    auto resposta = opcoes_.proxy->consultar(endereco);
    if (destino && resposta) proxy = rede::escolher_proxy(*resposta, *destino, opcoes_.proxy->loopback_pelo_proxy());
  }
  if (!rede::usar_proxy(c.h, proxy)) return erro("não foi possível configurar o proxy");
  const std::string pelo = proxy.direto() ? "" : " (pelo proxy da rede " + proxy.descrever() + ")";
  // Catches a stop that came during the setup, before any connection is opened.
  if (parar.stop_requested()) return erro("interrompido");
  auto codigo = curl_easy_perform(c.h);
  // Must precede the general test: when receber refuses a block, libcurl reports only a write
  // error, which would hide the real cause.
  if (r.excedeu || codigo == CURLE_FILESIZE_EXCEEDED) return erro("resposta grande demais de " + endereco);
  if (codigo != CURLE_OK)
    return erro("falha na requisição a " + endereco + pelo + ": " +
                (detalhe[0] ? std::string(detalhe) : std::string(curl_easy_strerror(codigo))));
  // libcurl counts a 404 as a successful transfer here, so the status needs its own check, or an
  // error page would pass for content.
  long status = 0;
  curl_easy_getinfo(c.h, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) return erro("Download request failed with status: " + std::to_string(status));
  return std::move(r.corpo);
}

}  // namespace marlune
