#include "shell/geometria.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace marlune {
namespace {

// O arquivo é nosso e tem umas poucas linhas; mais que isso é outra coisa.
constexpr std::size_t TEXTO_MAXIMO = 4096;
// Maior que qualquer tela de hoje e longe do estouro de um int ao somar.
constexpr int MEDIDA_MAXIMA = 100000;

Falha invalido(std::string motivo) { return falha("GEOMETRIA", std::move(motivo)); }

// Um inteiro de verdade (nem texto, nem fração, nem lógico) dentro da faixa.
std::optional<int> inteiro(const nlohmann::json& j, const char* nome, int minimo, int maximo, std::string& motivo) {
  auto achado = j.find(nome);
  if (achado == j.end()) {
    motivo = std::string("falta o campo \"") + nome + "\"";
    return std::nullopt;
  }
  if (!achado->is_number_integer()) {
    motivo = std::string("o campo \"") + nome + "\" não é um número inteiro";
    return std::nullopt;
  }
  // Inteiros sem sinal grandes demais para int64 também vêm aqui.
  if (achado->is_number_unsigned() && achado->get<std::uint64_t>() > static_cast<std::uint64_t>(maximo)) {
    motivo = std::string("o campo \"") + nome + "\" está fora da faixa aceita";
    return std::nullopt;
  }
  auto v = achado->get<std::int64_t>();
  if (v < minimo || v > maximo) {
    motivo = std::string("o campo \"") + nome + "\" está fora da faixa aceita";
    return std::nullopt;
  }
  return static_cast<int>(v);
}

std::int64_t area_em_comum(const Retangulo& a, const Retangulo& b) {
  const std::int64_t largura = std::min<std::int64_t>(a.x + a.largura, b.x + b.largura) - std::max(a.x, b.x);
  const std::int64_t altura = std::min<std::int64_t>(a.y + a.altura, b.y + b.altura) - std::max(a.y, b.y);
  return largura > 0 && altura > 0 ? largura * altura : 0;
}

// Quanto falta andar, em cada eixo, para um retângulo encostar no outro.
std::int64_t distancia_ao_quadrado(const Retangulo& a, const Retangulo& b) {
  const std::int64_t dx = std::max<std::int64_t>({0, a.x - (b.x + b.largura), b.x - (a.x + a.largura)});
  const std::int64_t dy = std::max<std::int64_t>({0, a.y - (b.y + b.altura), b.y - (a.y + a.altura)});
  return dx * dx + dy * dy;
}

// O monitor com a maior parte da janela; se ela não está em nenhum, o mais
// perto. No empate fica o que vem antes (a principal).
const Retangulo& melhor_area(const Retangulo& janela, const std::vector<Retangulo>& areas) {
  const Retangulo* melhor = &areas.front();
  std::int64_t maior = 0;
  for (const auto& a : areas) {
    auto comum = area_em_comum(janela, a);
    if (comum > maior) {
      maior = comum;
      melhor = &a;
    }
  }
  if (maior > 0) return *melhor;
  std::int64_t menor = std::numeric_limits<std::int64_t>::max();
  for (const auto& a : areas) {
    auto d = distancia_ao_quadrado(janela, a);
    if (d < menor) {
      menor = d;
      melhor = &a;
    }
  }
  return *melhor;
}

// Põe [v, v + tamanho) dentro de [inicio, inicio + extensao); maior que a
// área, encosta no começo, onde fica a barra de título.
int encaixar(int v, int inicio, int extensao, int tamanho) {
  if (tamanho >= extensao) return inicio;
  return std::clamp(v, inicio, inicio + extensao - tamanho);
}

}  // namespace

Resultado<GeometriaSalva> ler_geometria(std::string_view texto) {
  if (texto.size() > TEXTO_MAXIMO) return invalido("o arquivo é grande demais");
  auto j = nlohmann::json::parse(texto, nullptr, false);
  if (j.is_discarded()) return invalido("o arquivo não é JSON válido");
  if (!j.is_object()) return invalido("o arquivo não é um objeto JSON");
  std::string motivo;
  auto versao = inteiro(j, "versao", 0, MEDIDA_MAXIMA, motivo);
  if (!versao) return invalido(motivo);
  if (*versao != VERSAO_DA_GEOMETRIA) return invalido("versão " + std::to_string(*versao) + " desconhecida");
  GeometriaSalva g;
  auto largura = inteiro(j, "largura", 1, MEDIDA_MAXIMA, motivo);
  if (!largura) return invalido(motivo);
  auto altura = inteiro(j, "altura", 1, MEDIDA_MAXIMA, motivo);
  if (!altura) return invalido(motivo);
  g.tamanho = {*largura, *altura};
  const bool tem_x = j.contains("x"), tem_y = j.contains("y");
  if (tem_x != tem_y) return invalido("a posição precisa de \"x\" e \"y\" juntos");
  if (tem_x) {
    auto x = inteiro(j, "x", -MEDIDA_MAXIMA, MEDIDA_MAXIMA, motivo);
    if (!x) return invalido(motivo);
    auto y = inteiro(j, "y", -MEDIDA_MAXIMA, MEDIDA_MAXIMA, motivo);
    if (!y) return invalido(motivo);
    g.posicao = Ponto{*x, *y};
  }
  auto maximizada = j.find("maximizada");
  if (maximizada == j.end()) return invalido("falta o campo \"maximizada\"");
  if (!maximizada->is_boolean()) return invalido("o campo \"maximizada\" não é verdadeiro nem falso");
  g.maximizada = maximizada->get<bool>();
  return g;
}

std::string escrever_geometria(const GeometriaSalva& g) {
  nlohmann::ordered_json j;
  j["versao"] = VERSAO_DA_GEOMETRIA;
  j["largura"] = g.tamanho.largura;
  j["altura"] = g.tamanho.altura;
  if (g.posicao) {
    j["x"] = g.posicao->x;
    j["y"] = g.posicao->y;
  }
  j["maximizada"] = g.maximizada;
  return j.dump(2) + "\n";
}

Posicionamento posicionar(const std::optional<GeometriaSalva>& salva, const std::vector<Retangulo>& areas,
                          Tamanho minimo, Tamanho padrao) {
  Posicionamento p;
  p.maximizada = salva && salva->maximizada;
  const Tamanho desejado = salva ? salva->tamanho : padrao;
  const bool tem_posicao = salva && salva->posicao;
  const Ponto posicao = tem_posicao ? *salva->posicao : Ponto{0, 0};

  std::vector<Retangulo> validas;
  for (const auto& a : areas)
    if (a.largura > 0 && a.altura > 0) validas.push_back(a);
  if (validas.empty()) {
    // Sem monitor conhecido não há o que conferir; só o mínimo vale.
    p.retangulo = {posicao.x, posicao.y, std::max(desejado.largura, minimo.largura),
                   std::max(desejado.altura, minimo.altura)};
    p.posicao_salva = tem_posicao;
    return p;
  }

  const Retangulo& area =
      tem_posicao ? melhor_area({posicao.x, posicao.y, desejado.largura, desejado.altura}, validas) : validas.front();
  const int largura = std::max(std::min(desejado.largura, area.largura), minimo.largura);
  const int altura = std::max(std::min(desejado.altura, area.altura), minimo.altura);
  if (tem_posicao) {
    p.retangulo = {encaixar(posicao.x, area.x, area.largura, largura), encaixar(posicao.y, area.y, area.altura, altura),
                   largura, altura};
    p.posicao_salva = true;
  } else {
    p.retangulo = {encaixar(area.x + (area.largura - largura) / 2, area.x, area.largura, largura),
                   encaixar(area.y + (area.altura - altura) / 2, area.y, area.altura, altura), largura, altura};
  }
  return p;
}

}  // namespace marlune
