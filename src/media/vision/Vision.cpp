#include "media/vision/Vision.hpp"

namespace korvessan::vision {

namespace {

// The engine's phrase is kept apart from the sentence so a caller can name the source later.
constexpr const char* kUnnamed = "Couldn't analyse the pictures: ";

}  // namespace

KorvessanError analysisFailed(const std::string& what, const std::string& name) {
  if (name.empty()) return KorvessanError("analysis_failed", kUnnamed + what + ".");
  return KorvessanError("analysis_failed", "Couldn't analyse the pictures of " + name + ": " + what + ".");
}

KorvessanError withName(const KorvessanError& error, const std::string& name) {
  const std::string prefix = kUnnamed;
  const std::string& message = error.message();
  if (error.code() != "analysis_failed" || name.empty() || message.rfind(prefix, 0) != 0) return error;
  std::string what = message.substr(prefix.size());
  if (!what.empty() && what.back() == '.') what.pop_back();
  return analysisFailed(what, name);
}

}  // namespace korvessan::vision
