#include "base/banco.hpp"

namespace servico {

namespace {
[[noreturn]] void falhar(sqlite3* db, const char* onde) {
  throw ErroBanco(std::string(onde) + ": " + (db ? sqlite3_errmsg(db) : "sqlite"));
}
}  // namespace

Consulta::Consulta(Banco& banco, sqlite3_stmt* st, bool doCache) : banco_(&banco), st_(st), cache_(doCache) {}

Consulta::Consulta(Consulta&& o) noexcept : banco_(o.banco_), st_(o.st_), cache_(o.cache_) { o.st_ = nullptr; }

Consulta::~Consulta() {
  if (!st_) return;
  if (cache_) {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    banco_->devolver(st_);
  } else {
    sqlite3_finalize(st_);
  }
}

void Consulta::ligar(int i, std::nullptr_t) {
  if (sqlite3_bind_null(st_, i) != SQLITE_OK) falhar(banco_->db_, "bind");
}
void Consulta::ligar(int i, std::int64_t v) {
  if (sqlite3_bind_int64(st_, i, v) != SQLITE_OK) falhar(banco_->db_, "bind");
}
void Consulta::ligar(int i, double v) {
  if (sqlite3_bind_double(st_, i, v) != SQLITE_OK) falhar(banco_->db_, "bind");
}
void Consulta::ligar(int i, std::string_view v) {
  if (sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    falhar(banco_->db_, "bind");
}

bool Consulta::passo() {
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  falhar(banco_->db_, "step");
}

bool Consulta::nulo(int c) const { return sqlite3_column_type(st_, c) == SQLITE_NULL; }
std::int64_t Consulta::inteiro(int c) const { return sqlite3_column_int64(st_, c); }
std::optional<std::int64_t> Consulta::inteiroOpc(int c) const {
  if (nulo(c)) return std::nullopt;
  return inteiro(c);
}
double Consulta::real(int c) const { return sqlite3_column_double(st_, c); }
std::string Consulta::texto(int c) const {
  const auto* p = sqlite3_column_text(st_, c);
  if (!p) return {};
  return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st_, c)));
}
std::optional<std::string> Consulta::textoOpc(int c) const {
  if (nulo(c)) return std::nullopt;
  return texto(c);
}

Banco::Banco(const std::filesystem::path& arquivo) {
  if (sqlite3_open_v2(arquivo.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : "sqlite";
    sqlite3_close(db_);
    db_ = nullptr;
    throw ErroBanco("abrir " + arquivo.string() + ": " + msg);
  }
  sqlite3_busy_timeout(db_, 5000);
  script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
}

Banco::~Banco() {
  for (auto& [_, st] : livres_) sqlite3_finalize(st);
  sqlite3_close_v2(db_);
}

void Banco::script(const char* sql) {
  char* erro = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &erro) != SQLITE_OK) {
    std::string msg = erro ? erro : "exec";
    sqlite3_free(erro);
    throw ErroBanco("script: " + msg);
  }
}

Consulta Banco::preparar(std::string_view sql) {
  if (auto it = livres_.find(sql); it != livres_.end()) {
    sqlite3_stmt* st = it->second;
    livres_.erase(it);
    return Consulta(*this, st, true);
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
      SQLITE_OK)
    falhar(db_, "prepare");
  // Um mesmo texto em uso duas vezes (laços aninhados) fica fora do cache.
  bool cache = !nomes_.contains(st);
  nomes_[st] = std::string(sql);
  return Consulta(*this, st, cache);
}

void Banco::devolver(sqlite3_stmt* st) {
  auto it = nomes_.find(st);
  if (it == nomes_.end()) {
    sqlite3_finalize(st);
    return;
  }
  if (livres_.contains(it->second)) {
    nomes_.erase(it);
    sqlite3_finalize(st);
    return;
  }
  livres_.emplace(it->second, st);
}

std::int64_t Banco::ultimoId() const { return sqlite3_last_insert_rowid(db_); }

Transacao::Transacao(Banco& b) : b_(b) { b_.script("BEGIN IMMEDIATE"); }
Transacao::~Transacao() {
  if (!feita_) {
    try {
      b_.script("ROLLBACK");
    } catch (...) {
    }
  }
}
void Transacao::confirmar() {
  b_.script("COMMIT");
  feita_ = true;
}

}  // namespace servico
