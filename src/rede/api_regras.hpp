// Regras puras do cliente do serviço: método, endereço, chave e corpo, leitura
// do corpo da resposta e o desembrulho do envelope. Nada aqui toca a rede.
#pragma once

#include "comum/erro.hpp"
#include "url/url.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marlune::api {

using Json = nlohmann::ordered_json;

inline constexpr std::size_t corpo_maximo = 16u * 1024u * 1024u;
inline constexpr std::string_view msg_inesperado = "A Marlune respondeu algo inesperado. Tente de novo.";
inline constexpr std::string_view msg_nao_concluiu = "A Marlune não conseguiu concluir agora. Tente de novo.";

Falha metodo_invalido();
Falha rota_negada();
Falha sem_conexao();
Falha tempo_esgotado();
// Falhas no caminho pelo proxy da rede: o código continua SEM_CONEXAO, e a
// mensagem diz que a causa é o proxy (o endereço dele, nunca as credenciais).
Falha proxy_inalcancavel(std::string_view proxy);
Falha proxy_recusou(std::string_view proxy);
Falha proxy_pediu_senha(bool tinha_senha);
Falha resposta_grande(std::uint16_t status);
Falha resposta_invalida(std::uint16_t status);
Falha cofre(std::string mensagem);

// Maiúsculas ASCII e token HTTP; senão METODO_INVALIDO.
Resultado<std::string> normalizar_metodo(std::string_view metodo);

bool eh_escrita(std::string_view metodo);

// As dez regras de endereço, na ordem; devolve a URL completa a enviar.
Resultado<std::string> conferir_endereco(std::string_view metodo, std::string_view caminho, const url::Url& base);

// Os cinco caminhos de autenticação; qualquer outro é ROTA_NEGADA.
Resultado<std::string> endereco_auth(std::string_view caminho, const url::Url& base);

// Chave e corpo, depois das regras de endereço. corpo nulo = sem corpo.
Resultado<void> conferir_chave_e_corpo(std::string_view metodo, const Json& corpo,
                                       const std::optional<std::string>& chave);

// Corpo vazio vira null; bytes que não são JSON viram o corpo RESPOSTA_INVALIDA.
Json ler_corpo(std::string_view bytes);

// A resposta inventada quando não há sessão, e a de corpo ilegível.
Json corpo_sem_sessao();
Json corpo_resposta_invalida();

// Envelope dos comandos de login: data num 2xx com success true; senão o erro.
Resultado<Json> desembrulhar(std::uint16_t status, const Json& corpo);

// O registro de erro de uma resposta fora de 2xx (código e mensagem do serviço).
Erro erro_do_servico(std::uint16_t status, const Json& corpo);

}  // namespace marlune::api
