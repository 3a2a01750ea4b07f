/*
 * Techniques live on disk as folders, and the code here reads them, lists and finds them by name,
 * and creates or changes them. TechniqueLibrary::read turns one folder into a Technique that holds
 * the parsed document, and the Technique methods pull typed values out of that document on demand,
 * with a fallback where a value is missing or malformed. Lookups go through list, so find sees the
 * same folders in the same order. save merges the given fields into the old document, or into a
 * fresh one, checks the result, writes it and hands back what read then finds on disk.
 */
#include "core/styles/Technique.hpp"

#include "core/assets/Files.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "core/text/StandardOrder.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// A missing key and a value that isn't a string both come back as "", so callers test for
// emptiness and needn't tell the two apart.
std::string tokenString(const JSONValue& tokens, std::string_view key) {
  return json::asString(json::member(tokens, key)).value_or("");
}

KorvessanError invalidTechnique(const std::string& sentence) {
  return KorvessanError("invalid_arguments", sentence);
}

// Brings what a caller typed to the form names are compared in: "  Whip Pan " becomes "whip pan".
// Callers lowercase the stored name themselves and treat an empty result as no match.
std::string query(std::string_view name) {
  return text::lowercased(text::trimmedOfSpaces(name));
}

}  // namespace

void toJSON(JSONValue& out, const Technique::Effect& v) {
  out = JSONValue::object();
  put(out, "name", v.name);
  put(out, "params", v.params);
  put(out, "file", v.file);
}

void fromJSON(const JsonIn& in, Technique::Effect& v) {
  in.req("name", v.name);
  in.opt("params", v.params);
  in.opt("file", v.file);
}

void toJSON(JSONValue& out, const Technique::Variant& v) {
  out = JSONValue::object();
  put(out, "name", v.name);
  put(out, "params", v.params);
  put(out, "frames", v.frames);
}

void fromJSON(const JsonIn& in, Technique::Variant& v) {
  in.req("name", v.name);
  in.opt("params", v.params);
  in.opt("frames", v.frames);
}

// Falls back to the folder's id, so a Technique built without a readable name still has something
// to show and sort by.
std::string Technique::name() const {
  return json::asString(json::member(tokens, "name")).value_or(id);
}
// A document without a kind reads as a recipe here, while save refuses one: there the kind has to
// be written out.
std::string Technique::kind() const {
  return json::asString(json::member(tokens, "kind")).value_or("recipe");
}
std::string Technique::summary() const {
  return tokenString(tokens, "summary");
}
std::string Technique::when() const {
  return tokenString(tokens, "when");
}
std::string Technique::needs() const {
  return tokenString(tokens, "needs");
}
double Technique::updatedAt() const {
  return json::asDouble(json::member(tokens, "updatedAt")).value_or(0);
}
JSONValue Technique::source() const {
  return json::member(tokens, "source");
}

// The entry inside the document may lack a name of its own; it then takes the technique's, so the
// caller gets a named transition.
std::optional<StyleTransition> Technique::transition() const {
  if (kind() != "transition") return std::nullopt;
  auto transition = StyleTransition::read(json::member(tokens, "transition"));
  if (transition && transition->name.empty()) transition->name = name();
  return transition;
}

// None covers three cases: another kind, no "effect" value, and one that doesn't decode. The error
// is swallowed so that a malformed document can't break a plain getter.
std::optional<Technique::Effect> Technique::effect() const {
  if (kind() != "effect") return std::nullopt;
  const JSONValue& value = json::member(tokens, "effect");
  if (value.is_null()) return std::nullopt;
  try {
    return decode<Effect>(value);
  } catch (const KorvessanError&) {
    return std::nullopt;
  }
}

std::vector<Technique::Variant> Technique::variants() const {
  const JSONValue& value = json::member(tokens, "variants");
  if (value.is_null()) return {};
  try {
    return decode<std::vector<Variant>>(value);
  } catch (const KorvessanError&) {
    return {};  // one bad variant and none is trusted
  }
}

// Keeps the strings in document order and drops other values: ["cut", 3, "fade"] gives "cut" and
// "fade".
std::vector<std::string> Technique::steps() const {
  std::vector<std::string> out;
  const JSONValue& value = json::member(tokens, "steps");
  if (!value.is_array()) return out;
  for (const auto& step : value)
    if (step.is_string()) out.push_back(step.get<std::string>());
  return out;
}

// A missing or blank request gives none before the variants are decoded. When two variants differ
// only in case, the first in the document wins.
std::optional<Technique::Variant> Technique::variant(const std::optional<std::string>& wanted) const {
  if (!wanted) return std::nullopt;
  const std::string key = query(*wanted);
  if (key.empty()) return std::nullopt;
  for (const Variant& v : variants())
    if (text::lowercased(v.name) == key) return v;
  return std::nullopt;
}

const std::vector<std::string>& TechniqueLibrary::kinds() {
  static const std::vector<std::string> names = {"transition", "effect", "recipe"};
  return names;
}

Technique TechniqueLibrary::read(const fs::path& folder) {
  // A path that ends in a slash has an empty filename, so for "techniques/whip/" the name comes
  // from the parent path, "whip". It becomes the technique's id as well as the name in the error.
  const std::string shown =
      folder.filename().empty() ? folder.parent_path().filename().string() : folder.filename().string();
  const KorvessanError notFound("technique_not_found", "There's no technique in " + shown + ".");
  auto bytes = AssetFiles::read(folder / std::string(file));
  if (!bytes) throw notFound;
  JSONValue tokens;
  try {
    tokens = json::parse(*bytes);
  } catch (const KorvessanError&) {
    throw notFound;
  }
  auto name = json::asString(json::member(tokens, "name"));
  // Valid JSON isn't enough: an array, or an object whose name is missing, empty or not a string,
  // counts as no technique.
  if (!tokens.is_object() || !name || name->empty()) throw notFound;
  return Technique{shown, folder, std::move(tokens)};
}

std::vector<Technique> TechniqueLibrary::list(const fs::path& folder) {
  std::vector<Technique> out;
  std::error_code ec;
  // With the error_code overloads a missing folder ends the loop at once and gives an empty list;
  // an error midway keeps what was read so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // One unreadable folder, or a stray file, is skipped and doesn't hide the others.
    try {
      out.push_back(read(folder / name));
    } catch (const KorvessanError&) {
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const Technique& a, const Technique& b) {
    return text::standardCompare(a.name(), b.name()) < 0;
  });
  return out;
}

std::optional<Technique> TechniqueLibrary::find(const std::string& name, const fs::path& folder) {
  const std::string key = query(name);
  if (key.empty()) return std::nullopt;
  // The list is a temporary that lives as long as the loop, so the match can be moved out of it.
  // With equal names the first in sorted order is returned.
  for (Technique& t : list(folder))
    if (text::lowercased(t.name()) == key || t.id == key) return std::move(t);
  return std::nullopt;
}

Technique TechniqueLibrary::save(const std::optional<std::string>& id, const std::map<std::string, JSONValue>& fields,
                                 const std::vector<FilePair>& files, const fs::path& folder) {
  JSONValue document = {{"format", 1}};
  std::string techniqueID;
  if (id) {
    const KorvessanError notFound("technique_not_found",
                                  "There's no technique " + *id + ". korvessan_techniques lists them.");
    // The id becomes part of a path, so it is checked before it is joined to the folder. An unsafe
    // id and an unreadable technique give the same error.
    if (!StyleLibrary::isSafe(*id)) throw notFound;
    try {
      document = read(folder / *id).tokens;
    } catch (const KorvessanError&) {
      throw notFound;
    }
    techniqueID = *id;
  } else {
    auto named = fields.find("name");
    const std::optional<std::string> name = named == fields.end() ? std::nullopt : json::asString(named->second);
    if (!name || text::trimmed(*name).empty()) throw invalidTechnique("A new technique needs a name.");
    techniqueID = StyleLibrary::newID(text::trimmed(*name), folder);
  }

  // Fields replace whole top-level values and null removes a key; nested objects aren't merged, so
  // a caller who changes one param sends the complete "effect" or "transition". "format" can't be
  // changed this way.
  for (const auto& [key, value] : fields) {
    if (key == "format") continue;
    if (value.is_null())
      document.erase(key);
    else
      document[key] = value;
  }

  // The checks run on the merged document, not on the fields: switching a recipe to "effect" fails
  // unless an effect is already stored or comes along in the same call.
  const std::string kind = tokenString(document, "kind");
  if (std::find(kinds().begin(), kinds().end(), kind) == kinds().end())
    throw invalidTechnique("kind is transition, effect or recipe.");
  for (const char* key : {"name", "summary", "when"})
    if (tokenString(document, key).empty())
      throw invalidTechnique("A technique needs a name, a summary in one sentence and when to use it.");
  if (kind == "transition") {
    if (!StyleTransition::read(json::member(document, "transition")))
      throw invalidTechnique(
          "A transition technique has transition: {type, frames, params?, file? (its GLSL), sound?, "
          "soundDB?}.");
  } else if (kind == "effect") {
    bool decodes = false;
    try {
      const JSONValue& effect = json::member(document, "effect");
      // The comma operator throws the decoded value away: what matters is whether decode throws. A
      // null effect stops at the first test.
      decodes = !effect.is_null() && (decode<Technique::Effect>(effect), true);
    } catch (const KorvessanError&) {
    }
    if (!decodes) throw invalidTechnique("An effect technique has effect: {name, params?, file?}.");
  } else {
    const JSONValue& steps = json::member(document, "steps");
    if (!steps.is_array() || steps.empty())
      throw invalidTechnique("A recipe has steps: the edit operations to run, in words with their arguments.");
  }
  document["updatedAt"] =
      std::round(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());

  // Builds the error without throwing it, since the check below throws it and copyInto takes it as
  // an argument.
  auto cantCopy = [](const FilePair& pair) {
    return invalidTechnique("Can't copy " + pair.from.filename().string() + " to " + pair.to +
                            ": give a file that exists and a path inside the technique, like sounds/clicks.wav.");
  };
  for (const FilePair& pair : files) {
    std::error_code ec;
    if (!StyleLibrary::isSafe(pair.to) || !fs::exists(pair.from, ec)) throw cantCopy(pair);
  }

  const fs::path target = folder / techniqueID;
  std::error_code ec;
  // An existing folder isn't an error here, so the same call serves a new technique and a changed
  // one.
  fs::create_directories(target, ec);
  if (ec) store::throwFileError("make", target, ec.value());
  AssetFiles::writeAtomically(target / std::string(file), json::dump(document, true));
  for (const FilePair& pair : files) StyleLibrary::copyInto(target, {pair.from, pair.to}, cantCopy(pair));
  return read(target);
}

}  // namespace korvessan
