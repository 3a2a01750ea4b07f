/*
 * Reads scene, setup and take out of the folder and file names of dropped footage. places() drives
 * it: it resolves each file's path, leaves out camera card folders, takes the outermost folder
 * that reads as a scene and reads the folder below it as the setup. Lettering the unnamed setups
 * and numbering the takes come after that, over the whole result, because both depend on the other
 * files of the same scene or folder. The name readers keep no state beyond their compiled
 * patterns, so places() can remember their answers by name.
 */
#include "core/directing/FootageFolders.hpp"

#include "core/text/StandardOrder.hpp"
#include "core/text/Unicode.hpp"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <set>
#include <unordered_map>

namespace korvessan {

namespace {

namespace fs = std::filesystem;

// A compiled pattern, made once; each use gets a matcher of its own.
class Pattern {
public:
  // A pattern that doesn't compile leaves the pointer empty, and match() then finds nothing in any
  // text.
  explicit Pattern(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    pattern_.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, status));
    if (U_FAILURE(status)) pattern_.reset();
  }

  // The groups of a match of the whole text (or of the leftmost match when
  // `anywhere`); none when it doesn't match. A group that took no part is absent.
  std::optional<std::vector<std::optional<std::string>>> match(const std::string& text, bool anywhere = false) const {
    if (!pattern_) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string without copying it, so it has to be declared first and
    // outlive the matcher.
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> m(pattern_->matcher(input, status));
    if (U_FAILURE(status)) return std::nullopt;
    const bool found = anywhere ? m->find(status) : m->matches(status);
    if (U_FAILURE(status) || !found) return std::nullopt;
    std::vector<std::optional<std::string>> groups;
    // Group 0 is the whole match and is left out, so index 0 of the result is the pattern's first
    // group.
    for (int32_t g = 1; g <= m->groupCount(); ++g) {
      if (m->start(g, status) < 0 || U_FAILURE(status)) {
        // ICU calls do nothing while the status holds an error, so it is cleared before the next
        // group is read.
        status = U_ZERO_ERROR;
        groups.emplace_back();
        continue;
      }
      std::string out;
      m->group(g, status).toUTF8String(out);
      groups.emplace_back(std::move(out));
    }
    return groups;
  }

private:
  std::unique_ptr<icu::RegexPattern> pattern_;
};

// A decimal integer of ASCII digits only; other digits don't read.
std::optional<int64_t> decimal(const std::string& digits) {
  int64_t v = 0;
  // Reads "12" as 12 and refuses "12a", since the whole text must be used, as well as numbers too
  // large for 64 bits. The minus sign is checked apart because from_chars would accept it.
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || digits[0] == '-')
    return std::nullopt;
  return v;
}

std::string upper(const std::string& s) {
  return text::uppercased(s);
}

// Spaces and tabs and the like, not line breaks, from both ends.
std::string trimmedWhiteSpace(const std::string& s) {
  // Works on code points rather than bytes or halves of pairs, so no character is cut in two.
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
  auto blank = [](UChar32 c) {
    return c != '\n' && c != '\r' && c != 0x0B && c != 0x0C && c != 0x85 && c != 0x2028 && c != 0x2029 &&
           u_isUWhiteSpace(c);
  };
  int32_t b = 0, e = u.length();
  while (b < e && blank(u.char32At(b))) b = u.moveIndex32(b, 1);
  while (e > b) {
    // The end is exclusive, so the character to test is the one before it.
    int32_t prev = u.moveIndex32(e, -1);
    if (!blank(u.char32At(prev))) break;
    e = prev;
  }
  std::string out;
  u.tempSubStringBetween(b, e).toUTF8String(out);
  return out;
}

std::string underscoresAsSpaces(std::string s) {
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

bool startsWithNumber(const std::string& s) {
  if (s.empty()) return false;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
  // Wider than ASCII digits: any character with a numeric value counts, a fraction sign for one.
  return u_getIntPropertyValue(u.char32At(0), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::vector<std::string> components(const fs::path& p) {
  std::vector<std::string> out;
  // A trailing slash gives an empty last part; dropping it lets a folder compare equal with and
  // without the slash.
  for (const fs::path& part : p)
    if (!part.empty()) out.push_back(part.string());
  return out;
}

// Follows links as far as the path exists. If that fails, the path is only tidied as text, and
// links in it stay.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? p.lexically_normal() : r;
}

}  // namespace

// Scene 3 with setup "A" gives "3A". A file with no setup has no code.
std::optional<std::string> FootagePlace::setupCode() const {
  if (!setup) return std::nullopt;
  return std::to_string(scene) + *setup;
}

void feed(HashFeed& h, const FootagePlace& v) {
  h(v.scene, v.sceneTitle, v.setup, v.setupDescription, v.take, v.folder);
}

void toJSON(JSONValue& out, const FootagePlace& v) {
  out = JSONValue::object();
  put(out, "scene", v.scene);
  put(out, "sceneTitle", v.sceneTitle);
  put(out, "setup", v.setup);
  put(out, "setupDescription", v.setupDescription);
  put(out, "take", v.take);
  put(out, "folder", v.folder);
}

void fromJSON(const JsonIn& in, FootagePlace& v) {
  in.req("scene", v.scene);
  in.req("sceneTitle", v.sceneTitle);
  in.opt("setup", v.setup);
  in.opt("setupDescription", v.setupDescription);
  in.opt("take", v.take);
  in.req("folder", v.folder);
}

// The name is upper-cased first, so case doesn't matter. Besides the fixed names, three digits
// with exactly five more characters count, as in "100MEDIA", and "CLIPS" with three digits, as in
// "CLIPS001".
bool FootageFolders::isCameraCard(const std::string& name) {
  static const std::set<std::string> cards = {"DCIM",   "PRIVATE",  "M4ROOT", "CLIP",   "AVCHD", "BDMV",  "STREAM",
                                              "XDROOT", "CONTENTS", "MISC",   "THMBNL", "SUB",   "PROXY", "PROXIES"};
  static const Pattern numbered("\\d{3}[A-Z0-9_]{5}");
  static const Pattern clips("CLIPS\\d{3}");
  const std::string u = upper(name);
  return cards.count(u) || numbered.match(u) || clips.match(u);
}

// "Scene 12 - Kitchen" gives 12 and "Kitchen", and plain "12" gives 12 and "Scene 12". The number
// must be followed by a separator or the end, so "12A" and "2024" aren't scenes.
std::optional<std::pair<int64_t, std::string>> FootageFolders::scene(const std::string& name) {
  static const Pattern pattern("(?i)(?:scene|sc|s)?[\\s_.-]*(\\d{1,3})(?:[\\s_.:-]+(.*))?");
  static const Pattern dated("^\\d{1,4}[-_.]\\d{1,2}");
  auto m = pattern.match(name);
  if (!m) return std::nullopt;
  auto number = decimal(*(*m)[0]);
  // The pattern's digit class also takes digits of other scripts, which decimal() refuses.
  if (!number) return std::nullopt;
  std::string title = (*m)[1] ? trimmedWhiteSpace(underscoresAsSpaces(*(*m)[1])) : std::string();
  // Keeps dates from reading as scenes: "05-12 Kitchen" would be scene 5 titled "12 Kitchen". Both
  // tests are needed, so that "3 2 cops" stays scene 3 with the title "2 cops".
  if (startsWithNumber(title) && dated.match(name, true)) return std::nullopt;
  if (title.empty()) title = "Scene " + std::to_string(*number);
  return std::make_pair(*number, title);
}

// The whole name must be the camera, letter last or first: "Cam A", "camera_a" and "A cam" all
// give "A", but "Cam A close" gives none.
std::optional<std::string> FootageFolders::camera(const std::string& name) {
  static const Pattern before("(?i)cam(?:era)?[\\s_-]*([a-z])");
  static const Pattern after("(?i)([a-z])[\\s_-]*cam(?:era)?");
  auto m = before.match(name);
  if (!m) m = after.match(name);
  if (!m || !(*m)[0]) return std::nullopt;
  return upper(*(*m)[0]);
}

// Returns the letter and the description, trying the strictest form first. "3A" gives "A" and no
// description, "A cam" gives "A" and the full name, "3b_wide" gives "B" and "wide". "A Wide shot"
// gives "A" and "Wide shot", while "A wide shot" keeps its whole name and gets no letter, because
// after a bare space the next word needs a capital.
std::pair<std::string, std::string> FootageFolders::setup(const std::string& name) {
  static const Pattern letter("(?i)(?:setup\\s*|\\d+)?([a-z])");
  static const Pattern worded("(?i)(?:setup\\s*([a-z])|\\d+([a-z]))[\\s_.:-]+(.+)");
  static const Pattern separated("([A-Z])\\s*[_.:-]\\s*(.+)");
  static const Pattern spaced("([A-Z])\\s+([A-Z].*)");
  const std::string cleaned = trimmedWhiteSpace(underscoresAsSpaces(name));
  if (auto m = letter.match(cleaned)) return {upper(*(*m)[0]), ""};
  if (auto c = camera(cleaned)) return {*c, cleaned};
  // The pattern has two places for the letter, after "setup" or after digits, and just one of them
  // takes part in a match.
  if (auto m = worded.match(cleaned)) return {upper((*m)[0] ? *(*m)[0] : *(*m)[1]), *(*m)[2]};
  if (auto m = separated.match(cleaned)) return {*(*m)[0], *(*m)[1]};
  if (auto m = spaced.match(cleaned)) return {*(*m)[0], *(*m)[1]};
  // An empty letter marks a setup that letterSetups() has to name later.
  return {"", cleaned};
}

// A marked number may stand anywhere: "3A_T2" gives 2. The mark must not follow a letter, so
// "shot2" gives none, and more than three digits, as in "T1234", don't count. Failing that, the
// whole stem may be a slate such as "3A-02", also 2.
std::optional<int64_t> FootageFolders::take(const std::string& stem) {
  static const Pattern marked("(?i)(?:^|[^a-z])(?:take|tk|t)[\\s_-]*(\\d{1,3})(?!\\d)");
  static const Pattern slate("\\d{1,3}[A-Za-z][_-](\\d{1,3})");
  if (auto m = marked.match(stem, true)) return decimal(*(*m)[0]);
  if (auto m = slate.match(stem)) return decimal(*(*m)[0]);
  return std::nullopt;
}

// Files outside their root, and files with no scene folder above them, are missing from the
// result.
std::map<std::string, FootagePlace> FootageFolders::places(const std::vector<Found>& files) {
  std::map<std::string, FootagePlace> out;
  // A dropped shoot is thousands of files in a few folders: each folder is
  // resolved and each folder name read once. A file that is itself a link
  // is resolved whole, since it may lead out of the folder.
  std::unordered_map<std::string, std::vector<std::string>> resolvedFolders;
  // The references returned here stay good while more folders are added, since an unordered_map
  // doesn't move its elements when it grows.
  auto folderParts = [&](const fs::path& folder) -> const std::vector<std::string>& {
    auto [at, fresh] = resolvedFolders.try_emplace(folder.string());
    if (fresh) at->second = components(resolved(folder));
    return at->second;
  };
  std::unordered_map<std::string, std::optional<std::pair<int64_t, std::string>>> sceneNames;
  auto sceneOf = [&](const std::string& name) -> const std::optional<std::pair<int64_t, std::string>>& {
    auto [at, fresh] = sceneNames.try_emplace(name);
    // A name that isn't a scene is remembered too, so it isn't matched again.
    if (fresh) at->second = scene(name);
    return at->second;
  };
  std::unordered_map<std::string, bool> cards;
  auto cardFolder = [&](const std::string& name) {
    auto [at, fresh] = cards.try_emplace(name);
    if (fresh) at->second = isCameraCard(name);
    return at->second;
  };
  std::unordered_map<std::string, std::pair<std::string, std::string>> setups;
  auto setupOf = [&](const std::string& name) -> const std::pair<std::string, std::string>& {
    auto [at, fresh] = setups.try_emplace(name);
    if (fresh) at->second = setup(name);
    return at->second;
  };
  for (const Found& found : files) {
    std::error_code ec;
    std::vector<std::string> file;
    if (fs::is_symlink(found.file, ec) || !found.file.has_parent_path()) {
      file = components(resolved(found.file));
    } else {
      file = folderParts(found.file.parent_path());
      file.push_back(found.file.filename().string());
    }
    const auto& root = folderParts(found.root);
    // The file must lie below the root, part by part. The size test also keeps the comparison from
    // running past the end of the shorter path.
    if (root.empty() || file.size() <= root.size() || !std::equal(root.begin(), root.end(), file.begin())) continue;
    std::vector<std::string> folders;
    // Starts at the root's own name, since the dropped folder may itself be the scene, and stops
    // before the file name. For root /shoot, the file /shoot/Scene 3/A/DCIM/x.mov leaves "shoot",
    // "Scene 3" and "A".
    for (size_t i = root.size() - 1; i + 1 < file.size(); ++i)
      if (!cardFolder(file[i])) folders.push_back(file[i]);

    std::optional<FootagePlace> place;
    // The outermost scene folder wins, and folders deeper than the one below it aren't read. The
    // example above ends as scene 3, setup "A", folder "Scene 3/A".
    for (size_t j = 0; j < folders.size() && !place; ++j) {
      const auto& s = sceneOf(folders[j]);
      if (!s) continue;
      place = FootagePlace{s->first, s->second, std::nullopt, std::nullopt, std::nullopt, folders[j]};
      if (j + 1 < folders.size()) {
        const auto& [code, description] = setupOf(folders[j + 1]);
        place->setup = code;
        place->setupDescription = description;
        place->folder += "/" + folders[j + 1];
      } else {
        // With no folder below the scene, the ones above it are searched for a camera, nearest
        // first. "Cam B/Scene 4/x.mov" gets setup "B", described as "Cam B", and its folder stays
        // "Scene 4".
        for (size_t k = j; k-- > 0;)
          if (auto c = camera(folders[k])) {
            place->setup = *c;
            place->setupDescription = folders[k];
            break;
          }
      }
    }
    if (place) out[found.file.string()] = *place;
  }

  letterSetups(out);
  numberTakes(out);
  return out;
}

void FootageFolders::letterSetups(std::map<std::string, FootagePlace>& out) {
  // Setup folders that gave no letter get the first free one of their scene.
  std::set<int64_t> scenes;
  for (const auto& [key, p] : out) scenes.insert(p.scene);
  for (int64_t number : scenes) {
    std::set<std::string> used;
    // The sorted set makes the letters depend on the folder names and not on the order in which
    // files were dropped.
    std::set<std::string> unlettered;  // sorted in plain text order
    for (const auto& [key, p] : out)
      if (p.scene == number && p.setup) {
        if (p.setup->empty())
          unlettered.insert(p.folder);
        else
          used.insert(*p.setup);
      }
    for (const std::string& folder : unlettered) {
      // The fallback when all 26 letters are taken; further folders then share "Z".
      std::string letter = "Z";
      for (char c = 'A'; c <= 'Z'; ++c)
        if (!used.count(std::string(1, c))) {
          letter = std::string(1, c);
          break;
        }
      // Taken at once, so the next folder moves on: with "A" in use, "Scene 3/Close" gets "B" and
      // "Scene 3/Wide" gets "C".
      used.insert(letter);
      for (auto& [key, p] : out)
        if (p.scene == number && p.folder == folder && p.setup && p.setup->empty()) p.setup = letter;
    }
  }
}

void FootageFolders::numberTakes(std::map<std::string, FootagePlace>& out) {
  // Takes are counted per setup folder, in the order a file browser lists
  // the folder; a file's own number stands only when the whole folder has
  // distinct ones.
  struct Named {
    // Points into the map, which gains and loses no entries while the groups are in use.
    FootagePlace* place;
    std::string name;
    std::optional<int64_t> number;
  };
  std::map<std::string, std::vector<Named>> groups;
  for (auto& [key, p] : out) {
    const fs::path file(key);
    if (p.setup)
      groups[std::to_string(p.scene) + "/" + p.folder].push_back(
          {&p, file.filename().string(), take(file.stem().string())});
    else
      p.take = take(file.stem().string());
  }
  for (auto& [group, files] : groups) {
    // Names that compare equal keep the order of their full paths, because the map was walked in
    // that order.
    std::stable_sort(files.begin(), files.end(),
                     [](const Named& a, const Named& b) { return text::standardCompare(a.name, b.name) < 0; });
    std::set<int64_t> distinct;
    bool own = true;
    // One missing or repeated number spoils the whole folder. Numbers 2 and 5 stand as they are,
    // but 1, 2, 2 become 1, 2, 3 by position.
    for (const Named& f : files) own = own && f.number && distinct.insert(*f.number).second;
    for (size_t i = 0; i < files.size(); ++i)
      files[i].place->take = own ? *files[i].number : static_cast<int64_t>(i + 1);
  }
}

}  // namespace korvessan
