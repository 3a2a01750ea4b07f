/*
 * Builds sample films at the stages of finishing and wraps each one in a snapshot scene. Two films
 * are the bases: finishing() has the picture locked and delivered() adds written files to it,
 * while lockingScenes() is still in the cut room and lock() opens a sheet over it. The scene
 * functions change such a film further, then pass it to windowScene(), which hands it to the QML.
 * Values that do not live in the film, the file sizes and the delivery check, go through the
 * DeliveredPreview statics, which outlast a scene, so a scene that depends on them writes them
 * itself.
 */
#include "app/rooms/finish/FinishFixtures.hpp"

#include <functional>

#include "app/fixtures/Fixtures.hpp"
#include "app/models/DeliveryOutput.hpp"
#include "app/rooms/finish/FinishRoom.hpp"

namespace korvessan::FinishFixtures {

namespace {

// Takes the film over and turns it into a shared pointer, because the scene holds it twice: as a
// plain QObject pointer for the QML, which owns nothing, and in `models`, which keeps it alive.
// Without the entry in `models` the film would be destroyed on return and the property would
// dangle.
SnapshotScene windowScene(std::unique_ptr<FilmModel> made) {
  std::shared_ptr<FilmModel> film = std::move(made);
  SnapshotScene s;
  s.size = QSizeF(1440, 900);
  s.view = QUrl("qrc:/Korvessan/rooms/finish/FinishScene.qml");
  s.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  s.models.push_back(film);
  return s;
}

}  // namespace

// Built once, on the first call, and shared by later callers, who copy it before changing an item.
// The rows cover each state that FinishingList::stateWord() names. The 0.62 of the sound row reads
// "62%" while a finishing run is at work and "Stopped" otherwise. The deliver row has to stay
// last, since the long-title scene inserts its item just before it.
const std::vector<FinishingItem>& sampleFinishing() {
  static const std::vector<FinishingItem> items = {
      {"color",
       "Color",
       "Matched shots across all five scenes to the window-light reference. Night exteriors lifted half a stop.",
       "done",
       {"editor"},
       std::nullopt},
      {"sound",
       "Sound mix",
       "Dialogue first, music under. Mixing to −14 LUFS for web and −24 for broadcast.",
       "working",
       {"editor"},
       0.62},
      {"captions",
       "Captions",
       std::string("41 English captions. Check the spelling of names: ") + SampleFilm::heroineFullName + ", " +
           SampleFilm::producer + ".",
       "needsYou",
       {"editor", "you"},
       std::nullopt},
      {"titles",
       "Titles and credits",
       "Opening title off. End card: logo on black, 3 s. Credits not written yet.",
       "todo",
       {"you"},
       std::nullopt},
      {"licenses",
       "Music licenses",
       "2 tracks. “Slow Rooms” is licensed. “North Light” needs a license before you publish.",
       "blocked",
       {"you"},
       std::nullopt},
      {"deliver",
       "Deliver",
       "Master and web from the locked cut. You can deliver now; open items are listed first.",
       "todo",
       {"editor", "you"},
       std::nullopt},
  };
  return items;
}

void lock(FilmModel& model, const std::set<int>& numbers) {
  for (size_t i = 0; i < model.dailies().scenes.size(); ++i) {
    // Copied afresh on each pass, so that each change starts from the one before it and the film
    // sees the scenes change one by one.
    Dailies dailies = model.dailies();
    // Assigned for each scene, not just for those listed, so a scene outside `numbers` is unlocked
    // even if it was locked before. With {1, 2, 5}, scenes 3 and 4 end up open.
    dailies.scenes[i].locked = numbers.count(dailies.scenes[i].number) > 0;
    model.state().setDailies(std::move(dailies));
  }
}

// The order matters: the cuts are put in place before their answers are accepted, and the picture
// lock at the end names cut 4 by its id.
std::unique_ptr<FilmModel> finishing() {
  auto film = SampleFilm::make(Room::finish);
  SampleFilm::withCut4(*film);
  ChangesFixtures::registerCuts(*film);
  film->changes().setSelectedAnswerNoteID(std::string("note-1"));
  for (int64_t n : {1, 3, 4, 5, 6, 7}) ChangesFixtures::accept(*film, n);
  ChangesFixtures::accept(*film, 2, std::string("B"));
  lock(*film, {1, 2, 3, 4, 5});
  // Copies the directing state, changes the copy and sets it back. Each call is thus one change of
  // the film, and a later call keeps what the earlier ones wrote.
  auto write = [&](const std::function<void(DirectingState&)>& change) {
    DirectingState state = film->directing();
    change(state);
    film->state().setDirecting(std::move(state));
  };
  write([](DirectingState& s) { s.pictureLocked = true; });
  write([](DirectingState& s) { s.pictureLockedAt = SampleFilm::localTime(2026, 10, 28, 15, 2); });
  write([](DirectingState& s) { s.pictureLockedCutID = SampleFilm::cut4().id; });
  write([](DirectingState& s) { s.finishing = sampleFinishing(); });
  film->playback().setPosition(178);
  return film;
}

std::unique_ptr<FilmModel> delivered() {
  auto film = finishing();
  const auto folder = DeliveryFormat::defaultFolder("Launch film");
  // The sizes are 64-bit because the master's 3,710,000,000 bytes do not fit a signed 32-bit
  // number.
  const std::vector<std::pair<std::string, int64_t>> files = {{"Launch film – Master.mov", 3'710'000'000},
                                                              {"Launch film – Web.mp4", 176'000'000},
                                                              {"Launch film – Captions.srt", 8'200},
                                                              {"Launch film – Timeline", 412'000'000}};
  // A reference to the one shared table, emptied first so that no entry from an earlier build
  // stays in it.
  auto& sizes = DeliveredPreview::sizes();
  sizes.clear();
  std::vector<std::string> paths;
  for (const auto& [name, size] : files) {
    // Keyed by the bare file name, since DeliveredPanel::subLine() looks it up by that, while the
    // film gets the full path.
    sizes[name] = size;
    paths.push_back((folder / name).string());
  }
  // This one copy serves all three writes below and gathers their changes: the paths, then the
  // time, then the list. The last write moves it away, so nothing may use it after that.
  DirectingState state = film->directing();
  state.deliveredPaths = paths;
  film->state().setDirecting(state);
  state.deliveredAt = SampleFilm::localTime(2026, 10, 28, 16, 40);
  film->state().setDirecting(state);
  // Only the deliver row becomes done. Sound, captions, titles and licenses stay open, which gives
  // the delivered panel its "Still open" line.
  std::vector<FinishingItem> items = sampleFinishing();
  for (auto& item : items)
    if (item.id == "deliver") item.state = "done";
  state.finishing = std::move(items);
  film->state().setDirecting(std::move(state));
  const auto sequence = film->queries().sequence();
  // The playhead stands at the end of the sequence, or at 0 when the film has none.
  film->playback().setPosition(sequence ? sequence->duration().seconds() : 0);
  return film;
}

std::unique_ptr<FilmModel> lockingScenes() {
  auto film = SampleFilm::make(Room::cut);
  SampleFilm::withCut4(*film);
  ChangesFixtures::registerCuts(*film);
  film->changes().setSelectedAnswerNoteID(std::string("note-1"));
  for (int64_t n : {1, 3, 4, 5, 6, 7}) ChangesFixtures::accept(*film, n);
  ChangesFixtures::accept(*film, 2, std::string("B"));
  // Scenes 3 and 4 stay open, so the lock stage still has scenes left to lock.
  lock(*film, {1, 2, 5});
  film->changes().setLockSceneID(std::string("scene-3"));
  film->changes().setLockAnchorID(std::string("scene-3"));
  film->changes().setLockingScenes(true);
  film->playback().setPosition(90);
  return film;
}

// The lock-scenes state kept whole, the lock-picture sheet over it.
std::unique_ptr<FilmModel> lock() {
  auto film = lockingScenes();
  film->state().setSheet(ActiveSheet::lockPicture);
  return film;
}

namespace {

// A check that finds the mix 5.2 LU under its target and one framing problem.
JSONValue sampleCheck() {
  // The sentences in `says` repeat the numbers beside them, so change both together: −14 less
  // −19.2 is 5.2, and 42.0 seconds is 0:42. Raising the mix by those 5.2 would take its peak from
  // −6.4 to −1.2, still under the ceiling of −1.
  return JSONValue{
      {"ready", false},
      {"loudness",
       {{"ready", false},
        {"target", -14.0},
        {"ceiling", -1.0},
        {"integratedLUFS", -19.2},
        {"truePeakDBTP", -6.4},
        {"says", "The mix is −19.2 LUFS, 5.2 LU under the −14 LUFS target."}}},
      {"framing", JSONValue::array({JSONValue{
                      {"kind", "faceLost"},
                      {"at", 42.0},
                      {"says", "At 0:42 the frame loses the face in 2C Take 3: the crop leaves it out."}}})}};
}

// The Deliver sheet over the finish room; the check value is written after
// the model is built and before the view is made.
SnapshotScene exportScene(std::optional<JSONValue> check) {
  auto film = finishing();
  film->state().setSheet(ActiveSheet::deliver);
  // Written even when empty, because the value is shared and would otherwise still hold the check
  // of a scene built earlier.
  DeliveredPreview::check() = std::move(check);
  return windowScene(std::move(film));
}

// The Deliver sheet of a film whose name, and its cut's, take more room than
// the sheet has.
SnapshotScene longNameExportScene() {
  auto film = finishing();
  Project project = *film->project();
  project.name = "The Lighthouse Keeper Who Built a Boat Out of Old Letters, Borrowed Rope and a Long Summer";
  film->state().setProject(std::move(project));
  std::vector<ReviewCut> cuts = film->cuts();
  // Only the name changes. The id stays, so the picture lock still finds its cut.
  for (auto& cut : cuts)
    if (cut.id == SampleFilm::cut4().id) cut.name = "Cut 4, the one with the longer ending for the festival screening";
  film->state().setCuts(std::move(cuts));
  film->state().setSheet(ActiveSheet::deliver);
  DeliveredPreview::check() = std::nullopt;
  return windowScene(std::move(film));
}

// The Deliver sheet of a film whose takes have stills on disk: every output
// shows the strip's last scene.
SnapshotScene picturedExportScene() {
  auto film = finishing();
  Project project = *film->project();
  // `project` is a copy, so the paths reach the film with the setProject() below and not before.
  for (auto& asset : project.assets) asset.thumbnailPath = "/var/empty/korvessan-stills/last-scene.jpg";
  film->state().setProject(std::move(project));
  film->state().setSheet(ActiveSheet::deliver);
  DeliveredPreview::check() = std::nullopt;
  return windowScene(std::move(film));
}

}  // namespace

// Each entry is a function, so its film is built when the scene is asked for and not with the
// list. This also puts off the writes to the DeliveredPreview values until that scene's turn.
SceneFrames frames() {
  return {
      {"34-lock-scenes", [] { return windowScene(lockingScenes()); }},
      {"35-lock-picture", [] { return windowScene(lock()); }},
      {"35b-lock-picture-blocked",
       [] {
         // Notes still open: the sheet's button can't lock, and says why.
         auto film = SampleFilm::make(Room::cut);
         SampleFilm::withCut4(*film);
         ChangesFixtures::registerCuts(*film);
         // The answers 2 and 4 to 7, which the other cut room scenes accept, are left alone here.
         for (int64_t n : {1, 3}) ChangesFixtures::accept(*film, n);
         film->state().setSheet(ActiveSheet::lockPicture);
         return windowScene(std::move(film));
       }},
      {"36-finish", [] { return windowScene(finishing()); }},
      {"36b-finish-long-title",
       [] {
         // An item the editor added, titled at length, shared with the director.
         auto film = finishing();
         DirectingState state = film->directing();
         // Goes in before the last item, so the deliver row still closes the list. This needs a
         // list that is set and not empty, as finishing() leaves it.
         state.finishing->insert(state.finishing->end() - 1,
                                 FinishingItem{"archive",
                                               "Archive the camera originals and the sound rolls to the second drive",
                                               "Both drives are in the office.",
                                               "todo",
                                               {"editor", "you"},
                                               std::nullopt});
         film->state().setDirecting(std::move(state));
         return windowScene(std::move(film));
       }},
      {"37-export", [] { return exportScene(std::nullopt); }},
      {"37-export-checks", [] { return exportScene(sampleCheck()); }},
      {"37b-export-long-name", [] { return longNameExportScene(); }},
      {"37c-export-stills", [] { return picturedExportScene(); }},
      {"38-delivered", [] { return windowScene(delivered()); }},
      {"38b-delivered-long-names",
       [] {
         // A film and a cut named at length: the hero's lines wrap in the column.
         auto film = delivered();
         // Renamed after delivered() has set the paths, so the files keep their "Launch film"
         // names and still match the table of sizes.
         Project project = *film->project();
         project.name = "The Lighthouse Keeper Who Built a Boat Out of Old Letters, Borrowed Rope and a Long Summer";
         film->state().setProject(std::move(project));
         std::vector<ReviewCut> cuts = film->cuts();
         for (auto& cut : cuts)
           if (cut.id == SampleFilm::cut4().id)
             cut.name = "Cut 4, the one with the longer ending for the festival screening in the spring";
         film->state().setCuts(std::move(cuts));
         return windowScene(std::move(film));
       }},
  };
}

}  // namespace korvessan::FinishFixtures
