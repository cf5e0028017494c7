/*
 * Takes a command call from the page through its checks and brings back one reply. despachar looks
 * up the name, parses the arguments and validates them, refusing with plain text when one of these
 * fails. The window gate comes last, just before the handler, and fails with a structured error
 * like the handler's own. Resposta keeps the two kinds of failure apart.
 */
#include "shell/comandos.hpp"

#include "comum/json_limite.hpp"
#include "url/url.hpp"

namespace marlune {

Resposta Resposta::de(Resultado<nlohmann::ordered_json> r) {
  Resposta resposta;
  if (r) {
    resposta.valor = std::move(*r);
  } else {
    resposta.tipo = Tipo::erro;
    resposta.valor = r.error().json();
  }
  return resposta;
}

Resposta Resposta::recusa(std::string texto) {
  Resposta resposta;
  resposta.tipo = Tipo::recusa;
  resposta.texto = std::move(texto);
  return resposta;
}

bool na_origem_do_app(std::string_view endereco, const OrigemApp& origem) {
  auto u = url::analisar(endereco);
  // Scheme and host must match exactly, and a port, user or password rules the address out, so a
  // look-alike such as one with "user@" before the host doesn't pass.
  return u && u->esquema == origem.esquema && u->host && *u->host == origem.host && !u->porta &&
         u->usuario.empty() && u->senha.empty();
}

Resultado<void> portao(const Chamador& chamador) {
  auto negado = [] { return falha("JANELA_NEGADA", "Comando disponível só na janela do aplicativo"); };
  if (chamador.janela != janela_principal) return negado();
  // endereco_atual may be an empty std::function, and calling that would throw.
  if (!chamador.endereco_atual) return negado();
  auto endereco = chamador.endereco_atual();
  if (!endereco || !na_origem_do_app(*endereco)) return negado();
  return {};
}

Despachante::Despachante(std::set<std::string, std::less<>> lista_de_acesso, Executor& executor)
    : lista_de_acesso_(std::move(lista_de_acesso)), executor_(executor) {}

// The command is held by shared_ptr, so registering the same name again doesn't disturb a call
// already queued with the old one.
void Despachante::registrar(std::string nome, Comando comando) { comandos_[std::move(nome)] = std::make_shared<const Comando>(std::move(comando)); }

void Despachante::despachar(std::string_view nome, std::string_view args_json, Chamador chamador,
                            Responder responder) {
  auto achado = comandos_.find(nome);
  // A command must be both registered and on the access list; the reply is the same for either
  // lack.
  if (achado == comandos_.end() || !lista_de_acesso_.contains(nome)) {
    responder(Resposta::recusa("Comando desconhecido ou não permitido: " + std::string(nome)));
    return;
  }
  // Aninhamento acima do limite nem é lido: nada depois (nem a escrita do corpo) é recursivo sem fim.
  Args args = args_json.empty()           ? Args::object()
              : fundo_demais(args_json) ? Args(nullptr)
                                          : Args::parse(args_json, nullptr, false);
  // Catches every bad form at once: too deep gives null, broken JSON gives a discarded value, and
  // an array or number isn't an object. Empty text became {} and passes.
  if (!args.is_object()) {
    responder(Resposta::recusa("Argumentos inválidos para o comando " + std::string(nome)));
    return;
  }
  auto comando = achado->second;
  if (comando->conferir) {
    // Runs before queueing, so malformed arguments never occupy the executor and handlers can rely
    // on the fields checked.
    if (auto recusa = comando->conferir(args)) {
      responder(Resposta::recusa(std::move(*recusa)));
      return;
    }
  }

  // O responder é chamado uma única vez, venha a conclusão de onde vier.
  auto rodar = [comando, args = std::move(args), chamador = std::move(chamador),
                responder = std::move(responder)]() mutable {
    // The gate is tested when the command runs, not when it is queued, because the page may have
    // navigated away in the meantime.
    if (auto ok = portao(chamador); !ok) {
      responder(Resposta::de(falha(ok.error())));
      return;
    }
    // args belongs to this closure, which can be gone before an asynchronous handler concludes;
    // such a handler must copy what it needs.
    comando->executar(args, [responder = std::move(responder)](Resultado<nlohmann::ordered_json> r) {
      responder(Resposta::de(std::move(r)));
    });
  };
  // An immediate command runs on the caller's thread and holds it until the handler returns.
  if (comando->execucao == Execucao::imediata)
    rodar();
  else
    executor_.postar(std::move(rodar));
}

std::optional<std::string> sem_argumentos(const Args&) { return std::nullopt; }

std::function<std::optional<std::string>(const Args&)> textos_obrigatorios(std::string comando,
                                                                                     std::vector<std::string> campos) {
  return [comando = std::move(comando), campos = std::move(campos)](const Args& args)
             -> std::optional<std::string> {
    for (const auto& campo : campos) {
      auto it = args.find(campo);
      // The first bad field in list order is the one reported. Empty strings and extra fields
      // pass, so content is left to the handler.
      if (it == args.end() || !it->is_string())
        return "O comando " + comando + " precisa do texto '" + campo + "'";
    }
    return std::nullopt;
  };
}

}  // namespace marlune
