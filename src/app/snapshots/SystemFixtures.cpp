/*
 * Builds snapshot scenes as a table of named builders, each of which puts a sample film into one
 * state and pairs it with a QML view. Most builders go through one helper that makes the film,
 * lets an optional function change it, then wraps it in a scene; the popover builds its scene
 * itself because it loads another view. A scene carries its film twice, as a plain pointer for QML
 * and as a shared pointer among its models. The missing-footage state draws on one list of take
 * ids for both the preview and the relink sheet.
 */
#include "app/snapshots/SystemFixtures.hpp"

#include "app/fixtures/SampleFilm.hpp"
#include "app/rooms/system/MissingFootage.hpp"
#include "app/rooms/system/SystemPreview.hpp"

#include <functional>

namespace korvessan::SystemFixtures {

namespace {

// An empty dress leaves the film as made; the test is needed because calling an empty
// std::function throws.
SnapshotScene filmWindow(Room room, const char* view, const std::function<void(FilmModel&)>& dress = {}) {
  std::shared_ptr<FilmModel> film = SampleFilm::make(room);
  if (dress) dress(*film);
  SnapshotScene scene;
  scene.size = QSizeF(1440, 900);
  scene.view = QUrl(QString("qrc:/Korvessan/shell/") + view);
  scene.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  // The property above holds only a raw pointer, so this shared one keeps the film alive once the
  // local goes out of scope.
  scene.models.push_back(film);
  return scene;
}

// The director approved the read-back of turnover 2 and cut 3 came back;
// the pill under which the popover hangs is drawn open.
SnapshotScene popover() {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  Dailies dailies = film->dailies();
  dailies.updatedAt = SampleFilm::localTime(2026, 10, 20, 10, 4);
  film->state().setDailies(std::move(dailies));
  auto readBack = SampleFilm::sampleReadBack();
  // Only ever shortens: without the size test, a shorter read-back would be padded with default
  // entries.
  if (readBack.size() > 5) readBack.resize(5);
  Turnover turnover("turnover-2", 2, "notes", {"note-1", "note-2"}, 8, std::string("cut-2"),
                    std::string("sequence-main"), Latitude::faithful, true, TurnoverState::delivered,
                    std::move(readBack), true, {}, std::string("cut-3"), SampleFilm::localTime(2026, 10, 26, 13, 50),
                    SampleFilm::localTime(2026, 10, 26, 13, 58));
  film->state().setTurnovers({std::move(turnover)});
  film->runs().setPreviewPillOpen(true);
  SnapshotScene scene;
  scene.size = QSizeF(1440, 900);
  scene.view = QUrl("qrc:/Korvessan/rooms/system/EditorPopoverScene.qml");
  scene.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  scene.models.push_back(film);
  return scene;
}

// The takes the missing-footage scene lists, in its order; the last search
// found all but 4C T2 and 5A T3.
const std::vector<std::string>& missingTakeIDs() {
  // Static, so the returned reference stays valid after the call.
  static const std::vector<std::string> ids{"take-2a-t1", "take-2a-t2", "take-2a-t3", "take-2b-t1", "take-4c-t2",
                                            "take-5a-t3", "take-2a-t4", "take-2b-t2", "take-2b-t3", "take-3a-t2",
                                            "take-3a-t3", "take-3b-t1", "take-4a-t1", "take-4b-t1"};
  return ids;
}

// Gives nullopt when the film has no project or no asset has this id, and the caller then adds no
// row.
std::optional<RelinkSearch::Row> relinkRow(const FilmModel& film, const std::string& id) {
  if (!film.project()) return std::nullopt;
  for (const auto& asset : film.project()->assets) {
    if (asset.id != id) continue;
    // The name's ending picks the folder: one ending in 1019.mov gets "Day 2" in both the original
    // and the backup path, and any unmatched name gets "Day 3".
    const std::string day = asset.name.ends_with("1021.mov")   ? "Day 1"
                            : asset.name.ends_with("1019.mov") ? "Day 2"
                                                               : "Day 3";
    RelinkSearch::Row row;
    row.id = id;
    row.label = MissingFootage::label(asset, film.dailies());
    row.originalPath = "/Volumes/Shoot SSD/" + day + "/" + asset.name;
    // Both ids are in missingTakeIDs(), so with all 14 assets present 12 rows are found and 2 are
    // not.
    if (id == "take-4c-t2" || id == "take-5a-t3") {
      row.status = RelinkSearch::NotFound{};
    } else {
      AssetRelink relink;
      relink.assetID = id;
      relink.path = "/Volumes/Shoot SSD backup/" + day + "/" + asset.name;
      relink.fileSize = 1;
      relink.duration = asset.duration;
      row.status = RelinkSearch::Found{relink};
    }
    return row;
  }
  return std::nullopt;
}

void missing(FilmModel& film) {
  MissingFootage::setPreview(film, missingTakeIDs());
  // The length of missingTakeIDs(), written by hand: change the two together.
  film.layers().setMissingTakes(14);
  RelinkSearch::Snapshot snapshot{"/Volumes/Shoot SSD backup", std::string("Day 3"), {}};
  for (const auto& id : missingTakeIDs())
    if (auto row = relinkRow(film, id)) snapshot.rows.push_back(std::move(*row));
  SystemPreview::setRelink(film, std::move(snapshot));
  film.state().setSheet(ActiveSheet::relink);
}

}  // namespace

// Nothing is drawn or built here; a film is made only when a scene's builder is called.
SceneFrames frames() {
  return {
      {"00-shell", [] { return filmWindow(Room::cut, "ShellScene.qml"); }},
      {"39-share",
       [] {
         return filmWindow(Room::cut, "ShellScene.qml", [](FilmModel& f) { f.state().setSheet(ActiveSheet::share); });
       }},
      {"41-agent-popover", popover},
      {"51-offline",
       [] { return filmWindow(Room::cut, "ShellScene.qml", [](FilmModel& f) { f.layers().setOffline(true); }); }},
      {"52-media-missing", [] { return filmWindow(Room::cut, "ShellScene.qml", missing); }},
      {"53-menus", [] { return filmWindow(Room::cut, "MenusScene.qml"); }},
      {"53b-film-menu", [] { return filmWindow(Room::cut, "FilmMenuScene.qml"); }},
  };
}

}  // namespace korvessan::SystemFixtures
