/*
 * Keeps a private copy of yt-dlp current and hands out the path of a program to run. A copy
 * checked within the last day is returned at once; otherwise callers start or join one shared
 * update, wait for it, and fall back on an older or separately installed program if it fails. An
 * update compares the copy with the published checksum, downloads only on a difference, verifies
 * the new program and renames it into place. The marker file is touched last, so a failed update
 * is tried again on the next call. One mutex guards the running update, another the certificate
 * setting, and a lock file keeps processes apart.
 */
#include "media/studies/VideoDownloader.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/LockedFile.hpp"
#include "core/support/PartialFile.hpp"
#include "media/studies/TutorialStudy.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <unicode/unistr.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#ifndef KORVESSAN_YTDLP_RELEASE_HOST
#define KORVESSAN_YTDLP_RELEASE_HOST "https://github.com/"
#endif

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// Has no leading slash, because release() makes sure the host before it ends in one.
constexpr std::string_view kReleasePath = "yt-dlp/yt-dlp/releases/latest/download/";
// Far above any release's program; a larger answer is refused, not held.
constexpr size_t kBodyLimit = 512u * 1024 * 1024;
constexpr auto kFreshFor = std::chrono::hours(24);

// Guards trusted, which may be set on one thread while an update fetches on another.
std::mutex trustLock;
std::optional<std::string> trusted;

// The execute bit alone isn't enough, as folders carry it too. A path that can't be looked up
// counts as not executable.
bool isExecutableFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// An exception_ptr can only be read by throwing it again, so the message is taken in the handlers.
std::string describe(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "An unknown failure.";
  }
}

size_t collect(char* data, size_t size, size_t count, void* out) {
  auto* body = static_cast<std::string*>(out);
  const size_t n = size * count;
  // Tested before the append, so the body can't grow past the limit. Taking fewer bytes than
  // offered makes libcurl end the transfer with an error, which fetch then reports.
  if (body->size() + n > kBodyLimit) return 0;  // the transfer fails
  body->append(data, n);
  return n;
}

std::string lastComponent(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  while (!path.empty() && path.back() == '/') path.pop_back();
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned.
  // "a/b/?x" gives "b".
  return path.substr(path.rfind('/') + 1);
}

// An empty file gives an empty string, and only a failed open or read gives none. A missing
// program is thus simply not current.
std::optional<std::string> readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

// The error number is passed in because callers close the file first, and close may change errno.
[[noreturn]] void fileFailure(const fs::path& path, int error) {
  throw KorvessanError("write_failed",
                       fmt::format("Can’t write {}: {}.", path.filename().string(), std::strerror(error)));
}

// Written whole and synced before it takes the old copy's place, so a crash
// leaves either copy, never half of one; a link planted in its place is refused.
void install(const std::string& data) {
  // The application and a tool server may bring the program up to date at
  // once: one at a time writes the incoming copy, or one's would be cut short
  // under the other's and installed so.
  const fs::path lockFile = KorvessanPaths::tools() / "yt-dlp.lock";
  // Held until the function returns, so it covers the rename as well as the writing.
  const LockedFile lock(lockFile, 0644, LockedFile::Links::refuse);
  if (!lock.held()) fileFailure(lockFile, lock.error());
  const fs::path incoming = KorvessanPaths::tools() / "yt-dlp.incoming";
  // A copy that fails half way, or whose process ends, leaves nothing; noted
  // only once it is ours, so an ending never sweeps the other writer's.
  PartialFile partial(incoming);
  // O_TRUNC clears what an earlier try may have left, and O_NOFOLLOW makes the open fail if the
  // last part of the path is a symbolic link.
  int fd = ::open(incoming.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0755);
  if (fd < 0) fileFailure(incoming, errno);
  size_t done = 0;
  while (done < data.size()) {
    // One write may take only part of the data, so the loop goes on from where it stopped. An
    // interrupted call is repeated; a return of 0 sets no errno and is reported as EIO.
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int error = n < 0 ? errno : EIO;
      ::close(fd);
      fileFailure(incoming, error);
    }
    done += static_cast<size_t>(n);
  }
  // The mode given to open is narrowed by the umask and ignored for a file that exists, so it is
  // set again here. The sync must come before the rename, or a crash could leave the final name on
  // unfinished content.
  if (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0) {
    int error = errno;
    ::close(fd);
    fileFailure(incoming, error);
  }
  // Closing can still report a failed write, so it is checked before the new copy takes over.
  if (::close(fd) != 0) fileFailure(incoming, errno);
  // Both names are in the same folder, so the rename swaps the copies in one step and a program
  // already running keeps its old file.
  if (::rename(incoming.c_str(), VideoDownloader::tool().c_str()) != 0) fileFailure(VideoDownloader::tool(), errno);
  // Only now is the incoming name given up. Any throw before this point leaves partial to clean
  // up.
  partial.keep();
}

}  // namespace

// One instance for the whole process, so its callers share the same running update.
VideoDownloader& VideoDownloader::shared() {
  static VideoDownloader instance;
  return instance;
}

std::string VideoDownloader::release() {
  std::string host = KORVESSAN_YTDLP_RELEASE_HOST;
  // Only a test run may point the update elsewhere.
  if (KorvessanPaths::isTesting())
    if (const char* override = std::getenv("KORVESSAN_YTDLP_RELEASE"); override && *override) host = override;
  if (host.empty() || host.back() != '/') host += '/';
  return host + std::string(kReleasePath);
}

// The name serves twice, as the file to download and as the entry to find in the checksum list, so
// both must agree on it.
std::string VideoDownloader::programName() {
#if defined(__aarch64__)
  return "yt-dlp_linux_aarch64";
#else
  return "yt-dlp_linux";
#endif
}

fs::path VideoDownloader::tool() {
  return KorvessanPaths::tools() / "yt-dlp";
}

// The time of the last check is the marker's modification time; its content isn't read. Without a
// marker there is no time, and ready() goes on to update.
std::optional<std::chrono::system_clock::time_point> VideoDownloader::lastChecked() {
  struct stat info {};
  if (::stat((KorvessanPaths::tools() / "yt-dlp.checked").c_str(), &info) != 0) return std::nullopt;
  auto since = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

// Applies to fetches that begin afterwards. With none, libcurl's own default certificates are
// used.
void VideoDownloader::setTrustedCertificates(std::optional<std::string> file) {
  std::lock_guard guard(trustLock);
  trusted = std::move(file);
}

std::string VideoDownloader::fetch(const std::string& url) {
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl)
    throw KorvessanError("downloader_unreachable", "Couldn’t reach yt-dlp’s release: no connection could be made.");
  CURL* c = curl.get();
  std::string body;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // The program we are about to run comes this way: HTTPS, redirects included.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  {
    // The lock is needed only while the option is set, because libcurl keeps its own copy of the
    // string.
    std::lock_guard guard(trustLock);
    if (trusted) curl_easy_setopt(c, CURLOPT_CAINFO, trusted->c_str());
  }
  // Stops libcurl from using signals for timeouts, which don't mix with threads; updates run on a
  // thread of their own.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // 60 s without a byte, as an idle limit: a slow line still gets the program.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 60L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Korvessan");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // A refused certificate or a redirect away from HTTPS ends here too.
  if (rc != CURLE_OK)
    throw KorvessanError("downloader_unreachable",
                         fmt::format("Couldn’t reach yt-dlp’s release: {}.", curl_easy_strerror(rc)));
  // An HTTP error page is a completed transfer to libcurl, so the status needs its own check.
  // After redirects it is that of the last answer.
  if (status != 200)
    throw KorvessanError("downloader_unavailable",
                         fmt::format("GitHub answered {} for {}.", status, lastComponent(url)));
  return body;
}

std::optional<std::string> VideoDownloader::checksum(std::string_view name, std::string_view text) {
  // Lines end at LF, CR, VT, FF, NEL (U+0085), LS and PS (U+2028, U+2029).
  std::vector<std::string_view> lines;
  size_t start = 0;
  // Runs one step past the last byte, so the end of the text closes a line too and a last line
  // without a line end isn't lost.
  for (size_t i = 0; i <= text.size();) {
    size_t width = 0;
    if (i == text.size()) {
      width = 1;
    } else {
      unsigned char b = static_cast<unsigned char>(text[i]);
      if (b == '\n' || b == '\r' || b == '\v' || b == '\f')
        width = 1;
      else if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85)
        width = 2;
      else if (b == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
        width = 3;
    }
    if (width == 0) {
      ++i;
      continue;
    }
    // Empty lines are dropped, among them the one that seems to lie between CR and LF.
    if (i > start) lines.push_back(text.substr(start, i - start));
    i += width;
    start = i;
  }
  for (std::string_view line : lines) {
    std::vector<std::string_view> pieces;
    size_t at = 0;
    while (at < line.size()) {
      size_t end = line.find(' ', at);
      if (end == std::string_view::npos) end = line.size();
      // Runs of spaces make no empty pieces, so one or two spaces between digest and name read the
      // same.
      if (end > at) pieces.push_back(line.substr(at, end - at));
      at = end + 1;
    }
    // A SHA-256 digest is 64 hexadecimal digits; lines of any other shape are passed over.
    if (pieces.size() != 2 || pieces[0].size() != 64) continue;
    // Checksum lists may put an asterisk before the name to mark binary mode, and it isn't part of
    // the name.
    std::string_view file = pieces[1];
    while (!file.empty() && file.front() == '*') file.remove_prefix(1);
    while (!file.empty() && file.back() == '*') file.remove_suffix(1);
    if (file != name) continue;
    std::string digest(pieces[0]);
    // sha256() writes lower case, and the two are compared as plain text.
    for (char& ch : digest) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return digest;
  }
  return std::nullopt;
}

void VideoDownloader::touch() {
  const fs::path marker = KorvessanPaths::tools() / "yt-dlp.checked";
  // A null time means now. If the marker can't be updated, most simply because it doesn't exist
  // yet, it is opened and created if need be, and a new file carries the current time. Failure
  // isn't reported: it only means that the next call checks again.
  if (::utimensat(AT_FDCWD, marker.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0) return;
  int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

std::string VideoDownloader::sha256(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &size) != 1)
    throw KorvessanError("downloader_unverified", "The download’s checksum couldn’t be worked out.");
  std::string text;
  text.reserve(size * 2);
  // Two digits a byte, with leading zeros kept, so the 32 bytes make 64 characters.
  for (unsigned int i = 0; i < size; ++i) text += fmt::format("{:02x}", digest[i]);
  return text;
}

void VideoDownloader::bringUpToDate() {
  std::error_code made;
  fs::create_directories(KorvessanPaths::tools(), made);
  if (made) fileFailure(KorvessanPaths::tools(), made.value());
  const std::string name = programName();
  // Two tries at most. The checksums are fetched again for the second, because a new release may
  // appear between the two downloads and leave a digest and a program that don't belong together.
  for (int attempt = 0;; ++attempt) {
    std::string sums;
    // Passing through ICU replaces ill-formed UTF-8, so the line splitter gets well-formed text.
    icu::UnicodeString::fromUTF8(fetch(release() + "SHA2-256SUMS")).toUTF8String(sums);
    auto expected = checksum(name, sums);
    if (!expected)
      throw KorvessanError("downloader_unverified", fmt::format("yt-dlp’s release has no checksum for {}.", name));
    // A matching copy saves the large download; only the marker is renewed. A missing or
    // unreadable copy goes on to the download.
    if (auto current = readWhole(tool()); current && sha256(*current) == *expected) {
      touch();
      return;
    }
    std::string program = fetch(release() + name);
    if (sha256(program) != *expected) {
      if (attempt >= 1)
        throw KorvessanError("downloader_unverified", "The download didn’t match the checksum yt-dlp published.");
      continue;
    }
    install(program);
    KorvessanLog::info(
        fmt::format("Got yt-dlp from its newest release ({} MB, checksum matched)", program.size() / 1'000'000),
        "media");
    touch();
    return;
  }
}

VideoDownloader::Ready VideoDownloader::ready() {
  const fs::path own = tool();
  std::unique_lock lock(mutex_);
  // Noted before the update, as it decides both whether a fresh marker is enough and whether an
  // old copy can stand in after a failure.
  const bool had = isExecutableFile(own);
  // A marker dated in the future counts as fresh.
  if (auto checked = lastChecked(); had && checked && std::chrono::system_clock::now() - *checked < kFreshFor)
    return {own, true};
  if (!updating_) {
    // Runs on its own thread. An exception there is kept in the shared future and thrown again at
    // each caller that waits.
    updating_ = std::async(std::launch::async, [] { bringUpToDate(); }).share();
    ++update_;
  }
  std::shared_future<void> update = *updating_;
  // Remembers which update this caller joined, for the check after the wait.
  const uint64_t mine = update_;
  // Released before waiting, so other callers can come in and join the same update.
  lock.unlock();

  std::exception_ptr failure;
  try {
    update.get();
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  // Several callers may wake from one update. If A clears update 1 and C starts update 2, B still
  // holds number 1 and must leave the new one alone.
  if (updating_ && update_ == mine) updating_.reset();
  lock.unlock();
  if (!failure) return {own, true};

  const std::string description = describe(failure);
  KorvessanLog::warning("Couldn’t bring yt-dlp up to date: " + description, "media");
  // An older copy still serves when the update fails, for instance without a connection.
  if (had) return {own, true};
  // The false tells the caller that this program is not the copy kept here.
  if (auto installed = TutorialStudy::downloader()) return {*installed, false};
  throw KorvessanError("downloader_unavailable",
                       "Korvessan couldn’t get yt-dlp, the downloader it uses for video links: " + description +
                           " Check the internet connection and try again, or drop the video file in instead.");
}

}  // namespace korvessan
