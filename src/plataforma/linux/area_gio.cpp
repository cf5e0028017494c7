/*
 * Sends notices as GNotifications and brings a click on one back to a callback. The notice id ties
 * it together: mostrar sends under it and stores it as the action's target, retirar withdraws by
 * it, and ativada hands it to the callback set by ao_clicar.
 */
#include "plataforma/linux/area_gio.hpp"

namespace marlune {
namespace {

constexpr const char* nome_da_acao = "aviso";

}  // namespace

AreaGio::AreaGio(GApplication* aplicacao, std::string icone_do_produto)
    : aplicacao_(aplicacao),
      icone_do_produto_(std::move(icone_do_produto)),
      acao_(g_simple_action_new(nome_da_acao, G_VARIANT_TYPE_STRING)) {
  g_signal_connect(acao_, "activate", G_CALLBACK(&AreaGio::ativada), this);
  g_action_map_add_action(G_ACTION_MAP(aplicacao_), G_ACTION(acao_));
}

// The application is borrowed, so it must still exist here; the unref gives back only the
// constructor's own reference to the action.
AreaGio::~AreaGio() {
  g_action_map_remove_action(G_ACTION_MAP(aplicacao_), nome_da_acao);
  g_signal_handlers_disconnect_by_data(acao_, this);
  g_object_unref(acao_);
}

void AreaGio::mostrar(const AvisoSistema& aviso) {
  GNotification* n = g_notification_new(aviso.titulo.c_str());
  // Há servidores que leem marcação no corpo: o texto do serviço vai sempre escapado.
  gchar* corpo = g_markup_escape_text(aviso.corpo.c_str(), -1);
  g_notification_set_body(n, corpo);
  g_free(corpo);
  GIcon* icone = g_themed_icon_new(aviso.icone.empty() ? icone_do_produto_.c_str() : aviso.icone.c_str());
  g_notification_set_icon(n, icone);
  g_object_unref(icone);
  g_notification_set_default_action_and_target(n, (std::string("app.") + nome_da_acao).c_str(), "s",
                                                aviso.id.c_str());
  // Sending again with the same id replaces the earlier notice instead of adding another.
  g_application_send_notification(aplicacao_, aviso.id.c_str(), n);
  g_object_unref(n);
}

void AreaGio::retirar(const std::string& id) { g_application_withdraw_notification(aplicacao_, id.c_str()); }

void AreaGio::ao_clicar(std::function<void(const std::string& id)> retorno) { clique_ = std::move(retorno); }

void AreaGio::ativada(GSimpleAction*, GVariant* parametro, gpointer dados) {
  auto* self = static_cast<AreaGio*>(dados);
  // Clicks that arrive before ao_clicar has set a callback are dropped.
  if (!self->clique_ || !parametro || !g_variant_is_of_type(parametro, G_VARIANT_TYPE_STRING)) return;
  self->clique_(g_variant_get_string(parametro, nullptr));
}

}  // namespace marlune
