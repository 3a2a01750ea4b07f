#include "app/rooms/prep/PrepFixtures.hpp"

#include "app/models/FilmState.hpp"
#include "app/models/FilmWindow.hpp"
#include "app/rooms/prep/PrepSamples.hpp"

#include <QDateTime>

namespace korvessan::PrepFixtures {

namespace {

SnapshotScene boards() {
  return SnapshotScene{QSizeF(1240, 200), QUrl("qrc:/Korvessan/rooms/prep/BoardsRow.qml"), {}, {}};
}

SnapshotScene windowScene(std::unique_ptr<FilmModel> made, QVariantMap preview = {}) {
  std::shared_ptr<FilmModel> film = std::move(made);
  SnapshotScene s;
  s.size = QSizeF(1440, 900);
  s.view = QUrl("qrc:/Korvessan/rooms/prep/PrepScene.qml");
  s.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  if (!preview.isEmpty()) s.properties["preview"] = preview;
  s.models.push_back(film);
  return s;
}

double now() {
  return double(QDateTime::currentMSecsSinceEpoch()) / 1000;
}

PrepNote note(std::string id, int64_t number, std::vector<std::string> rows, NoteKind kind, std::string text,
              PrepNoteState state, std::optional<std::string> reply = std::nullopt) {
  PrepNote n;
  n.id = std::move(id);
  n.number = number;
  n.rowIDs = std::move(rows);
  n.kind = kind;
  n.text = std::move(text);
  n.state = state;
  n.reply = std::move(reply);
  n.createdAt = now();
  return n;
}

std::vector<PrepNote> twoNotes(PrepNoteState state) {
  const bool done = state == PrepNoteState::done;
  return {note("pn-1", 1, {"row-3"}, NoteKind::picture, "This should be my hands, not the screen.", state,
               done ? std::optional<std::string>("Row 3 is your hands now. That\u2019s a new shot for the breakdown.")
                    : std::nullopt),
          note("pn-2", 2, {"row-4", "row-5", "row-6"}, NoteKind::pace,
               "Three screens in a row is a lot. Break it up with something physical.", state,
               done ? std::optional<std::string>(
                          "I kept 4 and 6 as screens and put you at the monitor with a sticky note at 5.")
                    : std::nullopt)};
}

const std::string laughs =
    std::string(narrator) + ", close, in profile, lit by the screen. He laughs once, under his breath.";

void working(FilmModel& film, EditorJob job) {
  film.runs().setPreviewStarts(true);
  EditorRun run;
  run.id = "run-prep";
  run.job = job;
  run.state = EditorRunState::working;
  run.program = "claudeCode";
  run.createdAt = localMoment(2026, 11, 2, 9, 42);
  run.startedAt = run.createdAt;
  film.runs().setRuns({run});
}

SnapshotScene empty() {
  auto made = film(Room::script, std::nullopt, std::nullopt);
  made->window().setOnboardingDismissed(true);
  return windowScene(std::move(made));
}

SnapshotScene drafting() {
  auto made = film(Room::script, script(6, 1), std::nullopt);
  working(*made, EditorJob::script);
  return windowScene(std::move(made));
}

SnapshotScene notes() {
  AVScript s = script(INT_MAX, 1);
  s.notes = twoNotes(PrepNoteState::written);
  PrepQuestion ask;
  ask.id = "ask-1";
  ask.text = "Row 8 has no picture. What should we see under \u201CNobody asked for it\u201D?";
  ask.choices = {{"make", "Make it", "An empty chat box, the cursor blinking. A graphic, so it\u2019s free.", true},
                 {"shoot", "I\u2019ll shoot something", "Tell me what, and it goes in the breakdown.", std::nullopt},
                 {"lose", "Lose the line", "Row 8 comes out of the script.", std::nullopt}};
  ask.createdAt = now();
  s.rows.at(7).question = ask;
  return windowScene(film(Room::script, s, std::nullopt), {{"selected", QVariantList{7}},
                                                           {"editing", 7},
                                                           {"editingText", QString::fromStdString(laughs)},
                                                           {"tab", "notes"}});
}

SnapshotScene pass() {
  AVScript s = script(INT_MAX, 2);
  AVPicture hands;
  hands.text = std::string(narrator) + "\u2019s hands on the keyboard, close. They type, stop, and lift off the keys.";
  hands.size = ShotSize::detail;
  hands.move = ShotMove::still;
  hands.board = BoardKind::detail;
  hands.pass = 2;
  s.rows.at(2).picture = hands;
  AVPicture note;
  note.text = std::string(narrator) + " sticks a note on the monitor. It says \u201Cchat box?\u201D";
  note.size = ShotSize::medium;
  note.move = ShotMove::still;
  note.board = BoardKind::action;
  note.pass = 2;
  s.rows.at(4).picture = note;
  s.rows.at(6).picture.text = laughs;
  s.rows.at(6).picture.yours = true;
  AVPicture made;
  made.text = "An empty chat box over black. The cursor blinks; nothing is typed.";
  made.board = BoardKind::made;
  made.pass = 2;
  s.rows.at(7).picture = made;
  s.notes = twoNotes(PrepNoteState::done);
  return windowScene(film(Room::script, s, std::nullopt), {{"selected", QVariantList{3}}});
}

SnapshotScene story(AVScript (*make)(), QVariantList selected, const char* tab, QVariantList openBeats) {
  return windowScene(storyFilm(make()), {{"selected", selected}, {"tab", tab}, {"openBeats", openBeats}});
}

SnapshotScene find() {
  return windowScene(film(Room::script, script(INT_MAX, 1), std::nullopt), {{"find", "chat"}});
}

}  // namespace

std::unique_ptr<FilmModel> film(Room room, std::optional<AVScript> script, std::optional<Breakdown> breakdown) {
  auto made = std::make_unique<FilmModel>();
  Project project("The Chat Box");
  project.id = "project-chatbox";
  made->state().setProject(project);
  made->playback().setDisplayed(made->project());
  Brief brief;
  brief.style = "narrated-essay";
  brief.logline = "Why every app has a chat box now, from someone who builds them.";
  brief.feeling = "Curious, a little tired of it, never smug.";
  made->state().setBrief(brief);
  made->state().setScript(std::move(script));
  made->state().setBreakdown(std::move(breakdown));
  made->state().setRoom(room);
  return made;
}

std::unique_ptr<FilmModel> storyFilm(AVScript script) {
  auto made = film(Room::script, std::move(script), std::nullopt);
  Project project("Night walk");
  project.id = "project-nightwalk";
  made->state().setProject(project);
  made->playback().setDisplayed(made->project());
  Brief brief = made->brief();
  brief.style.reset();
  brief.logline = "A walk home after a long week, and the call that makes it better.";
  brief.feeling = "Lonely, then held. Quiet the whole way.";
  made->state().setBrief(brief);
  return made;
}

SceneFrames frames() {
  return {
      {"70-script-empty", &empty},
      {"71-script-drafting", &drafting},
      {"72-script-notes", &notes},
      {"73-script-pass", &pass},
      {"77-script-find", &find},
      {"78-script-story", [] { return story(&storyScript, {6}, "notes", {}); }},
      {"79-script-treatment", [] { return story(&treatmentScript, {}, "notes", {3}); }},
      {"79b-script-treatment-answer", [] { return story(&treatmentScript, {4}, "questions", {}); }},
      {"zz-boards", &boards},
  };
}

}  // namespace korvessan::PrepFixtures
