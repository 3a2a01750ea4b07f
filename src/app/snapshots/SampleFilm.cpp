#include "app/snapshots/SampleFilm.hpp"

#include "core/Ids.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace korvessan::SampleFilm {

namespace {

const std::string name(heroine);

MediaTime at(double seconds) {
  return MediaTime::fromSeconds(seconds);
}

std::string minus(const std::string& rest) {
  return "\u2212" + rest;
}

}  // namespace

double localTime(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  return double(std::mktime(&t));
}

const std::vector<TakeSpec>& takeSpecs() {
  static const std::vector<TakeSpec> takes = {
      {"take-1a-t5", "B001_C004_1018.mov", 1, "1A", "T5", 22, "Street, car passing", true, {}, {}, false},
      {"take-1b-t2", "B001_C006_1018.mov", 1, "1B", "T2", 18, "Window, her reflection", true, {}, {}, false},
      {"take-2a-t1",
       "A010_C009_1021.mov",
       2,
       "2A",
       "T1",
       48,
       "\u201cSo we started with the edit, and everyone said, start with the camera.\u201d",
       false,
       {},
       {"Flubbed line at 0:31"},
       false},
      {"take-2a-t2",
       "A011_C001_1021.mov",
       2,
       "2A",
       "T2",
       44,
       "\u201cEditing was the part nobody wanted.\u201d",
       true,
       {},
       {},
       false},
      {"take-2a-t3",
       "A011_C002_1021.mov",
       2,
       "2A",
       "T3",
       46,
       "\u201cEditing was the part nobody wanted.\u201d",
       false,
       "Warmest read of the line, and she holds the look after it for two seconds.",
       {},
       false},
      {"take-2a-t4",
       "A011_C003_1021.mov",
       2,
       "2A",
       "T4",
       12,
       "Breaks, laughs, looks to the window.",
       false,
       {},
       {},
       true},
      {"take-2b-t1",
       "A012_C001_1021.mov",
       2,
       "2B",
       "T1",
       21,
       "Hands on the keyboard, timeline scrolling.",
       false,
       {},
       {"B-roll"},
       false},
      {"take-2b-t2", "A012_C002_1021.mov", 2, "2B", "T2", 19, "Hands, slower push in.", false, "Steadier.", {}, false},
      {"take-2b-t3",
       "A012_C003_1021.mov",
       2,
       "2B",
       "T3",
       20,
       "Hands, rack focus to the screen.",
       false,
       {},
       {"Soft at 0:06"},
       false},
      {"take-3a-t2",
       "B003_C012_1019.mov",
       3,
       "3A",
       "T2",
       64,
       "Wide, dusk. " + name + " walks to the edge.",
       true,
       {},
       {},
       false},
      {"take-3a-t3", "B003_C013_1019.mov", 3, "3A", "T3", 58, "Wide, dusk, later light.", true, {}, {}, false},
      {"take-3b-t1",
       "B003_C015_1019.mov",
       3,
       "3B",
       "T1",
       31,
       "Profile against the sky.",
       false,
       "Her face reads; the sky doesn't win.",
       {},
       false},
      {"take-4a-t1", "A014_C004_1022.mov", 4, "4A", "T1", 40, "Hands, keyboard.", true, {}, {}, false},
      {"take-4b-t1", "A014_C007_1022.mov", 4, "4B", "T1", 38, "Whiteboard, sticky notes.", false, {}, {}, false},
      {"take-4c-t2",
       "C002_C001_1024.mov",
       4,
       "4C",
       "T2",
       57,
       "Team at the table.",
       false,
       "Shows she didn't do it alone.",
       {},
       false},
      {"take-5a-t3",
       "C004_C031_1026.mov",
       5,
       "5A",
       "T3",
       41,
       "Office, team arriving.",
       false,
       "Best team shot.",
       {},
       false},
      {"take-5b-t1", "C004_C032_1026.mov", 5, "5B", "T1", 33, "The empty office.", true, {}, {}, false},
  };
  return takes;
}

Project project(const std::vector<ClipSpec>& clips, int64_t revision) {
  Project p("Launch film");
  p.editRevision = revision;
  for (const auto& take : takeSpecs()) {
    MediaAsset asset;
    asset.id = take.id;
    asset.name = take.file;
    asset.path = "/Volumes/Shoot SSD/" + take.file;
    asset.duration = at(take.duration);
    asset.video = {VideoStream(1, 3840, 2160, 23.976)};
    asset.audio = {AudioStream(2, 0, "Lav", 1, 48000, std::nullopt, AudioSettings{})};
    p.assets.push_back(asset);
  }
  std::vector<Clip> placed;
  for (const auto& c : clips) {
    // The id keeps whole seconds; a start with none to keep is a caller's mistake.
    if (!std::isfinite(c.start) || c.start < -9.2e18 || c.start >= 9.2e18)
      throw std::invalid_argument("A sample clip starts at a time that has no whole seconds.");
    const auto whole = static_cast<int64_t>(c.start);
    placed.emplace_back("clip-" + c.takeID + "-" + std::to_string(whole), c.takeID, c.takeID, ClipKind::video, 0,
                        at(c.start), MediaRange(at(2), at(c.end - c.start)), 1);
  }
  p.sequences = {Sequence("sequence-main", "Launch film", 1920, 1080, FrameRate(24, 1), std::move(placed))};
  return p;
}

const std::vector<ClipSpec>& cut3Clips() {
  static const std::vector<ClipSpec> clips = {
      {"take-1a-t5", 0, 14},    {"take-1b-t2", 14, 25},   {"take-2a-t2", 25, 52},
      {"take-2b-t2", 52, 65},   {"take-3a-t2", 65, 110},  {"take-4a-t1", 110, 140},
      {"take-4b-t1", 140, 176}, {"take-5a-t3", 176, 200}, {"take-5b-t1", 200, 220}};
  return clips;
}

const std::vector<ClipSpec>& cut4Clips() {
  static const std::vector<ClipSpec> clips = {
      {"take-1a-t5", 0, 9.8},      {"take-1b-t2", 9.8, 20.8},  {"take-2a-t2", 20.8, 49.4}, {"take-2b-t2", 49.4, 59.3},
      {"take-3a-t2", 59.3, 104.3}, {"take-4c-t2", 104.3, 112}, {"take-4a-t1", 112, 140},   {"take-4b-t1", 140, 167},
      {"take-5a-t3", 167, 191},    {"take-5b-t1", 191, 211}};
  return clips;
}

const std::vector<ReviewCut>& cuts() {
  static const std::vector<ReviewCut> kept = {
      ReviewCut("cut-assembly", "Assembly", 4, "sequence-main", localTime(2026, 10, 20, 9, 12)),
      ReviewCut("cut-2", "Cut 2", 8, "sequence-main", localTime(2026, 10, 22, 17, 5)),
      ReviewCut("cut-3", "Cut 3", 12, "sequence-main", localTime(2026, 10, 26, 11, 40))};
  return kept;
}

const ReviewCut& cut4() {
  static const ReviewCut cut("cut-4", "Cut 4", 19, "sequence-main", localTime(2026, 10, 28, 14, 9));
  return cut;
}

Brief briefValue() {
  Brief b;
  b.logline = name + " spent two years building the part nobody wanted to build.";
  b.feeling = "Tired, then proud. Quiet, not triumphant. Let her face do the work.";
  b.lengthMin = 180;
  b.lengthMax = 240;
  b.audience = "People who make things";
  b.mustKeep = {"Editing was the part nobody wanted.", "Final shot of the empty office"};
  BriefReference opening;
  opening.id = "ref-opening";
  opening.title = "The Long Light, opening";
  opening.why = "For the pace. Patient, then it moves.";
  BriefReference window;
  window.id = "ref-window";
  window.title = "Window light still";
  window.why = "For the look. Warm, one source, a lot of shadow.";
  b.references = {opening, window};
  b.avoid = "Stock music swells";
  return b;
}

Dailies dailies(bool lockLaunch) {
  struct SceneSpec {
    int number;
    std::string title;
    std::vector<DailiesSetup> setups;
  };
  const std::vector<SceneSpec> scenes = {
      {1, "Cold open", {{"1A", "Street, night"}, {"1B", "Window, close"}}},
      {2, name + ", the problem", {{"2A", "Wide, window light"}, {"2B", "Close, over shoulder"}}},
      {3, "The ridge", {{"3A", "Wide, dusk"}, {"3B", "Close, profile"}}},
      {4, "Building it", {{"4A", "Hands, keyboard"}, {"4B", "Whiteboard"}, {"4C", "Team"}}},
      {5, "Launch day", {{"5A", "Office, day"}, {"5B", "Empty office"}}}};
  Dailies d;
  for (const auto& s : scenes) {
    DailiesScene scene;
    scene.id = "scene-" + std::to_string(s.number);
    scene.number = s.number;
    scene.title = s.title;
    scene.setups = s.setups;
    scene.locked = lockLaunch && s.number == 5;
    d.scenes.push_back(scene);
  }
  for (const auto& take : takeSpecs()) {
    TakeInfo info(take.id);
    info.sceneID = "scene-" + std::to_string(take.scene);
    info.setupCode = take.setup;
    info.code = take.code;
    info.caption = take.caption;
    info.circled = take.circled;
    info.suggestion = take.suggestion;
    info.flags = take.flags;
    info.unusable = take.unusable;
    d.takes[take.id] = info;
  }
  return d;
}

ReviewComment note(const NoteSpec& spec) {
  ReviewComment n;
  n.id = spec.number ? "note-" + std::to_string(*spec.number) : "note-" + newUpperUUID().substr(0, 6);
  n.cutID = spec.cut;
  n.editRevision = spec.revision;
  n.sequenceID = "sequence-main";
  n.scope = spec.time ? "moment" : spec.range ? "range" : "cut";
  if (spec.time) n.time = at(*spec.time);
  if (spec.range) n.range = MediaRange(at(spec.range->first), at(spec.range->second - spec.range->first));
  n.region = spec.region;
  n.text = spec.text;
  n.author = spec.person ? spec.person->name : "Director";
  n.status = "open";
  n.createdAt = spec.created.value_or(localTime(2026, 10, 27, 10, 0)) + double(spec.number.value_or(0));
  n.cursor = spec.number.value_or(0);
  n.number = spec.number;
  n.kind = spec.kind;
  n.noteState = spec.state;
  if (spec.person && spec.outside) {
    n.authorRole = "outside";
    n.person = spec.person;
    n.outsideState = spec.outside;
  } else if (spec.outside) {
    n.authorRole = "outside";
    n.outsideState = spec.outside;
  }
  n.scriptAction = spec.script;
  n.sceneID = spec.scene;
  return n;
}

std::vector<ReviewComment> cut3Notes() {
  ScriptAction strike;
  strike.gesture = ScriptGesture::strike;
  strike.lineText = "And that\u2019s when everything changed.";
  strike.lineLabel = "Line 14";
  FrameRegion box;
  box.x = 0.3;
  box.y = 0.22;
  box.width = 0.22;
  box.height = 0.52;
  auto spec = [](int64_t number, std::string text, NoteKind kind) {
    NoteSpec s;
    s.number = number;
    s.text = std::move(text);
    s.kind = kind;
    return s;
  };
  std::vector<NoteSpec> specs;
  specs.push_back(spec(1, "Cold open takes too long to get to her face.", NoteKind::pace));
  specs.back().time = 109.0 / 6;
  specs.push_back(spec(2, "I want to feel how tired she was here. Let it sit.", NoteKind::feeling));
  specs.back().range = std::pair{46.0, 58.5};
  specs.push_back(spec(3, "Tighter on her. The sky is winning.", NoteKind::picture));
  specs.back().time = 217.0 / 3;
  specs.back().region = box;
  specs.push_back(spec(4, "Music is too sure of itself here.", NoteKind::sound));
  specs.back().time = 623.0 / 6;
  specs.push_back(spec(5, "Lose \u201cand that\u2019s when everything changed.\u201d", NoteKind::story));
  specs.back().time = 62;
  specs.back().script = strike;
  specs.push_back(spec(6, "The building montage is one beat too long.", NoteKind::pace));
  specs.back().range = std::pair{140.0, 161.0};
  specs.push_back(spec(7, "Show the team earlier.", NoteKind::story));
  specs.back().person = Person{producer, "Producer"};
  specs.back().outside = "accepted";
  specs.back().scene = "scene-4";
  std::vector<ReviewComment> notes;
  for (const auto& s : specs) notes.push_back(note(s));
  return notes;
}

std::vector<ReadBackLine> sampleReadBack() {
  auto line = [](std::string id, std::string plan, std::optional<std::string> delta) {
    ReadBackLine l;
    l.noteID = std::move(id);
    l.plan = std::move(plan);
    l.delta = std::move(delta);
    return l;
  };
  std::vector<ReadBackLine> lines = {
      line("note-1", "Drop the second street wide. On her face by 0:09.", minus("4.2 s")),
      line("note-2", "Two ways: hold on her (+1.6 s), or cut to the window and back.", std::nullopt),
      line("note-3", "Reframe to about 1.6\u00d7 on " + name + "; sky down to a third.", "crop"),
      line("note-4", "Music down 6 dB under her line, back up at the cut.", minus("6 dB")),
      line("note-5", "Strike line 14.", minus("3.1 s")),
      line("note-6", "Drop the second whiteboard shot.", minus("2.0 s")),
      line(
          "note-7",
          "Open scene 4 on the team. The best team shot is in Launch day, which is locked; I\u2019ll look for another.",
          std::nullopt)};
  lines[1].twoWays = true;
  lines[1].conflict = Conflict{"note-1", "note-2", "00:25\u201300:46", "Following 2 (Feeling) over 1 (Pace) there."};
  lines[6].cantYet = "Launch day is locked";
  return lines;
}

std::unique_ptr<FilmModel> make(Room room) {
  auto film = std::make_unique<FilmModel>();
  film->state().setProject(project(cut3Clips(), 12));
  film->playback().setDisplayed(film->project());
  film->state().setBrief(briefValue());
  film->state().setDailies(dailies(true));
  film->state().setCuts(cuts());
  auto notes = cut3Notes();
  notes.resize(std::min<size_t>(notes.size(), 2));
  for (auto [number, time] : {std::pair<int64_t, double>{3, 217.0 / 3}, std::pair<int64_t, double>{4, 623.0 / 6}}) {
    NoteSpec unwritten;
    unwritten.number = number;
    unwritten.time = time;
    unwritten.state = NoteState::draft;
    notes.push_back(note(unwritten));
  }
  film->state().setNotes(std::move(notes));
  film->state().setRoom(room);
  film->playback().setPosition(46.5);
  return film;
}

namespace {

Turnover sampleTurnover(const std::vector<ReviewComment>& notes) {
  Turnover t;
  t.id = "turnover-3";
  t.number = 3;
  t.kind = "notes";
  for (const auto& n : notes) t.noteIDs.push_back(n.id);
  t.baseRevision = 12;
  t.baseCutID = "cut-3";
  t.sequenceID = "sequence-main";
  t.latitude = Latitude::faithful;
  t.waitForOK = true;
  t.createdAt = localTime(2026, 10, 28, 14, 2);
  return t;
}

}  // namespace

void withCut4(FilmModel& film) {
  struct Answer {
    int64_t number;
    std::string summary;
    std::optional<std::string> delta;
    double start;
    double end;
  };
  const std::vector<Answer> table = {
      {1, "Cut the second street wide; we\u2019re on her face by 0:09.", minus("4.2 s"), 0, 9.8},
      {2, "Two ways. A holds on her, B cuts to the window and back.", std::nullopt, 40.9, 49.4},
      {3, "Reframed to 1.6\u00d7 on " + name + "; sky is now a third of the frame.", "crop", 64, 71.5},
      {4, "Music down 6 dB under her line, back up at the cut.", minus("6 dB"), 95, 102},
      {5, "Struck \u201cand that\u2019s when everything changed.\u201d", minus("3.1 s"), 56, 58},
      {6, "Dropped the second whiteboard shot.", minus("2.0 s"), 140, 144},
      {7, "Moved 4C T2, the team at the table, to open scene 4.", "0.0 s", 104.3, 112}};
  auto notes = cut3Notes();
  for (const auto& row : table) {
    auto it = std::find_if(notes.begin(), notes.end(), [&](const ReviewComment& n) { return n.number == row.number; });
    if (it == notes.end()) continue;
    NoteAnswer a;
    a.cutID = "cut-4";
    a.revision = 19;
    a.summary = row.summary;
    a.delta = row.delta;
    a.range = MediaRange(at(row.start), at(row.end - row.start));
    if (row.number == 2) {
      NoteOption hold;
      hold.label = "A";
      hold.summary = "Hold on her";
      hold.delta = "+1.6 s";
      NoteOption window;
      window.label = "B";
      window.summary = "Window, then back";
      window.delta = "0.0 s";
      a.options = std::vector<NoteOption>{hold, window};
      a.preferred = "B";
    }
    a.createdAt = cut4().createdAt;
    a.state = "unreviewed";
    it->answers = std::vector<NoteAnswer>{a};
    it->status = "addressed";
    it->noteState = NoteState::answered;
    it->turnoverID = "turnover-3";
  }
  auto kept = cuts();
  kept.push_back(cut4());
  auto turnover = sampleTurnover(notes);
  turnover.state = TurnoverState::delivered;
  turnover.readBackApproved = true;
  turnover.resultCutID = "cut-4";
  turnover.updatedAt = localTime(2026, 10, 28, 14, 9);
  film.state().setNotes(std::move(notes));
  film.state().setCuts(std::move(kept));
  film.state().setProject(project(cut4Clips(), 19));
  film.playback().setDisplayed(film.project());
  film.state().setTurnovers({turnover});
}

void withTurnover(FilmModel& film, TurnoverState state, bool readBack) {
  auto notes = cut3Notes();
  for (auto& n : notes) {
    n.noteState = NoteState::turnedOver;
    n.turnoverID = "turnover-3";
  }
  auto turnover = sampleTurnover(notes);
  turnover.state = state;
  if (readBack) turnover.readBack = sampleReadBack();
  for (const auto& n : notes) turnover.progress[n.id] = NoteProgress::queued;
  turnover.updatedAt = localTime(2026, 10, 28, 14, 3);
  film.state().setNotes(std::move(notes));
  film.state().setTurnovers({turnover});
}

}  // namespace korvessan::SampleFilm
