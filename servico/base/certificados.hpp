// CA de desenvolvimento e certificado do servidor (localhost, 127.0.0.1) na pasta de dados.
#pragma once

#include <filesystem>
#include <string>

namespace servico {

struct Certificados {
  std::filesystem::path ca, caChave, servidor, servidorChave;
  static Certificados em(const std::filesystem::path& dados);
};

// Cria o que falta; reaproveita uma CA existente (restrita a localhost e 127.0.0.1; uma sem a restrição
// é trocada, com chave nova) e só refaz o certificado do servidor quando ele falta, venceu ou não foi
// assinado por ela. Devolve a mensagem de erro ("" se deu certo).
std::string prepararCertificados(const std::filesystem::path& dados);

}  // namespace servico
