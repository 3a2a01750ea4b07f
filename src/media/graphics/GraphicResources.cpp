/*
 * Finds the web runtime's folder and serves what depends on it, and checks what a graphic's own
 * folder holds. web() searches the resource folders and keeps the answer, found or not; version(),
 * runtimeSource(), examples() and example() start from that answer. The two kept results share one
 * mutex that isn't recursive, so a function holding it must not call web(). The folder checks keep
 * no state: checkSizes() works from the list files() makes, while checkPlainFiles() walks the
 * folder itself.
 */
#include "media/graphics/GraphicResources.hpp"

#include "core/json/Json.hpp"
#include "core/support/Resources.hpp"
#include "core/text/Unicode.hpp"

#include <fmt/format.h>

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;

namespace korvessan::GraphicResources {

namespace {

std::mutex lock;
// The outer optional tells whether the search was made, the inner one what it found, so a missing
// runtime is remembered too.
std::optional<std::optional<fs::path>> foundWeb;
std::optional<std::string> foundVersion;

// An empty file gives an empty string; nullopt means it couldn't be opened or read.
std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

std::string mustRead(const fs::path& path) {
  auto text = readFile(path);
  if (!text) throw KorvessanError("file_error", "Couldn't read " + path.string() + ".");
  return *text;
}

}  // namespace

KorvessanError unavailable() {
  return KorvessanError("graphics_unavailable",
                        "Korvessan's graphics runtime is missing from this build. Reinstall Korvessan.");
}

// Clearing destroys the values that web() and version() return by reference, so no reference from
// an earlier call may be used afterwards.
void forgetForTests() {
  std::lock_guard g(lock);
  foundWeb.reset();
  foundVersion.reset();
}

const std::optional<fs::path>& web() {
  std::lock_guard g(lock);
  if (!foundWeb) {
    // Marks the search as made before it starts; if no folder matches, later calls return the
    // empty inner value without looking again.
    foundWeb.emplace();
    for (const auto& base : Resources::folders()) {
      std::error_code ec;
      // With an error code, a base folder that is missing or can't be looked at counts as no match
      // instead of throwing.
      if (fs::is_regular_file(base / "Web" / "runtime.js", ec)) {
        *foundWeb = fs::weakly_canonical(base / "Web", ec);
        if (ec) *foundWeb = base / "Web";
        break;
      }
    }
  }
  return *foundWeb;
}

const std::vector<std::string>& libraries() {
  static const std::vector<std::string> names{"anime", "d3", "three", "lottie"};
  return names;
}

const std::string& version() {
  const auto& folder = web();
  // Taken after web() has returned, since web() locks the same mutex and would deadlock under this
  // lock.
  std::lock_guard g(lock);
  if (!foundVersion) {
    if (!folder) {
      foundVersion = "missing";
    } else {
      // The digest runs over the files in this order, so reordering the list changes the version
      // even when no file has changed.
      std::vector<fs::path> parts{*folder / "runtime.js"};
      for (const auto& name : libraries()) parts.push_back(*folder / "lib" / (name + ".js"));
      parts.push_back(*folder / "lib" / "three.module.js");
      std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
      EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
      for (const auto& part : parts)
        if (auto bytes = readFile(part)) EVP_DigestUpdate(context.get(), bytes->data(), bytes->size());
      unsigned char digest[EVP_MAX_MD_SIZE];
      unsigned length = 0;
      EVP_DigestFinal_ex(context.get(), digest, &length);
      std::string hex;
      static const char* digits = "0123456789abcdef";
      // High half first: the byte 0xa7 adds digits[10], 'a', then digits[7], '7'. The 32 bytes of
      // SHA-256 make 64 digits.
      for (unsigned i = 0; i < length; ++i) {
        hex.push_back(digits[digest[i] >> 4]);
        hex.push_back(digits[digest[i] & 15]);
      }
      foundVersion = hex;
    }
  }
  return *foundVersion;
}

std::string runtimeSource() {
  const auto& folder = web();
  if (!folder) throw unavailable();
  return mustRead(*folder / "runtime.js");
}

std::vector<GraphicExample> examples() {
  const auto& folder = web();
  if (!folder) throw unavailable();
  fs::path file = *folder / "examples" / "examples.json";
  // Parsing without exceptions turns malformed text into a discarded value, which fails the array
  // test below and becomes "invalid_examples". A file that can't be read has already thrown
  // "file_error".
  JSONValue list = JSONValue::parse(mustRead(file), nullptr, false);
  auto bad = [&] { return KorvessanError("invalid_examples", "The graphics examples list can't be read."); };
  if (!list.is_array()) throw bad();
  std::vector<GraphicExample> out;
  for (const auto& entry : list) {
    if (!entry.is_object()) throw bad();
    GraphicExample e;
    // All three strings are required, and one bad entry refuses the whole list.
    for (auto [key, target] : {std::pair{"name", &e.name}, {"title", &e.title}, {"summary", &e.summary}}) {
      if (!entry.contains(key) || !entry[key].is_string()) throw bad();
      *target = entry[key].get<std::string>();
    }
    if (entry.contains("libraries") && !entry["libraries"].is_null()) {
      if (!entry["libraries"].is_array()) throw bad();
      std::vector<std::string> names;
      for (const auto& n : entry["libraries"]) {
        if (!n.is_string()) throw bad();
        names.push_back(n.get<std::string>());
      }
      e.libraries = names;
    }
    out.push_back(std::move(e));
  }
  return out;
}

// Looks for two spellings at once: "Bar Chart" is compared with titles as "bar chart" and with
// names as "bar-chart". The first entry that fits wins, and its folder is the one called after its
// name.
std::pair<GraphicExample, fs::path> example(const std::string& name) {
  const auto& folder = web();
  if (!folder) throw unavailable();
  auto list = examples();
  std::string key = text::lowercased(name);
  std::string lower = key;
  std::replace(key.begin(), key.end(), ' ', '-');
  for (const auto& e : list)
    if (e.name == key || text::lowercased(e.title) == lower) return {e, *folder / "examples" / e.name};
  std::string names;
  for (size_t i = 0; i < list.size(); ++i) names += (i ? ", " : "") + list[i].name;
  throw KorvessanError("example_not_found", "There's no example called " + name + ". Examples: " + names + ".");
}

std::vector<std::string> files(const fs::path& folder) {
  std::error_code ec;
  fs::path base = fs::weakly_canonical(folder, ec);
  if (ec) return {};
  // The closing slash keeps /a/bc from passing as something inside /a/b.
  std::string prefix = base.string() + "/";
  std::vector<std::string> out;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
  if (ec) return {};
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const auto& entry = *it;
    std::string leaf = entry.path().filename().string();
    if (!leaf.empty() && leaf[0] == '.') {
      // Without this the walk would go on into the hidden folder and list its files, whose own
      // names may not begin with a dot.
      if (entry.is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    // A separate error code, so that one unreadable file is skipped and the walk goes on.
    std::error_code fileError;
    if (!entry.is_regular_file(fileError) || fileError) continue;
    // A link is listed under its target's real path: one leading outside the folder is dropped
    // below, and one to a file inside can make that path appear twice.
    fs::path resolved = fs::weakly_canonical(entry.path(), fileError);
    if (fileError) continue;
    std::string path = resolved.string();
    if (path.rfind(prefix, 0) != 0) continue;
    out.push_back(path.substr(prefix.size()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

// Below 1024 MB it gives whole megabytes and at least 1, so 100 bytes read "1 MB"; above, one
// decimal at most, so 1300 MB read "1.3 GB".
std::string sizeText(uintmax_t bytes) {
  double mb = double(bytes) / double(1 << 20);
  if (mb >= 1024) return fmt::format("{:g} GB", std::round(mb / 1024 * 10) / 10);
  return fmt::format("{:.0f} MB", std::max(1.0, mb));
}

}  // namespace

// An empty path means the size is the folder's total rather than one file's.
KorvessanError tooLarge(const std::string& path, uintmax_t size) {
  const std::string limits =
      "a graphic's files can be up to " + sizeText(fileLimit) + " each and " + sizeText(folderLimit) + " together.";
  if (path.empty())
    return KorvessanError("graphic_too_large", "The graphic's files come to " + sizeText(size) + "; " + limits);
  return KorvessanError("graphic_too_large", "The graphic's file " + path + " is " + sizeText(size) + "; " + limits);
}

// A size equal to a limit passes. The total is tested after each file, so five files of 60 MB stop
// at the fifth, and the message gives the 300 MB reached.
void checkSizes(const fs::path& folder) {
  uintmax_t total = 0;
  for (const auto& path : files(folder)) {
    std::error_code ec;
    uintmax_t size = fs::file_size(folder / path, ec);
    if (ec) continue;  // the read that follows says why
    if (size > fileLimit) throw tooLarge(path, size);
    total += size;
    if (total > folderLimit) throw tooLarge("", total);
  }
}

// Hidden entries are tested here too, though files() leaves them out. A link to a folder passes as
// a folder, but the walk doesn't go into it.
void checkPlainFiles(const fs::path& folder) {
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
  if (ec) return;
  for (; it != end; it.increment(ec)) {
    if (ec) return;
    std::error_code statusError;
    // The status behind a link, as a read of it would meet it; a link to
    // nowhere is only missing.
    fs::file_status status = it->status(statusError);
    if (statusError || status.type() == fs::file_type::not_found) continue;
    if (status.type() == fs::file_type::directory || status.type() == fs::file_type::regular) continue;
    throw KorvessanError("graphic_outside",
                         "The graphic's file " + it->path().lexically_relative(folder).string() +
                             " isn't a regular file; keep only a graphic's own files in its folder.");
  }
}

int openRegular(const fs::path& file, bool followLinks) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
  if (fd < 0) return -1;
  struct stat st {};
  // Asks the open descriptor, not the path, so the file tested is the very one the caller will
  // read. On success the caller owns the descriptor and closes it.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace korvessan::GraphicResources
