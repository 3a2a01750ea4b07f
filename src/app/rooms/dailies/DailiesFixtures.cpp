/*
 * Builds a sample dailies film with fixed contents and the snapshot scenes that show it in several
 * states. film() starts from the shared sample, adds the unsorted clips and then fills up with
 * made-up takes to a set count and running time. frames() pairs each snapshot's name with a
 * function that makes a new film, adjusts it and hands it to scene(), so no snapshot sees
 * another's changes. The take ids tie it together: assets, dailies, transcripts, art and the sync
 * group refer to one another by them, so an id changed in one place must change in the others.
 */
#include "app/rooms/dailies/DailiesFixtures.hpp"

#include <fmt/format.h>

#include <cmath>

namespace korvessan::DailiesFixtures {

namespace {

using Lines = std::vector<std::pair<double, std::string>>;

// Pairs of start time in seconds and text, in rising order of time as transcript() needs.
const Lines& linesA() {
  static const Lines lines = {{2, "So we started with the edit."},
                              {7, "Everyone said, start with the camera."},
                              {12, "But the camera was never the hard part."},
                              {19, "Editing was the part nobody wanted."},
                              {24, "(pause, looks to the window)"},
                              {31, "Sitting with eight hours of yourself."},
                              {38, "Because somebody has to."}};
  return lines;
}

struct FillerRow {
  int scene;
  std::vector<std::string> setups;
};

// Scene 2 is left out, so the filler never adds to the scene most of the snapshots select.
const std::vector<FillerRow>& fillerCycle() {
  static const std::vector<FillerRow> rows = {
      {1, {"1A", "1B"}}, {3, {"3A", "3B"}}, {4, {"4A", "4B", "4C"}}, {5, {"5A", "5B"}}};
  return rows;
}

// Replaces any art the preview came with; its other fields pass through.
DailiesPreview withArt(DailiesPreview preview = {}) {
  preview.art = art();
  return preview;
}

}  // namespace

// The number after the caption is the guessed scene, which film() turns into an id such as
// "scene-4". Nine clips have a guess and five have none, so both kinds of footer appear.
const std::vector<Unsorted>& unsorted() {
  static const std::vector<Unsorted> clips = {
      {"unsorted-1", "A016_C001_1022.mov", 21, "Whiteboard, wide, no dialogue", 4, {}, FootageArt::hands},
      {"unsorted-2", "A016_C002_1022.mov", 8, "Coffee pour, close", 4, {}, FootageArt::hands},
      {"unsorted-3", "B001_C009_1018.mov", 16, "Street, car passing", std::nullopt, {}, FootageArt::night},
      {"unsorted-4", "C004_C010_1026.mov", 33, "Office, people arriving", 5, {}, FootageArt::day},
      {"unsorted-5",
       "A011_C009_1021.mov",
       52,
       "Interview, room tone only",
       std::nullopt,
       {"Room tone"},
       FootageArt::room},
      {"unsorted-6", "B003_C020_1019.mov", 41, "Ridge, drone, high", 3, {}, FootageArt::dusk},
      {"unsorted-7",
       "B003_C021_1019.mov",
       12,
       "Ridge, lens flare test",
       std::nullopt,
       {"Camera test?"},
       FootageArt::dusk},
      {"unsorted-8",
       "A013_C004_1021.mov",
       72,
       std::string(SampleFilm::heroine) + ", phone call, partial",
       2,
       {},
       FootageArt::room},
      {"unsorted-9", "C002_C007_1024.mov", 27, "Team, laughing at desk", 4, {}, FootageArt::day},
      {"unsorted-10", "A016_C005_1022.mov", 19, "Hands, sticky notes", 4, {}, FootageArt::hands},
      {"unsorted-11", "B001_C011_1018.mov", 24, "Street, wet reflections", 1, {}, FootageArt::night},
      {"unsorted-12", "C004_C015_1026.mov", 9, "Door closing", std::nullopt, {"Room tone"}, FootageArt::day},
      {"unsorted-13", "A016_C008_1022.mov", 17, "Keyboard, very close", 4, {}, FootageArt::hands},
      {"unsorted-14", "C004_C019_1026.mov", 30, "Office lights off", std::nullopt, {}, FootageArt::day},
  };
  return clips;
}

std::map<std::string, FootageArt> art() {
  std::map<std::string, FootageArt> map;
  for (const char* id : {"take-2b-t1", "take-2b-t2", "take-2b-t3"}) map[id] = FootageArt::hands;
  for (const auto& clip : unsorted()) map[clip.id] = clip.art;
  return map;
}

MediaAsset asset(const std::string& id, const std::string& file, double seconds) {
  MediaAsset a;
  a.id = id;
  a.name = file;
  a.path = "/Volumes/Shoot SSD/" + file;
  a.duration = MediaTime::fromSeconds(seconds);
  a.video = {VideoStream(1, 3840, 2160, 23.976)};
  AudioSettings sound;
  sound.effects.thresholdDB = -20;
  a.audio = {AudioStream(2, 0, "Lav", 1, 48000, std::nullopt, sound)};
  return a;
}

// Splits each line into words and spreads them evenly from the line's start, at 0.42 s a word or
// less where the next line is close. "So we started with the edit." at 2 s has six words: 2.52 s
// fits in the 4.4 s before the next line, so the first runs from 2 to 2.42 and the last ends at
// 4.52. Lines must lie more than 0.6 s apart, or the span is no longer positive.
SourceTranscript transcript(const std::string& assetID, const Lines& lines) {
  std::vector<TranscriptWord> words;
  for (size_t l = 0; l < lines.size(); ++l) {
    const auto& [time, text] = lines[l];
    std::vector<std::string> pieces;
    size_t at = 0;
    // The end itself is allowed: after a trailing space the search finds nothing, the piece is
    // empty and the loop ends. Empty pieces from doubled spaces are skipped too.
    while (at <= text.size()) {
      const size_t space = text.find(' ', at);
      std::string piece = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
      if (!piece.empty()) pieces.push_back(std::move(piece));
      if (space == std::string::npos) break;
      at = space + 1;
    }
    // Leaves a gap of 0.6 s before the next line; the last line has no next and gets up to 3 s.
    const double room = l + 1 < lines.size() ? lines[l + 1].first - time - 0.6 : 3.0;
    const double n = double(pieces.size());
    const double span = std::min(n * 0.42, room);
    // The running count of words numbers the ids, so they stay unique across the lines of a take.
    // A line without words never gets here to divide by zero.
    for (size_t k = 0; k < pieces.size(); ++k)
      words.push_back({assetID + "-w" + std::to_string(words.size()), pieces[k],
                       MediaRange::fromSeconds(time + span * double(k) / n, time + span * double(k + 1) / n)});
  }
  return SourceTranscript(assetID, 2, "en-US", "local", words);
}

// Three takes of setup 2A share the same lines; their word ids still differ, as each begins with
// its take's id.
std::vector<SourceTranscript> transcripts() {
  const Lines b = {{1, "(breaks, laughs)"}, {6, "Sorry. Again."}};
  const Lines c = {{0, "(keys typing)"}};
  return {transcript("take-2a-t1", linesA()), transcript("take-2a-t2", linesA()), transcript("take-2a-t3", linesA()),
          transcript("take-2a-t4", b),        transcript("take-2b-t1", c),        transcript("take-2b-t2", c),
          transcript("take-2b-t3", c)};
}

SyncGroup syncGroup() {
  SyncGroup g;
  g.id = "sync-1";
  g.soundAssetID = "take-2a-t3";
  // The take that gives the sound is listed as a member too, with 0 as its second value.
  g.takes = {{"take-2a-t3", 0, 1.0}, {"take-2b-t2", 0.089, 0.99}};
  g.method = "sound";
  g.createdAt = 0;
  return g;
}

// Project and dailies are changed as copies and set on the model once complete. The sample must
// have a project with at least one sequence, as both are used unchecked.
std::unique_ptr<FilmModel> film() {
  auto model = SampleFilm::make(Room::dailies);
  model->state().setCuts({});
  model->state().setNotes({});
  model->layers().setOnboardingDismissed(true);
  Project project = *model->project();
  project.sequences.front().clips.clear();
  Dailies dailies = model->dailies();
  for (auto& scene : dailies.scenes) scene.locked = false;
  // Looks the take up instead of indexing the map, which would add an empty take for an id the
  // sample lacks.
  auto change = [&](const char* id, auto&& f) {
    if (auto found = dailies.takes.find(id); found != dailies.takes.end()) f(found->second);
  };
  change("take-5b-t1", [](TakeInfo& t) { t.circled = false; });
  change("take-4b-t1", [](TakeInfo& t) { t.circled = true; });
  change("take-2a-t3", [](TakeInfo& t) {
    t.suggestion =
        "warmest read\nWarmest read of the line, and she holds the look after it for two seconds. Fits "
        "\u201Ctired, then proud.\u201D T2, your circle, is a little faster.";
  });
  for (const auto& clip : unsorted()) {
    project.assets.push_back(asset(clip.id, clip.file, clip.duration));
    TakeInfo take(clip.id);
    take.caption = clip.caption;
    // Only the guess is filled in; the take's own scene is left unset.
    if (clip.guess) take.guessSceneID = "scene-" + std::to_string(*clip.guess);
    take.flags = clip.flags;
    dailies.takes[clip.id] = take;
  }
  // Must follow the unsorted clips, whose time and number count towards the totals of 11520
  // seconds and 214 assets that the filler makes up.
  double total = 0;
  for (const auto& a : project.assets) total += a.duration.seconds();
  const int64_t remaining = 11520 - int64_t(std::trunc(total));
  const int64_t n = 214 - int64_t(project.assets.size());
  for (int64_t i = 0; i < n; ++i) {
    // Whole seconds, with the last take absorbing the remainder: 1003 s over 10 takes gives nine
    // of 100 and one of 103.
    const int64_t length = i + 1 < n ? remaining / n : remaining - (n - 1) * (remaining / n);
    const std::string id = "take-filler-" + std::to_string(i);
    project.assets.push_back(
        asset(id, fmt::format("F{:03d}_C{:03d}_1022.mov", i / 20 + 20, i % 20 + 1), double(length)));
    // The scene changes with every take and the setup with every four: takes 0 to 3 get 1A, 3A, 4A
    // and 5A, take 4 gets 1B, and take 8 is back at 1A with the code T7 instead of T6.
    const FillerRow& row = fillerCycle()[size_t(i % 4)];
    TakeInfo take(id);
    take.sceneID = "scene-" + std::to_string(row.scene);
    take.setupCode = row.setups[size_t((i / 4) % int64_t(row.setups.size()))];
    take.code = "T" + std::to_string(i / 8 + 6);
    take.caption = "Coverage.";
    // The first eight fall two to each filler scene, which gives the set-aside bin its contents.
    take.unusable = i < 8;
    if (i == 9) take.suggestion = "Steadiest of the wides.";
    dailies.takes[id] = take;
  }
  model->state().setProject(project);
  // Playback gets the same project as the state, so it doesn't go on displaying the sample's
  // original one.
  model->playback().setDisplayed(project);
  model->state().setDailies(dailies);
  model->state().setTranscripts(transcripts());
  return model;
}

SnapshotScene scene(std::unique_ptr<FilmModel> made, const DailiesPreview& preview) {
  std::shared_ptr<FilmModel> model = std::move(made);
  SnapshotScene s;
  s.size = QSizeF(1440, 900);
  s.view = QUrl("qrc:/Korvessan/rooms/dailies/DailiesScene.qml");
  s.properties["film"] = QVariant::fromValue<QObject*>(model.get());
  s.properties["dailiesPreview"] = preview.toVariant();
  // The film property holds a bare pointer, so the scene must own the model for as long as the
  // view reads it.
  s.models.push_back(model);
  return s;
}

// The builders outlive this call, so they capture the two helpers by value.
SceneFrames frames() {
  auto onScene2 = [](std::unique_ptr<FilmModel> model) {
    model->layers().setSelectedSceneID(std::string("scene-2"));
    return model;
  };
  auto synced = [](FilmModel& model, bool circled) {
    Dailies d = model.dailies();
    d.syncGroups = std::vector<SyncGroup>{syncGroup()};
    // The count check keeps the indexing from creating a take that isn't there.
    if (circled && d.takes.count("take-2a-t3")) d.takes["take-2a-t3"].circled = true;
    model.state().setDailies(d);
  };
  return {
      {"07-dailies", [=] { return scene(onScene2(film()), withArt({.hoverTakeID = "take-2a-t3"})); }},
      {"07-dailies-first-circle",
       [=] {
         auto model = onScene2(film());
         Dailies d = model->dailies();
         // Clears the circles throughout the film, not just in scene 2, so that the selected take
         // would be the first.
         for (auto& [id, take] : d.takes) take.circled = false;
         model->state().setDailies(d);
         return scene(std::move(model), withArt({.selectedTakeID = "take-2a-t3"}));
       }},
      {"08-dailies-take",
       [=] {
         auto model = onScene2(film());
         model->layers().setOpenTakeID(std::string("take-2a-t3"));
         // 229 / 12 is about 19.08, just past the 19 at which the fourth of the take's lines
         // begins, so it falls within that line's first word.
         return scene(std::move(model), withArt({.takePosition = 229.0 / 12, .takePlaying = true}));
       }},
      {"07-dailies-synced",
       [=] {
         auto model = onScene2(film());
         synced(*model, false);
         return scene(std::move(model), withArt());
       }},
      {"07-dailies-synced-circled",
       [=] {
         auto model = onScene2(film());
         synced(*model, true);
         return scene(std::move(model), withArt());
       }},
      {"08-dailies-take-synced",
       [=] {
         auto model = onScene2(film());
         model->layers().setOpenTakeID(std::string("take-2a-t3"));
         synced(*model, false);
         return scene(std::move(model), withArt({.takePosition = 229.0 / 12}));
       }},
      {"09-dailies-unsorted",
       [] {
         auto model = film();
         model->layers().setSelectedSceneID(std::string("dailies:unsorted"));
         // The dragged clip is one without a guess, held over a scene the director chose.
         return scene(std::move(model), withArt({.draggingTakeID = "unsorted-3", .dropSceneID = "scene-4"}));
       }},
  };
}

}  // namespace korvessan::DailiesFixtures
