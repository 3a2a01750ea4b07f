// The zoom planner's arithmetic and the two screen-zoom operations.

#include "LayoutFilm.hpp"

namespace korvessan::layouttest::zoomstest {
namespace Z = korvessan::ZoomPlanner;

namespace {

// The key times and scales expected below rest on this style: in over 0.6 s, out over 0.5 s, and
// at most 2 times. Changing the standard zoom means working them out again.
const StyleMoves::Zoom standard = *StyleMoves::standard().screenZoom;

// The default amount is a small change, well under the 0.2 that counts as a new page. The box is a
// tenth of the picture each way, centred on the point given.
ActivitySample active(double t, double cx = 0.5, double cy = 0.5, double amount = 0.05) {
  return ActivitySample{t, amount, cx, cy, cx - 0.05, cy - 0.05, 0.1, 0.1};
}

std::vector<std::pair<double, double>> spans(const std::vector<Z::Moment>& ms) {
  std::vector<std::pair<double, double>> out;
  for (const Z::Moment& m : ms) out.emplace_back(m.start, m.end);
  return out;
}

using Spans = std::vector<std::pair<double, double>>;

TEST(ZoomPlanner, MomentsOfActivity) {
  struct Case {
    const char* what;
    std::vector<ActivitySample> samples;
    Spans want;
  };
  // A moment needs three samples near each other in time and place. It ends at its last sample or
  // 1.5 s after its start, whichever is later: samples at 2.0, 2.25 and 2.5 give 2.0 to 3.5, but
  // samples at 1, 2.5 and 4 give 1 to 4. In the 0.19 case the first moment would run to 2.5 and is
  // trimmed to 1.75, where the next begins.
  for (const Case& c : std::vector<Case>{
           {"none", {}, {}},
           {"two active", {active(1), active(1.25)}, {}},
           {"three held", {active(2.0), active(2.25), active(2.5)}, {{2.0, 3.5}}},
           {"out of order", {active(2.5), active(2.0), active(2.25)}, {{2.0, 3.5}}},
           {"just before from", {active(0.9999995), active(1.25), active(1.5)}, {{0.9999995, 2.4999995}}},
           {"0.19 away",
            {active(1), active(1.25), active(1.5), active(1.75, 0.69), active(2, 0.69), active(2.25, 0.69)},
            {{1, 1.75}, {1.75, 3.25}}},
           {"0.17 away", {active(1), active(1.25), active(1.5), active(1.75, 0.67)}, {{1, 2.5}}},
           {"1.5 s gap", {active(1), active(2.5), active(4)}, {{1, 4}}},
           {"1.51 s gap", {active(1), active(1.25), active(1.5), active(3.01)}, {{1, 2.5}}},
           {"0.2 is a page", {active(1), active(1.25, 0.5, 0.5, 0.2), active(1.5)}, {}},
           {"0.19 is activity", {active(1), active(1.25, 0.5, 0.5, 0.19), active(1.5)}, {{1, 2.5}}},
       }) {
    SCOPED_TRACE(c.what);
    // Samples are taken between 1 and 10, and a sample less than a microsecond before 1 still
    // counts. The last argument is the least length of a moment.
    EXPECT_EQ(spans(Z::moments(c.samples, 1, 10, 1.5)), c.want);
  }
  // A new page cuts back the moment before it, even after a run too short to count.
  std::vector<Z::Moment> paged =
      Z::moments({active(1), active(1.25), active(1.5), active(2.2, 0.9), active(2.4, 0.5, 0.5, 0.5)}, 0, 10, 1.5);
  // The first three samples make a moment from 1 to 2.5. The sample at 2.2 lies elsewhere and is
  // too short a run to count, and the page change at 2.4 then cuts the moment's end back from 2.5.
  ASSERT_EQ(paged.size(), 1u);
  EXPECT_EQ(paged[0].end, 2.4);
  EXPECT_TRUE(paged[0].newPage);
  // The last moment never passes `to`; overlapping moments are trimmed to touch.
  EXPECT_EQ(spans(Z::moments({active(1), active(1.25), active(1.5)}, 0, 2, 1.5)), (Spans{{1, 2}}));
}

TEST(ZoomPlanner, ScaleAndOffset) {
  Z::Moment m;
  m.w = 0.2;
  m.h = 0.1;
  // 2.75 is 0.55 divided by the width 0.2. The height 0.1 would allow 5.5, and the smaller of the
  // two is taken so that the whole box stays in view.
  EXPECT_EQ(Z::scale(m, StyleMoves::Zoom{1.2, 4, 0.6, 0.5, 1.5}), 2.75);
  // The same box, held to the standard style's greatest scale.
  EXPECT_EQ(Z::scale(m, standard), 2);
  m.w = 0.04;
  m.h = 0.03;
  // 11 is 0.55 divided by 0.05, although both sides are smaller than that: a tiny box is treated
  // as 0.05 so that it can't ask for an extreme zoom.
  EXPECT_EQ(Z::scale(m, StyleMoves::Zoom{1, 20, 0.6, 0.5, 1.5}), 11);
  // When the least scale is above the greatest, the greatest wins.
  EXPECT_EQ(Z::scale(m, StyleMoves::Zoom{3, 2, 0.6, 0.5, 1.5}), 2);

  // The offset brings the point to the middle: 0.25 right of centre at scale 2 is a move of -0.5.
  // That is also the limit, half of what the enlarged picture has beyond the frame, (2 - 1) / 2.
  EXPECT_EQ(Z::offset(0.75, 0.5, 2, {1, 1}, {}), (std::pair<double, double>{-0.5, 0}));
  // A picture 0.75 wide at 1.25 covers 0.9375 of the frame, so there is nothing to spare and it
  // stays centred.
  EXPECT_EQ(Z::offset(0.95, 0.5, 1.25, {0.75, 1}, {}).first, 0);
  // The left edge would need a move of 1 to reach the middle and is held to 0.5, so no empty
  // border shows.
  EXPECT_EQ(Z::offset(0.0, 0.5, 2, {1, 1}, {}).first, 0.5);
}

TEST(ZoomPlanner, Keys) {
  // A fixed answer in place of the real offset, so that the x and y keys can be told from the rest
  // values.
  auto place = [](const Z::Moment&, double) { return std::pair<double, double>{0.1, 0.2}; };
  auto pair = [](double start, double end, double scale, bool page = false) {
    Z::Moment m;
    m.start = start;
    m.end = end;
    m.newPage = page;
    return Z::Pair{m, scale};
  };
  auto times = [](const Z::Keys& keys) {
    std::vector<double> out;
    if (keys.count("scale"))
      for (const Keyframe& k : keys.at("scale")) out.push_back(k.t);
    return out;
  };
  const Z::Rest rest{1, 0, 0};
  Z::Keys one = Z::keys({pair(2, 4, 1.6)}, 0, 10, standard, rest, place);
  // The zoom is already full when the moment starts: it leaves rest at 2 - 0.6, holds from 2 to 4
  // and is back at 4 + 0.5. Index 0 is therefore a rest key and index 1 the first zoomed one.
  EXPECT_EQ(times(one), (std::vector<double>{1.4, 2, 4, 4.5}));
  EXPECT_EQ(one.at("scale")[1].v, 1.6);
  EXPECT_EQ(one.at("x")[1].v, 0.1);
  EXPECT_EQ(one.at("y")[0].v, 0);
  EXPECT_EQ(one.at("y")[0].ease, "smooth");

  // The move in would begin at -0.3 and is held to the start of the stretch.
  EXPECT_EQ(times(Z::keys({pair(0.3, 2, 1.6)}, 0, 10, standard, rest, place)).front(), 0);
  Z::Keys atFrom = Z::keys({pair(0, 2, 1.6)}, 0, 10, standard, rest, place);
  // A moment right at the start has no room for a move in, so the first key is already zoomed.
  EXPECT_EQ(times(atFrom), (std::vector<double>{0, 2, 2.5}));
  EXPECT_EQ(atFrom.at("scale")[0].v, 1.6);

  // With 1.9 s between them, the zoom stays in and moves from one place to the other over the last
  // 0.5 s, from 3.4 to 3.9. With 2 s, as in the next check, it goes out and comes in again; the
  // 3.4 there is 4 - 0.6, the start of a new move in.
  EXPECT_EQ(times(Z::keys({pair(1, 2, 1.6), pair(3.9, 5, 1.8)}, 0, 10, standard, rest, place)),
            (std::vector<double>{0.4, 1, 3.4, 3.9, 5, 5.5}));
  EXPECT_EQ(times(Z::keys({pair(1, 2, 1.6), pair(4, 5, 1.8)}, 0, 10, standard, rest, place)),
            (std::vector<double>{0.4, 1, 2, 2.5, 3.4, 4, 5, 5.5}));
  EXPECT_EQ(times(Z::keys({pair(1, 2, 1.6, true), pair(2.1, 3, 1.8)}, 0, 10, standard, rest, place)),
            (std::vector<double>{0.4, 1, 2, 1.5, 2.1, 3, 3.5}));
  // A stretch of no length gives an empty map, without even a scale entry, which is why the times
  // helper looks before it reads.
  EXPECT_TRUE(Z::keys({pair(5, 5, 1.6)}, 5, 5, standard, rest, place).empty());
}

struct Zooms : ::testing::Test, LayoutFilm {
  // The recording starts at 0 in both cut and source, so cut seconds, clip seconds and sample
  // times are the same numbers in these tests.
  Zooms() { place("rec", "scr", 0, 0, 10); }

  // Activity is kept by asset, not by clip, so clips of one recording share the same samples.
  ResolvedValues activity(std::vector<ActivitySample> samples, const std::string& asset = "scr") {
    ResolvedValues r;
    r.activity = std::map<std::string, std::vector<ActivitySample>>{{asset, std::move(samples)}};
    return r;
  }
  // Three samples are just enough for one moment. They lie between 2 and 2.5, so a range such as 5
  // to 8 finds no activity.
  ResolvedValues busy() { return activity({active(2, 0.3, 0.3), active(2.25, 0.3, 0.3), active(2.5, 0.3, 0.3)}); }
  // Reads the first effect, where a newly made transform is put. A clip that had effects before
  // may have its transform elsewhere.
  const ClipEffect& transformOf(const std::string& id) { return find(id)->effects->front(); }
};

TEST_F(Zooms, ZoomToArguments) {
  struct Case {
    std::string op;
    std::string message;                            // empty: it zooms
    std::optional<JSONValue> focus = std::nullopt;  // put in past the protocol's own check
  };
  // The range from 1 to 2.3 is 1.3 s and too short, since 0.6 s in and 0.5 s out must leave 0.3 s
  // to hold. Both ends of the scale range are allowed. A focus without y, or with text for x,
  // counts as no focus, and the zoom falls back on the activity instead of refusing. From 12 to 15
  // only the other asset plays, which has no activity and so isn't taken for a screen recording.
  for (const Case& c : std::vector<Case>{
           {R"({"op": "zoomTo"})",
            "range is when the zoom shows, {start, end} in cut seconds: in at the start, out by "
            "the end."},
           {R"({"op": "zoomTo", "range": {"start": 1, "end": 2.3}})",
            "A zoom needs at least 1.4 s: in over 0.6 s, a moment held, out over 0.5 s."},
           {R"({"op": "zoomTo", "range": {"start": 1, "end": 2.5}})", ""},
           {R"({"op": "zoomTo", "range": {"start": 1, "end": 4}, "scale": 1.04})", "scale is 1.05 to 4."},
           {R"({"op": "zoomTo", "range": {"start": 1, "end": 4}, "scale": 4.01})", "scale is 1.05 to 4."},
           {R"({"op": "zoomTo", "range": {"start": 1, "end": 4}, "scale": 1.05})", ""},
           {R"({"op": "zoomTo", "range": {"start": 1, "end": 4}, "scale": 4})", ""},
           {R"({"op": "zoomTo", "range": {"start": 1, "end": 4}, "focus": {"x": 0.5, "y": 1.2}})",
            "focus x and y are fractions of the picture, 0–1 from its top left."},
           {R"({"op": "zoomTo", "range": {"start": 1, "end": 4}})", "", json::parse(R"({"x": 0.5})")},
           {R"({"op": "zoomTo", "range": {"start": 1, "end": 4}})", "", json::parse(R"({"x": "0.5", "y": 0.5})")},
           {R"({"op": "zoomTo", "range": {"start": 1, "end": 4}, "focus": "action"})", ""},
           {R"({"op": "zoomTo", "range": {"start": 5, "end": 8}})",
            "Nothing changes on screen between 00:05:00 and 00:08:00. Give focus {x, y} or {text}."},
           {R"({"op": "zoomTo", "range": {"start": 12, "end": 15}})",
            "There's no screen recording showing between 00:12:00 and 00:15:00. Name its clipID."},
       }) {
    SCOPED_TRACE(c.op);
    // A new film for each case, so keys from one zoom can't affect the next.
    LayoutFilm f;
    f.place("rec", "scr", 0, 0, 10);
    f.place("more", "other", 10, 0, 10);
    auto go = [&] {
      EditOperation op = EditOperation::read(json::parse(c.op));
      op.resolved = busy();
      if (c.focus) op.focus = *c.focus;
      return f.work.perform(op);
    };
    if (c.message.empty()) {
      EXPECT_EQ(go().clipIDs, (std::vector<std::string>{"rec"}));
    } else {
      KorvessanError e = refusal(go);
      EXPECT_EQ(e.code(), "bad_argument");
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

TEST_F(Zooms, ZoomToAPointTextOrTheAction) {
  Outcome point = run(R"({"op": "zoomTo", "range": {"start": 1, "end": 4}, "focus": {"x": 0.5, "y": 0.5}})", busy());
  EXPECT_EQ(point.summary, "Zoomed 2× on screen 00:01:00–00:04:00");
  ASSERT_EQ(point.changes.size(), 1u);
  EXPECT_EQ(point.changes[0].before, (SecondsSpan{1, 4}));
  EXPECT_EQ(point.changes[0].tracks, (std::vector<std::string>{"V1"}));
  const ClipEffect& t = transformOf("rec");
  std::vector<double> times, scales;
  for (const Keyframe& k : t.keys->at("scale")) {
    times.push_back(k.t);
    scales.push_back(k.v);
  }
  // Unlike the planner's own moments, the range given to zoomTo includes the moves: in from 1 to
  // 1.6, held to 3.5, out by 4.
  EXPECT_EQ(times, (std::vector<double>{1, 1.6, 3.5, 4}));
  EXPECT_EQ(scales, (std::vector<double>{1, 2, 2, 1}));

  // A box found on screen wins over the point; three numbers are no box.
  ResolvedValues boxed = busy();
  // Nothing happens on screen from 5 to 8, so the box alone gives this zoom its place. The same
  // call with an incomplete box has nothing left to go by and is refused.
  boxed.box = std::vector<double>{0.7, 0.1, 0.1, 0.05};
  Outcome text = run(R"({"op": "zoomTo", "range": {"start": 5, "end": 8}})", boxed);
  EXPECT_EQ(text.summary, "Zoomed 2× on screen 00:05:00–00:08:00");
  EXPECT_LT(transformOf("rec").keys->at("x").back().t, 10);
  boxed.box = std::vector<double>{0.7, 0.1, 0.1};
  EXPECT_EQ(refusal([&] { run(R"({"op": "zoomTo", "range": {"start": 5, "end": 8}})", boxed); }).message(),
            "Nothing changes on screen between 00:05:00 and 00:08:00. Give focus {x, y} or {text}.");

  // Earlier zoom keys outside from…to stay.
  EXPECT_EQ(transformOf("rec").keys->at("scale").size(), 8u);
  Outcome action = run(R"({"op": "zoomTo", "range": {"start": 1, "end": 4}})", busy());
  EXPECT_EQ(action.summary, "Zoomed 2× on screen 00:01:00–00:04:00");
  // The stretches 1 to 4 and 5 to 8 have four keys each. Zooming 1 to 4 again replaces its own
  // four, so the count stays at eight.
  EXPECT_EQ(transformOf("rec").keys->at("scale").size(), 8u);
}

TEST_F(Zooms, TheRestFramingMultipliesAndStaysOutside) {
  Clip& rec = const_cast<Clip&>(*find("rec"));
  ClipEffect t("fx-rest", "transform");
  t.params = {{"scale", JSONValue(1.2)}, {"x", JSONValue(0.1)}, {"y", JSONValue(-0.05)}};
  rec.effects = std::vector<ClipEffect>{ClipEffect("fx-mask", "mask"), t};
  Outcome out = run(R"({"op": "zoomTo", "range": {"start": 1, "end": 4}, "focus": {"x": 0.5, "y": 0.5}})", busy());
  EXPECT_EQ(out.summary, "Zoomed 2× on screen 00:01:00–00:04:00");
  EXPECT_EQ(effectNames(*find("rec")), (std::vector<std::string>{"mask", "transform"}));
  const ClipEffect& keyed = find("rec")->effects->back();
  // The clip's own transform is keyed in place, under its id and after the mask, so the order of
  // effects doesn't change.
  EXPECT_EQ(keyed.id, "fx-rest");
  EXPECT_EQ(keyed.keys->at("scale")[0].v, 1.2);
  // The clip rests at 1.2, and a zoom of 2 on top of that is 2.4. The keys at both ends carry the
  // rest values, so the picture returns to its own framing and not to 1, 0, 0.
  EXPECT_EQ(keyed.keys->at("scale")[1].v, 2.4);
  EXPECT_EQ(keyed.keys->at("x")[0].v, 0.1);
  EXPECT_EQ(keyed.keys->at("y").back().v, -0.05);
  // The plain parameter stays beside the keys.
  EXPECT_EQ(keyed.params.at("scale").get<double>(), 1.2);

  // A new transform goes first.
  LayoutFilm plain;
  plain.place("rec", "scr", 0, 0, 10).effects = std::vector<ClipEffect>{ClipEffect("fx-mask", "mask")};
  plain.run(R"({"op": "zoomTo", "range": {"start": 1, "end": 4}, "focus": {"x": 0.5, "y": 0.5}})", busy());
  EXPECT_EQ(effectNames(*plain.find("rec")), (std::vector<std::string>{"transform", "mask"}));
}

TEST_F(Zooms, CropsThatLeaveNothingVisibleAreRefused) {
  // Left and right add up to 1 in the first crop, top and bottom to 1.2 in the second, so no
  // picture is left to zoom into.
  for (const char* crop : {R"({"l": 0.6, "r": 0.4})", R"({"t": 0.5, "b": 0.7})"}) {
    SCOPED_TRACE(crop);
    LayoutFilm f;
    Clip& rec = f.place("rec", "scr", 0, 0, 10);
    ClipEffect t("fx-crop", "transform");
    t.params["crop"] = json::parse(crop);
    rec.effects = std::vector<ClipEffect>{t};
    ResolvedValues r;
    r.activity = std::map<std::string, std::vector<ActivitySample>>{
        {"scr", {active(2, 0.3, 0.3), active(2.25, 0.3, 0.3), active(2.5, 0.3, 0.3)}}};
    EXPECT_EQ(refusal([&] {
                f.run(R"({"op": "zoomTo", "range": {"start": 1, "end": 4}, "focus": {"x": 0.5, "y": 0.5}})", r);
              }).message(),
              "Can't zoom scr there.");
    // autoZoom meets the same crop but reports that it found no place to zoom to, where zoomTo
    // names the recording.
    EXPECT_EQ(refusal([&] { f.run(R"({"op": "autoZoom", "range": {"start": 0, "end": 10}})", r); }).message(),
              "Nothing on screen between 00:00:00 and 00:10:00 stays in one place long enough to zoom to. Zoom to a "
              "place with zoomTo and focus {x, y} or {text}.");
    // A refused zoom leaves the transform without keys.
    EXPECT_FALSE(f.find("rec")->effects->front().keys);
  }
}

TEST_F(Zooms, WhichClipsShowTheScreen) {
  // The recording as a layout's screen and as a take on V1: only the layout's clip.
  Clip& laid = place("laid", "scr", 0, 0, 10, 1);
  // Layer 1 of the video is track V2, which the outcome names below.
  laid.layout = ClipLayout{FrameLayout::standard(), ClipLayout::Role::screen, std::nullopt};
  Outcome out = run(R"({"op": "zoomTo", "range": {"start": 1, "end": 4}})", busy());
  EXPECT_EQ(out.clipIDs, (std::vector<std::string>{"laid"}));
  EXPECT_EQ(out.changes[0].tracks, (std::vector<std::string>{"V2"}));
  EXPECT_FALSE(find("rec")->effects);

  // Without a screen clip of a layout, a V1 take covered by a layout clip isn't zoomed.
  LayoutFilm covered;
  covered.place("rec", "scr", 0, 0, 10);
  covered.place("cam", "cam", 0, 0, 10, 1).layout =
      ClipLayout{FrameLayout::standard(), ClipLayout::Role::camera, std::nullopt};
  EXPECT_EQ(refusal([&] { covered.run(R"({"op": "zoomTo", "range": {"start": 1, "end": 4}})", busy()); }).message(),
            "There's no screen recording showing between 00:01:00 and 00:04:00. Name its clipID.");

  // Named clips outside the stretch, and freezes.
  LayoutFilm named;
  named.place("rec", "scr", 0, 0, 10);
  named.place("late", "scr", 20, 0, 10);
  Clip& still = named.place("still", "scr", 30, 0, 0.04);
  still.hold = sec(5);
  // The named clip plays from 20 to 30, outside the range. With a focus the operation gets as far
  // as the clip and can't zoom it; without one it stops earlier, as that clip has no activity in
  // the range.
  EXPECT_EQ(
      refusal([&] {
        named.run(
            R"({"op": "zoomTo", "clipID": "late", "range": {"start": 1, "end": 4}, "focus": {"x": 0.5, "y": 0.5}})");
      }).message(),
      "Can't zoom scr there.");
  EXPECT_EQ(refusal([&] {
              named.run(R"({"op": "zoomTo", "clipID": "late", "range": {"start": 1, "end": 4}})", busy());
            }).message(),
            "Nothing changes on screen between 00:01:00 and 00:04:00. Give focus {x, y} or {text}.");
  EXPECT_EQ(
      refusal([&] {
        named.run(
            R"({"op": "zoomTo", "clipID": "still", "range": {"start": 31, "end": 34}, "focus": {"x": 0.5, "y": 0.5}})");
      }).message(),
      "Can't zoom scr there.");
}

TEST_F(Zooms, AutoZoom) {
  EXPECT_EQ(refusal([&] { run(R"({"op": "autoZoom"})"); }).message(),
            "range is the stretch to zoom through, {start, end} in cut seconds.");
  // No activity was looked up at all, which is told apart from the next case, where it was looked
  // up but not for an asset in the cut.
  EXPECT_EQ(refusal([&] { run(R"({"op": "autoZoom", "range": {"start": 0, "end": 10}})"); }).message(),
            "autoZoom looks at the screen with Korvessan's tools; send it through korvessan_edit.");
  EXPECT_EQ(refusal([&] {
              run(R"({"op": "autoZoom", "range": {"start": 0, "end": 10}})", activity({}, "nothing"));
            }).message(),
            "There's no screen recording showing between 00:00:00 and 00:10:00. Name its clipID.");
  // The two page changes don't count as activity, and the two samples left are one short of a
  // moment.
  ResolvedValues pages = activity({active(1, 0.5, 0.5, 0.5), active(2, 0.5, 0.5, 0.5), active(3), active(3.25)});
  EXPECT_EQ(refusal([&] { run(R"({"op": "autoZoom", "range": {"start": 0, "end": 10}})", pages); }).message(),
            "Nothing on screen between 00:00:00 and 00:10:00 stays in one place long enough to zoom to. Zoom to a "
            "place with zoomTo and focus {x, y} or {text}.");

  Outcome six = run(R"({"op": "autoZoom", "range": {"start": 0, "end": 10}, "scale": 6})", busy());
  EXPECT_EQ(six.summary, "Zoomed to 1 moment on screen 00:00:00–00:10:00");
  // A scale given to autoZoom is used as it is, above both the style's 2 and the 4 that zoomTo
  // allows.
  EXPECT_EQ(transformOf("rec").keys->at("scale")[1].v, 6);

  // Two clips of which only the second shows activity: the second alone, over its part.
  LayoutFilm two;
  two.place("a", "scr", 0, 0, 5);
  two.place("b", "scr", 5, 5, 5);
  ResolvedValues r;
  r.activity = std::map<std::string, std::vector<ActivitySample>>{
      {"scr",
       {active(6), active(6.25), active(6.5), active(8, 0.8, 0.8), active(8.25, 0.8, 0.8), active(8.5, 0.8, 0.8)}}};
  Outcome out = two.run(R"({"op": "autoZoom", "range": {"start": 2, "end": 10}})", r);
  // The samples around 6 and around 8 are 0.3 apart on screen each way, too far to be one moment.
  EXPECT_EQ(out.summary, "Zoomed to 2 moments on screen 00:02:00–00:10:00");
  EXPECT_EQ(out.clipIDs, (std::vector<std::string>{"b"}));
  // The range asked for starts at 2, but the change covers only clip b's part of it, from 5.
  EXPECT_EQ(out.changes[0].before, (SecondsSpan{5, 10}));
  EXPECT_FALSE(two.find("a")->effects);
}

}  // namespace

}  // namespace korvessan::layouttest::zoomstest
