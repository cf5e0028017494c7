/*
 * Encrypts the integration secrets kept in the segredos table and computes the keyed seals for
 * login codes and request bodies. Both rest on one key file in the data folder, which chaveDaCifra
 * reads on each use and creates the first time. guardarSegredo encrypts on the way in and
 * valorDoSegredo decrypts on the way out, while segredo reads just the metadata and needs no key.
 * If the key file is lost, a new one is created, and values stored earlier no longer decrypt nor
 * do old seals match.
 */
#include "base/segredos.hpp"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace servico {

namespace {

// Returns the raw key bytes, and callers wipe their copy after use. A failed open for reading
// leads to the creation attempt, where O_EXCL refuses a file that already exists. So a key that is
// present but cannot be opened ends in an exception and is not overwritten. sodium_init may be
// called repeatedly; once initialised it returns 1, which passes the check.
std::string chaveDaCifra(const std::filesystem::path& dados) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium não iniciou");
  auto caminho = dados / ARQUIVO_CHAVE;
  std::string chave(crypto_secretbox_KEYBYTES, '\0');
  int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    // Primeira vez: nasce 0600 e só quem roda o serviço lê.
    fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::runtime_error("não foi possível criar " + caminho.string());
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(chave.data()));
    bool ok = ::write(fd, chave.data(), chave.size()) == static_cast<ssize_t>(chave.size());
    ::close(fd);
    if (!ok) throw std::runtime_error("não foi possível gravar " + caminho.string());
    return chave;
  }
  ::fchmod(fd, 0600);
  // A file shorter than the key is an error, so a truncated key is not used padded with zeros.
  bool ok = ::read(fd, chave.data(), chave.size()) == static_cast<ssize_t>(chave.size());
  ::close(fd);
  if (!ok) throw std::runtime_error("chave dos segredos ilegível em " + caminho.string());
  return chave;
}

std::string base64(const unsigned char* p, std::size_t n) {
  // The encoded length counts the terminating NUL: 3 bytes need 4 characters plus 1. The resize
  // below drops that NUL.
  std::string s(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(s.data(), s.size(), p, n, sodium_base64_VARIANT_ORIGINAL);
  s.resize(std::char_traits<char>::length(s.c_str()));
  return s;
}

std::vector<unsigned char> deBase64(const std::string& s) {
  // Decoded bytes take less room than their base64 text, so the text length is a sufficient
  // buffer; n then gives the real size. With no end pointer passed, trailing characters that are
  // not base64 make the call fail.
  std::vector<unsigned char> v(s.size());
  std::size_t n = 0;
  if (sodium_base642bin(v.data(), v.size(), s.data(), s.size(), nullptr, &n, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    throw std::runtime_error("segredo corrompido no banco");
  v.resize(n);
  return v;
}

// The stored form is base64 of nonce (24 bytes), MAC (16) and ciphertext, in that order, which
// decifrar relies on. A 5-byte value becomes 45 bytes and then 60 characters. The nonce is random,
// so encrypting the same value twice gives different text, and stored values cannot be compared
// for equality.
std::string cifrar(const std::filesystem::path& dados, const std::string& claro) {
  std::string chave = chaveDaCifra(dados);
  std::vector<unsigned char> saida(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + claro.size());
  unsigned char* nonce = saida.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(saida.data() + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(claro.data()),
                        claro.size(), nonce, reinterpret_cast<const unsigned char*>(chave.data()));
  sodium_memzero(chave.data(), chave.size());
  return base64(saida.data(), saida.size());
}

// Fails in two ways: text that is not base64 throws from deBase64, while data that is too short or
// does not authenticate gives nullopt.
std::optional<std::string> decifrar(const std::filesystem::path& dados, const std::string& guardado) {
  auto v = deBase64(guardado);
  // Without this check the unsigned subtractions below would wrap around to a huge size. Exactly
  // 40 bytes is valid and decrypts to an empty string.
  if (v.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  std::string chave = chaveDaCifra(dados);
  std::string claro(v.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  int r = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(claro.data()), v.data() + crypto_secretbox_NONCEBYTES,
                                     v.size() - crypto_secretbox_NONCEBYTES, v.data(),
                                     reinterpret_cast<const unsigned char*>(chave.data()));
  sodium_memzero(chave.data(), chave.size());
  if (r != 0) return std::nullopt;
  return claro;
}

}  // namespace

std::string dicaDe(const std::string& valor, const std::string& prefixo) {
  // Só o fim, e só quando sobra bastante escondido; caracteres inteiros (nada de UTF-8 cortado).
  if (valor.size() < 12) return prefixo + "…";
  // Counts 4 bytes from the end, then the loop steps back over UTF-8 continuation bytes, so the
  // hint may run slightly longer than 4 bytes. "vwh_12345678" with the webhook prefix gives
  // "vwh_…5678".
  std::size_t i = valor.size() - 4;
  while (i > 0 && (static_cast<unsigned char>(valor[i]) & 0xc0) == 0x80) --i;
  return prefixo + "…" + valor.substr(i);
}

void guardarSegredo(Banco& db, const std::filesystem::path& dados, std::int64_t espaco, const std::string& nome,
                    const std::string& valor, std::int64_t agora, std::optional<std::int64_t> expiraEm,
                    std::optional<std::int64_t> manterAnteriorAte) {
  std::optional<std::string> anterior;
  // Must run before the INSERT OR REPLACE, which discards the old row. The old ciphertext is
  // carried over as it stands, without decrypting it.
  if (manterAnteriorAte) anterior = db.texto("SELECT cifrado FROM segredos WHERE espaco_id = ? AND nome = ?", espaco, nome);
  // The whole row is replaced, so saving without manterAnteriorAte also drops a previous value
  // kept from an earlier rotation. On a first save there is nothing to keep, and anterior_ate
  // stays null even if a date was given.
  db.executar(
      "INSERT OR REPLACE INTO segredos (espaco_id, nome, cifrado, dica, guardado_em, expira_em, anterior, anterior_ate) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      espaco, nome, cifrar(dados, valor), dicaDe(valor, nome == "vandro.webhook" ? PREFIXO_WEBHOOK : ""), agora, expiraEm,
      anterior, anterior ? manterAnteriorAte : std::nullopt);
}

void apagarSegredo(Banco& db, std::int64_t espaco, const std::string& nome) {
  db.executar("DELETE FROM segredos WHERE espaco_id = ? AND nome = ?", espaco, nome);
}

void esquecerAnterior(Banco& db, std::int64_t espaco, const std::string& nome) {
  db.executar("UPDATE segredos SET anterior = NULL, anterior_ate = NULL WHERE espaco_id = ? AND nome = ?", espaco, nome);
}

// Covers all spaces at once; a window ending exactly at agora counts as over. valorDoSegredo picks
// the previous value by its presence in the row, not by its date, so this clearing is what retires
// it.
void esquecerAnterioresVencidos(Banco& db, std::int64_t agora) {
  db.executar("UPDATE segredos SET anterior = NULL, anterior_ate = NULL WHERE anterior_ate IS NOT NULL AND anterior_ate <= ?",
              agora);
}

std::optional<Segredo> segredo(Banco& db, std::int64_t espaco, const std::string& nome) {
  auto q = db.consulta("SELECT dica, guardado_em, expira_em, anterior_ate FROM segredos WHERE espaco_id = ? AND nome = ?",
                       espaco, nome);
  if (!q.passo()) return std::nullopt;
  return Segredo{q.texto(0), q.inteiro(1), q.inteiroOpc(2), q.inteiroOpc(3)};
}

// nullopt means either that nothing is stored under that name or that the stored text did not
// decrypt.
std::optional<std::string> valorDoSegredo(Banco& db, const std::filesystem::path& dados, std::int64_t espaco,
                                          const std::string& nome, bool anterior) {
  auto v = db.texto(anterior ? "SELECT anterior FROM segredos WHERE espaco_id = ? AND nome = ? AND anterior IS NOT NULL"
                             : "SELECT cifrado FROM segredos WHERE espaco_id = ? AND nome = ?",
                    espaco, nome);
  if (!v) return std::nullopt;
  return decifrar(dados, *v);
}

namespace {
// HMAC-SHA-256 com uma subchave por uso: a chave da cifra nunca assina nada diretamente.
// contexto: exatamente 8 caracteres, como a derivação pede.
std::string selar(const std::filesystem::path& dados, std::uint64_t id, const char (&contexto)[9], const std::string& texto) {
  // The id and the context both feed the derivation, so changing either one changes the resulting
  // seals and stored ones stop matching.
  std::string mestra = chaveDaCifra(dados);
  unsigned char sub[crypto_auth_hmacsha256_KEYBYTES];
  crypto_kdf_derive_from_key(sub, sizeof sub, id, contexto, reinterpret_cast<const unsigned char*>(mestra.data()));
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), sub);
  sodium_memzero(sub, sizeof sub);
  sodium_memzero(mestra.data(), mestra.size());
  // One byte more than the hex digits, because sodium_bin2hex writes a terminating NUL: 32 bytes
  // give 64 digits, and pop_back removes the 65th character.
  std::string hex(sizeof mac * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), mac, sizeof mac);
  hex.pop_back();
  return hex;
}
}  // namespace

std::string selarCodigo(const std::filesystem::path& dados, const std::string& email, const std::string& codigo) {
  // The address is part of the sealed text, so the same code sent to two addresses gives different
  // seals. The literal's explicit \0 pads "codigos" to the 8 characters the context needs.
  return selar(dados, 1, "codigos\0", email + ":" + codigo);
}

std::string selarCorpo(const std::filesystem::path& dados, const std::string& corpo) {
  return selar(dados, 2, "corpos\0\0", corpo);
}

bool mesmoSelo(const std::string& a, const std::string& b) {
  // Sizes are compared first because sodium_memcmp reads the same number of bytes from both sides.
  // It takes constant time, so timing does not tell how many leading characters matched.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace servico
