/*
 * Exposes the service client to the command dispatcher, pairing an argument check with an action
 * for each command. The action reads its arguments, starts work on the shared Cliente and hands
 * the result to Concluir through a callback. Each command holds a shared_ptr, so the client lives
 * as long as the commands do. Registration ties the names to these commands, and warming up is
 * posted separately to an executor.
 */
#include "sessao/comandos_sessao.hpp"

#include "sessao/login.hpp"

#include <marlune/config.hpp>

namespace marlune {

namespace {

// Exceções de biblioteca param aqui: o comando sempre responde. O trabalho só
// começa a troca; a resposta vem depois, pelo retorno, sem thread esperando.
template <class F>
void responder(const Concluir& concluir, F&& trabalho) {
  // This covers only what is thrown while the work is being started; a callback that runs later on
  // another thread is outside this try.
  try {
    // concluir is captured by copy because the answer may arrive after this function has returned.
    trabalho([concluir](Resultado<api::Json> r) { concluir(std::move(r)); });
  } catch (const std::exception&) {
    concluir(falha("INTERNO", "Algo deu errado no aplicativo. Tente de novo."));
  }
}

// The returned text is the refusal message; nullopt means the argument is acceptable, whether
// absent, null or a string.
std::optional<std::string> texto_opcional(const Args& args, const char* nome, const char* comando) {
  auto it = args.find(nome);
  if (it == args.end() || it->is_null() || it->is_string()) return std::nullopt;
  return std::string("O comando ") + comando + " aceita em '" + nome + "' só texto ou null";
}

}  // namespace

Comando comando_api_request(std::shared_ptr<Cliente> cliente) {
  auto obrigatorios = textos_obrigatorios("api_request", {"method", "path"});
  return Comando{
      Execucao::tarefa,
      [obrigatorios](const Args& args) -> std::optional<std::string> {
        // Required fields are checked first, and their refusal wins over one about idempotencyKey.
        if (auto recusa = obrigatorios(args)) return recusa;
        return texto_opcional(args, "idempotencyKey", "api_request");
      },
      [cliente](const Args& args, Concluir concluir) {
        // Capturing args by reference works because responder runs this lambda before returning;
        // the later network callback captures only retorno.
        responder(concluir, [&](RetornoJson retorno) {
          // at() and get() throw on a missing field or wrong type, so they rely on the check
          // above, with responder catching what remains.
          auto metodo = api::normalizar_metodo(args.at("method").get<std::string>());
          if (!metodo) return retorno(falha(metodo.error()));
          // An absent body and an explicit null both reach chamada as JSON null.
          const api::Json corpo = args.contains("body") ? args.at("body") : api::Json(nullptr);
          std::optional<std::string> chave;
          // A null key is treated like an absent one, while an empty string is still passed on as
          // a key.
          if (auto k = args.find("idempotencyKey"); k != args.end() && k->is_string()) chave = k->get<std::string>();
          cliente->chamada(*metodo, args.at("path").get<std::string>(), corpo, chave,
                           [retorno](Resultado<RespostaApi> r) {
                             // The error is wrapped again because the two Resultado types carry
                             // different values.
                             if (!r) return retorno(falha(r.error()));
                             retorno(r->json());
                           });
        });
      }};
}

Comando comando_auth_solicitar_codigo(std::shared_ptr<Cliente> cliente) {
  return Comando{Execucao::tarefa, textos_obrigatorios("auth_solicitar_codigo", {"email"}),
                 [cliente](const Args& args, Concluir concluir) {
                   responder(concluir, [&](RetornoJson retorno) {
                     login::solicitar_codigo(*cliente, args.at("email").get<std::string>(), std::move(retorno));
                   });
                 }};
}

Comando comando_auth_verificar(std::shared_ptr<Cliente> cliente) {
  return Comando{Execucao::tarefa, textos_obrigatorios("auth_verificar", {"email", "codigo"}),
                 [cliente](const Args& args, Concluir concluir) {
                   responder(concluir, [&](RetornoJson retorno) {
                     login::verificar(*cliente, args.at("email").get<std::string>(),
                                      args.at("codigo").get<std::string>(), std::move(retorno));
                   });
                 }};
}

// The build flag is fixed when the command is created and handed to the login code with each call,
// so callers cannot set it through the arguments.
Comando comando_auth_dev_entrar(std::shared_ptr<Cliente> cliente, bool build_de_desenvolvimento) {
  return Comando{Execucao::tarefa, textos_obrigatorios("auth_dev_entrar", {"email"}),
                 [cliente, build_de_desenvolvimento](const Args& args, Concluir concluir) {
                   responder(concluir, [&](RetornoJson retorno) {
                     login::entrar_como(*cliente, args.at("email").get<std::string>(), build_de_desenvolvimento,
                                        std::move(retorno));
                   });
                 }};
}

Comando comando_auth_sair(std::shared_ptr<Cliente> cliente) {
  return Comando{Execucao::tarefa, sem_argumentos, [cliente](const Args&, Concluir concluir) {
                   responder(concluir, [&](RetornoJson retorno) { login::sair(*cliente, std::move(retorno)); });
                 }};
}

Comando comando_auth_status(std::shared_ptr<Cliente> cliente) {
  return Comando{Execucao::tarefa, sem_argumentos, [cliente](const Args&, Concluir concluir) {
                   responder(concluir, [&](RetornoJson retorno) { login::status(*cliente, std::move(retorno)); });
                 }};
}

// Each name here must match the one given to that command's argument check, since refusal messages
// are built from the latter.
void registrar_comandos_servico(Despachante& d, std::shared_ptr<Cliente> cliente) {
  d.registrar("api_request", comando_api_request(cliente));
  d.registrar("auth_solicitar_codigo", comando_auth_solicitar_codigo(cliente));
  d.registrar("auth_verificar", comando_auth_verificar(cliente));
  d.registrar("auth_dev_entrar", comando_auth_dev_entrar(cliente, config::debug));
  d.registrar("auth_sair", comando_auth_sair(cliente));
  d.registrar("auth_status", comando_auth_status(cliente));
}

void iniciar_aquecimento(std::shared_ptr<Cliente> cliente, Executor& executor) {
  // The task holds its own shared_ptr, keeping the client alive until warming up has run, and no
  // result is reported back. Unlike the commands, it does not pass through responder, so
  // exceptions are left to the executor.
  executor.postar([cliente] { login::aquecer(*cliente); });
}

}  // namespace marlune
