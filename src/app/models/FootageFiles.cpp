#include "app/models/FootageFiles.hpp"

#include "core/Ids.hpp"
#include "core/text/Unicode.hpp"

#include <QMimeData>
#include <QUrl>

#include <dirent.h>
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
#include <unordered_map>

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

enum class NameKind { other, footage, script };

// By the name's extension alone, lowered without a copy of the name.
NameKind kindOfName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return NameKind::other;
  const std::string_view raw = name.substr(dot + 1);
  char lowered[16];
  if (raw.empty() || raw.size() > sizeof lowered) return NameKind::other;
  for (size_t i = 0; i < raw.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    lowered[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  const std::string_view ext(lowered, raw.size());
  if (video().contains(ext) || sound().contains(ext)) return NameKind::footage;
  if (script().contains(ext)) return NameKind::script;
  return NameKind::other;
}

bool isFilmName(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && name.substr(dot + 1) == "korvessan";
}

// Names are sorted as Unicode scalars after composing; plain ASCII is
// already composed, and most clip names are.
std::string sortKey(std::string_view name) {
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? std::string(name) : text::nfc(name);
}

std::string joined(const std::string& folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + 1 + name.size());
  out = folder;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

// The footage and script-named files under a dropped folder, depth first in
// the folder's own order: hidden names skipped, film folders and links to
// folders not entered, a folder that can't be read left out. The entry's
// own type says what it is; only links and file systems that give no type
// cost a stat. A folder is never footage, whatever its name. Each folder
// read gets its own number, handed to `visit` with each of its files.
template <class Visit>
void walk(int parent, const char* name, const std::string& path, Visit& visit, int& folders, int depth) {
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const int folder = folders++;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string_view entryName(entry->d_name);
    if (entryName.empty() || entryName.front() == '.') continue;
    unsigned char type = entry->d_type;
    bool link = false;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
    }
    if (type == DT_LNK) {
      // Followed only to keep out a link to a folder; a link that leads
      // nowhere stays a file of its name, as it was dropped.
      struct stat st {};
      if (::fstatat(fd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) continue;
      type = DT_REG;
      link = true;
    }
    if (type == DT_DIR) {
      if (!isFilmName(entryName) && depth < 256)
        walk(fd, entry->d_name, joined(path, entryName), visit, folders, depth + 1);
      continue;
    }
    if (type != DT_REG) continue;
    const NameKind kind = kindOfName(entryName);
    if (kind != NameKind::other) visit(joined(path, entryName), entryName, kind, link ? -1 : folder);
  }
  ::closedir(dir);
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

// A footage file found in a dropped folder: its path, the folder read it
// came from (-1 for a file that is itself a link) and the dropped folder.
struct Walked {
  std::string file;
  int folder = -1;
  const fs::path* root = nullptr;
};

// Where footage found in folders lies in the shoot. Scene and setup follow
// from a file's folder alone unless the file is itself a link, so one file
// of each folder is placed and its scene and setup given to the rest of the
// folder; the take is each file's own, from its name and its rank there.
std::map<std::string, FootagePlace> placesOf(const std::vector<Walked>& walked) {
  std::vector<FootageFolders::Found> asked;
  std::vector<size_t> askedFor(walked.size());
  std::unordered_map<int, size_t> folderAsked;
  for (size_t i = 0; i < walked.size(); ++i) {
    const Walked& w = walked[i];
    if (w.folder >= 0) {
      auto [at, fresh] = folderAsked.try_emplace(w.folder, asked.size());
      if (fresh) asked.push_back({fs::path(w.file), *w.root});
      askedFor[i] = at->second;
    } else {
      askedFor[i] = asked.size();
      asked.push_back({fs::path(w.file), *w.root});
    }
  }
  const std::map<std::string, FootagePlace> placed = FootageFolders::places(asked);
  std::map<std::string, FootagePlace> out;
  if (placed.empty()) return out;
  std::vector<const FootagePlace*> placeOf(asked.size(), nullptr);
  for (size_t j = 0; j < asked.size(); ++j)
    if (auto found = placed.find(asked[j].file.string()); found != placed.end()) placeOf[j] = &found->second;
  for (size_t i = 0; i < walked.size(); ++i)
    if (const FootagePlace* place = placeOf[askedFor[i]]) out.insert_or_assign(walked[i].file, *place);
  FootageFolders::numberTakes(out);
  return out;
}

Expanded expand(const std::vector<fs::path>& urls) {
  // Footage by its sort key, in the order found: the dropped items in
  // order, each folder's contents in its place. A file found in a folder
  // stays a string in `walked` until the end, so it becomes a path once.
  struct Entry {
    std::string key;
    const fs::path* dropped = nullptr;  // else walked[index]
    size_t index = 0;
  };
  std::vector<Entry> keyed;
  std::vector<Walked> walked;
  int folders = 0;
  // Script-named files inside dropped folders: never scripts, even when
  // they were also dropped on their own.
  std::set<std::string, std::less<>> insideFolders;
  std::vector<const fs::path*> loose;
  for (const fs::path& url : urls) {
    std::error_code ec;
    if (fs::is_directory(url, ec) && !isFilm(url)) {
      auto visit = [&](std::string file, std::string_view name, NameKind kind, int folder) {
        if (kind == NameKind::script) {
          insideFolders.insert(std::move(file));
          return;
        }
        keyed.push_back({sortKey(name), nullptr, walked.size()});
        walked.push_back({std::move(file), folder, &url});
      };
      walk(AT_FDCWD, url.c_str(), url.string(), visit, folders, 0);
    } else {
      if (isFootage(url)) keyed.push_back({sortKey(url.filename().string()), &url, 0});
      loose.push_back(&url);
    }
  }

  Expanded out;
  // Everything found in a folder is footage, so every walked file has a place to find.
  if (!walked.empty()) out.places = placesOf(walked);

  // By name as Unicode scalars, after composing: case-sensitive and not by locale.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  out.footage.reserve(keyed.size());
  for (Entry& e : keyed) out.footage.push_back(e.dropped ? *e.dropped : fs::path(std::move(walked[e.index].file)));

  for (const fs::path* file : loose)
    if (script().contains(extensionOf(*file)) && !insideFolders.contains(file->string())) out.scripts.push_back(*file);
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
