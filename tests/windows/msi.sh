#!/usr/bin/env bash
# O instalador sob o Wine, de verdade: o velho entra por usuário (arquivo em
# %LOCALAPPDATA%\Programs\Marlune e atalho no menu Iniciar), o novo o
# substitui deixando um só produto registrado, o velho não volta por cima do
# novo e a desinstalação limpa tudo.
#   tests/windows/msi.sh MSI_VELHO MSI_NOVO [CODIGO_ATUALIZACAO]
# Usa o prefixo de WINEPREFIX (sem o Marlune instalado); sem ele, cria um
# descartável. WINE escolhe o carregador (padrão: wine).
set -euo pipefail
[ $# -ge 2 ] || { echo "uso: $0 MSI_VELHO MSI_NOVO [CODIGO_ATUALIZACAO]" >&2; exit 2; }
velho="$(realpath "$1")"; novo="$(realpath "$2")"; codigo_esperado="${3:-}"

falha() { echo "[msi] falhou: $*" >&2; exit 1; }
agora() { date +%s.%N; }
desde() { awk -v a="$1" -v b="$(agora)" 'BEGIN { printf "%.1f s", b - a }'; }

WINE="${WINE:-wine}"
export WINEDEBUG=-all
# Sem winemenubuilder o Wine não escreve atalhos .desktop no HOME de quem roda;
# sem mscoree/mshtml o prefixo novo não pede Mono nem Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
command -v "$WINE" >/dev/null || falha "carregador do Wine '$WINE' não encontrado"
command -v msiinfo >/dev/null && command -v msiextract >/dev/null || falha "msitools (msiinfo, msiextract) não instalado"
for m in "$velho" "$novo"; do [ -f "$m" ] || falha "$m não existe"; done

temp="$(mktemp -d /tmp/marlune-msi-XXXXXX)"
trap 'rm -rf "$temp"' EXIT
prefixo_proprio=""
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX="$temp/prefixo"
  prefixo_proprio=1
  echo "[msi] WINEPREFIX não definido: prefixo descartável em $WINEPREFIX"
fi

w() { "$WINE" "$@" 2>/dev/null | tr -d '\r'; }

# --- O que está dentro de cada .msi -----------------------------------------
propriedade() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v p="$2" '$1 == p { print $2 }'; }
versao_velho="$(propriedade "$velho" ProductVersion)"
versao_novo="$(propriedade "$novo" ProductVersion)"
codigo="$(propriedade "$velho" UpgradeCode)"
for m in "$velho" "$novo"; do
  [ "$(propriedade "$m" ProductName)" = Marlune ] || falha "$m: ProductName não é Marlune"
  [ "$(propriedade "$m" UpgradeCode)" = "$codigo" ] || falha "$m: UpgradeCode difere entre os dois .msi"
  # Por usuário: sem ALLUSERS e com o bit "não pede elevação" na contagem de palavras.
  [ -z "$(propriedade "$m" ALLUSERS)" ] || falha "$m: ALLUSERS definido, a instalação não seria por usuário"
  palavras="$(msiinfo suminfo "$m" | awk -F': ' '$1 == "Source" { print $2 + 0 }')"
  (( (palavras & 8) != 0 )) || falha "$m: o pacote pede elevação (contagem de palavras $palavras)"
done
if [ -n "$codigo_esperado" ]; then
  esperado="{${codigo_esperado#\{}"; esperado="${esperado%\}}}"
  [ "${codigo^^}" = "${esperado^^}" ] || falha "UpgradeCode $codigo, esperado $esperado"
fi
[ "$versao_velho" != "$versao_novo" ] &&
  [ "$(printf '%s\n%s\n' "$versao_velho" "$versao_novo" | sort -V | head -1)" = "$versao_velho" ] ||
  falha "a versão do novo ($versao_novo) não é maior que a do velho ($versao_velho)"
echo "[msi] pacotes: $versao_velho -> $versao_novo, código de atualização $codigo, por usuário"

msiextract -C "$temp/velho" "$velho" >/dev/null
msiextract -C "$temp/novo" "$novo" >/dev/null

# --- Wine --------------------------------------------------------------------
# O código de atualização como o Windows Installer o guarda no registro.
compacto() {
  local g="${1//[\{\}]/}"; g="${g^^}"
  local a b c d e; IFS=- read -r a b c d e <<<"$g"
  printf '%s%s%s%s' "$(rev <<<"$a")" "$(rev <<<"$b")" "$(rev <<<"$c")" \
    "$(sed 's/\(.\)\(.\)/\2\1/g' <<<"$d$e")"
}
chave_codigo="$(compacto "$codigo")"

# O que o Windows Installer registrou, numa chamada só ao Wine (cada uma custa
# uns décimos de segundo): códigos de atualização, produtos por usuário e a
# lista de programas instalados.
registro() {
  local chaves=(
    'HKCU\Software\Microsoft\Installer\UpgradeCodes'
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Installer\UpgradeCodes'
    'HKCU\Software\Microsoft\Installer\Products'
    'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
    'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall')
  local linha="" k
  for k in "${chaves[@]}"; do linha+="${linha:+ & }reg query $k /s"; done
  w cmd /c "$linha" || true
}
# Produtos (código compactado) registrados com o nosso código de atualização.
produtos() {
  awk -v c="\\\\UpgradeCodes\\\\$chave_codigo" '
    /^HKEY_/ { dentro = substr($0, length($0) - length(c) + 1) == c; next }
    dentro && length($1) == 32 && $1 ~ /^[0-9A-F]+$/ { print $1 }' <<<"$1" | sort -u
}
# Versões "Marlune" na lista de programas instalados.
versoes_registradas() {
  awk '/^HKEY_/ { desinst = $0 ~ /\\Uninstall\\/; nome = ""; versao = ""; next }
       desinst && $1 == "DisplayName" { nome = $3 }
       desinst && $1 == "DisplayVersion" { versao = $3 }
       /^$/ { if (nome == "Marlune") print versao; nome = "" }' <<<"$1"
}
# Assignment do produto: 0 é por usuário, 1 é da máquina.
atribuicao() {
  awk -v c="\\\\Products\\\\$2" '
    /^HKEY_/ { dentro = substr($0, length($0) - length(c) + 1) == c; next }
    dentro && $1 == "Assignment" { print $3 }' <<<"$1"
}
instalar() {
  local inicio; inicio="$(agora)"
  local rc=0; "$WINE" msiexec /i "$1" /passive >/dev/null 2>&1 || rc=$?
  echo "[msi] tempo: msiexec /i $(basename "$1") $(desde "$inicio") (saída $rc)"
  return "$rc"
}

inicio_total="$(agora)"
if [ -n "$prefixo_proprio" ]; then
  inicio="$(agora)"
  "$WINE" wineboot -i >/dev/null 2>&1 || falha "wineboot -i no prefixo novo"
  echo "[msi] tempo: wineboot -i $(desde "$inicio")"
fi
limpar() {
  # Deixa o prefixo como veio, mesmo se o teste parou no meio.
  "$WINE" msiexec /x "$novo" /qn >/dev/null 2>&1 || true
  "$WINE" msiexec /x "$velho" /qn >/dev/null 2>&1 || true
  if [ -n "$prefixo_proprio" ]; then "${WINESERVER:-wineserver}" -k 2>/dev/null || true; fi
  rm -rf "$temp"
}
trap limpar EXIT

[ -z "$(produtos "$(registro)")" ] || { trap 'rm -rf "$temp"' EXIT; falha "o prefixo $WINEPREFIX já tem o Marlune instalado; use um limpo"; }

# As pastas do perfil como o próprio Wine as vê (o usuário muda de máquina a máquina).
{ read -r locais; read -r roaming; } < <(w cmd /c 'echo %LOCALAPPDATA%& echo %APPDATA%') || true
[[ "$locais" == ?:* && "$roaming" == ?:* ]] || falha "o Wine não deu LOCALAPPDATA/APPDATA ('$locais', '$roaming')"
{ read -r pasta; read -r atalho; } < <(w winepath -u "$locais\\Programs\\Marlune" \
  "$roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Marlune.lnk") || true
[[ "$pasta" == /* && "$atalho" == /* ]] || falha "winepath não converteu as pastas do perfil"
exe_em() { find "$1" -type f -name marlune.exe | head -1; }

# Instalado por usuário, com o arquivo do .msi e a versão dele no registro.
confere_instalado() {
  local msi="$1" versao="$2" extraido="$3"
  [ -f "$pasta/marlune.exe" ] || falha "$(basename "$msi"): $pasta/marlune.exe não existe"
  # Cada arquivo do pacote (o .exe e o carregador da visão web) fica igual na mesma pasta.
  local arq
  while IFS= read -r arq; do
    cmp -s "$pasta/$(basename "$arq")" "$arq" ||
      falha "$(basename "$msi"): $(basename "$arq") instalado não é o do pacote"
  done < <(find "$(dirname "$(exe_em "$extraido")")" -maxdepth 1 -type f)
  [ -f "$atalho" ] || falha "$(basename "$msi"): atalho $atalho não existe"
  grep -qaF "$locais\\Programs\\Marlune\\marlune.exe" "$atalho" ||
    falha "$(basename "$msi"): o atalho não aponta para $locais\\Programs\\Marlune\\marlune.exe"
  local reg ps vs lista
  reg="$(registro)"; ps="$(produtos "$reg")"; vs="$(versoes_registradas "$reg")"; lista="${ps//$'\n'/, }"
  [ -n "$ps" ] && [ "$(wc -l <<<"$ps")" = 1 ] ||
    falha "$(basename "$msi"): esperado um produto com o código de atualização, há: ${lista:-nenhum}"
  [ "$vs" = "$versao" ] || falha "$(basename "$msi"): versão registrada '${vs//$'\n'/, }', esperada $versao"
  [ "$(atribuicao "$reg" "$ps")" = 0x0 ] || falha "$(basename "$msi"): o produto não ficou registrado por usuário"
}

instalar "$velho" || falha "msiexec /i $(basename "$velho") /passive não saiu com 0"
confere_instalado "$velho" "$versao_velho" "$temp/velho"
echo "[msi] ok: $versao_velho instalado em $pasta, atalho no menu Iniciar"

instalar "$novo" || falha "msiexec /i $(basename "$novo") /passive não saiu com 0"
confere_instalado "$novo" "$versao_novo" "$temp/novo"
echo "[msi] ok: $versao_novo substituiu $versao_velho, um só produto registrado"

# O velho não entra por cima do novo, e o novo fica como estava.
if instalar "$velho"; then falha "o $versao_velho instalou por cima do $versao_novo"; fi
confere_instalado "$novo" "$versao_novo" "$temp/novo"
echo "[msi] ok: $versao_velho recusado com $versao_novo instalado"

inicio="$(agora)"
"$WINE" msiexec /x "$novo" /passive >/dev/null 2>&1 || falha "msiexec /x $(basename "$novo") não saiu com 0"
echo "[msi] tempo: msiexec /x $(basename "$novo") $(desde "$inicio")"
[ ! -e "$pasta" ] || falha "a desinstalação deixou $pasta"
[ ! -e "$atalho" ] || falha "a desinstalação deixou o atalho"
reg="$(registro)"
[ -z "$(produtos "$reg")" ] && [ -z "$(versoes_registradas "$reg")" ] || falha "a desinstalação deixou o produto registrado"
echo "[msi] ok: desinstalado sem sobras"
echo "[msi] tempo: total sob o Wine $(desde "$inicio_total")"
