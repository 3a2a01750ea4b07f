/*
 * Builds a sample film in which a title graphic answers a note and its words are being edited, and
 * offers it as one snapshot scene. The scene's builder calls changesGraphic(), which prepares the
 * cuts and earlier answers, then has withTitle() add note 8 and the graphic from title(). All
 * steps work on the same FilmModel and their order counts, since later ones select and open what
 * earlier ones added.
 */
#include "app/rooms/graphics/GraphicsFixtures.hpp"

#include "app/fixtures/Fixtures.hpp"

#include <chrono>

namespace korvessan::GraphicsFixtures {

const Graphic& title() {
  static const Graphic made = [] {
    Graphic g;
    g.name = "title";
    g.folder = "/home/you/Videos/Korvessan/Launch film.korvessan/Editor/Graphics/title";
    g.duration = 4;
    g.words = {GraphicWord("title", "Title", "Two years.", 40)};
    g.assetID = "asset-graphic-title";
    g.noteID = "note-8";
    // Taken from the clock at the first call, so it differs from run to run.
    g.updatedAt = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return g;
  }();
  return made;
}

void withTitle(FilmModel& model) {
  SampleFilm::NoteSpec spec;
  spec.number = 8;
  spec.text = "Put a title over the cold open: two years.";
  spec.kind = NoteKind::story;
  spec.time = 2;
  spec.scene = "scene-1";
  ReviewComment note = SampleFilm::note(spec);
  // The range starts at 2 seconds and lasts 4, which agrees with the out point of 00:06 in the
  // text and with the graphic's duration.
  NoteAnswer answer("cut-4", 19,
                    "Added a title over the street wide: \u201CTwo years.\u201D In at 00:02, out at 00:06.",
                    std::string("title"), MediaRange(MediaTime::fromSeconds(2), MediaTime::fromSeconds(4)),
                    std::nullopt, std::nullopt, SampleFilm::cut4().createdAt);
  answer.state = "unreviewed";
  note.answers = std::vector{answer};
  note.status = "addressed";
  note.noteState = NoteState::answered;
  note.turnoverID = "turnover-3";
  auto notes = model.notes();
  // Appended last because changesGraphic() finds this note again as notes().back().
  notes.push_back(note);
  model.state().setNotes(std::move(notes));
  model.graphics().setGraphics({title()});
}

std::unique_ptr<FilmModel> changesGraphic() {
  auto film = SampleFilm::make(Room::cut);
  SampleFilm::withCut4(*film);
  ChangesFixtures::registerCuts(*film);
  film->changes().setSelectedAnswerNoteID(std::string("note-1"));
  ChangesFixtures::accept(*film, 1);
  ChangesFixtures::accept(*film, 2, std::string("B"));
  film->changes().setSticky({"note-1", "note-2"});
  film->changes().setChosenTab(AnswersTab::review);
  withTitle(*film);
  film->changes().setSelectedAnswerNoteID(std::string("note-8"));
  // Four seconds lies within the title's 2 to 6, so the playhead stands on it.
  film->playback().setPosition(4);
  auto& graphics = film->graphics();
  // The draft is filled before the typing below; set afterwards, it would replace the typed words.
  graphics.setDraft(title().resolvedWords());
  graphics.setWordsNoteID(film->notes().back().id);
  graphics.type("Two years, alone.", title().words.front());
  return film;
}

SceneFrames frames() {
  return {{"64-changes-graphic", [] {
             std::shared_ptr<FilmModel> film = changesGraphic();
             SnapshotScene s;
             s.size = QSizeF(1440, 900);
             s.view = QUrl("qrc:/Korvessan/rooms/changes/ChangesScene.qml");
             s.properties["film"] = QVariant::fromValue<QObject*>(film.get());
             s.properties["part"] = QString("window");
             s.properties["noteID"] = QString();
             // The property above holds a bare pointer, so the scene shares ownership to keep the
             // film alive after this builder returns.
             s.models.push_back(film);
             return s;
           }}};
}

}  // namespace korvessan::GraphicsFixtures
