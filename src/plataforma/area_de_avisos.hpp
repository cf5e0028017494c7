// A área de notificações do sistema: mostrar e retirar um aviso, e saber do
// clique nele. Cada sistema tem o seu adaptador; quem decide o que mostrar é a
// lógica pura de avisos, que não conhece nenhum deles.
#pragma once

#include <functional>
#include <string>

namespace marlune {

struct AvisoSistema {
  std::string id;      // o mesmo id troca o aviso que já está na área
  std::string titulo;  // o nome do aplicativo
  std::string corpo;   // texto simples: o adaptador nunca deixa o servidor ler marcação nele
  std::string icone;   // nome de ícone do sistema; vazio: o do produto
};

class AreaDeAvisos {
 public:
  virtual ~AreaDeAvisos() = default;
  // Só na thread principal. Retirar o que não está na área não faz nada.
  virtual void mostrar(const AvisoSistema& aviso) = 0;
  virtual void retirar(const std::string& id) = 0;
  // O clique num aviso chega com o id dele, na thread principal.
  virtual void ao_clicar(std::function<void(const std::string& id)> retorno) = 0;
};

}  // namespace marlune
