/*
 * Sets a libcurl handle to go direct or through an HTTP proxy, stopping at the first option that
 * fails; false means the handle may be partly configured and should not be used.
 */
#include "rede/proxy_curl.hpp"

namespace marlune::rede {

bool usar_proxy(CURL* h, const Proxy& proxy) {
  auto ok = [](CURLcode c) { return c == CURLE_OK; };
  if (proxy.direto()) return ok(curl_easy_setopt(h, CURLOPT_PROXY, ""));
  // libcurl copies string options, so the Proxy need not outlive this call.
  bool tudo = ok(curl_easy_setopt(h, CURLOPT_PROXY, proxy.endereco.c_str())) &&
              ok(curl_easy_setopt(h, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP))) &&
              ok(curl_easy_setopt(h, CURLOPT_HTTPPROXYTUNNEL, 1L)) &&
              ok(curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  if (!tudo) return false;
  // A missing password is sent as empty, and only Basic is offered with these credentials.
  if (proxy.usuario)
    return ok(curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxy.usuario->c_str())) &&
           ok(curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxy.senha.value_or("").c_str())) &&
           ok(curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC)));
#ifdef _WIN32
  // Sem credenciais no endereço, o Windows oferece as da pessoa (Negotiate/NTLM pelo SSPI).
  return ok(curl_easy_setopt(h, CURLOPT_PROXYUSERPWD, ":")) &&
         ok(curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_NEGOTIATE | CURLAUTH_NTLM)));
#else
  return true;
#endif
}

}  // namespace marlune::rede
