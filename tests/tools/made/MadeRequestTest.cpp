// Reading a make on a real film: each refusal in the order the arguments are
// read, what a request holds once read, the frame reader and the aspect.

#include "MadeFilm.hpp"

namespace korvessan::testing {
namespace {

// Reads arguments into requests against five assets: a long take, a short one, a take as big as
// the cut, a sound and a still. `read` uses makeRequest rather than make, so a test sees the
// request itself, or the refusal that came while reading it, without needing a key.
class MadeRequestTest : public MadeFilm {
protected:
  void SetUp() override {
    MadeFilm::SetUp();
    // Length and size are stated here rather than measured: the picture made for this take below
    // is 160 × 90, whatever the asset says.
    take12 = addAsset("Harbour 12.mov", 12, std::make_pair(1280, 720));
    short12 = addAsset("Jump.mov", 1.2, std::make_pair(1280, 720));
    tall = addAsset("Tall.mov", 12, std::make_pair(1920, 1080));
    sound = addAsset("Room tone.wav", 12, std::nullopt);
    still = addAsset("Poster.png", 5, std::make_pair(160, 90), true);
    // Pictures behind the takes and the still, for the frames a request reads.
    for (auto [name, seconds] : {std::pair{"Harbour 12.mov", "12"}, std::pair{"Jump.mov", "1.2"}})
      ASSERT_TRUE(
          runFFmpeg({"-f", "lavfi", "-i", std::string("testsrc2=size=160x90:rate=24:duration=") + seconds, "-c:v",
                     "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", (folder / name).string()}));
    // No picture is made here for `tall` or `sound`; the cases that name them are refused.
    ASSERT_TRUE(
        runFFmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90", "-frames:v", "1", (folder / "Poster.png").string()}));
  }

  MadeRequest read(const JSONValue& arguments) { return MadeTools(*runtime).makeRequest(ask(arguments)); }

  std::string take12, short12, tall, sound, still;
};

TEST_F(MadeRequestTest, EachWrongArgumentIsRefusedInTurn) {
  OR::OverridesScope scope(overrides());
  struct Case {
    JSONValue arguments;
    std::string code;
    std::string message;
  };
  // Two seconds inside the take, so that the factor is the one thing wrong where this range is
  // used.
  const JSONValue range{{"assetID", "asset-Harbour 12.mov"}, {"start", 1}, {"end", 3}};
  // Whatever is read before the fault has to be right, so the shot with a sound as its last frame
  // has a good first. Limits are missed narrowly: 4001 characters, 60.5 seconds, or a range from 1
  // to 11.01, which is 10.01 seconds. An empty and a null turnover both read as an id of no
  // characters, which leaves two spaces in the message. references[1] counts from 0 and is the
  // second one.
  const std::vector<Case> cases = {
      {{{"kind", "sculpture"}, {"ask", "x"}},
       "invalid_arguments",
       "kind is one of music, soundEffect, voice, still, shot, extension, bridge, changedShot, slowMotion, upscale."},
      {{{"kind", "shot"}, {"ask", "   "}, {"seconds", 4}}, "invalid_arguments", "Say what to make in ask."},
      {{{"kind", "changedShot"}}, "invalid_arguments", "Say what to change in ask."},
      {{{"kind", "music"}, {"ask", std::string(4001, 'a')}},
       "invalid_arguments",
       "Say what to make in under 4,000 characters."},
      {{{"kind", "music"}, {"ask", "x"}, {"service", "elsewhere"}},
       "unknown_service",
       "OpenRouter and this computer are the only services."},
      {{{"kind", "shot"}, {"ask", "x"}, {"ways", 3}, {"seconds", 4}}, "invalid_arguments", "ways is 1 to 2."},
      {{{"kind", "still"}, {"ask", "x"}, {"ways", 5}}, "invalid_arguments", "ways is 1 to 4."},
      {{{"kind", "upscale"}, {"ways", 2}}, "invalid_arguments", "Sharpened is made one way."},
      {{{"kind", "shot"}, {"ask", "x"}, {"seconds", 60.5}},
       "invalid_arguments",
       "seconds is the shot's length, up to 60."},
      {{{"kind", "bridge"}, {"ask", "x"}}, "invalid_arguments", "seconds is the shot's length, up to 60."},
      {{{"kind", "music"}, {"ask", "x"}, {"seconds", 600.5}}, "invalid_arguments", "seconds is the length, up to 600."},
      {{{"kind", "music"}, {"ask", "x"}, {"seconds", 30}, {"note", "7"}}, "feedback_not_found", "Note 7 not found."},
      {{{"kind", "music"}, {"ask", "x"}, {"seconds", 30}, {"turnover", "turnover-x"}},
       "turnover_not_found",
       "Turnover turnover-x not found."},
      {{{"kind", "music"}, {"ask", "x"}, {"seconds", 30}, {"turnover", ""}},
       "turnover_not_found",
       "Turnover  not found."},
      {{{"kind", "music"}, {"ask", "x"}, {"seconds", 30}, {"turnover", nullptr}},
       "turnover_not_found",
       "Turnover  not found."},
      {{{"kind", "shot"}, {"ask", "x"}, {"seconds", 4}, {"first", {{"assetID", take12}, {"at", 12.002}}}},
       "invalid_arguments",
       "first.at is outside Harbour 12.mov."},
      {{{"kind", "shot"}, {"ask", "x"}, {"seconds", 4}, {"first", take12}, {"last", sound}},
       "invalid_arguments",
       "last needs a still or a take with picture."},
      {{{"kind", "shot"}, {"ask", "x"}, {"seconds", 4}, {"first", {{"at", 1}}}},
       "invalid_arguments",
       "assetID must be a nonempty string."},
      {{{"kind", "shot"}, {"ask", "x"}, {"seconds", 4}, {"first", "asset-none"}},
       "asset_not_found",
       "Asset asset-none not found."},
      {{{"kind", "slowMotion"}, {"from", {{"assetID", sound}, {"end", 2}}}},
       "invalid_arguments",
       "from needs a take with picture."},
      {{{"kind", "slowMotion"}, {"from", {{"assetID", take12}, {"start", 12.5}, {"end", 13}}}},
       "invalid_arguments",
       "from.start is outside Harbour 12.mov."},
      {{{"kind", "slowMotion"}, {"from", {{"assetID", take12}, {"range", {{"start", 3}, {"end", 2}}}}}},
       "invalid_arguments",
       "from.end must be after from.start and inside Harbour 12.mov."},
      {{{"kind", "extension"}, {"ask", "x"}, {"seconds", 4}, {"from", {{"assetID", still}}}},
       "invalid_arguments",
       "An extended shot needs from: {assetID, end, side: \"tail\"} or {assetID, start, side: \"head\"}."},
      {{{"kind", "extension"}, {"ask", "x"}, {"seconds", 4}, {"from", {{"assetID", take12}, {"side", "middle"}}}},
       "invalid_arguments",
       "from.side is tail or head."},
      {{{"kind", "bridge"}, {"ask", "x"}, {"seconds", 4}, {"first", take12}},
       "invalid_arguments",
       "A bridge needs first and last frames: {assetID, at}."},
      {{{"kind", "slowMotion"}},
       "invalid_arguments",
       "Slow motion needs from: {assetID, start, end}, a range of a take."},
      {{{"kind", "upscale"}, {"from", {{"assetID", take12}, {"start", 2}}}},
       "invalid_arguments",
       "Sharpened needs from: {assetID, start, end}, a range of a take."},
      {{{"kind", "changedShot"}, {"ask", "x"}, {"from", {{"assetID", take12}, {"start", 1}, {"end", 11.01}}}},
       "invalid_arguments",
       "Changed shot works on up to 10 seconds at a time."},
      {{{"kind", "slowMotion"}, {"from", range}, {"factor", 5}}, "invalid_arguments", "factor is 2, 3 or 4."},
      {{{"kind", "still"}, {"ask", "x"}, {"references", {still, still, still, still, still}}},
       "invalid_arguments",
       "Up to 4 references."},
      {{{"kind", "still"}, {"ask", "x"}, {"references", {still, sound}}},
       "invalid_arguments",
       "references[1] needs a still or a take with picture."},
      {{{"kind", "extension"}, {"ask", "x"}, {"seconds", 4}, {"from", {{"assetID", take12}, {"side", "head"}}}},
       "invalid_arguments",
       "Leading into a take needs a first frame too, and an extension has none: make a still for the first frame "
       "and a bridge from it to the take."},
      {{{"kind", "shot"}, {"ask", "x"}, {"seconds", 4}, {"last", take12}},
       "invalid_arguments",
       "A last frame needs a first frame too. Make a still for the first frame, or start from words alone."},
      {{{"kind", "upscale"}, {"from", {{"assetID", tall}, {"start", 0}, {"end", 2}}}},
       "nothing_to_sharpen",
       "Tall.mov is already 1920 × 1080, as big as the cut."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.dump());
    std::string message;
    // failureOf gives the code and fills in the message. Both are compared, because many cases
    // share invalid_arguments and the message alone tells them apart.
    EXPECT_EQ(failureOf([&] { read(c.arguments); }, &message), c.code);
    EXPECT_EQ(message, c.message);
  }
  EXPECT_EQ(ledgerText(), "");
}

TEST_F(MadeRequestTest, AnOverrideVersionMustBeListed) {
  OR::Overrides o = overrides();
  // Naming a version in the overrides doesn't get it past the catalogue: it is looked up there all
  // the same.
  o.version = "nobody/nothing";
  OR::OverridesScope scope(o);
  std::string message;
  EXPECT_EQ(failureOf([&] { read({{"kind", "music"}, {"ask", "x"}, {"seconds", 30}}); }, &message), "unknown_version");
  EXPECT_EQ(message, "OpenRouter lists no nobody/nothing.");
}

TEST_F(MadeRequestTest, WhatARequestHoldsOnceRead) {
  OR::OverridesScope scope(overrides());
  // Limits that are just within reach pass.
  // No listed version makes a minute-long shot: the length passed its own test.
  std::string message;
  EXPECT_EQ(failureOf([&] { read({{"kind", "shot"}, {"ask", "x"}, {"seconds", 60}}); }, &message), "unknown_version");
  EXPECT_EQ(message,
            "OpenRouter lists no version for new shot that makes 60 seconds. Try it shorter, or without the "
            "frame.");
  EXPECT_EQ(read({{"kind", "music"}, {"ask", "x"}, {"seconds", 600}}).seconds, 600);
  // Voice isn't held to the 600 seconds that music is, and 9000 comes through as given.
  const MadeRequest voice = read({{"kind", "voice"}, {"ask", "Hello."}, {"seconds", 9000}});
  EXPECT_EQ(voice.seconds, 9000);
  const MadeRequest changed = read(
      {{"kind", "changedShot"}, {"ask", "Rain."}, {"from", {{"assetID", take12}, {"start", 1}, {"end", 11.0005}}}});
  // 11.0005 − 1 is 10.0005, over the 10 seconds by less than the slack the check allows, while
  // 10.01 is refused above. The length is kept as it is, not cut back to 10.
  EXPECT_NEAR(*changed.seconds, 10.0005, 1e-9);

  // A note by its number; "unasked" in any case is none.
  EXPECT_EQ(read({{"kind", "music"}, {"ask", "x"}, {"seconds", 30}, {"note", "3"}}).noteID, notes[2]);
  EXPECT_EQ(read({{"kind", "music"}, {"ask", "x"}, {"seconds", 30}, {"note", "UnAsked"}}).noteID, std::nullopt);

  // Slow motion without words, two times slower by default.
  const MadeRequest slow = read({{"kind", "slowMotion"}, {"from", {{"assetID", take12}, {"start", 1}, {"end", 3}}}});
  EXPECT_EQ(slow.ask, "");
  EXPECT_EQ(slow.factor, 2);
  // The length is that of the range in the take, 3 − 1 = 2 seconds, not multiplied by the factor.
  EXPECT_EQ(slow.seconds, 2);
  EXPECT_EQ(slow.version.id, "local/frame-interpolation");
  EXPECT_EQ(slow.from, MadeFrom(take12, 1, 3.0));
  EXPECT_EQ(slow.spendID, "");
  EXPECT_EQ(slow.cut, (MadeProcessing::Size{1920, 1080}));

  // An extension continues from half a frame before the end it names.
  const MadeRequest extension =
      read({{"kind", "extension"}, {"ask", "On."}, {"seconds", 4}, {"from", {{"assetID", take12}, {"end", 4}}}});
  // ASSERT rather than EXPECT, as the next line reads through the optional.
  ASSERT_TRUE(extension.first);
  // At 24 frames a second half a frame is about 0.0208, so an end of 4 gives 3.9792, the middle of
  // the last frame inside the range. At 4 exactly, the frame after it would be meant.
  EXPECT_DOUBLE_EQ(*extension.first->frame.at, 4 - 0.5 / 24);
  EXPECT_FALSE(extension.last);
  // No side was given: naming an end alone means the tail.
  EXPECT_EQ(extension.from->side, "tail");

  // A shot from a take starts on the frame the range starts on.
  const MadeRequest shot =
      read({{"kind", "shot"}, {"ask", "On."}, {"seconds", 4}, {"from", {{"assetID", take12}, {"start", 2}}}});
  ASSERT_TRUE(shot.first);
  // The start is taken as it is, with no half frame off, since the frame wanted begins at 2.
  EXPECT_EQ(shot.first->frame, MadeFrame(take12, 2.0));
  // Comes from the shape of the cut, 1920 × 1080, and not from an argument.
  EXPECT_EQ(shot.aspect, "16:9");
}

TEST_F(MadeRequestTest, TheFrameReaderPlacesEachFrame) {
  const Project project = store->read();
  struct Case {
    JSONValue value;
    std::optional<double> at;
  };
  // A bare id gets a time chosen for it, and the two here fit the smaller of 1 second and half the
  // length: 1.2 seconds gives 0.6, 12 seconds gives 1. An object without `at` means the very
  // start, 0. The time 12.0005 passes although the take ends at 12, and comes back unchanged,
  // where 12.002 was refused above. A still has no time at all.
  const std::vector<Case> cases = {
      {short12, 0.6},
      {take12, 1.0},
      {JSONValue{{"assetID", take12}}, 0.0},
      {JSONValue{{"assetID", take12}, {"at", 12.0005}}, 12.0005},
      {still, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    auto source = MadeTools::source(c.value, "first", project);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->frame.at, c.at);
  }
  // Null counts as a frame that wasn't given: no source, and no failure.
  EXPECT_FALSE(MadeTools::source(nullptr, "first", project));
  std::string message;
  // The second argument is the name the message uses, so a caller is told which of its frames is
  // wrong.
  EXPECT_EQ(failureOf(
                [&] {
                  MadeTools::source(JSONValue{{"assetID", take12}, {"at", -0.1}}, "last", project);
                },
                &message),
            "invalid_arguments");
  EXPECT_EQ(message, "last.at is outside Harbour 12.mov.");
}

TEST(MadeAspect, TheNearestRatioWinsAndTiesKeepTheFirst) {
  auto sequence = [](int64_t w, int64_t h) { return Sequence("s", "S", w, h, FrameRate(24, 1), {}); };
  struct Case {
    int64_t width, height;
    std::vector<std::string> listed;
    std::string expected;
  };
  // Distance is the plain difference between ratios. 1440 × 1080 is 1.333, 0.333 from 1:1 and
  // 0.444 from 16:9, so 1:1 wins. 1500 × 1000 is as far from 2:1 as from 1:1, and the first listed
  // stays. The entry "wide" holds no ratio, and the results fit it counting as 1: at 2.0 it loses
  // to 3:2, at 1.0 it ties with 1:1 and stays for being first. With nothing listed, 1080 × 1920
  // gives 9:16, and a height of 0 still gets an answer.
  const std::vector<Case> cases = {
      {1920, 1080, {"1:1", "16:9"}, "16:9"}, {1080, 1920, {}, "9:16"},
      {1440, 1080, {"16:9", "1:1"}, "1:1"},  {1500, 1000, {"2:1", "1:1"}, "2:1"},
      {2000, 1000, {"wide", "3:2"}, "3:2"},  {1000, 1000, {"wide", "1:1"}, "wide"},
      {1920, 0, {"1:1", "16:9"}, "16:9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(MadeTools::aspect(sequence(c.width, c.height), c.listed), c.expected);
  }
}

}  // namespace
}  // namespace korvessan::testing
