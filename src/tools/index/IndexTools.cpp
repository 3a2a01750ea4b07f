/*
 * Answers the index family's tool calls by reading what the indexer stored about the footage and
 * shaping it as JSON. invoke picks the handler by name; the handlers shown here load the film,
 * check their arguments against it, read shots, sounds, screen text or sheets from the index store
 * and give times in source seconds with timecode. index starts or cancels the background job,
 * while shots, screenText and searchFootage may set it going by themselves before they answer with
 * what is there so far. Bad input ends in a KorvessanError with a code.
 */
#include "tools/index/IndexTools.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/directing/Dailies.hpp"
#include "core/index/FootageSearch.hpp"
#include "core/json/Coding.hpp"
#include "core/model/Project.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "media/checks/CutCheck.hpp"
#include "media/index/ContactSheet.hpp"
#include "media/index/FootageIndexer.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "tools/index/IndexJobs.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace fs = std::filesystem;

// Shifts the decimals up, rounds and shifts back: 12.34567 to 3 places becomes 12345.67, then
// 12346, then 12.346. Halves go away from zero.
double roundedTo(double value, int decimals) {
  double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

namespace {

const std::string kRangeMessage = "range is {start, end} in source seconds inside the take.";

// A string argument counts only as a nonempty JSON string.
std::optional<std::string> textArgument(const JSONValue& arguments, std::string_view key) {
  return json::asString(json::member(arguments, key));
}

bool flag(const JSONValue& arguments, std::string_view key) {
  return json::asBool(json::member(arguments, key)).value_or(false);
}

// Only the first video track counts. The fallback of 24 lets sound-only or unknown takes still get
// a timecode.
double takeRate(const MediaAsset* asset) {
  if (!asset || asset->video.empty()) return 24;
  return asset->video.front().frameRate;
}

std::map<std::string, MediaAsset> byID(const Project& film) {
  std::map<std::string, MediaAsset> assets;
  for (const auto& asset : film.assets) assets.emplace(asset.id, asset);
  return assets;
}

// The pointer leads into the map given, so the map has to outlive it; callers keep theirs in a
// local for as long as they use the result. Null means the film has no such asset.
const MediaAsset* found(const std::map<std::string, MediaAsset>& assets, const std::string& id) {
  auto at = assets.find(id);
  return at == assets.end() ? nullptr : &at->second;
}

}  // namespace

std::optional<ToolResponse> IndexTools::invoke(const std::string& name, const JSONValue& arguments) {
  if (name == "korvessan_index") return index(arguments);
  if (name == "korvessan_shots") return shots(arguments);
  if (name == "korvessan_contact_sheet") return contactSheet(arguments);
  if (name == "korvessan_screen_text") return screenText(arguments);
  if (name == "korvessan_search_footage") return searchFootage(arguments);
  if (name == "korvessan_watch") {
    const JSONValue& changed = json::member(arguments, "changed");
    // The type is tested before the value is read, so a changed that isn't a boolean, such as the
    // text "true", goes to watch.
    return changed.is_boolean() && changed.get<bool>() ? watchChanged(arguments) : watch(arguments);
  }
  return std::nullopt;
}

// Walks the fixed list of states rather than the counts, so a state no take is in still appears,
// as 0: with three takes done, the others are listed with 0.
JSONValue IndexTools::stateCounts() {
  std::map<IndexState, int64_t> counts;
  for (const auto& [id, state] : IndexJob::indexStates(runtime_)) ++counts[state];
  JSONValue out = JSONValue::object();
  for (IndexState state : indexStates) out[std::string(enumName(state))] = counts[state];
  return out;
}

// Setup code and take code joined by a space, leaving out an empty one: "12A" and "3" give "12A
// 3", "3" alone gives "3". With neither, the asset's name is used, and the id when the film
// doesn't have the asset.
std::string IndexTools::label(const std::string& assetID, const Dailies& dailies,
                              const std::map<std::string, MediaAsset>& assets) {
  TakeInfo take = dailies.take(assetID);
  std::string joined;
  for (const auto& part : {take.setupCode, take.code})
    if (part && !part->empty()) joined += (joined.empty() ? "" : " ") + *part;
  if (!joined.empty()) return joined;
  if (const MediaAsset* asset = found(assets, assetID)) return asset->name;
  return assetID;
}

// Expects the sounds of the whole take and picks out those of the shot, but expects screen to hold
// this shot's text only. A null asset is allowed.
JSONValue IndexTools::shotJSON(const Shot& shot, const MediaAsset* asset, const Dailies&,
                               const std::vector<IndexSound>& sounds, const std::vector<ScreenText>& screen) {
  double fps = takeRate(asset);
  JSONValue out = JSONValue::object();
  out["id"] = shot.id;
  out["assetID"] = shot.assetID;
  out["number"] = shot.number;
  out["start"] = roundedTo(shot.start, 3);
  out["end"] = roundedTo(shot.end, 3);
  out["range"] = SourceTimecode::range(shot.start, shot.end, fps);
  out["keyframes"] = shot.keyframes;
  JSONValue heard = JSONValue::array();
  for (const IndexSound& sound : sounds) {
    // A sound must really overlap the shot, not just touch it: for a shot from 4 to 9 s, one
    // ending at 4 is left out and one from 8.5 to 12 is listed. Its times aren't cut to the shot,
    // so it still reads 8.5 to 12.
    if (sound.kind == SoundKind::silence || !(sound.end > shot.start) || !(sound.start < shot.end)) continue;
    heard.push_back({{"kind", std::string(enumName(sound.kind))},
                     {"start", roundedTo(sound.start, 2)},
                     {"end", roundedTo(sound.end, 2)}});
  }
  out["sounds"] = std::move(heard);
  // A shot nobody has described keeps the same keys, with null for the texts and empty arrays for
  // people and flags, so a reader needn't test whether a key exists.
  const auto& look = shot.look;
  out["description"] = look ? JSONValue(look->description) : JSONValue(nullptr);
  out["size"] = look ? textOrNull(look->size) : JSONValue(nullptr);
  out["movement"] = look ? textOrNull(look->movement) : JSONValue(nullptr);
  out["setting"] = look ? textOrNull(look->setting) : JSONValue(nullptr);
  out["people"] = look ? JSONValue(look->people) : JSONValue::array();
  out["flags"] = look ? JSONValue(look->flags) : JSONValue::array();
  out["describedWith"] = look ? textOrNull(shot.engine) : JSONValue(nullptr);
  out["onScreen"] = screen.empty() ? JSONValue(nullptr) : JSONValue(ScreenText::gist(screen, 24));
  return out;
}

// Decodes the sheet and writes it again as PNG under a new id, so an earlier copy isn't
// overwritten. The pixels are moved, not copied, into the writer's image, so picture is spent
// afterwards.
fs::path IndexTools::pngCopy(const fs::path& image) {
  auto picture = CutCheck::readFrame(image);
  if (!picture) throw KorvessanError("image_unreadable", "Couldn't read the contact sheet.");
  fs::path folder = cacheDirectory() / "Sheets";
  KorvessanPaths::makeFolder(folder);
  fs::path to = folder / (newID("sheet") + ".png");
  MediaInspector::writePNG(PixelImage{picture->width, picture->height, 4, std::move(picture->rgba)}, to);
  return to;
}

ToolResponse IndexTools::index(const JSONValue& arguments) {
  // Cancel comes first and sets the other arguments aside. The states are counted right after the
  // request, so they may still show looking while the job winds down.
  if (flag(arguments, "cancel")) {
    bool requested = IndexJob::stopLooking(runtime_);
    return ToolResponse{{{"cancellationRequested", requested}, {"states", stateCounts()}}, {}, {}};
  }
  std::optional<std::vector<std::string>> takes;
  if (const JSONValue& ids = json::member(arguments, "assetIDs"); ids.is_array()) {
    // From here an array, even an empty one, goes to the job as a list, while without one the job
    // gets no list at all. Entries that aren't strings are skipped.
    takes.emplace();
    Project film = store().read(std::nullopt);
    for (const JSONValue& id : ids)
      if (id.is_string()) {
        // The asset isn't used; the call is there for the lookup, and it comes before any job is
        // started.
        film.asset(id.get<std::string>());
        takes->push_back(id.get<std::string>());
      }
  }
  JobRecord job = IndexJob::startIndexJob(runtime_, takes, flag(arguments, "force"));
  // Makes the choice a second time, on this thread, just to report why descriptions would be
  // skipped. The job makes its own choice when its thread begins.
  std::optional<std::string> skipped = IndexJobs::describing()().skipped;
  JSONValue answer = JSONValue::object();
  answer["job"] = encode(job);
  answer["states"] = stateCounts();
  answer["engine"] = SharedSettings::lookEngine() == SharedSettings::LookEngine::openRouter
                         ? "OpenRouter · " + SharedSettings::lookOpenRouterVersion()
                         : "This computer · mlx-vlm · " + SharedSettings::lookDetail().name;
  answer["descriptionsSkipped"] = textOrNull(skipped);
  return ToolResponse{std::move(answer), {}, {}};
}

// Narrows the takes first, by asset and then by scene, keeps the shots of those takes, sorts them
// and cuts out one page. Both filters may be given together; an asset outside the scene then
// leaves nothing.
ToolResponse IndexTools::shots(const JSONValue& arguments) {
  // Done before the states are read below, so takes waiting for a job started here already show as
  // looking.
  IndexJob::autoIndexIfNeeded(runtime_);
  Project film = store().read(std::nullopt);
  Dailies dailies = store().dailies().dailies();
  std::map<std::string, IndexState> states = IndexJob::indexStates(runtime_);

  std::vector<std::string> takes;
  for (const auto& asset : film.assets) takes.push_back(asset.id);
  if (auto assetID = textArgument(arguments, "assetID")) {
    film.asset(*assetID);
    takes = {*assetID};
  }
  if (auto sceneID = textArgument(arguments, "sceneID")) {
    bool logged = std::any_of(dailies.scenes.begin(), dailies.scenes.end(),
                              [&](const DailiesScene& scene) { return scene.id == *sceneID; });
    // An unknown scene is an error, not an empty page, so a mistyped id can't be taken for a scene
    // without shots.
    if (!logged) throw KorvessanError("scene_not_found", "Scene " + *sceneID + " isn't logged.");
    std::erase_if(takes, [&](const std::string& id) { return dailies.take(id).sceneID != *sceneID; });
  }
  // A take's place in the list is its sort key, which puts the shots in the film's asset order.
  std::map<std::string, size_t> position;
  for (size_t i = 0; i < takes.size(); ++i) position.emplace(takes[i], i);

  std::vector<Shot> kept;
  for (Shot& shot : store().index().shots())
    if (position.count(shot.assetID)) kept.push_back(std::move(shot));
  // By take, then by shot number within it. Each shot kept has an entry in position, so the
  // lookups here find one and don't add any.
  std::stable_sort(kept.begin(), kept.end(), [&](const Shot& a, const Shot& b) {
    size_t pa = position[a.assetID], pb = position[b.assetID];
    return pa != pb ? pa < pb : a.number < b.number;
  });
  int64_t total = static_cast<int64_t>(kept.size());
  int64_t offset = std::max<int64_t>(json::asInt(json::member(arguments, "offset")).value_or(0), 0);
  // Out-of-range limits are pulled in rather than refused: 0 becomes 1 and 1000 becomes 500.
  int64_t limit = std::clamp<int64_t>(json::asInt(json::member(arguments, "limit")).value_or(100), 1, 500);

  std::map<std::string, std::vector<IndexSound>> sounds;
  // Grouped once up front, so the store isn't read again for each shot. Sounds are keyed by take
  // and screen text by shot, as shotJSON expects.
  for (IndexSound& sound : store().index().sounds()) sounds[sound.assetID].push_back(std::move(sound));
  std::map<std::string, std::vector<ScreenText>> screen;
  for (ScreenText& item : store().index().screenText()) screen[item.shotID].push_back(std::move(item));
  std::map<std::string, MediaAsset> assets = byID(film);

  // Lasting empty lists to refer to when a shot has no entry, so both sides of the choices below
  // are references and no list is copied.
  static const std::vector<IndexSound> noSounds;
  static const std::vector<ScreenText> noText;
  JSONValue page = JSONValue::array();
  for (int64_t i = offset; i < total && i < offset + limit; ++i) {
    const Shot& shot = kept[static_cast<size_t>(i)];
    auto heard = sounds.find(shot.assetID);
    auto read = screen.find(shot.id);
    page.push_back(shotJSON(shot, found(assets, shot.assetID), dailies,
                            heard == sounds.end() ? noSounds : heard->second,
                            read == screen.end() ? noText : read->second));
  }
  JSONValue listed = JSONValue::array();
  // Lists the takes that passed the filters, not just those with shots on this page, so a take
  // with nothing found yet still shows up with its state. One without a known state is given as
  // waiting.
  for (const std::string& id : takes) {
    auto state = states.find(id);
    listed.push_back({{"assetID", id},
                      {"take", label(id, dailies, assets)},
                      {"index", std::string(enumName(state == states.end() ? IndexState::waiting : state->second))}});
  }
  // Has to be worked out before page is moved into the answer. With 230 shots, offset 200 and
  // limit 100 the page holds 30, next is 230, which isn't below the total, and nextOffset is null.
  int64_t next = offset + static_cast<int64_t>(page.size());
  JSONValue answer = JSONValue::object();
  answer["shots"] = std::move(page);
  answer["takes"] = std::move(listed);
  answer["total"] = total;
  answer["nextOffset"] = next < total ? JSONValue(next) : JSONValue(nullptr);
  return ToolResponse{std::move(answer), {}, {}};
}

// Uses the sheet the indexer already made when the request is for exactly that one, and renders a
// new one otherwise. A take without video is refused before frames and range are looked at.
ToolResponse IndexTools::contactSheet(const JSONValue& arguments) {
  Project film = store().read(std::nullopt);
  std::string assetID = json::requiredString(arguments, "assetID");
  const MediaAsset asset = film.asset(assetID);
  if (asset.video.empty()) throw KorvessanError("no_picture", asset.name + " has no picture.");
  int64_t frames = json::asInt(json::member(arguments, "frames")).value_or(16);
  if (frames < 4 || frames > 36) throw KorvessanError("invalid_arguments", "frames is 4–36.");
  double duration = asset.duration.seconds();

  std::optional<std::pair<double, double>> range;
  const JSONValue& given = json::member(arguments, "range");
  if (!given.is_null()) {
    const JSONValue& s = json::member(given, "start");
    const JSONValue& e = json::member(given, "end");
    // A missing bound, or one that isn't a number, becomes NAN, which the isfinite tests below
    // turn away, so both cases end in the same invalid_range.
    double start = s.is_number() ? s.get<double>() : NAN;
    double end = e.is_number() ? e.get<double>() : NAN;
    bool accepted = std::isfinite(start) && std::isfinite(end) && start >= 0 && start < end &&
                    asset.duration.timescale >= 1 && end <= duration + 0.001;
    // An end up to a millisecond past the take is let through as rounding and then cut to the
    // length: in a 10 s take 10.0005 becomes 10. The start is compared again after that, because
    // 10 to 10.0005 would otherwise leave an empty range.
    double clamped = std::min(end, duration);
    if (!accepted || !(start < clamped)) throw KorvessanError("invalid_range", kRangeMessage);
    range = std::pair{start, clamped};
  }
  double fps = takeRate(&asset);

  std::optional<TakeIndex> record = store().index().takeIndex(assetID);
  ContactSheet::Layout layout;
  std::vector<double> times;
  fs::path path;
  std::error_code error;
  // The stored sheet covers the whole take in 16 frames, so it serves only a request without range
  // for 16. The file must still be there, the fingerprint must show the take hasn't changed since,
  // and the 16 times must be recorded, since the cells are built from them. Passing the error code
  // makes a failed file test count as not there instead of throwing.
  bool stored = !range && frames == 16 && record && record->contactSheet && fs::exists(*record->contactSheet, error) &&
                record->fingerprint == TakeIndex::fingerprintOf(asset) && record->sheetTimes.size() == 16;
  if (stored) {
    // Worked out again only for the columns and rows; the cell times come from the record.
    layout = ContactSheet::layout(16, 0, duration, ContactSheet::aspect(asset));
    times = record->sheetTimes;
    path = *record->contactSheet;
  } else {
    path = cacheDirectory() / "Sheets" / (newID("sheet") + ".jpg");
    layout = ContactSheet::render(asset, static_cast<int>(frames), range, path);
    times = layout.times;
  }

  Dailies dailies = store().dailies().dailies();
  JSONValue cells = JSONValue::array();
  for (size_t i = 0; i < times.size(); ++i)
    cells.push_back({{"cell", static_cast<int64_t>(i + 1)},
                     {"time", roundedTo(times[i], 3)},
                     {"timecode", SourceTimecode::format(times[i], fps)}});
  JSONValue answer = JSONValue::object();
  answer["assetID"] = assetID;
  answer["take"] = label(assetID, dailies, byID(film));
  answer["columns"] = layout.columns;
  answer["rows"] = layout.rows;
  answer["cells"] = std::move(cells);
  answer["path"] = path.string();
  answer["order"] = "Cells read left to right, top to bottom.";
  // The answer's path names the sheet itself, while the picture sent along with the response is
  // this PNG copy, made for stored and new sheets alike.
  fs::path copy = pngCopy(path);
  return ToolResponse{std::move(answer), {copy.string()}, {}};
}

ToolResponse IndexTools::screenText(const JSONValue& arguments) {
  IndexJob::autoIndexIfNeeded(runtime_);
  Project film = store().read(std::nullopt);
  std::string assetID = json::requiredString(arguments, "assetID");
  const MediaAsset asset = film.asset(assetID);
  std::vector<ScreenText> stretches = store().index().screenText(assetID);
  const JSONValue& given = json::member(arguments, "range");
  if (!given.is_null()) {
    const JSONValue& s = json::member(given, "start");
    const JSONValue& e = json::member(given, "end");
    double start = s.is_number() ? s.get<double>() : NAN;
    double end = e.is_number() ? e.get<double>() : NAN;
    // Any comparison with NAN is false, so a missing bound or one that isn't a number is refused
    // here too, along with a start that isn't before its end.
    if (!(start < end)) throw KorvessanError("invalid_range", kRangeMessage);
    // Keeps what overlaps and drops what merely touches: for 10 to 20 s a stretch from 5 to 10
    // goes and one from 19 to 30 stays, with its own times uncut.
    std::erase_if(stretches, [&](const ScreenText& item) { return !(item.end > start && item.start < end); });
  }
  double fps = takeRate(&asset);
  std::optional<TakeIndex> record = store().index().takeIndex(assetID);
  // An empty list alone can't tell a take without text from one not read yet. Only a finished take
  // with this screen text version counts as read, and the note follows from that.
  bool read = record && record->screenTextVersion == 1 && record->state == IndexState::done;
  std::string note;
  if (asset.video.empty())
    note = asset.name + " has no picture.";
  else if (read)
    note = stretches.empty() ? "No text on screen."
                             : "Lines read top to bottom; a stretch spanning the shot stayed on screen throughout.";
  else
    note = "Korvessan hasn’t read this take’s screen yet; it does when it looks at the footage.";

  Dailies dailies = store().dailies().dailies();
  JSONValue listed = JSONValue::array();
  for (const ScreenText& item : stretches)
    listed.push_back({{"shotID", item.shotID},
                      {"start", roundedTo(item.start, 3)},
                      {"end", roundedTo(item.end, 3)},
                      {"range", SourceTimecode::range(item.start, item.end, fps)},
                      {"lines", item.lines}});
  JSONValue answer = JSONValue::object();
  answer["assetID"] = assetID;
  answer["take"] = label(assetID, dailies, byID(film));
  answer["read"] = read;
  answer["stretches"] = std::move(listed);
  answer["note"] = note;
  return ToolResponse{std::move(answer), {}, {}};
}

ToolResponse IndexTools::searchFootage(const JSONValue& arguments) {
  IndexJob::autoIndexIfNeeded(runtime_);
  FootageIndexer::refreshWords(store());
  Dailies dailies = store().dailies().dailies();
  Project film = store().read(std::nullopt);
  std::map<std::string, IndexState> states = IndexJob::indexStates(runtime_);

  FootageSearch::Options options;
  options.sceneID = textArgument(arguments, "sceneID");
  options.circledOnly = flag(arguments, "circledOnly");
  options.wordsOnly = flag(arguments, "wordsOnly");
  // 12 unless given; 0 becomes 1 and 500 becomes 100.
  options.limit = std::clamp<int64_t>(json::asInt(json::member(arguments, "limit")).value_or(12), 1, 100);
  std::vector<FootageSearch::Hit> hits;
  // similarTo wins when both are given, and query is then not looked at. With neither,
  // requiredString is what turns the call away.
  if (auto similarTo = textArgument(arguments, "similarTo"))
    hits = FootageSearch::similar(*similarTo, store(), &dailies, options);
  else
    hits = FootageSearch::search(json::requiredString(arguments, "query"), store(), &dailies, options);

  std::map<std::string, MediaAsset> assets = byID(film);
  JSONValue results = JSONValue::array();
  for (const auto& hit : hits) {
    TakeInfo take = dailies.take(hit.assetID);
    double fps = takeRate(found(assets, hit.assetID));
    results.push_back({{"shotID", hit.shotID},
                       {"assetID", hit.assetID},
                       {"take", label(hit.assetID, dailies, assets)},
                       {"sceneID", textOrNull(take.sceneID)},
                       {"circled", take.circled},
                       {"score", hit.score},
                       {"why", std::string(enumName(hit.why))},
                       {"text", hit.text},
                       {"matched", hit.matched},
                       {"start", hit.start},
                       {"end", hit.end},
                       {"range", SourceTimecode::range(hit.start, hit.end, fps)},
                       {"keyframes", hit.keyframes}});
  }
  // Counts the whole film's footage, stills aside, whatever the search was limited to: above 0,
  // the results may still be incomplete. Failed takes aren't counted, as they would keep the
  // number up with no look under way.
  int64_t stillLooking = 0;
  for (const MediaAsset& asset : film.footage(store().url())) {
    if (asset.isImage) continue;
    auto state = states.find(asset.id);
    if (state == states.end() || (state->second != IndexState::done && state->second != IndexState::failed))
      ++stillLooking;
  }
  JSONValue answer = JSONValue::object();
  answer["results"] = std::move(results);
  answer["stillLooking"] = stillLooking;
  return ToolResponse{std::move(answer), {}, {}};
}

}  // namespace korvessan
