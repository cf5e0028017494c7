// A área de avisos pelo GNotification do aplicativo: funciona com o servidor de
// notificações do freedesktop e com o do próprio ambiente.
#pragma once

#include "plataforma/area_de_avisos.hpp"

#include <gio/gio.h>

#include <string>

namespace marlune {

class AreaGio final : public AreaDeAvisos {
 public:
  // O aplicativo precisa estar registrado antes do primeiro aviso.
  AreaGio(GApplication* aplicacao, std::string icone_do_produto);
  ~AreaGio() override;
  AreaGio(const AreaGio&) = delete;
  AreaGio& operator=(const AreaGio&) = delete;

  void mostrar(const AvisoSistema& aviso) override;
  void retirar(const std::string& id) override;
  void ao_clicar(std::function<void(const std::string& id)> retorno) override;

 private:
  static void ativada(GSimpleAction* acao, GVariant* parametro, gpointer dados);

  GApplication* aplicacao_;
  std::string icone_do_produto_;
  GSimpleAction* acao_;
  std::function<void(const std::string&)> clique_;
};

}  // namespace marlune
