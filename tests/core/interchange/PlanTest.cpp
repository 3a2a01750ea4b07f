#include "InterchangeFilms.hpp"

#include <cmath>

namespace korvessan::testing {
namespace {

using Interchange::Plan;
using Interchange::Render;

Plan planOf(const Project& p, const std::optional<LookContext>& looks = std::nullopt, const Dailies& d = Dailies()) {
  return Interchange::plan(p, p.sequences.front(), looks, d);
}

TEST(InterchangePlan, PlainCutGoesAcrossWithoutNotes) {
  Project p = film({take("a", 20), take("b", 20)}, {clip("c1", "a", 0, 0, 5), clip("c2", "b", 5, 2, 9)});
  p.sequences.front().clips[1].transition = ClipTransition("dissolve", 12, 0.2, 0.2);
  Plan plan = planOf(p);
  EXPECT_TRUE(plan.renders.empty());
  EXPECT_TRUE(plan.notes.empty());
}

TEST(InterchangePlan, RendersAndTheirNames) {
  // A title on layer 2 from 2 s to 5 s over video on layer 0.
  Project p = film({take("a", 20)}, {clip("c1", "a", 0, 0, 12), titleClip("t", 2, 5, 2)});
  Plan plan = planOf(p);
  ASSERT_EQ(plan.renders.size(), 1u);
  EXPECT_EQ(plan.renders[0], (Render{"render-1", 2.0, 5.0, 2, {"a title"}, "01 Title 00-02-00"}));

  // Three renders; the third starts at 10 s 5 frames with "steadying" first.
  Clip steady = clip("s", "a", 10 + 5.0 / 30, 0, 1, 1);
  steady.effects =
      std::vector<ClipEffect>{effectNamed("stabilize"), effectNamed("mask"), effectNamed("mask"), effectNamed("blur")};
  Clip masked = clip("m", "a", 7, 0, 1, 1);
  masked.effects = std::vector<ClipEffect>{effectNamed("mask"), effectNamed("mask"), effectNamed("blur")};
  EXPECT_EQ(Interchange::reasons(masked, p.sequences.front()), (std::vector<std::string>{"a mask", "a blur"}));
  p.sequences.front().clips.push_back(masked);
  p.sequences.front().clips.push_back(steady);
  plan = planOf(p);
  ASSERT_EQ(plan.renders.size(), 3u);
  EXPECT_EQ(plan.renders[2].name, "03  00-10-05");
  EXPECT_EQ(plan.renders[2].reasons, (std::vector<std::string>{"steadying", "a mask", "a blur"}));
}

TEST(InterchangePlan, Reasons) {
  Project p = film({take("a", 20)}, {clip("c", "a", 0, 0, 5)});
  Sequence& s = p.sequences.front();
  s.tracks = std::map<std::string, TrackSettings>{};
  (*s.tracks)["V2"].effects = std::vector<ClipEffect>{effectNamed("filter.grain"), effectNamed("blur")};
  (*s.tracks)["V3"].effects = std::vector<ClipEffect>{effectNamed("filter.grain"), effectNamed("sharpen")};
  struct Case {
    const char* what;
    std::function<void(Clip&)> change;
    std::vector<std::string> reasons;
  };
  ClipEffect movingCrop = effectNamed("transform");
  movingCrop.keys = std::map<std::string, std::vector<Keyframe>>{{"crop.l", {Keyframe(0, 0), Keyframe(1, 0.2)}}};
  const std::vector<Case> cases = {
      {"plain", [](Clip&) {}, {}},
      {"freeze", [](Clip& c) { c.hold = sec(2); }, {"a freeze"}},
      {"odd blend", [](Clip& c) { c.blend = "difference"; }, {"a difference blend"}},
      {"known blend", [](Clip& c) { c.blend = "screen"; }, {}},
      {"moving crop", [&](Clip& c) { c.effects = std::vector<ClipEffect>{movingCrop}; }, {"a moving crop"}},
      {"still transform", [](Clip& c) { c.effects = std::vector<ClipEffect>{effectNamed("transform")}; }, {}},
      {"finishing",
       [](Clip& c) {
         c.effects = std::vector<ClipEffect>{effectNamed("filter.grain"), effectNamed("sharpen")};
       },
       {}},
      {"many",
       [](Clip& c) {
         c.effects = std::vector<ClipEffect>{effectNamed("pin"),      effectNamed("card"),   effectNamed("place"),
                                             effectNamed("backdrop"), effectNamed("shader"), effectNamed("pixelGrid"),
                                             effectNamed("wobble")};
       },
       {"a picture pinned in perspective", "a framed picture", "a blurred backdrop", "a shader", "a pixel grid",
        "wobble"}},
      {"track effects", [](Clip& c) { c.layer = 1; }, {"V2’s effects"}},
      {"track finishing only", [](Clip& c) { c.layer = 2; }, {}},
      {"sound",
       [](Clip& c) {
         c.kind = ClipKind::audio;
         c.hold = sec(1);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clip changed = s.clips[0];
    c.change(changed);
    EXPECT_EQ(Interchange::reasons(changed, s), c.reasons);
  }
}

TEST(InterchangePlan, TransitionsMergingAndWidening) {
  struct Case {
    const char* what;
    std::vector<Clip> clips;
    std::vector<std::pair<double, double>> renders;
    std::vector<std::string> firstReasons;
  };
  auto with = [](Clip c, const char* type, double before, double after, std::optional<std::string> file = {}) {
    c.transition = ClipTransition(type, 6, before, after);
    c.transition->file = file;
    return c;
  };
  const double frame = 1.0 / 30;
  const std::vector<Case> cases = {
      {"a bottom dissolve after the start goes across",
       {clip("a", "a", 0, 0, 3), with(clip("b", "a", 3, 0, 3), "dissolve", 0.2, 0.2)},
       {},
       {}},
      {"a dissolve at the very start is rendered",
       {with(clip("a", "a", 0, 0, 3), "dissolve", 0, 0.5)},
       {{0, 0.5}},
       {"a dissolve"}},
      {"a dissolve on an upper layer is rendered",
       {clip("a", "a", 0, 0, 6), with(clip("b", "a", 2, 0, 2, 1), "dissolve", 0.2, 0.2)},
       {{1.8, 2.2}},
       {"a dissolve"}},
      {"a shader transition named by its file",
       {clip("a", "a", 0, 0, 3), with(clip("b", "a", 3, 0, 3), "shader", 0.2, 0.2, "/film/Transitions/swirl.glsl")},
       {{2.8, 3.2}},
       {"a swirl transition"}},
      {"a dip to white",
       {clip("a", "a", 0, 0, 3), with(clip("b", "a", 3, 0, 3), "dipToWhite", 0.5, 0.5)},
       {{2.5, 3.5}},
       {"a dip to white"}},
      {"touching renders merge",
       {clip("a", "a", 0, 0, 9), titleClip("t1", 1, 2, 1), titleClip("t2", 2, 3, 2)},
       {{1, 3}},
       {"a title"}},
      {"a frame apart stays apart",
       {clip("a", "a", 0, 0, 9), titleClip("t1", 1, 2, 1), titleClip("t2", 2 + frame, 3, 1)},
       {{1, 2}, {2 + frame, 3}},
       {"a title"}},
      {"a render ending inside a dissolve grows to its end, and then meets the next",
       {clip("a", "a", 0, 0, 3), with(clip("b", "a", 3, 0, 6), "dissolve", 0.5, 0.5), titleClip("t1", 1, 3.2, 1),
        titleClip("t2", 3.5, 4, 1)},
       {{1, 4}},
       {"a title"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Project p = film({take("a", 20)}, c.clips);
    Plan plan = planOf(p);
    ASSERT_EQ(plan.renders.size(), c.renders.size());
    for (size_t i = 0; i < c.renders.size(); ++i) {
      EXPECT_NEAR(plan.renders[i].start, c.renders[i].first, 1e-9);
      EXPECT_NEAR(plan.renders[i].end, c.renders[i].second, 1e-9);
      // Every edge lies on a frame.
      EXPECT_NEAR(plan.renders[i].start * 30, std::round(plan.renders[i].start * 30), 1e-6);
    }
    if (!c.firstReasons.empty()) {
      EXPECT_EQ(plan.renders[0].reasons, c.firstReasons);
    }
  }
}

TEST(InterchangePlan, ClipsWithoutFiniteTimesAreLeftOut) {
  Project p = film({take("a", 20)}, {clip("a", "a", 0, 0, 5), titleClip("t", 1, 2, 1), titleClip("u", 1, 2, 1)});
  p.sequences.front().clips[1].start = MediaTime::invalid();
  p.sequences.front().clips[2].speed = 0;
  p.sequences.front().clips[2].kind = ClipKind::video;
  p.sequences.front().clips[2].blend = "difference";
  Plan plan = planOf(p);
  EXPECT_TRUE(plan.renders.empty());
}

TEST(InterchangePlan, ATransitionOnAClipWithoutAStartRendersTheWholeCut) {
  Project p = film({take("a", 20)}, {clip("a", "a", 0, 0, 5), clip("b", "a", 1, 0, 2, 1)});
  p.sequences.front().clips[1].start = MediaTime::invalid();
  p.sequences.front().clips[1].transition = ClipTransition("dipToBlack", 12, 0.5, 0.5);
  Plan plan = planOf(p);
  ASSERT_EQ(plan.renders.size(), 1u);
  EXPECT_EQ(plan.renders[0], (Render{"render-1", 0.0, 5.0, 1, {"a dip to black"}, "01 Dip to black 00-00-00"}));
}

TEST(InterchangePlan, Notes) {
  MediaAsset two = take("two", 20);
  two.audio.push_back(AudioStream(2, 2, "Lav", 1, 48000, std::nullopt, AudioSettings()));
  Project p = film({take("a", 20), take("b", 20), two, take("song", 60, true, false)}, {});
  Sequence& s = p.sequences.front();
  Clip graded = clip("g", "a", 0, 0, 4);
  graded.grade.exposure = 0.3;
  graded.effects = std::vector<ClipEffect>{effectNamed("filter.grain")};
  Clip boosted = clip("b1", "b", 4, 0, 4);
  boosted.audioOverrides["1"].effects.bassDB = 3;
  boosted.effects = std::vector<ClipEffect>{effectNamed("filter.grain"), effectNamed("sharpen")};
  Clip compressed = clip("s1", "song", 0, 0, 8, 2, ClipKind::audio);
  compressed.audioOverrides["1"].effects.compressor = true;
  Clip halfMuted = clip("h", "two", 8, 0, 2);
  halfMuted.audioOverrides["2"].muted = true;
  Clip uneven = clip("u", "two", 10, 0, 2);
  uneven.audioOverrides["2"].gainDB = -6;
  Clip joinedA = clip("j1", "song", 0, 0, 4, 1, ClipKind::audio);
  Clip joinedB = clip("j2", "song", 4, 10, 14, 1, ClipKind::audio);
  joinedB.joined = true;
  s.clips = {graded, boosted, compressed, halfMuted, uneven, joinedA, joinedB};
  s.tracks = std::map<std::string, TrackSettings>{};
  (*s.tracks)["A2"].ducked = DuckSettings("A1", -12, 0.2, 0.5);
  (*s.tracks)["V1"].effects = std::vector<ClipEffect>{effectNamed("filter.vignette"), effectNamed("filter.fog")};
  Dailies dailies;
  dailies.takes["a"] = TakeInfo(std::nullopt, std::string("12A"), std::string("3"));
  dailies.takes["b"] = TakeInfo(std::nullopt, std::string("14B"), std::string("1"));
  LookContext looks;
  looks.look.film = LookSettings{"Warm", std::nullopt, 1, {{"grain", 1}, {"blackAndWhite", 1}}, {}, "director"};

  Plan plan = planOf(p, looks, dailies);
  EXPECT_TRUE(plan.renders.empty());
  const std::vector<std::string> expected = {
      "One shot has Korvessan’s balance (exposure, contrast, color) in the cut. The timeline has the shots as they "
      "were "
      "shot.",
      "Some sound on A1 and A3 has Korvessan’s EQ, compressor or limiter. The sound stems have it; the timeline’s "
      "clips "
      "don’t.",
      "One clip plays only some of its sound tracks in the cut; the timeline brings all of them. The sound stems have "
      "it "
      "as the cut plays it.",
      "One clip has sound tracks at different levels; the timeline sets them all to the first one’s. The sound stems "
      "have them as the cut plays them.",
      "The music on A2 is joined at its bars to fit its length. The sound files have each join exactly; the timeline "
      "puts them on the nearest frame, with a crossfade of a frame.",
      "Ducking on A2 is in each clip’s volume keys.",
      "The look also has black and white and grain, which the LUT doesn’t carry.",
      "V1 has vignette and fog over all of it.",
      "2 shots have grain (12A 3 and 14B 1).",
      "One shot has sharpening (14B 1).",
  };
  EXPECT_EQ(plan.notes, expected);

  // A graded shot inside a render adds nothing; with a render elsewhere the note names the renders.
  s.clips.push_back(titleClip("t", 0, 4, 1));
  s.clips.push_back(clip("g2", "a", 12, 0, 4));
  s.clips.back().grade.contrast = 1.2;
  s.clips.back().effects = std::vector<ClipEffect>{effectNamed("filter.grain")};
  plan = planOf(p, looks, dailies);
  ASSERT_EQ(plan.renders.size(), 1u);
  EXPECT_EQ(
      plan.notes[0],
      "One shot has Korvessan’s balance (exposure, contrast, color) in the cut. The timeline has the shots as they "
      "were shot; the renders have it.");
  EXPECT_NE(std::find(plan.notes.begin(), plan.notes.end(),
                      "V1 has vignette and fog over all of it, except in the renders, which already have it."),
            plan.notes.end());
  EXPECT_NE(std::find(plan.notes.begin(), plan.notes.end(), "2 shots have grain (12A 3 and 14B 1)."), plan.notes.end());
}

TEST(InterchangePlan, SmallHelpers) {
  EXPECT_EQ(Interchange::listed({}), "");
  EXPECT_EQ(Interchange::listed({"V1"}), "V1");
  EXPECT_EQ(Interchange::listed({"V1", "V2", "V3"}), "V1, V2 and V3");
  EXPECT_EQ(Interchange::finishingLabel(effectNamed("sharpen")), "sharpening");
  EXPECT_EQ(Interchange::finishingLabel(effectNamed("filter.gateWeave")), "gate weave");
  EXPECT_EQ(Interchange::finishingLabel(effectNamed("filter.fog")), "fog");

  MediaAsset a = take("a", 10);
  Clip c = clip("c", "a", 0, 0, 5);
  EXPECT_TRUE(Interchange::audible(c, &a));
  EXPECT_FALSE(Interchange::audible(c, nullptr));
  c.audioOverrides["1"].muted = true;
  EXPECT_FALSE(Interchange::audible(c, &a));
  c.audioOverrides.clear();
  c.hold = sec(1);
  EXPECT_FALSE(Interchange::audible(c, &a));
  c.hold.reset();
  a.isImage = true;
  EXPECT_FALSE(Interchange::audible(c, &a));
}

}  // namespace
}  // namespace korvessan::testing
