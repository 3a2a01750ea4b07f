#include "media/footage/HubCache.hpp"

#include "core/support/KorvessanPaths.hpp"

#include <cstdlib>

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

}  // namespace korvessan::HubCache
