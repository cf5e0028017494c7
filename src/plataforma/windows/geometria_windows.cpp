/*
 * Translates between Win32 windows and monitors and the geometry types of the shell. Sizes are
 * computed as right minus left and bottom minus top, and positions may be negative on monitors
 * left of or above the main one.
 */
#include "plataforma/windows/geometria_windows.hpp"

namespace marlune::windows {
namespace {

Retangulo retangulo(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

BOOL CALLBACK juntar(HMONITOR monitor, HDC, LPRECT, LPARAM dados) {
  auto* areas = reinterpret_cast<std::vector<Retangulo>*>(dados);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // Returning TRUE keeps the enumeration going, so a monitor that can't be queried is just left
  // out.
  if (!GetMonitorInfoW(monitor, &info)) return TRUE;
  if (info.dwFlags & MONITORINFOF_PRIMARY)
    areas->insert(areas->begin(), retangulo(info.rcWork));
  else
    areas->push_back(retangulo(info.rcWork));
  return TRUE;
}

}  // namespace

std::vector<Retangulo> areas_de_trabalho() {
  std::vector<Retangulo> areas;
  EnumDisplayMonitors(nullptr, nullptr, &juntar, reinterpret_cast<LPARAM>(&areas));
  return areas;
}

Tamanho tamanho_com_moldura(Tamanho cliente, DWORD estilo, UINT dpi) {
  // At 144 DPI, a client area of 800 by 600 becomes 1200 by 900 before the frame is added.
  RECT r{0, 0, MulDiv(cliente.largura, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI),
         MulDiv(cliente.altura, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI)};
  // The frame grows outwards from the origin, so left and top may turn negative and the size must
  // come from the differences. FALSE means a window without a menu.
  AdjustWindowRectExForDpi(&r, estilo, FALSE, 0, dpi);
  return {r.right - r.left, r.bottom - r.top};
}

int aplicar_geometria(HWND janela, const Posicionamento& p) {
  const auto& r = p.retangulo;
  SetWindowPos(janela, nullptr, r.x, r.y, r.largura, r.altura, SWP_NOZORDER | SWP_NOACTIVATE);
  return p.maximizada ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
}

std::optional<GeometriaSalva> ler_geometria_da_janela(HWND janela) {
  WINDOWPLACEMENT lugar{};
  lugar.length = sizeof(lugar);
  if (!GetWindowPlacement(janela, &lugar)) return std::nullopt;
  RECT normal = lugar.rcNormalPosition;
  // Numa janela de nível de cima o retângulo normal vem relativo à área de
  // trabalho do monitor; a barra de tarefas à esquerda ou no alto o desloca.
  if (!(GetWindowLongW(janela, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // With a 48-pixel taskbar at the top, a stored top of 100 becomes 148 on the screen.
    if (GetMonitorInfoW(MonitorFromRect(&normal, MONITOR_DEFAULTTONEAREST), &info))
      OffsetRect(&normal, info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top);
  }
  GeometriaSalva g;
  g.tamanho = {normal.right - normal.left, normal.bottom - normal.top};
  g.posicao = Ponto{normal.left, normal.top};
  // A minimized window reports only that it is minimized; the flag tells that it was maximized
  // before and will return that way.
  g.maximizada = lugar.showCmd == SW_SHOWMAXIMIZED ||
                 (lugar.showCmd == SW_SHOWMINIMIZED && (lugar.flags & WPF_RESTORETOMAXIMIZED));
  if (g.tamanho.largura <= 0 || g.tamanho.altura <= 0) return std::nullopt;
  return g;
}

}  // namespace marlune::windows
