// korvessan_timeline (the cut as the editor reads it, with its locks) and
// korvessan_edit_catalog (every edit function, effect and transition, and the
// agent's own shaders).

#include "tools/edit/TimelineTools.hpp"

#include "core/KorvessanError.hpp"
#include "core/directing/Dailies.hpp"
#include "core/directing/DirectingState.hpp"
#include "core/edit/catalogue/EditCatalog.hpp"
#include "core/model/Project.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/LooksStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/text/Unicode.hpp"
#include "core/timeline/SceneLocks.hpp"
#include "core/timeline/TimelineExport.hpp"
#include "media/render/shaders/ShaderSource.hpp"
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/edit/CutPointSearch.hpp"
#include "tools/edit/EditArguments.hpp"
#include "tools/edit/EditorFiles.hpp"
#include "tools/edit/Measurements.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

// Times asked for are held to a span no cut reaches, so they always convert.
constexpr double farthest = 1e9;

// Reads one stored value inside a database read, or gives the fallback when the key has none. T
// chooses the decoding, so the same key can be read as a typed state or as plain JSON.
template <class T>
T directingValue(ProjectStore& store, const std::string& key, T fallback) {
  return store.database().read(
      [&](Database& db) { return DirectingValues::value<T>(db, key).value_or(std::move(fallback)); });
}

// The narrowing of one list of the catalogue to the asked names.
void only(JSONValue& catalogue, const char* list, const char* key, const std::set<std::string>& names) {
  // A list that is absent or isn't an array is left as it is. Entries that aren't objects, or
  // whose key isn't a string, are dropped along with those not asked for.
  auto it = catalogue.find(list);
  if (it == catalogue.end() || !it->is_array()) return;
  JSONValue kept = JSONValue::array();
  for (const auto& entry : *it) {
    if (!entry.is_object()) continue;
    auto value = entry.find(key);
    if (value != entry.end() && value->is_string() && names.count(value->get<std::string>())) kept.push_back(entry);
  }
  *it = std::move(kept);
}

}  // namespace

// Gathers a folder's files from two places, with a file under Editor hiding one of the same name
// in the film's own folder.
std::vector<fs::path> TimelineTools::editorFiles(std::string_view folder, std::string_view extension) const {
  std::vector<fs::path> files;
  std::set<std::string> taken;
  // The order matters: taken keeps the first file of a name, so Editor has to come first.
  for (const fs::path& place : {store_->url() / "Editor" / folder, store_->url() / folder}) {
    std::vector<fs::path> found;
    // With an error code a missing or unreadable folder just gives no files instead of throwing.
    std::error_code error;
    for (fs::directory_iterator it(place, error), end; !error && it != end; it.increment(error))
      if (it->path().extension() == "." + std::string(extension)) found.push_back(it->path());
    // Directory order is unspecified, so this makes the result the same on every run.
    std::sort(found.begin(), found.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    for (const auto& path : found)
      if (taken.insert(path.filename().string()).second) files.push_back(path);
  }
  // Compares normalised names, so an accent stored as one character or as two sorts in the same
  // place. Stable, so names equal under that comparison keep the order they were gathered in.
  std::stable_sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return text::nfc(a.filename().string()) < text::nfc(b.filename().string());
  });
  return files;
}

// Answers with the picture lock, the locked scenes and, when something is locked, a sentence that
// invoke also adds to the outline. A picture lock takes the sentence over the scene locks, but the
// scenes are still listed.
JSONValue TimelineTools::lockValue(const Sequence& sequence) {
  DirectingState state = directingValue(*store_, "state", DirectingState());
  Dailies dailies = directingValue(*store_, "dailies", Dailies());
  auto scenes = SceneLocks::inCut(sequence, dailies);
  JSONValue value{{"pictureLocked", state.pictureLocked}, {"scenes", encode(scenes)}};
  if (state.pictureLocked) {
    value["line"] = "Picture is locked: only color, sound and the graphics over the picture change.";
  } else if (!scenes.empty()) {
    std::string line = "Locked (recut nothing in them; their color and sound stay open): ";
    for (size_t i = 0; i < scenes.size(); ++i) line += (i ? "; " : "") + scenes[i].line();
    value["line"] = line + ".";
  }
  return value;
}

// Answers the two tools named here and gives nullopt for other names, so the caller can tell that
// the call wasn't handled.
std::optional<ToolResponse> TimelineTools::invoke(const std::string& name, const JSONValue& arguments) {
  if (name == "korvessan_edit_catalog") {
    std::vector<JSONValue> customEffects, customTransitions, problems;
    Measurements measurements = Measurements::current();
    // Reads each shader in a folder on its own. A KorvessanError from one becomes an entry in
    // problems and the rest are still listed; other exceptions end the call.
    auto gather = [&](const char* folder, bool transition, std::vector<JSONValue>& entries) {
      for (const fs::path& path : editorFiles(folder, "glsl")) {
        std::string file = std::string(folder) + "/" + path.filename().string();
        try {
          // A link, or a folder leading out of the film, counts as no file.
          std::optional<std::string> text =
              EditorFiles::readInside(path, store_->url(), ShaderSource::maximumBytes + 4);
          if (!text) continue;
          std::string source = std::move(*text);
          // The UTF-8 test covers text up to maximumBytes. A longer one goes on to shaderParams,
          // and a KorvessanError from there is recorded like any other.
          if (source.size() <= ShaderSource::maximumBytes && !EditorFiles::isUTF8(source))
            throw KorvessanError("shader_invalid", file + " isn’t UTF-8 text.");
          JSONValue params = encode(measurements.shaderParams(source, transition, file));
          // The file, such as "Effects/glow.glsl", is the name that op has to give to pick this
          // entry.
          JSONValue entry{{transition ? "type" : "effect", "shader"}, {"file", file}, {"params", std::move(params)}};
          entries.push_back(std::move(entry));
        } catch (const KorvessanError& e) {
          problems.push_back(JSONValue{{"file", file}, {"code", e.code()}, {"message", e.message()}});
        }
      }
    };
    gather("Effects", false, customEffects);
    gather("Transitions", true, customTransitions);
    JSONValue catalogue = EditCatalog::json(customEffects, problems);
    catalogue["customTransitions"] = JSONValue(customTransitions);
    // Readers get an array even when there are no custom transitions, not null.
    if (catalogue["customTransitions"].is_null()) catalogue["customTransitions"] = JSONValue::array();
    // The state is read twice: as plain JSON, so an absent or unknown latitude can fall back to
    // "faithful", and typed for the picture lock.
    JSONValue state = directingValue(*store_, "state", JSONValue::object());
    DirectingState directing = directingValue(*store_, "state", DirectingState());
    catalogue["transitionsSetting"] = SharedSettings::transitions();
    catalogue["transitionsMeaning"] =
        "Settings › Cutting › Transitions: “hard” means hard cuts unless a note asks for a dissolve or a dip; “editor” "
        "lets you choose them, still within latitude.";
    std::string latitude = "faithful";
    if (auto stored = json::asString(json::member(state, "latitude")))
      if (*stored == "exact" || *stored == "faithful" || *stored == "free") latitude = *stored;
    catalogue["latitude"] = latitude;
    catalogue["pictureLocked"] = directing.pictureLocked;

    // Without a string in op the whole catalogue is the answer.
    const JSONValue& op = json::member(arguments, "op");
    if (!op.is_string()) return ToolResponse{std::move(catalogue), {}, {}};
    std::set<std::string> names;
    std::string piece;
    // The added comma closes the last name, so it needs no code after the loop. "addEffect,
    // blur,dissolve" gives three names, and the empty piece between a comma and a space is
    // dropped.
    for (char c : op.get<std::string>() + ",") {
      if (c == ',' || c == ' ') {
        if (!piece.empty()) names.insert(piece);
        piece.clear();
      } else {
        piece += c;
      }
    }
    // Each list keeps its names under a different key: op, name or type, and file for custom
    // shaders.
    only(catalogue, "operations", "op", names);
    only(catalogue, "effects", "name", names);
    only(catalogue, "transitions", "type", names);
    only(catalogue, "customEffects", "file", names);
    only(catalogue, "customTransitions", "file", names);
    // A narrowed answer also leaves out these general sections.
    catalogue.erase("blendModes");
    catalogue.erase("customEffectProblems");
    catalogue.erase("transitionsMeaning");
    size_t count = 0;
    for (const char* list : {"operations", "effects", "transitions"}) {
      auto it = catalogue.find(list);
      if (it != catalogue.end() && it->is_array()) count += it->size();
    }
    // An op of nothing but commas and spaces gives no names, which empties the lists and ends here
    // as well.
    if (count == 0)
      badArgument("Nothing in the catalog is called " + op.get<std::string>() +
                  ". Call korvessan_edit_catalog without op for every name.");
    return ToolResponse{std::move(catalogue), {}, {}};
  }

  if (name != "korvessan_timeline") return std::nullopt;

  // 1–3. The cut label, the revision and the sequence to read.
  std::vector<ReviewCut> cuts = store_->cuts().cuts();
  // Stays empty when revision is missing or isn't a number.
  std::optional<int64_t> revision;
  const JSONValue& revisionValue = json::member(arguments, "revision");
  if (revisionValue.is_number()) {
    double asked = revisionValue.is_number_float() ? revisionValue.get<double>() : 0;
    // Tested before the signed case, because the JSON library counts unsigned numbers as integers
    // too. A value above INT64_MAX would turn negative if read as signed, so it is held at the
    // maximum.
    if (revisionValue.is_number_unsigned()) {
      uint64_t whole = revisionValue.get<uint64_t>();
      revision = whole > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(whole);
    } else if (revisionValue.is_number_integer()) {
      revision = revisionValue.get<int64_t>();
    } else if (std::isfinite(asked) && std::abs(asked) < 9.2e18) {
      revision = static_cast<int64_t>(std::trunc(asked));
    } else {
      // No stored revision is that far out; the store says so.
      revision = asked < 0 ? INT64_MIN : INT64_MAX;
    }
  }
  auto sequenceID = json::asString(json::member(arguments, "sequenceID"));
  auto cutArgument = json::asString(json::member(arguments, "cut"));
  std::string label;
  std::optional<int64_t> readRevision;
  if (cutArgument) {
    // A cut matches by exact id, or by name in any case with or without "cut " in front, so a cut
    // named "3" answers to "Cut 3". The first match in the list wins.
    const std::string lowered = text::lowercased(*cutArgument);
    const ReviewCut* found = nullptr;
    for (const ReviewCut& cut : cuts) {
      std::string named = text::lowercased(cut.name);
      if (cut.id == *cutArgument || named == lowered || "cut " + named == lowered) {
        found = &cut;
        break;
      }
    }
    if (!found) badArgument("There's no cut " + *cutArgument + ". korvessan_cuts lists them.");
    label = found->name;
    // A named cut brings its own revision, and its sequence too unless the caller gave a
    // sequenceID.
    readRevision = found->editRevision;
    if (!sequenceID) sequenceID = found->sequenceID;
  } else {
    const int64_t current = store_->revision();
    // With no cut named, the label comes from the newest saved cut at that revision. If none is
    // there, the current revision counts as work in progress: with two saved cuts it is "Cut 3
    // (working)". An older one is labelled by its number.
    const int64_t target = revision.value_or(current);
    const ReviewCut* latest = nullptr;
    for (const ReviewCut& cut : cuts)
      if (cut.editRevision == target && (!latest || cut.createdAt > latest->createdAt)) latest = &cut;
    if (latest) {
      label = latest->name;
    } else if (target == current) {
      label = cuts.empty() ? "Assembly (working)" : fmt::format("Cut {} (working)", cuts.size() + 1);
    } else {
      label = fmt::format("Revision {}", target);
    }
    // Stays empty when no revision was asked for; the current one is used for the label only.
    readRevision = revision;
  }

  // 4. The film and the sequence.
  Project project = store_->read(readRevision);
  // A reference into project, which therefore has to live until the answer is finished.
  const Sequence& sequence = project.sequence(sequenceID ? std::optional<std::string_view>(*sequenceID) : std::nullopt);

  // 5. The range.
  std::optional<MediaRange> range;
  const JSONValue& rangeValue = json::member(arguments, "range");
  if (!rangeValue.is_null()) {
    // Both ends must be JSON numbers, so "3" in quotes is refused. The negated comparisons refuse
    // NaN along with a negative start or an end that isn't after it.
    const JSONValue& startValue = json::member(rangeValue, "start");
    const JSONValue& endValue = json::member(rangeValue, "end");
    auto start = startValue.is_number() ? json::asDouble(startValue) : std::nullopt;
    auto end = endValue.is_number() ? json::asDouble(endValue) : std::nullopt;
    if (!start || !end || !(*start >= 0) || !(*start < *end)) badArgument("range is {start, end} in seconds.");
    range = MediaRange::fromSeconds(std::min(*start, farthest), std::min(*end, farthest));
  }

  // 6–8. The document with the film's looks, and the locks after the outline.
  const Dailies dailies = store_->dailies().dailies();
  const std::vector<ReviewComment> notes = store_->notes().notes();
  TimelineExport::Input input{project, sequence, label, dailies, notes, store_->looks().readableLookContext(), range};
  // Built on every call because the outline comes from it. Its otio part joins the answer only if
  // otio is the JSON value true and outlineOnly isn't.
  TimelineExport::TimelineDocument document = TimelineExport::document(input);
  JSONValue locks = lockValue(sequence);
  std::string outline = document.outline;
  // The lock sentence goes into the outline as well, so whoever reads only the text still sees it.
  if (auto line = json::asString(json::member(locks, "line"))) outline += "\n" + *line;

  JSONValue answer{{"cut", label},
                   {"editRevision", project.editRevision},
                   {"sequenceID", sequence.id},
                   {"outline", outline},
                   {"locks", std::move(locks)}};

  // 10. The effects of the covered clips.
  JSONValue effects = JSONValue::array();
  // One row per effect, not per clip. Clips that merely touch the range are left out: for 10 to
  // 20, a clip from 5 to 10 is skipped and one from 19 to 25 is kept.
  for (const Clip& clip : sequence.clips) {
    if (range && !(clip.start < range->end() && range->start < clip.end())) continue;
    if (clip.effects)
      for (const auto& effect : *clip.effects)
        effects.push_back(JSONValue{{"clipID", clip.id}, {"effectID", effect.id}, {"name", effect.name}});
  }
  // The key is absent when no covered clip has an effect.
  if (!effects.empty()) answer["effects"] = std::move(effects);

  // 11. The document when asked.
  if (json::member(arguments, "otio") == JSONValue(true) && json::member(arguments, "outlineOnly") != JSONValue(true))
    answer["otio"] = std::move(document.otio);
  return ToolResponse{std::move(answer), {}, {}};
}

}  // namespace korvessan
