// Cofre sobre o Secret Service: um item por (service = id do aplicativo,
// account = conta fixa). Chaveiro trancado é falha de leitura, não "sem sessão".
#include "plataforma/cofre.hpp"

#include <libsecret/secret.h>

namespace marlune {

namespace {

// The static schema outlives each call that receives its pointer. With SECRET_SCHEMA_NONE the
// schema name takes part in the match, so changing it would leave items already stored out of
// reach.
const SecretSchema* esquema() {
  static const SecretSchema s = {
      "marlune.Sessao",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// Frees p on every way out of a scope, unless it is null. Copying one would free p twice, so each
// stays where it was initialised.
template <class T, void (*Liberar)(T*)>
struct Dono {
  T* p = nullptr;
  ~Dono() {
    if (p) Liberar(p);
  }
};

void liberar_objeto(GObject* o) { g_object_unref(o); }
void liberar_lista(GList* l) { g_list_free_full(l, g_object_unref); }
void liberar_tabela(GHashTable* t) { g_hash_table_unref(t); }

// Takes over erro and frees it, so the message is copied first and the caller must not touch the
// pointer again. A null erro still gives a failure, with the text "sem detalhe".
Falha falhou(GError* erro, const char* operacao) {
  std::string detalhe = erro && erro->message ? erro->message : "sem detalhe";
  if (erro) g_error_free(erro);
  return falha("COFRE", std::string(operacao) + ": " + detalhe);
}

class CofreSecretService final : public Cofre {
 public:
  explicit CofreSecretService(std::string servico) : servico_(std::move(servico)) {}

  // Three outcomes: the secret, an empty optional when there is no session, or a failure when that
  // can't be told. The first item found decides, since each path through the loop body returns.
  Resultado<std::optional<std::string>> ler() override {
    GError* erro = nullptr;
    Dono<GObject, liberar_objeto> servico{G_OBJECT(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &erro))};
    if (!servico.p) return falhou(erro, "Secret Service");
    auto* svc = SECRET_SERVICE(servico.p);

    Dono<GHashTable, liberar_tabela> atributos{secret_attributes_build(
        esquema(), "service", servico_.c_str(), "account", std::string(conta_sessao).c_str(), nullptr)};
    // SEARCH_ALL traz também itens trancados, que não são lidos nem destrancados aqui.
    Dono<GList, liberar_lista> itens{secret_service_search_sync(
        svc, esquema(), atributos.p, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &erro)};
    // An empty list is a null pointer, so only erro tells a failed search from one that found
    // nothing.
    if (erro) return falhou(erro, "busca");
    for (GList* l = itens.p; l; l = l->next) {
      auto* item = SECRET_ITEM(l->data);
      if (secret_item_get_locked(item)) return falha("COFRE", "chaveiro trancado");
      SecretValue* valor = secret_item_get_secret(item);
      if (!valor) return falha("COFRE", "item sem segredo");
      gsize tamanho = 0;
      const gchar* bytes = secret_value_get(valor, &tamanho);
      // bytes belongs to valor: the copy, by length, has to come before the unref.
      std::string texto(bytes, tamanho);
      secret_value_unref(valor);
      return std::optional<std::string>(std::move(texto));
    }
    // Nada achado: num chaveiro padrão trancado isso não prova que não há sessão.
    Dono<GObject, liberar_objeto> colecao{G_OBJECT(
        secret_collection_for_alias_sync(svc, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &erro))};
    if (erro) return falhou(erro, "coleção padrão");
    // No default collection and no error also counts as no session.
    if (colecao.p && secret_collection_get_locked(SECRET_COLLECTION(colecao.p)))
      return falha("COFRE", "chaveiro trancado");
    return std::optional<std::string>();
  }

  // An item with the same service and account is replaced, so saving twice leaves one entry; the
  // label is only for display.
  Resultado<void> gravar(const std::string& segredo) override {
    GError* erro = nullptr;
    const std::string rotulo = "Sessão da Marlune (" + servico_ + ")";
    const gboolean ok =
        secret_password_store_sync(esquema(), SECRET_COLLECTION_DEFAULT, rotulo.c_str(), segredo.c_str(), nullptr,
                                   &erro, "service", servico_.c_str(), "account", std::string(conta_sessao).c_str(),
                                   nullptr);
    if (!ok) return falhou(erro, "gravar");
    return {};
  }

  Resultado<void> apagar() override {
    GError* erro = nullptr;
    secret_password_clear_sync(esquema(), nullptr, &erro, "service", servico_.c_str(), "account",
                               std::string(conta_sessao).c_str(), nullptr);
    if (erro) return falhou(erro, "apagar");  // FALSE sem erro: não havia item
    return {};
  }

 private:
  const std::string servico_;
};

}  // namespace

std::shared_ptr<Cofre> cofre_do_sistema(std::string servico) {
  return std::make_shared<CofreSecretService>(std::move(servico));
}

}  // namespace marlune
