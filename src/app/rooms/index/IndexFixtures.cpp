/*
 * Builds fixed sample data for the Dailies room: one take cut into shots, the sounds heard in it,
 * and the hits of a search for laughter. searchFilm() reshapes the prepared film so that takes
 * named by the hits exist in it, then loads the query and results into its index model. frames()
 * and fewShotsFrames() wrap such films as named scenes, each built only when its function is
 * called. The times, ids and texts refer to one another, so a change to one list usually needs a
 * look at the others.
 */
#include "app/rooms/index/IndexFixtures.hpp"

#include "app/models/FootageIndexModel.hpp"
#include "app/fixtures/Fixtures.hpp"

#include <cmath>
#include <string>

namespace korvessan::IndexFixtures {

namespace {

// Shared by the descriptions, the matched words and the query, so that they name the same person.
const std::string name = SampleFilm::heroine;

// Makes a shot of the one sample take; people and setting are the same for each, and only what the
// caller passes varies. Number 4 gets the id "shot-2a-t3-4".
Shot shot(int number, double start, double end, std::string keyframe, std::string description, std::string size,
          std::string movement, std::vector<std::string> flags) {
  Shot s;
  s.id = "shot-2a-t3-" + std::to_string(number);
  s.assetID = "take-2a-t3";
  s.number = number;
  s.start = start;
  s.end = end;
  s.keyframes = {std::move(keyframe)};
  ShotLook look;
  look.description = std::move(description);
  look.size = std::move(size);
  look.movement = std::move(movement);
  look.people = {"woman, dark hair"};
  look.setting = "office, dusk";
  look.flags = std::move(flags);
  s.look = look;
  return s;
}

FootageSearch::Hit hit(const std::string& asset, FootageSearch::Why why, std::string text,
                       std::vector<std::string> matched, double start, double end, std::string keyframe) {
  FootageSearch::Hit h;
  // The id carries the start cut to whole seconds: 217.0 / 6 is about 36.17, which gives
  // "shot-take-2a-t3-36". Two hits in one take need starts in different seconds to keep their ids
  // apart.
  h.shotID = "shot-" + asset + "-" + std::to_string(int64_t(std::floor(start)));
  h.assetID = asset;
  h.score = 0.8;
  h.why = why;
  h.text = std::move(text);
  h.matched = std::move(matched);
  h.start = start;
  h.end = end;
  h.keyframes = {std::move(keyframe)};
  return h;
}

struct Added {
  const char* id;
  const char* file;
  int scene;
  const char* setup;
  const char* take;
};

// Takes that replace fillers in searchFilm(), row by row. hits() refers to these ids, so the two
// must change together.
constexpr Added added[] = {{"take-4c-t1", "C002_C002_1024.mov", 4, "4C", "T1"},
                           {"take-4b-t3", "A014_C009_1022.mov", 4, "4B", "T3"},
                           {"take-5a-t1", "C004_C029_1026.mov", 5, "5A", "T1"}};

}  // namespace

std::vector<Shot> shots() {
  // Each shot starts where the one before ends: 0, 9.5, about 22.83 and about 36.17, with the last
  // ending at 46. Moving one boundary means changing it in both neighbours.
  return {shot(1, 0, 9.5, "preview:room:1:0.5:0.5:1", "Wide on " + name + " at the window. She settles in.", "wide",
               "static", {}),
          shot(2, 9.5, 137.0 / 6, "preview:room:1.45:0.68:0.42:0.85", "Push in to a medium. Window light on her face.",
               "medium", "push", {}),
          shot(3, 137.0 / 6, 217.0 / 6, "preview:room:1.75:0.70:0.40:0.85",
               "Medium on " + name + ". She looks down, then out the window.", "medium", "static", {}),
          shot(4, 217.0 / 6, 46, "preview:room:1.75:0.70:0.40:0.72",
               "Medium on " + name + ". She laughs and looks away.", "medium", "static", {"soft"})};
}

std::vector<IndexSound> sounds() {
  std::vector<IndexSound> out;
  for (const auto& [start, end] :
       std::vector<std::pair<double, double>>{{2, 5}, {7, 10.5}, {12, 16}, {19, 22.5}, {31, 34.5}, {38, 40.5}})
    out.push_back({"take-2a-t3", start, end, SoundKind::speech, "speech", 0.9});
  // The laughter at 41 to 43.5 falls inside the fourth shot, whose description says she laughs.
  out.push_back({"take-2a-t3", 41, 43.5, SoundKind::laughter, "laughter", 0.8});
  return out;
}

// Picture hits quote a shot's description and words hits quote speech in curly quotation marks.
// The matched words must appear in the text exactly as spelled there, so "laughs" and "laughing"
// are listed as each text has them.
std::vector<FootageSearch::Hit> hits() {
  using W = FootageSearch::Why;
  const std::string open = "\u201C", close = "\u201D";
  return {
      hit("take-2a-t3", W::picture, "Medium on " + name + ". She laughs and looks away.", {name, "laughs"}, 217.0 / 6,
          46, "preview:room:1.75:0.70:0.40:0.85"),
      hit("take-2a-t2", W::picture, name + " laughs, then looks to the window.", {name, "laughs"}, 449.0 / 12, 44,
          "preview:room:1.5:0.70:0.40:1"),
      hit("take-2b-t1", W::words, open + "I remember laughing at the first version." + close, {"laughing"}, 73.0 / 6,
          101.0 / 6, "preview:hands:1:0.5:0.5:1"),
      hit("take-2b-t3", W::picture, "Over her shoulder. " + name + " laughs at the screen.", {name, "laughs"}, 2, 6.5,
          "preview:hands:1:0.5:0.5:0.85"),
      hit("take-4c-t2", W::picture, name + " laughs with the team at the table.", {name, "laughs"}, 13.0 / 3, 11,
          "preview:hands:1.3:0.5:0.7:1.05"),
      hit("take-4c-t1", W::picture, "Wide on the team. " + name + " laughs at a joke.", {name, "laughs"}, 181.0 / 12,
          59.0 / 3, "preview:hands:1:0.5:0.5:0.85"),
      hit("take-4b-t3", W::words, open + "We were all laughing at that bug." + close, {"laughing"}, 21.5, 151.0 / 6,
          "preview:hands:1:0.5:0.5:0.95"),
      hit("take-5a-t3", W::picture, name + " and the team laughing in the office.", {name, "laughing"}, 53.0 / 6,
          169.0 / 12, "preview:day:1:0.5:0.5:1"),
      hit("take-5a-t1", W::words, open + name + ", stop laughing, we\u2019re live." + close, {name, "laughing"}, 30.25,
          33.75, "preview:day:1:0.5:0.5:0.85"),
  };
}

std::unique_ptr<FilmModel> searchFilm() {
  auto model = DailiesFixtures::film();
  model->layers().setSelectedSceneID(std::string("scene-2"));
  // The project and dailies are edited as copies; the film sees the changes once they are set back
  // below.
  Project project = *model->project();
  Dailies dailies = model->dailies();
  std::vector<MediaAsset> fillers;
  for (const auto& a : project.assets)
    if (a.id.starts_with("take-filler-")) fillers.push_back(a);
  // Index of the first filler to take, so that the last three are picked: with 12 fillers it is 9.
  // With fewer than three it is 0 and all of them are taken.
  const size_t keep = fillers.size() < 3 ? 0 : fillers.size() - 3;
  const std::vector<MediaAsset> picked(fillers.begin() + std::ptrdiff_t(keep), fillers.end());
  std::erase_if(project.assets, [&](const MediaAsset& a) {
    return std::any_of(picked.begin(), picked.end(), [&](const MediaAsset& p) { return p.id == a.id; });
  });
  // A replaced filler must leave the takes as well as the assets, or its entry would point at an
  // asset that is gone.
  for (const auto& p : picked) dailies.takes.erase(p.id);
  // Stops at the shorter of the two lists, so with two fillers only the first two rows are added.
  for (size_t i = 0; i < picked.size() && i < std::size(added); ++i) {
    const Added& row = added[i];
    const MediaTime length = picked[i].duration;
    // The new take keeps the filler's length, turned into seconds: a value of 240 at timescale 24
    // gives 10. A timescale below 1 gives NaN instead of a division by zero.
    const double seconds = length.timescale < 1 ? std::nan("") : double(length.value) / length.timescale;
    project.assets.push_back(DailiesFixtures::asset(row.id, row.file, seconds));
    TakeInfo take(row.id);
    take.sceneID = "scene-" + std::to_string(row.scene);
    take.setupCode = row.setup;
    take.code = row.take;
    take.caption = "Coverage.";
    dailies.takes[row.id] = take;
  }
  // Passes over an id the film does not have, such as a filler just replaced, where operator[]
  // would add an empty take.
  auto change = [&](const char* id, auto&& f) {
    if (auto found = dailies.takes.find(id); found != dailies.takes.end()) f(found->second);
  };
  change("take-4c-t2", [](TakeInfo& t) {
    t.circled = true;
    t.suggestion = std::nullopt;
  });
  change("take-4a-t1", [](TakeInfo& t) { t.circled = false; });
  change("take-filler-10", [](TakeInfo& t) { t.suggestion = "Cleanest of the team shots."; });
  model->state().setProject(project);
  // Playback is given the edited project separately, so what it displays matches the state.
  model->playback().setDisplayed(project);
  model->state().setDailies(dailies);
  auto& index = model->index();
  index.setSearching(true);
  index.setQuery(name + " laughing");
  index.setPreviewStillLooking(126);
  // The results are handed over with the same text as the query set above.
  index.setResults(hits(), name + " laughing");
  return model;
}

SceneFrames frames() {
  return {
      {"59-dailies-shots",
       [] {
         auto model = DailiesFixtures::film();
         model->layers().setSelectedSceneID(std::string("scene-2"));
         model->layers().setOpenTakeID(std::string("take-2a-t3"));
         model->index().setPreviewShots({{"take-2a-t3", shots()}});
         model->index().setPreviewSounds({{"take-2a-t3", sounds()}});
         // 229.0 / 12 is about 19.08 s, which lies in the second shot and in the speech from 19 to
         // 22.5.
         return DailiesFixtures::scene(
             std::move(model), {.art = DailiesFixtures::art(), .takePosition = 229.0 / 12, .takePlaying = true});
       }},
      {"60-dailies-search", [] { return DailiesFixtures::scene(searchFilm(), {.art = DailiesFixtures::art()}); }},
  };
}

SceneFrames fewShotsFrames() {
  auto taken = [](size_t count) {
    std::vector<Shot> few = shots();
    // Keeps the first shots and stretches the last one to the end of the take: one shot runs 0 to
    // 46, two run 0 to 9.5 and 9.5 to 46. The count must be at least 1, as back() needs an
    // element.
    few.resize(count);
    few.back().end = 46;
    auto model = DailiesFixtures::film();
    model->layers().setSelectedSceneID(std::string("scene-2"));
    model->layers().setOpenTakeID(std::string("take-2a-t3"));
    model->index().setPreviewShots({{"take-2a-t3", few}});
    return DailiesFixtures::scene(std::move(model), {.art = DailiesFixtures::art(), .takePosition = 2});
  };
  // The scenes run after this function has returned, so each holds its own copy of taken.
  return {{"dailies-take-one-shot", [=] { return taken(1); }}, {"dailies-take-two-shots", [=] { return taken(2); }}};
}

}  // namespace korvessan::IndexFixtures
