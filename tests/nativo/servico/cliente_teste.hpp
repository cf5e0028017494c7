// Um serviço de verdade em processo, numa pasta temporária e porta livre, com relógio controlado,
// e um cliente HTTPS que confere o certificado pela CA do serviço.
#pragma once

#include "base/certificados.hpp"
#include "servico.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace teste {

using json = nlohmann::json;

// Gives each test a running service and an HTTPS client that talks to it. SetUp prepares the
// certificates before subir, because the client validates the server with the ca.pem from the same
// folder. The request helpers all end in chamar, which adds the headers and turns the reply into
// status plus JSON. Service time is real time plus an offset that tests move forward, and
// reiniciar rebuilds the service over the same data folder.
struct Resp {
  int status = 0;
  json body;
  // On an object without data, or on the empty Resp of a failed request, this inserts a null entry
  // instead of failing.
  json& data() { return body["data"]; }
};

class ServicoTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dados_ = std::filesystem::temp_directory_path() / ("marlune-servico-teste-" + std::to_string(rd()));
    std::filesystem::create_directories(dados_);
    ASSERT_EQ(servico::prepararCertificados(dados_), "");
    subir(true);
  }
  // O mesmo banco num serviço novo: o que precisa sobreviver a um reinício tem de estar no banco.
  void reiniciar() {
    // e_ was built over *s_, so it must go before the service, and the client goes before both.
    cli_.reset();
    e_.reset();
    s_.reset();
    subir(false);
  }
  void subir(bool resetar) {
    servico::Opcoes o;
    o.dados = dados_;
    o.resetar = resetar;
    // Port 0 lets the system choose a free one; the client below asks e_ for the real number.
    o.porta = 0;
    o.portaVandro = 0;
    o.tokenMinutos = 15;
    // Runs after the defaults so that a derived fixture can override them, and runs again on
    // reiniciar.
    ajustar(o);
    // The offset is read on every call, so avancar takes effect without a restart.
    s_ = std::make_unique<servico::Servico>(o, [this] { return servico::agoraReal() + deslocamento_.load(); });
    s_->abrir();
    e_ = std::make_unique<servico::Execucao>(*s_);
    ASSERT_EQ(e_->iniciar(), "");
    cli_ = std::make_unique<httplib::SSLClient>("localhost", e_->porta());
    cli_->set_ca_cert_path((dados_ / "ca.pem").c_str());
    cli_->enable_server_certificate_verification(true);
    cli_->set_keep_alive(true);
  }
  void TearDown() override {
    cli_.reset();
    e_.reset();
    s_.reset();
    std::filesystem::remove_all(dados_);
  }

  virtual void ajustar(servico::Opcoes&) {}
  void avancar(std::int64_t segundos) { deslocamento_ += segundos; }

  Resp chamar(const std::string& metodo, const std::string& caminho, const json& corpo = nullptr,
              const std::string& token = "", const std::string& chave = "") {
    httplib::Headers h = {{"Accept", "application/json"}, {"User-Agent", "MarluneDesktop/0.2.1"}};
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    if (!chave.empty()) h.emplace("Idempotency-Key", chave);
    std::string texto = corpo.is_null() ? std::string() : corpo.dump();
    httplib::Result r = metodo == "GET"      ? cli_->Get(caminho.c_str(), h)
                        : metodo == "PATCH"  ? cli_->Patch(caminho.c_str(), h, texto, "application/json")
                        : metodo == "DELETE" ? cli_->Delete(caminho.c_str(), h, texto, "application/json")
                        : metodo == "PUT"    ? cli_->Put(caminho.c_str(), h, texto, "application/json")
                                             : cli_->Post(caminho.c_str(), h, texto, "application/json");
    // ADD_FAILURE records the failure without returning, so the caller carries on with status 0.
    if (!r) {
      ADD_FAILURE() << "sem resposta de " << caminho << ": " << httplib::to_string(r.error());
      return {};
    }
    // Parsing with exceptions off turns an invalid body into a discarded value instead of
    // throwing.
    Resp resp{r->status, r->body.empty() ? json() : json::parse(r->body, nullptr, false)};
    return resp;
  }
  Resp ler(const std::string& caminho, const std::string& token) { return chamar("GET", caminho, nullptr, token); }
  Resp escrever(const std::string& caminho, const json& corpo, const std::string& token) {
    return chamar("POST", caminho, corpo, token, "chave-teste-" + std::to_string(++chaves_));
  }
  // Qualquer escrita (POST, PATCH, DELETE) com uma chave de idempotência nova.
  Resp enviar(const std::string& metodo, const std::string& caminho, const json& corpo, const std::string& token) {
    return chamar(metodo, caminho, corpo, token, "chave-teste-" + std::to_string(++chaves_));
  }

  std::string entrar(const std::string& login) {
    Resp r = chamar("POST", "/api/dev/entrar", {{"email", login + "@empresa.example"}, {"cliente", "desktop"}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.data()["tokens"]["accessToken"].get<std::string>();
  }

  // Último código da caixa de saída para o endereço.
  std::string codigoDe(const std::string& email) {
    std::ifstream f(dados_ / "caixa-de-saida.txt");
    std::string linha, codigo;
    // A line counts when it is the address, a space and exactly six characters: for a 20-character
    // address, 27 in total with the code starting at 21. Later matches overwrite earlier ones, and
    // no match gives an empty string.
    while (std::getline(f, linha))
      if (linha.rfind(email + " ", 0) == 0 && linha.size() == email.size() + 7) codigo = linha.substr(email.size() + 1);
    return codigo;
  }

  std::filesystem::path dados_;
  std::atomic<std::int64_t> deslocamento_{0};
  std::unique_ptr<servico::Servico> s_;
  std::unique_ptr<servico::Execucao> e_;
  std::unique_ptr<httplib::SSLClient> cli_;
  int chaves_ = 0;
};

}  // namespace teste
