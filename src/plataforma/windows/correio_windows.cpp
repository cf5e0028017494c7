/*
 * Functions queued by postar under a mutex are run later by the window procedure, on the thread
 * that called abrir. The window holds a raw pointer to the object, set in abrir, so the object has
 * to outlive the window; fechar ends that link by dropping the queue and destroying the window.
 */
#include "plataforma/windows/correio_windows.hpp"

#include "plataforma/windows/texto_windows.hpp"

namespace marlune::windows {
namespace {

constexpr UINT MSG_CORREIO = WM_APP + 0x32;
constexpr wchar_t CLASSE[] = L"Marlune.correio";

}  // namespace

Resultado<void> Correio::abrir() {
  HINSTANCE modulo = GetModuleHandleW(nullptr);
  WNDCLASSEXW classe{};
  classe.cbSize = sizeof(classe);
  classe.lpfnWndProc = &Correio::receber;
  classe.hInstance = modulo;
  classe.lpszClassName = CLASSE;
  // The class stays registered after fechar, so a second abrir in the same process finds it there
  // and carries on.
  if (!RegisterClassExW(&classe) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return falha("JANELA", "não foi possível registrar a janela de mensagens: " + texto_do_erro(GetLastError()));
  HWND h = CreateWindowExW(0, CLASSE, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, modulo, nullptr);
  if (!h) return falha("JANELA", "não foi possível criar a janela de mensagens: " + texto_do_erro(GetLastError()));
  SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  std::lock_guard<std::mutex> g(trava_);
  janela_ = h;
  return {};
}

void Correio::fechar() {
  HWND h = nullptr;
  {
    std::lock_guard<std::mutex> g(trava_);
    h = janela_;
    janela_ = nullptr;
    fila_.clear();
  }
  // Windows only lets the creating thread destroy a window, so fechar and the destructor must run
  // there.
  if (h) DestroyWindow(h);
}

Correio::~Correio() { fechar(); }

void Correio::postar(std::function<void()> f) {
  std::lock_guard<std::mutex> g(trava_);
  if (!janela_) return;
  fila_.push_back(std::move(f));
  // Uma mensagem basta para várias funções: quem entrega esvazia a fila toda.
  if (fila_.size() == 1) PostMessageW(janela_, MSG_CORREIO, 0, 0);
}

void Correio::entregar() {
  // Taking the whole queue first lets the functions run without the lock: one that calls postar
  // doesn't deadlock, and since the queue is empty again, its call posts a new message.
  std::deque<std::function<void()>> agora;
  {
    std::lock_guard<std::mutex> g(trava_);
    agora.swap(fila_);
  }
  for (auto& f : agora) f();
}

LRESULT CALLBACK Correio::receber(HWND janela, UINT mensagem, WPARAM w, LPARAM l) {
  if (mensagem == MSG_CORREIO) {
    if (auto* c = reinterpret_cast<Correio*>(GetWindowLongPtrW(janela, GWLP_USERDATA))) c->entregar();
    return 0;
  }
  return DefWindowProcW(janela, mensagem, w, l);
}

}  // namespace marlune::windows
