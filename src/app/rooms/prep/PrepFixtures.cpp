/*
 * Builds the sample films behind the prep rooms' snapshots and lists them by frame name. A frame's
 * builder makes a film in memory, sets its script, breakdown, notes, runs or dailies, and passes
 * it to windowScene, which wraps it with the QML page and the preview values that page starts
 * from. The builders edit sample scripts and the table in breakdown() by index, row id and shot
 * code, so a change to the samples must keep these in step. A new project has to be set before it
 * is read back for playback.
 */
#include "app/rooms/prep/PrepFixtures.hpp"

#include "app/models/FilmLayers.hpp"
#include "app/models/FilmState.hpp"
#include "app/rooms/prep/PrepSamples.hpp"

#include <QDateTime>

namespace korvessan::PrepFixtures {

namespace {

// Shows a QML file on its own: no film stands behind it and it gets no properties.
SnapshotScene boards() {
  return SnapshotScene{QSizeF(1240, 200), QUrl("qrc:/Korvessan/rooms/prep/BoardsRow.qml"), {}, {}};
}

SnapshotScene windowScene(std::unique_ptr<FilmModel> made, QVariantMap preview = {}) {
  // Shared because the scene's model list takes a share in it. The "film" property is a bare
  // pointer, so that share is what keeps the film alive once this function returns.
  std::shared_ptr<FilmModel> film = std::move(made);
  SnapshotScene s;
  s.size = QSizeF(1440, 900);
  s.view = QUrl("qrc:/Korvessan/rooms/prep/PrepScene.qml");
  s.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  // Left unset when empty, so the page keeps its own default instead of receiving an empty map.
  if (!preview.isEmpty()) s.properties["preview"] = preview;
  s.models.push_back(film);
  return s;
}

// Seconds since the epoch with a fraction. Values stamped with it differ from run to run, unlike
// the fixed dates made with localMoment.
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

// The same two notes before and after the editor's answer: a reply is attached only in the done
// state. The second note covers three rows, so its rowIDs hold three entries.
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

// Used twice: notes() shows it as text being typed, pass() as the picture already stored in the
// row.
const std::string laughs =
    std::string(narrator) + ", close, in profile, lit by the screen. He laughs once, under his breath.";

// Replaces the film's runs with a single one still working, which has a start time but no summary.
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

// Has neither script nor breakdown, and marks onboarding as dismissed, which the other frames
// leave alone.
SnapshotScene empty() {
  auto made = film(Room::script, std::nullopt, std::nullopt);
  made->layers().setOnboardingDismissed(true);
  return windowScene(std::move(made));
}

// Pairs a script with a run whose job is that same script, so the page is shown while the editor
// is still writing.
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
  // Index 7 is row 8, the row the question names. at() throws if the sample has fewer than eight
  // rows, so a shortened script can't go unnoticed.
  s.rows.at(7).question = ask;
  // The rows here fit a count from one: the text for 7 is the one pass() stores at index 6.
  return windowScene(film(Room::script, s, std::nullopt), {{"selected", QVariantList{7}},
                                                           {"editing", 7},
                                                           {"editingText", QString::fromStdString(laughs)},
                                                           {"tab", "notes"}});
}

// The script after the editor's second pass. The pictures at indexes 2, 4 and 7 are replaced whole
// and carry pass 2, while index 6 keeps its picture and changes only the text and the mark that it
// is yours. The new pictures at 2 and 4 are what the replies in twoNotes promise for rows 3 and 5.
SnapshotScene pass() {
  AVScript s = script(INT_MAX, 2);
  AVPicture hands;
  hands.text = std::string(narrator) + "\u2019s hands on the keyboard, close. They type, stop, and lift off the keys.";
  hands.size = ShotSize::detail;
  hands.move = ShotMove::still;
  hands.board = BoardKind::detail;
  hands.pass = 2;
  s.rows.at(2).picture = hands;
  // This local hides the note() helper for the rest of the function.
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

// Takes the script's maker as a function pointer and calls it for each scene, so no two frames
// share a script.
SnapshotScene story(AVScript (*make)(), QVariantList selected, const char* tab, QVariantList openBeats) {
  return windowScene(storyFilm(make()), {{"selected", selected}, {"tab", tab}, {"openBeats", openBeats}});
}

// One line of the breakdown table in a form short enough to write by hand; shot() expands it. The
// fields are filled by position, so their order must match the tables in breakdown() and ready().
struct ShotRow {
  const char* code;
  std::vector<int> rows;
  const char* what;
  std::optional<ShotSize> size;
  std::optional<ShotMove> move;
  double seconds;
  ShotSource source;
  std::optional<BoardKind> board;
};

// Derives the ids from the code and row numbers: "2B" with row 3 becomes "shot-2B" in "setup-2",
// covering "row-3".
BreakdownShot shot(const ShotRow& r) {
  BreakdownShot s;
  s.id = std::string("shot-") + r.code;
  s.code = r.code;
  // Only the first character names the setup, so setup numbers must stay a single digit and a code
  // can't be empty.
  s.setupID = std::string("setup-") + r.code[0];
  for (int n : r.rows) s.rowIDs.push_back("row-" + std::to_string(n));
  s.what = r.what;
  s.size = r.size;
  s.move = r.move;
  s.seconds = r.seconds;
  s.source = r.source;
  s.board = r.board;
  return s;
}

// The shot to open is named by its code, such as "2C", not by its id.
SnapshotScene breakdownScene(std::unique_ptr<FilmModel> made, const char* code) {
  return windowScene(std::move(made), {{"shot", code}});
}

SnapshotScene draft() {
  Breakdown b = breakdown(false);
  // The loop goes by reference and runs before the breakdown is handed to film(), so the question
  // reaches the film.
  for (BreakdownShot& s : b.shots)
    if (s.code == "2C") {
      PrepQuestion ask;
      ask.id = "ask-note";
      ask.text = "Is the sticky note your handwriting, or printed?";
      ask.choices = {{"hand", "My handwriting", std::nullopt, true}, {"print", "Printed", std::nullopt, std::nullopt}};
      ask.createdAt = localMoment(2026, 11, 2, 21, 12);
      s.question = ask;
      break;
    }
  auto made = film(Room::breakdown, passScript(), b);
  made->runs().setPreviewStarts(true);
  EditorRun run;
  run.id = "run-bd";
  run.job = EditorJob::breakdown;
  run.state = EditorRunState::done;
  run.program = "claudeCode";
  run.createdAt = now();
  // Plain text that isn't counted from the data: breakdown() must keep its 12 shots and 6 setups
  // for this to stay true.
  run.summary =
      "12 shots in 6 setups. Desk at night is the biggest: shoot it first, after dark, then the whiteboard "
      "while the room is set.";
  made->runs().setRuns({run});
  return breakdownScene(std::move(made), "2C");
}

SnapshotScene ready() {
  AVScript s = passScript();
  // One ahead of the scriptRevision 5 that breakdown() records, so the script has moved on since
  // the breakdown was made.
  s.revision = 6;
  Breakdown b = breakdown(true);
  BreakdownShot late = shot({"6C",
                             {11},
                             "Chat bubbles rising over a city at night, slowly.",
                             std::nullopt,
                             std::nullopt,
                             4,
                             ShotSource::make,
                             BoardKind::made});
  late.makePlan = "A still of the city at night, then motion: bubbles rising.";
  late.estimate = 1.8;
  // The approved breakdown gains this shot for row 11 afterwards, which makes 13 shots.
  late.addedAfterOK = true;
  b.shots.push_back(late);
  return breakdownScene(film(Room::breakdown, s, b), "6B");
}

// Adds footage to an approved breakdown, so that some shots have takes and others none. The open
// shot, 2D, is one of those without.
SnapshotScene coverage() {
  auto made = film(Room::breakdown, passScript(), breakdown(true));
  Dailies dailies;
  const char* titles[] = {"Narration", "Desk at night", "On camera", "Whiteboard", "Screen recordings", "To make"};
  for (int n = 1; n <= 6; ++n) {
    DailiesScene scene;
    // Must match the id that the take helper builds from a code's first digit, or the takes would
    // belong to no scene.
    scene.id = "scene-setup-" + std::to_string(n);
    scene.number = n;
    scene.title = titles[n - 1];
    dailies.scenes.push_back(scene);
  }
  // A copy: the assets added below reach the film only through setProject.
  Project project = *made->project();
  // Adds one take to both the project and the dailies, tied by the asset's id. Code "2B" with
  // number 4 gives asset "take-2B-4", file "2B T4.mov", take code "T4" and scene "scene-setup-2".
  auto take = [&](const std::string& code, int number, bool circled) {
    const std::string name = code + " T" + std::to_string(number) + ".mov";
    MediaAsset asset("take-" + code + "-" + std::to_string(number), name, "/footage/" + name,
                     MediaTime::fromSeconds(12), {}, {}, 0, 0);
    project.assets.push_back(asset);
    TakeInfo info(asset.id);
    info.sceneID = std::string("scene-setup-") + code[0];
    info.setupCode = code;
    info.code = "T" + std::to_string(number);
    info.circled = circled;
    dailies.takes[asset.id] = info;
  };
  // Each code gets exactly one circled take, and not always the last: 1A its third, 2A its second,
  // 2B its fourth. With the four single takes below that makes 14.
  for (int n = 1; n <= 3; ++n) take("1A", n, n == 3);
  for (int n = 1; n <= 3; ++n) take("2A", n, n == 2);
  for (int n = 1; n <= 4; ++n) take("2B", n, n == 4);
  for (const char* code : {"2C", "3A", "5A", "5B"}) take(code, 1, true);
  made->state().setDailies(dailies);
  made->state().setProject(project);
  // Repeated from film(), since the project with the takes has only now been set.
  made->playback().setDisplayed(made->project());
  return breakdownScene(std::move(made), "2D");
}

// The search word is a preview value; the script itself is the plain sample.
SnapshotScene find() {
  return windowScene(film(Room::script, script(INT_MAX, 1), std::nullopt), {{"find", "chat"}});
}

// A script read from a file named at length, as exports of other programs are.
SnapshotScene longSource() {
  AVScript s = script(INT_MAX, 1);
  // Needs a sample script that has a source, as it is used here without a test.
  s.source->fileName =
      "The Chat Box – narration and screens, fourth draft after the table read, with the producer’s "
      "notes folded in and the ending rewritten twice.md";
  return windowScene(film(Room::script, std::move(s), std::nullopt));
}

}  // namespace

// Builds the same shots either way; `ok` decides only whether the breakdown carries the moment it
// was approved. Shots are made from the table first, then the filming directions are matched to
// them by code.
Breakdown breakdown(bool ok) {
  Breakdown b;
  b.setups = {{"setup-1", 1, "Narration", "The good mic, a quiet room", std::nullopt},
              {"setup-2", 2, "Desk at night", "After dark \u00B7 lamp off \u00B7 the chat app open on the monitor",
               std::nullopt},
              {"setup-3", 3, "On camera", "Day \u00B7 key light \u00B7 the good mic", std::nullopt},
              {"setup-4", 4, "Whiteboard", "Sketches, half crossed out", std::nullopt},
              {"setup-5", 5, "Screen recordings", "Record on this computer", true},
              {"setup-6", 6, "To make", "The editor makes these", true}};
  using Z = ShotSize;
  using M = ShotMove;
  using S = ShotSource;
  using K = BoardKind;
  // The order matters: a later line reaches into the resulting list by index.
  const ShotRow rows[] = {
      {"1A",
       {1, 2, 3, 4, 5, 6, 7, 8, 9},
       "The whole narration, read through once for each section.",
       {},
       {},
       38,
       S::sound,
       {}},
      {"2A", {2}, "Wide from behind. Dark room, only the screen lit.", Z::wide, M::still, 2, S::shoot, K::wide},
      {"2B",
       {3},
       "Hands on the keyboard. They type, stop, and lift off the keys.",
       Z::detail,
       M::still,
       3,
       S::shoot,
       K::detail},
      {"2C",
       {5},
       "A sticky note that says \u201Cchat box?\u201D goes on the monitor.",
       Z::medium,
       M::still,
       2,
       S::shoot,
       K::action},
      {"2D",
       {7},
       "Close, in profile, lit by the screen. He laughs once, under his breath.",
       Z::close,
       M::still,
       4,
       S::shoot,
       K::close},
      {"3A", {10, 11}, "On camera at the desk, the whole second half.", Z::medium, M::still, 6, S::shoot, K::onCamera},
      {"4A", {9}, "A whiteboard of crossed-out sketches.", Z::detail, M::push, 3, S::shoot, K::detail},
      {"5A", {1}, "Apps you know, one after another, opening their chat panels.", {}, {}, 4, S::screen, K::screen},
      {"5B", {4}, "A writing app. The chat panel slides in from the right.", {}, {}, 4, S::screen, K::screen},
      {"5C", {6}, "A thermostat app asks, \u201CHow can I help?\u201D", {}, {}, 2, S::screen, K::screen},
      {"6A", {8}, "An empty chat box over black. The cursor blinks; nothing is typed.", {}, {}, 3, S::make, K::made},
      {"6B", {1}, "The question types on over black.", {}, {}, 4, S::make, K::title},
  };
  for (const ShotRow& r : rows) b.shots.push_back(shot(r));
  // Index 10 is 6A, the empty chat box. A row put in above it would move this plan to another
  // shot.
  b.shots[10].makePlan = "A graphic Korvessan draws. Free.";
  // The first text says how to film the shot, the second why, with null where there is no reason
  // to give. 2C, 5B, 5C, 6A and 6B are missing and so keep both fields as they were.
  const std::pair<const char*, std::pair<const char*, const char*>> ways[] = {
      {"1A",
       {"Read it once through for each section, close to the mic, in a quiet room. Leave a breath between sections.",
        nullptr}},
      {"2A", {"On a tripod behind the chair, not moving. Record 10 seconds.", nullptr}},
      {"2B", {"On a tripod, close to the keys. Record 10 seconds; the hands lift off at about 3.", nullptr}},
      {"2D",
       {"On a tripod at the side of the desk, at eye height. Record 15 seconds so there\u2019s room for the laugh.",
        "It plays under the line about the thermostat."}},
      {"3A", {"On a tripod across the desk, at eye height. Talk through the second half twice.", nullptr}},
      {"4A", {"The camera moves in slowly on the board, over about 5 seconds.", nullptr}},
      {"5A", {"Record the screen while you open each app\u2019s chat panel, one after another.", nullptr}},
  };
  for (BreakdownShot& s : b.shots)
    for (const auto& [code, how] : ways)
      if (s.code == code) {
        s.how = how.first;
        // Tested because building a string from a null pointer is undefined.
        if (how.second) s.why = how.second;
      }
  b.scriptRevision = 5;
  b.pass = 1;
  if (ok) b.okAt = localMoment(2026, 11, 2, 10, 40);
  return b;
}

// The base for the frames with a film: a named project, a brief and, where given, a script and a
// breakdown. The last two may be nullopt, which leaves the film without them. Inside, the
// parameters hide the functions script() and breakdown().
std::unique_ptr<FilmModel> film(Room room, std::optional<AVScript> script, std::optional<Breakdown> breakdown) {
  auto made = std::make_unique<FilmModel>();
  Project project("The Chat Box");
  project.id = "project-chatbox";
  made->state().setProject(project);
  // Reads the project back from the film, so it must follow setProject.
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

// Starts from film() and then swaps the project and the brief, so everything else stays as set
// there.
std::unique_ptr<FilmModel> storyFilm(AVScript script) {
  auto made = film(Room::script, std::move(script), std::nullopt);
  Project project("Night walk");
  project.id = "project-nightwalk";
  made->state().setProject(project);
  // Without this second call playback would stay on the project film() had displayed.
  made->playback().setDisplayed(made->project());
  Brief brief = made->brief();
  // The essay style came with the copied brief and doesn't belong to a story, so it is cleared
  // rather than replaced.
  brief.style.reset();
  brief.logline = "A walk home after a long week, and the call that makes it better.";
  brief.feeling = "Lonely, then held. Quiet the whole way.";
  made->state().setBrief(brief);
  return made;
}

// Pairs each name with a function, not a finished scene, so nothing is built until a frame is
// asked for. story() needs arguments, which is why its frames are wrapped in lambdas that take
// none.
SceneFrames frames() {
  return {
      {"70-script-empty", &empty},
      {"71-script-drafting", &drafting},
      {"72-script-notes", &notes},
      {"73-script-pass", &pass},
      {"77-script-find", &find},
      {"77b-script-long-source", &longSource},
      {"78-script-story", [] { return story(&storyScript, {6}, "notes", {}); }},
      {"79-script-treatment", [] { return story(&treatmentScript, {}, "notes", {3}); }},
      {"79b-script-treatment-answer", [] { return story(&treatmentScript, {4}, "questions", {}); }},
      {"74-breakdown-draft", &draft},
      {"75-breakdown-ready", &ready},
      {"76-breakdown-coverage", &coverage},
      {"zz-boards", &boards},
  };
}

}  // namespace korvessan::PrepFixtures
