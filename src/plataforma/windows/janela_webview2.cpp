// Shell de janela para Windows: uma janela Win32 com a visão web do sistema
// (WebView2), pelos cabeçalhos do SDK e o carregador que vai ao lado do .exe.
#include "plataforma/janela.hpp"

#include "comum/registro.hpp"
#include "plataforma/fases.hpp"
#include "plataforma/geometria_salva.hpp"
#include "plataforma/windows/avisos_windows.hpp"
#include "plataforma/windows/com.hpp"
#include "plataforma/windows/correio_windows.hpp"
#include "plataforma/windows/geometria_windows.hpp"
#include "plataforma/windows/instancia_windows.hpp"
#include "plataforma/windows/pasta_windows.hpp"
#include "plataforma/windows/ponte_webview2.hpp"
#include "plataforma/windows/texto_windows.hpp"
#include "shell/ponte.hpp"
#include "shell/servir.hpp"

#include <marlune/config.hpp>

#include <windows.h>
#include <shlwapi.h>
#include <WebView2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <string>

namespace marlune {
namespace {

using windows::ComPtr;
using windows::manipulador;
using windows::TextoCom;
using CriarAmbiente = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

using VersaoDisponivel = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

// Joined to the folder of the executable by caminho_do_carregador, so LoadLibraryExW gets a full
// path and not a bare name.
constexpr wchar_t CARREGADOR[] = L"WebView2Loader.dll";
// Três quedas da página num minuto: recarregar não resolve, a janela fecha com a razão.
constexpr int QUEDAS_TOLERADAS = 3;
// The span slides with each crash: processo_caiu drops entries older than this, and one exactly a
// minute old still counts.
constexpr auto JANELA_DAS_QUEDAS = std::chrono::minutes(1);
// A geometria vai para o disco um segundo depois de a janela parar de mexer:
// uma queda do programa não perde onde ela estava. O id fica longe dos de agendar().
constexpr UINT_PTR TEMPORIZADOR_DA_GEOMETRIA = 0x7FFFFFFF;
// Setting a timer again under the same id restarts its countdown, so a long drag full of WM_MOVE
// ends in one save, a second after the last message.
constexpr UINT ESPERA_DA_GEOMETRIA_MS = 1000;

// Text that can't be converted becomes an empty string, so callers get a valid pointer from
// c_str() and no error to handle.
std::wstring largo_ou_vazio(std::string_view texto) { return windows::largo(texto).value_or(L""); }

// Text that can't be converted gives nullopt. The navigation rule relies on this to cancel an
// address it can't read.
std::optional<std::string> estreito_com(const TextoCom& t) { return windows::estreito(t.get()); }

// Reads "#rrggbb"; any other length or first character gives the default 11, 17, 34. sscanf stops
// at the first pair it can't read and leaves the rest at the default: "#ffzz00" gives 255, 17, 34.
COLORREF cor(const std::string& hex) {
  unsigned r = 11, g = 17, b = 34;
  if (hex.size() == 7 && hex[0] == '#') std::sscanf(hex.c_str() + 1, "%02x%02x%02x", &r, &g, &b);
  return RGB(r, g, b);
}

// A pasta do executável: o carregador só vale ao lado dele, nunca pela busca
// de DLLs do sistema (que passa pela pasta atual).
std::optional<std::wstring> caminho_do_carregador() {
  // GetModuleFileNameW doesn't report the needed size. When the path doesn't fit it returns the
  // buffer size, so only n < size proves the path is whole; otherwise the buffer doubles (260,
  // 520, 1040) and the call is repeated.
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n == 0) return std::nullopt;
    if (n < exe.size()) {
      exe.resize(n);
      break;
    }
    exe.resize(exe.size() * 2);
  }
  auto barra = exe.find_last_of(L"\\/");
  if (barra == std::wstring::npos) return std::nullopt;
  return exe.substr(0, barra + 1) + CARREGADOR;
}

// Gives a missing runtime its own code, SEM_VISAO_WEB, apart from other start failures. It serves
// both the early check in iniciar and the creation of the environment in criar_janela.
Erro erro_do_ambiente(HRESULT hr) {
  if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
    return Erro{0, "SEM_VISAO_WEB",
                "a visão web do sistema (Microsoft Edge WebView2 Runtime) não está instalada: " +
                    windows::texto_do_hresult(hr)};
  return Erro{0, "JANELA", "não foi possível iniciar a visão web do sistema: " + windows::texto_do_hresult(hr)};
}

// iniciar must succeed before the rest: it fills criar_ambiente_, pasta_de_dados_ and segredo_,
// and opens the correio. The window, its timers and the web view's events all run on the thread of
// the message loop in rodar. Work from elsewhere enters through correio_, and callbacks that
// finish late check janela_ or visao_ before touching anything.
class ShellWebView2 final : public Shell {
 public:
  ShellWebView2(const ShellConfig& config, Despachante& despachante)
      : config_(config), despachante_(despachante), correio_(std::make_shared<windows::Correio>()) {}

  ~ShellWebView2() override {
    // After a normal close WM_DESTROY has already cleared controlador_ and janela_, so those
    // branches serve a shell that ends with its window still open. The correio is closed while the
    // members still exist, because its tasks capture this. COM is left last of these steps.
    area_.reset();
    if (controlador_) controlador_->Close();
    correio_->fechar();
    if (janela_) DestroyWindow(janela_);
    if (fundo_) DeleteObject(fundo_);
    if (carregador_) FreeLibrary(carregador_);
    if (com_) CoUninitialize();
  }

  Resultado<void> iniciar() {
    // WebView2 needs a single-threaded apartment with a message loop. S_FALSE (COM already started
    // on this thread) also counts as success and must be balanced, so com_ records whether the
    // destructor owes a CoUninitialize.
    if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) com_ = true;
    auto segredo = sortear_segredo();
    if (!segredo) return falha(segredo.error());
    // The same value goes into the bridge script in configurar and is handed to ler_mensagem for
    // each message, so it must be set before the page exists and stay unchanged afterwards.
    segredo_ = std::move(*segredo);

    auto caminho = caminho_do_carregador();
    // With a full path, this flag makes Windows look for the loader's own dependencies in the
    // loader's folder. If the path couldn't be found, carregador_ stays null and the check below
    // reports it.
    if (caminho) carregador_ = LoadLibraryExW(caminho->c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!carregador_)
      return falha("INSTALACAO", "o WebView2Loader.dll não está ao lado do marlune.exe (reinstale a Marlune): " +
                                     windows::texto_do_erro(GetLastError()));
    // The functions are looked up at run time and not linked, so the program can start without the
    // DLL and explain the failure itself.
    criar_ambiente_ = reinterpret_cast<CriarAmbiente>(
        reinterpret_cast<void*>(GetProcAddress(carregador_, "CreateCoreWebView2EnvironmentWithOptions")));
    auto versao_disponivel = reinterpret_cast<VersaoDisponivel>(
        reinterpret_cast<void*>(GetProcAddress(carregador_, "GetAvailableCoreWebView2BrowserVersionString")));
    if (!criar_ambiente_ || !versao_disponivel)
      return falha("INSTALACAO", "o WebView2Loader.dll ao lado do marlune.exe não é o esperado");
    // Sem a visão web instalada, nada de janela: a falha vem antes, com a razão do sistema.
    TextoCom versao;
    // A null folder asks for the installed runtime. A successful call with an empty version is
    // turned into ERROR_FILE_NOT_FOUND, so that it also ends as SEM_VISAO_WEB.
    HRESULT hr = versao_disponivel(nullptr, versao.saida());
    if (FAILED(hr) || !*versao.get()) return falha(erro_do_ambiente(FAILED(hr) ? hr : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)));

    auto pasta = windows::pasta_local_da_marlune();
    if (!pasta) return falha("JANELA", "não foi possível criar a pasta da Marlune em %LOCALAPPDATA%");
    // Passed to criar_ambiente_ as the user data folder. Without one, WebView2 would try to create
    // it beside the executable, where an ordinary user may not be able to write.
    pasta_de_dados_ = *pasta + L"\\WebView2";
    return correio_->abrir();
  }

  Resultado<void> rodar(std::function<Resultado<void>(Shell&)> preparar) override {
    // Uma instância por pessoa: a segunda traz a primeira para a frente e sai com sucesso.
    instancia_ = windows::InstanciaUnica::reivindicar(config::app_id, [this] { trazer_para_frente(std::string()); });
    // A second launch returns success here without running preparar or the message loop, so it
    // creates no window of its own through them.
    if (!instancia_) return {};
    if (auto r = preparar(*this); !r) return r;
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on error, and both end the loop. The exit code in
    // WM_QUIT isn't read: falha_ decides what rodar returns.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (falha_) return falha(*falha_);
    return {};
  }

  // Success means that the window exists and the environment was requested, not that the page is
  // loaded. The rest comes through callbacks once the loop runs: environment, criar_controlador,
  // configurar, bridge script, first navigation.
  Resultado<void> criar_janela(const JanelaConfig& j) override {
    if (janela_) return {};
    // Kept because later steps read it without receiving it: the minimum size in WM_GETMINMAXINFO,
    // the background in configurar and the start page in navegar_para_o_inicio. A second call
    // returns above and leaves the first configuration in place.
    config_janela_ = j;
    HINSTANCE modulo = GetModuleHandleW(nullptr);
    fundo_ = CreateSolidBrush(cor(j.cor_de_fundo));
    const std::wstring classe = largo_ou_vazio(config::app_id) + L".janela";
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &ShellWebView2::proc_janela;
    wc.hInstance = modulo;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.hbrBackground = fundo_;
    wc.lpszClassName = classe.c_str();
    // O ícone 1 do recurso do .exe (o do produto), nos dois tamanhos.
    wc.hIcon = static_cast<HICON>(LoadImageW(modulo, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                             GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    wc.hIconSm = static_cast<HICON>(LoadImageW(modulo, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                               LR_DEFAULTCOLOR));
    // A class already registered in this process is accepted and used as it is, since the name is
    // all that CreateWindowExW needs.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      return falha("JANELA", "não foi possível registrar a janela: " + windows::texto_do_erro(GetLastError()));
    const std::wstring titulo = largo_ou_vazio(j.titulo);
    // The last argument reaches proc_janela in WM_NCCREATE and ties the window to this object.
    // Without WS_VISIBLE the window is born hidden, so the default position isn't seen before
    // restaurar_geometria replaces it.
    janela_ = CreateWindowExW(0, classe.c_str(), titulo.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, modulo, this);
    if (!janela_) return falha("JANELA", "não foi possível criar a janela: " + windows::texto_do_erro(GetLastError()));
    // The argument is evaluated first, so the position is settled before the window is shown with
    // the returned command.
    ShowWindow(janela_, restaurar_geometria());
    // Paints the configured background at once; the web view is created asynchronously and would
    // otherwise leave the window unpainted meanwhile.
    UpdateWindow(janela_);
    SetForegroundWindow(janela_);
    if (fases::ligadas()) fases::marcar("janela-na-tela");
    // Answers a call that came before there was a window, such as a second launch during preparar.
    if (pendente_para_frente_) trazer_para_frente(std::string());

    auto feito = manipulador<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [this](HRESULT hr, ICoreWebView2Environment* ambiente) -> HRESULT {
          if (FAILED(hr) || !ambiente) {
            // A callback can't return its error to criar_janela, so the failure is stored and the
            // loop is ended. E_FAIL stands in when the call reports success but delivers no
            // object.
            encerrar_com(erro_do_ambiente(FAILED(hr) ? hr : E_FAIL));
            return S_OK;
          }
          // Kept beyond this callback: criar_controlador uses it next, and servir uses it to build
          // each response.
          ambiente_ = ambiente;
          criar_controlador();
          return S_OK;
        });
    // Sem opções: extensões e o resto ficam como a visão os traz, desligados.
    HRESULT hr = criar_ambiente_(nullptr, pasta_de_dados_.c_str(), nullptr, feito.Get());
    if (FAILED(hr)) return falha(erro_do_ambiente(hr));
    return {};
  }

  // Criada no primeiro pedido; sem ela (a área de notificação recusou a
  // janela), não há avisos nesta máquina e o resto segue.
  AreaDeAvisos* area_de_avisos() override {
    if (!area_tentada_) {
      // Set before the attempt, so a refusal is logged once and later calls return nullptr without
      // trying again.
      area_tentada_ = true;
      if (auto area = windows::criar_area_de_avisos_windows()) {
        area_ = std::move(*area);
      } else {
        registrar_linha("[marlune] sem avisos do sistema: " + area.error().message);
      }
    }
    // The shell keeps ownership; the pointer is good until the destructor resets area_.
    return area_.get();
  }

  void ao_mudar_foco(std::function<void(bool na_frente)> retorno) override {
    foco_.ao_mudar(janela_, std::move(retorno));
  }

  void trazer_para_frente(const std::string& hash) override {
    // Only the request is remembered, not the hash: criar_janela repeats the call with an empty
    // one.
    if (!janela_) {
      pendente_para_frente_ = true;
      return;
    }
    pendente_para_frente_ = false;
    windows::trazer_janela_para_frente(janela_);
    // The window has already come forward by now; the hash is applied only if the page's view
    // exists.
    if (hash.empty() || !visao_) return;
    const std::wstring script = largo_ou_vazio(windows::script_do_hash(hash));
    visao_->ExecuteScript(script.c_str(), nullptr);
  }

  void agendar(std::chrono::milliseconds espera, std::function<void()> tarefa) override {
    if (!tarefa) return;
    // Zero or negative waits need no timer, but still go through the queue, so the task doesn't
    // run inside the caller.
    if (espera <= std::chrono::milliseconds::zero()) {
      correio_->postar(std::move(tarefa));
      return;
    }
    // O prazo conta de agora, não de quando o correio entregar.
    const auto prazo = std::chrono::steady_clock::now() + espera;
    // SetTimer works only on the thread that owns the window, so even a timed task goes through
    // the correio first. The lambda is mutable because it moves the task out when it runs.
    correio_->postar([this, prazo, tarefa = std::move(tarefa)]() mutable { armar(prazo, std::move(tarefa)); });
  }

 private:
  // --- janela ---

  UINT dpi() const { return janela_ ? GetDpiForWindow(janela_) : USER_DEFAULT_SCREEN_DPI; }

  // A geometria da última vez, trazida para um monitor que existe; sem ela, o
  // tamanho da configuração (área do cliente em pixels lógicos, no DPI da
  // janela) centrado na área livre do monitor principal. Devolve o comando do ShowWindow.
  int restaurar_geometria() {
    // The window already exists, so this is the DPI of the monitor where Windows placed it. Both
    // sizes below are the outer ones, with the frame included.
    const UINT d = dpi();
    const Tamanho minimo = windows::tamanho_com_moldura(
        {config_janela_.largura_minima, config_janela_.altura_minima}, WS_OVERLAPPEDWINDOW, d);
    const Tamanho padrao =
        windows::tamanho_com_moldura({config_janela_.largura, config_janela_.altura}, WS_OVERLAPPEDWINDOW, d);
    // Remembers what was loaded, so guardar_geometria doesn't rewrite the same geometry when the
    // window is closed without having moved.
    gravada_ = carregar_geometria_salva();
    const auto p = posicionar(gravada_, windows::areas_de_trabalho(), minimo, padrao);
    // Moving to a monitor with another scale sends WM_DPICHANGED from inside aplicar_geometria.
    // The flag must therefore surround that call exactly: left on, it would also block later, real
    // changes of monitor.
    restaurando_ = true;
    const int mostrar = windows::aplicar_geometria(janela_, p);
    restaurando_ = false;
    return mostrar;
  }

  void guardar_geometria() {
    auto g = windows::ler_geometria_da_janela(janela_);
    // Writes nothing if the geometry can't be read or equals the last one saved, so the timer and
    // WM_DESTROY can both call this freely.
    if (!g || g == gravada_) return;
    guardar_geometria_salva(*g);
    gravada_ = g;
  }

  void ajustar_visao() {
    // WM_SIZE arrives before the web view exists; configurar calls this again once there is a
    // controller to size.
    if (!controlador_) return;
    RECT r;
    GetClientRect(janela_, &r);
    controlador_->put_Bounds(r);
  }

  // Um temporizador da janela por tarefa: dispara na thread dela, também num
  // laço modal, e morre com ela. O correio só entrega dentro do laço, depois
  // de criar_janela: sem janela aqui, ela já fechou e a tarefa não roda.
  void armar(std::chrono::steady_clock::time_point prazo, std::function<void()> tarefa) {
    if (!janela_) return;
    // Rounds up so that the timer isn't set short of the deadline. A 500 ms wait that spent 120 ms
    // in the queue has 380 left; one already overdue is negative and is raised to
    // USER_TIMER_MINIMUM, 10 ms. The upper clamp keeps the value within what SetTimer accepts.
    const auto falta = std::chrono::ceil<std::chrono::milliseconds>(prazo - std::chrono::steady_clock::now()).count();
    const auto ms = static_cast<UINT>(std::clamp<long long>(falta, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
    // Ids count up from 1, so two tasks waiting together don't replace each other's timer.
    const UINT_PTR id = ++ultimo_temporizador_;
    if (!SetTimer(janela_, id, ms, nullptr)) {
      registrar_linha("[marlune] não foi possível agendar uma tarefa: " + windows::texto_do_erro(GetLastError()));
      return;
    }
    // Stored only once the timer exists, so a task that couldn't be scheduled leaves no entry
    // behind. The timer can't fire in between, because WM_TIMER waits for the message loop.
    temporizadores_.emplace(id, std::move(tarefa));
  }

  void disparar(UINT_PTR id) {
    // O SetTimer repete: cada tarefa roda uma vez só.
    KillTimer(janela_, id);
    auto achado = temporizadores_.find(id);
    if (achado == temporizadores_.end()) return;
    // Taken out of the map before it runs: the task may schedule others or close the window, and
    // WM_DESTROY clears the map, which would destroy a function still running inside it.
    auto tarefa = std::move(achado->second);
    temporizadores_.erase(achado);
    tarefa();
  }

  // Termina o laço com a razão, que a partida escreve no registro.
  void encerrar_com(Erro erro) {
    // The first reason wins, and it must be stored before DestroyWindow, which runs WM_DESTROY
    // before returning; that handler reads falha_ to choose the exit code.
    if (!falha_) falha_ = std::move(erro);
    if (janela_) {
      DestroyWindow(janela_);
    } else {
      // Without a window there is no WM_DESTROY to end the loop, so the quit message is posted
      // directly.
      PostQuitMessage(1);
    }
  }

  static LRESULT CALLBACK proc_janela(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NCCREATE) {
      auto* criacao = reinterpret_cast<CREATESTRUCTW*>(l);
      // Some messages, such as the first WM_GETMINMAXINFO, come before WM_NCCREATE. Until this
      // pointer is stored they go to DefWindowProcW below.
      SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(criacao->lpCreateParams));
    }
    auto* self = reinterpret_cast<ShellWebView2*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (!self) return DefWindowProcW(h, msg, w, l);
    // foco_ sees each message before the switch; when it returns true the message ends here.
    if (self->foco_.observar(h, msg)) return 0;
    switch (msg) {
      case WM_SIZE:
        self->ajustar_visao();
        // Minimizing doesn't start the save timer, as it isn't a new size to remember.
        if (w != SIZE_MINIMIZED) SetTimer(h, TEMPORIZADOR_DA_GEOMETRIA, ESPERA_DA_GEOMETRIA_MS, nullptr);
        return 0;
      case WM_MOVE:
        SetTimer(h, TEMPORIZADOR_DA_GEOMETRIA, ESPERA_DA_GEOMETRIA_MS, nullptr);
        [[fallthrough]];
      case WM_MOVING:
        // The web view can't tell that its parent moved, and needs this to place its own popups
        // correctly. WM_MOVE falls into this case, so both messages notify it.
        if (self->controlador_) self->controlador_->NotifyParentWindowPositionChanged();
        break;
      case WM_SETFOCUS:
        // Hands keyboard focus on to the page; otherwise it would stay on the outer window after
        // switching back to the program.
        if (self->controlador_) self->controlador_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
        return 0;
      case WM_GETMINMAXINFO: {
        // ptMinTrackSize measures the whole window, so the configured client minimum has the frame
        // added at the window's current DPI.
        const auto minimo = windows::tamanho_com_moldura(
            {self->config_janela_.largura_minima, self->config_janela_.altura_minima}, WS_OVERLAPPEDWINDOW,
            GetDpiForWindow(h));
        auto* mm = reinterpret_cast<MINMAXINFO*>(l);
        mm->ptMinTrackSize.x = minimo.largura;
        mm->ptMinTrackSize.y = minimo.altura;
        return 0;
      }
      case WM_DPICHANGED: {
        // A geometria guardada já está em pixels do monitor de destino: a
        // sugestão, calculada do DPI de onde a janela nasceu, a distorceria.
        if (self->restaurando_) return 0;
        const auto* sugerido = reinterpret_cast<const RECT*>(l);
        // Takes the rectangle Windows suggests, which keeps the apparent size: going from 96 to
        // 144 DPI makes it 1.5 times larger in pixels. The WM_SIZE that follows refits the web
        // view.
        SetWindowPos(h, nullptr, sugerido->left, sugerido->top, sugerido->right - sugerido->left,
                     sugerido->bottom - sugerido->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      case WM_TIMER:
        if (w == TEMPORIZADOR_DA_GEOMETRIA) {
          // SetTimer repeats, so it is stopped here; the next move or resize starts it again.
          KillTimer(h, w);
          self->guardar_geometria();
          return 0;
        }
        self->disparar(static_cast<UINT_PTR>(w));
        return 0;
      case WM_DESTROY:
        // Ainda com a janela inteira: onde ela estava é o que vale na próxima partida.
        self->guardar_geometria();
        // Os temporizadores morrem com a janela; as tarefas deles também.
        self->temporizadores_.clear();
        // Closed while its parent window still exists. With visao_ empty, replies still in the
        // queue and a late script callback give up without touching the page.
        if (self->controlador_) {
          self->controlador_->Close();
          self->controlador_.Reset();
          self->visao_.Reset();
        }
        // From here armar discards tasks, a late controller is ignored, and the destructor doesn't
        // destroy the window a second time.
        self->janela_ = nullptr;
        PostQuitMessage(self->falha_ ? 1 : 0);
        return 0;
      default:
        break;
    }
    return DefWindowProcW(h, msg, w, l);
  }

  // --- visão web ---

  void criar_controlador() {
    auto feito = manipulador<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [this](HRESULT hr, ICoreWebView2Controller* controlador) -> HRESULT {
          // The user may have closed the window while the controller was being created; there is
          // nothing left to attach it to.
          if (!janela_) return S_OK;
          if (FAILED(hr) || !controlador) {
            encerrar_com(Erro{0, "JANELA",
                              "não foi possível criar a visão web na janela: " +
                                  windows::texto_do_hresult(FAILED(hr) ? hr : E_FAIL)});
            return S_OK;
          }
          controlador_ = controlador;
          controlador_->get_CoreWebView2(visao_.GetAddressOf());
          if (!visao_) {
            encerrar_com(Erro{0, "JANELA", "a visão web do sistema não entregou a página"});
            return S_OK;
          }
          configurar();
          return S_OK;
        });
    HRESULT hr = ambiente_->CreateCoreWebView2Controller(janela_, feito.Get());
    // When the call itself fails the callback isn't going to report it, so the loop is ended from
    // here.
    if (FAILED(hr))
      encerrar_com(Erro{0, "JANELA", "não foi possível criar a visão web na janela: " + windows::texto_do_hresult(hr)});
  }

  // Asks an object for a newer interface. An older runtime may lack it, and the result is then
  // null, as it is for a null object; callers put it in an if and skip that setting.
  template <class I>
  ComPtr<I> como(IUnknown* objeto, const IID& iid) {
    ComPtr<I> p;
    if (objeto) objeto->QueryInterface(iid, reinterpret_cast<void**>(p.GetAddressOf()));
    return p;
  }

  // The order matters: the event handlers are attached and the bridge is registered before the
  // first navigation, so the first page is already subject to the rules, served by servir and able
  // to use the bridge.
  void configurar() {
    ComPtr<ICoreWebView2Settings> ajustes;
    visao_->get_Settings(ajustes.GetAddressOf());
    if (ajustes) {
      ajustes->put_AreDevToolsEnabled(config::debug ? TRUE : FALSE);
      ajustes->put_IsStatusBarEnabled(FALSE);
      ajustes->put_AreHostObjectsAllowed(FALSE);
      ajustes->put_IsZoomControlEnabled(FALSE);
      // The bridge depends on this: without web messages, mensagem would not be called.
      ajustes->put_IsWebMessageEnabled(TRUE);
      if (auto a3 = como<ICoreWebView2Settings3>(ajustes.Get(), IID_ICoreWebView2Settings3))
        a3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
      if (auto a4 = como<ICoreWebView2Settings4>(ajustes.Get(), IID_ICoreWebView2Settings4)) {
        a4->put_IsPasswordAutosaveEnabled(FALSE);
        a4->put_IsGeneralAutofillEnabled(FALSE);
      }
      if (auto a6 = como<ICoreWebView2Settings6>(ajustes.Get(), IID_ICoreWebView2Settings6))
        a6->put_IsSwipeNavigationEnabled(FALSE);
    }
    if (auto c2 = como<ICoreWebView2Controller2>(controlador_.Get(), IID_ICoreWebView2Controller2)) {
      const COLORREF c = cor(config_janela_.cor_de_fundo);
      // Opaque, and the same colour as the window's brush, so there is no flash between the empty
      // window and the first page.
      c2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, GetRValue(c), GetGValue(c), GetBValue(c)});
    }
    // Um arquivo solto na janela não é aberto nem entregue a ninguém.
    if (auto c4 = como<ICoreWebView2Controller4>(controlador_.Get(), IID_ICoreWebView2Controller4))
      c4->put_AllowExternalDrop(FALSE);

    ligar_regras();
    ligar_servir();
    ligar_ponte();
    // The WM_SIZE messages from the window's creation came before the controller, so its bounds
    // are still unset.
    ajustar_visao();
    controlador_->put_IsVisible(TRUE);

    std::string ponte(windows::SCRIPT_DA_PONTE);
    // The numbers are the lengths of the markers, 8 and 9 characters, and must change with them.
    // Each marker must be present in the script, because replace throws if find returns npos; only
    // its first occurrence is filled in.
    ponte.replace(ponte.find("@ORIGEM@"), 8, ORIGEM_DO_APP.texto());
    ponte.replace(ponte.find("@SEGREDO@"), 9, segredo_);
    // A página só carrega depois que a ponte está registrada: nenhum script dela roda antes.
    auto feito = manipulador<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
        [this](HRESULT hr, LPCWSTR) -> HRESULT {
          // WM_DESTROY empties visao_ if the window closes before this callback arrives.
          if (!visao_) return S_OK;
          if (FAILED(hr)) {
            encerrar_com(Erro{0, "JANELA", "não foi possível pôr a ponte na página: " + windows::texto_do_hresult(hr)});
            return S_OK;
          }
          navegar_para_o_inicio();
          controlador_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
          return S_OK;
        });
    const std::wstring script = largo_ou_vazio(ponte);
    HRESULT hr = visao_->AddScriptToExecuteOnDocumentCreated(script.c_str(), feito.Get());
    if (FAILED(hr)) encerrar_com(Erro{0, "JANELA", "não foi possível pôr a ponte na página: " + windows::texto_do_hresult(hr)});
  }

  void navegar_para_o_inicio() {
    const std::wstring inicio = largo_ou_vazio(ORIGEM_DO_APP.texto() + "/" + config_janela_.conteudo);
    visao_->Navigate(inicio.c_str());
  }

  void ligar_regras() {
    // Each add overwrites the token. None is kept, because these handlers aren't removed one by
    // one: they stay for the life of the web view.
    EventRegistrationToken t{};
    // Só a origem do aplicativo, no documento e nos quadros; links de fora vão
    // ao navegador por abrir_link.
    auto so_a_origem = manipulador<ICoreWebView2NavigationStartingEventHandler>(
        IID_ICoreWebView2NavigationStartingEventHandler,
        [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* a) -> HRESULT {
          TextoCom uri;
          a->get_Uri(uri.saida());
          auto texto = estreito_com(uri);
          // An address that can't be converted is refused just like one from another origin.
          if (!texto || !na_origem_do_app(*texto)) a->put_Cancel(TRUE);
          return S_OK;
        });
    visao_->add_NavigationStarting(so_a_origem.Get(), &t);
    visao_->add_FrameNavigationStarting(so_a_origem.Get(), &t);
    // Tratado e sem janela nova: window.open devolve null, target=_blank não faz nada.
    visao_->add_NewWindowRequested(
        manipulador<ICoreWebView2NewWindowRequestedEventHandler>(
            IID_ICoreWebView2NewWindowRequestedEventHandler,
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* a) -> HRESULT {
              a->put_Handled(TRUE);
              return S_OK;
            })
            .Get(),
        &t);
    // window.close() da página fecha a janela, como no Linux.
    visao_->add_WindowCloseRequested(manipulador<ICoreWebView2WindowCloseRequestedEventHandler>(
                                         IID_ICoreWebView2WindowCloseRequestedEventHandler,
                                         [this](ICoreWebView2*, IUnknown*) -> HRESULT {
                                           // Goes through WM_DESTROY, so the geometry is saved and
                                           // the loop ends without an error.
                                           if (janela_) DestroyWindow(janela_);
                                           return S_OK;
                                         })
                                         .Get(),
                                     &t);
    visao_->add_PermissionRequested(
        manipulador<ICoreWebView2PermissionRequestedEventHandler>(
            IID_ICoreWebView2PermissionRequestedEventHandler,
            [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* a) -> HRESULT {
              // Answered here for each kind of permission, such as camera or microphone, so the
              // user isn't prompted.
              a->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
              return S_OK;
            })
            .Get(),
        &t);
    if (auto v4 = como<ICoreWebView2_4>(visao_.Get(), IID_ICoreWebView2_4))
      v4->add_DownloadStarting(manipulador<ICoreWebView2DownloadStartingEventHandler>(
                                   IID_ICoreWebView2DownloadStartingEventHandler,
                                   [](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* a) -> HRESULT {
                                     // Cancel stops the transfer and Handled hides the web view's
                                     // own download box. On a runtime without this interface the
                                     // handler isn't attached.
                                     a->put_Cancel(TRUE);
                                     a->put_Handled(TRUE);
                                     return S_OK;
                                   })
                                   .Get(),
                               &t);
    visao_->add_ProcessFailed(manipulador<ICoreWebView2ProcessFailedEventHandler>(
                                  IID_ICoreWebView2ProcessFailedEventHandler,
                                  [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* a) -> HRESULT {
                                    COREWEBVIEW2_PROCESS_FAILED_KIND tipo{};
                                    a->get_ProcessFailedKind(&tipo);
                                    processo_caiu(tipo);
                                    return S_OK;
                                  })
                                  .Get(),
                              &t);
  }

  // A página nunca fica em branco: o processo dela que cai recarrega o
  // início; o do navegador, ou quedas seguidas, fecham com a razão.
  void processo_caiu(COREWEBVIEW2_PROCESS_FAILED_KIND tipo) {
    // Without the browser process the existing view is unusable, so reloading can't help as it
    // does for the page's process.
    if (tipo == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
      encerrar_com(Erro{0, "JANELA", "o processo da visão web do sistema terminou"});
      return;
    }
    if (tipo != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED &&
        tipo != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE)
      return;  // os outros processos a própria visão refaz
    const auto agora = std::chrono::steady_clock::now();
    // The current crash counts too. Crashes at 0, 30 and 59 seconds make three, and the window
    // closes; at 0, 30 and 61 the first has expired, two remain and the page is reloaded.
    quedas_.push_back(agora);
    while (!quedas_.empty() && agora - quedas_.front() > JANELA_DAS_QUEDAS) quedas_.pop_front();
    if (static_cast<int>(quedas_.size()) >= QUEDAS_TOLERADAS) {
      encerrar_com(Erro{0, "JANELA", "a página da Marlune parou várias vezes seguidas"});
      return;
    }
    registrar_linha("[marlune] a página parou (o processo da visão web caiu); carregando de novo");
    navegar_para_o_inicio();
  }

  void ligar_servir() {
    const std::wstring filtro = largo_ou_vazio(ORIGEM_DO_APP.texto() + "/*");
    // WebResourceRequested fires only for addresses that match a filter, so without this line
    // servir would not be called.
    visao_->AddWebResourceRequestedFilter(filtro.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    EventRegistrationToken t{};
    visao_->add_WebResourceRequested(
        manipulador<ICoreWebView2WebResourceRequestedEventHandler>(
            IID_ICoreWebView2WebResourceRequestedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* a) -> HRESULT {
              servir(a);
              return S_OK;
            })
            .Get(),
        &t);
  }

  void servir(ICoreWebView2WebResourceRequestedEventArgs* a) {
    ComPtr<ICoreWebView2WebResourceRequest> pedido;
    a->get_Request(pedido.GetAddressOf());
    if (!pedido) return;
    TextoCom uri;
    pedido->get_Uri(uri.saida());
    auto endereco = estreito_com(uri);
    // An unreadable address and one without a valid path both give nullopt, and are answered with
    // whatever responder_do_app returns for an empty path.
    auto caminho = endereco ? caminho_pedido(*endereco) : std::nullopt;
    // O filtro só deixa passar a origem; o que não a tem não vai à rede.
    RespostaDoApp r = caminho ? responder_do_app(*caminho, config_.csp)
                              : responder_do_app("", config_.csp);
    if (caminho && fases::ligadas()) fases::marcar("servido:" + *caminho);
    ComPtr<IStream> corpo;
    // SHCreateMemStream copies the bytes, so the stream outlives r, which dies at the end of this
    // method. Attach takes over the reference the function returns without adding another.
    corpo.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(r.corpo.data()), static_cast<UINT>(r.corpo.size())));
    // Just the text beside the number: a status other than 200 gets "Not Found", while r.status
    // itself is sent unchanged.
    const std::wstring motivo = r.status == 200 ? L"OK" : L"Not Found";
    const std::wstring cabecalhos = largo_ou_vazio(r.cabecalhos_em_texto());
    ComPtr<ICoreWebView2WebResourceResponse> resposta;
    if (SUCCEEDED(ambiente_->CreateWebResourceResponse(corpo.Get(), r.status, motivo.c_str(), cabecalhos.c_str(),
                                                        resposta.GetAddressOf())))
      a->put_Response(resposta.Get());
  }

  void ligar_ponte() {
    EventRegistrationToken t{};
    visao_->add_WebMessageReceived(
        manipulador<ICoreWebView2WebMessageReceivedEventHandler>(
            IID_ICoreWebView2WebMessageReceivedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* a) -> HRESULT {
              mensagem(a);
              return S_OK;
            })
            .Get(),
        &t);
  }

  void mensagem(ICoreWebView2WebMessageReceivedEventArgs* a) {
    TextoCom fonte, texto;
    a->get_Source(fonte.saida());
    // Fails when the page sent something other than a string; such a message is dropped without a
    // reply.
    if (FAILED(a->TryGetWebMessageAsString(texto.saida()))) return;
    auto bruto = estreito_com(texto);
    auto msg = bruto ? ler_mensagem(*bruto, segredo_) : std::nullopt;
    // Sem id não há a quem responder: não veio do script da ponte.
    if (!msg || !msg->id) return;

    // The Responder holds its own share of the correio, so the queue object still exists if a
    // command answers late.
    auto correio = correio_;
    Responder responder = [this, correio, id = *msg->id](Resposta r) {
      // Sempre pela fila: a resposta nunca é escrita de dentro do evento nem de outra thread.
      correio->postar([this, texto = envelope(r, id)] {
        // Checked when the task runs, not when it is posted, because the window may close in
        // between.
        if (!visao_) return;
        const std::wstring json = largo_ou_vazio(texto);
        visao_->PostWebMessageAsJson(json.c_str());
      });
    };
    // O endereço do documento que mandou a mensagem, não o que a visão mostra agora.
    std::optional<std::string> origem_da_mensagem = estreito_com(fonte);
    // A message with the secret is attributed to the main window and one without it gets an empty
    // name; both still reach the despachante. The origin is captured by value, since the chamador
    // may be asked for it after this event ends.
    Chamador chamador{msg->com_segredo ? std::string(janela_principal) : std::string(),
                      [origem_da_mensagem] { return origem_da_mensagem; }};
    despachante_.despachar(msg->comando, msg->args.dump(), std::move(chamador), std::move(responder));
  }

  // Held by reference, like despachante_: whoever calls criar_shell must keep both alive longer
  // than the shell.
  const ShellConfig& config_;
  Despachante& despachante_;
  std::shared_ptr<windows::Correio> correio_;
  JanelaConfig config_janela_;
  std::string segredo_;
  std::wstring pasta_de_dados_;
  bool com_ = false;
  HMODULE carregador_ = nullptr;
  CriarAmbiente criar_ambiente_ = nullptr;
  HWND janela_ = nullptr;
  HBRUSH fundo_ = nullptr;
  // Held as long as the shell, so later launches keep finding this one until it is destroyed.
  std::unique_ptr<windows::InstanciaUnica> instancia_;
  bool pendente_para_frente_ = false;
  bool restaurando_ = false;
  // The last geometry loaded or saved; empty if there was none.
  std::optional<GeometriaSalva> gravada_;
  ComPtr<ICoreWebView2Environment> ambiente_;
  ComPtr<ICoreWebView2Controller> controlador_;
  ComPtr<ICoreWebView2> visao_;
  std::deque<std::chrono::steady_clock::time_point> quedas_;
  std::optional<Erro> falha_;
  std::unique_ptr<AreaDeAvisos> area_;
  bool area_tentada_ = false;
  windows::FocoDaJanela foco_;
  // Tasks waiting for their WM_TIMER, by timer id. Used only on the window's thread, so it has no
  // lock.
  std::map<UINT_PTR, std::function<void()>> temporizadores_;
  UINT_PTR ultimo_temporizador_ = 0;
};

}  // namespace

Resultado<std::unique_ptr<Shell>> criar_shell(const ShellConfig& config, Despachante& despachante) {
  auto shell = std::make_unique<ShellWebView2>(config, despachante);
  // On failure the half-started shell is destroyed on return; its destructor tests each resource,
  // so it can run after any step of iniciar.
  if (auto r = shell->iniciar(); !r) return falha(r.error());
  return std::unique_ptr<Shell>(std::move(shell));
}

}  // namespace marlune
