/*
 * Lists the looks found on disk and saves the editor's own. Both kinds of list take a folder's
 * direct contents, keep one extension, sort by age and build entries; nothing is kept between
 * calls, so each call reads the folders again. A cube that can't be used is still listed, with its
 * problem, while an editor look whose JSON can't be read is left out. Saving ends in the same step
 * that builds listed editor entries, so a saved look and the same look listed later have the same
 * form.
 */
#include "media/looks/LooksLibrary.hpp"

#include "core/assets/Files.hpp"
#include "core/text/StandardOrder.hpp"
#include "core/text/Unicode.hpp"
#include "media/looks/LUTCache.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

struct Listed {
  fs::path path;
  double created = -std::numeric_limits<double>::infinity();  // unknown: the earliest
  // Empty when the entry's type couldn't be found out; folderGroups then doesn't take it for a
  // subfolder.
  std::optional<bool> folder;
};

// 12 s and 500000000 ns give 12.5. For present-day dates a double resolves about a quarter of a
// microsecond, so files made closer together than that can tie and fall back to their names.
double seconds(const struct statx_timestamp& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The birth time where the file system keeps one, else the earliest time it keeps.
double creationDate(const fs::path& file) {
  struct statx st {};
  // A symbolic link is dated by itself, not by what it points to.
  if (::statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_BASIC_STATS, &st) != 0)
    return -std::numeric_limits<double>::infinity();
  // statx can succeed without a birth time, so the mask has to be asked first; otherwise the
  // field's zero would read as 1970.
  if (st.stx_mask & STATX_BTIME) return seconds(st.stx_btime);
  return std::min({seconds(st.stx_atime), seconds(st.stx_mtime), seconds(st.stx_ctime)});
}

// A folder's direct contents, hidden names skipped; unlistable is empty.
std::vector<Listed> listing(const fs::path& folder) {
  std::vector<Listed> out;
  std::error_code error;
  // The error-code forms keep a missing or unreadable folder from throwing. If a step fails
  // midway, the entries gathered so far are returned.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().filename().string().starts_with('.')) continue;
    Listed item{entry->path()};
    item.created = creationDate(entry->path());
    std::error_code kind;
    bool isFolder = entry->is_directory(kind);
    if (!kind) item.folder = isFolder;
    out.push_back(std::move(item));
  }
  return out;
}

// Oldest first; equal dates by the file name's code points after NFC, so
// capitals come before small letters.
void inFileOrder(std::vector<Listed>& items) {
  // Dates are finite or minus infinity, never NaN, so the order stays consistent as the sort
  // requires. NFC makes an accented letter compare the same whether it is stored as one code point
  // or two.
  std::stable_sort(items.begin(), items.end(), [](const Listed& a, const Listed& b) {
    if (a.created != b.created) return a.created < b.created;
    return text::nfc(a.path.filename().string()) < text::nfc(b.path.filename().string());
  });
}

// Finding out means preparing the LUT, so listing a folder puts each of its cubes through
// LUTCache.
std::optional<std::string> problemOf(const std::string& path) {
  auto result = LUTCache::prepared(path);
  if (auto* error = std::get_if<KorvessanError>(&result)) return error->message();
  return std::nullopt;
}

// Takes its own copy of items, because folderGroups still needs the full listing for subfolders
// after the cubes are picked out.
std::vector<LookEntry> cubes(std::vector<Listed> items, const std::string& group) {
  std::erase_if(items, [](const Listed& l) { return text::lowercased(l.path.extension().string()) != ".cube"; });
  inFileOrder(items);
  std::vector<LookEntry> out;
  for (const auto& item : items) {
    std::string name = item.path.stem().string();
    std::string path = item.path.string();
    LookSettings settings{name, path, 1.0, {}, {}, "folder", std::nullopt};
    out.push_back(LookEntry{name, path, group, std::move(settings), problemOf(path)});
  }
  return out;
}

// Gives nothing both for a file that can't be read and for one that doesn't decode: editorLooks
// skips it, and saveEditorLook counts its stem as free.
std::optional<LookSettings> readLook(const fs::path& file) {
  auto bytes = AssetFiles::read(file);
  if (!bytes) return std::nullopt;
  try {
    return decodeText<LookSettings>(*bytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

LookEntry editorEntry(LookSettings settings, const fs::path& folder, const fs::path& json) {
  settings.by = "editor";
  // The JSON names its LUT by file name alone, such as "warm-dusk.cube", so the film's folder can
  // move. Here the name is joined to the folder the JSON is in.
  if (settings.lut && !settings.lut->starts_with("/")) settings.lut = (folder / *settings.lut).string();
  std::string path = settings.lut ? *settings.lut : json.string();
  std::optional<std::string> problem = settings.lut ? problemOf(*settings.lut) : std::nullopt;
  std::string name = settings.name;
  return LookEntry{std::move(name), std::move(path), std::string(LooksLibrary::editorGroup), std::move(settings),
                   std::move(problem)};
}

}  // namespace

bool LookGroup::byEditor() const {
  return name == LooksLibrary::editorGroup;
}

void toJSON(JSONValue& out, const LookEntry& e) {
  out = JSONValue::object();
  put(out, "name", e.name);
  put(out, "path", e.path);
  put(out, "group", e.group);
  put(out, "settings", e.settings);
  put(out, "problem", e.problem);
}

void fromJSON(const JsonIn& in, LookEntry& e) {
  in.req("name", e.name);
  in.req("path", e.path);
  in.req("group", e.group);
  in.req("settings", e.settings);
  in.opt("problem", e.problem);
}

void toJSON(JSONValue& out, const LookGroup& g) {
  out = JSONValue::object();
  put(out, "name", g.name);
  put(out, "looks", g.looks);
}

void fromJSON(const JsonIn& in, LookGroup& g) {
  in.req("name", g.name);
  in.req("looks", g.looks);
}

std::vector<LookGroup> LooksLibrary::groups(const fs::path& folder, const std::optional<fs::path>& film) {
  std::vector<LookGroup> out;
  if (film) {
    // A film without this folder lists as empty, and then no editor group is added.
    auto looks = editorLooks(*film / "Editor" / "Looks");
    if (!looks.empty()) out.push_back(LookGroup{std::string(editorGroup), std::move(looks)});
  }
  for (auto& group : folderGroups(folder)) out.push_back(std::move(group));
  return out;
}

std::vector<LookGroup> LooksLibrary::folderGroups(const fs::path& folder) {
  std::vector<LookGroup> out;
  std::vector<Listed> items = listing(folder);
  if (auto top = cubes(items, std::string(folderGroup)); !top.empty())
    out.push_back(LookGroup{std::string(folderGroup), std::move(top)});
  std::vector<Listed> subfolders;
  // Comparing the optional with true leaves out entries of unknown type. The match with the camera
  // folder's name is exact, including capitals.
  for (const auto& item : items)
    if (item.folder == true && item.path.filename() != cameraFolder) subfolders.push_back(item);
  std::stable_sort(subfolders.begin(), subfolders.end(), [](const Listed& a, const Listed& b) {
    return text::standardCompare(a.path.filename().string(), b.path.filename().string()) < 0;
  });
  for (const auto& subfolder : subfolders) {
    std::string name = subfolder.path.filename().string();
    if (auto looks = cubes(listing(subfolder.path), name); !looks.empty())
      out.push_back(LookGroup{name, std::move(looks)});
  }
  return out;
}

std::vector<LookEntry> LooksLibrary::editorLooks(const fs::path& folder) {
  std::vector<Listed> items = listing(folder);
  // Unlike the cube test, this one minds capitals; saveEditorLook writes the extension in small
  // letters.
  std::erase_if(items, [](const Listed& l) { return l.path.extension() != ".json"; });
  inFileOrder(items);
  std::vector<LookEntry> out;
  for (const auto& item : items)
    if (auto settings = readLook(item.path)) out.push_back(editorEntry(std::move(*settings), folder, item.path));
  return out;
}

std::string LooksLibrary::slug(std::string_view name) {
  std::string lowered = text::lowercased(name);
  std::string out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(lowered.data());
  const auto length = static_cast<int32_t>(lowered.size());
  // Character by character: a character is kept when it starts with a letter
  // or number (its combining marks go with it), else it is a hyphen.
  bool keeping = false;
  for (int32_t i = 0; i < length;) {
    int32_t start = i;
    UChar32 c;
    // U8_NEXT moves i past the whole character, which is why the loop has no step of its own.
    // Malformed bytes give a negative c and end up as a hyphen.
    U8_NEXT(bytes, i, length, c);
    // An "e" followed by a separate accent keeps both; a mark after a hyphen has no letter to
    // belong to and is handled as any other character.
    bool mark = c >= 0 && (U_GET_GC_MASK(c) & U_GC_M_MASK);
    if (mark && keeping) {
      out.append(lowered, static_cast<size_t>(start), static_cast<size_t>(i - start));
      continue;
    }
    keeping = c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK));
    if (keeping)
      out.append(lowered, static_cast<size_t>(start), static_cast<size_t>(i - start));
    else if (!out.ends_with('-'))
      out += '-';
  }
  // Runs already share one hyphen, so only the ends need trimming: "-warm-dusk-" has first 1 and
  // last 9, which leaves the nine characters "warm-dusk".
  size_t first = out.find_first_not_of('-');
  if (first == std::string::npos) return "look";
  out = out.substr(first, out.find_last_not_of('-') - first + 1);
  return text::graphemePrefix(out, 60);
}

LookEntry LooksLibrary::saveEditorLook(LookSettings settings, const std::optional<CubeLUT>& cube,
                                       const fs::path& folder) {
  fs::create_directories(folder);
  const std::string base = slug(settings.name);
  std::string stem = base;
  for (int n = 2;; ++n) {
    auto existing = readLook(folder / (stem + ".json"));
    // A stem is taken only by a look of another name, so saving the same name again replaces its
    // files. "Warm Dusk" and "Warm dusk!" share the slug "warm-dusk", and the second is saved as
    // "warm-dusk-2".
    if (!existing || existing->name == settings.name) break;
    stem = base + "-" + std::to_string(n);
  }
  settings.by = "editor";
  const fs::path lut = folder / (stem + ".cube");
  if (cube) {
    // The LUT is written before the JSON that names it, so whoever reads the new JSON finds the
    // LUT in place.
    AssetFiles::writeAtomically(lut, cube->text());
    settings.lut = lut.filename().string();
  } else {
    // Having no old LUT to remove is the usual case, and a failure here doesn't stop the save.
    std::error_code ignored;
    fs::remove(lut, ignored);
    settings.lut.reset();
  }
  const fs::path json = folder / (stem + ".json");
  AssetFiles::writeAtomically(json, json::dump(encode(settings)));
  // This has to follow the write, since editorEntry turns the LUT's file name into a path with the
  // folder, which the JSON must not hold.
  return editorEntry(std::move(settings), folder, json);
}

}  // namespace korvessan
