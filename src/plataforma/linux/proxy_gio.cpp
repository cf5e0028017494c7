// O proxy pelo GProxyResolver padrão do GIO: as configurações do ambiente, os
// scripts de configuração automática pelos ajudantes do sistema (quando
// instalados) e as variáveis de ambiente.
#include "plataforma/proxy_do_sistema.hpp"

#include <gio/gio.h>

#include <memory>
#include <string_view>

namespace marlune {
namespace {

constexpr std::string_view marca_loopback = "<-loopback>";
constexpr const char* esquema_gnome = "org.gnome.system.proxy";

bool tem_marca(std::string_view lista) {
  for (std::size_t i = 0; i < lista.size();) {
    auto fim = lista.find_first_of(", ", i);
    if (fim == std::string_view::npos) fim = lista.size();
    if (lista.substr(i, fim - i) == marca_loopback) return true;
    i = fim + 1;
  }
  return false;
}

// As configurações do GNOME, quando o esquema existe; sem ele, nada (g_settings_new abortaria).
GSettings* configuracoes_gnome() {
  GSettingsSchemaSource* fonte = g_settings_schema_source_get_default();
  if (!fonte) return nullptr;
  GSettingsSchema* esquema = g_settings_schema_source_lookup(fonte, esquema_gnome, TRUE);
  if (!esquema) return nullptr;
  GSettings* s = g_settings_new_full(esquema, nullptr, nullptr);
  g_settings_schema_unref(esquema);
  return s;
}

// "http://usuario:senha@host:porta" → "http://host:porta": o registro nunca leva credenciais.
std::string sem_credenciais(std::string_view v) {
  auto esquema = v.find("://");
  auto inicio = esquema == std::string_view::npos ? 0 : esquema + 3;
  auto arroba = v.find('@', inicio);
  auto barra = v.find('/', inicio);
  if (arroba == std::string_view::npos || (barra != std::string_view::npos && arroba > barra)) return std::string(v);
  return std::string(v.substr(0, inicio)) + std::string(v.substr(arroba + 1));
}

class ProxyGio final : public ProxyDoSistema {
 public:
  Resultado<std::vector<std::string>> consultar(const std::string& url) override {
    GError* erro = nullptr;
    gchar** lista = g_proxy_resolver_lookup(g_proxy_resolver_get_default(), url.c_str(), nullptr, &erro);
    if (!lista) {
      std::string motivo = erro ? erro->message : "motivo desconhecido";
      g_clear_error(&erro);
      return falha("PROXY", "o sistema não disse qual proxy usar: " + motivo);
    }
    std::vector<std::string> entradas;
    for (gchar** p = lista; *p; ++p) entradas.emplace_back(*p);
    g_strfreev(lista);
    return entradas;
  }

  bool loopback_pelo_proxy() override {
    for (const char* nome : {"no_proxy", "NO_PROXY"})
      if (const char* v = g_getenv(nome); v && tem_marca(v)) return true;
    GSettings* s = configuracoes_gnome();
    if (!s) return false;
    gchar** hosts = g_settings_get_strv(s, "ignore-hosts");
    bool marca = false;
    for (gchar** h = hosts; h && *h && !marca; ++h) marca = std::string_view(*h) == marca_loopback;
    g_strfreev(hosts);
    g_object_unref(s);
    return marca;
  }

  std::string descrever() override {
    std::string d = std::string("pelo sistema (") + G_OBJECT_TYPE_NAME(g_proxy_resolver_get_default()) + ")";
    for (const char* nome : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                             "NO_PROXY"})
      if (const char* v = g_getenv(nome); v && *v) d += "; " + std::string(nome) + "=" + sem_credenciais(v);
    if (GSettings* s = configuracoes_gnome()) {
      gchar* modo = g_settings_get_string(s, "mode");
      d += std::string("; GNOME: modo ") + (modo ? modo : "?");
      g_free(modo);
      g_object_unref(s);
    }
    return d;
  }
};

}  // namespace

std::shared_ptr<ProxyDoSistema> proxy_do_sistema() { return std::make_shared<ProxyGio>(); }

}  // namespace marlune
