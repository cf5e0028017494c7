#include "plataforma/windows/avisos_windows.hpp"

#include "comum/registro.hpp"
#include "plataforma/windows/texto_windows.hpp"

#include <nlohmann/json.hpp>
#include <shellapi.h>

#include <algorithm>
#include <utility>

namespace marlune::windows {
namespace {

constexpr wchar_t CLASSE[] = L"Marlune.avisos";
// O "1 ICON" do recurso do marlune.exe; um executável sem ele (os de teste)
// fica com o ícone genérico de aplicativo.
constexpr WORD RECURSO_ICONE = 1;

constexpr wchar_t RETICENCIAS = L'\u2026';

bool substituto_alto(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

template <std::size_t N>
void copiar(wchar_t (&campo)[N], std::wstring_view texto) {
  const std::wstring cabe = caber_no_campo(texto, N);
  std::copy(cabe.begin(), cabe.end(), campo);
  campo[cabe.size()] = L'\0';
}

// O Shell_NotifyIconW nem sempre deixa um código, e às vezes deixa um HRESULT.
std::string motivo_do_sistema() {
  const DWORD codigo = GetLastError();
  if (codigo == 0) return {};
  if (codigo & 0x80000000u) return ": " + texto_do_hresult(static_cast<long>(codigo));
  return ": " + texto_do_erro(codigo);
}

}  // namespace

std::wstring caber_no_campo(std::wstring_view texto, std::size_t capacidade) {
  if (capacidade == 0) return {};
  const std::size_t cabe = capacidade - 1;
  if (texto.size() <= cabe) return std::wstring(texto);
  if (cabe == 0) return {};
  std::size_t n = cabe - 1;
  // Meio par de substitutos seria um caractere inválido na tela.
  if (n > 0 && substituto_alto(texto[n - 1])) --n;
  std::wstring saida(texto.substr(0, n));
  saida += RETICENCIAS;
  return saida;
}

// Sem LR_SHARED: o ícone compartilhado ficaria no tamanho do primeiro pedido.
AvisosWindows::Icone AvisosWindows::carregar_icone(int metrica_x, int metrica_y) {
  auto* icone = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(RECURSO_ICONE), IMAGE_ICON,
                                              GetSystemMetrics(metrica_x), GetSystemMetrics(metrica_y), 0));
  // O genérico é do sistema: a cópia é nossa. O id dele é um número, A ou W dá no mesmo.
  if (!icone) icone = CopyIcon(LoadIconA(nullptr, IDI_APPLICATION));
  return Icone(icone);
}

Resultado<std::unique_ptr<AvisosWindows>> AvisosWindows::criar() {
  HINSTANCE modulo = GetModuleHandleW(nullptr);
  WNDCLASSEXW classe{};
  classe.cbSize = sizeof(classe);
  classe.lpfnWndProc = &AvisosWindows::receber;
  classe.hInstance = modulo;
  classe.lpszClassName = CLASSE;
  if (!RegisterClassExW(&classe) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return falha("AVISOS", "não foi possível registrar a janela dos avisos: " + texto_do_erro(GetLastError()));
  std::unique_ptr<AvisosWindows> eu(new AvisosWindows());
  // Uma janela de nível de cima que nunca aparece, e não uma só de mensagens:
  // estas não recebem difusões, e o "TaskbarCreated" é uma.
  // O Wine sem tela não cria janelas de nível de cima (e nem tem área de notificação).
  SetLastError(0);
  eu->janela_ = CreateWindowExW(WS_EX_TOOLWINDOW, CLASSE, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, modulo, nullptr);
  if (!eu->janela_) return falha("AVISOS", "não foi possível criar a janela dos avisos" + motivo_do_sistema());
  SetWindowLongPtrW(eu->janela_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(eu.get()));
  eu->msg_barra_criada_ = RegisterWindowMessageW(L"TaskbarCreated");
  // Num processo elevado o filtro de mensagens barraria o aviso do Explorer.
  if (eu->msg_barra_criada_) ChangeWindowMessageFilterEx(eu->janela_, eu->msg_barra_criada_, MSGFLT_ALLOW, nullptr);
  eu->icone_pequeno_ = carregar_icone(SM_CXSMICON, SM_CYSMICON);
  eu->icone_grande_ = carregar_icone(SM_CXICON, SM_CYICON);
  return eu;
}

AvisosWindows::~AvisosWindows() {
  if (!mostrados_.empty()) tirar_icone();
  if (janela_) {
    SetWindowLongPtrW(janela_, GWLP_USERDATA, 0);
    DestroyWindow(janela_);
  }
}

void AvisosWindows::mostrar(const AvisoSistema& aviso) {
  if (auto r = exibir(aviso); !r) registrar_linha("[marlune] aviso: " + r.error().message);
}

Resultado<void> AvisosWindows::exibir(const AvisoSistema& aviso) {
  std::erase(mostrados_, aviso.id);
  mostrados_.push_back(aviso.id);
  no_balao_ = aviso.id;
  balao_entregue_ = false;
  titulo_ = largo(aviso.titulo).value_or(L"");
  corpo_ = largo(aviso.corpo).value_or(L"");
  // Um balão sem texto é o pedido de apagar o balão.
  if (corpo_.empty()) corpo_ = titulo_.empty() ? std::wstring(L" ") : titulo_;
  if (!com_icone_)
    if (auto r = colocar_icone(); !r) return r;
  if (auto r = colocar_balao(); r) return r;
  // O ícone pode ter ido embora com o Explorer antes de o aviso de barra nova chegar.
  tirar_icone();
  if (auto r = colocar_icone(); !r) return r;
  return colocar_balao();
}

void AvisosWindows::retirar(const std::string& id) {
  const auto achado = std::find(mostrados_.begin(), mostrados_.end(), id);
  if (achado == mostrados_.end()) return;
  mostrados_.erase(achado);
  if (mostrados_.empty()) {
    no_balao_.reset();
    balao_entregue_ = false;
    // Mesmo sem ter sido aceito: um Explorer lento pode tê-lo posto depois de recusar.
    tirar_icone();
    return;
  }
  if (no_balao_ == id) {
    no_balao_.reset();
    balao_entregue_ = false;
    if (com_icone_) tirar_balao();
  }
}

void AvisosWindows::ao_clicar(std::function<void(const std::string& id)> retorno) { retorno_ = std::move(retorno); }

NOTIFYICONDATAW AvisosWindows::dados_base() const {
  NOTIFYICONDATAW d{};
  d.cbSize = sizeof(d);
  d.hWnd = janela_;
  d.uID = ID_ICONE;
  return d;
}

Resultado<void> AvisosWindows::colocar_icone() {
  NOTIFYICONDATAW d = dados_base();
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  d.uCallbackMessage = MSG_ICONE;
  d.hIcon = icone_pequeno_.get();
  copiar(d.szTip, titulo_);
  SetLastError(0);
  if (!Shell_NotifyIconW(NIM_ADD, &d))
    return falha("AVISOS", "a área de notificação recusou o ícone dos avisos" + motivo_do_sistema());
  com_icone_ = true;
  // Sem a versão 4 os cliques chegam no formato antigo, que também é tratado.
  d.uVersion = NOTIFYICON_VERSION_4;
  versao_4_ = Shell_NotifyIconW(NIM_SETVERSION, &d);
  return {};
}

Resultado<void> AvisosWindows::colocar_balao() {
  NOTIFYICONDATAW d = dados_base();
  d.uFlags = NIF_INFO | NIF_TIP | NIF_SHOWTIP;
  copiar(d.szTip, titulo_);
  copiar(d.szInfoTitle, titulo_);
  copiar(d.szInfo, corpo_);
  // O ícone do próprio programa diz de onde vem o aviso; o "i" genérico não diz.
  d.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON | NIIF_RESPECT_QUIET_TIME;
  d.hBalloonIcon = icone_grande_.get();
  SetLastError(0);
  if (!Shell_NotifyIconW(NIM_MODIFY, &d))
    return falha("AVISOS", "a área de notificação recusou o aviso" + motivo_do_sistema());
  balao_entregue_ = true;
  return {};
}

void AvisosWindows::tirar_balao() {
  NOTIFYICONDATAW d = dados_base();
  d.uFlags = NIF_INFO;
  Shell_NotifyIconW(NIM_MODIFY, &d);
}

void AvisosWindows::tirar_icone() {
  NOTIFYICONDATAW d = dados_base();
  Shell_NotifyIconW(NIM_DELETE, &d);
  com_icone_ = false;
}

void AvisosWindows::clicado(const std::optional<std::string>& id) {
  if (!id || !retorno_) return;
  // O retorno pode mostrar ou retirar avisos: o id e a função são cópias.
  const std::string copia = *id;
  auto retorno = retorno_;
  retorno(copia);
}

LRESULT AvisosWindows::tratar(UINT mensagem, WPARAM w, LPARAM l) {
  if (mensagem == MSG_ICONE) {
    const UINT evento = LOWORD(l);
    std::optional<std::string> ultimo;
    if (!mostrados_.empty()) ultimo = mostrados_.back();
    if (evento == NIN_BALLOONUSERCLICK)
      clicado(no_balao_);
    else if (versao_4_ ? (evento == NIN_SELECT || evento == NIN_KEYSELECT) : evento == WM_LBUTTONUP)
      clicado(ultimo);
    return 0;
  }
  if (mensagem == msg_barra_criada_ && msg_barra_criada_ != 0) {
    // O Explorer recomeçou (ou começou depois de nós): o ícone de antes sumiu.
    if (mostrados_.empty()) return 0;
    tirar_icone();
    auto r = colocar_icone();
    if (r && no_balao_ && !balao_entregue_) r = colocar_balao();
    if (!r) registrar_linha("[marlune] aviso: " + r.error().message);
    return 0;
  }
  return DefWindowProcW(janela_, mensagem, w, l);
}

LRESULT CALLBACK AvisosWindows::receber(HWND janela, UINT mensagem, WPARAM w, LPARAM l) {
  if (auto* eu = reinterpret_cast<AvisosWindows*>(GetWindowLongPtrW(janela, GWLP_USERDATA)))
    return eu->tratar(mensagem, w, l);
  return DefWindowProcW(janela, mensagem, w, l);
}

Resultado<std::unique_ptr<AreaDeAvisos>> criar_area_de_avisos_windows() {
  auto area = AvisosWindows::criar();
  if (!area) return falha(area.error());
  return std::unique_ptr<AreaDeAvisos>(std::move(*area));
}

void trazer_janela_para_frente(HWND janela) {
  if (IsIconic(janela)) ShowWindow(janela, SW_RESTORE);
  SetForegroundWindow(janela);
}

std::string script_do_hash(std::string_view hash) {
  const auto texto = nlohmann::json(std::string(hash)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  return "window.location.hash = " + texto + ";";
}

void FocoDaJanela::ao_mudar(HWND janela, std::function<void(bool na_frente)> retorno) {
  retorno_ = std::move(retorno);
  na_frente_.reset();
  if (janela) pedir_conferencia(janela);
}

void FocoDaJanela::pedir_conferencia(HWND janela) {
  if (conferencia_pedida_) return;
  conferencia_pedida_ = PostMessageW(janela, MSG_CONFERIR, 0, 0) != FALSE;
}

bool FocoDaJanela::observar(HWND janela, UINT mensagem) {
  switch (mensagem) {
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_SIZE:
    case WM_SHOWWINDOW:
      pedir_conferencia(janela);
      return false;
    case MSG_CONFERIR:
      break;
    default:
      return false;
  }
  conferencia_pedida_ = false;
  bool dela = false;
  for (HWND w = GetForegroundWindow(); w && !dela; w = GetWindow(w, GW_OWNER)) dela = w == janela;
  const bool agora = dela && IsWindowVisible(janela) && !IsIconic(janela);
  if (na_frente_ == agora) return true;
  na_frente_ = agora;
  // O retorno pode trocar o retorno: vai uma cópia.
  if (auto retorno = retorno_) retorno(agora);
  return true;
}

}  // namespace marlune::windows
