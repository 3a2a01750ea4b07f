/*
 * Finds the one file that a copy may read, decides where in the working folder it may land, and
 * carries it over. `target` judges the destination as text; `font`, `library` or `allowed` gives
 * the source with its links resolved; `copy` takes both paths and does the writing. Because the
 * disk can change between those steps, `copy` walks both paths again through open folder
 * descriptors and refuses links on the way. The new content is written to a temporary file and
 * renamed into place, so a failure before the rename leaves a file already at the destination as
 * it was.
 */
#include "tools/directing/FileCopy.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/text/Unicode.hpp"
#include "media/image/StillConversion.hpp"
#include "tools/runtime/ToolPaths.hpp"

#include <fmt/format.h>
#include <fontconfig/fontconfig.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace korvessan::FileCopy {

namespace {

// An owned descriptor, closed on every way out.
class Descriptor {
public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  // Leaves -1 in the other object, so that just one of the two closes the descriptor.
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      // Closes the descriptor held so far. The folder walks rely on this: each step down releases
      // the folder above it.
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    // Without this the destructor would close the same number again, which by then could belong to
    // another open file.
    fd_ = -1;
  }

private:
  int fd_ = -1;
};

// Reports whatever `errno` holds at the time, so it has to come right after the call that failed,
// before another system call can change it.
[[noreturn]] void fileSystemFailure(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

KorvessanError notHere(const std::string& to) {
  return KorvessanError(
      "copy_not_here",
      fmt::format("{} isn’t a place in your working folder Korvessan will copy to: give a file’s path "
                  "inside it, like Graphics/title/font.otf, with no hidden folders. Nothing was copied.",
                  to));
}

KorvessanError landsOutside(const fs::path& destination) {
  return KorvessanError("copy_not_here", fmt::format("{} would land outside your working folder (a link points "
                                                     "elsewhere), or over a folder or a link. Nothing was copied.",
                                                     destination.filename().string()));
}

// Splits at slashes and drops empty parts: "/a//b/" gives "a" and "b". "." and ".." are kept, so
// callers that mind them must test for them.
std::vector<std::string> components(std::string_view text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    if (slash > start) parts.emplace_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Without the dot and in lower case: "Opening.JPG" gives "jpg", and a name with no extension gives
// an empty string.
std::string lowerExtension(const fs::path& path) {
  std::string extension = path.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  return text::lowercased(extension);
}

// The folder as text with its links resolved and one trailing "/".
std::string prefixOf(const fs::path& folder) {
  std::string text = ToolPaths::resolved(folder.lexically_normal()).string();
  // The closing slash keeps a prefix test from matching a sibling folder: "/films/one/" is no
  // prefix of "/films/one-old/a.png".
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

// The part of `path` below `prefix` (which ends in "/") names no hidden file
// or folder. The folders themselves may sit under hidden ones (~/.cache).
bool noHiddenBelow(const std::string& path, const std::string& prefix) {
  // `path` must start with `prefix`, which the caller tests first; a path shorter than the prefix
  // would make `substr` throw.
  for (const auto& part : components(std::string_view(path).substr(prefix.size())))
    if (part != "." && part.starts_with('.')) return false;
  return true;
}

// Opens an absolute path that has no links, one component at a time, never
// following a link: a link that appeared since the path was resolved fails.
Descriptor openWithoutLinks(const fs::path& path) {
  auto parts = components(path.string());
  Descriptor folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) fileSystemFailure("/");
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    // O_NONBLOCK keeps the open from waiting when the last name is a pipe with no writer. `copy`
    // turns it off again once it knows the file is an ordinary one.
    int flags = O_CLOEXEC | O_NOFOLLOW | (last ? O_RDONLY | O_NONBLOCK : O_RDONLY | O_DIRECTORY);
    // Opened relative to the folder already held, so renaming a folder higher up doesn't send the
    // walk elsewhere.
    Descriptor next(::openat(folder.get(), parts[i].c_str(), flags));
    if (!next) {
      // A link at the last name answers ELOOP; a link or a plain file where a folder was expected
      // can answer ENOTDIR.
      if (errno == ELOOP || errno == ENOTDIR)
        throw KorvessanError("copy_source_moved",
                             fmt::format("{} changed while it was being copied (a link appeared on its way). "
                                         "Nothing was copied.",
                                         path.filename().string()));
      fileSystemFailure(path.string());
    }
    folder = std::move(next);
  }
  return folder;
}

void writeAll(int fd, const char* data, size_t size, const std::string& what) {
  while (size > 0) {
    // `write` may take fewer bytes than it was offered, so the loop moves on by what was written
    // until nothing is left. EINTR means a signal came before any byte was written, and the same
    // write is tried again.
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      fileSystemFailure(what);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void copyBytes(int from, int to, const std::string& what) {
  std::vector<char> buffer(1 << 18);
  for (;;) {
    ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fileSystemFailure(what);
    }
    if (n == 0) return;
    writeAll(to, buffer.data(), static_cast<size_t>(n), what);
  }
}

// Looks at the name itself, not at what it points to. A name that can't be examined counts as no
// link. This overwrites `errno`.
bool isLink(int folder, const char* name) {
  struct stat info {};
  return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// Removes the temporary file unless it has been moved into place.
// Armed only once this call has made the file, so a name that was already
// taken is never removed.
struct TemporaryFile {
  // Borrowed, not owned: the folder's descriptor must stay open until this object is gone. In
  // `copy` the folder is declared first and so is destroyed last.
  int folder;
  std::string name;
  bool made = false;
  bool placed = false;
  ~TemporaryFile() {
    if (made && !placed) ::unlinkat(folder, name.c_str(), 0);
  }
};

}  // namespace

const std::vector<std::string>& images() {
  static const std::vector<std::string> kinds = {"png", "jpg", "jpeg", "heic", "tif", "tiff"};
  return kinds;
}

// Works on the text alone and doesn't touch the disk, so links are left for `copy` to find.
// "Graphics/title/a.otf" passes; "/a.otf", "Graphics/", "../a.otf" and ".cache/a.otf" are refused.
fs::path target(const std::string& to, const fs::path& workingFolder) {
  static const std::array<std::string_view, 6> reserved = {"claude.md",          "claude.local.md", "agents.md",
                                                           "agents.override.md", "gemini.md",       "notes.md"};
  auto parts = components(to);
  if (to.starts_with('/') || to.ends_with('/') || parts.empty()) throw notHere(to);
  for (const auto& part : parts)
    // A NUL would cut the name short where the system reads it.
    if (part == "." || part == ".." || part.starts_with('.') || part.find('\0') != std::string::npos) throw notHere(to);
  // The reserved names are matched without regard to case and in whatever folder they are given:
  // "Graphics/NOTES.md" is refused too.
  std::string last = text::lowercased(parts.back());
  if (std::find(reserved.begin(), reserved.end(), last) != reserved.end()) throw notHere(to);

  fs::path root = workingFolder.lexically_normal();
  fs::path destination = root;
  for (const auto& part : parts) destination /= part;
  destination = destination.lexically_normal();
  std::string rootText = root.string();
  if (!rootText.ends_with('/')) rootText += '/';
  // Compares with the closing slash added, so the result has to lie below the working folder and
  // can't be the folder itself.
  if (!destination.string().starts_with(rootText)) throw notHere(to);
  return destination;
}

// Used twice: `font` accepts matches that lie in these folders, and `trustedFolders` adds them to
// the places a `from` path may come from. A folder added here widens both.
std::vector<fs::path> fontFolders() {
  return {KorvessanPaths::dataHome() / "fonts", KorvessanPaths::home() / ".fonts", "/usr/local/share/fonts",
          "/usr/share/fonts"};
}

// Compares the wanted name, without regard to case, with each installed font's full names, its
// PostScript name and its family plus style. The first match whose file lies in a font folder
// wins, and its path comes back with links resolved, as `copy` needs it.
fs::path font(const std::string& name) {
  std::string wanted = text::lowercased(name);
  // A configuration of its own for each lookup, so a font installed since the
  // last call is found.
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(), FcConfigDestroy);
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_FAMILY, FC_STYLE, FC_FILE, nullptr), FcObjectSetDestroy);
  if (!config || !pattern || !objects)
    throw KorvessanError("font_not_found", "Korvessan couldn’t read this computer’s list of fonts.");
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(config.get(), pattern.get(), objects.get()),
                                                                FcFontSetDestroy);

  std::vector<std::string> resolvedFolders;
  for (const auto& folder : fontFolders()) resolvedFolders.push_back(prefixOf(folder));
  // Gives the resolved path when the file lies in a font folder, and nothing otherwise. The first
  // test is on the place the file really is, the second on the path fontconfig reported.
  auto fromFontFolders = [&](const fs::path& file) -> std::optional<fs::path> {
    fs::path real = ToolPaths::resolved(file);
    for (const auto& prefix : resolvedFolders)
      if (real.string().starts_with(prefix)) return real;
    // The system's own folders may link to a package's folder elsewhere;
    // only the administrator can put links there.
    std::string lexical = file.lexically_normal().string();
    for (std::string_view system : {"/usr/share/fonts/", "/usr/local/share/fonts/"})
      if (lexical.starts_with(system)) return real;
    return std::nullopt;
  };

  // `FcFontList` can return null, in which case the loop is skipped and the font counts as not
  // found.
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcPattern* candidate = fonts->fonts[i];
    std::vector<std::string> names;
    FcChar8* value = nullptr;
    // A font can carry several full names, for instance one for each language, so they are read by
    // index until there are no more.
    for (int n = 0; FcPatternGetString(candidate, FC_FULLNAME, n, &value) == FcResultMatch; ++n)
      names.emplace_back(reinterpret_cast<const char*>(value));
    if (FcPatternGetString(candidate, FC_POSTSCRIPT_NAME, 0, &value) == FcResultMatch)
      names.emplace_back(reinterpret_cast<const char*>(value));
    // Also lets a font be found by its family and style together: family "Fira Mono" with style
    // "Medium" answers to "fira mono medium".
    FcChar8* family = nullptr;
    FcChar8* style = nullptr;
    if (FcPatternGetString(candidate, FC_FAMILY, 0, &family) == FcResultMatch &&
        FcPatternGetString(candidate, FC_STYLE, 0, &style) == FcResultMatch)
      names.push_back(
          fmt::format("{} {}", reinterpret_cast<const char*>(family), reinterpret_cast<const char*>(style)));
    bool named =
        std::any_of(names.begin(), names.end(), [&](const std::string& n) { return text::lowercased(n) == wanted; });
    if (!named) continue;
    FcChar8* file = nullptr;
    if (FcPatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch) continue;
    // A match outside the font folders doesn't end the search; another file with the same name may
    // still qualify.
    if (auto source = fromFontFolders(fs::path(reinterpret_cast<const char*>(file)))) return *source;
  }
  throw KorvessanError("font_not_found", fmt::format("There’s no font called {} on this computer. Its full name is "
                                                     "what the font viewer shows, like “Fira Mono Medium”.",
                                                     name));
}

fs::path library(const std::string& name) {
  // Songs are tried first, so a song wins over another library item of the same name. When the
  // match names no particular item of the song, its lead is taken.
  if (auto found = MediaLibrary::findSong(name)) {
    const ShelfItem& item = found->second ? *found->second : found->first.lead();
    return ToolPaths::resolved(MediaLibrary::shelfFolder(MediaLibrary::Shelf::sounds) / item.file);
  }
  if (auto found = MediaLibrary::find(name)) return ToolPaths::resolved(found->first.folder / found->second.file);
  throw KorvessanError("library_item_not_found",
                       fmt::format("There’s no {} in the library. korvessan_library lists what’s there.", name));
}

std::vector<fs::path> trustedFolders(const fs::path& film, const fs::path& cache) {
  std::vector<fs::path> folders = {film,
                                   cache,
                                   MediaLibrary::shelfFolder(MediaLibrary::Shelf::sounds),
                                   MediaLibrary::shelfFolder(MediaLibrary::Shelf::images),
                                   LibraryFolders::stylesFolder(),
                                   LibraryFolders::looksFolder(),
                                   LibraryFolders::techniquesFolder()};
  // The list returned by `fontFolders` lives until the loop ends and is used nowhere else, so its
  // paths can be moved out.
  for (auto& folder : fontFolders()) folders.push_back(std::move(folder));
  return folders;
}

// Resolves `from` to a real path first and judges that, so a link inside the film that points
// elsewhere is judged by where it leads. A take's file is accepted first, then a file under one of
// the folders with no hidden name below it.
fs::path allowed(const std::string& from, const fs::path& film, const fs::path& cache,
                 const std::vector<std::string>& takes) {
  fs::path path(ToolPaths::expandTilde(from));
  // A relative path is taken from the process's current folder, not from the film or the working
  // folder.
  if (path.is_relative()) path = fs::current_path() / path;
  path = path.lexically_normal();

  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), std::free);
  if (!real) {
    // These errors mean that the path leads to no file. Others, such as a folder that may not be
    // read, are reported as system errors.
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == ENAMETOOLONG)
      throw KorvessanError("file_not_found", fmt::format("There’s no file at {}. Nothing was copied.", from));
    fileSystemFailure(path.string());
  }
  fs::path source(real.get());
  struct stat info {};
  if (::stat(real.get(), &info) != 0)
    throw KorvessanError("file_not_found", fmt::format("There’s no file at {}. Nothing was copied.", from));
  if (S_ISDIR(info.st_mode))
    throw KorvessanError("copy_not_a_file", fmt::format("{} is a folder: give one file. Nothing was copied.", from));

  // Takes may lie outside the listed folders or under hidden ones, so they are matched by their
  // exact resolved path before the folder rules apply.
  for (const auto& take : takes)
    if (!take.empty() && ToolPaths::resolved(fs::path(take).lexically_normal()) == source) return source;

  std::string text = source.string();
  for (const auto& folder : trustedFolders(film, cache)) {
    std::string prefix = prefixOf(folder);
    // Failing under one folder doesn't refuse the file yet; a later folder in the list may still
    // contain it.
    if (text.starts_with(prefix) && noHiddenBelow(text, prefix)) return source;
  }
  throw KorvessanError("copy_not_from_here",
                       fmt::format("Korvessan copies only what its tools made, files in this film, the director’s "
                                   "library, the takes and this computer’s fonts, not {}. Nothing was copied.",
                                   from));
}

// Expects `source` absolute and free of links, as `font`, `library` and `allowed` return it, and
// `destination` below `workingFolder`, as `target` makes it. Returns the size of the file written.
uint64_t copy(const fs::path& source, const fs::path& destination, const fs::path& workingFolder) {
  // 1. The working folder: never a link; made with its parents when missing.
  fs::path root = workingFolder.lexically_normal();
  struct stat info {};
  // `lstat` reports on a link itself, where `stat` would follow it and hide that the working
  // folder is one.
  if (::lstat(root.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) throw landsOutside(destination);
  } else if (errno == ENOENT) {
    fs::create_directories(root);
  } else {
    fileSystemFailure(root.string());
  }
  Descriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // The open refuses a link again, because the folder could have been replaced after the check
  // above.
  if (!folder) {
    if (errno == ELOOP || errno == ENOTDIR) throw landsOutside(destination);
    fileSystemFailure(root.string());
  }

  // 2. Down to the destination's folder, one name at a time from the open
  // folder: a link on the way is refused, a missing folder made.
  auto parts = components(destination.lexically_relative(root).string());
  if (parts.empty()) throw landsOutside(destination);
  // Stops before the last name: for "Graphics/title/a.otf" it opens or makes "Graphics" and
  // "title" and leaves "a.otf" for step 3.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const char* name = parts[i].c_str();
    Descriptor next(::openat(folder.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next && errno == ENOENT) {
      // EEXIST is no failure here: something else made the name in the meantime, and the open that
      // follows decides whether it is a real folder.
      if (::mkdirat(folder.get(), name, 0755) != 0 && errno != EEXIST) fileSystemFailure(destination.string());
      next = Descriptor(::openat(folder.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!next) {
      // With O_DIRECTORY a link answers ENOTDIR rather than ELOOP.
      int failure = errno;
      // `isLink` makes a system call of its own, which is why the first error is kept and put back
      // for the report.
      if (failure == ELOOP || isLink(folder.get(), name)) throw landsOutside(destination);
      errno = failure;
      fileSystemFailure(destination.string());
    }
    folder = std::move(next);
  }

  // 3. The destination itself: neither a link nor a folder.
  const std::string& name = parts.back();
  if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode)) throw landsOutside(destination);
  } else if (errno != ENOENT) {
    fileSystemFailure(destination.string());
  }

  // The source, opened without following any link; only an ordinary file.
  Descriptor input = openWithoutLinks(source);
  struct stat sourceInfo {};
  // Asks the open descriptor, not the path, so the file tested is the very one that is read below.
  if (::fstat(input.get(), &sourceInfo) != 0) fileSystemFailure(source.string());
  if (!S_ISREG(sourceInfo.st_mode))
    throw KorvessanError("copy_not_a_file", fmt::format("{} isn’t an ordinary file: give one file. Nothing was copied.",
                                                        source.filename().string()));
  int flags = ::fcntl(input.get(), F_GETFL);
  if (flags >= 0) ::fcntl(input.get(), F_SETFL, flags & ~O_NONBLOCK);

  // 4. A hidden temporary file beside the destination, made fresh.
  std::string extension = lowerExtension(destination);
  // Keeps only what follows the first two characters of the new id. For the destination "a.otf"
  // the temporary name is a dot, the id and ".otf".
  std::string id = newID("t").substr(2);
  TemporaryFile temporary{folder.get(), fmt::format(".{}.{}", id, extension)};
  Descriptor output(
      ::openat(folder.get(), temporary.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!output) fileSystemFailure(destination.string());
  // Set only after the open has succeeded. From here on, any throw before the rename removes the
  // temporary file.
  temporary.made = true;

  // 5. Between two image kinds the picture is converted; otherwise the bytes
  // go over unchanged, whatever the names say.
  std::string sourceExtension = lowerExtension(source);
  const auto& kinds = images();
  // Goes by the two extensions in lower case: "a.png" to "b.jpg" converts, while "a.PNG" to
  // "b.png" and "a.wav" to "b.mp3" copy the bytes. "jpg" and "jpeg" differ as text, so going from
  // one to the other converts as well.
  bool convert = sourceExtension != extension &&
                 std::find(kinds.begin(), kinds.end(), sourceExtension) != kinds.end() &&
                 std::find(kinds.begin(), kinds.end(), extension) != kinds.end();
  if (convert) {
    switch (StillConversion::convert(input.get(), output.get(), extension, 0.9)) {
      case StillConversion::Outcome::converted:
        break;
      case StillConversion::Outcome::unreadable:
        throw KorvessanError("copy_failed", fmt::format("Korvessan couldn’t read {} as an image to make a .{}.",
                                                        source.filename().string(), extension));
      case StillConversion::Outcome::unwritten:
        throw KorvessanError("copy_failed",
                             fmt::format("Korvessan couldn’t write {}.", destination.filename().string()));
    }
  } else {
    copyBytes(input.get(), output.get(), destination.string());
  }
  struct stat written {};
  // Measured on the written file, since a conversion changes the size; 0 when the size can't be
  // read.
  uint64_t bytes = ::fstat(output.get(), &written) == 0 ? static_cast<uint64_t>(written.st_size) : 0;
  // On disk before it takes the destination's name, so a power loss never
  // leaves an empty or half file there.
  if (::fsync(output.get()) != 0) fileSystemFailure(destination.string());
  output.reset();

  // 6. Into place in one step, within the same folder: a file already there
  // is replaced; a link put there meanwhile is replaced, never followed.
  if (::renameat(folder.get(), temporary.name.c_str(), folder.get(), name.c_str()) != 0) {
    // A folder has taken the destination's name since step 3, and a file can't replace it.
    if (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST) throw landsOutside(destination);
    fileSystemFailure(destination.string());
  }
  // The temporary name no longer exists, so the destructor has nothing to remove. The `fsync` on
  // the folder that follows asks for the rename itself to reach the disk.
  temporary.placed = true;
  ::fsync(folder.get());
  return bytes;
}

}  // namespace korvessan::FileCopy
