/*
 * Keeps styles as folders on disk, each with a style.json and part folders such as sounds and
 * stills. Reading takes no lock and builds a Style from what the folder holds. A save goes through
 * plan, which works out and checks the whole document without writing, and then write, which
 * stores the document, copies the files and reads the folder back. The save holds the folder's
 * lock while it writes, and for an existing style the plan that gets written is made under the
 * same lock. Copied items are built under a temporary name and put in place by a rename.
 */
#include "core/styles/StyleLibrary.hpp"

#include "core/Ids.hpp"
#include "core/assets/Files.hpp"

#include "core/store/StoreSupport.hpp"
#include "core/support/LockedFile.hpp"
#include "core/text/StandardOrder.hpp"
#include "core/text/Unicode.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

KorvessanError noStyleNamed(const std::string& name) {
  return KorvessanError("style_not_found", "There's no style " + name + ".");
}

KorvessanError invalid(std::string message) {
  return KorvessanError("invalid_arguments", std::move(message));
}

KorvessanError cantCopy(const fs::path& from, const std::string& to) {
  return invalid("Can't copy " + from.filename().string() + " to " + to +
                 ": give a file or folder that exists and a path inside the style, like sounds/whoosh.wav.");
}

// Compares whole path components, not characters, so "/a/styles2" is not within "/a/styles". A
// path counts as within itself, which is why StyleLibrary::folder tests for equality separately.
bool isWithin(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

JSONValue encodeRules(const std::vector<StyleRule>& rules) {
  JSONValue out;
  toJSON(out, rules);
  return out;
}

// Names come in whatever order the file system gives, so callers that show them sort. A folder
// that can't be read gives no names instead of an error, which makes a missing part folder the
// same as an empty one.
std::vector<std::string> entryNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  return names;
}

// One process's turn at changing a style: an advisory lock on the folder's
// ".lock" file, held until this goes. Readers take none. Another program's
// turn is waited for as a film's lock is, at most 10 s: one stopped halfway
// through its change holds the lock for good.
class FolderLock {
public:
  explicit FolderLock(const fs::path& folder)
      : lock_(folder / ".lock", 0644, LockedFile::Links::refuse, std::chrono::seconds(10)) {
    // Running out of time is told apart from other failures, because only then does trying again
    // in a moment help. Any other failure is reported as a file error with its code.
    if (lock_.failure() == LockedFile::Failure::busy)
      throw KorvessanError("busy", "Another program held the style library at " + folder.string() +
                                       " past 10 seconds, so this change wasn’t saved. Make it again in a moment.");
    if (!lock_.held()) store::throwFileError("lock", folder / ".lock", lock_.error());
  }

private:
  LockedFile lock_;
};

// Owns one open file descriptor and closes it on destruction; -1 stands for none. It can be moved
// but not copied, as two owners would close the same number twice.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    // The swap hands the old descriptor to `other`, whose destructor closes it. partFolder relies
    // on this to let go of each parent folder as it steps down.
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  // The open folder by a path that keeps meaning it, whatever is renamed meanwhile.
  fs::path path() const { return fs::path("/proc/self/fd") / std::to_string(fd_); }

private:
  int fd_;
};

Descriptor openFolder(const fs::path& folder) {
  // O_DIRECTORY makes opening a plain file fail at once, and O_CLOEXEC keeps the descriptor out of
  // programs this process starts.
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) store::throwFileError("open", folder, errno);
  return fd;
}

// Copies `source` (a file or folder; links inside a folder stay links) into
// `parent` as `name`, in place of what stands there, in one step.
void replaceIn(const Descriptor& parent, const std::string& name, const fs::path& source, const fs::path& shown) {
  std::error_code ec;
  // The given item itself is what the caller asked for; inside it nothing is followed.
  const fs::path from = fs::canonical(source, ec);
  if (ec) store::throwFileError("copy", source, ec.value());
  // The copy is built beside its final place because a rename can't cross file systems. For
  // "whoosh.wav" the name is ".whoosh.wav-" and a fresh id; the leading dot makes
  // StyleLibrary::list pass over a style folder that is still being copied.
  const std::string temporary = "." + name + "-" + newUpperUUID();
  const fs::path copy = parent.path() / temporary;
  if (fs::is_directory(from)) {
    fs::copy(from, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!ec) fs::remove(copy / ".lock", ec);  // a style's writers' lock stays with its style
  } else {
    fs::copy_file(from, copy, ec);
  }
  // A copy that stopped halfway is removed and the old item is left untouched. The clean-up uses
  // its own error code so that the first failure is the one reported.
  if (ec) {
    std::error_code ignored;
    fs::remove_all(copy, ignored);
    store::throwFileError("copy", source, ec.value());
  }
  // Exchanges the two names in one step, so a reader finds either the old item or the new one
  // under `name`, never a gap. Both names must exist for this; ENOENT therefore usually means that
  // nothing stands there yet.
  if (::renameat2(parent.get(), temporary.c_str(), parent.get(), name.c_str(), RENAME_EXCHANGE) == 0) {
    fs::remove_all(copy, ec);  // the old item, now under the temporary name
    return;
  }
  int err = errno;
  // The first-time case. RENAME_NOREPLACE fails if another writer has put something under the name
  // since the exchange was tried, instead of overwriting it.
  if (err == ENOENT && ::renameat2(parent.get(), temporary.c_str(), parent.get(), name.c_str(), RENAME_NOREPLACE) == 0)
    return;
  // After ENOENT the second rename has run too, so errno now holds its reason.
  if (err == ENOENT) err = errno;
  store::throwFileError("replace", shown, err);
}

// The folder that will hold `to` inside the style, made as needed; every
// folder on the way must be a real folder, never a link.
Descriptor partFolder(const fs::path& style, const StyleLibrary::FilePair& pair,
                      const std::optional<KorvessanError>& refusal = std::nullopt) {
  Descriptor at = openFolder(style);
  const fs::path to(pair.to);
  for (const fs::path& piece : to.parent_path()) {
    const std::string part = piece.string();
    // An existing entry is fine at this point; the open below finds out whether it is a real
    // folder.
    if (::mkdirat(at.get(), part.c_str(), 0755) != 0 && errno != EEXIST)
      store::throwFileError("make", style / to.parent_path(), errno);
    Descriptor next(::openat(at.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) {
      // Linux reports a link opened with these flags as ELOOP or ENOTDIR, and a plain file as
      // ENOTDIR. These get the refusal, other errors a file error.
      if (errno == ELOOP || errno == ENOTDIR) throw refusal ? *refusal : cantCopy(pair.from, pair.to);
      store::throwFileError("open", style / to.parent_path(), errno);
    }
    at = std::move(next);
  }
  return at;
}

// Throws when a style other than the house style is missing or doesn't read. The house style loads
// in any case, as StyleLibrary::house falls back to an empty one.
Style load(const std::string& id, const fs::path& styles) {
  return id == StyleLibrary::houseID ? StyleLibrary::house(styles)
                                     : StyleLibrary::read(StyleLibrary::folder(id, styles));
}

// A save worked out in full, before anything is written.
struct Plan {
  fs::path folder;
  JSONValue document;
  std::vector<StyleLibrary::FilePair> files;
  bool house = false;
};

// Checks what a caller hands in, and is stricter than the readers in Style: they skip an entry
// that doesn't decode, whereas here one bad entry refuses the whole save. Members that are missing
// or null pass, since null asks for removal.
void checkTokens(const JSONValue& tokens) {
  if (const JSONValue& layouts = json::member(tokens, "layouts"); !layouts.is_null()) {
    bool good = layouts.is_array();
    for (size_t i = 0; good && i < layouts.size(); ++i) {
      try {
        FrameLayout layout = decode<FrameLayout>(layouts[i]);
        good = layout.name && !layout.name->empty();
      } catch (const KorvessanError&) {
        good = false;
      }
    }
    if (!good)
      throw invalid(
          "layouts is a list of named layouts: [{name, kind: screenAndYou|you|screen|sideBySide, corner?, "
          "size?, shape?, screen?, edge?}].");
  }
  if (const JSONValue& moves = json::member(tokens, "moves"); !moves.is_null()) {
    try {
      decode<StyleMoves>(moves);
    } catch (const KorvessanError&) {
      throw invalid(
          "moves is {punchIn?: {scales, keepIn?}, emphasisPunch?: {scale, everySeconds?}, slowPush?: {from, "
          "to, longerThan}, screenZoom?: {min, max, in, out, hold}}.");
    }
  }
  if (const JSONValue& transitions = json::member(tokens, "transitions"); transitions.is_array()) {
    for (const JSONValue& entry : transitions) {
      auto t = StyleTransition::read(entry);
      if (!t || t->name.empty())
        throw invalid(
            "transitions is a list of named transitions: [{name, type, frames, params?, file? "
            "(transitions/<name>.glsl), sound? (sounds/<name>.wav), soundDB?}].");
    }
  }
}

// Works out a save in full and throws on anything it refuses, without touching the disk. The order
// of the steps decides who wins: the stored document first, then given tokens, then rules from a
// guide, then rules given outright, then name and summary.
Plan plan(const StyleLibrary::Changes& c, const fs::path& styles) {
  Plan p;
  p.document = JSONValue::object();
  p.document["format"] = 2;
  p.document["rules"] = JSONValue::array();
  // 1. Which style.
  if (c.id && *c.id == StyleLibrary::houseID) {
    p.house = true;
    p.folder = styles / "house";
    // Starting from the stored tokens carries over members that this code knows nothing about.
    p.document = StyleLibrary::house(styles).tokens;
    p.document["name"] = std::string(StyleLibrary::houseName);
  } else if (c.id) {
    std::error_code ec;
    if (!StyleLibrary::isSafe(*c.id) || !fs::exists(styles / *c.id / StyleLibrary::tokensFile, ec))
      throw KorvessanError("style_not_found", "There's no style " + *c.id + ". korvessan_styles lists them.");
    p.folder = styles / *c.id;
    Style style = StyleLibrary::read(p.folder);
    p.document = style.tokens;
    // Once saved, a style's rules live in style.json, not in its guide.
    if (!p.document.contains("rules") && !c.rules && !c.guide)
      p.document["rules"] = encodeRules(StyleLibrary::rulesFromGuide(style.guide()));
  } else {
    const std::string name = text::trimmed(c.name.value_or(""));
    if (name.empty()) throw invalid("A new style needs a name.");
    p.folder = styles / StyleLibrary::newID(name, styles);
  }
  // 2. Tokens.
  if (c.tokens && !c.tokens->is_null()) {
    if (!c.tokens->is_object())
      throw invalid("tokens is an object of the style's values, like {\"colors\": {\"accent\": \"#FFC800\"}}.");
    // Merges at the top level only. {"colors": {"accent": "#FFC800"}, "pace": null} replaces all
    // of "colors", removes "pace" and leaves the other members alone. "format" and "rules" are
    // skipped because they are set by the steps below.
    for (const auto& [key, value] : c.tokens->items()) {
      if (key == "format" || key == "rules") continue;
      if (value.is_null())
        p.document.erase(key);
      else
        p.document[key] = value;
    }
    // Tests only the tokens given now, not the merged document, so an unreadable entry stored
    // earlier doesn't block an unrelated change.
    checkTokens(*c.tokens);
  }
  // 3, 4. Rules from a guide, then rules given.
  if (c.guide) p.document["rules"] = encodeRules(StyleLibrary::rulesFromGuide(*c.guide));
  // Runs after the guide step, so when both are given these rules replace the guide's. Blank rules
  // are dropped without an error.
  if (c.rules) {
    std::vector<StyleRule> kept;
    for (const StyleRule& rule : *c.rules)
      if (!text::trimmed(rule.text).empty()) kept.push_back(rule);
    p.document["rules"] = encodeRules(kept);
  }
  // 5-9.
  p.document["format"] = 2;
  if (!p.house && c.name)
    if (std::string name = text::trimmed(*c.name); !name.empty()) p.document["name"] = name;
  if (c.summary) p.document["summary"] = text::trimmed(*c.summary);
  // Tested on the finished document, because the tokens may have removed or replaced the name.
  // StyleLibrary::read would refuse such a file after it was written.
  if (auto name = json::asString(json::member(p.document, "name")); !name || name->empty())
    throw invalid("A style needs a name.");
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  p.document["updatedAt"] = static_cast<int64_t>(std::llround(now));
  // 10. Files.
  for (const StyleLibrary::FilePair& pair : c.files) {
    std::error_code ec;
    if (!StyleLibrary::isSafe(pair.to) || !fs::exists(pair.from, ec)) throw cantCopy(pair.from, pair.to);
  }
  p.files = c.files;
  return p;
}

// Stores the document, then the files, then reads everything back, so the returned style's
// contents include what was just copied. Must be called with the folder's lock held.
Style write(const Plan& p) {
  std::error_code ec;
  fs::create_directories(p.folder, ec);
  if (ec) store::throwFileError("make", p.folder, ec.value());
  AssetFiles::writeAtomically(p.folder / StyleLibrary::tokensFile, json::dump(p.document, true));
  for (const StyleLibrary::FilePair& pair : p.files) {
    Descriptor parent = partFolder(p.folder, pair);
    replaceIn(parent, fs::path(pair.to).filename().string(), pair.from, p.folder / pair.to);
  }
  Style style = StyleLibrary::read(p.folder);
  if (p.house) style.name = std::string(StyleLibrary::houseName);
  return style;
}

// Works the change out and writes it while holding the style's lock, so two
// writers' changes never overwrite each other. A change that is refused is
// refused before the folder is made.
Style whileLocked(const fs::path& folder, const std::function<Plan()>& make) {
  std::error_code ec;
  // Called only for its exceptions; the plan is discarded. `make` can therefore run twice and must
  // change nothing outside the plan it returns.
  if (!fs::is_directory(folder, ec)) make();
  fs::create_directories(folder, ec);
  if (ec) store::throwFileError("make", folder, ec.value());
  FolderLock lock(folder);
  // Planned again under the lock, so the document it starts from includes whatever a writer
  // finished while this one waited.
  return write(make());
}

fs::path changedFolder(const std::string& id, const fs::path& styles) {
  return id == StyleLibrary::houseID ? styles / "house" : StyleLibrary::folder(id, styles);
}

Style changeRules(const std::string& id, const fs::path& styles,
                  const std::function<std::vector<StyleRule>(std::vector<StyleRule>)>& change) {
  return whileLocked(changedFolder(id, styles), [&] {
    // The rules are loaded inside this function, hence under the lock, so `change` works on the
    // latest list. Rules that came from guide.md go into style.json with this save.
    StyleLibrary::Changes c;
    c.id = id;
    c.rules = change(load(id, styles).rules());
    return plan(c, styles);
  });
}

}  // namespace

// --- Paths and contents ---------------------------------------------------------

bool StyleLibrary::isSafe(const std::string& path) {
  // Accepts only relative paths whose parts are non-empty and don't start with a dot:
  // "sounds/whoosh.wav" passes, while "/a", "a//b", "a/", "../a" and ".lock" fail. The dot rule
  // covers "..", the lock file and the temporary copies together.
  if (path.empty() || path[0] == '/') return false;
  size_t start = 0;
  while (true) {
    size_t end = path.find('/', start);
    std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part[0] == '.') return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

fs::path StyleLibrary::folder(const std::string& name, const fs::path& styles) {
  if (!isSafe(name)) throw noStyleNamed(name);
  std::error_code ec;
  // Both paths are resolved before they are compared, since a link above the library would
  // otherwise make its own folders look as if they lay outside. Weakly canonical also accepts a
  // folder that doesn't exist yet; that is left for read to report.
  const fs::path library = fs::weakly_canonical(fs::absolute(styles), ec);
  if (ec) throw noStyleNamed(name);
  const fs::path target = fs::weakly_canonical(library / name, ec);
  // A link inside the library may not lead out of it.
  if (ec || target == library || !isWithin(target, library)) throw noStyleNamed(name);
  return target;
}

const std::set<std::string>& StyleLibrary::audio() {
  // Written in lower case because contents() lower-cases a file's extension before looking it up
  // here.
  static const std::set<std::string> extensions = {"wav", "aif", "aiff", "m4a", "mp3", "caf"};
  return extensions;
}

const std::vector<StyleLibrary::Part>& StyleLibrary::parts() {
  // contents() matches these folder names one by one and puts whatever is left over into stills,
  // so a new part needs its own branch there.
  static const std::vector<Part> list = {{"transitions", {"glsl"}}, {"effects", {"glsl"}},
                                         {"sounds", audio()},       {"music", audio()},
                                         {"fonts", {"ttf", "otf"}}, {"stills", {"jpg", "jpeg", "png", "heic"}}};
  return list;
}

void StyleLibrary::copyInto(const fs::path& folder, const FilePair& pair, const KorvessanError& refusal) {
  // Copies one item into the folder with the same steps as a save, but takes no lock and doesn't
  // touch style.json.
  Descriptor parent = partFolder(folder, pair, refusal);
  replaceIn(parent, fs::path(pair.to).filename().string(), pair.from, folder / pair.to);
}

StyleContents StyleLibrary::contents(const fs::path& folder) {
  StyleContents out;
  std::error_code ec;
  // A graphic is a folder and counts only when it has an index.html; the other parts are listed by
  // file extension.
  for (const std::string& name : entryNames(folder / "graphics"))
    if (fs::exists(folder / "graphics" / name / "index.html", ec)) out.graphics.push_back(name);
  for (const Part& part : parts()) {
    std::vector<std::string>& list = part.folder == "transitions" ? out.transitions
                                     : part.folder == "effects"   ? out.effects
                                     : part.folder == "sounds"    ? out.sounds
                                     : part.folder == "music"     ? out.music
                                     : part.folder == "fonts"     ? out.fonts
                                                                  : out.stills;
    for (const std::string& name : entryNames(folder / part.folder)) {
      std::string extension = fs::path(name).extension().string();
      // Skips names with no extension and names that end in a dot. "Whoosh.WAV" gives ".WAV", is
      // looked up as "wav" and is listed under its original name.
      if (extension.size() < 2) continue;
      if (part.extensions.count(text::lowercased(extension.substr(1)))) list.push_back(name);
    }
  }
  for (auto* list : {&out.graphics, &out.transitions, &out.effects, &out.sounds, &out.music, &out.fonts, &out.stills})
    std::sort(list->begin(), list->end());
  out.look = fs::exists(folder / lookFile, ec);
  return out;
}

// --- Reading ----------------------------------------------------------------------

Style StyleLibrary::read(const fs::path& folder) {
  const std::string folderName = folder.filename().string();
  std::ifstream in(folder / tokensFile, std::ios::binary);
  std::stringstream bytes;
  if (in.is_open()) bytes << in.rdbuf();
  // An empty file ends here as well, since inserting no characters sets the stream's fail bit.
  if (!in.is_open() || in.bad() || !bytes)
    throw KorvessanError("style_not_found", "There's no style in " + folderName + ".");
  JSONValue document;
  try {
    document = json::parse(bytes.str());
  } catch (const KorvessanError&) {
    // Broken JSON becomes null, so it gets the same "needs at least a name" message as a document
    // without one.
    document = JSONValue();
  }
  auto name = json::asString(json::member(document, "name"));
  if (!document.is_object() || !name || name->empty())
    throw KorvessanError("style_invalid", folderName + "/" + std::string(tokensFile) +
                                              " needs at least a name: {\"name\": \"…\", \"summary\": \"…\"}.");
  Style style;
  style.id = folderName;
  style.url = folder;
  style.name = *name;
  style.summary = json::asString(json::member(document, "summary")).value_or("");
  style.updatedAt = json::asDouble(json::member(document, "updatedAt")).value_or(0);
  style.tokens = std::move(document);
  style.contents = contents(folder);
  return style;
}

std::vector<Style> StyleLibrary::list(const fs::path& styles) {
  std::vector<Style> out;
  for (const std::string& name : entryNames(styles)) {
    // Leaves out hidden names, such as temporary copies, and the house style, which is loaded on
    // its own.
    if (name.empty() || name[0] == '.' || name == houseID) continue;
    try {
      // A folder that doesn't read as a style is passed over, so one broken style can't hide the
      // rest.
      out.push_back(read(styles / name));
    } catch (const KorvessanError&) {
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Style& a, const Style& b) { return text::standardCompare(a.name, b.name) < 0; });
  return out;
}

// Doesn't fail for a missing or unreadable house style: an empty one is made in memory and nothing
// is written. The id and name are fixed here, whatever the file says.
Style StyleLibrary::house(const fs::path& styles) {
  try {
    Style style = read(styles / "house");
    style.id = std::string(houseID);
    style.name = std::string(houseName);
    return style;
  } catch (const KorvessanError&) {
    Style style;
    style.id = std::string(houseID);
    style.url = styles / "house";
    style.name = std::string(houseName);
    style.tokens = JSONValue::object();
    style.tokens["format"] = 2;
    style.tokens["name"] = std::string(houseName);
    // The empty list matters: without "rules", Style::rules would turn to the guide.
    style.tokens["rules"] = JSONValue::array();
    return style;
  }
}

std::optional<Style> StyleLibrary::film(const fs::path& filmFolder, const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  try {
    Style style = read(filmFolder / StyleLibrary::filmFolder);
    // The film's copy lies in a folder with a fixed name, which read takes for the id, so the
    // library id is put back.
    style.id = *id;
    return style;
  } catch (const KorvessanError&) {
    return std::nullopt;
  }
}

// Gives the film its own copy of the style, so later changes in the library don't reach it until
// this is called again. No style removes the copy.
void StyleLibrary::use(const std::optional<Style>& style, const fs::path& film) {
  const fs::path target = film / filmFolder;
  std::error_code ec;
  if (!style) {
    // Looks at the entry itself, not at what it points to, so a link whose target is gone is still
    // removed.
    if (fs::exists(fs::symlink_status(target, ec))) {
      fs::remove_all(target, ec);
      if (ec) store::throwFileError("remove", target, ec.value());
    }
    return;
  }
  replace(target, style->url);
}

AppliedStyle StyleLibrary::applied(const std::optional<Style>& style, const fs::path& styles) {
  return AppliedStyle{house(styles), style};
}

// --- Writing ----------------------------------------------------------------------

Style StyleLibrary::save(const Changes& changes, const fs::path& styles) {
  if (!changes.id) {
    // Planned once and before the folder exists. Planning again after it was made would find the
    // name taken and choose the next one, such as "my-style-2".
    Plan p = plan(changes, styles);
    std::error_code ec;
    fs::create_directories(p.folder, ec);
    if (ec) store::throwFileError("make", p.folder, ec.value());
    FolderLock lock(p.folder);
    return write(p);
  }
  // plan throws for such an id, so write isn't reached. Going on to whileLocked would build a
  // folder path from it first.
  if (*changes.id != houseID && !isSafe(*changes.id)) return write(plan(changes, styles));  // refused there
  return whileLocked(*changes.id == houseID ? styles / "house" : styles / *changes.id,
                     [&] { return plan(changes, styles); });
}

Style StyleLibrary::create(const std::string& name, const std::optional<std::string>& summary,
                           const std::optional<std::vector<StyleRule>>& rules, const fs::path& styles) {
  Changes c;
  c.name = name;
  c.summary = summary;
  c.rules = rules;
  return save(c, styles);
}

Style StyleLibrary::keep(const StyleRule& rule, const std::string& styleID, const fs::path& styles) {
  // Called for its exception, so a missing style is reported before the rule's words are looked
  // at.
  load(styleID, styles);
  if (text::trimmed(rule.text).empty()) throw invalid("A rule needs words.");
  return changeRules(styleID, styles, [&](std::vector<StyleRule> rules) {
    rules.push_back(rule);
    return rules;
  });
}

Style StyleLibrary::remove(const std::set<std::string>& ruleIDs, const std::string& styleID, const fs::path& styles) {
  load(styleID, styles);
  return changeRules(styleID, styles, [&](std::vector<StyleRule> rules) {
    // Unknown ids are ignored and the style is saved all the same. Made ids are stored with that
    // save: removing "rule-2" of three leaves "rule-1" and "rule-3", and the last one keeps its
    // id.
    std::erase_if(rules, [&](const StyleRule& r) { return ruleIDs.count(r.id) > 0; });
    return rules;
  });
}

// Makes a folder name from a style's name. "My Style!" becomes "my-style-" and, once empty pieces
// are dropped, "my-style". Letters and digits of any script are kept.
std::string StyleLibrary::newID(const std::string& name, const fs::path& folder) {
  icu::UnicodeString lower = icu::UnicodeString::fromUTF8(text::lowercased(name));
  icu::UnicodeString kept;
  // Steps by whole code points, as a character outside the basic plane takes two units in a
  // UnicodeString.
  for (int32_t i = 0; i < lower.length(); i = lower.moveIndex32(i, 1)) {
    const UChar32 c = lower.char32At(i);
    const bool letterOrNumber = (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
    kept.append(letterOrNumber ? c : UChar32('-'));
  }
  std::string dashed;
  kept.toUTF8String(dashed);
  std::string joined;
  size_t start = 0;
  // Joins the pieces between dashes with one dash each, which also removes dashes at both ends.
  // `<=` with `end + 1` lets the loop finish after the last piece.
  while (start <= dashed.size()) {
    size_t end = dashed.find('-', start);
    if (end == std::string::npos) end = dashed.size();
    if (end > start) joined += (joined.empty() ? "" : "-") + dashed.substr(start, end - start);
    start = end + 1;
  }
  // A name with no letter or digit, such as "!!!", falls back to "style". Cutting by grapheme
  // keeps an accent or mark with its letter; a number added below may take the result past 48.
  const std::string base = joined.empty() ? "style" : text::graphemePrefix(joined, 48);
  std::string candidate = base;
  std::error_code ec;
  // The house id is never given out, even when no house folder exists. A link whose target is gone
  // counts as taken as well.
  for (int n = 2; candidate == houseID || fs::exists(fs::symlink_status(folder / candidate, ec)); ++n)
    candidate = base + "-" + std::to_string(n);
  return candidate;
}

void StyleLibrary::replace(const fs::path& target, const fs::path& source) {
  // The target's parent folder must already exist, since openFolder throws otherwise; the target
  // itself may be missing.
  replaceIn(openFolder(target.parent_path()), target.filename().string(), source, target);
}

// --- The guide --------------------------------------------------------------------

std::string StyleLibrary::guideTemplate(const std::string& name, const std::string& summary) {
  // rulesFromGuide compares guides with this text to ignore what nobody filled in. Each hint must
  // stay on one line for that, and each heading must begin with an area id. Changing a hint makes
  // guides that still hold the old wording yield it as a rule.
  return "# " + name + "\n\n" + (summary.empty() ? "What this style is, and the videos it's for." : summary) +
         "\n\n## Pace\nHow long shots hold, how tight the pauses are, how soon it gets to the point.\n\n"
         "## Picture\nFraming, punch-ins, B-roll and screen recordings: how often the picture changes, and with "
         "what.\n\n"
         "## Graphics\nTitles, lower thirds, callouts: when they come in, how they move, how long they stay.\n\n"
         "## Captions\nOn or off, how many words at a time, where, and how they look.\n\n"
         "## Transitions\nHard cuts, or which transitions, how long, and where they belong.\n\n"
         "## Sound\nSound effects (whooshes, pops, clicks): when they play and how loud.\n\n"
         "## Music\nWhat kind, how loud under talking, where it drops out.\n\n"
         "## Color\nThe look, and how strong.\n\n"
         "## Avoid\nWhat never happens in this style.\n";
}

// Every paragraph or list item under a heading becomes one rule. "## Pace", "- Cut fast", "on the
// beat" gives one rule in "pace" with the text "Cut fast on the beat"; text before the first
// heading goes to "general".
std::vector<StyleRule> StyleLibrary::rulesFromGuide(const std::string& guide) {
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
      size_t end = text.find('\n', start);
      out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) return out;
      start = end + 1;
    }
  };
  static const std::set<std::string> templateLines = [&] {
    std::set<std::string> out;
    for (const std::string& line : lines(guideTemplate("", "")))
      if (!line.empty()) out.insert(text::trimmedOfSpaces(line));
    return out;
  }();

  std::vector<StyleRule> rules;
  std::string area = "general";
  std::vector<std::string> pending;
  // Ends the paragraph being gathered: joins its lines with spaces, removes the bold marks and
  // adds a rule unless nothing or only template text is left. Ids count the rules added, so
  // skipped paragraphs leave no gaps.
  auto flush = [&] {
    std::string joined;
    for (size_t i = 0; i < pending.size(); ++i) joined += (i ? " " : "") + pending[i];
    pending.clear();
    for (size_t at; (at = joined.find("**")) != std::string::npos;) joined.erase(at, 2);
    joined = text::trimmedOfSpaces(joined);
    // The spelling with a curly apostrophe isn't in the template's lines, so it needs its own
    // test.
    if (joined.empty() || templateLines.count(joined) || joined == "What this style is, and the videos it's for." ||
        joined == "What this style is, and the videos it’s for.")
      return;
    rules.push_back(
        StyleRule{"rule-" + std::to_string(rules.size() + 1), StyleRule::areaOf(area), joined, std::nullopt});
  };
  auto startsWith = [](const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; };
  for (const std::string& raw : lines(guide)) {
    const std::string line = text::trimmedOfSpaces(raw);
    if (startsWith(line, "## ")) {
      // Flushed before `area` changes, or the last paragraph would be filed under the new heading.
      flush();
      // The heading's first word names the area.
      const std::string rest = line.substr(3);
      const size_t b = rest.find_first_not_of(' ');
      const size_t e = b == std::string::npos ? b : rest.find(' ', b);
      area = StyleRule::areaOf(b == std::string::npos ? "" : rest.substr(b, e == std::string::npos ? e : e - b));
    } else if (startsWith(line, "# ") || line.empty()) {
      flush();
    } else if (startsWith(line, "- ") || startsWith(line, "* ")) {
      flush();
      // A new item starts with its own words, and plain lines that follow are added to it until a
      // blank line, heading or next item.
      pending = {line.substr(2)};
    } else {
      pending.push_back(line);
    }
  }
  // The last paragraph has no line after it to end it.
  flush();
  return rules;
}

}  // namespace korvessan
