/*
 * Turns path text into one spelling, so that two namings of a film can be compared as plain paths:
 * tilde expanded, then dot segments folded, then links resolved and trailing slashes dropped.
 */
#include "tools/runtime/ToolPaths.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/KorvessanPaths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace fs = std::filesystem;

namespace korvessan::ToolPaths {

namespace {

std::string homeOf(const std::string& user) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
    return {};
  // The entry's strings live in the buffer, so the folder is copied out before that goes.
  return found->pw_dir;
}

}  // namespace

std::string expandTilde(std::string_view text) {
  if (text.empty() || text.front() != '~') return std::string(text);
  size_t slash = text.find('/');
  // "~ann/films" has its slash at 4, giving user "ann" and rest "/films".
  std::string_view user = text.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1);
  std::string rest = slash == std::string_view::npos ? std::string() : std::string(text.substr(slash));
  std::string home = user.empty() ? KorvessanPaths::home().string() : homeOf(std::string(user));
  // The text still starts with "~", so resolve refuses it as not absolute.
  if (home.empty()) return std::string(text);
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home + rest;
}

fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path out = fs::weakly_canonical(path, error);
  if (error) out = path.lexically_normal();
  // Normalizing keeps a final slash, and "/a/b/" and "/a/b" compare unequal as paths.
  std::string text = out.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return fs::path(text);
}

fs::path resolve(std::string_view text, const char* code, const char* message) {
  std::string expanded = expandTilde(text);
  if (expanded.empty() || expanded.front() != '/') throw KorvessanError(code, message);
  // Dots fold before links are followed: "/a/link/../b" becomes "/a/b" wherever link points.
  return resolved(fs::path(expanded).lexically_normal());
}

fs::path resolveFromHere(std::string_view text) {
  fs::path expanded(expandTilde(text));
  std::error_code ec;
  if (expanded.is_relative()) expanded = fs::absolute(expanded, ec);
  return resolved(expanded.lexically_normal());
}

}  // namespace korvessan::ToolPaths
