// A CA já presente na pasta é reaproveitada; o certificado do servidor é refeito quando não é dela.
#include "certificados.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

std::string ler(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(Certificados, CriaReaproveitaERefaz) {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path() / ("marlune-cert-" + std::to_string(rd()));
  auto a = base / "a", b = base / "b";
  ASSERT_EQ(servico::prepararCertificados(a), "");
  for (const char* chave : {"ca.key", "servidor.key"}) {
    struct stat st {};
    ASSERT_EQ(stat((a / chave).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << chave;
  }
  std::string ca = ler(a / "ca.pem"), srv = ler(a / "servidor.pem");
  ASSERT_EQ(servico::prepararCertificados(a), "");
  EXPECT_EQ(ler(a / "servidor.pem"), srv) << "nada muda quando tudo está certo";

  // Outra pasta com a CA copiada e um certificado de servidor de outra CA.
  ASSERT_EQ(servico::prepararCertificados(b), "");
  std::filesystem::copy_file(a / "ca.pem", b / "ca.pem", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(a / "ca.key", b / "ca.key", std::filesystem::copy_options::overwrite_existing);
  std::string srvDeOutra = ler(b / "servidor.pem");
  ASSERT_EQ(servico::prepararCertificados(b), "");
  EXPECT_EQ(ler(b / "ca.pem"), ca) << "a CA semeada fica";
  EXPECT_NE(ler(b / "servidor.pem"), srvDeOutra) << "o certificado é refeito pela CA semeada";
  std::filesystem::remove_all(base);
}

}  // namespace
