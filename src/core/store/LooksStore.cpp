/*
 * Keeps a film's looks as payloads in a table of keys: "film" for the look of the film and its
 * scenes, "proposals" for proposed paths by note, and "camera" for detected and chosen camera
 * LUTs. A change reads, edits and rewrites the whole payload of its key inside one database write.
 * The LUT of a look is stored relative to the film's folder and made absolute on reading, so it
 * still resolves after the folder has moved. lookContext joins the looks and camera LUTs with the
 * scenes of the dailies.
 */
#include "core/store/LooksStore.hpp"

#include "core/assets/Files.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"

#include <algorithm>
#include <set>
#include <system_error>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

template <class T>
std::optional<T> lookValue(Database& db, const std::string& key) {
  auto payload = db.fetchValue("SELECT payload FROM looks WHERE key = ?", {key});
  // A missing row and a null payload both read as none, and the callers then start from an empty
  // value.
  if (!payload || payload->kind() == SQLValue::Kind::null) return std::nullopt;
  return store::decodePayload<T>(payload->bytes());
}

// Replaces the whole value of the key, so it belongs in the same write as the lookValue it builds
// on; otherwise a change made in between would be lost.
template <class T>
void setLookValue(Database& db, const std::string& key, const T& value) {
  db.execute("INSERT OR REPLACE INTO looks (key, payload) VALUES (?, ?)", {key, store::payload(value)});
}

// Events carry the film's revision, or none before the film has a state row.
void lookEvent(Database& db, std::string_view kind, std::string_view summary) {
  auto revision = db.fetchValue("SELECT revision FROM state WHERE id = 1");
  SQLValue stamped =
      revision && revision->kind() == SQLValue::Kind::integer ? SQLValue(revision->integer()) : SQLValue();
  db.execute("INSERT INTO events (kind, revision, summary, created_at) VALUES (?, ?, ?, ?)",
             {kind, stamped, KorvessanLog::redact(summary), store::now()});
}

using Proposals = std::map<std::string, std::vector<std::string>>;

}  // namespace

// Undoes what keptInFilm does to the path; one that is already absolute stays as it is.
LookSettings LooksStore::resolved(LookSettings look) const {
  if (look.lut && !look.lut->starts_with("/")) look.lut = (store_.url() / *look.lut).string();
  return look;
}

// Gives the look with its LUT path relative to the film, after copying a file from elsewhere into
// the film's looks folder. A look without a LUT comes back unchanged.
LookSettings LooksStore::keptInFilm(LookSettings look) const {
  if (!look.lut) return look;
  std::string given = *look.lut;
  if (given == "~")
    given = KorvessanPaths::home().string();
  else if (given.starts_with("~/"))
    given = (KorvessanPaths::home() / given.substr(2)).string();
  // Normalizing takes out "..", so a path that only passes through the film's folder is not taken
  // for one inside it.
  fs::path source = fs::absolute(fs::path(given)).lexically_normal();
  std::string root = fs::absolute(store_.url()).lexically_normal().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // The closing slash keeps a sibling folder apart: "/a/Film2/x.cube" does not start with
  // "/a/Film/".
  root += "/";

  if (!source.string().starts_with(root)) {
    std::error_code ec;
    if (!fs::exists(source, ec)) throw KorvessanError("lut_not_found", "There's no LUT at " + source.string() + ".");
    fs::path folder = filmLooksFolder();
    fs::create_directories(folder, ec);
    if (ec) store::throwFileError("make the folder", folder, ec.value());
    std::optional<std::string> bytes = AssetFiles::read(source);
    if (!bytes) store::throwFileError("read", source, EIO);
    const std::string base = source.stem().string();
    for (int n = 1;; ++n) {
      // The names tried for "warm.cube" are "warm.cube", "warm 2.cube", "warm 3.cube" and so on.
      fs::path candidate = folder / (n == 1 ? base + ".cube" : base + " " + std::to_string(n) + ".cube");
      // The status of the link itself is asked for, so a symlink whose target is gone still counts
      // as a taken name.
      if (fs::exists(fs::symlink_status(candidate, ec))) {
        // A file with the same bytes is used again, so choosing one LUT twice leaves a single
        // copy.
        if (AssetFiles::read(candidate) == bytes) {
          source = candidate;
          break;
        }
        continue;
      }
      // Another process may take the name between the test and the write.
      if (!AssetFiles::writeNew(candidate, *bytes)) {
        // Cancels the loop's ++n, so the same name is tested again and the file now there is used
        // if its bytes match.
        --n;
        continue;
      }
      source = candidate;
      break;
    }
  }
  // Cutting by length holds only for a source under `root`, so the looks folder has to lie inside
  // the film. With the 8 characters of "/a/Film/", "/a/Film/x.cube" leaves "x.cube".
  look.lut = source.string().substr(root.size());
  return look;
}

FilmLook LooksStore::filmLook() {
  FilmLook look =
      store_.database().read([](Database& db) { return lookValue<FilmLook>(db, "film"); }).value_or(FilmLook{});
  if (look.film) look.film = resolved(*look.film);
  for (auto& [scene, s] : look.scenes) s = resolved(s);
  return look;
}

FilmLook LooksStore::setLook(const std::optional<LookSettings>& given, const std::optional<std::string>& sceneID,
                             bool asDirector) {
  if (!asDirector) throw LookRules::refuse();
  const Dailies dailies = store_.dailies().dailies();
  std::string summary = "Changed the look of the film";
  if (sceneID) {
    auto scene = std::find_if(dailies.scenes.begin(), dailies.scenes.end(),
                              [&](const DailiesScene& s) { return s.id == *sceneID; });
    if (scene == dailies.scenes.end()) throw KorvessanError("scene_not_found", "Scene not found.");
    summary = "Changed the look of scene " + std::to_string(scene->number);
  }
  std::optional<LookSettings> look;
  // Done ahead of the transaction, so a LUT that can't be found or copied fails before any row
  // changes.
  if (given) look = keptInFilm(*given);
  // The film set to a none look has no look; a scene's none look is kept, so
  // that scene shows none even where the film has one.
  if (!sceneID && look && !look->lut && look->active().empty()) look.reset();

  store_.database().write([&](Database& db) {
    // Read again inside the write, so the looks of the other scenes are carried over as they stand
    // now.
    FilmLook stored = lookValue<FilmLook>(db, "film").value_or(FilmLook{});
    if (sceneID) {
      // No look given removes the scene's own entry, which differs from storing a none look for
      // it.
      if (look)
        stored.scenes[*sceneID] = *look;
      else
        stored.scenes.erase(*sceneID);
    } else {
      stored.film = look;
    }
    setLookValue(db, "film", stored);
    lookEvent(db, "look.updated", summary);
  });
  return filmLook();
}

std::map<std::string, std::vector<std::string>> LooksStore::lookProposals() {
  return store_.database()
      .read([](Database& db) { return lookValue<Proposals>(db, "proposals"); })
      .value_or(Proposals{});
}

void LooksStore::recordLookProposal(const std::string& noteID, const std::string& path) {
  store_.notes().comment(noteID);  // a missing note fails before anything is written
  store_.database().write([&](Database& db) {
    Proposals proposals = lookValue<Proposals>(db, "proposals").value_or(Proposals{});
    std::vector<std::string>& paths = proposals[noteID];
    // A path already listed for the note is not added twice, but the event is written each time.
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
    setLookValue(db, "proposals", proposals);
    lookEvent(db, "look.proposed", "The editor proposed a look");
  });
}

CameraLUTs LooksStore::cameraLUTs() {
  return store_.database()
      .read([](Database& db) { return lookValue<CameraLUTs>(db, "camera"); })
      .value_or(CameraLUTs{});
}

void LooksStore::recordLogDetection(const std::map<std::string, std::string>& found) {
  if (found.empty()) return;
  store_.database().write([&](Database& db) {
    CameraLUTs camera = lookValue<CameraLUTs>(db, "camera").value_or(CameraLUTs{});
    // Merged take by take: earlier detections of other takes stay, and the chosen LUTs are not
    // touched.
    for (const auto& [asset, name] : found) camera.detected[asset] = name;
    setLookValue(db, "camera", camera);
  });
}

void LooksStore::setCameraLUT(const std::string& assetID, const std::string& lut) {
  store_.read().asset(assetID);
  if (lut != "auto" && lut != "none" && !lut.ends_with(".cube"))
    throw KorvessanError("bad_argument", "lut is auto, none or a .cube file.");
  store_.database().write([&](Database& db) {
    CameraLUTs camera = lookValue<CameraLUTs>(db, "camera").value_or(CameraLUTs{});
    // "auto" is kept as the absence of a choice, which lets the detected name count again; "none"
    // is stored, since it has to overrule a detection.
    if (lut == "auto")
      camera.chosen.erase(assetID);
    else
      camera.chosen[assetID] = lut;
    setLookValue(db, "camera", camera);
    lookEvent(db, "look.camera", "Set a camera LUT");
  });
}

std::optional<LookContext> LooksStore::lookContext() {
  return lookContext(LookSetting::looksFolder(), LookSetting::convertLogFootage());
}

// None stands both for a film without looks and for looks that could not be read, so a caller that
// must tell them apart needs lookContext.
std::optional<LookContext> LooksStore::readableLookContext() {
  try {
    return lookContext();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<LookContext> LooksStore::lookContext(const fs::path& looksFolder, bool convertLog) {
  LookContext context;
  context.look = filmLook();
  const Dailies dailies = store_.dailies().dailies();
  std::set<std::string> scenes;
  for (const DailiesScene& scene : dailies.scenes) scenes.insert(scene.id);
  // A take that still names a scene no longer in the dailies is left without one.
  for (const auto& [asset, take] : dailies.takes)
    if (take.sceneID && scenes.count(*take.sceneID)) context.sceneForAsset[asset] = *take.sceneID;

  const CameraLUTs camera = cameraLUTs();
  // Takes from both maps, as a LUT may be chosen for a take in which nothing was detected.
  std::set<std::string> assets;
  for (const auto& [asset, name] : camera.detected) assets.insert(asset);
  for (const auto& [asset, choice] : camera.chosen) assets.insert(asset);
  for (const std::string& asset : assets) {
    auto choice = camera.chosen.find(asset);
    // The choice is looked at before the detection: "none" ends the matter, and a chosen .cube
    // file applies even when `convertLog` is off.
    if (choice != camera.chosen.end() && choice->second == "none") continue;
    if (choice != camera.chosen.end() && choice->second.ends_with(".cube")) {
      context.cameraLUTs[asset] =
          choice->second.starts_with("/") ? choice->second : (store_.url() / choice->second).string();
      continue;
    }
    if (!convertLog) continue;
    auto detected = camera.detected.find(asset);
    if (detected == camera.detected.end() || detected->second.empty()) continue;
    fs::path candidate = looksFolder / "Camera" / (detected->second + ".cube");
    std::error_code ec;
    // A detected name without a file in the "Camera" folder leaves the take unconverted and raises
    // no error.
    if (fs::exists(candidate, ec)) context.cameraLUTs[asset] = candidate.string();
  }
  // Scene assignments alone don't make a context; there must be a look or a camera LUT to apply.
  if (context.look.isEmpty() && context.cameraLUTs.empty()) return std::nullopt;
  return context;
}

}  // namespace korvessan
