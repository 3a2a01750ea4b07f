/*
 * Builds sample films in the states the notes views are drawn in and wraps each in a scene of one
 * fixed size. A builder starts from a fresh SampleFilm or from another builder here, changes
 * copies of its lists and stores them back through the film's state. Where a clock is set it is a
 * fixed moment, so ages and elapsed times do not depend on the day of the run. The cutting scenes
 * share cuttingFilm() and the read-back scenes share readBack(), so a change to either reaches
 * several pictures.
 */
#include "app/rooms/notes/NotesFixtures.hpp"

#include "app/fixtures/Fixtures.hpp"
#include "app/models/NotesUI.hpp"
#include "core/Ids.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace korvessan::NotesFixtures {

namespace {

// The sample film at cut 3 with two written notes and two drafts.
std::shared_ptr<FilmModel> drafts() {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  // The scene's "now": the morning the notes were written.
  film->writing().notesUI().setClock(SampleFilm::localTime(2026, 10, 27, 10, 5));
  return film;
}

// The drafts with the second written note selected.
std::shared_ptr<FilmModel> draftsSelected() {
  std::shared_ptr<FilmModel> film = drafts();
  film->writing().setSelectedNoteID(std::string("note-2"));
  return film;
}

// The client who, with the producer, sends the outside notes.
constexpr const char* client = "Theo Marsh";

// "Dana Whitfield" is "dana".
std::string firstName(const std::string& full) {
  // Without a space find() gives npos, and substr then takes the whole name. Only A to Z are
  // lowered, so an accented capital stays as it is.
  std::string first = full.substr(0, full.find(' '));
  for (auto& c : first)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return first;
}

}  // namespace

// Six notes of cut 3 and three outside notes waiting in the inbox, told
// against a fixed noon so they read the same age on every machine.
std::shared_ptr<FilmModel> outside() {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  const double noon = SampleFilm::localTime(2026, 10, 28, 12, 0);
  struct Sent {
    std::string id;
    Person person;
    std::optional<double> time;
    std::optional<std::string> scene;
    const char* text;
    // Seconds before noon at which the note was sent: 3600 gives 11:00, 2400 gives 11:20 and 2280
    // gives 11:22.
    double before;
  };
  const Person producer{SampleFilm::producer, "Producer"};
  const Person theClient{client, "Client"};
  // Kept in a variable because the same id is given to the note and later selected in the inbox;
  // the two must agree.
  const std::string producerID = "outside-" + firstName(producer.name);
  const Sent sent[] = {
      {producerID, producer, std::nullopt, "scene-4", "Show the team earlier, it feels like she did it alone.", 3600},
      {"outside-" + firstName(client) + "-logo", theClient, 211, std::nullopt, "Can the logo be bigger at the end?",
       2400},
      {"outside-" + firstName(client) + "-ridge", theClient, 90, std::nullopt, "Love the ridge shot.", 2280},
  };
  auto notes = SampleFilm::cut3Notes();
  // Cut before the outside notes are added, so the three always follow at most six of the cut's
  // own.
  if (notes.size() > 6) notes.resize(6);
  for (const auto& s : sent) {
    SampleFilm::NoteSpec spec;
    spec.text = s.text;
    spec.time = s.time;
    spec.scene = s.scene;
    spec.person = s.person;
    spec.outside = "inbox";
    spec.created = noon - s.before;
    auto note = SampleFilm::note(spec);
    // The spec carries no id, so the fixed one is written over whatever note() gave.
    note.id = s.id;
    notes.push_back(std::move(note));
  }
  film->state().setNotes(std::move(notes));
  film->writing().setNotesTab(NotesTab::outside);
  film->writing().notesUI().setSelectedOutsideID(producerID);
  film->writing().notesUI().setClock(noon);
  film->playback().setPosition(125);
  return film;
}

namespace {

// The film window in the cut room: the stage beside the sheet.
SnapshotScene sheetScene(std::shared_ptr<FilmModel> film) {
  SnapshotScene scene;
  scene.size = QSizeF(1440, 900);
  scene.view = QUrl(QStringLiteral("qrc:/Korvessan/rooms/notes/NotesScene.qml"));
  // The property holds a bare pointer, so the scene also takes the shared pointer into `models` to
  // keep the film alive. The property is set first, because the move below leaves `film` empty.
  scene.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  scene.models.push_back(std::move(film));
  return scene;
}

// The box of note 3 in the scenes, in fractions of the frame.
constexpr FractionRect herBox{0.31, 0.2, 0.24, 0.58};
// Seconds into the film. writing(), drawingBox() and readBack() put the playhead here so that the
// picture behind note 3 is the same in each.
constexpr double note3At = 72.33333333333333;

}  // namespace

// The note is both selected and marked as being edited, and the draft text is set after that.
// region() builds on this state and replaces the text with the finished sentence.
std::shared_ptr<FilmModel> writing() {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  film->playback().setPosition(note3At);
  film->writing().setSelectedNoteID(std::string("note-3"));
  film->writing().notesUI().setEditingNoteID(std::string("note-3"));
  film->writing().setDraftText("Tighter on her. The sky is winning");
  return film;
}

std::shared_ptr<FilmModel> region() {
  auto film = writing();
  auto notes = film->notes();
  for (auto& note : notes) {
    if (note.id != "note-3") continue;
    note.region = FrameRegion{herBox.x, herBox.y, herBox.width, herBox.height};
    // The list is moved away while it is being looped over, so the loop has to end here; going on
    // would read a moved-from vector.
    film->state().setNotes(std::move(notes));
    break;
  }
  film->writing().setDraftText("Tighter on her. The sky is winning.");
  film->writing().setDraftKind(NoteKind::picture);
  return film;
}

std::shared_ptr<FilmModel> drawingBox() {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  film->writing().setSelectedNoteID(std::string("note-2"));
  film->playback().setPosition(note3At);
  // The selection is let go before the box tool is turned on, so the box drawn belongs to no note.
  film->writing().setSelectedNoteID(std::nullopt);
  film->writing().setDrawingRegion(true);
  film->writing().setRegion(herBox);
  return film;
}

std::shared_ptr<FilmModel> stretch() {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  film->writing().setSelectedNoteID(std::string("note-2"));
  auto notes = film->notes();
  for (size_t i = 0; i < notes.size(); ++i) {
    if (notes[i].id != "note-4") continue;
    // Without a time there is nothing to start the stretch from, so the notes stay as they were;
    // note 4 is still selected below.
    if (!notes[i].time) break;
    const double t = notes[i].time->seconds();
    // The note goes from a mark to a stretch in two stores: first with neither time nor range,
    // then with the range. Both calls pass a copy, as the list is needed again after the first. A
    // mark at 50 s would become a stretch from 50 s to 56 s.
    notes[i].time.reset();
    film->state().setNotes(notes);
    notes[i].range = MediaRange(MediaTime::fromSeconds(t), MediaTime::fromSeconds(6));
    film->state().setNotes(notes);
    film->playback().setPosition(t);
    break;
  }
  film->writing().setSelectedNoteID(std::string("note-4"));
  return film;
}

namespace {

// 28 October 2026, 14:03: cutting starts.
double startMoment() {
  return SampleFilm::localTime(2026, 10, 28, 14, 3);
}

// Works on the first turnover only, and does nothing when there is none. The change is made on a
// copy and the whole list is stored again, so references into the old list must not be used after
// a call.
void changeTurnover(FilmModel& film, const std::function<void(Turnover&)>& change) {
  auto turnovers = film.turnovers();
  if (turnovers.empty()) return;
  change(turnovers.front());
  film.state().setTurnovers(std::move(turnovers));
}

EditorQuestion line12Question() {
  EditorQuestion q;
  q.id = "question-line-12";
  // Has to be the id of the turnover that cuttingFilm() writes into the cutting start times.
  q.turnoverID = "turnover-3";
  q.kind = "question";
  q.noteIDs = {"note-2"};
  q.text = "Line 12 has two good readings. T2 is warmer; T5 sounds more tired, which fits note 2. Which one?";
  q.choices = {
      QuestionChoice("t2", "Use T2", "2A · “Editing was the part nobody wanted.”", "take-2a-t2", false),
      QuestionChoice("t5", "Use T5", "2A · slower, a breath before “nobody”", "take-2a-t5", false),
      QuestionChoice("both", "Cut both ways", "You pick on the sheet", std::nullopt, false),
  };
  q.allowsText = true;
  // 14:04:30. questions() sets its clock 210 seconds after the start, at 14:06:30, which makes the
  // question two minutes old there.
  q.createdAt = startMoment() + 90;
  return q;
}

EditorQuestion cantNote7() {
  EditorQuestion q;
  q.id = "cant-note-7";
  q.turnoverID = "turnover-3";
  q.kind = "cant";
  q.noteIDs = {"note-7"};
  q.text = "The best team shot, 5A T3, is in Launch day, which you locked. I’ve left the rest of the cut moving.";
  q.choices = {
      QuestionChoice("unlock", "Unlock Launch day and use 5A T3", std::nullopt, "take-5a-t3", false),
      QuestionChoice("use-4c", "Use 4C T2 instead", "Team at the table, already in scene 4", "take-4c-t2", true),
      QuestionChoice("skip", "Skip note 7 for this cut", std::nullopt, std::nullopt, false),
  };
  q.allowsText = false;
  // Two minutes after cutting starts. cuttingCant() stands at 140 seconds, 14:05:20, so the
  // question is 20 seconds old.
  q.createdAt = SampleFilm::localTime(2026, 10, 28, 14, 5);
  return q;
}

}  // namespace

// `progress` gives a state for each note number and `done` the order in which notes were finished.
// The order has to be passed apart, since a map runs by number: 1, 3, 5 where the scenes want 1,
// 5, 3. `elapsed` is how long cutting has run, and `now` moves the clock without changing that.
std::shared_ptr<FilmModel> cuttingFilm(const std::map<int, NoteProgress>& progress, const std::vector<int>& done,
                                       double elapsed, std::optional<double> now) {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  SampleFilm::withTurnover(*film, TurnoverState::cutting, true);
  changeTurnover(*film, [](Turnover& t) { t.readBackApproved = true; });
  for (const auto& [number, state] : progress)
    changeTurnover(*film, [&](Turnover& t) { t.progress["note-" + std::to_string(number)] = state; });
  NotesUI& ui = film->writing().notesUI();
  std::vector<std::string> order;
  for (int number : done) order.push_back("note-" + std::to_string(number));
  ui.setDoneOrder(std::move(order));
  ui.setCuttingStarted({{"turnover-3", startMoment()}});
  // Without `now` the clock stands `elapsed` seconds after the start, so 140 gives 14:05:20.
  ui.setClock(startMoment() + now.value_or(elapsed));
  // With `now` the clock is already later, so the start moves up to keep the elapsed time. For
  // elapsed 90 and now 210 the clock is 14:06:30 and the start 14:05:00, which is still 90
  // seconds.
  if (now) ui.setCuttingStarted({{"turnover-3", startMoment() + (*now - elapsed)}});
  return film;
}

std::shared_ptr<FilmModel> readBack() {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  SampleFilm::withTurnover(*film, TurnoverState::readBack, true);
  film->playback().setPosition(note3At);
  // 14:02:20, before the moment at which the cutting scenes start.
  film->writing().notesUI().setClock(SampleFilm::localTime(2026, 10, 28, 14, 2) + 20);
  return film;
}

std::shared_ptr<FilmModel> readBackAdjust() {
  auto film = readBack();
  film->writing().notesUI().setCorrectingNoteID(std::string("note-3"));
  film->writing().notesUI().setCorrection("Not that tight. Keep the horizon, just lose some of the sky");
  return film;
}

std::shared_ptr<FilmModel> questions() {
  // Note 4 is under way and so is left out of the finished order. The later `now` gives the
  // question an age apart from the cutting time.
  auto film = cuttingFilm(
      {{1, NoteProgress::done}, {5, NoteProgress::done}, {3, NoteProgress::done}, {4, NoteProgress::working}},
      {1, 5, 3}, 90, 210);
  film->state().setQuestions({line12Question()});
  film->writing().setNotesTab(NotesTab::questions);
  // Marks the second reading as chosen; the key and the value are the ids set in line12Question().
  film->writing().notesUI().setChoices({{"question-line-12", "t5"}});
  film->playback().setPosition(52.666666666666664);
  return film;
}

// The Questions tab while the read-back waits for the director's OK.
std::shared_ptr<FilmModel> questionsOverReadBack() {
  auto film = readBack();
  EditorQuestion asked = line12Question();
  film->state().setQuestions({asked});
  film->writing().setNotesTab(NotesTab::questions);
  return film;
}

std::shared_ptr<FilmModel> cuttingCant() {
  auto film = cuttingFilm({{1, NoteProgress::done},
                           {5, NoteProgress::done},
                           {3, NoteProgress::done},
                           {7, NoteProgress::cant},
                           {2, NoteProgress::working}},
                          {1, 5, 3}, 140, std::nullopt);
  film->state().setQuestions({cantNote7()});
  film->writing().notesUI().setChoices({{"cant-note-7", "use-4c"}});
  film->playback().setPosition(124.66666666666667);
  return film;
}

std::shared_ptr<FilmModel> cuttingConflict() {
  auto film = cuttingFilm(
      {{1, NoteProgress::done}, {5, NoteProgress::done}, {3, NoteProgress::done}, {2, NoteProgress::working}},
      {1, 5, 3}, 135, std::nullopt);
  // References into the film's own list, used only for the check below. changeTurnover() stores a
  // new list, so neither `lines` nor `line` may be read after it.
  const auto& lines = film->turnovers().front().readBack;
  const auto line =
      std::find_if(lines.begin(), lines.end(), [](const ReadBackLine& l) { return l.noteID == "note-2"; });
  // The detail is written only where note 2's line already has a conflict; without one the film
  // keeps the read-back it came with.
  if (line != lines.end() && line->conflict)
    changeTurnover(*film, [](Turnover& t) {
      for (auto& l : t.readBack)
        if (l.noteID == "note-2") {
          l.conflict->detail =
              "Between 00:25 and 00:46, note 2 wants more time on her and note 1 wants to get there sooner.";
          break;
        }
    });
  // The same stretch as in the text above: 00:25 to 00:46 is 25 to 46 seconds.
  film->writing().notesUI().setStripHighlight(CutStretch{25, 46});
  film->playback().setPosition(38.833333333333336);
  return film;
}

std::shared_ptr<FilmModel> cuttingError() {
  auto film = cuttingFilm({{1, NoteProgress::done},
                           {5, NoteProgress::done},
                           {3, NoteProgress::done},
                           {2, NoteProgress::done},
                           {6, NoteProgress::stopped}},
                          {1, 5, 3, 2}, 180, std::nullopt);
  changeTurnover(*film, [](Turnover& t) { t.state = TurnoverState::failed; });
  changeTurnover(*film, [](Turnover& t) {
    t.message =
        "The disk ran out of room while I was rendering note 6. Cut 3 and your notes are safe, and the four "
        "notes I finished are kept.";
  });
  // 14:06 is also where the clock stands, 180 seconds after 14:03, so the failure is told as just
  // now.
  changeTurnover(*film, [](Turnover& t) { t.updatedAt = SampleFilm::localTime(2026, 10, 28, 14, 6); });
  // The fixture names a desktop's startup disk; this system's reads "Internal disk".
  film->writing().notesUI().setPreviewDisk(PreviewDisk{"Internal disk", 1.2e9});
  film->playback().setPosition(140);
  return film;
}

// Replaces every video clip of a sequence, on whatever layer, and keeps the clips of other kinds.
// The new picture reuses the assets of the layer 0 clips in turn. A sequence with no such clip is
// left untouched, which also keeps the modulo below from dividing by zero.
void rebuild(Project& project) {
  // The lengths of the picture clips, in turn.
  static constexpr double cycle[] = {1.4, 3.2, 2.1, 4.6, 0.9, 2.7};
  for (auto& sequence : project.sequences) {
    std::vector<Clip> sources;
    for (const auto& clip : sequence.clips)
      if (clip.kind == ClipKind::video && clip.layer == 0 && clip.assetID) sources.push_back(clip);
    if (sources.empty()) continue;
    std::vector<Clip> clips;
    for (const auto& clip : sequence.clips)
      if (clip.kind != ClipKind::video) clips.push_back(clip);
    // Picture starts where the title ends. The six lengths add up to 14.9 s, so 47 clips are seven
    // rounds and five more, 116.5 s, and the last one ends at 120.8 s.
    double t = 4.3;
    for (size_t i = 0; i < 47; ++i) {
      const Clip& source = sources[i % sources.size()];
      const double d = cycle[i % 6];
      // Each clip keeps its source's start and changes only its length. A start with a timescale
      // below 1 is not turned into seconds; NAN is passed on in its place.
      const double s = source.sourceRange.start.timescale >= 1 ? source.sourceRange.start.seconds() : NAN;
      clips.emplace_back(newID("clip"), source.assetID, source.name, ClipKind::video, 1, MediaTime::fromSeconds(t),
                         MediaRange(MediaTime::fromSeconds(s), MediaTime::fromSeconds(d)), 1);
      t += d;
    }
    // The title covers 0 to 4.3 s on the layer above, so it meets the first picture clip without a
    // gap or overlap.
    clips.emplace_back(newID("clip"), std::string("asset-title"), "coded-love-title", ClipKind::video, 2,
                       MediaTime::fromSeconds(0), MediaRange(MediaTime::fromSeconds(0), MediaTime::fromSeconds(4.3)),
                       1);
    sequence.clips = std::move(clips);
  }
}

std::shared_ptr<FilmModel> cutOnV2() {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  if (auto project = film->project()) {
    rebuild(*project);
    film->state().setProject(std::move(project));
  }
  // The playback is given its own rebuilt film too; changing the project alone would leave the
  // displayed one on the old layer.
  if (auto displayed = film->playback().displayed()) {
    rebuild(*displayed);
    film->playback().setDisplayed(std::move(displayed));
  }
  // Each pass takes a fresh copy, locks one scene and stores it, so the locks add up and the state
  // is set once for each scene.
  for (size_t i = 0; i < film->dailies().scenes.size(); ++i) {
    Dailies dailies = film->dailies();
    dailies.scenes[i].locked = true;
    film->state().setDailies(std::move(dailies));
  }
  // The end of the title and the start of the first picture clip.
  film->playback().setPosition(4.3);
  return film;
}

// Each entry is a name and a function, so a film is built only when its scene is asked for, and no
// two scenes share one. A scene may change its film freely without showing in another.
SceneFrames frames() {
  return {
      {"17-notes-drafts", [] { return sheetScene(draftsSelected()); }},
      {"18-notes-writing", [] { return sheetScene(writing()); }},
      {"19-notes-region", [] { return sheetScene(region()); }},
      {"19b-notes-drawing-box", [] { return sheetScene(drawingBox()); }},
      {"19c-notes-stretch", [] { return sheetScene(stretch()); }},
      {"21-notes-outside", [] { return sheetScene(outside()); }},
      {"20-notes-questions", [] { return sheetScene(questions()); }},
      {"20b-notes-questions-read-back", [] { return sheetScene(questionsOverReadBack()); }},
      {"22-turnover",
       [] {
         std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
         film->state().setNotes(SampleFilm::cut3Notes());
         film->state().setSheet(ActiveSheet::turnover);
         return sheetScene(film);
       }},
      {"23-readback", [] { return sheetScene(readBack()); }},
      {"24-readback-adjust", [] { return sheetScene(readBackAdjust()); }},
      {"25-cutting",
       [] {
         // Note 3 is working and therefore not in the finished order. 96 seconds put the clock at
         // 14:04:36.
         auto film = cuttingFilm({{1, NoteProgress::done}, {5, NoteProgress::done}, {3, NoteProgress::working}}, {1, 5},
                                 96, std::nullopt);
         // The playhead on note 3's moment, which the editor is working on.
         film->playback().setPosition(72.33333333333333);
         return sheetScene(film);
       }},
      {"26-cutting-cant", [] { return sheetScene(cuttingCant()); }},
      {"27-cutting-conflict", [] { return sheetScene(cuttingConflict()); }},
      {"28-cutting-error", [] { return sheetScene(cuttingError()); }},
      {"17y-notes-none-long-cut",
       [] {
         // No notes yet, on a cut whose name is longer than the sheet is wide.
         std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
         film->state().setNotes({});
         auto cuts = film->cuts();
         for (auto& cut : cuts) cut.name = "Assembly with the harbour scenes moved ahead of the long dinner";
         film->state().setCuts(std::move(cuts));
         return sheetScene(film);
       }},
      {"22z-turnover-waiting-long-note",
       [] {
         // Waiting for the editor to pick the notes up, one turned-over note longer
         // than its row.
         std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
         SampleFilm::withTurnover(*film, TurnoverState::waiting, false);
         auto notes = film->notes();
         for (auto& note : notes)
           if (note.id == "note-1")
             note.text = "Cold open takes too long to get to her face, and the harbour wide before it says nothing new";
         film->state().setNotes(std::move(notes));
         return sheetScene(film);
       }},
      {"17z-notes-cut-on-v2", [] { return sheetScene(cutOnV2()); }},
      {"17zz-screening-cut-on-v2",
       [] {
         // The film of the scene before, with watching turned on over it.
         auto film = cutOnV2();
         film->screenings().setWatchingCut(true);
         return sheetScene(film);
       }},
  };
}

}  // namespace korvessan::NotesFixtures
