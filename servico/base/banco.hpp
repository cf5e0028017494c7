// Acesso ao SQLite: uma conexão, comandos preparados e sempre com parâmetros.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace servico {

struct ErroBanco : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Banco;

// Um comando preparado em uso; devolvido ao cache do Banco ao sair de escopo.
class Consulta {
 public:
  Consulta(Banco& banco, sqlite3_stmt* st, bool doCache);
  Consulta(const Consulta&) = delete;
  Consulta& operator=(const Consulta&) = delete;
  Consulta(Consulta&& o) noexcept;
  ~Consulta();

  void ligar(int i, std::nullptr_t);
  void ligar(int i, std::int64_t v);
  void ligar(int i, int v) { ligar(i, static_cast<std::int64_t>(v)); }
  void ligar(int i, long long v) { ligar(i, static_cast<std::int64_t>(v)); }
  void ligar(int i, unsigned long v) { ligar(i, static_cast<std::int64_t>(v)); }
  void ligar(int i, bool v) { ligar(i, static_cast<std::int64_t>(v ? 1 : 0)); }
  void ligar(int i, double v);
  void ligar(int i, std::string_view v);
  void ligar(int i, const std::string& v) { ligar(i, std::string_view(v)); }
  void ligar(int i, const char* v) { ligar(i, std::string_view(v)); }
  template <class T>
  void ligar(int i, const std::optional<T>& v) {
    if (v) ligar(i, *v); else ligar(i, nullptr);
  }

  // true enquanto houver linha.
  bool passo();

  bool nulo(int c) const;
  std::int64_t inteiro(int c) const;
  std::optional<std::int64_t> inteiroOpc(int c) const;
  double real(int c) const;
  std::string texto(int c) const;
  std::optional<std::string> textoOpc(int c) const;

 private:
  Banco* banco_;
  sqlite3_stmt* st_;
  bool cache_;
};

class Banco {
 public:
  explicit Banco(const std::filesystem::path& arquivo);
  Banco(const Banco&) = delete;
  Banco& operator=(const Banco&) = delete;
  ~Banco();

  // Só para o esquema (texto fixo, sem entrada de fora).
  void script(const char* sql);

  Consulta preparar(std::string_view sql);

  template <class... A>
  Consulta consulta(std::string_view sql, const A&... a) {
    Consulta c = preparar(sql);
    int i = 1;
    (c.ligar(i++, a), ...);
    return c;
  }
  template <class... A>
  void executar(std::string_view sql, const A&... a) {
    Consulta c = consulta(sql, a...);
    while (c.passo()) {
    }
  }
  template <class... A>
  std::optional<std::int64_t> inteiro(std::string_view sql, const A&... a) {
    Consulta c = consulta(sql, a...);
    if (!c.passo() || c.nulo(0)) return std::nullopt;
    return c.inteiro(0);
  }
  template <class... A>
  std::optional<std::string> texto(std::string_view sql, const A&... a) {
    Consulta c = consulta(sql, a...);
    if (!c.passo() || c.nulo(0)) return std::nullopt;
    return c.texto(0);
  }

  std::int64_t ultimoId() const;
  sqlite3* bruto() { return db_; }

 private:
  friend class Consulta;
  void devolver(sqlite3_stmt* st);
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*, std::less<>> livres_;
  std::map<sqlite3_stmt*, std::string> nomes_;
};

// Transação com desfazer automático se algo sair por exceção.
class Transacao {
 public:
  explicit Transacao(Banco& b);
  ~Transacao();
  void confirmar();

 private:
  Banco& b_;
  bool feita_ = false;
};

}  // namespace servico
