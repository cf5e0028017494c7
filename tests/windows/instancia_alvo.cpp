// Alvo do teste de uma instância por pessoa. Sem argumentos: a primeira
// partida fica com a instância e espera ser avisada; a segunda avisa a
// primeira e sai. "relancar ARQUIVO": fica com a instância, abre outra cópia
// de si e sai sem soltá-la, como o reinício da atualização; a cópia escreve
// em ARQUIVO se ficou com a instância.
#include "plataforma/windows/instancia_windows.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

std::unique_ptr<marlune::windows::InstanciaUnica> reivindicar(bool& avisada) {
  return marlune::windows::InstanciaUnica::reivindicar("example.teste.instancia", [&avisada] {
    avisada = true;
    PostQuitMessage(0);
  });
}

}  // namespace

int main() {
  int n = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &n);
  bool avisada = false;
  if (argv && n == 3 && std::wstring(argv[1]) == L"depois") {
    auto instancia = reivindicar(avisada);
    std::ofstream(argv[2]) << (instancia ? "primeira" : "segunda") << "\n";
    return 0;
  }
  auto instancia = reivindicar(avisada);
  if (argv && n == 3 && std::wstring(argv[1]) == L"relancar") {
    if (!instancia) return 4;
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring linha = L"\"" + std::wstring(exe) + L"\" depois \"" + argv[2] + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe, linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 5;
    // Ainda viva e sem atender mensagens enquanto a cópia parte, como quem sai.
    Sleep(1000);
    ExitProcess(0);
  }
  if (!instancia) {
    std::puts("segunda");
    return 0;
  }
  std::puts("primeira");
  std::fflush(stdout);
  // Sem aviso em 60 s, o teste falha aqui e não fica preso.
  SetTimer(nullptr, 0, 60000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER) break;
    DispatchMessageW(&msg);
  }
  std::puts(avisada ? "avisada" : "sem aviso");
  return avisada ? 0 : 3;
}
