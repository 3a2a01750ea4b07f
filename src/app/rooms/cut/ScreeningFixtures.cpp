/*
 * Builds sample films set in a screening and wraps them as snapshot scenes for one QML view. Each
 * frame is a function that makes its own film when called, so a change to one film does not reach
 * another frame.
 */
#include "app/rooms/cut/ScreeningFixtures.hpp"

#include "app/fixtures/Fixtures.hpp"

#include <algorithm>
#include <chrono>

namespace korvessan::ScreeningFixtures {

namespace {

// The marks' moments on cut 3, in seconds.
constexpr double markTimes[] = {18.0 + 1.0 / 6.0, 46, 72.0 + 1.0 / 3.0, 103.0 + 5.0 / 6.0};

// Seconds since the system clock's epoch, with the fraction kept.
double now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The QML property holds only a raw pointer, so the scene's model list takes shared ownership to
// keep the film alive. The pointer is read before the move, which leaves the local one empty.
SnapshotScene windowScene(std::unique_ptr<FilmModel> made, bool startsQuiet) {
  std::shared_ptr<FilmModel> film(std::move(made));
  SnapshotScene scene;
  scene.size = QSizeF(1440, 900);
  scene.view = QUrl(QStringLiteral("qrc:/Korvessan/rooms/cut/ScreeningScene.qml"));
  scene.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  scene.properties["screeningStartsQuiet"] = startsQuiet;
  scene.models.push_back(std::move(film));
  return scene;
}

}  // namespace

std::unique_ptr<FilmModel> screening(int marks, double at) {
  // The clamp keeps the index within the four mark times: 0 gives one mark and 9 gives four.
  const int n = std::clamp(marks, 1, 4);
  auto film = SampleFilm::make(Room::cut);
  film->screenings().setWatchingCut(true);
  std::vector<ReviewComment> notes;
  std::vector<std::string> ids;
  for (int k = 1; k <= n; ++k) {
    SampleFilm::NoteSpec spec;
    spec.number = k;
    spec.time = markTimes[k - 1];
    spec.state = NoteState::draft;
    notes.push_back(SampleFilm::note(spec));
    // The ids are collected in the notes' order, and before the notes are moved into the state.
    ids.push_back(notes.back().id);
  }
  film->state().setNotes(std::move(notes));
  film->screenings().setScreeningMarkIDs(std::move(ids));
  film->screenings().setScreeningStartedAt(now());
  film->playback().setPosition(at);
  film->playback().setPlaying(true);
  return film;
}

SceneFrames frames() {
  return {
      {"13-screening", [] { return windowScene(screening(2, 72.0 + 1.0 / 3.0), false); }},
      {"14-screening-quiet", [] { return windowScene(screening(2, 70.875), true); }},
      {"15-screening-mark",
       [] {
         // The playhead stands at 72 1/3 seconds, the third mark's own time, as if it had just
         // been dropped.
         auto film = screening(3, 72.0 + 1.0 / 3.0);
         film->screenings().setFreshMarkID(std::string("note-3"));
         return windowScene(std::move(film), false);
       }},
      {"16-watch-back",
       [] {
         auto film = screening(4, 160);
         // The film is first set up as still screening, then ended, with the playhead at 160, past
         // the last mark at about 103.8.
         film->screenings().endScreening(true);
         return windowScene(std::move(film), false);
       }},
  };
}

}  // namespace korvessan::ScreeningFixtures
