/*
 * Holds the table of look filters, the JSON and hash forms of looks, and the settings that say
 * where looks are kept. Labels, options and the order of filters all come from that one table, and
 * LookSettings::active reads a look's stored amounts against it to list what applies. The looks
 * folder is worked out afresh on each request, from a process-wide override, then the shared
 * settings, then a default. Unreadable settings fall back to defaults instead of failing.
 */
#include "core/assets/Looks.hpp"

#include "core/Hashing.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/text/Unicode.hpp"

#include <cerrno>
#include <cmath>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// The first of the options is the one used when a look stores none; an empty list means the filter
// has no choices.
struct FilterRow {
  LookFilter filter;
  std::string_view label;
  std::vector<std::string> options;
};

// Rows must stand in the order of the enum's numeric values, because row() uses the value as an
// index. The same order is what allCases() and active() give out.
const std::array<FilterRow, 11>& rows() {
  static const std::array<FilterRow, 11> table{{
      {LookFilter::blackAndWhite, "Black and white", {}},
      {LookFilter::splitTone, "Split tone", {"warmTeal", "coolAmber"}},
      {LookFilter::fade, "Fade", {}},
      {LookFilter::halation, "Halation", {}},
      {LookFilter::bloom, "Bloom", {}},
      {LookFilter::soften, "Soften", {}},
      {LookFilter::chromaticAberration, "Chromatic aberration", {}},
      {LookFilter::vignette, "Vignette", {}},
      {LookFilter::grain, "Grain", {"fine", "medium", "coarse"}},
      {LookFilter::gateWeave, "Gate weave", {}},
      {LookFilter::letterbox, "Letterbox", {"2.39", "2.00", "1.85"}},
  }};
  return table;
}

// The value must be a table position, 0 to 10; it is not checked here.
const FilterRow& row(LookFilter filter) {
  return rows()[static_cast<size_t>(filter)];
}

// One slot for the whole process, returned by reference so that the setter and the readers share
// it.
std::optional<fs::path>& overrideFolder() {
  static std::optional<fs::path> folder;
  return folder;
}

}  // namespace

const std::array<LookFilter, 11>& LookFilters::allCases() {
  static const std::array<LookFilter, 11> all = [] {
    std::array<LookFilter, 11> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = rows()[i].filter;
    return out;
  }();
  return all;
}

std::string_view LookFilters::stored(LookFilter filter) {
  return enumName(filter);
}

std::optional<LookFilter> LookFilters::named(std::string_view stored) {
  return enumFromName<LookFilter>(stored);
}

std::string_view LookFilters::label(LookFilter filter) {
  return row(filter).label;
}

const std::vector<std::string>& LookFilters::options(LookFilter filter) {
  return row(filter).options;
}

// Concerns the amount as a choice only: active() still needs a stored number above zero before it
// lists the letterbox.
bool LookFilters::hasAmount(LookFilter filter) {
  return filter != LookFilter::letterbox;
}

std::string LookFilters::optionLabel(std::string_view option) {
  if (option == "warmTeal") return "Warm\u00B7Teal";
  if (option == "coolAmber") return "Cool\u00B7Amber";
  // An option the director stores may be any text: its first character is
  // raised as Unicode raises it ("élan" reads Élan), the rest as it stands.
  const std::string first = text::graphemePrefix(option, 1);
  // The rest is cut by the length of the original first character, since raising can change the
  // byte count. "fine" reads Fine, and "2.39" stays as it is.
  return text::uppercased(first) + std::string(option.substr(first.size()));
}

// The values are matched to the fields by position. With no filters stored, active() gives an
// empty list for it.
LookSettings LookSettings::noLook() {
  return LookSettings{"None", std::nullopt, 1, {}, {}, "you", std::nullopt};
}

// Goes through the table, not the stored map, so the result has the table's order and a stored
// name that no row has is passed over.
std::vector<ActiveFilter> LookSettings::active() const {
  std::vector<ActiveFilter> out;
  for (const FilterRow& r : rows()) {
    auto amount = filters.find(std::string(LookFilters::stored(r.filter)));
    // Written as "not above zero" so that a NaN amount is dropped along with zero and negative
    // ones.
    if (amount == filters.end() || !(amount->second > 0)) continue;
    // An amount of 1.4 counts as 1; 0.3 stays 0.3.
    ActiveFilter entry{r.filter, std::min(amount->second, 1.0), std::nullopt};
    // A stored option is taken as it stands, without a check against the row's list. Grain without
    // one becomes "fine"; vignette without one has no option.
    if (auto option = options.find(amount->first); option != options.end())
      entry.option = option->second;
    else if (!r.options.empty())
      entry.option = r.options.front();
    out.push_back(std::move(entry));
  }
  return out;
}

void toJSON(JSONValue& out, const LookSettings& look) {
  out = JSONValue::object();
  put(out, "name", look.name);
  put(out, "lut", look.lut);
  put(out, "strength", look.strength);
  put(out, "filters", look.filters);
  put(out, "options", look.options);
  put(out, "by", look.by);
  put(out, "note", look.note);
}

void fromJSON(const JsonIn& in, LookSettings& look) {
  in.expectObject();
  in.req("name", look.name);
  in.opt("lut", look.lut);
  in.req("strength", look.strength);
  in.req("filters", look.filters);
  in.req("options", look.options);
  in.req("by", look.by);
  in.opt("note", look.note);
}

void toJSON(JSONValue& out, const FilmLook& look) {
  out = JSONValue::object();
  put(out, "film", look.film);
  put(out, "scenes", look.scenes);
}

void fromJSON(const JsonIn& in, FilmLook& look) {
  in.expectObject();
  in.opt("film", look.film);
  in.req("scenes", look.scenes);
}

void toJSON(JSONValue& out, const CameraLUTs& luts) {
  out = JSONValue::object();
  put(out, "detected", luts.detected);
  put(out, "chosen", luts.chosen);
}

void fromJSON(const JsonIn& in, CameraLUTs& luts) {
  in.expectObject();
  in.req("detected", luts.detected);
  in.req("chosen", luts.chosen);
}

// The keys must match those decodeLookContext reads, as the two are each other's inverse.
JSONValue encodeLookContext(const LookContext& context) {
  JSONValue out = JSONValue::object();
  put(out, "look", context.look);
  put(out, "sceneForAsset", context.sceneForAsset);
  put(out, "cameraLUTs", context.cameraLUTs);
  return out;
}

LookContext decodeLookContext(const JSONValue& value) {
  JsonIn in(value);
  in.expectObject();
  LookContext context;
  in.req("look", context.look);
  in.req("sceneForAsset", context.sceneForAsset);
  in.req("cameraLUTs", context.cameraLUTs);
  return context;
}

// Found by argument-dependent lookup from the optional and the map below.
void feed(HashFeed& h, const LookSettings& s);
void feed(HashFeed& h, const LookSettings& s) {
  h(s.name, s.lut, s.strength, s.filters, s.options, s.by, s.note);
}

// The order of the fields is part of the result. Strings and numbers go through std::hash, which
// promises the same value only within one run of the program, so compare these hashes inside a
// run.
uint64_t LookContext::hash() const {
  HashFeed h;
  h(look.film, look.scenes, sceneForAsset, cameraLUTs);
  return h.state;
}

// Returns the error without throwing it; the caller throws or reports it.
KorvessanError LookRules::refuse() {
  return KorvessanError("look_is_yours",
                        "The look is the director's. Propose looks with korvessan_make_look and offer them as Options "
                        "or in a question; picking one sets it.");
}

fs::path LookSetting::defaultLooksFolder() {
  return LibraryFolders::korvessanFolder() / "Looks";
}

const std::optional<fs::path>& LookSetting::looksFolderOverride() {
  return overrideFolder();
}

// An empty optional clears the override, and looksFolder() goes back to the settings.
void LookSetting::setLooksFolderOverride(std::optional<fs::path> folder) {
  overrideFolder() = std::move(folder);
}

fs::path LookSetting::looksFolder() {
  // Returned as given: a leading "~" is expanded only in the path from the settings or the
  // default.
  if (overrideFolder()) return *overrideFolder();
  std::string path = defaultLooksFolder().string();
  try {
    if (auto text = SharedSettings::defaults()->text(looksFolderKey); text && !text->empty()) path = *text;
  } catch (const std::exception&) {
    // An unreadable settings file leaves the default in force.
  }
  // "~" alone and "~/" are expanded; a form like "~other/Looks" is kept literally.
  if (path == "~") return KorvessanPaths::home();
  // Both characters are cut off, so "~/Films/Looks" joins as "Films/Looks". With the slash left
  // on, the right side would be absolute and replace the home folder in the join.
  if (path.starts_with("~/")) return KorvessanPaths::home() / path.substr(2);
  return fs::path(path);
}

// On unless the settings hold an explicit false: a missing value and an unreadable file both give
// true.
bool LookSetting::convertLogFootage() {
  try {
    return SharedSettings::defaults()->boolean(convertLogKey).value_or(true);
  } catch (const std::exception&) {
    return true;
  }
}

fs::path LookSetting::ensureLooksFolder() {
  fs::path folder = looksFolder();
  std::error_code ec;
  // Creates the looks folder on the way to "Camera" inside it. Folders already there are no error,
  // so this can be called repeatedly.
  fs::create_directories(folder / "Camera", ec);
  if (ec) store::throwFileError("make the folder", folder / "Camera", ec.value());
  return folder;
}

}  // namespace korvessan
