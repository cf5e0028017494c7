// A área de avisos com o Shell_NotifyIconW de verdade (a área de notificação
// do Explorer do Wine). Os cliques são simulados com as mesmas mensagens que o
// sistema manda à janela do ícone.
#include "plataforma/windows/avisos_windows.hpp"
#include "plataforma/windows/texto_windows.hpp"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace marlune;
using marlune::windows::AvisosWindows;
using marlune::windows::caber_no_campo;
using marlune::windows::FocoDaJanela;

namespace {

NOTIFYICONDATAW dados_do_icone(HWND janela) {
  NOTIFYICONDATAW d{};
  d.cbSize = sizeof(d);
  d.hWnd = janela;
  d.uID = AvisosWindows::ID_ICONE;
  return d;
}

// Sem mudar nada, o sistema só aceita modificar um ícone que existe.
bool icone_no_sistema(HWND janela) {
  auto d = dados_do_icone(janela);
  return Shell_NotifyIconW(NIM_MODIFY, &d);
}

// O que o Explorer que cai e volta faz com o ícone.
void perder_icone(HWND janela) {
  auto d = dados_do_icone(janela);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &d));
  ASSERT_FALSE(icone_no_sistema(janela));
}

void clique_no_balao(HWND janela) {
  SendMessageW(janela, AvisosWindows::MSG_ICONE, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, AvisosWindows::ID_ICONE));
}

// Um clique no ícone manda as três, nas duas versões do protocolo: só uma pode contar.
void clique_no_icone(HWND janela) {
  for (UINT evento : {UINT{WM_LBUTTONDOWN}, UINT{WM_LBUTTONUP}, UINT{NIN_SELECT}})
    SendMessageW(janela, AvisosWindows::MSG_ICONE, 0, MAKELPARAM(evento, AvisosWindows::ID_ICONE));
}

AvisoSistema aviso(std::string id, std::string corpo) { return {std::move(id), "Marlune", std::move(corpo), ""}; }

class AvisosNoWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    auto criada = AvisosWindows::criar();
    ASSERT_TRUE(criada) << criada.error().message;
    area = std::move(*criada);
    janela = area->janela();
    area->ao_clicar([this](const std::string& id) { clicados.push_back(id); });
  }

  std::unique_ptr<AvisosWindows> area;
  HWND janela = nullptr;
  std::vector<std::string> clicados;
};

}  // namespace

TEST(CaberNoCampo, CortaComReticenciasSemSepararPares) {
  const std::wstring ri = L"\U0001F600";  // um par de substitutos
  struct Caso {
    const char* nome;
    std::wstring texto;
    std::size_t capacidade;
    std::wstring esperado;
  } casos[] = {
      {"cabe com o terminador", L"ação", 5, L"ação"},
      {"um a mais corta", L"ações", 5, L"açõ…"},
      {"par inteiro antes do corte", L"ab" + ri + L"cd", 6, L"ab" + ri + L"…"},
      {"par no corte sai inteiro", L"abc" + ri + L"d", 6, L"abc…"},
      {"par no começo cortado", ri + L"abc", 3, L"…"},
      {"só o terminador", L"a", 1, L""},
      {"sem lugar nenhum", L"a", 0, L""},
  };
  for (const auto& c : casos) EXPECT_EQ(caber_no_campo(c.texto, c.capacidade), c.esperado) << c.nome;

  // Em todo tamanho de campo: cabe, é UTF-16 válido e é um começo do original.
  const auto longo = *windows::largo("Pedido PED-1046 aprovação 😀 çãõ 👩‍💻 " + std::string(300, 'x'));
  for (std::size_t capacidade = 2; capacidade <= 300; ++capacidade) {
    const auto saida = caber_no_campo(longo, capacidade);
    ASSERT_LT(saida.size(), capacidade);
    ASSERT_TRUE(windows::estreito(saida)) << "capacidade " << capacidade;
    ASSERT_EQ(saida.back(), L'\u2026');
    const auto comeco = std::wstring_view(saida).substr(0, saida.size() - 1);
    ASSERT_EQ(longo.substr(0, comeco.size()), comeco);
    ASSERT_GE(comeco.size() + 2, capacidade - 1) << "no máximo o par inteiro fica de fora";
  }
}

TEST_F(AvisosNoWindows, IconeSoEnquantoHaAvisoEOCliqueDizOUltimo) {
  EXPECT_FALSE(icone_no_sistema(janela));
  auto r = area->exibir(aviso("a1", "Primeiro"));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(area->com_icone());
  EXPECT_TRUE(icone_no_sistema(janela));

  // O segundo toma o balão do primeiro; o clique fala do que está nele.
  r = area->exibir(aviso("a2", "Segundo"));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(area->no_balao(), "a2");
  clique_no_balao(janela);
  clique_no_icone(janela);
  EXPECT_EQ(clicados, (std::vector<std::string>{"a2", "a2"}));

  // Sem o do balão, o ícone fica pelo outro, e o clique no ícone vai para ele.
  clicados.clear();
  area->retirar("a2");
  area->retirar("nunca-mostrado");
  EXPECT_EQ(area->no_balao(), std::nullopt);
  EXPECT_TRUE(icone_no_sistema(janela));
  clique_no_balao(janela);
  clique_no_icone(janela);
  EXPECT_EQ(clicados, (std::vector<std::string>{"a1"}));

  // Mostrar de novo um id que já está lá não duplica: um retirar basta.
  ASSERT_TRUE(area->exibir(aviso("a1", "Primeiro, de novo")));
  area->retirar("a1");
  EXPECT_FALSE(area->com_icone());
  EXPECT_FALSE(icone_no_sistema(janela));
  clicados.clear();
  clique_no_balao(janela);
  clique_no_icone(janela);
  EXPECT_TRUE(clicados.empty());

  // Depois de sumir, o próximo aviso traz o ícone de volta.
  ASSERT_TRUE(area->exibir(aviso("a3", "Terceiro")));
  EXPECT_TRUE(icone_no_sistema(janela));
}

TEST_F(AvisosNoWindows, RetornoQueRetiraOProprioAviso) {
  area->ao_clicar([this](const std::string& id) {
    clicados.push_back(id);
    area->retirar(id);
  });
  area->mostrar(aviso("resumo", "3 notificações novas"));
  clique_no_balao(janela);
  EXPECT_EQ(clicados, (std::vector<std::string>{"resumo"}));
  EXPECT_FALSE(icone_no_sistema(janela));
}

TEST_F(AvisosNoWindows, BarraDeTarefasRecriadaGanhaOIconeDeVolta) {
  const UINT barra_criada = RegisterWindowMessageW(L"TaskbarCreated");
  ASSERT_NE(barra_criada, 0u);

  // Sem aviso, a barra nova não ganha ícone.
  SendMessageTimeoutW(HWND_BROADCAST, barra_criada, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
  EXPECT_FALSE(icone_no_sistema(janela));

  ASSERT_TRUE(area->exibir(aviso("a1", "Primeiro")));
  // O aviso de barra nova chega por difusão, como o do sistema (uma janela
  // só de mensagens não o receberia).
  perder_icone(janela);
  SendMessageTimeoutW(HWND_BROADCAST, barra_criada, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
  EXPECT_TRUE(icone_no_sistema(janela));

  clique_no_balao(janela);
  EXPECT_EQ(clicados, (std::vector<std::string>{"a1"}));
}

TEST_F(AvisosNoWindows, IconePerdidoSemAvisoVoltaNoProximo) {
  ASSERT_TRUE(area->exibir(aviso("a1", "Primeiro")));
  perder_icone(janela);
  auto r = area->exibir(aviso("a2", "Segundo"));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(icone_no_sistema(janela));
  area->retirar("a1");
  area->retirar("a2");
  EXPECT_FALSE(icone_no_sistema(janela));
}

namespace {

// Uma janela de nível de cima que passa as mensagens ao FocoDaJanela, como a principal.
class JanelaDeTeste {
 public:
  explicit JanelaDeTeste(HWND dona = nullptr) {
    WNDCLASSEXW classe{};
    classe.cbSize = sizeof(classe);
    classe.lpfnWndProc = &JanelaDeTeste::receber;
    classe.hInstance = GetModuleHandleW(nullptr);
    classe.lpszClassName = L"Marlune.teste.foco";
    RegisterClassExW(&classe);
    janela = CreateWindowExW(0, classe.lpszClassName, L"teste", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, dona, nullptr,
                             classe.hInstance, nullptr);
    if (janela) SetWindowLongPtrW(janela, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~JanelaDeTeste() {
    if (janela) DestroyWindow(janela);
  }
  JanelaDeTeste(const JanelaDeTeste&) = delete;
  JanelaDeTeste& operator=(const JanelaDeTeste&) = delete;

  HWND janela = nullptr;
  FocoDaJanela foco;

 private:
  static LRESULT CALLBACK receber(HWND h, UINT mensagem, WPARAM w, LPARAM l) {
    auto* eu = reinterpret_cast<JanelaDeTeste*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (eu && eu->foco.observar(h, mensagem)) return 0;
    return DefWindowProcW(h, mensagem, w, l);
  }
};

// Roda o laço de mensagens até a condição valer ou o tempo acabar.
bool bombear_ate(const std::function<bool()>& condicao, std::chrono::milliseconds limite) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (condicao()) return true;
    if (std::chrono::steady_clock::now() >= fim) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

}  // namespace

TEST(ScriptDoHash, OHashVaiComoTextoNuncaComoCodigo) {
  struct Caso {
    const char* nome;
    std::string hash;
    std::string esperado;
  } casos[] = {
      {"pedido", "#/p/1046", R"(window.location.hash = "#/p/1046";)"},
      {"aspas não fecham o texto", R"(#";alert(1);//)", R"(window.location.hash = "#\";alert(1);//";)"},
      {"barra e fim de linha", "#a\\b\n\u2028", R"(window.location.hash = "#a\\b\n\u2028";)"},
      {"byte inválido trocado", "#\xff", R"(window.location.hash = "#\ufffd";)"},
  };
  for (const auto& c : casos) EXPECT_EQ(windows::script_do_hash(c.hash), c.esperado) << c.nome;
}

TEST(FocoDaJanela, AvisaSoAsMudancasEOCliqueTrazAJanelaDeVolta) {
  std::vector<bool> avisos;
  JanelaDeTeste principal;
  JanelaDeTeste outra;
  ASSERT_TRUE(principal.janela && outra.janela);
  principal.foco.ao_mudar(principal.janela, [&](bool na_frente) { avisos.push_back(na_frente); });
  constexpr auto LIMITE = std::chrono::seconds(5);
  const auto chegaram = [&](std::size_t n) { return bombear_ate([&] { return avisos.size() >= n; }, LIMITE); };

  // Ainda escondida: o estado de agora chega mesmo sem mudança.
  ASSERT_TRUE(chegaram(1));
  ShowWindow(principal.janela, SW_SHOWNORMAL);
  SetForegroundWindow(principal.janela);
  ASSERT_TRUE(chegaram(2));

  ShowWindow(principal.janela, SW_MINIMIZE);
  ASSERT_TRUE(chegaram(3));
  // O clique num aviso com a janela minimizada.
  windows::trazer_janela_para_frente(principal.janela);
  ASSERT_TRUE(chegaram(4));
  EXPECT_FALSE(IsIconic(principal.janela));
  EXPECT_EQ(GetForegroundWindow(), principal.janela);

  ShowWindow(outra.janela, SW_SHOWNORMAL);
  SetForegroundWindow(outra.janela);
  ASSERT_TRUE(chegaram(5));
  windows::trazer_janela_para_frente(principal.janela);
  ASSERT_TRUE(chegaram(6));

  ShowWindow(principal.janela, SW_HIDE);
  ASSERT_TRUE(chegaram(7));
  ShowWindow(principal.janela, SW_SHOWNORMAL);
  SetForegroundWindow(principal.janela);
  ASSERT_TRUE(chegaram(8));

  // Uma janela dela na frente (uma caixa de mensagem) não a tira da frente,
  // nem mudar de tamanho.
  JanelaDeTeste caixa(principal.janela);
  ASSERT_TRUE(caixa.janela);
  ShowWindow(caixa.janela, SW_SHOWNORMAL);
  SetForegroundWindow(caixa.janela);
  SetWindowPos(principal.janela, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(bombear_ate([&] { return GetForegroundWindow() == caixa.janela; }, LIMITE));
  bombear_ate([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(avisos, (std::vector<bool>{false, true, false, true, false, true, false, true}));
}
