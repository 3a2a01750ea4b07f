/*
 * Answers a page's requests from files on disk. answer() takes a korvessan: address, has resolve()
 * turn it into a file of the graphic, a script library or a font, reads that file within the size
 * limit and builds the response. The graphic's own text files are changed on the way: HTML gets
 * the content policy, and korvessan: addresses become addresses under the origin, which
 * schemeText() turns back. Whatever can't be served becomes a 404 and is noted in lists guarded by
 * mutex_, which missing() and tooLarge() copy out.
 */
#include "media/graphics/GraphicScheme.hpp"

#include "core/text/Unicode.hpp"
#include "media/graphics/GraphicResources.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

// "%41" becomes "A"; "%4" and "%zz" fail the whole text, as does "%ff", a lone byte that isn't
// UTF-8.
std::optional<std::string> percentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits are tested first because stoi throws on text that doesn't start with a number.
    if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
      return std::nullopt;
    out.push_back(char(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
    i += 2;
  }
  // A decoding that leaves no valid UTF-8 counts as failed.
  icu::UnicodeString check = icu::UnicodeString::fromUTF8(out);
  // ICU puts a replacement character where bytes aren't valid UTF-8, so only valid text comes back
  // unchanged.
  std::string back;
  check.toUTF8String(back);
  if (back != out) return std::nullopt;
  return out;
}

// Compares text, so the candidate must already be a real path. The closing slash refuses the root
// itself and a neighbour such as /a/graphic2 beside /a/graphic.
bool strictlyInside(const fs::path& candidate, const fs::path& root) {
  std::error_code ec;
  fs::path base = fs::weakly_canonical(root, ec);
  if (ec) return false;
  std::string prefix = base.string() + "/";
  return candidate.string().rfind(prefix, 0) == 0;
}

// Inside a root whose real path was taken once: a folder on the way swapped
// for a link later leads outside it, and is refused.
bool strictlyUnder(const fs::path& candidate, const fs::path& realRoot) {
  return candidate.string().rfind(realRoot.string() + "/", 0) == 0;
}

// The cast matters: tolower is undefined for the negative values a plain char can hold.
std::string lowerASCII(std::string s) {
  for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The last name is cut out first so that a dot in a folder's name doesn't count: "a.b/c" has no
// extension, and "x.tar.GZ" gives "gz".
std::string extensionOf(const std::string& path) {
  std::string leaf = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  auto dot = leaf.rfind('.');
  return dot == std::string::npos ? std::string() : lowerASCII(leaf.substr(dot + 1));
}

// shared-mime-info's globs2: "weight:type:*.ext", the heaviest type per extension.
const std::map<std::string, std::string>& systemTypes() {
  // Built on first use and kept for the process. If the list can't be opened the map is empty, and
  // mime() falls back to its general type.
  static const std::map<std::string, std::string> types = [] {
    std::map<std::string, std::pair<int, std::string>> best;
    std::ifstream in("/usr/share/mime/globs2");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      // In "50:image/png:*.png" the colons are at 2 and 12, so the type is the 9 characters from 3
      // and the rest is the pattern.
      auto a = line.find(':'), b = line.find(':', a + 1);
      if (a == std::string::npos || b == std::string::npos) continue;
      std::string glob = line.substr(b + 1);
      // Cuts off any further field after the pattern.
      auto c = glob.find(':');
      if (c != std::string::npos) glob = glob.substr(0, c);
      // Keeps plain "*.ext" patterns; the search for wildcards starts at 2 to pass over the
      // leading star.
      if (glob.rfind("*.", 0) != 0 || glob.find_first_of("*?[", 2) != std::string::npos) continue;
      int weight = std::atoi(line.substr(0, a).c_str());
      std::string ext = lowerASCII(glob.substr(2));
      auto it = best.find(ext);
      // On a tie the later line wins: globs2 lists the narrower type last (font/otf after the formula template).
      if (it == best.end() || weight >= it->second.first) best[ext] = {weight, line.substr(a + 1, b - a - 1)};
    }
    std::map<std::string, std::string> out;
    for (auto& [ext, v] : best) out[ext] = v.second;
    return out;
  }();
  return types;
}

// Goes on after the inserted text, so a replacement isn't searched again. The text looked for must
// not be empty, or it would match everywhere and the loop wouldn't end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

}  // namespace

// Takes the graphic folder's real path once, which strictlyUnder() relies on later. If that fails,
// the path stays as given.
GraphicScheme::GraphicScheme(fs::path folder, fs::path web) : folder_(std::move(folder)), web_(std::move(web)) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(folder_, ec);
  if (!ec) folder_ = real;
}

// Returns a copy made under the lock, since answer() may be adding to the list on another thread.
std::vector<std::string> GraphicScheme::missing() const {
  std::lock_guard g(mutex_);
  return missing_;
}

std::vector<std::string> GraphicScheme::tooLarge() const {
  std::lock_guard g(mutex_);
  return tooLarge_;
}

std::optional<std::string> GraphicScheme::schemeText(const std::string& url) {
  const std::string base = std::string(origin) + "/";
  if (url.rfind(base, 0) != 0) return std::nullopt;
  std::string rest = url.substr(base.size());
  if (rest.rfind("graphic/", 0) == 0) return "korvessan://" + rest;
  if (rest.rfind("lib/", 0) == 0 || rest.rfind("fonts/", 0) == 0) return "korvessan:" + rest;
  return "korvessan:" + rest;
}

// Works on plain text wherever an address stands, in markup, styles or scripts, and usually
// changes the length.
std::string GraphicScheme::toOrigin(std::string text) {
  const std::string o = origin;
  replaceAll(text, "korvessan://graphic/", o + "/graphic/");
  replaceAll(text, "korvessan://lib/", o + "/lib/");
  replaceAll(text, "korvessan:lib/", o + "/lib/");
  replaceAll(text, "korvessan://fonts/", o + "/fonts/");
  replaceAll(text, "korvessan:fonts/", o + "/fonts/");
  return text;
}

// Takes exact names only, so "d3.min.js" finds d3.js while a name with a folder or ".." in it
// finds nothing. The file itself may still be missing.
std::optional<fs::path> GraphicScheme::library(std::string name) const {
  replaceAll(name, ".min.js", ".js");
  std::vector<std::string> accepted;
  for (const auto& l : GraphicResources::libraries()) accepted.push_back(l + ".js");
  accepted.push_back("three.module.js");
  if (std::find(accepted.begin(), accepted.end(), name) == accepted.end()) return std::nullopt;
  return web_ / "lib" / name;
}

// Sets path even when it returns nullopt, because answer() notes that name as missing.
std::optional<fs::path> GraphicScheme::resolve(const std::string& url, std::string& path) const {
  // The query is cut before decoding, so an encoded mark stays in the name: "a%23b.png?v=2" looks
  // for "a#b.png". Text that can't be decoded is looked up as it stands.
  std::string text = url.substr(0, url.find_first_of("?#"));
  if (auto decoded = percentDecoded(text)) text = *decoded;
  struct Form {
    const char* prefix;
    int kind;  // 0 graphic, 1 library, 2 fonts
  };
  static const Form forms[] = {{"korvessan://graphic/", 0},
                               {"korvessan://lib/", 1},
                               {"korvessan:lib/", 1},
                               {"korvessan:fonts/", 2},
                               {"korvessan://fonts/", 2}};
  for (const auto& form : forms) {
    std::string prefix = form.prefix;
    if (text.rfind(prefix, 0) != 0) continue;
    if (form.kind == 1) {
      std::string rest = text.substr(prefix.size());
      path = "lib/" + rest;
      return library(rest);
    }
    std::string rest = form.kind == 0 ? text.substr(prefix.size()) : text.substr(text.find("fonts/") + 6);
    if (rest.empty()) rest = "index.html";
    path = rest;
    fs::path root = form.kind == 0 ? folder_ : web_ / "fonts";
    std::error_code ec;
    // Links and ".." are worked out before the test below, so "../x" is judged by where it really
    // leads. An absolute name would replace the root in this join, and is judged the same way.
    fs::path candidate = fs::weakly_canonical((root / rest).lexically_normal(), ec);
    // folder_ was made real at construction and mustn't be resolved afresh; web_ is kept as given,
    // so the fonts folder has to be resolved here.
    bool inside = form.kind == 0 ? strictlyUnder(candidate, folder_) : strictlyInside(candidate, root);
    // The existence test is needed because weakly_canonical also accepts a path whose end doesn't
    // exist.
    if (ec || !inside || !fs::exists(candidate, ec)) return std::nullopt;
    return candidate;
  }
  path = text;
  return std::nullopt;
}

// Puts the policy right after the opening head tag, or at the very start without one, because a
// policy in a meta tag doesn't cover what comes before it. In "<html><head>" that is position 12;
// "<header>" doesn't match, as a space or ">" must follow "head".
std::string GraphicScheme::inject(const std::string& html) {
  const std::string tag = std::string("<meta http-equiv=\"Content-Security-Policy\" content=\"") + policy + "\">";
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(html);
  UErrorCode status = U_ZERO_ERROR;
  static const icu::UnicodeString pattern = icu::UnicodeString::fromUTF8("<head(\\s[^>]*)?>");
  std::unique_ptr<icu::RegexMatcher> matcher(new icu::RegexMatcher(pattern, text, UREGEX_CASE_INSENSITIVE, status));
  int32_t at = 0;
  if (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) at = matcher->end(status);
  text.insert(at, icu::UnicodeString::fromUTF8(tag));
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The fixed types come first so that a page's main formats don't depend on the machine's own list.
std::string GraphicScheme::mime(const std::string& path) {
  std::string ext = extensionOf(path);
  if (ext == "html" || ext == "htm") return "text/html; charset=utf-8";
  if (ext == "js" || ext == "mjs") return "text/javascript; charset=utf-8";
  if (ext == "css") return "text/css; charset=utf-8";
  if (ext == "json") return "application/json";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "wasm") return "application/wasm";
  const auto& types = systemTypes();
  auto it = ext.empty() ? types.end() : types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

GraphicScheme::Response GraphicScheme::answer(const std::string& url) {
  Response r;
  std::string path;
  auto file = resolve(url, path);
  bool read = false, large = false;
  if (file) {
    // The browser takes a body whole, so a file is served only up to the
    // graphic's limit, and read no further than that.
    // A regular file only, opened without waiting: a named pipe put here
    // would hold the browser's reader until something wrote to it. The
    // path is resolved already, so a link swapped in since is refused.
    int fd = GraphicResources::openRegular(*file, false);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
      uintmax_t size = uintmax_t(st.st_size);
      large = size > GraphicResources::fileLimit;
      if (!large) {
        // One byte more than the size tells a file that grew since.
        r.body.resize(size_t(size) + 1);
        size_t got = 0;
        bool failed = false;
        // A read may return fewer bytes than asked for, so it repeats until the buffer is full or
        // the file ends; an interrupted read is tried again.
        while (got < r.body.size()) {
          ssize_t n = ::read(fd, r.body.data() + got, r.body.size() - got);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) failed = true;
          if (n <= 0) break;
          got += size_t(n);
        }
        // For a file of 10 bytes the buffer holds 11: reading 10 is the whole file, 11 says it
        // grew and it isn't served, and 7 says it shrank and the body is cut to 7.
        read = !failed && got <= size;
        large = !failed && got > size;
        r.body.resize(read ? got : 0);
      }
    }
    if (fd >= 0) ::close(fd);
  }
  if (read) {
    r.status = 200;
    std::string ext = extensionOf(file->string());
    // Libraries and fonts go out exactly as they are on disk.
    if (strictlyInside(*file, folder_)) {
      if (ext == "html") r.body = inject(r.body);
      static const char* texts[] = {"html", "htm", "css", "js", "mjs", "json", "svg"};
      if (std::find(std::begin(texts), std::end(texts), ext) != std::end(texts)) r.body = toOrigin(r.body);
    }
  } else {
    r.status = 404;
    r.body.clear();
    // Locked only here, after the file work, so a slow read doesn't hold up missing() or
    // tooLarge().
    std::lock_guard g(mutex_);
    // A page may ask for the same file many times; each name is kept once, in the order first
    // asked for. A file that is too large goes on both lists.
    if (std::find(missing_.begin(), missing_.end(), path) == missing_.end()) missing_.push_back(path);
    if (large && std::find(tooLarge_.begin(), tooLarge_.end(), path) == tooLarge_.end()) tooLarge_.push_back(path);
  }
  // Built last because the changes above alter the body's length. The type follows the name asked
  // for, not the file a link led to, and a 404 carries the same headers.
  r.headers = {{"Content-Type", mime(path)},
               {"Access-Control-Allow-Origin", "*"},
               {"Cache-Control", "no-store"},
               {"Content-Security-Policy", policy},
               {"Content-Length", std::to_string(r.body.size())}};
  return r;
}

}  // namespace korvessan
