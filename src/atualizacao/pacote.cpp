/*
 * Extracts the program's executable from a .tar.gz held in memory, without writing to disk. The
 * gzip is inflated whole, up to a size limit, and the tar is then walked header by header over a
 * view that shrinks from the front. Checksum and size are checked before an entry's data is
 * reached, and an error ends the extraction with no partial result. The walk continues after the
 * executable is found, so that a second entry with the same name is noticed.
 */
#include "atualizacao/pacote.hpp"

#include <zlib.h>

#include <algorithm>
#include <optional>
#include <string>

namespace marlune {
namespace {

constexpr std::size_t BLOCO = 512;
constexpr std::size_t DESCOMPACTADO_MAX = std::size_t{1} << 30;

Falha erro(std::string texto) { return falha("PACOTE_INVALIDO", "pacote inválido: " + std::move(texto)); }

Resultado<std::vector<std::uint8_t>> gunzip(std::span<const std::uint8_t> dados) {
  // This limit of 1 GiB also keeps the size within zlib's 32-bit uInt, so the cast below loses
  // nothing.
  if (dados.size() > DESCOMPACTADO_MAX) return erro("arquivo grande demais");
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip header and check its trailer, rather
  // than a zlib stream.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return erro("gzip indisponível");
  z.next_in = const_cast<Bytef*>(dados.data());
  z.avail_in = static_cast<uInt>(dados.size());
  std::vector<std::uint8_t> saida;
  std::size_t usado = 0;
  int r;
  for (;;) {
    // At least 64 KiB stay free before each inflate call. The buffer starts at 1 MiB and doubles
    // up to exactly 1 GiB; needing more room then is an error, which stops a small file from
    // expanding without bound.
    if (saida.size() - usado < 65536) {
      if (saida.size() >= DESCOMPACTADO_MAX) {
        inflateEnd(&z);
        return erro("conteúdo grande demais");
      }
      saida.resize(std::max<std::size_t>(saida.size() * 2, std::size_t{1} << 20));
    }
    z.next_out = saida.data() + usado;
    z.avail_out = static_cast<uInt>(saida.size() - usado);
    r = inflate(&z, Z_NO_FLUSH);
    // The resize may have moved the buffer, so progress is kept as an offset and next_out is set
    // again on each turn.
    usado = saida.size() - z.avail_out;
    if (r != Z_OK) break;
  }
  bool sobrou = z.avail_in != 0;
  inflateEnd(&z);
  // Z_BUF_ERROR aqui quer dizer que a entrada acabou antes do fim do gzip.
  if (r != Z_STREAM_END) return erro("gzip incompleto ou corrompido");
  // O gzip do sistema emendaria um segundo membro ao primeiro; aqui só vale um.
  if (sobrou) return erro("dados depois do fim do gzip");
  saida.resize(usado);
  return saida;
}

// A tar field ends at its first NUL, or at its full width when it has none, as with a name of
// exactly 100 characters.
std::string_view campo(std::span<const std::uint8_t> cab, std::size_t pos, std::size_t tam) {
  std::string_view s(reinterpret_cast<const char*>(cab.data() + pos), tam);
  return s.substr(0, s.find('\0'));
}

std::optional<std::uint64_t> octal(std::string_view s) {
  std::uint64_t v = 0;
  bool algum = false;
  for (char c : s) {
    if (c == ' ') {
      if (algum) break;
      continue;
    }
    // The limit is tested before multiplying: 2^60 times 8 plus 7 still fits in 64 bits. GNU's
    // binary size format is refused here too, since its first byte is not an octal digit.
    if (c < '0' || c > '7' || v > (std::uint64_t{1} << 60)) return std::nullopt;
    v = v * 8 + static_cast<std::uint64_t>(c - '0');
    algum = true;
  }
  if (!algum) return std::nullopt;
  return v;
}

bool soma_confere(std::span<const std::uint8_t> cab) {
  auto esperada = octal(campo(cab, 148, 8));
  if (!esperada) return false;
  std::uint64_t soma = 0;
  // The checksum is computed as if its own eight bytes were spaces.
  for (std::size_t i = 0; i < BLOCO; ++i) soma += (i >= 148 && i < 156) ? std::uint8_t{' '} : cab[i];
  return soma == *esperada;
}

}  // namespace

Resultado<std::vector<std::uint8_t>> executavel_do_pacote(std::span<const std::uint8_t> pacote) {
  auto tar = gunzip(pacote);
  if (!tar) return falha(tar.error());
  std::optional<std::span<const std::uint8_t>> executavel;
  std::span<const std::uint8_t> resto(*tar);
  while (resto.size() >= BLOCO) {
    auto cab = resto.first(BLOCO);
    if (std::all_of(cab.begin(), cab.end(), [](std::uint8_t b) { return b == 0; })) break;
    if (!soma_confere(cab)) return erro("cabeçalho tar corrompido");
    auto tamanho = octal(campo(cab, 124, 12));
    if (!tamanho) return erro("tamanho ilegível no tar");
    // Data is padded to whole blocks: 513 bytes occupy 1024, 512 occupy 512 and an empty entry
    // none.
    std::size_t ocupado = (*tamanho + BLOCO - 1) / BLOCO * BLOCO;
    // The loop guarantees a full header block, so the subtraction cannot wrap around.
    if (*tamanho > resto.size() - BLOCO || ocupado > resto.size() - BLOCO) return erro("tar truncado");
    char tipo = static_cast<char>(cab[156]);
    // Esses cabeçalhos mudam o nome ou os atributos da entrada seguinte; quem
    // os ignora lê outro arquivo que o tar extrairia.
    if (tipo == 'x' || tipo == 'g') return erro("cabeçalho pax não é aceito");
    if (tipo == 'L' || tipo == 'K') return erro("nome longo do GNU tar não é aceito");
    std::string nome(campo(cab, 0, 100));
    if (campo(cab, 257, 5) == "ustar") {
      auto prefixo = campo(cab, 345, 155);
      // Ustar splits long paths: prefix "marlune/bin" and name "marlune" give
      // "marlune/bin/marlune".
      if (!prefixo.empty()) nome = std::string(prefixo) + "/" + nome;
    }
    while (nome.starts_with("./")) nome.erase(0, 2);
    if (nome == nome_no_pacote) {
      // O tar fica com a última de duas entradas iguais; em vez de escolher, recusa.
      if (executavel) return erro("mais de uma entrada \"" + std::string(nome_no_pacote) + "\"");
      // A NUL type is how older tar formats mark a regular file.
      if (tipo != '0' && tipo != '\0') return erro("\"" + std::string(nome_no_pacote) + "\" não é um arquivo regular");
      executavel = resto.subspan(BLOCO, static_cast<std::size_t>(*tamanho));
    }
    resto = resto.subspan(BLOCO + ocupado);
  }
  if (!executavel) return erro("sem o arquivo \"" + std::string(nome_no_pacote) + "\"");
  if (executavel->empty()) return erro("executável vazio");
  // The view points into the inflated tar, which is destroyed on return, so the bytes are copied
  // out.
  return std::vector<std::uint8_t>(executavel->begin(), executavel->end());
}

}  // namespace marlune
