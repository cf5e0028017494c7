// Abridor de endereços pelo navegador padrão, via ShellExecuteW. O endereço já
// passou pelas regras de link; aqui só vira UTF-16 sem perder nada.
#include "plataforma/abridor.hpp"
#include "plataforma/abridores.hpp"
#include "plataforma/windows/texto_windows.hpp"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

namespace marlune {
namespace {

class AbridorShell final : public Abridor {
 public:
  bool abrir(const std::string& endereco) override {
    auto largo = windows::largo(endereco);
    if (!largo) return false;
    // O ShellExecute pode usar COM; cada thread que o chama precisa iniciá-lo.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    auto r = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", largo->c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (SUCCEEDED(com)) CoUninitialize();
    return r > 32;
  }
};

}  // namespace

std::shared_ptr<Abridor> criar_abridor_do_sistema() { return std::make_shared<AbridorShell>(); }

}  // namespace marlune
