/*
 * Readies the Editor folder inside a film's folder for an editor run and writes single files into
 * it. Preparation first makes sure the folders are real ones, then moves foreign settings,
 * instruction files and other misfits away, and then writes its own content: a .gemini stop file,
 * a notes file and the skills. What is moved goes to the trash, or aside under the application's
 * data when the trash refuses it. Most steps work relative to an open folder descriptor, with the
 * path carried along for messages and moves. System call failures mostly end in one exception
 * type, so a failed preparation stops partway with its earlier steps kept.
 */
#include "editor/jobs/EditorFolder.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/Trash.hpp"
#include "editor/jobs/EditorJobs.hpp"
#include "editor/jobs/EditorResources.hpp"
#include "editor/jobs/EditorText.hpp"

#include <fmt/format.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvessan::EditorJobs {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view category = "editor";

// `error` is an errno value. Callers that clean up first save it beforehand, because close and
// unlinkat can overwrite errno.
[[noreturn]] void fail(const std::string& what, int error) {
  throw KorvessanError("editor_folder_unwritable",
                       fmt::format("Korvessan couldn’t prepare the editor folder: {} ({}).", what,
                                   std::error_code(error, std::generic_category()).message()));
}

// A descriptor of a folder we checked is real; closed when it goes.
class Folder {
public:
  // A default Folder holds -1, which isOpen reports as not open and close skips.
  Folder() = default;
  Folder(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}
  // The source is left at -1, so its destructor doesn't close the descriptor that now belongs to
  // this object. Declaring the moves also rules out copies, which would close one descriptor
  // twice.
  Folder(Folder&& o) noexcept : fd_(std::exchange(o.fd_, -1)), path_(std::move(o.path_)) {}
  Folder& operator=(Folder&& o) noexcept {
    if (this != &o) {
      // The descriptor held so far is closed first, or it would leak. The self-assignment check
      // keeps this from closing the one about to be taken over.
      close();
      fd_ = std::exchange(o.fd_, -1);
      path_ = std::move(o.path_);
    }
    return *this;
  }
  ~Folder() { close(); }

  int fd() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  const fs::path& path() const { return path_; }

private:
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  // Used for messages and for moveAway, which works by path and not by descriptor.
  fs::path path_;
};

// `other` covers whatever exists but isn't a real folder: a regular file, or a link even when it
// points to a folder.
enum class Kind { missing, folder, other };

// What stands at a name, links not followed.
Kind kindAt(int dir, const std::string& name, const fs::path& path) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    // Only ENOENT counts as missing. Another error, such as denied permission, throws, so callers
    // never take an unreadable name for a free one.
    if (errno == ENOENT) return Kind::missing;
    fail(path.string(), errno);
  }
  return S_ISDIR(st.st_mode) ? Kind::folder : Kind::other;
}

// O_NOFOLLOW makes a link at `name` fail here, even one put there after kindAt looked. O_CLOEXEC
// keeps the descriptor out of programs started later.
Folder openReal(int dir, const std::string& name, const fs::path& path) {
  int fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) fail(path.string(), errno);
  return Folder(fd, path);
}

// The folder `name` inside `parent`, made when missing; whatever else stands
// there (a link, a file) is first moved away under `warning`.
Folder realFolder(const Folder& parent, const std::string& name, const fs::path& film, const std::string& warning) {
  fs::path path = parent.path() / name;
  Kind kind = kindAt(parent.fd(), name, path);
  if (kind == Kind::other) {
    KorvessanLog::warning(warning, category);
    moveAway(path, film);
  }
  // EEXIST is accepted because something may have appeared since the check. openReal below then
  // decides whether it is a real folder and throws if not.
  if (kind != Kind::folder && ::mkdirat(parent.fd(), name.c_str(), 0755) != 0 && errno != EEXIST)
    fail(path.string(), errno);
  return openReal(parent.fd(), name, path);
}

std::string editorWarning(std::string_view name) {
  return fmt::format("Moved {} out of the film’s editor folder before starting the editor", name);
}

std::string skillWarning(std::string_view name) {
  return fmt::format("Moved the skill {} out of the film’s editor folder before starting the editor", name);
}

// Replaces `name` in `dir` whole: the bytes go to a new sibling that is then
// renamed over it, so a reader sees the old file or the new one.
void writeReplacing(const Folder& dir, const std::string& name, const std::string& bytes) {
  // The process id separates processes and the counter separates calls within one. For SKILL.md in
  // process 4211 the first name is .SKILL.md.korvessan-4211-0, the next ends in -1.
  static std::atomic<unsigned> counter{0};
  std::string temp = fmt::format(".{}.korvessan-{}-{}", name, ::getpid(), counter++);
  fs::path path = dir.path() / name;
  // The temporary file sits in the same folder as its target, since a rename can't cross
  // filesystems. O_EXCL refuses a name already in use.
  int fd = ::openat(dir.fd(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) fail(path.string(), errno);
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than offered. Of 10 bytes it may take 6, and the next round then
    // offers the 4 from offset 6. EINTR simply repeats the round.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      ::unlinkat(dir.fd(), temp.c_str(), 0);
      fail(path.string(), error);
    }
    done += static_cast<size_t>(n);
  }
  // close can report a write error that came late, so the rename happens only after it succeeds.
  // Renaming replaces a link at `name` itself and leaves the link's target alone.
  if (::close(fd) != 0 || ::renameat(dir.fd(), temp.c_str(), dir.fd(), name.c_str()) != 0) {
    int error = errno;
    ::unlinkat(dir.fd(), temp.c_str(), 0);
    fail(path.string(), error);
  }
}

// Writes `bytes` only when nothing stands at `name`; answers whether it did.
bool writeNew(const Folder& dir, const std::string& name, const std::string& bytes) {
  fs::path path = dir.path() / name;
  // O_EXCL makes the check and the creation one step. A link at `name` counts as existing too,
  // even when it points nowhere, and gives false.
  int fd = ::openat(dir.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    fail(path.string(), errno);
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      fail(path.string(), error);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) fail(path.string(), errno);
  return true;
}

std::vector<std::string> listing(const Folder& dir) {
  std::vector<std::string> names;
  // closedir closes the descriptor given to fdopendir, so a duplicate is handed over and `dir`
  // stays open. The duplicate shares its read position with the original, hence the rewind below:
  // without it a second listing could start at the end.
  int fd = ::dup(dir.fd());
  if (fd < 0) return names;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return names;
  }
  ::rewinddir(d);
  while (dirent* entry = ::readdir(d)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  // tm_year counts from 1900 and tm_mon from 0. Hyphens stand in for the colons of a time because
  // the result names a folder.
  return fmt::format("{:04}-{:02}-{:02}T{:02}-{:02}-{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::string filmName(const fs::path& film) {
  fs::path normal = film.lexically_normal();
  std::string name = normal.filename().string();
  // A trailing slash leaves the filename empty: /films/Harbor/ gives "" first, then Harbor through
  // the parent. The root folder has no name either way and becomes Film.
  if (name.empty()) name = normal.parent_path().filename().string();
  return name.empty() ? std::string("Film") : name;
}

// Paths relative to Editor, moved away whatever their kind. The .claude/ prefix matters:
// prepareFolder cuts it off and looks the rest up in the opened .claude folder. A .gemini that
// holds just our stop file is the one exception.
const char* const editorItems[] = {".claude/settings.json",
                                   ".claude/settings.local.json",
                                   ".claude/agents",
                                   ".claude/commands",
                                   ".claude/hooks",
                                   ".claude/output-styles",
                                   ".codex",
                                   ".gemini",
                                   ".env",
                                   "CLAUDE.md",
                                   "CLAUDE.local.md",
                                   "AGENTS.md",
                                   "AGENTS.override.md",
                                   "GEMINI.md"};
// Looked up directly in the film's folder, not in Editor.
const char* const filmItems[] = {".gemini", ".env", "CLAUDE.md", "CLAUDE.local.md", "GEMINI.md"};
// Instruction files the agents also read from folders below their working
// folder (Claude Code as it works in a folder, Gemini CLI at start): below the
// top of Editor they steer just as well.
const std::set<std::string_view> instructionFiles = {"CLAUDE.md", "CLAUDE.local.md", "AGENTS.md", "AGENTS.override.md",
                                                     "GEMINI.md"};
// Files the runner writes into the folder: whatever else stands at their
// names (a folder, a link) would make every run fail.
const char* const runnerFiles[] = {".mcp.json", ".korvessan/result.schema.json"};
// Made before the runner files are checked. .korvessan has to be among them, because that check
// opens it and throws when it is missing.
const char* const workingFolders[] = {"Graphics", "Looks", "Effects", "Transitions", "Techniques", ".korvessan"};

// Moves away every instruction file below the top of `editor`, wherever it
// lies; links are neither followed nor entered. Only the folders on the way
// down are held open.
void moveNestedInstructions(const Folder& editor, const fs::path& film) {
  // One folder on the way down: its listing, taken once on entry, and the index of the next name
  // to look at.
  struct Frame {
    Folder folder;
    fs::path relative;
    std::vector<std::string> names;
    size_t next = 0;
  };
  std::vector<Frame> stack;
  stack.push_back({Folder(::dup(editor.fd()), editor.path()), {}, listing(editor)});
  if (!stack.back().folder.isOpen()) fail(editor.path().string(), errno);
  // Depth first with an explicit stack. A finished folder is popped, which closes its descriptor,
  // and the parent goes on at its own `next`.
  while (!stack.empty()) {
    Frame& at = stack.back();
    if (at.next == at.names.size()) {
      stack.pop_back();
      continue;
    }
    // The index advances before any descent, so the parent doesn't enter the same folder again
    // once the child is popped.
    const std::string name = at.names[at.next++];
    fs::path path = at.folder.path() / name;
    Kind kind = kindAt(at.folder.fd(), name, path);
    // The top's own instruction files went with the other foreign items.
    if (stack.size() > 1 && instructionFiles.contains(name)) {
      KorvessanLog::warning(editorWarning((at.relative / name).string()), category);
      moveAway(path, film);
    } else if (kind == Kind::folder) {
      Folder inner = openReal(at.folder.fd(), name, path);
      std::vector<std::string> names = listing(inner);
      fs::path relative = at.relative / name;
      // The push may reallocate the stack and leave `at` dangling, so what is needed from it is
      // read before this point.
      stack.push_back({std::move(inner), std::move(relative), std::move(names)});
    }
  }
}

}  // namespace

// isGeminiStop compares these bytes exactly. After a change to the text, folders written with the
// old one no longer match and are moved away and rebuilt.
const std::string& geminiStop() {
  static const std::string bytes = "# Korvessan's: Gemini CLI reads no .env from the folders above this one.\n";
  return bytes;
}

const std::string& notesSeed() {
  static const std::string text = "# Notes between runs\n\nWhat I’d want to know next time I pick up this film.\n";
  return text;
}

// Returns where the item ended up. `film` only names the folder used when the trash refuses.
fs::path moveAway(const fs::path& item, const fs::path& film) {
  if (auto trashed = Trash::move(item)) return *trashed;

  // The trash refuses items it cannot reach (another filesystem without a
  // trash of its own): they go aside under our own data, never deleted.
  fs::path folder = KorvessanPaths::applicationSupport() / "Moved aside" / filmName(film) / utcStamp();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) fail(item.string(), ec.value());
  std::string base = item.filename().string();
  // The first free name wins: CLAUDE.md, then CLAUDE.md 2, up to CLAUDE.md 999. The search is
  // needed because two items moved within the same second share the stamp folder.
  for (int n = 1; n < 1000; ++n) {
    fs::path target = folder / (n == 1 ? base : fmt::format("{} {}", base, n));
    // rename would silently replace an existing file, so the name must be free. The link itself is
    // looked at, so a dangling link counts as taken.
    if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) continue;
    if (::rename(item.c_str(), target.c_str()) == 0) {
      KorvessanLog::info(fmt::format("The trash didn’t take {}, so it was moved to {}", item.string(), target.string()),
                         category);
      return target;
    }
    // EXDEV means the target lies on another filesystem and goes on to the copy. Other errors end
    // the move with the item still in its place.
    if (errno != EXDEV) fail(item.string(), errno);
    // Another filesystem: copy, links as links, then take the original away.
    fs::copy(item, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
      // A partial copy is removed while the original is still whole. This call overwrites `ec`, so
      // the failure is reported as EXDEV.
      fs::remove_all(target, ec);
      fail(item.string(), EXDEV);
    }
    // The original goes only after the copy is complete. If removing it fails the copy stays, and
    // the call throws.
    fs::remove_all(item, ec);
    if (ec) fail(item.string(), ec.value());
    KorvessanLog::info(fmt::format("The trash didn’t take {}, so it was moved to {}", item.string(), target.string()),
                       category);
    return target;
  }
  fail(item.string(), EEXIST);
}

std::optional<fs::path> skillsFolder() {
  auto resources = EditorResources::folder();
  if (!resources) return std::nullopt;
  fs::path skills = *resources / "Skills";
  std::error_code ec;
  if (!fs::is_directory(skills, ec)) return std::nullopt;
  return skills;
}

// True only for a real folder whose single entry is .env with exactly the stop text. An extra
// file, a link or a read error gives false, and prepareFolder then moves the folder away.
bool isGeminiStop(const fs::path& folder) {
  std::error_code ec;
  if (fs::symlink_status(folder, ec).type() != fs::file_type::directory) return false;
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  if (ec || names.size() != 1 || names.front() != ".env") return false;
  int fd = ::open((folder / ".env").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  std::string bytes;
  char buffer[256];
  ssize_t n;
  // Reading stops once more bytes are held than the stop text has, so a large .env isn't read
  // whole.
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && bytes.size() <= geminiStop().size())
    bytes.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return n >= 0 && bytes == geminiStop();
}

fs::path prepareFolder(const fs::path& film, EditorJob) {
  // Links are followed here, unlike below: the film's own folder may be reached through one.
  int filmFd = ::open(film.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (filmFd < 0) fail(film.string(), errno);
  Folder filmFolder(filmFd, film);
  Folder editor = realFolder(filmFolder, "Editor", film, "Moved Editor out of the film before starting the editor");

  for (const char* name : workingFolders) realFolder(editor, name, film, editorWarning(name));

  // .claude stays, but only as a real folder: a link would take the
  // settings, and later the skills, somewhere else.
  Kind claudeKind = kindAt(editor.fd(), ".claude", editor.path() / ".claude");
  if (claudeKind == Kind::other) {
    KorvessanLog::warning(editorWarning(".claude"), category);
    moveAway(editor.path() / ".claude", film);
    claudeKind = Kind::missing;
  }
  // Empty while there is no .claude folder. It is then created only when there is a skill to
  // install.
  std::optional<Folder> claude;
  if (claudeKind == Kind::folder) claude = openReal(editor.fd(), ".claude", editor.path() / ".claude");

  for (std::string_view item : editorItems) {
    const Folder* in = &editor;
    std::string name(item);
    if (item.starts_with(".claude/")) {
      if (!claude) continue;
      in = &*claude;
      // The prefix is 8 characters long, so .claude/agents becomes agents, looked up inside
      // .claude.
      name = std::string(item.substr(8));
    }
    fs::path path = in->path() / name;
    Kind kind = kindAt(in->fd(), name, path);
    if (kind == Kind::missing) continue;
    if (item == ".gemini" && kind == Kind::folder && isGeminiStop(path)) continue;
    KorvessanLog::warning(editorWarning(item), category);
    moveAway(path, film);
  }
  // Runs before the skills are written, and also walks through .claude and the skills left there
  // by an earlier run.
  moveNestedInstructions(editor, film);
  for (const char* item : runnerFiles) {
    fs::path relative = item;
    Folder inside = relative.has_parent_path()
                        ? openReal(editor.fd(), relative.parent_path().string(), editor.path() / relative.parent_path())
                        : Folder(::dup(editor.fd()), editor.path());
    if (!inside.isOpen()) fail(editor.path().string(), errno);
    std::string name = relative.filename().string();
    struct stat st {};
    if (::fstatat(inside.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      fail((inside.path() / name).string(), errno);
    }
    // A regular file may stay; a folder, link or other kind at the name is moved away.
    if (S_ISREG(st.st_mode)) continue;
    KorvessanLog::warning(editorWarning(item), category);
    moveAway(inside.path() / name, film);
  }
  for (const char* name : filmItems) {
    fs::path path = film / name;
    if (kindAt(filmFolder.fd(), name, path) == Kind::missing) continue;
    KorvessanLog::warning(fmt::format("Moved {} out of the film before starting the editor", name), category);
    moveAway(path, film);
  }

  // By now .gemini is either gone or holds just our stop file, so this makes it or reopens it.
  Folder gemini = realFolder(editor, ".gemini", film, editorWarning(".gemini"));
  writeReplacing(gemini, ".env", geminiStop());

  // The answer is ignored on purpose: notes that already exist are kept as they are.
  writeNew(editor, "NOTES.md", notesSeed());

  std::set<std::string> installed;
  std::optional<Folder> skills;
  if (auto source = skillsFolder()) {
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(*source, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    // A listing that breaks off counts as empty, not as a partial set. Nothing is installed then,
    // and the sweep at the end moves away what stands in .claude/skills.
    if (ec) entries.clear();
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
      auto text = EditorText::readUTF8(entry / "SKILL.md", *source);
      // An entry without a readable SKILL.md isn't recorded as installed, so a folder of that name
      // in the film is swept away below.
      if (!text) continue;
      std::string name = entry.filename().string();
      if (!claude) claude = realFolder(editor, ".claude", film, editorWarning(".claude"));
      if (!skills) skills = realFolder(*claude, "skills", film, editorWarning(".claude/skills"));
      Folder skill = realFolder(*skills, name, film, skillWarning(name));
      writeReplacing(skill, "SKILL.md", EditorText::scriptToolNames(*text));
      installed.insert(name);
    }
  }

  // No skill was installed, but an earlier skills folder may still be there. It is opened so the
  // sweep can empty it; a link or file at that name is moved away whole.
  if (!skills && claude) {
    Kind kind = kindAt(claude->fd(), "skills", claude->path() / "skills");
    if (kind == Kind::other) {
      KorvessanLog::warning(editorWarning(".claude/skills"), category);
      moveAway(claude->path() / "skills", film);
    } else if (kind == Kind::folder) {
      skills = openReal(claude->fd(), "skills", claude->path() / "skills");
    }
  }
  if (skills) {
    // The names are a finished copy, so moving entries away doesn't disturb the loop. What this
    // run installed stays.
    for (const std::string& name : listing(*skills)) {
      if (installed.contains(name)) continue;
      KorvessanLog::warning(skillWarning(name), category);
      moveAway(skills->path() / name, film);
    }
  }
  return editor.path();
}

}  // namespace korvessan::EditorJobs

namespace korvessan::EditorJobs {

// Missing parent folders are not created: openReal throws for them, so prepareFolder or another
// step must have made them.
void writeFile(const fs::path& editor, const fs::path& relative, const std::string& bytes) {
  int top = ::open(editor.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (top < 0) fail(editor.string(), errno);
  Folder dir(top, editor);
  fs::path parent = relative.parent_path();
  // Goes down one part at a time, so a link at any level is refused. For .korvessan/a.json it
  // opens .korvessan and writes a.json there. The next folder is opened before the assignment
  // closes the previous one.
  for (const auto& part : parent) dir = openReal(dir.fd(), part.string(), dir.path() / part);
  writeReplacing(dir, relative.filename().string(), bytes);
}

}  // namespace korvessan::EditorJobs
