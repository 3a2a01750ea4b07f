// The layout operation over a story take with a camera and a screen recording
// in sync, the re-laying of clips already there, and the director's lock.

#include "LayoutFilm.hpp"

namespace korvessan::layouttest::layoutstest {

namespace {

// With only the kind given, this decodes to the standard layout, medium circle at the bottom
// right.
const char* bubble = R"({"kind": "screenAndYou"})";

// Each test gets a fresh film from the fixture. Tests that need a second scene build their own
// LayoutFilm, so edits to one can't leak into the other.
struct Layouts : ::testing::Test, LayoutFilm {};

TEST_F(Layouts, ScreenAndYouLaysTheScreenOnV2AndTheCameraOnV3) {
  // The numbers are the start in the cut, the start in the take and the duration. Cut time 0 and
  // take time 10 differ on purpose, so that a layout clip starting at the wrong source time shows
  // up below.
  place("s1", "story", 0, 10, 10);
  Outcome out = lay(bubble, 0, 10);
  EXPECT_EQ(out.summary, "Layout: Screen and you · bottom right, 00:00:00–00:10:00");
  ASSERT_EQ(out.changes.size(), 1u);
  // Track names count from one and layers from zero, so V2 is layer 1 and V3 is layer 2.
  EXPECT_EQ(out.changes[0].tracks, (std::vector<std::string>{"V2", "V3"}));
  EXPECT_TRUE(out.warnings.empty());
  // The rest of the test indexes this list and relies on its order, the screen first and the
  // camera second.
  ASSERT_EQ(out.clipIDs.size(), 2u);

  const Clip* screen = find(out.clipIDs[0]);
  const Clip* camera = find(out.clipIDs[1]);
  // Both pointers are dereferenced from here on, so a missing clip has to stop the test.
  ASSERT_TRUE(screen && camera);
  EXPECT_EQ(screen->layer, 1);
  EXPECT_EQ(screen->assetID, "scr");
  // A full screen fills the frame as it is, so the clip gets no effects at all rather than an
  // empty list.
  EXPECT_FALSE(screen->effects);
  EXPECT_EQ(screen->layout->role, ClipLayout::Role::screen);
  EXPECT_EQ(camera->layer, 2);
  // The transform comes first and the card last. The checks further down read them with front()
  // and back().
  EXPECT_EQ(effectNames(*camera), (std::vector<std::string>{"transform", "card"}));
  // In sync with the story: the story plays its take from 10 s.
  EXPECT_EQ(camera->sourceRange.start.seconds(), 10);
  EXPECT_EQ(camera->sourceRange.duration.seconds(), 10);
  EXPECT_TRUE(camera->synced.value_or(false));
  // The flag is left unset, not false, when the edit isn't the director's.
  EXPECT_FALSE(camera->layout->byDirector);
  // A newly made clip starts its own lineage.
  EXPECT_EQ(camera->lineageID, camera->id);
  // The story carries the sound, so both of the camera's channels are muted. Muting doesn't touch
  // the gain: channel 2 is muted and still holds its -2 dB.
  ASSERT_EQ(camera->audioOverrides.size(), 2u);
  EXPECT_TRUE(camera->audioOverrides.at("1").muted);
  EXPECT_TRUE(camera->audioOverrides.at("2").muted);
  EXPECT_EQ(camera->audioOverrides.at("2").gainDB, -2);
  // Without a face track the crop sits around 0.5 across and 0.4 down, unkeyed.
  const ClipEffect& t = camera->effects->front();
  EXPECT_FALSE(t.keys);
  // The crop keeps 1 - 2 × 0.3031 = 0.3938 of the width and 1 - 0.106 - 0.194 = 0.7 of the height.
  // On a 16:9 picture that is a square, as the circle needs.
  EXPECT_EQ(json::dump(t.params.at("crop")), R"({"b":0.194,"l":0.3031,"r":0.3031,"t":0.106})");
  const ClipEffect& card = camera->effects->back();
  EXPECT_EQ(json::dump(encode(card.params)), R"({"edge":0.35,"radius":0.5,"shadow":0.6})");

  // Laying it out again re-lays the same two clips.
  const std::string screenID = screen->id, cameraID = camera->id;
  Outcome again = lay(bubble, 0, 10);
  EXPECT_EQ(again.clipIDs, (std::vector<std::string>{screenID, cameraID}));
  // One clip on each layer shows that the second pass replaced the first instead of stacking on
  // it.
  EXPECT_EQ(onLayer(1).size(), 1u);
  EXPECT_EQ(onLayer(2).size(), 1u);
  EXPECT_EQ(effectNames(*find(cameraID)), (std::vector<std::string>{"transform", "card"}));

  // The director's own edit marks the layout as theirs.
  work.director = true;
  Outcome mine = lay(R"({"kind": "you"})", 0, 10);
  // With the camera alone there is no screen below it, so it moves down to layer 1. It now fills
  // the frame, and the bubble's transform and card go away.
  ASSERT_EQ(mine.clipIDs.size(), 1u);
  EXPECT_EQ(find(mine.clipIDs[0])->layout->byDirector, true);
  EXPECT_EQ(find(mine.clipIDs[0])->layer, 1);
  EXPECT_FALSE(find(mine.clipIDs[0])->effects);
}

TEST_F(Layouts, ArgumentsAndNothingToLayOut) {
  place("s1", "story", 0, 0, 12.5);
  struct Case {
    std::string op;
    bool measured;
    std::string code, message;
  };
  // Each case breaks one argument. The last range ends at 12.6 in a 12.5 s cut, which is more than
  // a frame too far and is refused instead of pulled back.
  for (const Case& c : std::vector<Case>{
           {R"({"op": "layout", "range": {"start": 0, "end": 2}})", true, "bad_argument",
            "layout is the name of one of the style's layouts, or {kind: screenAndYou|you|screen|sideBySide, "
            "corner?, size?, shape?, screen?}."},
           {R"({"op": "layout", "layout": "Showing", "range": {"start": 0, "end": 2}})", true, "bad_argument",
            "Showing is one of the style's layouts, found by Korvessan's tools; send it through korvessan_edit."},
           {R"({"op": "layout", "layout": {"kind": "you"}})", true, "bad_argument",
            "range is the stretch of the cut the layout covers, {start, end} in cut seconds."},
           {R"({"op": "layout", "layout": {"kind": "you"}, "range": {"start": 0, "end": 12.6}})", true, "bad_argument",
            "range must fall inside the cut, 0–12.50 s."},
           {R"({"op": "layout", "layout": {"kind": "you"}, "range": {"start": 0, "end": 2}})", false, "bad_argument",
            "layout finds the camera, the screen and the face with Korvessan's tools; send it through "
            "korvessan_edit."},
       }) {
    SCOPED_TRACE(c.op);
    // The camera, screen and face are looked up before the operation runs. Leaving the optional
    // empty stands for a caller that skipped that step, and the operation must say so rather than
    // guess.
    std::optional<ResolvedValues> r;
    if (c.measured) {
      r.emplace();
      r->layout = measure();
    }
    KorvessanError e = refusal([&] { run(c.op, r); });
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
  }
  // Within a frame of the end the stretch is pulled back to it.
  LayoutFilm short_;
  short_.place("s1", "story", 0, 0, 12.48);
  Outcome out = short_.lay(R"({"kind": "you"})", 0, 12.5);
  // The last pair of digits counts frames: 12.48 s is 12 s and 0.48 × 25 = 12 frames at 25 frames
  // a second.
  EXPECT_EQ(out.summary, "Layout: You, 00:00:00–00:12:12");
  EXPECT_EQ(short_.find(out.clipIDs[0])->end().seconds(), 12.48);

  work.clips().clear();
  // A title on the story track has no take, so there is nothing a camera or screen could be in
  // sync with. The message says there is no story, unlike the next case, where the story exists
  // but can't be matched.
  place("title", "story", 0, 0, 5, 0, ClipKind::title).assetID.reset();
  KorvessanError none = refusal([&] { lay(bubble, 0, 5); });
  EXPECT_EQ(none.code(), "not_in_sync");
  EXPECT_EQ(none.message(), "There’s no story to lay out between 00:00:00 and 00:05:00.");

  work.clips().clear();
  // At double speed the story drifts away from recordings playing at normal speed, so it counts as
  // out of sync even though its take has a camera and a screen.
  place("fast", "story", 0, 0, 10).speed = 2;
  KorvessanError fast = refusal([&] { lay(bubble, 0, 5); });
  EXPECT_EQ(fast.code(), "not_in_sync");
  EXPECT_EQ(fast.message(), "story at 00:00:00 isn’t in sync with a camera and a screen, so it shows what it did.");
}

// When only part of the stretch can be laid out, the operation goes ahead and warns about the
// rest. It refuses only when nothing at all could be laid out, as the table below shows.
TEST_F(Layouts, WarningsForStoryThatCantBeLaidOut) {
  place("fast", "story", 0, 0, 10).speed = 2;  // 0–5 s
  place("s2", "story", 5, 5, 5);
  // This synced picture covers both story clips, the fast one included.
  place("cut", "cam", 0, 0, 10, 1).synced = true;
  Outcome out = lay(bubble, 0, 10);
  EXPECT_EQ(out.warnings, (std::vector<std::string>{
                              "story at 00:00:00 isn’t in sync with a camera and a screen, so it shows what it did."}));
  // The earlier synced picture gives way over the whole stretch, also over the fast clip.
  EXPECT_FALSE(find("cut"));
  // New clips appear only over the second story clip, so nothing on V2 may start before 5 s.
  for (const Clip* c : onLayer(1)) EXPECT_GE(c->start.seconds(), 5);

  // A story clip meeting the stretch for half a frame or less gives nothing.
  LayoutFilm edge;
  edge.place("a", "story", 0, 0, 5.03);
  edge.place("b", "story", 5.03, 5.03, 5);
  // The second clip reaches into the stretch by 5.04 - 5.03 = 0.01 s. Half a frame is 0.02 s at 25
  // frames a second, so it is passed over without a warning, and the two clips made both belong to
  // the first.
  Outcome brief = edge.lay(bubble, 0, 5.04);
  EXPECT_TRUE(brief.warnings.empty());
  EXPECT_EQ(brief.clipIDs.size(), 2u);

  // A clip count of 0 means the operation is refused, and the warning text is then expected as the
  // error's message.
  struct Case {
    const char* layout;
    std::vector<std::string> cameras, screens;
    std::string warning;
    size_t clips;
  };
  // A layout asks only for the recordings it shows: a camera alone is enough for "you". When
  // screenAndYou lacks both, the message names the camera.
  for (const Case& c : std::vector<Case>{
           {R"({"kind": "you"})", {"cam"}, {}, "", 1},
           {R"({"kind": "screen"})",
            {},
            {},
            "There’s no screen recording in sync with story at 00:00:00, so it "
            "shows what it did.",
            0},
           {R"({"kind": "screenAndYou"})",
            {},
            {},
            "There’s no camera in sync with story at 00:00:00, so it shows "
            "what it did.",
            0},
       }) {
    SCOPED_TRACE(c.layout);
    LayoutFilm f;
    f.place("s", "story", 0, 0, 10);
    ResolvedValues r;
    // The measured values are replaced by hand here: matching cameras, matching screens and no
    // face tracks.
    r.layout = LayoutMeasure{c.cameras, c.screens, {}};
    const std::string op =
        std::string(R"({"op": "layout", "layout": )") + c.layout + R"(, "range": {"start": 0, "end": 10}})";
    if (c.clips == 0) {
      KorvessanError e = refusal([&] { f.run(op, r); });
      EXPECT_EQ(e.code(), "not_in_sync");
      EXPECT_EQ(e.message(), c.warning);
    } else {
      Outcome o = f.run(op, r);
      EXPECT_TRUE(o.warnings.empty());
      EXPECT_EQ(o.clipIDs.size(), c.clips);
      EXPECT_EQ(f.find(o.clipIDs[0])->layer, 1);
    }
  }
}

TEST_F(Layouts, ExistingClipsAreReLaidAndGapsFilled) {
  place("s1", "story", 0, 0, 10);
  // An earlier cutaway to the camera angle over the whole story clip.
  Clip& cut = place("cut", "cam", 0, 0, 10, 1);
  cut.synced = true;
  cut.effects = std::vector<ClipEffect>{ClipEffect("fx-mask", "mask")};
  Outcome out = lay(bubble, 0, 10);
  const Clip* relaid = find("cut");
  ASSERT_TRUE(relaid);
  EXPECT_EQ(relaid->layer, 2);
  EXPECT_EQ(relaid->start.seconds(), 0);
  EXPECT_EQ(relaid->sourceRange.start.seconds(), 0);
  // The editor's mask survives and is placed between the layout's own transform and card.
  EXPECT_EQ(effectNames(*relaid), (std::vector<std::string>{"transform", "mask", "card"}));
  // One is the cutaway laid out again, the other the new screen below it.
  EXPECT_EQ(out.clipIDs.size(), 2u);

  // A camera clip laid out over the middle only: re-laid there, new clips around it.
  LayoutFilm middle;
  middle.place("s1", "story", 0, 0, 10);
  Clip& mid = middle.place("mid", "cam", 3, 3, 4, 2);
  mid.synced = true;
  // The clip already carries the camera role, so it is taken over as it stands and only the parts
  // of the stretch it doesn't reach are filled.
  mid.layout = ClipLayout{FrameLayout::standard(), ClipLayout::Role::camera, std::nullopt};
  Outcome filled = middle.lay(bubble, 0, 10);
  std::vector<std::pair<double, double>> cameras;
  for (const Clip* c : middle.onLayer(2)) cameras.emplace_back(c->start.seconds(), c->end().seconds());
  // The clip list isn't relied on to be in time order, so the pairs are sorted before comparing.
  std::sort(cameras.begin(), cameras.end());
  EXPECT_EQ(cameras, (std::vector<std::pair<double, double>>{{0, 3}, {3, 7}, {7, 10}}));
  EXPECT_TRUE(middle.find("mid"));
  // Three camera clips and one screen clip running under them all.
  EXPECT_EQ(filled.clipIDs.size(), 4u);
}

// The layout needs V2 and V3, so picture on those layers and above is lifted by two. The story and
// the audio stay where they are.
TEST_F(Layouts, MakingRoomMovesPictureAboveTheStory) {
  place("s1", "story", 0, 0, 10);
  // The helper wants a take, but a title has none, so it is taken off again.
  place("title", "story", 2, 0, 2, 1, ClipKind::title).assetID.reset();
  place("late", "story", 20, 0, 2, 1, ClipKind::title).assetID.reset();
  place("high", "story", 0, 0, 2, 3, ClipKind::title).assetID.reset();
  place("music", "story", 0, 0, 10, 1, ClipKind::audio);
  lay(bubble, 0, 10);
  // The title goes from 1 to 3 and the high one from 3 to 5, which keeps their stacking order. The
  // late title at 20 s moves too although the stretch ends at 10 s: whole layers shift, not just
  // the clips in the way.
  EXPECT_EQ(find("title")->layer, 3);
  EXPECT_EQ(find("late")->layer, 3);
  EXPECT_EQ(find("high")->layer, 5);
  EXPECT_EQ(find("music")->layer, 1);

  // Nothing in the way on V2 or V3: no layer changes.
  LayoutFilm calm;
  calm.place("s1", "story", 0, 0, 10);
  calm.place("high", "story", 0, 0, 2, 3, ClipKind::title).assetID.reset();
  calm.lay(bubble, 0, 10);
  EXPECT_EQ(calm.find("high")->layer, 3);
}

TEST_F(Layouts, ReLayingKeepsTheEditorsEffects) {
  // The takes are picked by position, so this depends on the order in which the film lists its
  // assets.
  const MediaAsset& cam = work.project.assets[1];
  const MediaAsset& scr = work.project.assets[2];
  // Builds a five second clip on layer 2 with the named effects in the given order. Each effect's
  // ID is "fx-" and its name, which lets the checks tell a kept effect from a new one. The scale
  // goes only to a transform.
  auto clipWith = [&](std::vector<std::string> names, std::optional<ClipLayout> old, double scale = 1) {
    Clip c("c", cam.id, cam.name, ClipKind::video, 2, sec(0), MediaRange(sec(0), sec(5)), 1);
    std::vector<ClipEffect> effects;
    for (const std::string& n : names) {
      ClipEffect e("fx-" + n, n);
      if (n == "transform") e.params["scale"] = JSONValue(scale);
      effects.push_back(e);
    }
    c.effects = effects;
    c.layout = old;
    return c;
  };
  FrameLayout you;
  you.kind = FrameLayout::Kind::you;
  FrameLayout side;
  side.kind = FrameLayout::Kind::sideBySide;
  const ClipLayout inBubble{FrameLayout::standard(), ClipLayout::Role::camera, std::nullopt};
  const ClipLayout fullCamera{you, ClipLayout::Role::camera, std::nullopt};
  const ClipLayout sideScreen{side, ClipLayout::Role::screen, std::nullopt};
  // An empty transformID means that no old transform may be kept: either there is none afterwards,
  // or it is a new one.
  struct Case {
    const char* what;
    Clip clip;
    const MediaAsset* take;
    ClipLayout::Role role;
    FrameLayout layout;
    std::vector<std::string> names;
    std::string transformID;  // the transform kept, when one is
    int64_t layer;
  };
  using R = ClipLayout::Role;
  // What placed the clip in its old layout goes, and the editor's own work stays. A bubble loses
  // transform, shader, card and pin but keeps the mask. A full frame at 1.2 keeps its transform
  // when it stays full frame, since that is a punch-in, and gets a new one for sideBySide. A side
  // screen loses its transform unless a place effect did the placing; then the place goes and the
  // transform stays.
  for (const Case& c : std::vector<Case>{
           {"bubble to you",
            clipWith({"transform", "shader", "card", "mask", "pin"}, inBubble),
            &cam,
            R::camera,
            you,
            {"mask"},
            "",
            1},
           {"full frame at 1.2 to you",
            clipWith({"transform", "mask"}, fullCamera, 1.2),
            &cam,
            R::camera,
            you,
            {"transform", "mask"},
            "fx-transform",
            1},
           {"full frame at 1.2 to side by side",
            clipWith({"mask", "transform"}, fullCamera, 1.2),
            &cam,
            R::camera,
            side,
            {"transform", "mask", "card"},
            "",
            2},
           {"small without a layout to you",
            clipWith({"transform"}, std::nullopt, 0.5),
            &cam,
            R::camera,
            you,
            {},
            "",
            1},
           {"side screen without place",
            clipWith({"transform", "shader"}, sideScreen),
            &scr,
            R::screen,
            you,
            {"shader"},
            "",
            1},
           {"side screen with place",
            clipWith({"transform", "place"}, sideScreen),
            &scr,
            R::screen,
            FrameLayout::standard(),
            {"transform"},
            "fx-transform",
            1},
       }) {
    SCOPED_TRACE(c.what);
    // This calls the re-laying step directly, without a whole layout operation, so each case sees
    // only what happens to one clip.
    Clip out = work.relaid(c.clip, *c.take, c.role, c.layout, measure());
    EXPECT_EQ(effectNames(out), c.names);
    // When no effect is left the field is unset, not an empty list.
    EXPECT_EQ(out.effects.has_value(), !c.names.empty());
    if (!c.transformID.empty()) {
      EXPECT_EQ(out.effects->front().id, c.transformID);
    }
    // A transform was expected but not the old one, so its ID must differ from the one the clip
    // came with.
    if (c.transformID.empty() && !c.names.empty() && c.names.front() == "transform") {
      EXPECT_NE(out.effects->front().id, "fx-transform");
    }
    EXPECT_EQ(out.layer, c.layer);
    EXPECT_EQ(out.layout->layout, c.layout);
    // The clip keeps its identity however much of it is rebuilt.
    EXPECT_EQ(out.id, "c");
  }
}

TEST_F(Layouts, SpansAndTheLayoutAtATime) {
  // Sets the layout by hand on a placed clip, so the spans are read from chosen data and not from
  // the result of an operation.
  auto laid = [&](std::string id, double start, double end, FrameLayout l, ClipLayout::Role role) {
    Clip& c = place(std::move(id), "cam", start, 0, end - start, 1);
    c.layout = ClipLayout{l, role, std::nullopt};
  };
  FrameLayout other = FrameLayout::standard();
  other.corner = FrameLayout::Corner::topLeft;
  laid("screen", 0, 4, FrameLayout::standard(), ClipLayout::Role::screen);
  laid("camera", 0, 4, FrameLayout::standard(), ClipLayout::Role::camera);
  // The gap of half a microsecond is rounding, not a real break. This clip must join the span
  // before it.
  laid("next", 4.0000005, 6, FrameLayout::standard(), ClipLayout::Role::screen);
  laid("moved", 6, 8, other, ClipLayout::Role::screen);
  std::vector<LayoutSpan> spans = work.sequence().layoutSpans();
  // Screen and camera over the same stretch count once, and the touching clip with an equal layout
  // extends the span to 6. The different corner starts the second span.
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].start, 0);
  EXPECT_NEAR(spans[0].end, 6, 1e-9);
  EXPECT_EQ(spans[1].layout, other);
  EXPECT_EQ(work.sequence().layout(0), FrameLayout::standard());
  // A span includes its start and excludes its end: 6 already belongs to the second layout, and 8
  // is past everything.
  EXPECT_EQ(work.sequence().layout(6), other);
  EXPECT_FALSE(work.sequence().layout(8));
}

TEST_F(Layouts, TheDirectorsLayoutIsLocked) {
  place("s1", "story", 0, 0, 10);
  work.director = true;
  // Laid out while the director flag is on, which marks the clips. The flag goes off again so that
  // the checks below run as someone else.
  Outcome laid = lay(bubble, 2, 6);
  work.director = false;
  const std::string screen = laid.clipIDs[0], camera = laid.clipIDs[1];
  // The card is the camera's last effect and the transform its first, in the order the layout
  // writes them.
  const std::string card = find(camera)->effects->back().id;
  const std::string cameraTransform = find(camera)->effects->front().id;
  struct Case {
    std::string op;
    bool refused;
  };
  // Refused is whatever would change where a laid out clip sits: moving it, reframing the camera,
  // touching its card or transform, or adding a card to the screen. Zoom, blur, freeze and
  // reframing the full screen leave the place alone. For a new layout only the overlap with 2–6
  // counts: 6–9 and 0–2 merely touch it, 5–9 cuts into it.
  for (const Case& c : std::vector<Case>{
           {R"({"op": "move", "clipID": ")" + camera + R"(", "to": 3})", true},
           {R"({"op": "freeze", "clipID": ")" + camera + R"(", "at": 3})", false},
           {R"({"op": "reframe", "clipID": ")" + camera + R"(", "scale": 1.2})", true},
           {R"({"op": "reframe", "clipID": ")" + screen + R"(", "scale": 1.2})", false},
           {R"({"op": "addEffect", "clipID": ")" + screen + R"(", "effect": "card"})", true},
           {R"({"op": "addEffect", "clipID": ")" + screen + R"(", "effect": "blur"})", false},
           {R"({"op": "setEffect", "effectID": ")" + card + R"("})", true},
           {R"({"op": "removeEffect", "effectID": ")" + cameraTransform + R"("})", true},
           {R"({"op": "zoomTo", "clipID": ")" + screen + R"(", "range": {"start": 2, "end": 4}})", false},
           {R"({"op": "layout", "range": {"start": 6, "end": 9}})", false},
           {R"({"op": "layout", "range": {"start": 0, "end": 2}})", false},
           {R"({"op": "layout", "range": {"start": 5, "end": 9}})", true},
           {R"({"op": "split", "clipID": "s1", "at": 3})", false},
       }) {
    SCOPED_TRACE(c.op);
    EditOperation op = EditOperation::read(json::parse(c.op));
    if (c.refused) {
      // Only the check runs and the operation is never applied, so all the cases see the same film
      // and their order doesn't matter.
      KorvessanError e = refusal([&] { work.checkLayoutLock(op); });
      EXPECT_EQ(e.code(), "layout_is_yours");
      EXPECT_EQ(e.message(),
                "The director set this layout, so where its clips sit is theirs. Zoom, blur or freeze them if the "
                "style asks; change the layout only for a note that asks for it, and name the note.");
    } else {
      EXPECT_NO_THROW(work.checkLayoutLock(op));
    }
    // Either flag lifts the lock on its own. Both are set back to false, or the next case would
    // pass without being tested.
    work.forNote = true;
    EXPECT_NO_THROW(work.checkLayoutLock(op));
    work.forNote = false;
    work.director = true;
    EXPECT_NO_THROW(work.checkLayoutLock(op));
    work.director = false;
  }
}

}  // namespace

}  // namespace korvessan::layouttest::layoutstest
