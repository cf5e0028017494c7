// Shell de janela para Linux: GTK 3 + WebKitGTK 4.1.
#include "plataforma/janela.hpp"

#include "comum/registro.hpp"
#include "plataforma/linux/area_gio.hpp"
#include "plataforma/fases.hpp"
#include "plataforma/geometria_salva.hpp"
#include "plataforma/linux/sinais_gl.hpp"
#include "shell/servir.hpp"
#include "shell/ponte.hpp"

#include <marlune/config.hpp>

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include <nlohmann/json.hpp>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

namespace marlune {
namespace {

constexpr const char* canal_ipc = "marlune";
// A geometria vai para o disco um pouco depois de a janela parar de mexer: uma
// queda do programa não perde onde ela estava.
constexpr guint ESPERA_DA_GEOMETRIA_MS = 1000;
// Fora desses estados o tamanho e a posição são os que a pessoa escolheu.
constexpr int ESTADOS_FORA_DO_NORMAL = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN |
                                       GDK_WINDOW_STATE_TILED | GDK_WINDOW_STATE_ICONIFIED;

// A ponte da página: um objeto global com invoke(comando, args) -> Promise.
// O nativo sempre responde um envelope em JSON; aqui ele vira valor ou recusa.
// O segredo fica só no fecho desta função, e o texto que o leva é montado com
// referências guardadas antes de qualquer script da página: trocar JSON,
// Reflect ou o postMessage depois não o revela.
constexpr std::string_view script_da_ponte = R"JS((function () {
  "use strict";
  var canal = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.marlune;
  if (!canal) return;
  var segredo = "@SEGREDO@";
  var enviar = canal.postMessage, aplicar = Reflect.apply, serializar = JSON.stringify, Texto = String;
  function invoke(comando, args) {
    var nome, dados;
    try {
      nome = Texto(comando);
      dados = serializar(args === undefined ? {} : args);
    } catch (e) {
      return Promise.reject("Argumentos inválidos para o comando " + String(comando));
    }
    var texto = '{"segredo":"' + segredo + '","comando":' + serializar(nome) +
      (dados === undefined ? "" : ',"args":' + dados) + "}";
    return aplicar(enviar, canal, [texto]).then(function (resposta) {
      var r = JSON.parse(resposta);
      if (Object.prototype.hasOwnProperty.call(r, "valor")) return r.valor;
      if (Object.prototype.hasOwnProperty.call(r, "erro")) throw r.erro;
      throw String(r.recusa);
    });
  }
  Object.defineProperty(window, "__MARLUNE_SHELL__", {
    value: Object.freeze({ invoke: invoke }), writable: false, configurable: false, enumerable: false
  });
})();)JS";

// Só com as fases ligadas: observa a página sem mexer nela e escreve as fases
// no console, que o WebKit repassa ao stdout.
constexpr std::string_view script_das_fases = R"JS((function () {
  "use strict";
  var inicio = @INICIO@, vistas = new WeakSet();
  function fase(nome, t) {
    console.log("[marlune] fase " + nome + " " + (performance.timeOrigin + t - inicio).toFixed(1));
  }
  function observar(tipo, prefixo) {
    new PerformanceObserver(function (lista) {
      lista.getEntries().forEach(function (e) {
        fase(prefixo + e.name, e.startTime);
        // A marca vem antes do desenho; o quadro seguinte é a tela na janela.
        if (tipo === "mark") requestAnimationFrame(function () { fase("quadro-depois:" + e.name, performance.now()); });
      });
    }).observe({ type: tipo, buffered: true });
  }
  observar("mark", "");
  observar("paint", "pintura:");
  // O WebKit não dispara os eventos de document.fonts; cada face avisa pela
  // promessa loaded, que só se olha (nada aqui pede uma fonte).
  function seguirFontes() {
    var n = 0;
    document.fonts.forEach(function (face) {
      var nome = "fonte:" + face.family + "#" + ++n;
      if (vistas.has(face)) return;
      vistas.add(face);
      face.loaded.then(function () { fase(nome, performance.now()); }, function () {});
    });
  }
  document.addEventListener("load", function (e) {
    if (e.target instanceof HTMLScriptElement) fase("avaliado:" + e.target.getAttribute("src"), performance.now());
    if (e.target instanceof HTMLLinkElement) seguirFontes();
  }, true);
  addEventListener("load", function () {
    fase("load", performance.now());
    var pagina = performance.getEntriesByType("navigation")[0];
    if (pagina) fase("recebido:/index.html", pagina.responseEnd);
  });
})();)JS";

template <class T>
void soltar_gobject(T* p) {
  if (p) g_object_unref(p);
}

// Estado de uma visão que as threads de trabalho podem consultar depois que ela morreu.
struct Visao {
  WebKitWebView* view = nullptr;  // só tocado na thread principal, e só enquanto viva
  std::string rotulo;
  std::atomic<bool> viva{true};
};

bool na_thread_principal() { return g_main_context_is_owner(g_main_context_default()); }

// Lê o endereço atual da visão; de outra thread, pede à principal e espera pouco.
std::optional<std::string> ler_endereco(const std::shared_ptr<Visao>& visao) {
  auto ler = [visao]() -> std::optional<std::string> {
    if (!visao->viva) return std::nullopt;
    const char* uri = webkit_web_view_get_uri(visao->view);
    if (!uri) return std::nullopt;
    return std::string(uri);
  };
  if (na_thread_principal()) return ler();
  struct Pedido {
    std::function<std::optional<std::string>()> ler;
    std::promise<std::optional<std::string>> promessa;
  };
  auto pedido = std::make_shared<Pedido>();
  pedido->ler = ler;
  auto futuro = pedido->promessa.get_future();
  auto* caixa = new std::shared_ptr<Pedido>(pedido);
  g_main_context_invoke(
      nullptr,
      [](gpointer dados) -> gboolean {
        std::unique_ptr<std::shared_ptr<Pedido>> p(static_cast<std::shared_ptr<Pedido>*>(dados));
        (*p)->promessa.set_value((*p)->ler());
        return G_SOURCE_REMOVE;
      },
      caixa);
  if (futuro.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
  return futuro.get();
}

// No Wayland a posição é do compositor: o programa não a lê nem a escolhe.
bool posicao_disponivel(GdkDisplay* tela) {
#ifdef GDK_WINDOWING_WAYLAND
  return !GDK_IS_WAYLAND_DISPLAY(tela);
#else
  (void)tela;
  return true;
#endif
}

// As áreas de trabalho dos monitores, a do principal primeiro.
std::vector<Retangulo> areas_de_trabalho(GdkDisplay* tela) {
  std::vector<Retangulo> areas;
  GdkMonitor* principal = gdk_display_get_primary_monitor(tela);
  for (int i = 0, n = gdk_display_get_n_monitors(tela); i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(tela, i);
    GdkRectangle r{};
    gdk_monitor_get_workarea(m, &r);
    Retangulo area{r.x, r.y, r.width, r.height};
    if (m == principal)
      areas.insert(areas.begin(), area);
    else
      areas.push_back(area);
  }
  return areas;
}

// Leva uma função à thread principal.
void na_principal(std::function<void()> f) {
  auto* caixa = new std::function<void()>(std::move(f));
  g_main_context_invoke(
      nullptr,
      [](gpointer dados) -> gboolean {
        std::unique_ptr<std::function<void()>> g(static_cast<std::function<void()>*>(dados));
        (*g)();
        return G_SOURCE_REMOVE;
      },
      caixa);
}

class ShellGtk final : public Shell {
 public:
  ShellGtk(const ShellConfig& config, Despachante& despachante) : config_(config), despachante_(despachante) {}
  ~ShellGtk() override {
    for (auto& v : visoes_) v->viva = false;
    area_.reset();
    if (gravacao_) g_source_remove(gravacao_);
    soltar_gobject(contexto_);
    soltar_gobject(aplicacao_);
  }

  Resultado<void> iniciar() {
    // Com GL em software o renderizador por DMABUF compõe a janela inteira na CPU a cada
    // quadro; sem ele o custo segue só o que mudou. Vale antes do primeiro contexto web.
    auto desenho = escolher_renderizacao(ler_sinais_do_gl());
    if (desenho.desligar_dmabuf) g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", TRUE);
    registrar_linha("[marlune] desenho: " + desenho.motivo +
                    (desenho.desligar_dmabuf ? "; renderizador por DMABUF desligado" : ""));
    // A classe da janela (WM_CLASS) é o id do aplicativo, o mesmo do
    // StartupWMClass da entrada do desktop, que agrupa janela e lançador.
    std::string app_id(config::app_id);
    g_set_prgname(app_id.c_str());
    if (!gtk_init_check(nullptr, nullptr))
      return falha("SHELL", "não foi possível abrir a tela (nenhum servidor gráfico disponível)");
    fases::marcar("gtk-iniciado");
    // Depois do gtk_init, que põe a classe com inicial maiúscula.
    gdk_set_program_class(app_id.c_str());
    aplicacao_ = gtk_application_new(app_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    area_ = std::make_unique<AreaGio>(G_APPLICATION(aplicacao_), app_id);
    auto segredo = sortear_segredo();
    if (!segredo) return falha(segredo.error());
    segredo_ = std::move(*segredo);
    g_set_application_name(std::string(config::produto).c_str());
    if (!config::debug) {
      // Estas variáveis expõem a página à inspeção remota; um release nunca as aceita.
      g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
      g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    }
    auto dados = std::string(g_get_user_data_dir()) + "/" + app_id + "/web";
    auto cache = std::string(g_get_user_cache_dir()) + "/" + app_id + "/web";
    WebKitWebsiteDataManager* gerente = webkit_website_data_manager_new(
        "base-data-directory", dados.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    contexto_ = webkit_web_context_new_with_website_data_manager(gerente);
    fases::marcar("contexto-web");
    g_object_unref(gerente);
    webkit_web_context_set_sandbox_enabled(contexto_, TRUE);
    // No modelo de visualizador o cache de memória não guarda nada sem dono: o que o
    // leitor antecipado baixa some antes de o parser pedir, e cada CSS e JS vinha duas vezes.
    webkit_web_context_set_cache_model(contexto_, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);

    std::string esquema(ORIGEM_DO_APP.esquema);
    webkit_web_context_register_uri_scheme(contexto_, esquema.c_str(), &ShellGtk::servir, this, nullptr);
    auto* seguranca = webkit_web_context_get_security_manager(contexto_);
    webkit_security_manager_register_uri_scheme_as_secure(seguranca, esquema.c_str());
    g_signal_connect(contexto_, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* d) {
                       webkit_download_cancel(d);
                     }),
                     nullptr);
    if constexpr (config::debug) {
      // Automação (WebDriver) só existe no build de desenvolvimento.
      webkit_web_context_set_automation_allowed(contexto_, TRUE);
      g_signal_connect(contexto_, "automation-started", G_CALLBACK(&ShellGtk::automacao_iniciada), this);
    }
    return {};
  }

  Resultado<void> rodar(std::function<Resultado<void>(Shell&)> preparar) override {
    preparar_ = std::move(preparar);
    GError* erro = nullptr;
    if (!g_application_register(G_APPLICATION(aplicacao_), nullptr, &erro)) {
      std::string texto = erro ? erro->message : "motivo desconhecido";
      g_clear_error(&erro);
      return falha("SHELL", "não foi possível registrar o aplicativo: " + texto);
    }
    // Uma instância só: a segunda entrega a ativação à que já está aberta
    // (que traz a janela para a frente) e sai com sucesso.
    if (g_application_get_is_remote(G_APPLICATION(aplicacao_))) {
      g_application_activate(G_APPLICATION(aplicacao_));
      if (auto* conexao = g_application_get_dbus_connection(G_APPLICATION(aplicacao_)))
        g_dbus_connection_flush_sync(conexao, nullptr, nullptr);
      return {};
    }
    g_signal_connect(aplicacao_, "activate", G_CALLBACK(&ShellGtk::ativar), this);
    g_application_run(G_APPLICATION(aplicacao_), 0, nullptr);
    if (falha_) return falha(*falha_);
    return {};
  }

  Resultado<void> criar_janela(const JanelaConfig& j) override {
    // Uma janela por rótulo: a automação pode ter pedido a principal antes da preparação.
    for (const auto& v : visoes_)
      if (v->rotulo == j.rotulo) return {};
    auto* gerente = webkit_user_content_manager_new();
    std::string ponte(script_da_ponte);
    ponte.replace(ponte.find("@SEGREDO@"), 9, segredo_);
    auto* script = webkit_user_script_new(ponte.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(gerente, script);
    webkit_user_script_unref(script);
    if (fases::ligadas()) {
      std::string fases_js(script_das_fases);
      fases_js.replace(fases_js.find("@INICIO@"), 8, std::to_string(fases::inicio_na_epoca_ms()));
      auto* observador = webkit_user_script_new(fases_js.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(gerente, observador);
      webkit_user_script_unref(observador);
    }
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(gerente, canal_ipc, nullptr))
      return falha("SHELL", "não foi possível registrar o canal da página");

    bool automacao = config::debug && g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto_,
                                              "user-content-manager", gerente, "is-controlled-by-automation",
                                              automacao ? TRUE : FALSE, nullptr));
    g_object_unref(gerente);
    auto visao = std::make_shared<Visao>();
    visao->view = view;
    visao->rotulo = j.rotulo;
    visoes_.push_back(visao);
    auto* ligacao = new Ligacao{this, visao};
    g_signal_connect_data(gerente, (std::string("script-message-with-reply-received::") + canal_ipc).c_str(),
                          G_CALLBACK(&ShellGtk::mensagem), ligacao,
                          [](gpointer d, GClosure*) { delete static_cast<Ligacao*>(d); }, GConnectFlags{});

    auto* ajustes = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(ajustes, config::debug);
    webkit_settings_set_javascript_can_open_windows_automatically(ajustes, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(ajustes, FALSE);
    if (fases::ligadas()) {
      webkit_settings_set_enable_write_console_messages_to_stdout(ajustes, TRUE);
      g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent evento) {
                         // O início da carga é a primeira notícia do processo web.
                         if (evento == WEBKIT_LOAD_STARTED) fases::marcar("processo-web-pronto");
                         if (evento == WEBKIT_LOAD_COMMITTED) fases::marcar("carga-confirmada");
                       }),
                       nullptr);
    }

    GdkRGBA fundo{};
    if (!gdk_rgba_parse(&fundo, j.cor_de_fundo.c_str())) fundo = GdkRGBA{11 / 255.0, 17 / 255.0, 34 / 255.0, 1};
    webkit_web_view_set_background_color(view, &fundo);

    g_signal_connect(view, "decide-policy", G_CALLBACK(&ShellGtk::decidir), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*) -> GtkWidget* {
                       return nullptr;
                     }),
                     nullptr);

    auto* janela = gtk_application_window_new(aplicacao_);
    // window.close() da página ou o fim de uma sessão de automação fecham a janela.
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), janela);
    gtk_window_set_title(GTK_WINDOW(janela), j.titulo.c_str());
    GdkGeometry geometria{};
    geometria.min_width = j.largura_minima;
    geometria.min_height = j.altura_minima;
    gtk_window_set_geometry_hints(GTK_WINDOW(janela), nullptr, &geometria, GDK_HINT_MIN_SIZE);
    restaurar_geometria(GTK_WINDOW(janela), j);
    gtk_container_add(GTK_CONTAINER(janela), GTK_WIDGET(view));
    g_signal_connect(janela, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                       static_cast<Visao*>(d)->viva = false;
                     }),
                     visao.get());
    view_principal_ = view;
    janela_principal_ = GTK_WINDOW(janela);
    g_object_add_weak_pointer(G_OBJECT(janela), reinterpret_cast<gpointer*>(&janela_principal_));
    g_signal_connect_swapped(janela, "notify::is-active", G_CALLBACK(&ShellGtk::conferir_foco), this);
    g_signal_connect_swapped(janela, "window-state-event", G_CALLBACK(&ShellGtk::estado_mudou), this);
    g_signal_connect_swapped(janela, "configure-event", G_CALLBACK(&ShellGtk::configurada), this);
    g_signal_connect_swapped(janela, "destroy", G_CALLBACK(&ShellGtk::janela_fechada), this);
    g_signal_connect_swapped(janela, "map", G_CALLBACK(&ShellGtk::conferir_foco), this);
    g_signal_connect_swapped(janela, "unmap", G_CALLBACK(&ShellGtk::conferir_foco), this);

    std::string inicio = ORIGEM_DO_APP.texto() + "/" + j.conteudo;
    webkit_web_view_load_uri(view, inicio.c_str());
    if (fases::ligadas())
      g_signal_connect(janela, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*) -> gboolean {
                         fases::marcar("janela-na-tela");
                         return FALSE;
                       }),
                       nullptr);
    gtk_widget_show_all(janela);
    gtk_window_present(GTK_WINDOW(janela));
    gtk_widget_grab_focus(GTK_WIDGET(view));
    return {};
  }

  AreaDeAvisos* area_de_avisos() override { return area_.get(); }

  void ao_mudar_foco(std::function<void(bool na_frente)> retorno) override {
    foco_ = std::move(retorno);
    // A janela pode ter aberto atrás de outra antes de alguém perguntar.
    if (na_frente_ && foco_) foco_(*na_frente_);
  }

  void trazer_para_frente(const std::string& hash) override {
    if (!janela_principal_) return;
    gtk_window_present(janela_principal_);
    if (hash.empty() || !view_principal_) return;
    // O hash vem montado pelo lado nativo só com o número; vai como texto JSON, nunca como código.
    std::string js = "window.location.hash = " + nlohmann::json(hash).dump() + ";";
    webkit_web_view_evaluate_javascript(view_principal_, js.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  void agendar(std::chrono::milliseconds espera, std::function<void()> tarefa) override {
    auto* caixa = new std::function<void()>(std::move(tarefa));
    auto ms = static_cast<guint>(std::clamp<std::int64_t>(espera.count(), 0, G_MAXINT));
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, ms,
        [](gpointer dados) -> gboolean {
          (*static_cast<std::function<void()>*>(dados))();
          return G_SOURCE_REMOVE;
        },
        caixa, [](gpointer dados) { delete static_cast<std::function<void()>*>(dados); });
  }

 private:
  static gboolean estado_mudou(ShellGtk* self, GdkEventWindowState* evento) {
    if (evento && (evento->changed_mask & GDK_WINDOW_STATE_MAXIMIZED)) {
      self->geometria_.maximizada = evento->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
      self->adiar_gravacao();
    }
    conferir_foco(self);
    return FALSE;
  }

  // --- geometria ---

  // A geometria da última vez, trazida para um monitor que existe; sem ela, o
  // tamanho da configuração, centrado.
  void restaurar_geometria(GtkWindow* janela, const JanelaConfig& j) {
    GdkDisplay* tela = gtk_widget_get_display(GTK_WIDGET(janela));
    com_posicao_ = posicao_disponivel(tela);
    auto salva = carregar_geometria_salva();
    if (salva && !com_posicao_) salva->posicao.reset();
    const auto p =
        posicionar(salva, areas_de_trabalho(tela), {j.largura_minima, j.altura_minima}, {j.largura, j.altura});
    gtk_window_set_default_size(janela, p.retangulo.largura, p.retangulo.altura);
    if (p.posicao_salva)
      gtk_window_move(janela, p.retangulo.x, p.retangulo.y);
    else
      gtk_window_set_position(janela, GTK_WIN_POS_CENTER);
    // Antes de mostrar: a janela normal fica no retângulo acima, para onde ela volta ao desmaximizar.
    if (p.maximizada) gtk_window_maximize(janela);
    geometria_.tamanho = {p.retangulo.largura, p.retangulo.altura};
    if (p.posicao_salva) geometria_.posicao = Ponto{p.retangulo.x, p.retangulo.y};
    geometria_.maximizada = p.maximizada;
    gravada_ = salva;
  }

  // Só a janela normal conta: maximizada, em tela cheia ou encostada num lado,
  // o tamanho é do sistema, e é o da janela normal que volta ao desmaximizar.
  static gboolean configurada(ShellGtk* self, GdkEventConfigure*) {
    GtkWindow* j = self->janela_principal_;
    GdkWindow* w = j ? gtk_widget_get_window(GTK_WIDGET(j)) : nullptr;
    if (!w || (gdk_window_get_state(w) & ESTADOS_FORA_DO_NORMAL)) return FALSE;
    int largura = 0, altura = 0;
    gtk_window_get_size(j, &largura, &altura);
    self->geometria_.tamanho = {largura, altura};
    if (self->com_posicao_) {
      int x = 0, y = 0;
      gtk_window_get_position(j, &x, &y);
      self->geometria_.posicao = Ponto{x, y};
    }
    self->adiar_gravacao();
    return FALSE;
  }

  void adiar_gravacao() {
    if (gravacao_) g_source_remove(gravacao_);
    gravacao_ = g_timeout_add(
        ESPERA_DA_GEOMETRIA_MS,
        [](gpointer dados) -> gboolean {
          auto* self = static_cast<ShellGtk*>(dados);
          self->gravacao_ = 0;
          self->gravar_geometria();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  void gravar_geometria() {
    if (gravada_ == geometria_) return;
    guardar_geometria_salva(geometria_);
    gravada_ = geometria_;
  }

  static void janela_fechada(ShellGtk* self) {
    if (self->gravacao_) {
      g_source_remove(self->gravacao_);
      self->gravacao_ = 0;
    }
    self->gravar_geometria();
  }

  // Na frente: ativa, mapeada e não minimizada. Só avisa quando muda.
  static void conferir_foco(ShellGtk* self) {
    bool na_frente = false;
    if (auto* j = self->janela_principal_) {
      GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(j));
      bool minimizada = w && (gdk_window_get_state(w) & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN));
      na_frente = gtk_window_is_active(j) && gtk_widget_get_mapped(GTK_WIDGET(j)) && !minimizada;
    }
    if (self->na_frente_ && *self->na_frente_ == na_frente) return;
    self->na_frente_ = na_frente;
    if (self->foco_) self->foco_(na_frente);
  }

  struct Ligacao {
    ShellGtk* shell;
    std::shared_ptr<Visao> visao;
  };

  static void servir(WebKitURISchemeRequest* pedido, gpointer dados) {
    auto* self = static_cast<ShellGtk*>(dados);
    const char* uri = webkit_uri_scheme_request_get_uri(pedido);
    // O esquema só é registrado neste contexto; outro host nele não é o aplicativo.
    auto caminho = caminho_pedido(uri ? uri : "");
    if (!caminho) {
      GError* erro = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "fora da origem do aplicativo");
      webkit_uri_scheme_request_finish_error(pedido, erro);
      g_error_free(erro);
      return;
    }
    if (fases::ligadas()) fases::marcar("servido:" + *caminho);
    auto conteudo = responder_do_app(*caminho, self->config_.csp);
    auto* cabecalhos = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [nome, valor] : conteudo.cabecalhos)
      soup_message_headers_append(cabecalhos, nome.c_str(), valor.c_str());
    auto tamanho = static_cast<gint64>(conteudo.corpo.size());
    auto* bytes = g_bytes_new(conteudo.corpo.data(), conteudo.corpo.size());
    auto* fluxo = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    auto* resposta = webkit_uri_scheme_response_new(fluxo, tamanho);
    g_object_unref(fluxo);
    webkit_uri_scheme_response_set_status(resposta, static_cast<guint>(conteudo.status), nullptr);
    auto tipo = conteudo.tipo.substr(0, conteudo.tipo.find(';'));
    webkit_uri_scheme_response_set_content_type(resposta, tipo.c_str());
    webkit_uri_scheme_response_set_http_headers(resposta, cabecalhos);
    webkit_uri_scheme_request_finish_with_response(pedido, resposta);
    g_object_unref(resposta);
  }

  // A primeira ativação prepara o programa; as seguintes vêm de uma segunda
  // partida e só trazem a janela para a frente.
  static void ativar(GApplication* aplicacao, gpointer dados) {
    auto* self = static_cast<ShellGtk*>(dados);
    if (self->preparado_) {
      if (self->janela_principal_) gtk_window_present(self->janela_principal_);
      return;
    }
    self->preparado_ = true;
    fases::marcar("ativado");
    // Segura o aplicativo durante a preparação: a janela ainda não existe.
    g_application_hold(aplicacao);
    if (auto r = self->preparar_(*self); !r) {
      self->falha_ = r.error();
      g_application_quit(aplicacao);
    }
    g_application_release(aplicacao);
  }

  static gboolean decidir(WebKitWebView*, WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo, gpointer) {
    switch (tipo) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        auto* acao = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decisao));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(acao));
        if (uri && na_origem_do_app(uri))
          webkit_policy_decision_use(decisao);
        else
          webkit_policy_decision_ignore(decisao);
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decisao);
        return TRUE;
      case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        auto* resposta = WEBKIT_RESPONSE_POLICY_DECISION(decisao);
        // Nada que a visão não saiba mostrar vira download.
        if (!webkit_response_policy_decision_is_mime_type_supported(resposta)) {
          webkit_policy_decision_ignore(decisao);
          return TRUE;
        }
        return FALSE;
      }
    }
    return FALSE;
  }

  static gboolean mensagem(WebKitUserContentManager*, JSCValue* valor, WebKitScriptMessageReply* resposta,
                           gpointer dados) {
    auto* ligacao = static_cast<Ligacao*>(dados);
    JSCContext* js = jsc_value_get_context(valor);
    g_object_ref(js);
    webkit_script_message_reply_ref(resposta);

    Responder responder = [resposta, js](Resposta r) {
      auto texto = envelope(r);
      auto devolver = [resposta, js, texto = std::move(texto)] {
        JSCValue* v = jsc_value_new_string(js, texto.c_str());
        webkit_script_message_reply_return_value(resposta, v);
        g_object_unref(v);
        webkit_script_message_reply_unref(resposta);
        g_object_unref(js);
      };
      if (na_thread_principal())
        devolver();
      else
        na_principal(std::move(devolver));
    };

    std::optional<MensagemDaPagina> msg;
    if (jsc_value_is_string(valor)) {
      char* bruto = jsc_value_to_string(valor);
      msg = ler_mensagem(bruto, ligacao->shell->segredo_);
      g_free(bruto);
    }
    if (!msg) {
      responder(Resposta::recusa("Mensagem inválida para o aplicativo"));
      return TRUE;
    }
    // Sem o segredo a mensagem não veio do script da ponte (um iframe, um
    // script que chama o canal direto): quem chamou não é a janela, e o portão
    // recusa como recusa qualquer outro.
    auto visao = ligacao->visao;
    Chamador chamador{msg->com_segredo ? visao->rotulo : std::string(), [visao] { return ler_endereco(visao); }};
    ligacao->shell->despachante_.despachar(msg->comando, msg->args.dump(), std::move(chamador), std::move(responder));
    return TRUE;
  }

  static void automacao_iniciada(WebKitWebContext*, WebKitAutomationSession* sessao, gpointer dados) {
    auto* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(config::produto).c_str());
    unsigned v[3] = {};
    std::sscanf(std::string(config::versao).c_str(), "%u.%u.%u", &v[0], &v[1], &v[2]);
    webkit_application_info_set_version(info, v[0], v[1], v[2]);
    webkit_automation_session_set_application_info(sessao, info);
    webkit_application_info_unref(info);
    g_signal_connect(sessao, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) -> WebKitWebView* {
                       auto* self = static_cast<ShellGtk*>(d);
                       if (!self->view_principal_) {
                         if (const auto* j = self->config_.janela(janela_principal)) (void)self->criar_janela(*j);
                       }
                       return self->view_principal_;
                     }),
                     dados);
  }

  const ShellConfig& config_;
  Despachante& despachante_;
  WebKitWebContext* contexto_ = nullptr;
  std::string segredo_;
  std::function<Resultado<void>(Shell&)> preparar_;
  std::optional<Erro> falha_;
  std::vector<std::shared_ptr<Visao>> visoes_;
  WebKitWebView* view_principal_ = nullptr;
  GtkWindow* janela_principal_ = nullptr;
  GtkApplication* aplicacao_ = nullptr;
  bool preparado_ = false;
  std::unique_ptr<AreaGio> area_;
  std::function<void(bool)> foco_;
  std::optional<bool> na_frente_;
  GeometriaSalva geometria_{};
  std::optional<GeometriaSalva> gravada_;
  bool com_posicao_ = true;
  guint gravacao_ = 0;
};

}  // namespace

// Quem abre pelo terminal lê a linha; pelo menu, o ambiente mostra a saída de erro no diário.
void avisar_falha_ao_iniciar(const Erro&) {}

Resultado<std::unique_ptr<Shell>> criar_shell(const ShellConfig& config, Despachante& despachante) {
  auto shell = std::make_unique<ShellGtk>(config, despachante);
  if (auto r = shell->iniciar(); !r) return falha(r.error());
  return std::unique_ptr<Shell>(std::move(shell));
}

}  // namespace marlune
