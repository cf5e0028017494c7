// A origem de onde a interface embutida é servida. No Linux é o esquema
// privado da visão web; no Windows a visão só intercepta http, num host sob
// .localhost reservado ao aplicativo (o https dele não é usado).
#pragma once

#include <string>
#include <string_view>

namespace marlune {

struct OrigemApp {
  std::string_view esquema;
  std::string_view host;

  std::string texto() const { return std::string(esquema) + "://" + std::string(host); }
};

inline constexpr OrigemApp ORIGEM_LINUX{"marlune", "localhost"};
inline constexpr OrigemApp ORIGEM_WINDOWS{"http", "marlune.localhost"};

#ifdef _WIN32
inline constexpr OrigemApp ORIGEM_DO_APP = ORIGEM_WINDOWS;
#else
inline constexpr OrigemApp ORIGEM_DO_APP = ORIGEM_LINUX;
#endif

}  // namespace marlune
