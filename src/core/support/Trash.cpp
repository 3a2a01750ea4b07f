/*
 * Moves an item into a trash folder by renaming it, never by copying its bytes. `move` picks the
 * folder by comparing the item's device with the data home's, since a rename can't cross
 * filesystems, and hands on to `moveInto`. That makes the folders ready, claims a free name with
 * an info file, and only then renames the item. A failure leaves its reason in `why`, which
 * `moveOrFail` puts into the message it throws.
 */
#include "core/support/Trash.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/KorvessanPaths.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

namespace korvessan::Trash {

namespace fs = std::filesystem;

namespace {

// Why the last step failed, in the system's words.
std::string said(int err) {
  return std::strerror(err);
}

// A trash folder with its "files" and "info" made when missing (owner only).
bool prepare(const fs::path& trash, std::string& why) {
  // The trash itself comes first, because mkdir makes one level at a time.
  for (const fs::path& folder : {trash, trash / "files", trash / "info"}) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      why = said(errno);
      return false;
    }
    // EEXIST doesn't say what is there. lstat doesn't follow a link, so a symbolic link in a
    // folder's place is turned down with ENOTDIR, and another user's folder with EACCES.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
      why = said(errno);
      return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
      why = said(S_ISDIR(st.st_mode) ? EACCES : ENOTDIR);
      return false;
    }
  }
  return true;
}

// The folder at the top of the filesystem that holds `path`.
fs::path mountTop(const fs::path& path, dev_t device) {
  fs::path top = path;
  while (top.has_parent_path() && top != top.root_path()) {
    fs::path up = top.parent_path();
    struct stat st {};
    // For "/media/usb/a/b.txt" on a volume of its own, the climb stops at "/media/usb", as
    // "/media" has another device number.
    if (::lstat(up.c_str(), &st) != 0 || st.st_dev != device) break;
    top = up;
  }
  return top;
}

std::string deletionDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour, local.tm_min, local.tm_sec);
}

std::optional<fs::path> moveInto(const fs::path& trash, const fs::path& item, const std::string& recordedPath,
                                 std::string& why) {
  if (!prepare(trash, why)) return std::nullopt;
  std::string base = item.filename().string();
  std::string info =
      fmt::format("[Trash Info]\nPath={}\nDeletionDate={}\n", percentEncoded(recordedPath), deletionDate());
  // The names tried are "a.txt", "a.txt.2", "a.txt.3" and so on, up to "a.txt.9999".
  for (int n = 1; n < 10000; ++n) {
    std::string name = n == 1 ? base : fmt::format("{}.{}", base, n);
    fs::path infoFile = trash / "info" / (name + ".trashinfo");
    // The info file claims the name; a name already claimed is taken by someone else.
    int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      why = said(errno);
      return std::nullopt;
    }
    bool written = ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
    written = ::close(fd) == 0 && written;
    fs::path target = trash / "files" / name;
    // RENAME_NOREPLACE turns an item that already has this name in "files", but no info file, into
    // EEXIST instead of overwriting it.
    if (written && ::renameat2(AT_FDCWD, item.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
    // Read before unlink can change errno. The info file is taken away again, as it would describe
    // an item that never arrived.
    int err = errno;
    ::unlink(infoFile.c_str());
    if (written && err == EEXIST) continue;
    why = said(err != 0 ? err : EIO);
    return std::nullopt;
  }
  why = "every name in the trash is taken";
  return std::nullopt;
}

}  // namespace

std::string percentEncoded(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    // Bytes are encoded, not characters: a space becomes "%20", and "é" in UTF-8 becomes "%C3%A9".
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                 c == '.' || c == '~' || c == '/';
    if (plain)
      out.push_back(static_cast<char>(c));
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

std::optional<fs::path> move(const fs::path& item) {
  std::string why;
  return move(item, why);
}

fs::path moveOrFail(const fs::path& item) {
  std::string why;
  if (auto moved = move(item, why)) return *moved;
  throw KorvessanError("file_error", "“" + item.filename().string() + "” couldn’t be moved to the Trash: " + why + ".");
}

std::optional<fs::path> move(const fs::path& item, std::string& why) {
  std::error_code ec;
  fs::path absolute = fs::absolute(item, ec).lexically_normal();
  if (ec || !absolute.has_filename()) {
    why = ec ? ec.message() : "it has no name";
    return std::nullopt;
  }
  struct stat itemStat {};
  // lstat, so that a link is judged by the filesystem it lies on itself, not by its target's.
  if (::lstat(absolute.c_str(), &itemStat) != 0) {
    why = said(errno);
    return std::nullopt;
  }

  fs::path home = KorvessanPaths::dataHome() / "Trash";
  fs::create_directories(KorvessanPaths::dataHome(), ec);
  struct stat homeStat {};
  if (::stat(KorvessanPaths::dataHome().c_str(), &homeStat) == 0 && homeStat.st_dev == itemStat.st_dev)
    return moveInto(home, absolute, absolute.string(), why);

  // Another filesystem: its own trash at the top of the volume, paths recorded from there.
  fs::path top = mountTop(absolute, itemStat.st_dev);
  fs::path volumeTrash = top / fmt::format(".Trash-{}", ::getuid());
  // With the top at "/media/usb", the path recorded for "/media/usb/a/b.txt" is "a/b.txt".
  return moveInto(volumeTrash, absolute, absolute.lexically_relative(top).string(), why);
}

}  // namespace korvessan::Trash
