// O piso da partida: uma janela GTK com uma visão WebKitGTK nos mesmos ajustes da
// Marlune (contexto próprio, sandbox, modelo de cache, esquema privado seguro,
// renderizador escolhido do mesmo jeito) e uma página trivial. Imprime a hora da
// marca da página e as fases que a Marlune também marca (main, janela-na-tela,
// processo-web-pronto), em ms da época; o lado-a-lado mede dali o início do processo.
#include "plataforma/linux/sinais_gl.hpp"
#include "shell/origem.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include <time.h>

namespace {

// Opens one GTK window with a WebKitGTK view on a constant page and prints timestamps along the
// way. main stamps its start, settles the rendering variable and runs the application; ativar
// builds the context, the message handler and the view, then asks for a URL in the private scheme.
// servir answers it with this page, whose script posts its own clock back to marca. Process and
// page stamps are both epoch milliseconds, so they can be subtracted from each other.
constexpr const char* PAGINA = R"(<!doctype html><html lang="pt-BR"><meta charset="utf-8"><title>Piso</title>
<body style="margin:0;background:#0b1122;color:#e8ecf6;font:14px sans-serif"><p>Piso da visão web</p>
<script>performance.mark("piso"); webkit.messageHandlers.piso.postMessage(performance.timeOrigin + performance.now());</script>)";

void fase(const char* nome) {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  // 5 s and 250000000 ns print as 5250.0. The wall clock is used because the page's timeOrigin
  // counts from the same epoch.
  std::printf("[piso] %s %.1f\n", nome, static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6);
  // stdout is block-buffered when it goes to a pipe, so without this a reader would get the stamps
  // late.
  std::fflush(stdout);
}

// The requested path is not looked at: any URL in the scheme gets the same page. The stream
// borrows PAGINA without copying it, which works because the constant outlives every request.
void servir(WebKitURISchemeRequest* pedido, gpointer) {
  GInputStream* corpo = g_memory_input_stream_new_from_data(PAGINA, -1, nullptr);
  webkit_uri_scheme_request_finish(pedido, corpo, -1, "text/html; charset=utf-8");
  g_object_unref(corpo);
}

void marca(WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer) {
  JSCValue* valor = webkit_javascript_result_get_js_value(r);
  // The label is fixed here; the mark set inside the page has another name, "piso".
  std::printf("[piso] marlune:login %.1f\n", jsc_value_to_double(valor));
  std::fflush(stdout);
}

void ativar(GtkApplication* app, gpointer) {
  std::string casa = g_get_user_data_dir();
  auto* gerente = webkit_website_data_manager_new("base-data-directory", (casa + "/piso/web").c_str(),
                                                  "base-cache-directory",
                                                  (std::string(g_get_user_cache_dir()) + "/piso/web").c_str(), nullptr);
  auto* contexto = webkit_web_context_new_with_website_data_manager(gerente);
  g_object_unref(gerente);
  // Has to be set before the context launches its first web process.
  webkit_web_context_set_sandbox_enabled(contexto, TRUE);
  webkit_web_context_set_cache_model(contexto, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  std::string esquema(marlune::ORIGEM_DO_APP.esquema);
  webkit_web_context_register_uri_scheme(contexto, esquema.c_str(), servir, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(contexto),
                                                        esquema.c_str());
  auto* conteudo = webkit_user_content_manager_new();
  // Connected before the handler is registered, so no message can arrive without a listener.
  g_signal_connect(conteudo, "script-message-received::piso", G_CALLBACK(marca), nullptr);
  webkit_user_content_manager_register_script_message_handler(conteudo, "piso");
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto, "user-content-manager", conteudo, nullptr));
  // The view holds its own references by now; these calls drop only the ones created here.
  g_object_unref(conteudo);
  g_object_unref(contexto);
  // Same colour as the page's #0b1122, so the view does not flash another background before the
  // first paint.
  GdkRGBA fundo{11 / 255.0, 17 / 255.0, 34 / 255.0, 1};
  webkit_web_view_set_background_color(view, &fundo);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent evento) {
                     if (evento == WEBKIT_LOAD_STARTED) fase("processo-web-pronto");
                   }),
                   nullptr);
  auto* janela = gtk_application_window_new(app);
  gtk_window_set_default_size(GTK_WINDOW(janela), 1440, 900);
  gtk_container_add(GTK_CONTAINER(janela), GTK_WIDGET(view));
  g_signal_connect(janela, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*) -> gboolean {
                     fase("janela-na-tela");
                     return FALSE;
                   }),
                   nullptr);
  // The load is requested before the window is shown, so it does not wait for the window to be
  // mapped.
  webkit_web_view_load_uri(view, (marlune::ORIGEM_DO_APP.texto() + "/piso.html").c_str());
  gtk_widget_show_all(janela);
}

}  // namespace

int main() {
  fase("main");
  auto desenho = marlune::escolher_renderizacao(marlune::ler_sinais_do_gl());
  // Must come before any web process exists, since child processes inherit the environment as it
  // is when they are launched.
  if (desenho.desligar_dmabuf) g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", TRUE);
  g_set_prgname("piso-webkit");
  // NON_UNIQUE makes each run activate in its own process instead of handing over to an instance
  // already open.
  auto* app = gtk_application_new("org.marlune.PisoWebkit", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(ativar), nullptr);
  int r = g_application_run(G_APPLICATION(app), 0, nullptr);
  g_object_unref(app);
  return r;
}
