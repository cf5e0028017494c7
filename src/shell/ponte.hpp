// A ponte entre a página e os comandos, do lado nativo. O canal de mensagens da
// visão ouve todos os quadros, iframes inclusive; só o script da ponte, posto
// no quadro principal, conhece o segredo sorteado a cada início, e uma mensagem
// sem ele não vem da página do aplicativo, seja qual for a política de conteúdo.
#pragma once

#include "comum/erro.hpp"
#include "shell/comandos.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace marlune {

inline constexpr std::size_t BYTES_DO_SEGREDO = 32;

// BYTES_DO_SEGREDO bytes aleatórios em hexadecimal minúsculo.
Resultado<std::string> sortear_segredo();

// Em tempo constante para segredos do mesmo tamanho.
bool segredo_confere(std::string_view esperado, std::string_view recebido);

struct MensagemDaPagina {
  std::string comando;
  nlohmann::ordered_json args;  // na ordem em que a página escreveu
  bool com_segredo = false;  // trouxe o segredo certo
  // Quando a resposta volta por outro canal (Windows), o número que a página
  // deu à chamada; texto curto, devolvido como veio.
  std::optional<std::string> id;
};

// A mensagem é o JSON {"segredo", "comando", "args"}; nullopt quando nem isso
// ela é, ou quando aninha mais fundo que o limite (a escrita dos argumentos
// seria recursiva).
std::optional<MensagemDaPagina> ler_mensagem(std::string_view texto, std::string_view segredo);

// O que volta ao script da ponte: {"valor"}, {"erro"} ou {"recusa"}, com o id
// da chamada na frente quando a página o deu.
std::string envelope(const Resposta& resposta, const std::optional<std::string>& id = std::nullopt);

}  // namespace marlune
