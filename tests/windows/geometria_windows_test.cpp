// A geometria da janela no Windows: o arquivo de estado em %LOCALAPPDATA%\Marlune
// e o lugar aplicado e lido numa janela Win32 de nível de cima de verdade
// (sem a visão web, que o Wine não tem).
#include "plataforma/estado_local.hpp"
#include "plataforma/geometria_salva.hpp"
#include "plataforma/windows/geometria_windows.hpp"
#include "plataforma/windows/pasta_windows.hpp"
#include "plataforma/windows/texto_windows.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using namespace marlune;

namespace {

// The sizes the window tests save, 600x400 and 500x350, are both above this minimum, so posicionar
// has no reason to enlarge them.
const Tamanho MINIMO{400, 300};
const Tamanho PADRAO{800, 600};

bool existe(const std::wstring& caminho) { return GetFileAttributesW(caminho.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring pasta() {
  auto p = windows::pasta_local_da_marlune();
  EXPECT_TRUE(p.has_value());
  return p.value_or(L"");
}

// The results are ignored because either file may not exist. The tests use the account's real
// state file, so they call this at the start and at the end to leave nothing for one another.
void apagar_estado() {
  DeleteFileW((pasta() + L"\\janela.json").c_str());
  DeleteFileW((pasta() + L"\\janela.json.tmp").c_str());
}

TEST(EstadoLocalWindows, FicaNaPastaLocalETrocaDeUmaVez) {
  apagar_estado();
  auto caminho = caminho_de_estado("janela.json");
  ASSERT_TRUE(caminho.has_value()) << caminho.error().message;
  EXPECT_EQ(*caminho, windows::estreito(pasta() + L"\\janela.json").value());
  EXPECT_NE(caminho->find("\\AppData\\Local\\Marlune\\janela.json"), std::string::npos) << *caminho;

  // A missing file is a success holding an empty optional, not an error, hence the two levels to
  // check.
  auto ausente = ler_estado("janela.json", 1024);
  ASSERT_TRUE(ausente.has_value()) << ausente.error().message;
  EXPECT_FALSE(ausente->has_value());

  // The third text is shorter than the second, 1 byte after 21, so a write that left the old tail
  // in place would show up here.
  for (const std::string texto : {"primeiro", "o segundo, mais longo", "3"}) {
    auto gravado = gravar_estado("janela.json", texto);
    ASSERT_TRUE(gravado.has_value()) << gravado.error().message;
    auto lido = ler_estado("janela.json", 1024);
    ASSERT_TRUE(lido.has_value() && lido->has_value());
    EXPECT_EQ(**lido, texto);
    EXPECT_FALSE(existe(pasta() + L"\\janela.json.tmp"));
  }

  // The file still holds "3", so 1 byte against a limit of 0 must give an error and not a
  // shortened text.
  auto grande = ler_estado("janela.json", 0);
  ASSERT_FALSE(grande.has_value());
  EXPECT_NE(grande.error().message.find("grande demais"), std::string::npos) << grande.error().message;
  apagar_estado();
}

TEST(EstadoLocalWindows, GeometriaGuardadaVoltaEArquivoRuimViraPadrao) {
  apagar_estado();
  EXPECT_FALSE(carregar_geometria_salva().has_value());
  // The negative x is a place on a monitor to the left of the main one, and the sign must survive
  // the round trip.
  const GeometriaSalva g{{1100, 700}, Ponto{-1200, 40}, true};
  guardar_geometria_salva(g);
  EXPECT_EQ(carregar_geometria_salva(), g);
  // In order: an empty file, JSON cut off halfway, bytes that are not UTF-8, and complete JSON
  // with a negative width. Each is written as it stands, so the refusal has to come from loading.
  for (const std::string ruim : {"", "{\"versao\":1,\"largura\":", "lixo \xff\xfe", "{\"versao\":1,\"largura\":-5}"}) {
    ASSERT_TRUE(gravar_estado("janela.json", ruim).has_value());
    EXPECT_FALSE(carregar_geometria_salva().has_value()) << ruim;
  }
  apagar_estado();
}

RECT retangulo_da(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

// RECT keeps edges, not sizes: left 30 and right 530 give a width of 500.
Retangulo em_retangulo(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

class JanelaDeVerdade : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"marlune.teste.geometria";
    // The class outlives each test, so from the second one on this registration fails and the
    // window uses the class already there. That is why only the window handle is checked.
    RegisterClassExW(&wc);
    janela_ = CreateWindowExW(0, wc.lpszClassName, L"geometria", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(janela_, nullptr);
  }
  void TearDown() override {
    if (janela_) DestroyWindow(janela_);
  }
  // Empties this thread's queue and returns without waiting for new messages, so the effects of
  // ShowWindow are handled before the window is measured.
  void processar() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  HWND janela_ = nullptr;
};

TEST_F(JanelaDeVerdade, MonitoresDoSistemaComOPrincipalPrimeiro) {
  const auto areas = windows::areas_de_trabalho();
  ASSERT_FALSE(areas.empty());
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // The main monitor has its top left corner at (0, 0), so this point finds it without depending
  // on the order being tested.
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
  EXPECT_EQ(areas.front(), em_retangulo(info.rcWork));
}

TEST_F(JanelaDeVerdade, LugarNumMonitorQueSumiuVoltaParaATelaEEhOQueSeLe) {
  const auto areas = windows::areas_de_trabalho();
  ASSERT_FALSE(areas.empty());
  const auto& area = areas.front();
  // The saved place starts 5000 pixels right of the work area's left edge. With an area of
  // 1920x1040 at (0, 0), the window would span 5000 to 5600, so it is pulled back to 1920 - 600 =
  // 1320; y stays at 100.
  const auto p = posicionar(GeometriaSalva{{600, 400}, Ponto{area.x + 5000, area.y + 100}, false}, areas, MINIMO,
                            PADRAO);
  ASSERT_EQ(p.retangulo, (Retangulo{area.x + area.largura - 600, area.y + 100, 600, 400}));
  // aplicar_geometria returns the show command, and it is this ShowWindow that makes the window
  // visible.
  ShowWindow(janela_, windows::aplicar_geometria(janela_, p));
  processar();
  EXPECT_EQ(em_retangulo(retangulo_da(janela_)), p.retangulo);
  EXPECT_FALSE(IsZoomed(janela_));
  auto lida = windows::ler_geometria_da_janela(janela_);
  ASSERT_TRUE(lida.has_value());
  // What is read back is the corrected place, so saving it again would not bring back the one off
  // the screen.
  EXPECT_EQ(*lida, (GeometriaSalva{{600, 400}, Ponto{p.retangulo.x, p.retangulo.y}, false}));
}

TEST_F(JanelaDeVerdade, MaximizadaGuardaONormalEVoltaAEleAoDesmaximizar) {
  const auto areas = windows::areas_de_trabalho();
  ASSERT_FALSE(areas.empty());
  const auto& area = areas.front();
  const auto p =
      posicionar(GeometriaSalva{{500, 350}, Ponto{area.x + 30, area.y + 40}, true}, areas, MINIMO, PADRAO);
  ASSERT_TRUE(p.maximizada);
  EXPECT_EQ(windows::aplicar_geometria(janela_, p), SW_SHOWMAXIMIZED);
  ShowWindow(janela_, SW_SHOWMAXIMIZED);
  processar();
  EXPECT_TRUE(IsZoomed(janela_));
  // While maximized, the reading must give the normal rectangle plus the flag. Saving the
  // full-screen size instead would lose the size to go back to.
  const GeometriaSalva normal{{500, 350}, Ponto{area.x + 30, area.y + 40}, true};
  EXPECT_EQ(windows::ler_geometria_da_janela(janela_), normal);

  ShowWindow(janela_, SW_RESTORE);
  processar();
  EXPECT_FALSE(IsZoomed(janela_));
  EXPECT_EQ(em_retangulo(retangulo_da(janela_)), (Retangulo{area.x + 30, area.y + 40, 500, 350}));
  auto desmaximizada = windows::ler_geometria_da_janela(janela_);
  ASSERT_TRUE(desmaximizada.has_value());
  EXPECT_FALSE(desmaximizada->maximizada);
}

// 96 DPI is 100% scale and 192 is 200%, so the 960x640 content becomes 1920x1280 at the second.
// The comparisons are strict because the frame comes on top of the content.
TEST_F(JanelaDeVerdade, TamanhoComMolduraCresceComODpi) {
  const auto a96 = windows::tamanho_com_moldura({960, 640}, WS_OVERLAPPEDWINDOW, 96);
  const auto a192 = windows::tamanho_com_moldura({960, 640}, WS_OVERLAPPEDWINDOW, 192);
  EXPECT_GT(a96.largura, 960);
  EXPECT_GT(a96.altura, 640);
  EXPECT_GT(a192.largura, 1920);
  EXPECT_GT(a192.altura, 1280);
}

}  // namespace
