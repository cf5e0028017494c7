#include "avisos/avisador.hpp"

#include "comum/registro.hpp"
#include "shell/ponte.hpp"

#include <marlune/config.hpp>

#include <chrono>

namespace marlune {
namespace {

// O id vem do serviço: no caminho vai só o que não muda o caminho.
std::string no_caminho(std::string_view id) {
  static const char* hex = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : id) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_') {
      s += static_cast<char>(c);
    } else {
      s += '%';
      s += hex[c >> 4];
      s += hex[c & 15];
    }
  }
  return s;
}

}  // namespace

std::unique_ptr<Avisador> Avisador::iniciar(Shell& shell, std::shared_ptr<Cliente> cliente) {
  AreaDeAvisos* area = shell.area_de_avisos();
  if (!area) return nullptr;
  std::unique_ptr<Avisador> a(new Avisador(shell, *area, std::move(cliente)));
  shell.ao_mudar_foco([guarda = a->guarda_, p = a.get()](bool na_frente) {
    if (!guarda->vivo) return;
    p->avisos_.foco(na_frente, agora_ms());
    p->reagendar();
  });
  area->ao_clicar([guarda = a->guarda_, p = a.get()](const std::string& id) {
    if (guarda->vivo) p->clicou(id);
  });
  // Entrada e saída chegam da thread de quem mudou a sessão.
  a->cliente_->sessao().ao_mudar_vinculo(
      [guarda = a->guarda_, &shell, p = a.get()] {
        std::lock_guard t(guarda->m);
        if (!guarda->vivo) return;
        shell.agendar(std::chrono::milliseconds(0), [guarda, p] {
          if (guarda->vivo) p->conferir_sessao();
        });
      });
  a->conferir_sessao();
  return a;
}

Avisador::Avisador(Shell& shell, AreaDeAvisos& area, std::shared_ptr<Cliente> cliente)
    : shell_(shell), area_(area), cliente_(std::move(cliente)), avisos_(std::string(config::produto)) {}

Avisador::~Avisador() {
  cliente_->sessao().ao_mudar_vinculo(nullptr);
  std::lock_guard t(guarda_->m);
  guarda_->vivo = false;
}

std::int64_t Avisador::agora_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A leitura da sessão pode tocar o chaveiro: vai para as continuações, e a resposta volta para a principal.
void Avisador::conferir_sessao() {
  cliente_->postar([guarda = guarda_, cliente = cliente_, this] {
    auto lida = cliente->sessao().ler();
    const bool logado = lida && lida->sessao.has_value();
    const std::uint64_t vinculo = cliente->sessao().vinculo();
    // Com a guarda: enquanto ela diz vivo, o Avisador (e o shell) existem.
    std::lock_guard t(guarda->m);
    if (!guarda->vivo) return;
    shell_.agendar(std::chrono::milliseconds(0), [guarda, this, logado, vinculo] {
      if (!guarda->vivo || vinculo_ == vinculo) return;
      vinculo_ = vinculo;
      aplicar(avisos_.sessao(logado, agora_ms()));
      reagendar();
    });
  });
}

void Avisador::reagendar() {
  auto quando = avisos_.proxima_pergunta();
  const std::uint64_t este = ++agendamento_;
  if (!quando) return;
  auto espera = std::max<std::int64_t>(0, *quando - agora_ms());
  std::lock_guard t(guarda_->m);
  shell_.agendar(std::chrono::milliseconds(espera), [guarda = guarda_, this, este] {
    // Um agendamento mais novo (foco, sessão, resposta) tomou o lugar deste.
    if (guarda->vivo && este == agendamento_) perguntar();
  });
}

void Avisador::perguntar() {
  auto quando = avisos_.proxima_pergunta();
  if (!quando) return;
  if (*quando > agora_ms()) return reagendar();
  avisos_.perguntou(agora_ms());
  cliente_->chamada("GET", avisos::caminho_consulta, nullptr, std::nullopt, [guarda = guarda_, this](Resultado<RespostaApi> r) {
    std::lock_guard t(guarda->m);
    if (!guarda->vivo) return;
    shell_.agendar(std::chrono::milliseconds(0), [guarda, this, r = std::move(r)]() mutable {
      if (guarda->vivo) chegou(std::move(r));
    });
  });
}

void Avisador::chegou(Resultado<RespostaApi> r) {
  std::optional<std::vector<avisos::Item>> itens;
  if (r) {
    if (auto dados = api::desembrulhar(r->status, r->corpo)) itens = avisos::ler_itens(*dados);
  }
  if (itens) {
    aplicar(avisos_.respondeu(*itens, agora_ms()));
  } else {
    avisos_.falhou(agora_ms());
  }
  reagendar();
}

void Avisador::aplicar(const avisos::Acoes& acoes) {
  for (const auto& id : acoes.retirar) area_.retirar(id);
  for (const auto& aviso : acoes.mostrar) area_.mostrar(aviso);
}

void Avisador::clicou(const std::string& id) {
  auto destino = avisos_.clicou(id);
  shell_.trazer_para_frente(destino.hash);
  if (!destino.marcar_lida) return;
  // Como o sino: marcar como lida é o melhor esforço, e a resposta não muda nada aqui.
  auto chave = sortear_segredo();
  if (!chave) return;
  cliente_->chamada("POST", "/api/notificacoes/" + no_caminho(*destino.marcar_lida) + "/lida", api::Json::object(),
                    *chave, [](Resultado<RespostaApi> r) {
                      if (!r) registrar_linha("[marlune] aviso: não foi possível marcar a notificação como lida");
                    });
}

}  // namespace marlune
