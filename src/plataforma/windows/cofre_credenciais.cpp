// Cofre no Gerenciador de Credenciais: uma credencial genérica com o nome do
// aplicativo como alvo e a conta fixa como usuário, guardando o texto de
// Guardado. Qualquer falha que não seja "não existe" volta como falha: nunca
// há reserva em texto puro.
#include "plataforma/cofre.hpp"
#include "plataforma/windows/texto_windows.hpp"

#include <windows.h>
#include <wincred.h>

namespace marlune {
namespace {

Falha falhou(const char* operacao, DWORD codigo) {
  return falha("COFRE", std::string(operacao) + ": " + windows::texto_do_erro(codigo));
}

class CofreCredenciais final : public Cofre {
 public:
  explicit CofreCredenciais(std::string servico) : servico_(std::move(servico)) {}

  Resultado<std::optional<std::string>> ler() override {
    auto alvo = windows::largo(servico_);
    if (!alvo) return falha("COFRE", "nome do aplicativo em UTF-8 inválido");
    PCREDENTIALW credencial = nullptr;
    if (!CredReadW(alvo->c_str(), CRED_TYPE_GENERIC, 0, &credencial)) {
      const DWORD codigo = GetLastError();
      if (codigo == ERROR_NOT_FOUND) return std::optional<std::string>();
      return falhou("ler", codigo);
    }
    std::string segredo(reinterpret_cast<const char*>(credencial->CredentialBlob), credencial->CredentialBlobSize);
    CredFree(credencial);
    return std::optional<std::string>(std::move(segredo));
  }

  Resultado<void> gravar(const std::string& segredo) override {
    auto alvo = windows::largo(servico_);
    auto conta = windows::largo(conta_sessao);
    if (!alvo || !conta) return falha("COFRE", "nome do aplicativo em UTF-8 inválido");
    // O limite é do sistema; cortar a sessão a perderia sem aviso.
    if (segredo.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE)
      return falha("COFRE", "gravar: a sessão tem " + std::to_string(segredo.size()) +
                                " bytes e o Gerenciador de Credenciais guarda no máximo " +
                                std::to_string(CRED_MAX_CREDENTIAL_BLOB_SIZE));
    std::wstring comentario = L"Sessão da Marlune";
    CREDENTIALW credencial{};
    credencial.Type = CRED_TYPE_GENERIC;
    credencial.TargetName = alvo->data();
    credencial.UserName = conta->data();
    credencial.Comment = comentario.data();
    credencial.CredentialBlobSize = static_cast<DWORD>(segredo.size());
    credencial.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(segredo.data()));
    // Fica nesta máquina: a sessão não viaja com o perfil móvel.
    credencial.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&credencial, 0)) return falhou("gravar", GetLastError());
    return {};
  }

  Resultado<void> apagar() override {
    auto alvo = windows::largo(servico_);
    if (!alvo) return falha("COFRE", "nome do aplicativo em UTF-8 inválido");
    if (!CredDeleteW(alvo->c_str(), CRED_TYPE_GENERIC, 0)) {
      const DWORD codigo = GetLastError();
      if (codigo == ERROR_NOT_FOUND) return {};
      return falhou("apagar", codigo);
    }
    return {};
  }

 private:
  const std::string servico_;
};

}  // namespace

std::shared_ptr<Cofre> cofre_do_sistema(std::string servico) {
  return std::make_shared<CofreCredenciais>(std::move(servico));
}

}  // namespace marlune
