// Achados da revisão de segurança do serviço: cada caso prova a defesa pelo caminho de fora (HTTPS).
#include "cliente_teste.hpp"
#include "base/banco.hpp"
#include "api/http.hpp"

#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace teste {
namespace {

class Seguranca : public ServicoTeste {};

// Seguir pela IA só vale com uma classificação feita para a própria pessoa que ofereceu aquele pedido.
TEST_F(Seguranca, SeguirPelaIaPedeUmaSugestaoDaPropriaPessoaParaAquelePedido) {
  std::string otavio = entrar("otavio.prado"), andre = entrar("andre.lopes");
  json texto = {{"espaco", "tecnologia"}, {"titulo", "Boleto com vencimento errado"},
                {"descricao", "boletos da remessa saíram com data errada"}, {"tipo", "erro-erp"}};
  Resp paraAndre = escrever("/api/ia/classificar", texto, andre);
  ASSERT_EQ(paraAndre.data()["acao"]["tipo"], "acompanhar") << paraAndre.body.dump();
  std::string n = paraAndre.data()["acao"]["numero"];
  ASSERT_EQ(ler("/api/pedidos/" + n, otavio).status, 403);

  struct Caso {
    std::string nome, numero;
  } casos[] = {
      {"sem classificação nenhuma", n},
      {"com a sugestão feita para outra pessoa", n},
      // PED-1058 espera o gestor do Financeiro: nenhuma sugestão do Otávio o ofereceu.
      {"pedido em aprovação que a IA não ofereceu", "PED-1058"},
  };
  for (const auto& c : casos) {
    Resp r = escrever("/api/pedidos/" + c.numero + "/seguir", {{"ia", true}}, otavio);
    EXPECT_EQ(r.status, 403) << c.nome << ": " << r.body.dump();
    EXPECT_EQ(r.body["error"]["code"], "FORBIDDEN") << c.nome;
  }
  EXPECT_EQ(ler("/api/pedidos/PED-1058", otavio).status, 403) << "seguir recusado não abre a leitura";

  Resp paraOtavio = escrever("/api/ia/classificar", texto, otavio);
  ASSERT_EQ(paraOtavio.data()["acao"]["numero"], n);
  EXPECT_EQ(escrever("/api/pedidos/PED-1058/seguir", {{"ia", true}}, otavio).status, 403)
      << "a sugestão vale só para o pedido que ofereceu";
  EXPECT_EQ(escrever("/api/pedidos/" + n + "/seguir", json::object(), otavio).status, 403) << "sem o ia, a regra de sempre";
  Resp seguiu = escrever("/api/pedidos/" + n + "/seguir", {{"ia", true}}, otavio);
  ASSERT_EQ(seguiu.status, 200) << seguiu.body.dump();
  EXPECT_EQ(ler("/api/pedidos/" + n, otavio).data()["relacao"], "solicitante");
}

// Classificar, oferecer repetidos e seguir pela IA só onde a pessoa abre pedidos: espaço e tipo.
TEST_F(Seguranca, OfertaDaIaSoOndeAPessoaAbre) {
  std::string otavio = entrar("otavio.prado"), tereza = entrar("tereza.lima");
  json texto = {{"espaco", "tecnologia"}, {"titulo", "Boleto com vencimento errado"},
                {"descricao", "boletos da remessa saíram com data errada"}, {"tipo", "erro-erp"}};
  Resp oferta = escrever("/api/ia/classificar", texto, otavio);
  ASSERT_EQ(oferta.data()["acao"]["tipo"], "acompanhar") << oferta.body.dump();
  const std::string n = oferta.data()["acao"]["numero"];
  json pacote = ler("/api/admin/config?espaco=tecnologia", tereza).data();
  std::string financeiro, tipoDoPedido = ler("/api/pedidos/" + n, tereza).data()["tipo"]["slug"], tipoId;
  for (const auto& st : pacote["setores"])
    if (st["nome"] == "Financeiro") financeiro = st["id"];
  for (const auto& t : pacote["tipos"])
    if (t["slug"] == tipoDoPedido) tipoId = t["id"];
  ASSERT_FALSE(financeiro.empty() || tipoId.empty());

  struct Caso {
    std::string nome, caminho;
    json fecha, reabre;
    int classificar;  // o status da classificação depois de fechar
  } casos[] = {
      {"espaço fechado ao setor", "/api/admin/espaco?espaco=tecnologia",
       {{"quemPodeAbrir", "lista"}, {"setoresPermitidos", {financeiro}}}, {{"quemPodeAbrir", "todos"}}, 403},
      {"tipo fechado ao setor", "/api/admin/tipos/" + tipoId + "?espaco=tecnologia",
       {{"quemPodeAbrir", "setores"}, {"setoresPermitidos", {financeiro}}}, {{"quemPodeAbrir", "todos"}}, 200},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // A oferta foi feita com tudo aberto; depois a regra fecha para o setor do Otávio.
    ASSERT_EQ(escrever("/api/ia/classificar", texto, otavio).data()["acao"]["numero"], n);
    Resp fechou = enviar("PATCH", c.caminho, c.fecha, tereza);
    ASSERT_EQ(fechou.status, 200) << fechou.body.dump();
    Resp depois = escrever("/api/ia/classificar", texto, otavio);
    EXPECT_EQ(depois.status, c.classificar) << depois.body.dump();
    EXPECT_EQ(depois.body.dump().find(n), std::string::npos) << "nem a oferta nem o título do pedido";
    if (c.classificar == 200) {
      for (const auto& d : depois.data().value("cartao", json::object()).value("distribuicao", json::array())) {
        EXPECT_EQ(d["rotulo"].get<std::string>().find("ERP"), std::string::npos) << d.dump();
      }
    }
    EXPECT_EQ(escrever("/api/pedidos/" + n + "/seguir", {{"ia", true}}, otavio).status, 403) << "a oferta antiga não vale mais";
    EXPECT_EQ(ler("/api/pedidos/" + n, otavio).status, 403);
    ASSERT_EQ(enviar("PATCH", c.caminho, c.reabre, tereza).status, 200);
  }
}

std::string aninhado(int niveis) {
  std::string s;
  s.reserve(static_cast<std::size_t>(niveis) * 6 + 4);
  for (int i = 0; i < niveis; ++i) s += "{\"a\":";
  s += "1";
  s.append(static_cast<std::size_t>(niveis), '}');
  return s;
}

// Um corpo fundo demais é recusado na leitura; antes, copiar `campos` derrubava o serviço (SIGSEGV).
TEST_F(Seguranca, CorpoAninhadoDemaisRecebe400) {
  std::string lia = entrar("lia.moreira");
  auto abrir = [&](int niveis) {
    std::string corpo = R"({"tipo":"problema-computador","titulo":"Mouse falhando","impacto":"eu","urgencia":"espera",)"
                        R"("campos":)" + aninhado(niveis) + "}";
    httplib::Headers h = {{"Authorization", "Bearer " + lia}, {"Idempotency-Key", "chave-funda-" + std::to_string(niveis)}};
    auto r = cli_->Post("/api/pedidos", h, corpo, "application/json");
    return r ? Resp{r->status, json::parse(r->body, nullptr, false)} : Resp{};
  };
  Resp fundo = abrir(50000);
  EXPECT_EQ(fundo.status, 400);
  EXPECT_EQ(fundo.body["success"], false);
  EXPECT_EQ(fundo.body["error"]["code"], "VALIDATION_ERROR");
  EXPECT_NE(fundo.body["error"]["message"].get<std::string>().find("níveis demais"), std::string::npos);
  EXPECT_TRUE(fundo.body["error"]["requestId"].is_string());
  // O próprio corpo é o primeiro nível.
  EXPECT_EQ(abrir(servico::PROFUNDIDADE_MAX - 1).status, 201) << "no limite ainda passa";
  EXPECT_EQ(abrir(servico::PROFUNDIDADE_MAX).status, 400) << "um nível além do limite";
  EXPECT_EQ(ler("/api/me", lia).status, 200) << "o serviço segue de pé";
}

// `bytes` zeros em gzip: poucas centenas de KB que se expandem para `bytes`.
std::string gzipDeZeros(std::size_t bytes) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string zeros(1 << 20, '\0'), saida;
  char buf[1 << 16];
  for (std::size_t feito = 0; feito < bytes; feito += zeros.size()) {
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(zeros.size());
    int fim = feito + zeros.size() >= bytes ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      deflate(&z, fim);
      saida.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return saida;
}

// Pico de memória residente do processo (o serviço roda nele), em KiB; zerado por clear_refs.
long picoKiB() {
  std::ifstream f("/proc/self/status");
  std::string linha;
  while (std::getline(f, linha))
    if (linha.rfind("VmHWM:", 0) == 0) return std::stol(linha.substr(6));
  return -1;
}

// O cliente nunca comprime o que envia: Content-Encoding recebe 415 antes de o corpo ser lido,
// e uma bomba de gzip (256 MiB em ~250 KB) não chega a ser descomprimida.
TEST_F(Seguranca, CorpoComprimidoRecebe415SemDescomprimir) {
  std::string lia = entrar("lia.moreira");
  const std::size_t EXPANDIDO = 256u << 20;
  std::string bomba = gzipDeZeros(EXPANDIDO);
  ASSERT_LT(bomba.size(), 2u << 20) << "cabe no limite de 2 MiB do corpo";
  struct Caso {
    std::string nome, caminho, codificacao, corpo;
    bool vandro = false;
  } casos[] = {
      {"gzip numa rota com sessão", "/api/pedidos", "gzip", bomba},
      {"gzip numa rota pública", "/api/auth/codigo", "gzip", bomba},
      {"gzip num caminho que não existe", "/api/nada", "gzip", bomba},
      {"gzip nas páginas do Vandro", "/", "gzip", bomba, true},
      {"identity também", "/api/auth/codigo", "identity", R"({"email":"lia.moreira@empresa.example"})"},
  };
  for (const auto& c : casos) {
    std::ofstream("/proc/self/clear_refs") << "5";
    long antes = picoKiB();
    httplib::SSLClient cli("localhost", c.vandro ? e_->portaVandro() : e_->porta());
    cli.set_ca_cert_path((dados_ / "ca.pem").c_str());
    cli.enable_server_certificate_verification(true);
    httplib::Headers h = {{"Authorization", "Bearer " + lia}, {"Idempotency-Key", "chave-gzip-123"},
                          {"Content-Encoding", c.codificacao}};
    auto r = cli.Post(c.caminho.c_str(), h, c.corpo, "application/json");
    ASSERT_TRUE(r) << c.nome << ": " << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 415) << c.nome << ": " << r->body;
    json b = json::parse(r->body, nullptr, false);
    ASSERT_TRUE(b.is_object()) << c.nome << ": " << r->status << " " << r->body;
    EXPECT_EQ(b["success"], false) << c.nome;
    EXPECT_EQ(b["error"]["code"], "UNSUPPORTED_MEDIA_TYPE") << c.nome;
    EXPECT_NE(b["error"]["message"].get<std::string>().find("comprimido"), std::string::npos) << c.nome;
    EXPECT_TRUE(b["error"]["requestId"].is_string()) << c.nome;
    if (antes > 0) {
      EXPECT_LT(picoKiB() - antes, 64 * 1024) << c.nome << ": a memória cresceu com o corpo expandido";
    }
  }
  EXPECT_EQ(ler("/api/me", lia).status, 200) << "o serviço segue de pé";
}

// Manda `pedido` como está por TLS e devolve o que vier em até 5 s.
std::string cru(int porta, const std::filesystem::path& ca, const std::string& pedido) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_load_verify_locations(ctx, ca.c_str(), nullptr);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  BIO* b = BIO_new_ssl_connect(ctx);
  BIO_set_conn_hostname(b, ("localhost:" + std::to_string(porta)).c_str());
  SSL* ssl = nullptr;
  BIO_get_ssl(b, &ssl);
  SSL_set_tlsext_host_name(ssl, "localhost");
  std::string lido;
  if (BIO_do_connect(b) == 1 && BIO_do_handshake(b) == 1) {
    timeval limite{5, 0};
    ::setsockopt(static_cast<int>(BIO_get_fd(b, nullptr)), SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
    BIO_write(b, pedido.data(), static_cast<int>(pedido.size()));
    char buf[4096];
    for (int n; (n = BIO_read(b, buf, sizeof buf)) > 0;) {
      lido.append(buf, static_cast<std::size_t>(n));
      if (lido.find("\r\n\r\n") != std::string::npos) break;
    }
  }
  BIO_free_all(b);
  SSL_CTX_free(ctx);
  return lido;
}

// Um corpo em partes (Transfer-Encoding) o httplib leria inteiro, sem o limite de 2 MiB: o cliente
// sempre manda Content-Length, então o serviço recusa antes de ler. Com a conexão fechada sem ler o
// corpo, quem envia pode ver o fechamento antes da resposta; o que conta é a memória e o serviço de pé.
TEST_F(Seguranca, EscritaSemContentLengthNaoELida) {
  std::string lia = entrar("lia.moreira");
  const std::size_t TOTAL = 64u << 20;
  for (const char* codificacao : {"", "gzip"}) {
    std::ofstream("/proc/self/clear_refs") << "5";
    long antes = picoKiB();
    httplib::SSLClient cli("localhost", e_->porta());
    cli.set_ca_cert_path((dados_ / "ca.pem").c_str());
    cli.enable_server_certificate_verification(true);
    httplib::Headers h = {{"Authorization", "Bearer " + lia}, {"Idempotency-Key", "chave-partes-123"}};
    if (*codificacao) h.emplace("Content-Encoding", codificacao);
    std::string bloco(1 << 20, 'a');
    auto r = cli.Post(
        "/api/auth/codigo", h,
        [&](std::size_t enviado, httplib::DataSink& sink) {
          if (enviado >= TOTAL) {
            sink.done();
            return true;
          }
          return sink.write(bloco.data(), bloco.size());
        },
        "application/json");
    if (r) {
      EXPECT_EQ(r->status, *codificacao ? 415 : 411) << codificacao << ": " << r->body;
      EXPECT_EQ(json::parse(r->body, nullptr, false)["success"], false) << codificacao;
    }
    if (antes > 0) {
      EXPECT_LT(picoKiB() - antes, 32 * 1024) << codificacao << ": a memória cresceu com o corpo";
    }
  }
  // Sem Content-Length e sem partes, o corpo iria até a conexão fechar (o cliente do httplib sempre
  // põe Content-Length, então este vai cru).
  std::string resposta = cru(e_->porta(), dados_ / "ca.pem",
                             "POST /api/auth/codigo HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n\r\n"
                             "{\"email\":\"lia.moreira@empresa.example\"}");
  EXPECT_EQ(resposta.rfind("HTTP/1.1 411 ", 0), 0u) << resposta;
  EXPECT_EQ(ler("/api/me", lia).status, 200) << "o serviço segue de pé";
}

// A mesma chave com outro corpo não devolve a resposta guardada do primeiro.
TEST_F(Seguranca, ChaveDeIdempotenciaComOutroCorpoRecebe422) {
  std::string lia = entrar("lia.moreira");
  json corpo = {{"tipo", "problema-computador"}, {"titulo", "Mouse falhando"}, {"impacto", "eu"}, {"urgencia", "espera"}};
  json outro = corpo;
  outro["titulo"] = "Teclado falhando";
  int antes = ler("/api/nav/contadores", lia).data()["meus"];
  Resp a = chamar("POST", "/api/pedidos", corpo, lia, "chave-fixa-789");
  ASSERT_EQ(a.status, 201) << a.body.dump();
  Resp b = chamar("POST", "/api/pedidos", outro, lia, "chave-fixa-789");
  EXPECT_EQ(b.status, 422) << b.body.dump();
  EXPECT_EQ(b.body["error"]["code"], "IDEMPOTENCY_KEY_REUSED");
  EXPECT_EQ(b.body["error"]["message"],
            "Essa chave de idempotência já foi usada com outro conteúdo. Envie de novo com uma chave nova.");
  auto r = cli_->Post("/api/pedidos", {{"Authorization", "Bearer " + lia}, {"Idempotency-Key", "chave-fixa-789"}},
                      " " + corpo.dump(2) + "\n", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 201) << "o mesmo conteúdo, mesmo com outros espaços, repete a resposta";
  EXPECT_EQ(r->get_header_value("Idempotent-Replayed"), "true");
  EXPECT_EQ(json::parse(r->body)["data"]["pedido"]["numero"], a.data()["pedido"]["numero"]);
  EXPECT_EQ(ler("/api/nav/contadores", lia).data()["meus"].get<int>(), antes + 1);
}

// O que a idempotência guarda do corpo não confirma um segredo adivinhado, e some depois de um dia.
class IdempotenciaGuardada : public ServicoTeste {
 protected:
  void ajustar(servico::Opcoes& o) override { o.tokenMinutos = 3 * 24 * 60; }
  std::vector<std::string> selos() {
    servico::Banco db(dados_ / "marlune.db");
    std::vector<std::string> v;
    auto q = db.consulta("SELECT corpo_hash FROM idempotencia WHERE rota = 'PUT /api/admin/ia/chave'");
    while (q.passo()) v.push_back(q.texto(0));
    return v;
  }
};

TEST_F(IdempotenciaGuardada, CorpoSeladoComAChaveDoServicoEUmDiaDeValidade) {
  std::string tereza = entrar("tereza.lima");
  const json corpo = {{"chave", "sk-chave-que-alguem-adivinharia-123"}};
  ASSERT_EQ(chamar("PUT", "/api/admin/ia/chave", corpo, tereza, "chave-do-segredo").status, 200);
  auto guardados = selos();
  ASSERT_EQ(guardados.size(), 1u);
  EXPECT_NE(guardados[0], servico::hashHex(corpo.dump())) << "o hash simples do corpo confirmaria o palpite";
  EXPECT_EQ(guardados[0].find("sk-chave"), std::string::npos);
  EXPECT_EQ(chamar("PUT", "/api/admin/ia/chave", corpo, tereza, "chave-do-segredo").status, 200) << "repete no mesmo dia";

  // Passado um dia, a chave pode ser usada de novo, mesmo com outro corpo, e a linha velha saiu.
  avancar(servico::VALIDADE_IDEMPOTENCIA + 60);
  Resp outra = chamar("PUT", "/api/admin/ia/chave", {{"chave", "sk-outra-chave-456"}}, tereza, "chave-do-segredo");
  EXPECT_EQ(outra.status, 200) << outra.body.dump();
  guardados = selos();
  ASSERT_EQ(guardados.size(), 1u);
  EXPECT_NE(guardados[0], servico::hashHex(json{{"chave", "sk-outra-chave-456"}}.dump()));
}

// Uma caixa de saída de antes, aberta para todos numa pasta aberta, fica só para o dono.
class CaixaDeSaida : public ServicoTeste {
  void ajustar(servico::Opcoes& o) override {
    std::ofstream(o.dados / servico::CAIXA_DE_SAIDA) << "antigo@empresa.example 123456\n";
    ::chmod((o.dados / servico::CAIXA_DE_SAIDA).c_str(), 0644);
    ::chmod(o.dados.c_str(), 0755);
  }
};

mode_t modo(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

TEST_F(CaixaDeSaida, SoODonoLeOsCodigos) {
  EXPECT_EQ(modo(dados_), 0700u) << "a pasta que já existia";
  EXPECT_EQ(modo(dados_ / servico::CAIXA_DE_SAIDA), 0600u) << "a caixa que já existia";
  ASSERT_EQ(chamar("POST", "/api/auth/codigo", {{"email", "lia.moreira@empresa.example"}}).status, 200);
  EXPECT_EQ(codigoDe("lia.moreira@empresa.example").size(), 6u);
  EXPECT_EQ(modo(dados_ / servico::CAIXA_DE_SAIDA), 0600u);

  auto nova = dados_ / "nova";
  ASSERT_EQ(servico::prepararPasta(nova), "");
  EXPECT_EQ(modo(nova), 0700u) << "a pasta criada agora";
}

// O que o serviço escreve na saída padrão enquanto `fn` roda.
template <class F>
std::string saidaDe(F fn) {
  std::fflush(stdout);
  char nome[] = "/tmp/marlune-log-XXXXXX";
  int arq = ::mkstemp(nome);
  int antes = ::dup(STDOUT_FILENO);
  ::dup2(arq, STDOUT_FILENO);
  fn();
  std::fflush(stdout);
  ::dup2(antes, STDOUT_FILENO);
  ::close(antes);
  ::close(arq);
  std::ifstream f(nome);
  std::stringstream s;
  s << f.rdbuf();
  ::unlink(nome);
  return s.str();
}

// Caracteres de controle que chegam ao log pela entrada saem escapados, nunca crus no terminal.
TEST_F(Seguranca, LogEscapaCaracteresDeControle) {
  struct Caso {
    std::string nome, email, esperado;
  } casos[] = {
      {"ESC mudando a cor", "x\x1b[31my@empresa.example", "x\\x1b[31my@empresa.example"},
      {"BEL e DEL", "a\x07" "b\x7f" "c@empresa.example", "a\\x07b\\x7fc@empresa.example"},
      {"CSI de 8 bits (U+009B)", "d\xc2\x9b" "31me@empresa.example", "d\\xc2\\x9b31me@empresa.example"},
      {"UTF-8 comum passa", "joão@empresa.example", "joão@empresa.example"},
      {"inversão bidirecional (U+202E)", "f\xe2\x80\xaeg@empresa.example", "f\\xe2\\x80\\xaeg@empresa.example"},
      {"isolamento (U+2066) e espaço de largura zero (U+200B)", "h\xe2\x81\xa6i\xe2\x80\x8bj@empresa.example",
       "h\\xe2\\x81\\xa6i\\xe2\\x80\\x8bj@empresa.example"},
      {"separador de linha (U+2028)", "k\xe2\x80\xa8l@empresa.example", "k\\xe2\\x80\\xa8l@empresa.example"},
      {"travessão comum (U+2014) passa", "m\xe2\x80\x94n@empresa.example", "m\xe2\x80\x94n@empresa.example"},
  };
  for (const auto& c : casos) {
    Resp r;
    std::string saida = saidaDe([&] { r = chamar("POST", "/api/auth/codigo", {{"email", c.email}}); });
    EXPECT_EQ(r.status, 200) << c.nome << ": " << r.body.dump();
    EXPECT_NE(saida.find("sem cadastro: " + c.esperado + "\n"), std::string::npos) << c.nome << ": " << saida;
    for (char ch : saida) {
      auto b = static_cast<unsigned char>(ch);
      EXPECT_TRUE(b >= 0x20 || b == '\n') << c.nome << ": byte de controle cru " << int(b);
      if (b < 0x20 && b != '\n') break;
    }
    EXPECT_EQ(saida.find("\xc2\x9b"), std::string::npos) << c.nome;
  }
}

// O código de entrada fica só na caixa de saída: o log diz a quem foi, nunca o que foi.
TEST_F(Seguranca, CodigoDeEntradaNaoVaiAoLog) {
  const std::string email = "lia.moreira@empresa.example";
  Resp r;
  std::string saida = saidaDe([&] { r = chamar("POST", "/api/auth/codigo", {{"email", email}}); });
  ASSERT_EQ(r.status, 200) << r.body.dump();
  std::string codigo = codigoDe(email);
  ASSERT_EQ(codigo.size(), 6u);
  EXPECT_NE(saida.find("e-mail para " + email + "\n"), std::string::npos) << saida;
  EXPECT_EQ(saida.find(codigo), std::string::npos) << saida;
}

}  // namespace
}  // namespace teste
