// Pessoas do espaço: papel, desativar e reativar, convites. Gestor, setor e acesso valem para a
// organização inteira; o papel de equipe (admin, triador, atendente) vale só no espaço.
#include "admin/admin.hpp"
#include "base/log.hpp"
#include "dados/config_padrao.hpp"

#include <algorithm>
#include <cctype>

namespace servico {

namespace {

// Accepted by both the role change and the invite. Solicitante has no row of its own: gravarPapel
// expresses it by deleting the person's rows from gestores and papeis.
const std::vector<std::string> PAPEIS = {"solicitante", "gestor", "triador", "atendente", "admin"};
const char* const MSG_ORGANIZACAO =
    "Gestor, setor e acesso valem para a organização inteira: só quem administra todos os espaços muda isso.";

// One space where the role is not admin is enough to answer false. With no spaces loaded the loop
// has nothing to refuse and the answer is true.
bool adminDeTodos(const Referencia& r, std::int64_t pessoa) {
  for (const auto& [id, _] : r.espacos)
    if (r.papel(pessoa, id) != "admin") return false;
  return true;
}

// Tests the person making the request (c.eu), not the one being changed.
void exigirAdminDeTodos(Ctx& c) {
  if (!adminDeTodos(c.ref(), c.eu->id)) proibido(MSG_ORGANIZACAO);
}

// Quem administra outro espaço além deste só muda de papel pela mão de quem administra todos:
// senão o admin de um espaço tiraria o da organização.
void exigirDireitoSobre(Ctx& c, const Pessoa& p, const Espaco& e) {
  // The space being edited is skipped, since being admin here is what the route already deals
  // with. An admin of spaces 1 and 2 edited from space 1 is caught by space 2.
  for (const auto& [id, _] : c.ref().espacos)
    if (id != e.id && c.ref().papel(p.id, id) == "admin") {
      // One pass through this check settles it, however many other spaces the person administers.
      exigirAdminDeTodos(c);
      return;
    }
}

// Sem ninguém que administre todos os espaços, ninguém mais muda o que vale para a organização.
void exigirQueFiqueAdminDeTodos(Ctx& c, const Pessoa& sai) {
  // Someone inactive, or who lacks admin in some space, does not count towards the minimum, so
  // their leaving cannot break it.
  if (!sai.ativo || !adminDeTodos(c.ref(), sai.id)) return;
  // A replacement must be active and administer every space alone: two people who cover the spaces
  // between them do not satisfy the rule.
  for (const auto& [id, outra] : c.ref().pessoas)
    if (id != sai.id && outra.ativo && adminDeTodos(c.ref(), id)) return;
  conflito("A organização precisa de ao menos uma pessoa que administre todos os espaços.");
}

// Checks that the caller administers some space before looking the id up, so others get the
// refusal whether or not the person exists. The reference points into the loaded reference data,
// so callers copy the ids before reloading.
const Pessoa& pessoaDaRota(Ctx& c) {
  exigirAlgumAdmin(c);
  const Pessoa* p = c.ref().pessoa(idDaRota(c.req.matches[1], "Pessoa não encontrada."));
  // The dereference below relies on this call not returning, as do the other refusals in these
  // handlers.
  if (!p) naoEncontrado("Pessoa não encontrada.");
  return *p;
}

// An entry with an empty list counts as not managing anything, so the key alone is not enough.
bool gestor(const Referencia& r, std::int64_t pessoa) { return r.gestores.contains(pessoa) && !r.gestores.at(pessoa).empty(); }

// First letter of the first and of the last word: "maria da silva" gives partes m, d, s and the
// result "MS"; "ana" gives "A"; a name with only spaces gives "?". Only the space character
// separates words.
std::string iniciaisDe(const std::string& nome) {
  std::vector<std::string> partes;
  std::size_t i = 0;
  while (i < nome.size()) {
    while (i < nome.size() && nome[i] == ' ') ++i;
    if (i >= nome.size()) break;
    // Um caractere inteiro, mesmo fora do ASCII (Á, Ç).
    std::size_t n = 1;
    while (i + n < nome.size() && (static_cast<unsigned char>(nome[i + n]) & 0xc0) == 0x80) ++n;
    partes.push_back(nome.substr(i, n));
    while (i < nome.size() && nome[i] != ' ') ++i;
  }
  std::string s = partes.empty() ? "?" : partes.front() + (partes.size() > 1 ? partes.back() : "");
  // Only ASCII bytes are raised. Bytes from 0x80 up belong to multi-byte characters, and changing
  // one alone would corrupt the text, so a name starting with "á" keeps it in lower case.
  for (auto& ch : s)
    if (static_cast<unsigned char>(ch) < 0x80) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// Lower-casing here makes the duplicate lookup and the stored address use the same form. A missing
// e-mail becomes empty text and fails the '@' test below.
std::string emailDe(const json& v) {
  std::string e = textoLivre(v, "email", 254);
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  auto arroba = e.find('@');
  if (arroba == std::string::npos || arroba == 0 || e.find('.', arroba + 2) == std::string::npos || e.back() == '.' ||
      e.find_first_of(" \t\r\n") != std::string::npos)
    invalidoCampo("email", "Informe o e-mail de quem vai entrar.");
  return e;
}

// Fazer alguém gestor tira o papel de quem geria o setor; gestor não é papel de equipe no espaço.
void gravarPapel(Ctx& c, const Pessoa& p, const Espaco& e, const std::string& papel) {
  if (papel == "gestor") {
    // Refused before the first DELETE, so a person without a sector does not cost the sector its
    // current manager.
    if (!p.setorId) conflito("Essa pessoa não tem setor: defina o setor antes de fazê-la gestora.");
    // Clears both sides, the sector's managers and this person's other sectors, so that the INSERT
    // leaves one manager for the sector and one sector for the manager.
    c.db().executar("DELETE FROM gestores WHERE setor_id = ? OR pessoa_id = ?", *p.setorId, p.id);
    c.db().executar("INSERT INTO gestores (pessoa_id, setor_id) VALUES (?, ?)", p.id, *p.setorId);
  } else if (gestor(c.ref(), p.id)) {
    c.db().executar("DELETE FROM gestores WHERE pessoa_id = ?", p.id);
  }
  // A team role replaces the row for this person and space; solicitante and gestor remove it.
  // Without that removal papelNoEspaco would go on showing the team role, which it reads first.
  if (EQUIPE.contains(papel))
    c.db().executar("INSERT OR REPLACE INTO papeis (pessoa_id, espaco_id, papel) VALUES (?, ?, ?)", p.id, e.id, papel);
  else
    c.db().executar("DELETE FROM papeis WHERE pessoa_id = ? AND espaco_id = ?", p.id, e.id);
}

// Checks go from cheap to specific, and the write comes only after all of them. The caller must
// administer the space, and more is required when the change reaches beyond it.
Resposta patchPapel(Ctx& c) {
  const Pessoa& p = pessoaDaRota(c);
  const Espaco& e = espacoAdministrado(c);
  recusarDesconhecidos(c.corpo, {"papel"});
  std::string papel = umDe(c.membro("papel"), "papel", PAPEIS,
                           "O papel precisa ser solicitante, gestor, triador, atendente ou admin.");
  std::string atual = papelNoEspaco(c.ref(), p, e);
  // Asking for the role already held succeeds without writing and without the stricter rights
  // below.
  if (papel == atual) return {200, registroPessoa(c.ref(), p, e)};
  // Leaving gestor counts as much as becoming one: gravarPapel deletes the gestores rows, which
  // are not tied to a space.
  if (papel == "gestor" || gestor(c.ref(), p.id)) exigirAdminDeTodos(c);
  exigirDireitoSobre(c, p, e);
  if (!p.ativo) conflito("Reative a pessoa antes de mudar o papel.");
  if (p.id == c.eu->id && atual == "admin") conflito("Você não pode tirar o seu próprio papel de admin.");
  // The roles differ by this point, so an admin here is about to lose the role in this space.
  if (atual == "admin") exigirQueFiqueAdminDeTodos(c, p);
  // The ids are copied because p and e refer to the reference data from before the reload; the
  // answer looks both up again.
  std::int64_t id = p.id, espacoId = e.id;
  gravarPapel(c, p, e, papel);
  c.s.recarregarReferencia();
  return {200, registroPessoa(c.ref(), c.ref().pessoas.at(id), c.ref().espacos.at(espacoId))};
}

// Partial update: each key is applied only if present, and a body with neither still answers with
// the current record.
Resposta patchPessoa(Ctx& c) {
  const Pessoa& p = pessoaDaRota(c);
  const Espaco& e = espacoAdministrado(c);
  recusarDesconhecidos(c.corpo, {"ativo", "setorId"});
  // Both fields apply to the whole organization, so being admin of this space is not enough.
  exigirAdminDeTodos(c);
  std::int64_t id = p.id, espacoId = e.id;
  if (c.corpo.contains("ativo")) {
    bool ativo = booleano(c.corpo["ativo"], "ativo");
    if (!ativo && p.id == c.eu->id) conflito("Você não pode desativar a si mesmo.");
    // Has to run before the UPDATE, while the loaded data still shows the person as active.
    if (!ativo) exigirQueFiqueAdminDeTodos(c, p);
    c.db().executar("UPDATE pessoas SET ativo = ? WHERE id = ?", ativo, p.id);
    // Sai de todas as sessões na hora: o próximo pedido com o token antigo já recebe 401.
    if (!ativo) c.db().executar("UPDATE tokens SET revogado = 1 WHERE pessoa_id = ?", p.id);
  }
  if (c.corpo.contains("setorId")) {
    const json& v = c.corpo["setorId"];
    std::optional<std::int64_t> setor;
    // Null and "" both mean "no sector", leaving setor empty, which is then stored as such.
    if (!v.is_null() && !(v.is_string() && v.get<std::string>().empty())) {
      setor = idDe(v);
      if (!setor || !c.ref().setores.contains(*setor)) invalidoCampo("setorId", "Setor desconhecido.");
    }
    // Sending the sector the person already has changes nothing, so a manager does not lose the
    // role by saving the same value.
    if (setor != p.setorId) {
      // Quem muda de setor deixa de gerir o antigo.
      c.db().executar("DELETE FROM gestores WHERE pessoa_id = ?", p.id);
      c.db().executar("UPDATE pessoas SET setor_id = ? WHERE id = ?", setor, p.id);
    }
  }
  c.s.recarregarReferencia();
  return {200, registroPessoa(c.ref(), c.ref().pessoas.at(id), c.ref().espacos.at(espacoId))};
}

// Creates the person, then the role, then tries the e-mail. The role needs the new id and the
// loaded record, hence the two reloads along the way.
Resposta postConvite(Ctx& c) {
  const Espaco& e = espacoAdministrado(c);
  recusarDesconhecidos(c.corpo, {"email", "nome", "papel", "setorId"});
  std::string email = emailDe(c.membro("email"));
  std::string nome = textoObrig(c.membro("nome"), "nome", "o nome de quem vai entrar", 120);
  // An absent role means solicitante; umDe would refuse null, so that case is separated first.
  std::string papel = c.membro("papel").is_null()
                          ? "solicitante"
                          : umDe(c.membro("papel"), "papel", PAPEIS,
                                 "O papel precisa ser solicitante, gestor, triador, atendente ou admin.");
  std::optional<std::int64_t> setor;
  if (const json& v = c.membro("setorId"); !v.is_null() && !(v.is_string() && v.get<std::string>().empty())) {
    setor = idDe(v);
    if (!setor || !c.ref().setores.contains(*setor)) invalidoCampo("setorId", "Setor desconhecido.");
  }
  // O setor vale para a organização (e pode dar direitos em outros espaços): no convite pede o mesmo que mudá-lo.
  if (papel == "gestor" || setor) exigirAdminDeTodos(c);
  // Finds deactivated people too, and tells them apart so that the account is reactivated instead
  // of duplicated.
  if (const Pessoa* ja = c.ref().pessoaPorEmail(email))
    conflito(ja->ativo ? "Já existe uma pessoa com esse e-mail." : "Essa pessoa já existe e está desativada: reative-a na lista.");
  const auto& cores = coresCaminho();
  // The count before the INSERT picks the colour in rotation: with 8 people and 6 colours, 8 % 6
  // takes index 2.
  auto n = c.db().inteiro("SELECT COUNT(*) FROM pessoas").value_or(0);
  c.db().executar("INSERT INTO pessoas (email, nome, iniciais, cor, setor_id) VALUES (?, ?, ?, ?, ?)", email, nome,
                  iniciaisDe(nome), cores[static_cast<std::size_t>(n) % cores.size()], setor);
  // Must be read before gravarPapel, whose own INSERT would change the last id.
  std::int64_t id = c.db().ultimoId(), espacoId = e.id;
  // Without this reload the new id would not be in pessoas and at(id) below would throw. The
  // second reload brings in the role just written, which registroPessoa shows.
  c.s.recarregarReferencia();
  gravarPapel(c, c.ref().pessoas.at(id), c.ref().espacos.at(espacoId), papel);
  c.s.recarregarReferencia();
  // A pessoa fica criada mesmo se o e-mail não sair: a tela avisa e o convite pode ir depois.
  bool enviado = true;
  // Only the sending is inside the try, so a failure there becomes enviado = false in a 201
  // answer.
  try {
    c.s.enviarEmail(email, "Convite para o espaço " + c.ref().espacos.at(espacoId).nome +
                               ": entre com o seu e-mail e o código que chega nele.");
  } catch (const std::exception& ex) {
    log(std::string("convite não enviado: ") + ex.what());
    enviado = false;
  }
  return {201, {{"pessoa", registroPessoa(c.ref(), c.ref().pessoas.at(id), c.ref().espacos.at(espacoId))},
                {"convite", {{"email", email}, {"enviado", enviado}}}}};
}

}  // namespace

// The team role in the space wins over gestor: a manager who is also triador here appears as
// triador here, and as gestor in spaces where they have no team role.
std::string papelNoEspaco(const Referencia& r, const Pessoa& p, const Espaco& e) {
  std::string papel = r.papel(p.id, e.id);
  if (EQUIPE.contains(papel)) return papel;
  return gestor(r, p.id) ? "gestor" : "solicitante";
}

json registroPessoa(const Referencia& r, const Pessoa& p, const Espaco& e) {
  json setor = p.setorId ? json{{"id", idTexto(*p.setorId)}, {"nome", p.setorNome}} : json(nullptr);
  return {{"id", idTexto(p.id)}, {"nome", p.nome},   {"iniciais", p.iniciais},          {"cor", p.cor},
          {"email", p.email},    {"setor", setor},   {"papel", papelNoEspaco(r, p, e)}, {"ativo", p.ativo}};
}

// Todas as pessoas da organização: qualquer uma pode receber um papel no espaço.
json listaPessoas(Ctx& c, const Espaco& e) {
  // Includes deactivated people, marked by ativo, so the screen can offer to reactivate them.
  json lista = json::array();
  for (const auto& [_, p] : c.ref().pessoas) lista.push_back(registroPessoa(c.ref(), p, e));
  return lista;
}

// The values must match PAPEIS, since the chosen one comes back in papel and is compared exactly.
json opcoesPapeis() {
  return json::array({{{"valor", "solicitante"}, {"rotulo", "Solicitante"}},
                      {{"valor", "gestor"}, {"rotulo", "Gestor do setor"}},
                      {{"valor", "triador"}, {"rotulo", "Triador"}},
                      {{"valor", "atendente"}, {"rotulo", "Atendente"}},
                      {{"valor", "admin"}, {"rotulo", "Admin do espaço"}}});
}

// The routes ask only for a person; the admin check is made inside each handler. The [^/]+ in the
// patterns stops at a slash, so ".../12/papel" does not fall into the general person route.
void rotasAdminPessoas(httplib::Server& srv, Estado& s) {
  rota(srv, s, "GET", "/api/admin/pessoas", Acesso::Pessoa, [](Ctx& c) -> Resposta {
    const Espaco& e = espacoAdministrado(c);
    return {200, listaPessoas(c, e)};
  });
  rota(srv, s, "PATCH", R"(/api/admin/pessoas/([^/]+)/papel)", Acesso::Pessoa, patchPapel);
  rota(srv, s, "PATCH", R"(/api/admin/pessoas/([^/]+))", Acesso::Pessoa, patchPessoa);
  rota(srv, s, "POST", "/api/admin/convites", Acesso::Pessoa, postConvite);
}

}  // namespace servico
