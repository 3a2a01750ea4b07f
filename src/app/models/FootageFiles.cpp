#include "app/models/FootageFiles.hpp"

#include "core/Ids.hpp"
#include "core/text/Unicode.hpp"

#include <QMimeData>
#include <QUrl>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace korvessan::FootageFiles {

namespace fs = std::filesystem;

const std::set<std::string, std::less<>>& video() {
  static const std::set<std::string, std::less<>> kinds{"mov", "mp4", "m4v", "mxf", "braw", "r3d"};
  return kinds;
}

const std::set<std::string, std::less<>>& sound() {
  static const std::set<std::string, std::less<>> kinds{"wav", "aif", "aiff", "m4a", "mp3"};
  return kinds;
}

const std::set<std::string, std::less<>>& still() {
  static const std::set<std::string, std::less<>> kinds{"jpg", "jpeg", "png"};
  return kinds;
}

const std::set<std::string, std::less<>>& script() {
  static const std::set<std::string, std::less<>> kinds{"pdf", "fdx", "fountain", "md", "markdown", "txt"};
  return kinds;
}

namespace {

// The text after the last dot of the name, as it stands; "" for none.
std::string rawExtension(const fs::path& file) {
  std::string name = file.filename().string();
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool isFootage(const fs::path& file) {
  std::string ext = extensionOf(file);
  return video().contains(ext) || sound().contains(ext);
}

bool isHidden(const fs::path& entry) {
  std::string name = entry.filename().string();
  return !name.empty() && name.front() == '.';
}

// Every item under a dropped folder, hidden names skipped, film folders and
// links to folders not entered; nothing when it cannot be read.
std::vector<fs::path> walk(const fs::path& root) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  if (ec) return found;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path& entry = it->path();
    if (isHidden(entry)) {
      it.disable_recursion_pending();
      continue;
    }
    // The iterator itself never follows a link into a folder.
    if (isFilm(entry)) it.disable_recursion_pending();
    found.push_back(entry);
  }
  return found;
}

}  // namespace

std::string extensionOf(const fs::path& file) {
  std::string ext = rawExtension(file);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return ext;
}

bool isFilm(const fs::path& file) {
  std::string name = file.filename().string();
  size_t dot = name.rfind('.');
  return dot != std::string::npos && name.substr(dot + 1) == "korvessan";
}

Expanded expand(const std::vector<fs::path>& urls) {
  std::vector<fs::path> found;
  std::vector<FootageFolders::Found> pairs;
  std::set<std::string> insideFolders;
  for (const fs::path& url : urls) {
    std::error_code ec;
    if (fs::is_directory(url, ec) && !isFilm(url)) {
      for (fs::path& file : walk(url)) {
        insideFolders.insert(file.string());
        pairs.push_back({file, url});
        found.push_back(std::move(file));
      }
    } else {
      found.push_back(url);
    }
  }

  Expanded out;
  for (const fs::path& file : found)
    if (isFootage(file)) out.footage.push_back(file);
  // By name as Unicode scalars, after composing: case-sensitive and not by locale.
  std::vector<std::pair<std::string, fs::path>> keyed;
  keyed.reserve(out.footage.size());
  for (fs::path& file : out.footage) keyed.emplace_back(text::nfc(file.filename().string()), std::move(file));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out.footage.clear();
  for (auto& [name, file] : keyed) out.footage.push_back(std::move(file));

  for (const fs::path& file : found)
    if (script().contains(extensionOf(file)) && !insideFolders.contains(file.string())) out.scripts.push_back(file);

  std::set<std::string> footagePaths;
  for (const fs::path& file : out.footage) footagePaths.insert(file.string());
  std::vector<FootageFolders::Found> placed;
  for (const auto& pair : pairs)
    if (footagePaths.contains(pair.file.string())) placed.push_back(pair);
  if (!placed.empty()) out.places = FootageFolders::places(placed);
  return out;
}

std::vector<std::filesystem::path> urls(const QMimeData& data) {
  std::vector<std::filesystem::path> out;
  for (const QUrl& url : data.urls())
    if (url.isLocalFile()) out.emplace_back(url.toLocalFile().toStdString());
  return out;
}

FootageDrop route(const std::vector<fs::path>& urls) {
  Expanded expanded = expand(urls);
  FootageDrop drop;
  for (const fs::path& url : urls)
    if (isFilm(url)) {
      drop.film = url;
      break;
    }
  drop.footage = std::move(expanded.footage);
  for (const fs::path& url : urls)
    if (still().contains(extensionOf(url))) drop.footage.push_back(url);
  drop.scripts = std::move(expanded.scripts);
  drop.places = std::move(expanded.places);
  return drop;
}

namespace {

struct Attributes {
  std::optional<off_t> size;
  std::optional<struct timespec> modified;
};

Attributes attributesOf(const struct stat& st) {
  return {st.st_size, st.st_mtim};
}

bool sameFile(const Attributes& a, const Attributes& b) {
  if (a.size.has_value() != b.size.has_value() || (a.size && *a.size != *b.size)) return false;
  if (a.modified.has_value() != b.modified.has_value()) return false;
  return !a.modified || (a.modified->tv_sec == b.modified->tv_sec && a.modified->tv_nsec == b.modified->tv_nsec);
}

std::string candidateName(const fs::path& file, int i) {
  std::string name = file.filename().string();
  if (i == 1) return name;
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name + " " + std::to_string(i);
  return name.substr(0, dot) + " " + std::to_string(i) + name.substr(dot);
}

[[noreturn]] void throwErrno(const std::string& what, const fs::path& a, const fs::path& b = {}) {
  throw fs::filesystem_error(what, a, b, std::error_code(errno, std::generic_category()));
}

void removeQuietly(const fs::path& file) {
  std::error_code ignored;
  fs::remove(file, ignored);
}

// Moves without replacing: RENAME_NOREPLACE, or a hard link where the file
// system lacks it. Answers false when the name is taken.
bool moveNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) throwErrno("Couldn’t move the copy into place", from, to);
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    throwErrno("Couldn’t move the copy into place", from, to);
  }
  ::unlink(from.c_str());
  return true;
}

}  // namespace

fs::path copy(const fs::path& file, const fs::path& folder, const fs::path& via, bool* wrote) {
  if (wrote) *wrote = false;
  fs::create_directories(folder);
  struct stat source {};
  if (::stat(file.c_str(), &source) != 0) throwErrno("Couldn’t read the file", file);
  Attributes wanted = attributesOf(source);

  int i = 1;
  fs::path chosen;
  for (;; ++i) {
    chosen = folder / candidateName(file, i);
    struct stat there {};
    if (::lstat(chosen.c_str(), &there) != 0) {
      if (errno == ENOENT) break;
      throwErrno("Couldn’t read the folder", chosen);
    }
    if (S_ISREG(there.st_mode) && sameFile(attributesOf(there), wanted)) return chosen;
  }

  try {
    fs::copy_file(file, via);
    // The copy keeps the source's modification time, so the same file
    // brought in again is known for what it is.
    struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (::utimensat(AT_FDCWD, via.c_str(), times, 0) != 0) throwErrno("Couldn’t keep the file’s date", via);
  } catch (...) {
    removeQuietly(via);
    throw;
  }
  try {
    while (!moveNoReplace(via, chosen)) chosen = folder / candidateName(file, ++i);
  } catch (...) {
    removeQuietly(via);
    throw;
  }
  if (wrote) *wrote = true;
  return chosen;
}

fs::path stagingFile(const fs::path& folder) {
  return folder / ("." + newUpperUUID() + ".copying");
}

namespace {

// Mount points write a space, a tab, a line break and a backslash as octal.
std::string unescapeMount(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(static_cast<unsigned char>(field[i + 1])) &&
        std::isdigit(static_cast<unsigned char>(field[i + 2])) &&
        std::isdigit(static_cast<unsigned char>(field[i + 3]))) {
      out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::string firstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// A partition's own folder has no "removable"; its disk's, one up, has.
bool removable(const fs::path& device) {
  for (const fs::path& folder : {device, device.parent_path()}) {
    std::error_code ec;
    if (fs::exists(folder / "removable", ec)) return firstLine(folder / "removable") == "1";
  }
  return false;
}

}  // namespace

std::vector<fs::path> cards(const std::string& mountinfo, const fs::path& sys) {
  std::vector<fs::path> found;
  std::istringstream lines(mountinfo);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint;
    if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
    const fs::path point = unescapeMount(mountPoint);
    if (point == "/" || device.find(':') == std::string::npos) continue;
    std::error_code ec;
    const fs::path block = fs::canonical(sys / "dev/block" / device, ec);
    if (ec) continue;  // not a block device: a memory or network file system
    const bool usb = block.string().find("/usb") != std::string::npos;
    if (removable(block) || usb) found.push_back(point);
  }
  return found;
}

std::vector<fs::path> cards() {
  std::ifstream in("/proc/self/mountinfo");
  std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return cards(table, "/sys");
}

}  // namespace korvessan::FootageFiles
