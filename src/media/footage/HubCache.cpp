#include "media/footage/HubCache.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/assets/Files.hpp"
#include "core/json/Json.hpp"
#include "core/support/KorvessanPaths.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>
#include <thread>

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

std::optional<std::string> refusal(long status, const std::string& repo) {
  if (status != 401 && status != 403 && status != 404) return std::nullopt;
  return repo + " isn\u2019t available from the model hub.";
}

bool refused(const KorvessanError& error) {
  return dynamic_cast<const Refused*>(&error) != nullptr;
}

std::optional<std::string> refusal(std::string_view errors, const std::string& repo) {
  // huggingface_hub names a refusal in the chain of its traceback, then
  // ends with a sentence about the connection that doesn't apply.
  for (std::string_view sign :
       {"RepositoryNotFoundError", "GatedRepoError", "RevisionNotFoundError", "EntryNotFoundError: 404",
        "401 Client Error", "403 Client Error", "404 Client Error", "401 Unauthorized", "403 Forbidden",
        "404 Not Found", "HfHubHTTPError: 401", "HfHubHTTPError: 403", "HfHubHTTPError: 404"})
    if (errors.find(sign) != std::string_view::npos) return refusal(403L, repo);
  return std::nullopt;
}

namespace {

namespace fs = std::filesystem;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string trimmedTag(std::string tag) {
  if (tag.starts_with("W/")) tag.erase(0, 2);
  std::erase(tag, '"');
  return tag;
}

// A name that stays inside its folder: no separators, nothing hidden or climbing.
bool plainName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.front() != '.' &&
         name.find_first_not_of("0123456789abcdefABCDEF-_") == std::string::npos;
}

struct Transfer {
  CURL* handle = nullptr;
  std::FILE* file = nullptr;
  std::map<std::string, std::string> headers;
  std::stop_token stop;
  std::function<void(int64_t)> moved;  // hears `at` as it moves
  // The file's size as the hub announced it (0: none), and the byte a range
  // was asked from: a body that would reach past it is read no further.
  int64_t size = 0;
  int64_t from = 0;
  int64_t received = 0;
  // How far into the file the answer has come: the part's end until it
  // starts.
  int64_t at = 0;
  bool overran = false;
  // An answer that isn't the file's (an error page) is no part of it.
  bool notTheFile = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  long status = 0;
  curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200 && status != 206) {
    t->notTheFile = true;
    return 0;
  }
  // A range answered from where it was asked; a whole file from its start.
  const int64_t start = status == 206 ? t->from : 0;
  if (t->size > 0 && start + t->received + int64_t(bytes) > t->size) {
    t->overran = true;
    return 0;
  }
  // A hub that sends the whole file for a range: what the part holds
  // already is passed over, and the rest goes on from its end.
  const size_t skipped =
      status == 200 && t->received < t->from ? size_t(std::min<int64_t>(int64_t(bytes), t->from - t->received)) : 0;
  const size_t written = skipped + std::fwrite(data + skipped, 1, bytes - skipped, t->file);
  t->received += int64_t(written);
  t->at = start + t->received;
  return written;
}

size_t readHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  // Each redirect's answer starts anew; the last one's headers are the file's.
  if (line.starts_with("HTTP/")) t->headers.clear();
  size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string name(line.substr(0, colon));
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
      value.remove_suffix(1);
    t->headers[name] = std::string(value);
  }
  return size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->moved) t->moved(std::max(t->at, t->from));
  return t->stop.stop_requested() ? 1 : 0;
}

}  // namespace

std::optional<fs::path> snapshot(const std::string& repo, const std::vector<std::string>& files) {
  const fs::path folder = repository(repo);
  // Opened without waiting and read no further than a name: a pipe in the
  // file's place would hold every load of the model for good.
  const std::optional<std::string> ref = AssetFiles::read(folder / "refs" / "main", 256);
  if (!ref) return std::nullopt;
  std::string commit;
  std::istringstream(*ref) >> commit;
  if (!plainName(commit)) return std::nullopt;
  const fs::path snap = folder / "snapshots" / commit;
  for (const std::string& file : files) {
    std::error_code ec;
    if (!fs::is_regular_file(snap / file, ec)) return std::nullopt;  // through its link to the blob
  }
  return snap;
}

namespace {

// Parts that no download holds are left over from stopped ones of another
// content or an earlier way of naming them; a whole model needs none.
void removeFreeParts(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> parts;
  for (fs::directory_iterator it(folder / "blobs", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().ends_with(".incomplete")) parts.push_back(it->path());
  for (const fs::path& part : parts) {
    int fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) fs::remove(part, ec);
    ::close(fd);
  }
}

// The file's part, held under its lock: another download of it is waited
// for, and when that one brought the whole file, -1 says so.
int partOf(const fs::path& part, const fs::path& blob, const std::stop_token& stop) {
  for (int cleared = 0;;) {
    std::error_code ec;
    if (fs::is_regular_file(blob, ec)) return -1;
    int fd = ::open(part.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    struct stat kind {};
    // A link, a pipe or the like in the part's place is never written
    // through: it goes, and the part starts afresh. (A folder stays.)
    const bool plain = fd >= 0 && ::fstat(fd, &kind) == 0 && S_ISREG(kind.st_mode);
    if (!plain && (fd >= 0 || errno == ELOOP) && cleared++ < 3 && ::lstat(part.c_str(), &kind) == 0 &&
        !S_ISREG(kind.st_mode) && !S_ISDIR(kind.st_mode)) {
      if (fd >= 0) ::close(fd);
      ::unlink(part.c_str());
      continue;
    }
    if (fd >= 0 && !plain) {
      ::close(fd);
      fd = -1;
    }
    if (fd < 0) throw KorvessanError("download_failed", "The download stopped. The model cache can't be written.");
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // Still the part, not one the other download has since moved into place.
      struct stat held {
      }, named{};
      if (::fstat(fd, &held) == 0 && ::stat(part.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
          held.st_dev == named.st_dev && !fs::is_regular_file(blob, ec))
        return fd;
      ::close(fd);
      continue;
    }
    ::close(fd);
    if (stop.stop_requested()) throw KorvessanError("cancelled", "The download was cancelled.");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

// What the hub names a file's content by: the sha256 of its bytes for the
// large files it keeps apart (64 hex digits), the git object id of the
// others (40 hex digits, the sha1 of "blob <size>\0" and the bytes).
enum class TagKind { sha256, gitBlob, none };

TagKind kindOf(const std::string& tag) {
  const bool hex = tag.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  if (hex && tag.size() == 64) return TagKind::sha256;
  if (hex && tag.size() == 40) return TagKind::gitBlob;
  return TagKind::none;
}

// Whether the file open at `fd` holds what the hub named: its hash where the
// tag is one, else its size where the hub gave one. Reads from the start.
bool arrivedWhole(int fd, const std::string& tag, int64_t size, const std::stop_token& stop) {
  struct stat held {};
  if (::fstat(fd, &held) != 0) return false;
  if (size > 0 && int64_t(held.st_size) != size) return false;
  const TagKind kind = kindOf(tag);
  if (kind == TagKind::none) return true;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), kind == TagKind::sha256 ? EVP_sha256() : EVP_sha1(), nullptr) != 1)
    return false;
  if (kind == TagKind::gitBlob) {
    const std::string header = fmt::format("blob {}", int64_t(held.st_size));
    if (EVP_DigestUpdate(context.get(), header.data(), header.size() + 1) != 1) return false;
  }
  std::vector<char> buffer(1 << 20);
  for (off_t at = 0;;) {
    if (stop.stop_requested()) throw KorvessanError("cancelled", "The download was cancelled.");
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (EVP_DigestUpdate(context.get(), buffer.data(), size_t(n)) != 1) return false;
    at += n;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return false;
  std::string text;
  for (unsigned int i = 0; i < length; ++i) text += fmt::format("{:02x}", digest[i]);
  std::string expected = tag;
  for (char& c : expected) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text == expected;
}

void linkInSnapshot(const fs::path& folder, const std::string& commit, const std::string& file,
                    const std::string& tag) {
  std::error_code ec;
  const fs::path snap = folder / "snapshots" / commit;
  fs::create_directories((snap / file).parent_path(), ec);
  // From a file in a subfolder of the snapshot, one step up more for each.
  fs::path blob = "../..";
  for (char c : file)
    if (c == '/') blob /= "..";
  const fs::path target = blob / "blobs" / tag;
  // A link in place is left as it is, and another is moved over it whole:
  // a model loaded from the snapshot meanwhile never finds its file gone.
  if (fs::read_symlink(snap / file, ec) == target && !ec) return;
  const fs::path beside = (snap / file).parent_path() / ("." + (snap / file).filename().string() + "." + newID("link"));
  fs::create_symlink(target, beside, ec);
  if (!ec) fs::rename(beside, snap / file, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(beside, ignored);
    throw KorvessanError("download_failed", fmt::format("The download stopped. {}.", ec.message()));
  }
}

// A file name of the repository that stays inside its snapshot: relative,
// without empty, "." or ".." pieces.
bool insideName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string_view piece(name.data() + start, end - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string endpoint() {
  std::string found = environment("HF_ENDPOINT");
  if (found.empty()) found = "https://huggingface.co";
  while (found.ends_with('/')) found.pop_back();
  return found;
}

size_t intoString(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  // A file list past this is no hub's answer.
  if (body->size() + size * count > 64 * 1024 * 1024) return 0;
  body->append(data, size * count);
  return size * count;
}

int onStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

// A line slower than this for a whole stall window gets no model in any
// time the director would wait (a 360 MB model at it takes four days), and a
// hub that trickles a byte now and then would hold the download for good.
constexpr long slowestUseful = 1024;  // bytes a second

// The stall window: a minute, which tests may shorten (KORVESSAN_HUB_STALL_SECONDS, test mode only).
long stallSeconds() {
  if (KorvessanPaths::isTesting()) {
    const std::string given = environment("KORVESSAN_HUB_STALL_SECONDS");
    long seconds = 0;
    if (auto [at, error] = std::from_chars(given.data(), given.data() + given.size(), seconds);
        error == std::errc() && at == given.data() + given.size() && seconds > 0)
      return seconds;
  }
  return 60;
}

// One request to the hub as its own client makes it: the certificates and
// token the environment names, redirects within http and https only, and a
// minute below a useful rate ending it as a stall (a slow line still gets
// the model).
struct HubRequest {
  CURL* handle = curl_easy_init();
  curl_slist* headers = nullptr;
  std::string bearer;

  explicit HubRequest(const std::string& url) {
    std::string authority = environment("CURL_CA_BUNDLE");
    if (authority.empty()) authority = environment("SSL_CERT_FILE");
    if (authority.empty()) authority = environment("REQUESTS_CA_BUNDLE");
    const std::string authorities = environment("SSL_CERT_DIR");
    const std::string token = environment("HF_TOKEN");
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, slowestUseful);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stallSeconds());
    // libcurl copies these strings.
    if (!authority.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, authority.c_str());
    if (!authorities.empty()) curl_easy_setopt(handle, CURLOPT_CAPATH, authorities.c_str());
    bearer = "Authorization: Bearer " + token;
    if (!token.empty()) headers = curl_slist_append(headers, bearer.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  }
  ~HubRequest() {
    curl_easy_cleanup(handle);
    curl_slist_free_all(headers);
  }
  HubRequest(const HubRequest&) = delete;
  HubRequest& operator=(const HubRequest&) = delete;

  // Performs it: libcurl's result, and the answer's status in `status`.
  CURLcode perform(long& status) {
    const CURLcode done = curl_easy_perform(handle);
    status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return done;
  }
};

}  // namespace

std::vector<std::string> files(const std::string& repo, std::stop_token stop) {
  const std::string url = endpoint() + "/api/models/" + repo + "/revision/main";
  std::string body;
  HubRequest r(url);
  curl_easy_setopt(r.handle, CURLOPT_WRITEFUNCTION, intoString);
  curl_easy_setopt(r.handle, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(r.handle, CURLOPT_XFERINFOFUNCTION, onStop);
  curl_easy_setopt(r.handle, CURLOPT_XFERINFODATA, &stop);
  long status = 0;
  const CURLcode done = r.perform(status);
  if (stop.stop_requested()) throw KorvessanError("cancelled", "The download was cancelled.");
  if (done != CURLE_OK)
    throw KorvessanError("download_failed", fmt::format("The download stopped. {}.", curl_easy_strerror(done)));
  if (auto refused = refusal(status, repo)) throw Refused("The download stopped. " + *refused);
  if (status != 200)
    throw KorvessanError("download_failed",
                         fmt::format("The download stopped. The hub answered {} for the files of {}.", status, repo));
  std::vector<std::string> names;
  try {
    const JSONValue list = json::parse(body);
    for (const JSONValue& sibling : json::member(list, "siblings"))
      if (auto name = json::asString(json::member(sibling, "rfilename"))) names.push_back(*name);
  } catch (const std::exception&) {
    names.clear();
  }
  // A name that would reach outside the snapshot refuses the whole list.
  if (names.empty() || !std::all_of(names.begin(), names.end(), insideName))
    throw KorvessanError("download_failed",
                         "The download stopped. The hub's list of " + repo + "'s files can't be used.");
  return names;
}

fs::path fetch(const std::string& repo, const std::vector<std::string>& files, std::stop_token stop,
               const std::function<void(double)>& progress) {
  if (auto whole = snapshot(repo, files)) {
    removeFreeParts(repository(repo));
    return *whole;
  }
  for (const std::string& file : files)
    if (!insideName(file))
      throw KorvessanError("download_failed", "The download stopped. " + file + " isn't a file of a model.");
  const std::string hub = endpoint();

  const fs::path folder = repository(repo);
  std::error_code ec;
  fs::create_directories(folder / "blobs", ec);
  if (ec) throw KorvessanError("download_failed", fmt::format("The download stopped. {}.", ec.message()));
  // One request: its answer's status and headers, the body into `into` unless only the headers are asked for.
  // A body that would grow the file past `size` stops there, and `overran` says so.
  bool overran = false;
  auto request = [&](const std::string& url, std::FILE* into, std::map<std::string, std::string>& answer,
                     curl_off_t from = 0, std::function<void(int64_t)> moved = {}, int64_t size = 0) {
    Transfer t;
    t.stop = stop;
    t.file = into;
    t.moved = std::move(moved);
    t.size = size;
    t.from = int64_t(from);
    HubRequest r(url);
    CURL* c = r.handle;
    t.handle = c;
    if (!into) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    // Asked as a range, not as a resume: libcurl refuses a resume the hub
    // answers whole (CURLE_RANGE_ERROR) before the answer can be read, and
    // a whole answer is as good.
    const std::string range = fmt::format("{}-", int64_t(from));
    if (from > 0) curl_easy_setopt(c, CURLOPT_RANGE, range.c_str());
    if (into) {
      curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
      curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    }
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    long status = 0;
    const CURLcode done = r.perform(status);
    answer = std::move(t.headers);
    overran = t.overran;
    if (stop.stop_requested()) throw KorvessanError("cancelled", "The download was cancelled.");
    // Reading stopped on purpose: the status says the rest.
    if (done == CURLE_WRITE_ERROR && (t.overran || t.notTheFile)) return status;
    if (done != CURLE_OK)
      throw KorvessanError("download_failed", fmt::format("The download stopped. {}.", curl_easy_strerror(done)));
    return status;
  };

  // Every file's content, revision and size first, so the progress is of the whole.
  struct Entry {
    std::string file, url, tag;
    int64_t size = 0;
    int64_t kept = 0;  // what a stopped download left of it
  };
  std::vector<Entry> entries;
  std::string commit;
  for (const std::string& file : files) {
    const std::string url = hub + "/" + repo + "/resolve/main/" + file;
    // The headers name the file's content and the revision, as the hub's own client reads them.
    std::map<std::string, std::string> head;
    long status = request(url, nullptr, head);
    if (auto refused = refusal(status, repo)) throw Refused("The download stopped. " + *refused);
    if (status != 200)
      throw KorvessanError("download_failed",
                           fmt::format("The download stopped. The hub answered {} for {} of {}.", status, file, repo));
    std::string tag = trimmedTag(head.count("x-linked-etag") ? head["x-linked-etag"] : head["etag"]);
    std::string revision = head["x-repo-commit"];
    if (!plainName(tag) || !plainName(revision) || (!commit.empty() && revision != commit))
      throw KorvessanError("download_failed",
                           "The download stopped. The hub's answer for " + file + " didn't name its content.");
    commit = revision;
    const std::string& length = head.count("x-linked-size") ? head["x-linked-size"] : head["content-length"];
    int64_t size = 0;
    std::from_chars(length.data(), length.data() + length.size(), size);
    entries.push_back({file, url, tag, std::max<int64_t>(size, 0)});
  }
  int64_t total = 0, done = 0, kept = 0;
  for (Entry& e : entries) {
    total += e.size;
    if (fs::is_regular_file(folder / "blobs" / e.tag, ec))
      done += e.size;
    else if (uintmax_t part = fs::file_size(folder / "blobs" / (e.tag + ".incomplete"), ec); !ec)
      kept += e.kept = std::min(int64_t(part), e.size);
  }
  auto report = [&](int64_t bytes) {
    if (progress && total > 0) progress(std::min(1.0, double(bytes) / double(total)));
  };
  // What stopped downloads left counts from the first report.
  report(done + kept);
  for (const Entry& entry : entries) {
    // What the files still to come kept counts until each one's turn.
    kept -= entry.kept;
    const std::string& file = entry.file;
    const std::string& url = entry.url;
    const std::string& tag = entry.tag;
    long status = 0;
    const fs::path blob = folder / "blobs" / tag;
    if (!fs::is_regular_file(blob, ec)) {
      // One part per content, kept when a download stops, so the next one
      // goes on from where it ended; a lock keeps two downloads out of it.
      const fs::path part = folder / "blobs" / (tag + ".incomplete");
      int fd = partOf(part, blob, stop);
      // Another download brought the whole file meanwhile.
      if (fd < 0) {
        done += entry.size;
        report(done + kept);
        linkInSnapshot(folder, commit, file, tag);
        continue;
      }
      std::FILE* into = ::fdopen(fd, "r+b");
      if (!into) {
        ::close(fd);
        throw KorvessanError("download_failed", "The download stopped. The model cache can't be written.");
      }
      const auto emptied = [&] {
        std::fflush(into);
        if (::ftruncate(fd, 0) != 0 || std::fseek(into, 0, SEEK_SET) != 0)
          throw KorvessanError("download_failed", "The download stopped. The model cache can't be written.");
      };
      // Once more from the start when what arrived isn't what the hub named
      // (a part another program grew or changed, a hub that sent other
      // bytes); a second such file is said, and nothing of it is kept.
      for (int attempt = 0;; ++attempt) {
        std::fseek(into, 0, SEEK_END);
        const long left = std::ftell(into);
        std::map<std::string, std::string> answer;
        try {
          // A part already as long as the file needs no request, only the check.
          if (entry.size > 0 && left >= entry.size) {
            status = 206;
            overran = false;
          } else {
            status = request(
                url, into, answer, left > 0 ? curl_off_t(left) : 0, [&](int64_t at) { report(done + kept + at); },
                entry.size);
            // A part the hub can't go on from is no use: the file is fetched from nothing.
            if (left > 0 && status == 416) {
              emptied();
              status = request(
                  url, into, answer, 0, [&](int64_t at) { report(done + kept + at); }, entry.size);
            }
          }
        } catch (...) {
          std::fclose(into);
          throw;
        }
        const bool written = std::fflush(into) == 0;
        if ((status != 200 && status != 206) || !written) {
          std::fclose(into);
          if (auto refused = refusal(status, repo)) throw Refused("The download stopped. " + *refused);
          throw KorvessanError("download_failed", fmt::format("The download stopped. The hub answered {} for {} of {}.",
                                                              status, file, repo));
        }
        // More than the hub announced is refused as other bytes are.
        bool whole = false;
        try {
          whole = !overran && arrivedWhole(fd, tag, entry.size, stop);
        } catch (...) {
          std::fclose(into);
          throw;
        }
        if (whole) break;
        if (attempt == 0) {
          try {
            emptied();
          } catch (...) {
            std::fclose(into);
            throw;
          }
          continue;
        }
        std::fclose(into);
        fs::remove(part, ec);
        throw KorvessanError("download_failed",
                             fmt::format("The download stopped. {} of {} arrived twice unlike the hub's copy, so none "
                                         "of it was kept.",
                                         file, repo));
      }
      // Only the file that was checked takes the blob's name.
      struct stat held {
      }, named{};
      const bool same = ::fstat(fd, &held) == 0 && ::lstat(part.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
                        held.st_dev == named.st_dev;
      if (!same || ::rename(part.c_str(), blob.c_str()) != 0) {
        std::fclose(into);
        throw KorvessanError("download_failed", "The download stopped. The model cache can't be written.");
      }
      std::fclose(into);
      done += entry.size;
      report(done + kept);
    }
    linkInSnapshot(folder, commit, file, tag);
  }
  fs::create_directories(folder / "refs", ec);
  {
    const fs::path ref = folder / "refs" / ("main." + newID("part"));
    std::ofstream(ref) << commit;
    fs::rename(ref, folder / "refs" / "main", ec);
  }
  if (auto whole = snapshot(repo, files)) {
    removeFreeParts(folder);
    return *whole;
  }
  throw KorvessanError("download_failed", "The download stopped. The model's files didn't all arrive.");
}

}  // namespace korvessan::HubCache
