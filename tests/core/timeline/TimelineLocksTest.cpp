#include "core/KorvessanError.hpp"
#include "core/edit/EditWork.hpp"
#include "core/edit/TimelineLocks.hpp"
#include "core/timeline/SceneLocks.hpp"
#include "core/timeline/SpanSignature.hpp"

#include <gtest/gtest.h>

namespace korvessan::timelinelockstest {

namespace {

Clip clip(const std::string& id, ClipKind kind, int64_t layer, double at, double source, double length,
          const std::string& asset) {
  return Clip(id, asset, id, kind, layer, MediaTime::fromSeconds(at), MediaRange::fromSeconds(source, source + length),
              1.0);
}

// A cut of three takes on V1: an opening (take-a, 0–4), scene 4 in two takes
// cut back to back (take-k1 4–7, take-k2 7–10) and a closing shot (take-z 10–12),
// its sound on A1, a graphic asset in the film.
struct Fixture {
  Project film{"Film"};
  EditContext context;

  Fixture() {
    Sequence& s = film.sequences[0];
    s.clips = {clip("open", ClipKind::video, 0, 0, 0, 4, "take-a"), clip("k1", ClipKind::video, 0, 4, 10, 3, "take-k1"),
               clip("k2", ClipKind::video, 0, 7, 20, 3, "take-k2"),
               clip("close", ClipKind::video, 0, 10, 0, 2, "take-z"),
               clip("sound", ClipKind::audio, 0, 0, 0, 12, "take-s")};
    MediaAsset graphic;
    graphic.id = "graphic-1";
    graphic.graphic = "Lower third";
    film.assets.push_back(graphic);
    context.dailies.scenes = {DailiesScene{"scene-4", 4, "Kitchen", true}, DailiesScene{"scene-9", 9, "Roof", true},
                              DailiesScene{"scene-1", 1, "Street", false}};
    context.dailies.takes["take-k1"].sceneID = "scene-4";
    context.dailies.takes["take-k2"].sceneID = "scene-4";
    context.dailies.takes["take-r"].sceneID = "scene-9";
    context.dailies.takes["take-a"].sceneID = "scene-1";
  }

  Clip& find(Project& p, const std::string& id) {
    for (Clip& c : p.sequences[0].clips)
      if (c.id == id) return c;
    throw std::runtime_error(id);
  }

  // The refusal of `change`, or "" when the check lets it through.
  std::string refusal(const std::function<void(Project&)>& change) {
    Project after = film;
    change(after);
    try {
      TimelineLocks::check(film, after, 0, context);
    } catch (const KorvessanError& e) {
      return e.code() + ": " + e.message();
    }
    return "";
  }
};

const std::string sceneLocked = "scene_locked: 4 Kitchen is locked. The director has to unlock it first.";
const std::string pictureLocked =
    "picture_locked: Picture is locked. Finishing changes color, sound and the graphics over the picture, not the cut.";

void ripple(Project& p, double from, double by) {
  for (Clip& c : p.sequences[0].clips)
    if (c.start.seconds() >= from) c.start = c.start + MediaTime::fromSeconds(by);
}

}  // namespace

TEST(SceneLocks, FindsLockedScenesInTheCut) {
  Fixture f;
  auto spans = TimelineLocks::spans(f.film.sequences[0], SceneLocks::lockedAssetIDs(f.context.dailies));
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0], (TimelineLocks::Span{4, 10, {"k1", "k2"}, "take-k1"}));
  f.film.sequences[0].clips[1].start = MediaTime::fromSeconds(12.34567);
  f.film.sequences[0].clips[2].start = MediaTime::fromSeconds(30);
  auto scenes = SceneLocks::inCut(f.film.sequences[0], f.context.dailies);
  ASSERT_EQ(scenes.size(), 3u);
  EXPECT_EQ(scenes[0], (LockedScene{4, "Kitchen", 12.3457, 15.3457}));
  EXPECT_EQ(scenes[1].start, 30.0);
  EXPECT_EQ(scenes[2], (LockedScene{9, "Roof", std::nullopt, std::nullopt}));
  EXPECT_EQ(scenes[2].line(), "Scene 9 Roof, not in the cut");
  EXPECT_EQ((LockedScene{4, "Kitchen", 12, 47}).line(), "Scene 4 Kitchen (0:12\u20130:47)");
  EXPECT_EQ(encode(scenes[2]), json::parse(R"({"number":9,"title":"Roof"})"));
}

TEST(SceneLocks, RefusesRecutsAndLetsFinishingAndRipplesThrough) {
  Fixture f;
  struct Case {
    const char* name;
    std::function<void(Fixture&, Project&)> change;
    std::string expected;
  } cases[] = {
      {"ripple from an earlier edit", [](Fixture&, Project& p) { ripple(p, 0.5, 2); }, ""},
      {"grade, gain, fades and sound settings",
       [](Fixture& x, Project& p) {
         Clip& c = x.find(p, "k1");
         c.grade.exposure = 1;
         c.gainDB = -3;
         c.fadeIn = 0.5;
         c.audioOverrides["1"] = AudioSettings();
       },
       ""},
      {"music placed under the scene",
       [](Fixture&, Project& p) { p.sequences[0].clips.push_back(clip("music", ClipKind::audio, 1, 4, 0, 6, "song")); },
       ""},
      {"trim a clip of the scene",
       [](Fixture& x, Project& p) { x.find(p, "k2").sourceRange.duration = MediaTime::fromSeconds(2); }, sceneLocked},
      {"slip", [](Fixture& x, Project& p) { x.find(p, "k1").sourceRange.start = MediaTime::fromSeconds(11); },
       sceneLocked},
      {"remove", [](Fixture&, Project& p) { p.sequences[0].clips.erase(p.sequences[0].clips.begin() + 2); },
       sceneLocked},
      {"move one clip of the span", [](Fixture& x, Project& p) { x.find(p, "k2").start = MediaTime::fromSeconds(8); },
       sceneLocked},
      {"picture over it on V2",
       [](Fixture&, Project& p) { p.sequences[0].clips.push_back(clip("cut", ClipKind::video, 1, 5, 0, 1, "take-a")); },
       sceneLocked},
      {"graphic over it while picture is open",
       [](Fixture&, Project& p) {
         p.sequences[0].clips.push_back(clip("g", ClipKind::video, 1, 5, 0, 1, "graphic-1"));
       },
       sceneLocked},
      {"a transition into the clip after the scene",
       [](Fixture& x, Project& p) {
         x.find(p, "close").transition = ClipTransition{"dissolve", 10, 0.2, 0.2};
       },
       sceneLocked},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.refusal([&](Project& p) { c.change(f, p); }), c.expected);
  }
  // With no locked scene nothing is refused.
  Fixture open;
  for (auto& scene : open.context.dailies.scenes) scene.locked = false;
  EXPECT_EQ(open.refusal([&](Project& p) { open.find(p, "k2").sourceRange.duration = MediaTime::fromSeconds(2); }), "");
}

TEST(PictureLock, CheckKeepsTimingAndLetsGraphicsThrough) {
  Fixture f;
  f.context.dailies = Dailies();
  f.context.state.pictureLocked = true;
  EXPECT_EQ(f.refusal([&](Project& p) { f.find(p, "open").grade.saturation = 0; }), "");
  EXPECT_EQ(f.refusal([&](Project& p) { f.find(p, "sound").gainDB = -6; }), "");
  EXPECT_EQ(f.refusal([&](Project& p) {
    p.sequences[0].clips.push_back(clip("g", ClipKind::video, 1, 5, 0, 1, "graphic-new"));
    MediaAsset made;
    made.id = "graphic-new";
    made.graphic = "Title";
    p.assets.push_back(made);
  }),
            "");
  EXPECT_EQ(f.refusal([&](Project& p) { std::swap(p.sequences[0].clips[0], p.sequences[0].clips[3]); }), "");
  EXPECT_EQ(f.refusal([&](Project& p) { f.find(p, "open").speed = 2; }), pictureLocked);
  EXPECT_EQ(f.refusal([&](Project& p) { f.find(p, "open").blend = "screen"; }), pictureLocked);
  EXPECT_EQ(f.refusal([&](Project& p) { p.sequences[0].width = 1080; }), pictureLocked);
  EXPECT_EQ(f.refusal([&](Project& p) {
    p.sequences[0].clips.push_back(clip("g", ClipKind::video, 0, 12, 0, 1, "graphic-1"));
  }),
            pictureLocked);

  // With picture locked, a graphic over a locked scene passes the scene test too.
  Fixture both;
  both.context.state.pictureLocked = true;
  EXPECT_EQ(both.refusal([&](Project& p) {
    p.sequences[0].clips.push_back(clip("g", ClipKind::video, 1, 5, 0, 1, "graphic-1"));
  }),
            "");
}

TEST(PictureLock, GateAdmitsOnlyFinishingWork) {
  Fixture f;
  f.context.state.pictureLocked = true;
  f.film.sequences[0].clips.push_back(clip("title", ClipKind::title, 1, 1, 0, 2, "none"));
  f.film.sequences[0].clips.push_back(clip("title0", ClipKind::title, 0, 12, 0, 2, "none"));
  EditWork work{f.film, 0, f.context};
  auto op = [](std::string type, std::optional<std::string> clipID = std::nullopt,
               std::optional<std::string> track = std::nullopt) {
    EditOperation o;
    o.type = std::move(type);
    o.clipID = std::move(clipID);
    o.track = std::move(track);
    return o;
  };
  struct Case {
    EditOperation op;
    bool passes;
  } cases[] = {
      {op("color"), true},
      {op("loudness"), true},
      {op("placeMusic"), true},
      {op("trim", "sound"), true},
      {op("trim", "open"), false},
      {op("trim"), false},
      {op("overwrite", std::nullopt, "A2"), true},
      {op("overwrite", std::nullopt, "V1"), false},
      {op("overwrite"), false},
      {op("move", "title"), true},
      {op("move", "title0"), false},
      {op("move", "open"), false},
      {op("placeGraphic"), true},
      {op("captions"), true},
      {op("insert"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op.type + " " + c.op.clipID.value_or("") + " " + c.op.track.value_or(""));
    try {
      TimelineLocks::gate(c.op, work, f.context);
      EXPECT_TRUE(c.passes);
    } catch (const KorvessanError& e) {
      EXPECT_FALSE(c.passes);
      EXPECT_EQ(e.code(), "picture_locked");
      EXPECT_EQ(e.message(),
                "Picture is locked. After picture lock only color, sound and the graphics over the picture change; "
                "the director can unlock picture from the Film menu.");
    }
  }
  f.context.state.pictureLocked = false;
  EXPECT_NO_THROW(TimelineLocks::gate(op("insert"), work, f.context));
}

// Values JSON counts equal (4 and 4.0, 0 and -0) and changes that only the
// scene test sees: the shortcuts that skip writing lines for untouched clips
// must agree with the written lines every time.
TEST(Locks, ShortcutsAgreeWithTheWrittenLines) {
  auto withEffect = [](JSONValue radius, double key) {
    return std::vector<ClipEffect>{
        ClipEffect("fx", "blur", {{"radius", std::move(radius)}},
                   std::map<std::string, std::vector<Keyframe>>{{"radius", {Keyframe(0, key)}}})};
  };
  struct Case {
    const char* what;
    std::function<void(Clip&)> change;
    bool sameLines;
    bool sceneOnly = false;  // no change of picture timing, only of the scene
  } cases[] = {
      {"the same effect again", [&](Clip& c) { c.effects = withEffect(4, 0.0); }, true},
      {"a whole number written as a fraction", [&](Clip& c) { c.effects = withEffect(4.0, 0.0); }, true},
      {"a key of negative zero", [&](Clip& c) { c.effects = withEffect(4, -0.0); }, true},
      {"another radius", [&](Clip& c) { c.effects = withEffect(5, 0.0); }, false},
      {"a grade", [](Clip& c) { c.grade.saturation = 0.5; }, true},
      {"a speed of the same value", [](Clip& c) { c.speed = 1.0; }, true},
      {"a sound tail", [](Clip& c) { c.soundTail = 0.5; }, false, true},
  };
  for (bool picture : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (picture ? ", picture locked" : ", scenes locked"));
      Fixture f;
      f.find(f.film, "k1").effects = withEffect(4, 0.0);
      f.context.state.pictureLocked = picture;
      Project after = f.film;
      c.change(f.find(after, "k1"));
      const Sequence &a = f.film.sequences[0], &b = after.sequences[0];
      bool sameLines =
          TimelineLocks::signature(a, f.film, 4, 10, picture) == TimelineLocks::signature(b, after, 4, 10, picture);
      EXPECT_EQ(sameLines, c.sameLines);
      if (TimelineLocks::sameWindow(a, f.film, b, after, 4, 10, picture)) {
        EXPECT_TRUE(sameLines);
      }
      std::string refused = c.sameLines ? "" : picture && !c.sceneOnly ? pictureLocked : sceneLocked;
      EXPECT_EQ(f.refusal([&](Project& p) { c.change(f.find(p, "k1")); }), refused);
    }
  }
}

}  // namespace korvessan::timelinelockstest
