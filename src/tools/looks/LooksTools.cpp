/*
 * Answers two tool calls: one reads the film's looks, LUTs, filters and camera settings into JSON,
 * the other makes a look, saves it and draws before and after stills. invoke picks the handler by
 * name. makeLook checks the name, strength and filters, then asks plainStills for frames of the
 * cut. Those frames serve twice, as the colours to match from when a reference still is given and
 * as the pictures the looks are drawn on. The look is saved only after beginCommit. Rendering
 * frames and drawing looks share one worker, made on first use.
 */
#include "tools/looks/LooksTools.hpp"

#include "core/Ids.hpp"
#include "core/assets/Looks.hpp"
#include "core/json/Coding.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/LooksStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/text/Unicode.hpp"
#include "media/looks/CameraLog.hpp"
#include "media/looks/CubeLUT.hpp"
#include "media/looks/LookMaker.hpp"
#include "media/looks/LooksLibrary.hpp"
#include "media/render/LookRequest.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "tools/runtime/CallContext.hpp"

#include <algorithm>
#include <cmath>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

// Returns the error instead of throwing it, so a caller writes `throw bad(...)` and the compiler
// sees that the path ends there.
KorvessanError bad(const std::string& message) {
  return KorvessanError("bad_argument", message);
}

// Replaces only a lone "~" or a leading "~/"; "~name/x" comes back unchanged. substr(2) drops the
// slash as well, because joining an absolute "/a.cube" to the home path would replace the home
// path altogether.
std::string expandHome(const std::string& text) {
  if (text == "~") return KorvessanPaths::home().string();
  if (text.starts_with("~/")) return (KorvessanPaths::home() / text.substr(2)).string();
  return text;
}

// Null both for no scene and for an ID the dailies don't hold, so a look or still keeps its entry
// and merely lacks a label.
JSONValue sceneLabel(const Dailies& dailies, const std::optional<std::string>& sceneID) {
  if (!sceneID) return JSONValue();
  for (const DailiesScene& scene : dailies.scenes)
    if (scene.id == *sceneID) return scene.label();
  return JSONValue();
}

// A number within 0 to 1 inclusive; NaN lies outside.
bool unit(double value) {
  return value >= 0 && value <= 1;
}

// The separator goes in once `out` has text, so none leads or trails.
std::string joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : std::string(between)) + part;
  return out;
}

// Drawing a look on a small still takes far less; past this the worker is stopped.
constexpr double drawLimitSeconds = 60;

// A still's Rec. 709 values as the bytes a look is drawn on, and back.
LookRequest::Picture bytesOf(const LookMaker::Picture& picture) {
  // Three floats a pixel become four bytes, hence the strides of 3 and 4. Width is widened to
  // size_t before multiplying so that a large picture can't overflow int.
  LookRequest::Picture out{picture.width, picture.height, {}};
  out.rgba.resize(static_cast<size_t>(picture.width) * picture.height * 4);
  for (size_t i = 0, n = static_cast<size_t>(picture.width) * picture.height; i < n; ++i) {
    // Clamping comes before the cast because a byte would wrap: 1.2 times 255 is 306, which would
    // end up as 50. Rounded, 0.5 becomes 128.
    for (size_t c = 0; c < 3; ++c)
      out.rgba[i * 4 + c] = static_cast<uint8_t>(std::lround(std::clamp(picture.rgb[i * 3 + c], 0.0f, 1.0f) * 255));
    // Every pixel is opaque; pictureOf drops this byte on the way back.
    out.rgba[i * 4 + 3] = 255;
  }
  return out;
}

// Undoes bytesOf except for what rounding and clamping lost: 0.5 went out as 128 and returns as
// about 0.502.
LookMaker::Picture pictureOf(const LookRequest::Picture& picture) {
  LookMaker::Picture out{picture.width, picture.height, {}};
  out.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  for (size_t i = 0, n = static_cast<size_t>(picture.width) * picture.height; i < n; ++i)
    for (size_t c = 0; c < 3; ++c) out.rgb[i * 3 + c] = picture.rgba[i * 4 + c] / 255.0f;
  return out;
}

// Both maps are keyed by the filter's stored name. Each filter given has an amount, but an entry
// in options only if the call named one.
struct ChosenFilters {
  std::map<std::string, double> amounts;
  std::map<std::string, std::string> options;
};

// Anything but an array, a missing value included, means no filters and is no error. If a kind
// comes twice the later amount wins, while an earlier option stays unless the later element names
// its own: grain 0.2 coarse, then grain 0.7, gives 0.7 coarse.
ChosenFilters readFilters(const JSONValue& value) {
  ChosenFilters out;
  if (!value.is_array()) return out;
  for (const JSONValue& element : value) {
    std::optional<std::string> kind = json::asString(json::member(element, "kind"));
    std::optional<LookFilter> filter = kind ? LookFilters::named(*kind) : std::nullopt;
    if (!element.is_object() || !filter) throw bad("Unknown filter.");
    const std::string label(LookFilters::label(*filter));
    const std::string key(LookFilters::stored(*filter));
    // Letterbox is stored at 1 whatever amount is given, yet the range is still checked: 0.3
    // becomes 1 and 1.5 is refused.
    const bool letterbox = *filter == LookFilter::letterbox;
    double amount = letterbox ? 1 : 0.5;
    if (std::optional<double> given = json::asDouble(json::member(element, "amount"))) {
      if (!unit(*given)) throw bad(label + " amount is 0–1.");
      if (!letterbox) amount = *given;
    }
    // The option must equal an allowed one exactly, letter case included. No default is filled in
    // here when it is left out.
    if (std::optional<std::string> option = json::asString(json::member(element, "option"))) {
      const std::vector<std::string>& allowed = LookFilters::options(*filter);
      if (allowed.empty()) throw bad(label + " has no option.");
      if (std::find(allowed.begin(), allowed.end(), *option) == allowed.end())
        throw bad(label + " option is one of " + joined(allowed, ", ") + ".");
      out.options[key] = *option;
    }
    out.amounts[key] = amount;
  }
  return out;
}

// Copies the images, so the stills keep theirs for drawing the looks later.
std::vector<LookMaker::Picture> pictures(const std::vector<LooksTools::PlainStill>& stills) {
  std::vector<LookMaker::Picture> out;
  for (const auto& still : stills) out.push_back(still.image);
  return out;
}

}  // namespace

LooksTools::~LooksTools() = default;

// An empty answer means the name belongs to neither tool. Failures inside a tool leave as thrown
// KorvessanErrors.
std::optional<ToolResponse> LooksTools::invoke(const std::string& name, const JSONValue& arguments) {
  if (name == "korvessan_looks") return looks();
  if (name == "korvessan_make_look") return makeLook(arguments);
  return std::nullopt;
}

// The lock covers the check and the making together, so two threads can't each start a worker. It
// is released on return and doesn't cover what callers then do with the worker.
RenderWorker& LooksTools::worker() {
  std::lock_guard guard(mutex_);
  if (!worker_) worker_ = std::make_shared<RenderWorker>();
  return *worker_;
}

ToolResponse LooksTools::looks() {
  // Runs ahead of the reads below, so that they can pick up what it detects.
  CameraLog::detectMissing(store());
  const Project film = store().read();
  const Dailies dailies = store().dailies().dailies();
  LooksStore looksStore = store().looks();
  const FilmLook filmLook = looksStore.filmLook();
  const fs::path looksFolder = LookSetting::looksFolder();
  const bool convertLog = LookSetting::convertLogFootage();

  JSONValue scenes = JSONValue::array();
  for (const auto& [sceneID, look] : filmLook.scenes)  // a map: sorted by id
    scenes.push_back(JSONValue{{"sceneID", sceneID}, {"scene", sceneLabel(dailies, sceneID)}, {"look", encode(look)}});

  JSONValue available = JSONValue::array();
  // Entries aren't filtered on `problem`; it is listed beside the look.
  for (const LookGroup& group : LooksLibrary::groups(looksFolder, store().url())) {
    JSONValue entries = JSONValue::array();
    for (const LookEntry& entry : group.looks)
      entries.push_back(JSONValue{{"name", entry.name},
                                  {"path", entry.path},
                                  {"look", encode(entry.settings)},
                                  {"problem", textOrNull(entry.problem)}});
    available.push_back(
        JSONValue{{"group", group.name}, {"byEditor", group.byEditor()}, {"looks", std::move(entries)}});
  }

  JSONValue filters = JSONValue::array();
  for (LookFilter filter : LookFilters::allCases())
    filters.push_back(JSONValue{{"kind", std::string(LookFilters::stored(filter))},
                                {"label", std::string(LookFilters::label(filter))},
                                {"hasAmount", LookFilters::hasAmount(filter)},
                                {"options", LookFilters::options(filter)}});

  const CameraLUTs luts = looksStore.cameraLUTs();
  // Without a context every take's cameraLUT below stays null.
  const std::optional<LookContext> context = looksStore.lookContext(looksFolder, convertLog);
  const fs::path cameraFolder = looksFolder / std::string(LooksLibrary::cameraFolder);
  JSONValue installed = JSONValue::array();
  // A log counts as installed when the camera folder holds a file of its name plus ".cube". The
  // error_code form of exists makes an unreadable folder count as not installed instead of
  // throwing and losing the whole answer.
  for (std::string_view log : LookSetting::logNames) {
    std::error_code ec;
    if (fs::exists(cameraFolder / (std::string(log) + ".cube"), ec)) installed.push_back(std::string(log));
  }
  JSONValue takes = JSONValue::array();
  for (const MediaAsset& asset : film.assets) {
    // Stills and assets without video, such as plain sound, are left out of the takes.
    if (asset.isImage || asset.video.empty()) continue;
    // log and camera start as null. An empty detected curve is reported like none at all, and
    // "auto" stands where no choice is stored for the take.
    JSONValue log, chosen = "auto", camera;
    if (auto found = luts.detected.find(asset.id); found != luts.detected.end() && !found->second.empty())
      log = found->second;
    if (auto found = luts.chosen.find(asset.id); found != luts.chosen.end()) chosen = found->second;
    if (context)
      if (auto found = context->cameraLUTs.find(asset.id); found != context->cameraLUTs.end()) camera = found->second;
    takes.push_back(JSONValue{
        {"assetID", asset.id}, {"name", asset.name}, {"log", log}, {"chosen", chosen}, {"cameraLUT", camera}});
  }

  // With no look set for the film, `film` carries the noLook settings, so a reader finds an
  // encoded look there either way.
  JSONValue value{
      {"current", JSONValue{{"film", encode(filmLook.film.value_or(LookSettings::noLook()))}, {"scenes", scenes}}},
      {"looksFolder", looksFolder.string()},
      {"available", std::move(available)},
      {"filters", std::move(filters)},
      {"camera", JSONValue{{"convertLogAutomatically", convertLog},
                           {"folder", cameraFolder.string()},
                           {"installed", std::move(installed)},
                           {"takes", std::move(takes)}}},
      {"rule",
       "The look is the director's. Propose looks with korvessan_make_look and offer them as Options or in a "
       "question."}};
  return ToolResponse{std::move(value), {}, {}};
}

// Argument checks come before the rendering, and whatever can fail on the LUT comes before
// beginCommit, so a refused call leaves no saved look behind.
ToolResponse LooksTools::makeLook(const JSONValue& arguments) {
  // Asked to set the look, the tool refuses before reading anything else.
  if (json::member(arguments, "apply") == JSONValue(true)) throw LookRules::refuse();
  // Trimmed before counting, so a name of spaces has length 0 and is refused. The count is in
  // graphemes: an accented letter built from two code points counts once.
  const std::string name = text::trimmed(json::requiredString(arguments, "name"));
  const size_t length = text::graphemeCount(name);
  if (length < 1 || length > 60) throw bad("name is 1–60 characters.");

  // Only string values count as a source, so a null cube beside a fromLUT is fine. With no source
  // the look is made of filters alone.
  std::vector<std::string> sources;
  for (const char* key : {"cube", "fromStill", "fromLUT"})
    if (json::member(arguments, key).is_string()) sources.push_back(key);
  if (sources.size() > 1)
    throw bad("Give the LUT as one of cube, fromStill or fromLUT, not " + joined(sources, " and ") + ".");

  double strength = 1;
  if (std::optional<double> given = json::asDouble(json::member(arguments, "strength"))) {
    if (!unit(*given)) throw bad("strength is 0–1.");
    strength = *given;
  }
  const std::optional<std::string> noteID = json::asString(json::member(arguments, "noteID"));
  // The result isn't used. Standing here, an error it throws ends the call before anything is
  // rendered or saved.
  if (noteID) store().notes().comment(*noteID);
  const ChosenFilters filters = readFilters(json::member(arguments, "filters"));

  // Rendered before the LUT is made because fromStill measures these frames. The list is empty
  // when there is no cut, which stops only fromStill; the other sources go on and answer without
  // stills.
  std::vector<PlainStill> stills = plainStills(3);
  const fs::path looksFolder = LookSetting::looksFolder();

  std::optional<CubeLUT> cube;
  if (auto text = json::asString(json::member(arguments, "cube"))) {
    cube = CubeLUT::parse(*text);
  } else if (auto lut = json::asString(json::member(arguments, "fromLUT"))) {
    cube = CubeLUT::load(folderLUT(*lut, looksFolder));
  } else if (auto still = json::asString(json::member(arguments, "fromStill"))) {
    // A still from elsewhere that names no colour space is sRGB, as pictures are.
    std::optional<LookMaker::Picture> reference = LookMaker::image(expandHome(*still), LookMaker::StillSpace::sRGB);
    if (!reference) throw KorvessanError("still_not_found", "Can't open a still at " + *still + ".");
    // `from` is measured over the film's frames and `to` on the reference, and transfer takes them
    // in that order: the LUT moves the film towards the still.
    std::optional<ColorStats> from = LookMaker::stats(pictures(stills));
    if (!from)
      throw KorvessanError("no_frames",
                           "There's no cut to match yet. Assemble first, then match the look to the still.");
    std::optional<ColorStats> to = LookMaker::stats({*reference});
    if (!to) throw KorvessanError("still_not_found", "The still at " + *still + " has no pixels.");
    cube = LookMaker::transfer(*from, *to, 33, name);
  }
  // A cube that brings its own title keeps it; only an untitled one takes the look's name.
  if (cube && !cube->title) cube->title = name;

  LookSettings look;
  look.name = name;
  look.strength = strength;
  look.filters = filters.amounts;
  look.options = filters.options;
  look.by = "editor";
  look.note = json::asString(json::member(arguments, "note"));
  // From here the call writes, so a stop no longer ends it half way.
  beginCommit();
  LooksStore looksStore = store().looks();
  // The LUT is handed over beside the look, whose own `lut` is never filled in here. That is why
  // the drawing and the answer below use saved.settings and not `look`.
  const LookEntry saved = LooksLibrary::saveEditorLook(look, cube, looksStore.editorLooksFolder());
  // Must follow the save, which is what yields the path to record.
  if (noteID) looksStore.recordLookProposal(*noteID, saved.path);

  JSONValue stillEntries = JSONValue::array();
  std::vector<std::string> images;
  if (!stills.empty()) {
    const std::optional<LookContext> context = looksStore.lookContext(looksFolder, LookSetting::convertLogFootage());
    const Dailies dailies = store().dailies().dailies();
    // A fresh folder for each call, so the numbered files of an earlier proposal aren't
    // overwritten.
    const fs::path folder = cacheDirectory() / "Looks" / newID("look");
    int n = 1;
    for (const PlainStill& still : stills) {
      // The plain picture itself, with the film's looks as rendering applies
      // them (the take's camera LUT, then its scene's look or the film's),
      // and with the saved look alone.
      std::vector<LookSettings> before;
      if (context) {
        // Stays unset when the pick has no asset or its asset has no scene; the look is then asked
        // for without a scene.
        std::optional<std::string> scene;
        if (still.pick.assetID) {
          if (auto camera = context->cameraLUTs.find(*still.pick.assetID); camera != context->cameraLUTs.end()) {
            LookSettings lut;
            lut.name = "Camera";
            lut.lut = camera->second;
            before.push_back(lut);
          }
          if (auto found = context->sceneForAsset.find(*still.pick.assetID); found != context->sceneForAsset.end())
            scene = found->second;
        }
        if (std::optional<LookSettings> own = context->look.look(scene)) before.push_back(*own);
      }
      const LookRequest::Picture plain = bytesOf(still.image);
      // Both chains start from the same plain picture, and the results are read by position: 0 is
      // `before`, 1 is the saved look. Changing the order of the chains would swap the files.
      std::vector<std::optional<LookRequest::Picture>> drawn =
          LookRequest::drawChains(worker(), plain, still.frameIndex, std::nullopt,
                                  std::vector<std::vector<LookSettings>>{before, {saved.settings}}, drawLimitSeconds);
      const fs::path beforeFile = folder / (std::to_string(n) + "-before.png");
      const fs::path afterFile = folder / (std::to_string(n) + "-after.png");
      // A look the worker can't draw leaves the picture as it was.
      LookMaker::writePNG(drawn[0] ? pictureOf(*drawn[0]) : still.image, beforeFile);
      LookMaker::writePNG(drawn[1] ? pictureOf(*drawn[1]) : still.image, afterFile);
      stillEntries.push_back(JSONValue{{"scene", sceneLabel(dailies, still.pick.sceneID)},
                                       {"time", still.pick.time},
                                       {"before", beforeFile.string()},
                                       {"after", afterFile.string()}});
      // Pushed in pairs in the order of the stills, so two stills give 1-before, 1-after,
      // 2-before, 2-after.
      images.push_back(beforeFile.string());
      images.push_back(afterFile.string());
      ++n;
    }
  }

  // Stays null for a look made of filters only.
  JSONValue lut;
  if (cube) lut = JSONValue{{"kind", std::string(CubeLUT::stored(cube->kind))}, {"size", cube->size}};
  JSONValue value{{"look", encode(saved.settings)},
                  {"path", saved.path},
                  {"lut", std::move(lut)},
                  {"stills", std::move(stillEntries)},
                  {"next",
                   "Offer this with one or two others as Options (A/B) in your answer, or ask with up to four "
                   "looks. The director's pick sets the look; you can't."}};
  return ToolResponse{std::move(value), std::move(images), {}};
}

// Returns an empty list, not an error, when the film has no sequence to give, the sequence has no
// length or nothing is picked. It can also return fewer than `count`, as a frame that can't be
// read back is skipped.
std::vector<LooksTools::PlainStill> LooksTools::plainStills(int64_t count) {
  const Project film = store().read();
  // Points into `film`, which therefore has to stay alive and unchanged to the end of the method.
  const Sequence* sequence = nullptr;
  try {
    sequence = &film.sequence();
  } catch (const KorvessanError&) {
    return {};
  }
  if (!(sequence->duration() > MediaTime::zero)) return {};
  const Dailies dailies = store().dailies().dailies();
  std::map<std::string, std::string> sceneForAsset;
  // Takes without a scene are left out of the map rather than entered with an empty one.
  for (const auto& [assetID, take] : dailies.takes)
    if (take.sceneID) sceneForAsset[assetID] = *take.sceneID;
  const std::vector<LookMaker::StillPick> picks = LookMaker::picks(*sequence, sceneForAsset, count);
  if (picks.empty()) return {};

  CompileOptions options;
  options.sequenceID = sequence->id;
  options.cacheDirectory = cacheDirectory();
  options.previewMaxDimension = 640;
  options.scale = 1;
  // Hands on the stop of the current call, so that stopping the call can reach the compile.
  options.stop = CallContext::current().stop;
  auto compiled = SequenceRenderer::compile(film, options);
  std::vector<PlainStill> out;
  for (const LookMaker::StillPick& pick : picks) {
    const fs::path file = cacheDirectory() / "Looks" / (newID("plain") + ".png");
    SequenceRenderer::frame(worker(), *compiled, MediaTime::fromSeconds(pick.time), file, 640);
    std::optional<LookMaker::Picture> image = LookMaker::image(file);
    if (!image) continue;
    // The number of the frame on screen at that time, rounded down: 2.5 seconds at 24/1 is frame
    // 60, and 1 second at 30000/1001 is 29.97, so frame 29.
    const auto index = static_cast<int64_t>(
        std::floor(pick.time * sequence->frameRate.numerator / static_cast<double>(sequence->frameRate.denominator)));
    out.push_back(PlainStill{pick, std::move(*image), index, file});
  }
  return out;
}

// An absolute path, also one written with "~/", is returned without a look at the disk; loading it
// is the caller's step. Other text is matched against the folder's entries and the first match
// wins.
fs::path LooksTools::folderLUT(const std::string& text, const fs::path& looksFolder) {
  const std::string path = expandHome(text);
  if (path.starts_with("/")) return path;
  const std::string wanted = text::lowercased(text);
  // Names match in any letter case, path endings only exactly. The added "/" keeps the ending to
  // whole path parts: "Film/Warm.cube" finds a file in Film, while "arm.cube" doesn't find
  // Warm.cube.
  for (const LookGroup& group : LooksLibrary::folderGroups(looksFolder))
    for (const LookEntry& entry : group.looks)
      if (text::lowercased(entry.name) == wanted || entry.path.ends_with("/" + text)) return entry.path;
  throw KorvessanError("lut_not_found",
                       "There's no LUT called " + text + " in the Looks folder. korvessan_looks lists them.");
}

}  // namespace korvessan
