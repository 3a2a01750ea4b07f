#include "media/index/VisionHelper.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/DeveloperTools.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/Resources.hpp"
#include "media/footage/HubCache.hpp"
#include "media/made/MadeProcessing.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace korvessan::VisionHelper {

namespace fs = std::filesystem;

namespace {

struct Found {
  std::optional<fs::path> url;
};

std::mutex& lock() {
  static std::mutex m;
  return m;
}

std::optional<Found>& found() {
  static std::optional<Found> f;
  return f;
}

// The whole of a plain file (through its link, as the snapshot's files
// are), or none: a pipe or a device in its place would hold the reader, and
// with it the look at this computer and the application's end, for good.
std::optional<std::string> plainFileText(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat kind {};
  std::optional<std::string> text;
  if (::fstat(fd, &kind) == 0 && S_ISREG(kind.st_mode)) {
    text.emplace();
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        text.reset();
        break;
      }
      text->append(buffer, size_t(n));
    }
  }
  ::close(fd);
  return text;
}

bool isExecutableFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

bool present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// The names in a folder, in listing order; none when it can't be listed.
std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    out.push_back(it->path().filename().string());
  return out;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::optional<int64_t> decimal(std::string_view digits) {
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "-(\d+)-of-(\d+)\.safetensors$": the part number and the total.
std::optional<std::pair<int64_t, int64_t>> shard(std::string_view name) {
  constexpr std::string_view suffix = ".safetensors";
  if (!endsWith(name, suffix)) return std::nullopt;
  std::string_view stem = name.substr(0, name.size() - suffix.size());
  size_t of = stem.rfind("-of-");
  if (of == std::string_view::npos) return std::nullopt;
  std::string_view total = stem.substr(of + 4);
  if (!allDigits(total)) return std::nullopt;
  size_t first = of;
  while (first > 0 && stem[first - 1] >= '0' && stem[first - 1] <= '9') --first;
  if (first == of || first == 0 || stem[first - 1] != '-') return std::nullopt;
  auto part = decimal(stem.substr(first, of - first));
  auto count = decimal(total);
  if (!part || !count) return std::nullopt;
  return std::pair(*part, *count);
}

// The install test: the interpreter imports mlx_vlm in isolated mode.
bool canImport(const fs::path& interpreter) {
  ChildLaunch how;
  how.program = interpreter.string();
  how.arguments = {"-I", "-c", "import mlx_vlm"};
  how.environment = interpreterEnvironment();
  how.exactEnvironment = true;
  how.output = ChildStream::null;
  how.errors = ChildStream::null;
  try {
    ChildTermination end = ChildProcesses::run(how).termination;
    return end.reason == ChildTermination::Reason::exit && end.status == 0;
  } catch (const KorvessanError&) {
    return false;
  }
}

// The nearest folder on the way up from the cache root that exists.
fs::path nearestExisting(fs::path path) {
  while (!present(path) && path != "/" && path.has_relative_path()) path = path.parent_path();
  if (path.empty()) return "/";
  return path;
}

// A mount point as /proc/self/mountinfo writes it: blanks and the like as octal escapes.
std::string unescaped(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      std::string_view code = field.substr(i + 1, 3);
      if (std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += char((code[0] - '0') * 64 + (code[1] - '0') * 8 + (code[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::optional<std::string> mountPoint(const fs::path& path) {
  std::error_code ec;
  fs::path real = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  std::ifstream info("/proc/self/mountinfo");
  if (!info) return std::nullopt;
  std::string best;
  for (std::string line; std::getline(info, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    if (!(fields >> id >> parent >> device >> root >> point)) continue;
    std::string mount = unescaped(point);
    fs::path relative = real.lexically_relative(mount);
    bool inside = mount == "/" || (!relative.empty() && *relative.begin() != "..");
    if (inside && mount.size() > best.size()) best = mount;
  }
  if (best.empty()) return std::nullopt;
  return best;
}

std::string trimmed(std::string_view text, std::string_view blanks) {
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

KorvessanError cancelled() {
  return KorvessanError("cancelled", "Looking at the footage was cancelled.");
}

// The word that names a tier in a message: "Standard" of "Standard · 5.8 GB".
std::string tierWord(const std::string& label) {
  size_t start = 0;
  while (start <= label.size()) {
    size_t end = label.find("·", start);
    if (end == std::string::npos) end = label.size();
    std::string piece = trimmed(std::string_view(label).substr(start, end - start), " \t");
    if (!piece.empty()) return piece;
    start = end + std::string_view("·").size();
  }
  return "This version";
}

// A part our own client goes on from: the content's tag (40 or 64 hex
// digits) and ".incomplete".
bool resumable(const std::string& name) {
  const std::string tag = name.substr(0, name.size() - std::string_view(".incomplete").size());
  return (tag.size() == 40 || tag.size() == 64) && tag.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// huggingface_hub writes each file under a name of its own run and never
// takes up one that a stopped run left: such a file only holds room, keeps
// the model from counting as downloaded, and would be counted as done by
// the next download's progress. One whose file lock a running download
// holds is left to it, and so are the parts our own client resumes.
void removeLeftovers(const std::string& repo) {
  const fs::path folder = HubCache::repository(repo);
  const fs::path blobs = folder / "blobs";
  const fs::path locks = HubCache::root() / ".locks" / folder.filename();
  for (const std::string& name : names(blobs)) {
    if (!endsWith(name, ".incomplete") || resumable(name)) continue;
    const std::string tag = name.substr(0, name.find('.'));
    int fd = ::open((locks / (tag + ".lock")).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    bool inUse = false;
    if (fd >= 0) {
      inUse = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      ::close(fd);
    }
    if (inUse) continue;
    std::error_code ec;
    fs::remove(blobs / name, ec);
  }
}

}  // namespace

std::map<std::string, std::string> interpreterEnvironment(const std::map<std::string, std::string>& extra) {
  // The hub's settings and certificates, the cache's places and the proxies
  // the hub is reached through; nothing else of ours (no keys) reaches the
  // interpreter.
  std::vector<std::string> names = HubCache::childVariables();
  names.insert(names.end(), {"HOME", "XDG_CACHE_HOME", "http_proxy", "https_proxy", "no_proxy", "HTTP_PROXY",
                             "HTTPS_PROXY", "NO_PROXY"});
  auto env = ChildProcesses::allowedEnvironment(names);
  for (const auto& [k, v] : extra) env[k] = v;
  return env;
}

std::optional<fs::path> python() {
  {
    std::lock_guard guard(lock());
    if (found()) return found()->url;
  }
  std::optional<fs::path> result;
  // uv keeps a tool's environment in UV_TOOL_DIR, else the data home's uv/tools.
  fs::path tools = KorvessanPaths::dataHome() / "uv" / "tools";
  if (const char* dir = std::getenv("UV_TOOL_DIR"); dir && dir[0] == '/') tools = dir;
  // An environment that has the package but can't load it (mlx without
  // its CPU build) counts as none: the install test decides.
  // Where the install line puts it, which names the home folder whatever XDG_DATA_HOME says.
  const fs::path own = KorvessanPaths::home() / ".local/share/mlx-vlm/bin/python3";
  if (fs::path uv = tools / "mlx-vlm" / "bin" / "python"; isExecutableFile(uv) && canImport(uv)) {
    result = uv;
  } else if (isExecutableFile(own) && canImport(own)) {
    result = own;
  } else {
    std::vector<std::string> folders{(KorvessanPaths::home() / ".local/bin").string(), "/usr/local/bin"};
    if (const char* path = std::getenv("PATH")) {
      std::stringstream pieces(path);
      // Only absolute entries: "." or a relative one would run a program
      // from whatever folder we happen to be in.
      for (std::string piece; std::getline(pieces, piece, ':');)
        if (!piece.empty() && piece.front() == '/') folders.push_back(piece);
    }
    folders.push_back("/usr/bin");
    std::set<std::string> tried;
    for (const std::string& folder : folders) {
      if (!tried.insert(folder).second) continue;
      fs::path candidate = fs::path(folder) / "python3";
      if (DeveloperTools::isPlaceholder(candidate.string())) continue;
      if (isExecutableFile(candidate) && canImport(candidate)) {
        result = candidate;
        break;
      }
    }
  }
  std::lock_guard guard(lock());
  found() = Found{result};
  return result;
}

void forget() {
  std::lock_guard guard(lock());
  found().reset();
}

std::optional<fs::path> script() {
  if (const char* given = std::getenv("KORVESSAN_VISION_HELPER"); given && *given) {
    std::error_code ec;
    if (fs::is_regular_file(given, ec)) return fs::path(given);
  }
  for (const fs::path& folder : Resources::folders())
    for (const char* name : {"Vision/describe.py", "describe.py"}) {
      std::error_code ec;
      if (fs::is_regular_file(folder / name, ec)) return folder / name;
    }
  return std::nullopt;
}

Status status(const SharedSettings::LookDetail& tier) {
  if (!python()) return Status::noPython;
  if (SharedSettings::physicalMemory() < tier.minimumMemory) return Status::needsMemory;
  return isDownloaded(tier.repo) ? Status::downloaded : Status::notDownloaded;
}

fs::path hubCache() {
  return HubCache::root();
}

bool shardsComplete(const std::vector<std::string>& files) {
  if (std::find(files.begin(), files.end(), "model.safetensors") != files.end()) return true;
  std::map<int64_t, std::vector<int64_t>> parts;
  for (const std::string& name : files)
    if (auto s = shard(name)) parts[s->second].push_back(s->first);
  for (auto& [total, numbers] : parts) {
    if (total < 1 || int64_t(numbers.size()) != total) continue;
    std::sort(numbers.begin(), numbers.end());
    bool whole = true;
    for (int64_t i = 0; i < total; ++i) whole = whole && numbers[size_t(i)] == i + 1;
    if (whole) return true;
  }
  return false;
}

bool isDownloaded(const std::string& repo) {
  fs::path folder = HubCache::repository(repo);
  for (const std::string& blob : names(folder / "blobs"))
    if (endsWith(blob, ".incomplete")) return false;
  for (const std::string& name : names(folder / "snapshots")) {
    fs::path snapshot = folder / "snapshots" / name;
    if (!present(snapshot / "config.json")) continue;
    std::vector<std::string> weights;
    for (const std::string& file : names(snapshot))
      if (endsWith(file, ".safetensors") && present(snapshot / file)) weights.push_back(file);
    if (auto bytes = plainFileText(snapshot / "model.safetensors.index.json")) {
      try {
        JSONValue index = json::parse(*bytes);
        const JSONValue& map = json::member(index, "weight_map");
        if (index.is_object() && map.is_object()) {
          bool strings = true, all = true;
          for (const auto& [tensor, file] : map.items()) {
            if (!file.is_string()) {
              strings = false;
              break;
            }
            all = all && present(snapshot / file.get<std::string>());
          }
          if (strings && all) return true;
        }
      } catch (const std::exception&) {
        // A malformed index leaves it to the shard names.
      }
    }
    if (shardsComplete(weights)) return true;
  }
  return false;
}

int64_t downloadedBytes(const std::string& repo) {
  fs::path blobs = HubCache::repository(repo) / "blobs";
  int64_t total = 0;
  for (const std::string& name : names(blobs)) {
    std::error_code ec;
    fs::path real = fs::canonical(blobs / name, ec);
    if (ec) continue;
    uintmax_t size = fs::file_size(real, ec);
    if (!ec) total += int64_t(size);
  }
  return total;
}

int64_t cacheBytes() {
  fs::path root = HubCache::root();
  std::vector<fs::path> folders{root / "blobs"};
  for (const std::string& name : names(root))
    if (name.rfind("models--", 0) == 0) folders.push_back(root / name / "blobs");
  int64_t total = 0;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      std::error_code e;
      if (it->is_symlink(e) || it->is_directory(e)) continue;
      uintmax_t size = it->file_size(e);
      if (!e) total += int64_t(size);
    }
  }
  return total;
}

int64_t freeBytes() {
  struct statvfs info {};
  if (::statvfs(nearestExisting(HubCache::root()).c_str(), &info) != 0) return 0;
  return int64_t(info.f_bavail) * int64_t(info.f_frsize);
}

std::string volumeName() {
  return volumeName(HubCache::root());
}

std::string volumeName(const fs::path& path) {
  std::optional<std::string> point = mountPoint(nearestExisting(path));
  if (!point || *point == "/") return "this computer";
  return *point;
}

bool hasRoom(int64_t tierBytes, int64_t present, int64_t free) {
  return free >= tierBytes - present + margin;
}

bool hasRoom(const SharedSettings::LookDetail& tier) {
  return hasRoom(tier.bytes, downloadedBytes(tier.repo), freeBytes());
}

void download(const SharedSettings::LookDetail& tier, const std::function<void(double)>& progress,
              std::stop_token stop) {
  std::optional<fs::path> interpreter = python();
  if (!interpreter) throw KorvessanError("mlx_vlm_missing", std::string(notInstalled));
  if (!hasRoom(tier))
    throw KorvessanError("disk_full", "Only " + MadeProcessing::formatFileSize(freeBytes()) + " free on " +
                                          volumeName() + ". " + tierWord(tier.label) + " needs " +
                                          MadeProcessing::formatFileSize(tier.bytes) + ".");
  if (stop.stop_requested()) throw cancelled();

  // Parts the hub's own program left never go on: they go, so what this
  // download fetches is counted once. Parts of ours are taken up again.
  removeLeftovers(tier.repo);
  const int64_t startBytes = downloadedBytes(tier.repo);
  const int64_t startCache = cacheBytes();
  const double total = double(tier.bytes < 1 ? 1 : tier.bytes);

  // What is here already is told before anything is fetched, however late
  // the reporter's thread starts; then twice a second from the cache's
  // growth, never past 0.99.
  if (progress) progress(std::min(0.99, double(startBytes) / total));
  std::mutex m;
  std::condition_variable wake;
  bool done = false;
  std::thread reporter([&] {
    std::unique_lock guard(m);
    while (!wake.wait_for(guard, std::chrono::milliseconds(500), [&] { return done; })) {
      guard.unlock();
      int64_t growth = cacheBytes() - startCache;
      int64_t bytes = startBytes + (growth < 0 ? 0 : growth);
      if (progress) progress(std::min(0.99, double(bytes) / total));
      guard.lock();
    }
  });
  auto endReports = [&] {
    {
      std::lock_guard guard(m);
      done = true;
    }
    wake.notify_all();
    if (reporter.joinable()) reporter.join();
  };

  // The hub's files fetched by our own client, which goes on from where a
  // stopped download ended (huggingface_hub's program starts every file anew).
  try {
    HubCache::fetch(tier.repo, HubCache::files(tier.repo, stop), stop);
  } catch (const KorvessanError& e) {
    endReports();
    // A cancel that came once every file had arrived leaves the model whole,
    // and it is told as downloaded: the tier's status already says so.
    if (stop.stop_requested() && isDownloaded(tier.repo)) {
      if (progress) progress(1.0);
      return;
    }
    if (e.code() == "cancelled" || stop.stop_requested()) throw cancelled();
    KorvessanLog::warning("Downloading " + tier.repo + " stopped: " + e.message(), "vision");
    throw;
  } catch (...) {
    endReports();
    throw;
  }
  endReports();
  removeLeftovers(tier.repo);
  if (progress) progress(1.0);
}

}  // namespace korvessan::VisionHelper
