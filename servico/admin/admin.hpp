// Administração do espaço: quem pode, os registros que a configuração lê e a leitura dos corpos.
#pragma once

#include "api/http.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace servico {

inline constexpr const char* MSG_SO_ADMIN = "Só quem administra este espaço mexe na configuração.";

// O espaço da configuração (o de ?espaco=, senão o atual), já conferido que a pessoa o administra.
const Espaco& espacoAdministrado(Ctx& c);
// Para rotas com id: quem não administra espaço nenhum recebe 403 antes de saber se o id existe.
void exigirAlgumAdmin(Ctx& c);
// Um registro de um espaço que a pessoa não administra responde como um que não existe (404 com `msg`):
// um 403 contaria que o id existe em outro espaço.
void exigirAdminDoRegistro(Ctx& c, std::int64_t espacoId, const std::string& msg);
void exigirAdmin(Ctx& c, std::int64_t espacoId);
// O id do caminho da rota (só dígitos), ou 404 com a mensagem.
std::int64_t idDaRota(const std::string& texto, const std::string& msgNaoEncontrado);

// Ids saem como texto (os controles da tela devolvem texto); na entrada valem texto de dígitos ou número.
std::string idTexto(std::int64_t id);
std::optional<std::int64_t> idDe(const json& v);
json idOuNulo(const std::optional<std::int64_t>& id);

// Leitura de membros do corpo com o erro apontando o campo.
std::string textoObrig(const json& v, const std::string& campo, const std::string& rotulo, std::size_t max);
std::string textoLivre(const json& v, const std::string& campo, std::size_t max);
bool booleano(const json& v, const std::string& campo);
std::int64_t inteiroEntre(const json& v, const std::string& campo, std::int64_t min, std::int64_t max,
                          const std::string& msg);
json listaDeTextos(const json& v, const std::string& campo, std::size_t maxItens, std::size_t maxTexto);
std::vector<std::int64_t> setoresDe(const Referencia& r, const json& v, const std::string& campo);
// Uma escolha entre valores conhecidos.
std::string umDe(const json& v, const std::string& campo, const std::vector<std::string>& validos,
                 const std::string& msg);
void recusarDesconhecidos(const json& corpo, const std::vector<std::string>& conhecidos);

// Registros como a configuração os lê.
json registroEspaco(const Espaco& e);
json registroCalendario(const json& guardado);
json registroTipo(Ctx& c, const Tipo& t);
json registroCaminho(Ctx& c, const Caminho& k);
json registroRegra(Ctx& c, const Regra& g);
json listaTipos(Ctx& c, std::int64_t espacoId, bool soAtivos);
json pacoteConfig(Ctx& c, const Espaco& e);
// O papel de alguém no espaço: o de equipe, senão gestor (vale na organização inteira), senão solicitante.
std::string papelNoEspaco(const Referencia& r, const Pessoa& p, const Espaco& e);
json registroPessoa(const Referencia& r, const Pessoa& p, const Espaco& e);
json listaPessoas(Ctx& c, const Espaco& e);
json opcoesPapeis();

void rotasAdmin(httplib::Server& srv, Estado& s);
void rotasAdminTipos(httplib::Server& srv, Estado& s);
void rotasAdminCaminhos(httplib::Server& srv, Estado& s);
void rotasAdminRegras(httplib::Server& srv, Estado& s);
void rotasAdminPessoas(httplib::Server& srv, Estado& s);
void rotasAdminIntegracao(httplib::Server& srv, Estado& s);
// teamsWebhookUrl do PATCH de notificações: guardada cifrada, fora da seção; a seção sai com a dica.
void guardarTeamsWebhook(Ctx& c, const Espaco& e, const json& valor);
json comDicas(Ctx& c, const Espaco& e, const std::string& secao, json valor);
// sla, score e prioridade: 400 com o campo quando o serviço não conseguiria usar o valor nas contas.
void conferirPrazos(const std::string& secao, const json& valor);
// ia, vandro e notificacoes: 400 com o campo quando um valor não serve.
void conferirIntegracao(const std::string& secao, const json& valor);
// Os identificadores e nomes do Vandro: nulo ou texto de até 200 caracteres.
std::optional<std::string> textoVandro(const json& v, const std::string& campo);
// Se há chave e segredo do Vandro guardados (só as dicas), para quando o estado do Vandro não responde.
json integracaoDoEspaco(Ctx& c, const Espaco& e);

}  // namespace servico
