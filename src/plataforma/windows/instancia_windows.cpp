#include "plataforma/windows/instancia_windows.hpp"

#include "plataforma/windows/texto_windows.hpp"

namespace marlune::windows {
namespace {

// Mensagem privada entre duas partidas do mesmo programa.
constexpr UINT MSG_OUTRA_PARTIDA = WM_APP + 0x31;

// A primeira pode estar entre o objeto e a janela: a segunda espera um pouco.
constexpr int TENTATIVAS = 50;
constexpr DWORD INTERVALO_MS = 100;

enum class Desfecho { avisada, livre };

// Avisa a primeira; se ela está saindo (o reinício da atualização abre o
// processo novo antes de o velho terminar), o objeto fica livre e é desta.
Desfecho avisar_ou_herdar(HANDLE objeto, const std::wstring& classe) {
  for (int i = 0; i < TENTATIVAS; ++i) {
    if (HWND janela = FindWindowExW(HWND_MESSAGE, nullptr, classe.c_str(), nullptr)) {
      // Só quem está em primeiro plano pode ceder o primeiro plano.
      DWORD processo = 0;
      GetWindowThreadProcessId(janela, &processo);
      if (processo) AllowSetForegroundWindow(processo);
      DWORD_PTR resultado = 0;
      if (SendMessageTimeoutW(janela, MSG_OUTRA_PARTIDA, 0, 0, SMTO_ABORTIFHUNG, 5000, &resultado) && resultado == 1)
        return Desfecho::avisada;
    }
    const DWORD espera = WaitForSingleObject(objeto, INTERVALO_MS);
    if (espera == WAIT_OBJECT_0 || espera == WAIT_ABANDONED) return Desfecho::livre;
  }
  // Uma primeira que não responde nem sai: esta não abre uma segunda janela.
  return Desfecho::avisada;
}

}  // namespace

std::unique_ptr<InstanciaUnica> InstanciaUnica::reivindicar(std::string_view app_id,
                                                           std::function<void()> ao_ser_chamada) {
  auto id = largo(app_id).value_or(L"marlune");
  std::unique_ptr<InstanciaUnica> eu(new InstanciaUnica());
  eu->classe_ = id + L".instancia";
  eu->ao_ser_chamada_ = std::move(ao_ser_chamada);
  // "Local\" é o espaço de nomes da sessão: outra pessoa no mesmo computador
  // tem a sua própria instância.
  const std::wstring nome = L"Local\\" + id + L".instancia";
  // A primeira é dona do objeto até sair: um processo que termina o solta.
  eu->objeto_ = CreateMutexW(nullptr, TRUE, nome.c_str());
  if (eu->objeto_ && GetLastError() == ERROR_ALREADY_EXISTS &&
      avisar_ou_herdar(eu->objeto_, eu->classe_) == Desfecho::avisada)
    return nullptr;
  // Sem o objeto (um erro do sistema) o programa abre mesmo assim: não saber
  // se há outra instância não é motivo para não abrir.
  WNDCLASSEXW classe{};
  classe.cbSize = sizeof(classe);
  classe.lpfnWndProc = &InstanciaUnica::receber;
  classe.hInstance = GetModuleHandleW(nullptr);
  classe.lpszClassName = eu->classe_.c_str();
  RegisterClassExW(&classe);
  eu->janela_ = CreateWindowExW(0, eu->classe_.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                classe.hInstance, nullptr);
  if (eu->janela_) SetWindowLongPtrW(eu->janela_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(eu.get()));
  return eu;
}

InstanciaUnica::~InstanciaUnica() {
  if (janela_) DestroyWindow(janela_);
  UnregisterClassW(classe_.c_str(), GetModuleHandleW(nullptr));
  if (objeto_) {
    ReleaseMutex(objeto_);
    CloseHandle(objeto_);
  }
}

LRESULT CALLBACK InstanciaUnica::receber(HWND janela, UINT mensagem, WPARAM w, LPARAM l) {
  if (mensagem == MSG_OUTRA_PARTIDA) {
    auto* eu = reinterpret_cast<InstanciaUnica*>(GetWindowLongPtrW(janela, GWLP_USERDATA));
    if (eu && eu->ao_ser_chamada_) eu->ao_ser_chamada_();
    return 1;
  }
  return DefWindowProcW(janela, mensagem, w, l);
}

}  // namespace marlune::windows
