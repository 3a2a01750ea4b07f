#include "media/footage/HubCache.hpp"

#include "core/support/KorvessanPaths.hpp"

#include <cstdlib>
#include <string_view>

extern char** environ;

namespace korvessan::HubCache {

std::filesystem::path root() {
  if (const char* hub = std::getenv("HF_HUB_CACHE"); hub && *hub) return hub;
  if (const char* home = std::getenv("HF_HOME"); home && *home) return std::filesystem::path(home) / "hub";
  return KorvessanPaths::cacheHome() / "huggingface" / "hub";
}

std::filesystem::path repository(const std::string& repo) {
  std::string name = "models--";
  for (char c : repo) name += c == '/' ? std::string("--") : std::string(1, c);
  return root() / name;
}

std::vector<std::string> childVariables() {
  std::vector<std::string> names{"SSL_CERT_FILE", "SSL_CERT_DIR", "REQUESTS_CA_BUNDLE", "CURL_CA_BUNDLE"};
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    size_t eq = entry.find('=');
    if (eq != std::string_view::npos && entry.substr(0, eq).starts_with("HF_")) names.emplace_back(entry.substr(0, eq));
  }
  return names;
}

}  // namespace korvessan::HubCache
