/*
 * Fetches a web video into a folder by running yt-dlp as a child process. The download checks the
 * link's scheme, gets the tool ready, makes the folder, builds the arguments and blocks until the
 * child ends. Success means status 0 and a "video.mp4" in the folder; otherwise the tail of the
 * child's output goes to the log and its last line into the error thrown. The lookups for yt-dlp
 * and for a JavaScript runtime walk fixed candidate lists in order, and the first executable file
 * wins.
 */
#include "core/KorvessanError.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "media/speech/WhisperTranscriber.hpp"
#include "media/studies/TutorialStudy.hpp"
#include "media/studies/VideoDownloader.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <unicode/unistr.h>

#include <unistd.h>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace korvessan::TutorialStudy {

namespace fs = std::filesystem;

namespace {

// The format selector: the best MP4 picture at most 720 high with the best
// sound, else the best whole format at most 720 high, else any container.
constexpr const char* kFormat = "bv*[height<=720][ext=mp4]+ba/b[height<=720]/bv*[height<=720]+ba";

// yt-dlp reaches the web through these when the user has set them.
const std::vector<std::string> kProxyVariables = {"http_proxy", "https_proxy", "all_proxy", "no_proxy",
                                                  "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"};

// A folder also passes access with X_OK, hence the regular-file test first; with the error code, a
// path that can't be read counts as absent instead of throwing.
bool isExecutableFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The scheme of a link that parses whole, lowercased; none for anything else.
std::optional<std::string> schemeOf(const std::string& link) {
  std::unique_ptr<CURLU, void (*)(CURLU*)> url(curl_url(), curl_url_cleanup);
  // The flag lets schemes libcurl can't fetch parse too, so the caller decides which to refuse. A
  // link with no scheme, such as "example.com/v", fails here, as no default is asked for.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, link.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  char* scheme = nullptr;
  if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme) return std::nullopt;
  std::string text(scheme);
  // libcurl allocated the string, so it is copied first and then released with curl_free.
  curl_free(scheme);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// yt-dlp reads "%" in its output template as the start of a field.
std::string templateText(const std::string& path) {
  // Doubling makes the sign literal: a folder "50% cut" becomes "50%% cut".
  std::string out;
  for (char c : path) {
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

// The last `count` characters (code points) of UTF-8 text.
std::string lastCharacters(std::string_view text, size_t count) {
  size_t from = text.size();
  for (size_t seen = 0; from > 0 && seen < count;) {
    --from;
    // UTF-8 continuation bytes look like 10xxxxxx and aren't counted, so the cut never falls
    // inside a well-formed character. Asking for 1 of "aé" steps over A9, counts C3 and returns
    // "é"; shorter text comes back whole.
    if ((static_cast<unsigned char>(text[from]) & 0xC0) != 0x80) ++seen;
  }
  return std::string(text.substr(from));
}

// The last non-empty line without its "ERROR: " marks and outer dots and spaces, to sit inside a
// sentence: "ERROR: Video unavailable." gives "Video unavailable".
std::string reasonOf(const std::string& output) {
  std::string last;
  std::stringstream lines(output);
  for (std::string line; std::getline(lines, line, '\n');)
    if (!line.empty()) last = line;
  if (last.empty()) return "yt-dlp stopped";
  for (size_t at; (at = last.find("ERROR: ")) != std::string::npos;) last.erase(at, 7);
  size_t start = last.find_first_not_of(". ");
  if (start == std::string::npos) return "";
  size_t end = last.find_last_not_of(". ");
  return last.substr(start, end - start + 1);
}

}  // namespace

std::string withoutUserInfo(const std::string& link) {
  size_t scheme = link.find("://");
  if (scheme == std::string::npos) return link;
  size_t start = scheme + 3;
  size_t end = link.find_first_of("/?#", start);
  if (end == std::string::npos) end = link.size();
  size_t at = link.rfind('@', end == 0 ? 0 : end - 1);
  if (at == std::string::npos || at < start) return link;
  return link.substr(0, start) + link.substr(at + 1);
}

std::optional<fs::path> downloader() {
  std::vector<fs::path> candidates{KorvessanPaths::home() / ".local/bin/yt-dlp", "/usr/local/bin/yt-dlp"};
  std::stringstream pieces(environmentValue("PATH"));
  // Empty and relative PATH entries are skipped, since what they name depends on the working
  // folder.
  for (std::string piece; std::getline(pieces, piece, ':');)
    if (!piece.empty() && piece.front() == '/') candidates.push_back(fs::path(piece) / "yt-dlp");
  for (const fs::path& candidate : candidates)
    if (isExecutableFile(candidate)) return candidate;
  return std::nullopt;
}

std::optional<JavaScriptRuntime> JavaScriptRuntime::find() {
  const fs::path home = KorvessanPaths::home();
  // Order is preference: an executable deno wins over node wherever either is found.
  const std::vector<std::pair<std::string, fs::path>> candidates{
      {"deno", home / ".deno/bin/deno"}, {"deno", "/usr/local/bin/deno"},    {"node", "/usr/local/bin/node"},
      {"node", "/usr/bin/node"},         {"node", home / ".volta/bin/node"},
  };
  for (const auto& [name, url] : candidates)
    if (isExecutableFile(url)) return JavaScriptRuntime{name, url};
  return std::nullopt;
}

Run run(const fs::path& tool, const std::vector<std::string>& arguments, const std::optional<std::string>& path) {
  ChildLaunch how;
  how.program = tool.string();
  how.arguments = arguments;
  how.passEnvironment = kProxyVariables;
  std::string ours = environmentValue("PATH");
  std::vector<std::string> folders;
  if (path) folders.push_back(*path);
  folders.push_back("/usr/local/bin");
  // With no PATH of ours and deno in "/usr/local/bin", the child gets
  // "/usr/local/bin:/usr/local/bin:/usr/bin:/bin"; the repeat is harmless.
  folders.push_back(ours.empty() ? "/usr/bin:/bin" : ours);
  how.environment["PATH"] = fmt::format("{}", fmt::join(folders, ":"));
  // yt-dlp reads a "yt-dlp.conf" in its working folder; "/" holds none that
  // a film or an agent could have written.
  how.workingDirectory = fs::path("/");
  how.output = ChildStream::pipe;
  // Errors join the output in one pipe, so the text read below also holds the messages that
  // reasonOf picks from.
  how.errors = ChildStream::output;
  // Registered like every child, so quitting stops it; nothing else does,
  // not even a caller that gives up waiting.
  ChildProcess child = ChildProcesses::launch(how);
  // Read to the end before waiting: a child that fills the pipe would block and never exit.
  std::string bytes = child.readAll().first;
  ChildTermination end = child.wait();
  Run result;
  // An end other than a plain exit is reported as a shell does it, 128 plus the number, so signal
  // 15 reads as 143.
  result.status = end.reason == ChildTermination::Reason::exit ? end.status : 128 + end.status;
  // Invalid UTF-8 becomes U+FFFD: the text ends up in messages and the log.
  icu::UnicodeString::fromUTF8(bytes).toUTF8String(result.output);
  return result;
}

// Give an absolute folder: the child works in "/", so a relative one would mean a different place
// to yt-dlp than to the check for the finished file.
fs::path download(const std::string& link, const fs::path& folder) {
  auto scheme = schemeOf(link);
  if (!scheme || (*scheme != "http" && *scheme != "https"))
    throw KorvessanError("bad_link", "That isn't a link to a video.");
  // Comes before the folder is made, so a throw here leaves no empty folder behind.
  auto tool = VideoDownloader::shared().ready();
  std::error_code made;
  KorvessanPaths::makeFolder(folder, made);
  if (made)
    throw KorvessanError("write_failed",
                         fmt::format("Can’t make the folder {}: {}.", folder.filename().string(), made.message()));

  std::vector<std::string> arguments{"-q",
                                     "--no-warnings",
                                     "--no-playlist",
                                     "-f",
                                     kFormat,
                                     "--merge-output-format",
                                     "mp4",
                                     "--write-info-json",
                                     "-o",
                                     (fs::path(templateText(folder.string())) / "video.%(ext)s").string()};
  if (auto ffmpeg = WhisperTranscriber::ffmpeg()) {
    arguments.push_back("--ffmpeg-location");
    arguments.push_back(ffmpeg->parent_path().string());
  }
  auto runtime = JavaScriptRuntime::find();
  // yt-dlp looks for deno by default, and run puts its folder first on PATH; node has to be named.
  if (tool.own && runtime && runtime->name == "node") {
    arguments.push_back("--js-runtimes");
    arguments.push_back("node:" + runtime->url.string());
  }
  // The link has passed the scheme check, so it starts with "http" and can't be taken for an
  // option.
  arguments.push_back(link);

  std::optional<std::string> path;
  if (runtime) path = runtime->url.parent_path().string();
  Run result = run(tool.tool, arguments, path);
  const fs::path video = folder / "video.mp4";
  std::error_code ec;
  // Status 0 alone doesn't prove this file exists, because the template takes the extension from
  // the format fetched.
  if (result.status == 0 && fs::is_regular_file(video, ec)) return video;

  KorvessanLog::warning(
      fmt::format("yt-dlp couldn’t get {}: {}", withoutUserInfo(link), lastCharacters(result.output, 600)), "media");
  throw KorvessanError("download_failed",
                       fmt::format("The video didn’t download ({}). Try again later, or download it yourself and "
                                   "drop the file in instead.",
                                   reasonOf(result.output)));
}

}  // namespace korvessan::TutorialStudy
