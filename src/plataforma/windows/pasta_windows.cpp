#include "plataforma/windows/pasta_windows.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace marlune::windows {

std::optional<std::wstring> pasta_local_da_marlune() {
  PWSTR base = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &base))) {
    CoTaskMemFree(base);
    return std::nullopt;
  }
  std::wstring pasta = std::wstring(base) + L"\\Marlune";
  CoTaskMemFree(base);
  if (!CreateDirectoryW(pasta.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
  return pasta;
}

}  // namespace marlune::windows
