// Punch-ins on jump cuts, emphasis punches and slow pushes on the story picture.

#include "LayoutFilm.hpp"

using namespace korvessan;
using namespace korvessan::layouttest;

namespace {

struct Moves : ::testing::Test, LayoutFilm {
  // The clip must exist, since the pointer isn't checked.
  double scale(const std::string& id) const { return EditWork::scaleOf(*find(id)); }
  // Reads the first effect, so it works only where the transform comes first. A missing parameter
  // throws and fails the test.
  double param(const std::string& id, const char* name) const {
    return find(id)->effects->front().params.at(name).get<double>();
  }
  // Makes a clip count as moving by giving it a keyed scale from 1 to 1.1. It replaces whatever
  // effects the clip had. The cast is needed because find hands out a const pointer, while the
  // film itself can be changed.
  void keyed(const std::string& id) {
    Clip& c = const_cast<Clip&>(*find(id));
    ClipEffect t("fx-" + id, "transform");
    t.keys = std::map<std::string, std::vector<Keyframe>>{{"scale", {Keyframe(0, 1), Keyframe(1, 1.1)}}};
    c.effects = std::vector<ClipEffect>{t};
  }
};

TEST_F(Moves, PunchInStepsOnEveryJumpCut) {
  // Four clips of the same take back to back, so each cut stays on the same picture and calls for
  // a change of framing.
  for (int i = 0; i < 4; ++i) place("p" + std::to_string(i), "story", 2 * i, 2 * i, 2);
  Outcome out = run(R"({"op": "punchIn", "range": {"start": 0, "end": 8}})");
  EXPECT_EQ(out.summary, "Punched in on the cuts 00:00:00–00:08:00: 1×, 1.15×");
  EXPECT_EQ(out.clipIDs, (std::vector<std::string>{"p0", "p1", "p2", "p3"}));
  ASSERT_EQ(out.changes.size(), 4u);
  // The second change covers the second clip, 2–4 s, on the story track.
  EXPECT_EQ(out.changes[1].before, (SecondsSpan{2, 4}));
  EXPECT_EQ(out.changes[1].tracks, (std::vector<std::string>{"V1"}));
  EXPECT_TRUE(out.warnings.empty());
  std::vector<double> scales;
  for (int i = 0; i < 4; ++i) scales.push_back(scale("p" + std::to_string(i)));
  // Without scales the steps are 1 and 1.15, and they repeat from the start when they run out.
  EXPECT_EQ(scales, (std::vector<double>{1, 1.15, 1, 1.15}));

  // A cut to another take starts again at the first framing.
  LayoutFilm mixed;
  mixed.place("a", "story", 0, 0, 2);
  mixed.place("b", "story", 2, 2, 2);
  mixed.place("c", "other", 4, 0, 2);
  mixed.place("d", "other", 6, 2, 2);
  mixed.run(R"({"op": "punchIn", "range": {"start": 0, "end": 8}, "scales": [1, 1.15, 1.3]})");
  std::vector<double> mixedScales;
  for (const char* id : {"a", "b", "c", "d"}) mixedScales.push_back(EditWork::scaleOf(*mixed.find(id)));
  // The third clip is the first of another take and goes back to 1, so the third step, 1.3, is
  // never reached.
  EXPECT_EQ(mixedScales, (std::vector<double>{1, 1.15, 1, 1.15}));
}

// The clip before the stretch isn't changed, but its scale decides the first step inside, so the
// cut at the edge changes framing too.
TEST_F(Moves, TheStretchContinuesTheCutBeforeIt) {
  struct Case {
    double before;  // the relative scale of the clip just before the stretch
    double first;
  };
  // After 1.15 comes 1, and after 1 comes 1.15. The 1.2 is neither of the two steps and is
  // followed by the first one.
  for (const Case& c : std::vector<Case>{{1.15, 1}, {1, 1.15}, {1.2, 1}}) {
    SCOPED_TRACE(c.before);
    // A new film for each case, because the operation writes its scales into the clips.
    LayoutFilm f;
    Clip& prev = f.place("prev", "story", 0, 0, 2);
    ClipEffect t("fx-prev", "transform");
    t.params["scale"] = JSONValue(c.before);
    prev.effects = std::vector<ClipEffect>{t};
    f.place("a", "story", 2, 2, 2);
    f.run(R"({"op": "punchIn", "range": {"start": 2, "end": 4}})");
    EXPECT_EQ(EditWork::scaleOf(*f.find("a")), c.first);
  }
}

// A keyed clip keeps its own movement but still uses up a step. The second clip would have had
// 1.15, so the third gets 1 and the fourth 1.15, just as if none had been skipped.
TEST_F(Moves, ClipsThatMoveAreLeftAloneButKeepTheirStep) {
  for (int i = 0; i < 4; ++i) place("p" + std::to_string(i), "story", 2 * i, 2 * i, 2);
  keyed("p1");
  Outcome one = run(R"({"op": "punchIn", "range": {"start": 0, "end": 8}})");
  EXPECT_EQ(one.warnings, (std::vector<std::string>{"story already moves, so I left it as it is."}));
  EXPECT_EQ(scale("p2"), 1);
  EXPECT_EQ(scale("p3"), 1.15);
  // The clip left alone isn't reported as changed.
  EXPECT_EQ(one.clipIDs.size(), 3u);

  keyed("p3");
  Outcome two = run(R"({"op": "punchIn", "range": {"start": 0, "end": 8}})");
  // Two skipped clips share one warning in the plural, and the take's name appears once for each
  // clip.
  EXPECT_EQ(two.warnings, (std::vector<std::string>{"story, story already move, so I left them as they are."}));
}

TEST_F(Moves, FillScaleAndFaceFraming) {
  work.project.assets.push_back(take("tall", "Tall", 60, 1080, 1920, 0));
  place("t", "tall", 0, 0, 2);
  run(R"({"op": "punchIn", "range": {"start": 0, "end": 2}})");
  // The step of 1× is relative to filling the frame. A 9:16 picture fitted into 16:9 has to grow
  // by (16/9) / (9/16) = 256/81, which is 3.1605 to four places.
  EXPECT_EQ(scale("t"), 3.1605);
  Clip& t = const_cast<Clip&>(*find("t"));
  t.effects->push_back(ClipEffect("fx-back", "backdrop"));
  // With a backdrop behind it the picture no longer has to fill the frame, so the base drops to 1.
  EXPECT_EQ(work.base(t), 1);

  place("f", "story", 2, 0, 4);
  EditWork::FaceMap faces = std::map<std::string, FaceTrack>{
      {"story",
       FaceTrack{{FaceSample{0, 0.6, 0.4, 0.2}, FaceSample{1, 0.55, 0.35, 0.2}, FaceSample{2, 0.7, 0.45, 0.2}}}}};
  struct Case {
    double scale;
    std::optional<std::string> keepIn;
    EditWork::FaceMap faces;
    EditWork::Offsets want;
  };
  // The numbers fit the middle values, 0.6 across and 0.4 down. At 1.15 the face moves to 0.615
  // and 0.385, and the thirds offsets bring it to 0.6 and 0.38. Centring would need -0.115 and
  // 0.115, but the picture overhangs by only 0.15 / 2 = 0.075 on each side, so the offsets stop
  // there. At scale 1 there is no overhang and so no offset. No keepIn acts like thirds.
  for (const Case& c : std::vector<Case>{{1.15, "thirds", faces, {-0.015, -0.005}},
                                         {1.15, std::nullopt, faces, {-0.015, -0.005}},
                                         {1.15, "center", faces, {-0.075, 0.075}},
                                         {1, "thirds", faces, {0, 0}},
                                         {1.15, "thirds", std::nullopt, {0, 0}}}) {
    SCOPED_TRACE(c.scale);
    EditWork::Offsets got = work.faceFraming(*find("f"), c.scale, c.keepIn, c.faces);
    EXPECT_DOUBLE_EQ(got.first, c.want.first);
    EXPECT_DOUBLE_EQ(got.second, c.want.second);
  }
  ResolvedValues r;
  r.faces = *faces;
  // The clip before it is from another take, so the first step applies here, 1.15. The offsets
  // written to the transform must match the thirds result above.
  run(R"({"op": "punchIn", "range": {"start": 2, "end": 6}, "scales": [1.15, 1]})", r);
  EXPECT_EQ(param("f", "x"), -0.015);
  EXPECT_EQ(param("f", "y"), -0.005);
}

// A camera laid out as "you" hides the story clip below it, so the punch has to land on the camera
// to be seen. The story's cuts still set where the steps fall.
TEST_F(Moves, LayoutsDecideWhichClipShowsTheStory) {
  place("shot", "story", 2, 2, 2);
  Clip& camera = place("cam", "cam", 0, 0, 8, 1);
  FrameLayout you;
  you.kind = FrameLayout::Kind::you;
  camera.layout = ClipLayout{you, ClipLayout::Role::camera, std::nullopt};
  Outcome out = run(R"({"op": "punchIn", "range": {"start": 2, "end": 4}, "scales": [1.15, 1]})");
  EXPECT_EQ(out.clipIDs, (std::vector<std::string>{"shot"}));
  // The hidden clip isn't scaled, although it is the one reported.
  EXPECT_EQ(scale("shot"), 1);
  std::vector<std::pair<double, double>> cams;
  const Clip* framed = nullptr;
  for (const Clip& c : work.clips())
    if (c.assetID == "cam") {
      cams.emplace_back(c.start.seconds(), c.end().seconds());
      if (c.start.seconds() == 2) framed = &c;
    }
  // The camera runs on through the cut, so it is split at both ends of the shot and only the
  // middle piece is framed.
  EXPECT_EQ(cams, (std::vector<std::pair<double, double>>{{0, 2}, {2, 4}, {4, 8}}));
  ASSERT_TRUE(framed);
  EXPECT_EQ(EditWork::scaleOf(*framed), 1.15);
  // The first piece keeps the old ID and its old scale.
  EXPECT_EQ(EditWork::scaleOf(*find("cam")), 1);

  LayoutFilm covered;
  covered.place("shot", "story", 0, 0, 4);
  covered.place("scr", "scr", 0, 0, 4, 1).layout =
      ClipLayout{FrameLayout::standard(), ClipLayout::Role::screen, std::nullopt};
  // Here the screen covers the story, and a screen recording isn't punched in on, so neither clip
  // changes.
  Outcome hidden = covered.run(R"({"op": "punchIn", "range": {"start": 0, "end": 4}, "scales": [1.15, 1]})");
  EXPECT_EQ(hidden.clipIDs, (std::vector<std::string>{"shot"}));
  EXPECT_FALSE(covered.find("shot")->effects);
  EXPECT_FALSE(covered.find("scr")->effects);
}

TEST_F(Moves, EmphasisPunchOnOneLine) {
  place("shot", "story", 0, 0, 4);
  place("next", "other", 4, 0, 4);
  // The line runs over the cut at 4 s, and one punch can't cover two shots.
  const std::string inside =
      "The line from 00:03:00 to 00:05:00 has to sit inside one shot on V1. Punch in on each "
      "shot's part.";
  struct Case {
    std::string op, message;
  };
  // The scale of 1.04 lies just under the lower limit, and 1–1.2 is too short at 0.2 s.
  for (const Case& c : std::vector<Case>{
           {R"({"op": "emphasisPunch"})", "range is the line to punch in on, {start, end} in cut seconds."},
           {R"({"op": "emphasisPunch", "range": {"start": 1, "end": 2}, "scale": 1.04})", "scale is 1.05 to 3."},
           {R"({"op": "emphasisPunch", "range": {"start": 1, "end": 1.2}})",
            "Punch in on a line of at least a quarter of a second."},
           {R"({"op": "emphasisPunch", "range": {"start": 3, "end": 5}})", inside},
       }) {
    SCOPED_TRACE(c.op);
    KorvessanError e = refusal([&] { run(c.op); });
    EXPECT_EQ(e.code(), "bad_argument");
    EXPECT_EQ(e.message(), c.message);
  }
  // A line of 0.24 s, six frames at 25 frames a second, is still accepted. No scale is given, so
  // the default of 1.3 is used.
  Outcome out = run(R"({"op": "emphasisPunch", "range": {"start": 1, "end": 1.24}})");
  EXPECT_EQ(out.summary, "Punched in to 1.3× on 00:01:00–00:01:06");
  std::vector<std::tuple<double, double, double>> pieces;
  for (const Clip& c : work.clips())
    if (c.assetID == "story") pieces.emplace_back(c.start.seconds(), c.end().seconds(), EditWork::scaleOf(c));
  // The shot is cut into three at the line's ends, and the pieces before and after stay at 1.
  EXPECT_EQ(pieces, (std::vector<std::tuple<double, double, double>>{{0, 1, 1}, {1, 1.24, 1.3}, {1.24, 4, 1}}));
  EXPECT_EQ(out.clipIDs.size(), 1u);
  EXPECT_EQ(find(out.clipIDs[0])->start.seconds(), 1);

  // A line starting within half a frame of the shot's start cuts only its tail.
  LayoutFilm head;
  head.place("shot", "story", 0, 0, 4);
  head.run(R"({"op": "emphasisPunch", "range": {"start": 0.01, "end": 2}})");
  EXPECT_EQ(head.find("shot")->end().seconds(), 2);
  EXPECT_EQ(EditWork::scaleOf(*head.find("shot")), 1.3);
  // Only two clips, because no sliver of 0.01 s is split off at the front.
  EXPECT_EQ(head.work.clips().size(), 2u);

  // A shot that moves is named.
  LayoutFilm moving;
  Clip& pushed = moving.place("shot", "story", 0, 0, 4);
  ClipEffect t("fx-t", "transform");
  // A single key on one parameter is enough for the shot to count as moving.
  t.keys = std::map<std::string, std::vector<Keyframe>>{{"x", {Keyframe(0, 0)}}};
  pushed.effects = std::vector<ClipEffect>{t};
  KorvessanError e = refusal([&] { moving.run(R"({"op": "emphasisPunch", "range": {"start": 1, "end": 2}})"); });
  EXPECT_EQ(e.message(), "story already moves (a push or a follow). Take that off first, or punch in on another line.");
}

TEST_F(Moves, SlowPushOnLongStillShots) {
  // Half a microsecond short of 8 s, as rounding may leave it. It must still count as 8 s long,
  // while the 7.99 s shot beside it must not.
  place("long", "story", 0, 0, 8).sourceRange.duration = MediaTime(79999995, 10000000);
  place("short", "other", 8, 0, 7.99);
  // A push has exactly two scales, the second larger than the first, and 3.5 goes beyond the upper
  // limit.
  for (const char* bad : {"[1.05, 1]", "[1, 1, 1.1]", "[1, 3.5]"}) {
    SCOPED_TRACE(bad);
    KorvessanError e = refusal(
        [&] { run(std::string(R"({"op": "slowPush", "range": {"start": 0, "end": 16}, "scales": )") + bad + "}"); });
    EXPECT_EQ(e.message(), "scales is where the push starts and ends, like [1, 1.05].");
  }
  EXPECT_EQ(
      refusal([&] { run(R"({"op": "slowPush", "range": {"start": 0, "end": 16}, "longerThan": 600})"); }).message(),
      "longerThan is the shortest shot to push in on, in seconds.");
  Outcome out = run(R"({"op": "slowPush", "range": {"start": 0, "end": 16}})");
  EXPECT_EQ(out.summary, "Pushed in 1× to 1.05× on 1 long shot");
  EXPECT_EQ(out.clipIDs, (std::vector<std::string>{"long"}));
  const ClipEffect& push = find("long")->effects->front();
  // Key times count from the start of the clip, and the last one sits on the clip's real end, not
  // on a rounded 8.
  EXPECT_EQ(push.keys->at("scale"), (std::vector<Keyframe>{Keyframe(0, 1), Keyframe(7.9999995, 1.05)}));
  EXPECT_EQ(push.keys->at("x").size(), 2u);
  EXPECT_FALSE(find("short")->effects);

  // The pushed shot now moves; the short one still isn't long enough.
  KorvessanError none = refusal([&] { run(R"({"op": "slowPush", "range": {"start": 0, "end": 16}})"); });
  EXPECT_EQ(none.message(), "No shot between 00:00:00 and 00:16:00 is 8 s or longer and holding still at 1×.");
  // With no minimum length the short shot qualifies. The long one is now skipped because it moves,
  // so the count is one again.
  Outcome all = run(R"({"op": "slowPush", "range": {"start": 0, "end": 16}, "longerThan": 0})");
  EXPECT_EQ(all.summary, "Pushed in 1× to 1.05× on 1 long shot");

  LayoutFilm punched;
  Clip& c = punched.place("a", "story", 0, 0, 10);
  ClipEffect t("fx-t", "transform");
  // This shot is long enough and still, but it is already punched in. A push starting at 1× would
  // undo that framing, so it is passed over.
  t.params["scale"] = JSONValue(1.15);
  c.effects = std::vector<ClipEffect>{t};
  EXPECT_EQ(refusal([&] { punched.run(R"({"op": "slowPush", "range": {"start": 0, "end": 10}})"); }).message(),
            "No shot between 00:00:00 and 00:10:00 is 8 s or longer and holding still at 1×.");
}

}  // namespace
