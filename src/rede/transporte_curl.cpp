#include "rede/transporte_curl.hpp"

#include "rede/api_regras.hpp"
#include "rede/proxy.hpp"
#include "rede/proxy_curl.hpp"

#include <marlune/config.hpp>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace marlune::rede {

namespace {

constexpr long ociosas_max = 8;

const std::string agente = "MarluneDesktop/" + std::string(config::versao);

struct Troca {
  Pedido pedido;
  std::string origem;
  Proxy proxy;
  bool falhou_no_proxy = false;
  Transporte::Retorno retorno;
  std::string corpo;
  bool grande = false;
  curl_slist* cabecalhos = nullptr;
  CURL* handle = nullptr;

  ~Troca() {
    if (handle) curl_easy_cleanup(handle);
    curl_slist_free_all(cabecalhos);
  }
};

// No fim dos cabeçalhos o tamanho anunciado já é conhecido: acima do limite,
// para antes de ler o corpo.
size_t ao_cabecalho(char* dados, size_t, size_t n, void* p) {
  auto* t = static_cast<Troca*>(p);
  const bool fim = (n == 2 && dados[0] == '\r' && dados[1] == '\n') || (n == 1 && dados[0] == '\n');
  if (!fim) return n;
  long status = 0;
  curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) return n;  // resposta intermediária
  curl_off_t anunciado = -1;
  curl_easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &anunciado);
  if (anunciado > static_cast<curl_off_t>(api::corpo_maximo)) {
    t->grande = true;
    return 0;
  }
  return n;
}

size_t ao_corpo(char* dados, size_t, size_t n, void* p) {
  auto* t = static_cast<Troca*>(p);
  if (t->corpo.size() + n > api::corpo_maximo) {
    t->grande = true;
    return 0;
  }
  t->corpo.append(dados, n);
  return n;
}

bool configurar(Troca& t, const Opcoes& o) {
  CURL* h = t.handle;
  auto ok = [](CURLcode c) { return c == CURLE_OK; };
  const Pedido& p = t.pedido;
  t.cabecalhos = curl_slist_append(t.cabecalhos, "Accept: application/json");
  t.cabecalhos = curl_slist_append(t.cabecalhos, "Expect:");
  // O libcurl não tem marca de cabeçalho sensível: o verbose nunca é ligado e nada aqui vai para o log.
  // No HTTP/2 o nghttp2 já manda authorization sem indexar.
  if (p.token) t.cabecalhos = curl_slist_append(t.cabecalhos, ("Authorization: Bearer " + *p.token).c_str());
  if (p.chave) t.cabecalhos = curl_slist_append(t.cabecalhos, ("Idempotency-Key: " + *p.chave).c_str());
  t.cabecalhos = curl_slist_append(t.cabecalhos, p.corpo ? "Content-Type: application/json" : "Content-Type:");
  if (!t.cabecalhos) return false;

  bool tudo = ok(curl_easy_setopt(h, CURLOPT_URL, p.url.c_str())) &&
              ok(curl_easy_setopt(h, CURLOPT_PRIVATE, static_cast<void*>(&t))) &&
              ok(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L)) &&
              ok(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https")) &&
              ok(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L)) &&
              ok(curl_easy_setopt(h, CURLOPT_USERAGENT, agente.c_str())) &&
              ok(curl_easy_setopt(h, CURLOPT_HTTPHEADER, t.cabecalhos)) &&
              ok(curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS))) &&
              ok(curl_easy_setopt(h, CURLOPT_PIPEWAIT, 1L)) &&
              ok(curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, br")) &&
              ok(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.tempo_conexao.count()))) &&
              ok(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(o.tempo_pedido.count()))) &&
              // Conexões ociosas ficam vivas pelo keep-alive do TCP (30 s). Este libcurl só manda
              // PING de HTTP/2 junto com o próximo pedido, então não há ping com a conexão parada;
              // a janela de fluxo do HTTP/2 é a fixa do libcurl, não adaptativa.
              ok(curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L)) &&
              ok(curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, 30L)) &&
              ok(curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, 30L)) &&
              ok(curl_easy_setopt(h, CURLOPT_MAXAGE_CONN, 600L)) &&
              ok(curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &ao_cabecalho)) &&
              ok(curl_easy_setopt(h, CURLOPT_HEADERDATA, static_cast<void*>(&t))) &&
              ok(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ao_corpo)) &&
              ok(curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(&t))) &&
              ok(tls::instalar(h, *o.raizes));
  if (!tudo) return false;
  // O túnel leva o TLS de ponta a ponta, conferido com as mesmas raízes: um proxy que
  // abre o TLS falha como qualquer certificado desconhecido.
  if (!usar_proxy(h, t.proxy)) return false;

  if (p.metodo == "GET") return ok(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
  // Toda escrita vai com corpo explícito (vazio quando não há), e portanto com Content-Length.
  const std::string& corpo = p.corpo ? *p.corpo : std::string();
  return ok(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()))) &&
         ok(curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, corpo.c_str())) &&
         (p.metodo == "POST" || ok(curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, p.metodo.c_str())));
}

// Antes de o túnel abrir, a falha é do caminho pelo proxy: a mensagem diz isso.
std::optional<Falha> falha_do_proxy(const Troca& t, CURLcode codigo) {
  if (t.proxy.direto()) return std::nullopt;
  long resposta_do_connect = 0;
  curl_easy_getinfo(t.handle, CURLINFO_HTTP_CONNECTCODE, &resposta_do_connect);
  if (resposta_do_connect == 407) return api::proxy_pediu_senha(t.proxy.usuario.has_value());
  if (resposta_do_connect >= 300) return api::proxy_recusou(t.proxy.descrever());
  if (resposta_do_connect == 200) return std::nullopt;  // o túnel abriu: a falha foi adiante
  if (codigo == CURLE_COULDNT_RESOLVE_PROXY || codigo == CURLE_COULDNT_CONNECT || codigo == CURLE_PROXY ||
      codigo == CURLE_OPERATION_TIMEDOUT || codigo == CURLE_GOT_NOTHING || codigo == CURLE_RECV_ERROR ||
      codigo == CURLE_SEND_ERROR)
    return api::proxy_inalcancavel(t.proxy.descrever());
  return std::nullopt;
}

Resultado<Resposta> concluir(Troca& t, CURLcode codigo) {
  long status = 0;
  curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
  const auto status16 = static_cast<std::uint16_t>(status);
  if (t.grande) return api::resposta_grande(status16);
  if (codigo == CURLE_OK) {
    long versao = 0;
    curl_easy_getinfo(t.handle, CURLINFO_HTTP_VERSION, &versao);
    return Resposta{status16, std::move(t.corpo), versao};
  }
  long erro_so = 0;
  curl_easy_getinfo(t.handle, CURLINFO_OS_ERRNO, &erro_so);
  if (auto pelo_proxy = falha_do_proxy(t, codigo)) {
    t.falhou_no_proxy = true;
    return *pelo_proxy;
  }
  if (codigo == CURLE_OPERATION_TIMEDOUT || erro_so == ETIMEDOUT) return api::tempo_esgotado();
  return api::sem_conexao();
}

std::int64_t agora_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

struct Transporte::Estado {
  Opcoes opcoes;
  CURLM* multi = nullptr;
  std::mutex mutex;  // guarda fila e parar
  std::deque<std::unique_ptr<Troca>> fila;
  bool parar = false;
  std::atomic<std::uint64_t> conexoes{0};
  std::jthread laco;

  // O proxy de cada origem: perguntado ao sistema numa thread própria, uma origem de
  // cada vez, enquanto as origens já conhecidas seguem direto para o laço.
  std::mutex mutex_proxy;  // guarda lembranca, esperando, a_resolver e parar_resolvedor; nunca junto com mutex
  std::condition_variable acordar_resolvedor;
  LembrancaDeProxy lembranca;
  std::map<std::string, std::vector<std::unique_ptr<Troca>>> esperando;
  std::deque<std::string> a_resolver;
  bool parar_resolvedor = false;
  std::jthread resolvedor;

  ~Estado() {
    if (multi) curl_multi_cleanup(multi);
  }

  void enfileirar(std::unique_ptr<Troca> troca) {
    {
      std::lock_guard t(mutex);
      if (!parar) {
        fila.push_back(std::move(troca));
        troca = nullptr;
      }
    }
    if (troca) {
      troca->retorno(api::sem_conexao());
      return;
    }
    curl_multi_wakeup(multi);
  }

  void resolver() {
    for (;;) {
      std::string origem;
      {
        std::unique_lock t(mutex_proxy);
        acordar_resolvedor.wait(t, [this] { return parar_resolvedor || !a_resolver.empty(); });
        if (parar_resolvedor) return;
        origem = std::move(a_resolver.front());
        a_resolver.pop_front();
      }
      Proxy escolhido;
      auto destino = url::analisar(origem + "/");
      auto resposta = opcoes.proxy->consultar(origem + "/");
      // Sem resposta do sistema, direto: é o que o programa fazia antes de perguntar.
      if (resposta && destino) escolhido = escolher_proxy(*resposta, *destino, opcoes.proxy->loopback_pelo_proxy());
      std::vector<std::unique_ptr<Troca>> prontas;
      {
        std::lock_guard t(mutex_proxy);
        lembranca.guardar(origem, escolhido, agora_ms());
        if (auto it = esperando.find(origem); it != esperando.end()) {
          prontas = std::move(it->second);
          esperando.erase(it);
        }
      }
      for (auto& troca : prontas) {
        troca->proxy = escolhido;
        enfileirar(std::move(troca));
      }
    }
  }

  void parar_de_resolver() {
    std::map<std::string, std::vector<std::unique_ptr<Troca>>> restantes;
    {
      std::lock_guard t(mutex_proxy);
      parar_resolvedor = true;
      restantes.swap(esperando);
    }
    acordar_resolvedor.notify_all();
    if (resolvedor.joinable()) resolvedor.join();
    for (auto& [origem, trocas] : restantes)
      for (auto& troca : trocas) troca->retorno(api::sem_conexao());
  }

  void rodar() {
    std::unordered_map<CURL*, std::unique_ptr<Troca>> ativas;
    for (;;) {
      std::deque<std::unique_ptr<Troca>> novas;
      bool fim;
      {
        std::lock_guard t(mutex);
        novas.swap(fila);
        fim = parar;
      }
      if (fim) {
        for (auto& n : novas) n->retorno(api::sem_conexao());
        for (auto& [h, troca] : ativas) {
          curl_multi_remove_handle(multi, h);
          troca->retorno(api::sem_conexao());
        }
        return;
      }
      for (auto& n : novas) {
        n->handle = curl_easy_init();
        if (!n->handle || !configurar(*n, opcoes) || curl_multi_add_handle(multi, n->handle) != CURLM_OK) {
          n->retorno(api::sem_conexao());
          continue;
        }
        CURL* h = n->handle;
        ativas.emplace(h, std::move(n));
      }
      // O cache do multi conta também as conexões em uso: com mais de 8 trocas
      // abertas, cada conexão liberada seria fechada e a próxima troca abriria
      // outra (TLS de novo). O limite acompanha as abertas, e ociosas ficam 8.
      curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(ativas.size()) + ociosas_max);
      int correndo = 0;
      curl_multi_perform(multi, &correndo);
      int restantes = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &restantes)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = ativas.find(msg->easy_handle);
        if (it == ativas.end()) continue;
        auto troca = std::move(it->second);
        ativas.erase(it);
        long novas_conexoes = 0;
        curl_easy_getinfo(troca->handle, CURLINFO_NUM_CONNECTS, &novas_conexoes);
        conexoes += static_cast<std::uint64_t>(novas_conexoes);
        auto resultado = concluir(*troca, msg->data.result);
        curl_multi_remove_handle(multi, troca->handle);
        if (troca->falhou_no_proxy) {
          std::lock_guard t(mutex_proxy);
          lembranca.esquecer(troca->origem);
        }
        troca->retorno(std::move(resultado));
      }
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }
};

Resultado<std::unique_ptr<Transporte>> Transporte::criar(Opcoes opcoes) {
  static std::once_flag global;
  static CURLcode inicio = CURLE_OK;
  std::call_once(global, [] { inicio = curl_global_init(CURL_GLOBAL_DEFAULT); });
  auto falhou = [] { return falha("HTTP", "cliente HTTP da Marlune"); };
  if (inicio != CURLE_OK) return falhou();
  if (!opcoes.raizes) {
    auto r = tls::embutidas();
    if (!r) return falha(r.error());
    opcoes.raizes = *r;
  }
  auto estado = std::make_unique<Estado>();
  estado->opcoes = std::move(opcoes);
  estado->multi = curl_multi_init();
  if (!estado->multi) return falhou();
  // Um só servidor: o cache de conexões do multi é o limite de ociosas por host.
  if (curl_multi_setopt(estado->multi, CURLMOPT_MAXCONNECTS, ociosas_max) != CURLM_OK ||
      curl_multi_setopt(estado->multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX) != CURLM_OK)
    return falhou();
  Estado* e = estado.get();
  estado->laco = std::jthread([e] { e->rodar(); });
  if (e->opcoes.proxy) estado->resolvedor = std::jthread([e] { e->resolver(); });
  return std::unique_ptr<Transporte>(new Transporte(std::move(estado)));
}

Transporte::Transporte(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}

Transporte::~Transporte() { encerrar(); }

void Transporte::encerrar() {
  estado_->parar_de_resolver();
  {
    std::lock_guard t(estado_->mutex);
    estado_->parar = true;
  }
  curl_multi_wakeup(estado_->multi);
  if (estado_->laco.joinable()) estado_->laco.join();
}

std::uint64_t Transporte::conexoes_abertas() const { return estado_->conexoes.load(); }

void Transporte::enviar(Pedido pedido, Retorno retorno) {
  auto troca = std::make_unique<Troca>();
  troca->pedido = std::move(pedido);
  troca->retorno = std::move(retorno);
  if (estado_->opcoes.proxy) {
    auto u = url::analisar(troca->pedido.url);
    troca->origem = u ? u->origem() : std::string();
    bool encerrado = false;
    {
      std::lock_guard t(estado_->mutex_proxy);
      if (estado_->parar_resolvedor) {
        encerrado = true;
      } else if (auto p = estado_->lembranca.achar(troca->origem, agora_ms())) {
        troca->proxy = *p;
      } else {
        auto& fila = estado_->esperando[troca->origem];
        fila.push_back(std::move(troca));
        if (fila.size() == 1) {
          estado_->a_resolver.push_back(fila.front()->origem);
          estado_->acordar_resolvedor.notify_one();
        }
        return;
      }
    }
    // Depois de encerrar() nada sai, nem direto.
    if (encerrado) return troca->retorno(api::sem_conexao());
  }
  estado_->enfileirar(std::move(troca));
}

}  // namespace marlune::rede
