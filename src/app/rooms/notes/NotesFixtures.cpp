#include "app/rooms/notes/NotesFixtures.hpp"

#include "app/rooms/notes/NotesUI.hpp"
#include "app/snapshots/SampleFilm.hpp"

namespace korvessan::NotesFixtures {

namespace {

// The sample film at cut 3 with two written notes and two drafts.
std::shared_ptr<FilmModel> drafts() {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  // The scene's "now": the morning the notes were written.
  film->notesUI().setClock(SampleFilm::localTime(2026, 10, 27, 10, 5));
  return film;
}

// Two notes from the producer waiting in the inbox, the Outside tab chosen.
std::shared_ptr<FilmModel> outside() {
  auto film = drafts();
  auto notes = film->notes();
  const std::pair<double, const char*> sent[] = {
      {31.5, "Can we see the product earlier? Investors will ask."},
      {88.0, "Love this moment. Keep it."},
  };
  for (const auto& [time, words] : sent) {
    SampleFilm::NoteSpec spec;
    spec.text = words;
    spec.time = time;
    spec.person = Person{SampleFilm::producer, "Producer"};
    spec.outside = "inbox";
    spec.created = SampleFilm::localTime(2026, 10, 27, 9, 30) + time;
    notes.push_back(SampleFilm::note(spec));
  }
  film->setNotes(std::move(notes));
  film->setNotesTab(NotesTab::outside);
  return film;
}

SnapshotScene sheetScene(std::shared_ptr<FilmModel> film) {
  SnapshotScene scene;
  scene.size = QSizeF(1440, 900);
  scene.view = QUrl(QStringLiteral("qrc:/Korvessan/rooms/notes/NotesScene.qml"));
  scene.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  scene.models.push_back(std::move(film));
  return scene;
}

}  // namespace

SceneFrames frames() {
  return {
      {"17-notes-drafts", [] { return sheetScene(drafts()); }},
      {"21-notes-outside", [] { return sheetScene(outside()); }},
  };
}

}  // namespace korvessan::NotesFixtures
