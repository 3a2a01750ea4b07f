#include "app/rooms/notes/NotesFixtures.hpp"

#include "app/models/NotesUI.hpp"
#include "app/snapshots/Fixtures.hpp"
#include "core/Ids.hpp"

#include <cmath>

namespace korvessan::NotesFixtures {

namespace {

// The sample film at cut 3 with two written notes and two drafts.
std::shared_ptr<FilmModel> drafts() {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  // The scene's "now": the morning the notes were written.
  film->writing().notesUI().setClock(SampleFilm::localTime(2026, 10, 27, 10, 5));
  return film;
}

// The client who, with the producer, sends the outside notes.
constexpr const char* client = "Theo Marsh";

// "Dana Whitfield" is "dana".
std::string firstName(const std::string& full) {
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
    double before;
  };
  const Person producer{SampleFilm::producer, "Producer"};
  const Person theClient{client, "Client"};
  const std::string producerID = "outside-" + firstName(producer.name);
  const Sent sent[] = {
      {producerID, producer, std::nullopt, "scene-4", "Show the team earlier, it feels like she did it alone.", 3600},
      {"outside-" + firstName(client) + "-logo", theClient, 211, std::nullopt, "Can the logo be bigger at the end?",
       2400},
      {"outside-" + firstName(client) + "-ridge", theClient, 90, std::nullopt, "Love the ridge shot.", 2280},
  };
  auto notes = SampleFilm::cut3Notes();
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
  scene.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  scene.models.push_back(std::move(film));
  return scene;
}

// The box of note 3 in the scenes, in fractions of the frame.
constexpr FractionRect herBox{0.31, 0.2, 0.24, 0.58};
constexpr double note3At = 72.33333333333333;

}  // namespace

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
    if (!notes[i].time) break;
    const double t = notes[i].time->seconds();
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
    double t = 4.3;
    for (size_t i = 0; i < 47; ++i) {
      const Clip& source = sources[i % sources.size()];
      const double d = cycle[i % 6];
      const double s = source.sourceRange.start.timescale >= 1 ? source.sourceRange.start.seconds() : NAN;
      clips.emplace_back(newID("clip"), source.assetID, source.name, ClipKind::video, 1, MediaTime::fromSeconds(t),
                         MediaRange(MediaTime::fromSeconds(s), MediaTime::fromSeconds(d)), 1);
      t += d;
    }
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
  if (auto displayed = film->playback().displayed()) {
    rebuild(*displayed);
    film->playback().setDisplayed(std::move(displayed));
  }
  for (size_t i = 0; i < film->dailies().scenes.size(); ++i) {
    Dailies dailies = film->dailies();
    dailies.scenes[i].locked = true;
    film->state().setDailies(std::move(dailies));
  }
  film->playback().setPosition(4.3);
  return film;
}

SceneFrames frames() {
  return {
      {"17-notes-drafts", [] { return sheetScene(drafts()); }},
      {"18-notes-writing", [] { return sheetScene(writing()); }},
      {"19-notes-region", [] { return sheetScene(region()); }},
      {"19b-notes-drawing-box", [] { return sheetScene(drawingBox()); }},
      {"19c-notes-stretch", [] { return sheetScene(stretch()); }},
      {"21-notes-outside", [] { return sheetScene(outside()); }},
      {"22-turnover",
       [] {
         std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
         film->state().setNotes(SampleFilm::cut3Notes());
         film->state().setSheet(ActiveSheet::turnover);
         return sheetScene(film);
       }},
      {"17z-notes-cut-on-v2", [] { return sheetScene(cutOnV2()); }},
      {"17zz-screening-cut-on-v2",
       [] {
         auto film = cutOnV2();
         film->screenings().setWatchingCut(true);
         return sheetScene(film);
       }},
  };
}

}  // namespace korvessan::NotesFixtures
