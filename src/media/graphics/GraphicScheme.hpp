#pragma once

// Answers a graphic page's requests from three local places: the graphic's
// folder (korvessan://graphic/…), the runtime's libraries (korvessan:lib/…)
// and its fonts (korvessan:fonts/…). The browser cannot route a scheme of our
// own, so pages load from the reserved origin https://korvessan.invalid, whose
// /graphic/, /lib/ and /fonts/ stand for those three; text files of the
// graphic have their korvessan: addresses rewritten to that origin. Every
// path answered 404 is kept once, in order, for the page's report.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

class GraphicScheme {
public:
  static constexpr const char* origin = "https://korvessan.invalid";
  static constexpr const char* policy = "default-src 'self' korvessan: data: blob: 'unsafe-inline' 'unsafe-eval'";

  struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
  };

  GraphicScheme(std::filesystem::path folder, std::filesystem::path web);

  // The answer to a request for a korvessan: address (as the page wrote it).
  // Safe from any thread.
  Response answer(const std::string& url);
  std::vector<std::string> missing() const;
  // Of those, the paths refused for passing a graphic's file limit.
  std::vector<std::string> tooLarge() const;

  // The korvessan: text an address of the reserved origin stands for; none
  // for any other address (the internet).
  static std::optional<std::string> schemeText(const std::string& url);
  // The page's HTML with the policy tag after its <head …> start tag, else first.
  static std::string inject(const std::string& html);
  static std::string mime(const std::string& path);
  // korvessan: addresses in a graphic's own text as the reserved origin's.
  static std::string toOrigin(std::string text);

private:
  std::optional<std::filesystem::path> resolve(const std::string& url, std::string& path) const;
  std::optional<std::filesystem::path> library(std::string name) const;

  std::filesystem::path folder_;
  std::filesystem::path web_;
  mutable std::mutex mutex_;
  std::vector<std::string> missing_;
  std::vector<std::string> tooLarge_;
};

}  // namespace korvessan
