/*
 * Compiles small projects made from fixture media and checks what comes back: the instructions
 * that divide the timeline, the layers in each, and the tracks that feed those layers. A test
 * usually fills the first sequence with clips, compiles it, finds a clip's layer by its id, and
 * follows the layer's trackID to the segments that map timeline time to source time. Two tests
 * stand apart and need no media: one for the render size and one for the track list of an
 * instruction.
 */
#include "core/KorvessanError.hpp"
#include "media/render/RenderFixtures.hpp"
#include "media/render/SequenceRenderer.hpp"
#include "support/TestFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace korvessan {
namespace {

using namespace korvessan::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// GoogleTest builds a new fixture object for each test, so `cache` is constructed anew and no test
// reads what another one compiled.
class CompileTest : public ::testing::Test {
protected:
  void SetUp() override { useBuiltWorker(); }

  // Covers only the size options. Tests that need looks or leavesOutMissing fill in their own
  // CompileOptions and call SequenceRenderer::compile directly. Errors pass through to the caller.
  std::shared_ptr<const CompiledSequence> compile(const Project& project, std::optional<int64_t> preview = {},
                                                  double scale = 1) {
    CompileOptions options;
    options.cacheDirectory = cache.path();
    options.previewMaxDimension = preview;
    options.scale = scale;
    return SequenceRenderer::compile(project, options);
  }

  static const RenderLayer* layerOf(const RenderInstruction& instruction, const std::string& clipID) {
    for (const RenderLayer& layer : instruction.layers())
      if (layer.clip.id == clipID) return &layer;
    // Null is an answer that tests rely on, for clips that must have no picture layer. Any other
    // result points into the instruction, so the compiled sequence must outlive it.
    return nullptr;
  }
  // The clip's layer, from whichever instruction holds it.
  static const RenderLayer* layerOf(const CompiledSequence& compiled, const std::string& clipID) {
    // A clip that spans several instructions has a layer in each, and the first is returned. That
    // is enough for reading start and end, since they describe the whole layer and not the part
    // inside one instruction.
    for (const RenderInstruction& instruction : compiled.videoComposition().instructions)
      if (auto* layer = layerOf(instruction, clipID)) return layer;
    return nullptr;
  }

  TestFolder cache;
};

TEST(RenderSizeTest, TruncatesMakesEvenAndNeverEnlargesAPreview) {
  struct Case {
    int64_t width, height;
    std::optional<int64_t> preview;
    double scale;
    int64_t wantWidth, wantHeight;
  };
  // A preview size limits the longer side, so 1080 × 1920 at 960 is halved. Each side is cut down
  // to an even number: 1920 × 0.333 = 639.36 becomes 638, and 1080 × 0.333 = 359.64 becomes 358.
  // Neither side goes below 2, which is where 0.001 ends up.
  const Case cases[] = {
      {1920, 1080, 960, 1, 960, 540},    {1920, 1080, 4000, 1, 1920, 1080}, {1920, 1080, {}, 0.5, 960, 540},
      {1920, 1080, {}, 0.333, 638, 358}, {1920, 1080, {}, 0.001, 2, 2},     {1080, 1920, 960, 1, 540, 960},
      {1920, 1080, 960, NAN, 960, 540},  // scale is ignored beside a preview size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " preview " << c.preview.value_or(-1)
                                      << " scale " << c.scale);
    auto [w, h] = SequenceRenderer::renderSize(c.width, c.height, c.preview, c.scale);
    EXPECT_EQ(w, c.wantWidth);
    EXPECT_EQ(h, c.wantHeight);
  }
  // NaN compares false with everything, so a test for `scale <= 0` would miss it. 1e10 is positive
  // and finite, so refusing it takes an upper bound as well.
  for (double bad : {0.0, -1.0, double(NAN), double(INFINITY), 1e10}) {
    SCOPED_TRACE(bad);
    try {
      SequenceRenderer::renderSize(1920, 1080, std::nullopt, bad);
      ADD_FAILURE() << "accepted";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "bad_argument");
    }
  }
}

TEST(RenderInstructionTest, ListsEveryLayersTrackWithRepeatsThenTheTimingTrack) {
  auto settings = std::make_shared<const RenderSettings>();
  RenderLayer a, b, still;
  a.trackID = 5;
  b.trackID = 5;
  // This layer has an image and no trackID, so it must add nothing to the list although it sits
  // between two layers that do.
  still.image = std::make_shared<LayerImage>();
  RenderInstruction shared(MediaRange(MediaTime::zero, secs(1)), {a, still, b}, 9, settings);
  EXPECT_THAT(shared.requiredSourceTrackIDs(), ElementsAre(5, 5, 9));
  // With no timing track either, the list is empty and holds no placeholder.
  RenderInstruction none(MediaRange(MediaTime::zero, secs(1)), {still}, std::nullopt, settings);
  EXPECT_THAT(none.requiredSourceTrackIDs(), IsEmpty());
  EXPECT_TRUE(shared.containsTweening());
  EXPECT_FALSE(shared.enablePostProcessing());
  EXPECT_EQ(shared.passthroughTrackID(), 0);
}

TEST_F(CompileTest, CutsTheTimelineWhereTheSetOfLayersChanges) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));

  {
    SCOPED_TRACE("one clip, one instruction");
    Project film = filmWith({grey});
    film.sequences[0].clips = {clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(3)))};
    auto compiled = compile(film);
    const auto& instructions = compiled->videoComposition().instructions;
    ASSERT_EQ(instructions.size(), 1u);
    EXPECT_EQ(instructions[0].timeRange(), MediaRange(MediaTime::zero, secs(3)));
    ASSERT_EQ(instructions[0].layers().size(), 1u);
    const RenderLayer& layer = instructions[0].layers()[0];
    ASSERT_TRUE(layer.trackID);
    // The composition's first track is the clock. The instruction lists it after the layer's own
    // track.
    int32_t clock = compiled->composition().tracks().front().trackID;
    EXPECT_THAT(instructions[0].requiredSourceTrackIDs(), ElementsAre(*layer.trackID, clock));
    EXPECT_EQ(compiled->videoComposition().frameDuration, MediaTime(1, 24));
  }
  {
    SCOPED_TRACE("a gap has an instruction with no layers");
    Project film = filmWith({grey});
    // The clips cover 0 to 1 s and 2 to 3 s. The second between them gets its own instruction, so
    // the instructions follow one another without a hole.
    film.sequences[0].clips = {clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1))),
                               clipOf("b", grey, secs(2), MediaRange(MediaTime::zero, secs(1)))};
    auto compiled = compile(film);
    const auto& instructions = compiled->videoComposition().instructions;
    ASSERT_EQ(instructions.size(), 3u);
    EXPECT_EQ(instructions[1].timeRange(), MediaRange(secs(1), secs(1)));
    EXPECT_THAT(instructions[1].layers(), IsEmpty());
  }
  {
    SCOPED_TRACE("boundaries half a microsecond apart merge into the first");
    Project film = filmWith({grey});
    MediaTime late(10000005, 10000000);  // 1.0000005 s
    // All three clips end at 2 s, so the boundaries are 0, 1, 1.0000005 and 2 s. Unmerged, they
    // would make an instruction half a microsecond long. Merged, the second instruction starts at
    // 1 s and already lists "c", which begins a moment later.
    film.sequences[0].clips = {clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(2))),
                               clipOf("b", grey, secs(1), MediaRange(MediaTime::zero, secs(1)), 1),
                               clipOf("c", grey, late, MediaRange(MediaTime::zero, secs(2) - late), 2)};
    auto compiled = compile(film);
    const auto& instructions = compiled->videoComposition().instructions;
    ASSERT_EQ(instructions.size(), 2u);
    EXPECT_EQ(instructions[1].timeRange().start, secs(1));
    EXPECT_EQ(instructions[1].layers().size(), 3u);
  }
  {
    SCOPED_TRACE("a dissolve reaching before zero is active in the first instruction");
    Project film = filmWith({grey});
    // The source starts at 1 s, which leaves footage in front of the clip for the dissolve to
    // reach into.
    Clip a = clipOf("a", grey, MediaTime::zero, MediaRange(secs(1), secs(1)));
    a.transition = ClipTransition("dissolve", 10, 0.4, 0.4);
    film.sequences[0].clips = {a};
    auto compiled = compile(film);
    const auto& instructions = compiled->videoComposition().instructions;
    ASSERT_EQ(instructions.size(), 1u);
    EXPECT_EQ(instructions[0].timeRange().start, MediaTime::zero);
    ASSERT_EQ(instructions[0].layers().size(), 1u);
    // The layer keeps its real start, 0 - 0.4 s, while the instruction is held at zero. The
    // window's other edge at 0.4 s makes no cut, because the set of layers stays the same there.
    EXPECT_NEAR(instructions[0].layers()[0].start, -0.4, 1e-12);
  }
  {
    SCOPED_TRACE("the last instruction ends at the duration as stored");
    Project film = filmWith({grey});
    // 10/7 s is 857142.86 units of 1/600000 s, not a whole number, so passing through that
    // timescale would move the end. Value and timescale are therefore compared as well as the
    // time.
    film.sequences[0].clips = {clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, MediaTime(10, 7)))};
    auto compiled = compile(film);
    const MediaTime end = compiled->videoComposition().instructions.back().timeRange().end();
    const MediaTime stored = film.sequences[0].duration();
    EXPECT_EQ(end, MediaTime(10, 7));
    EXPECT_EQ(end.value, stored.value) << "not converted to 600000 units a second";
    EXPECT_EQ(end.timescale, stored.timescale);
  }
}

TEST_F(CompileTest, RefusesEmptyCutsBadScalesAndNamesWhatItCannotDo) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  Project film = filmWith({grey});
  try {
    // The project has an asset but its sequence has no clips, and it is the clips that count.
    compile(film);
    ADD_FAILURE() << "an empty cut compiled";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "empty_sequence");
    EXPECT_EQ(e.message(), "Add footage to the sequence before playing or rendering.");
  }
  film.sequences[0].clips = {clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
  try {
    // The preview size has to be unset here, because beside one the scale is ignored and NaN would
    // pass.
    compile(film, std::nullopt, NAN);
    ADD_FAILURE() << "a NaN scale compiled";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "bad_argument");
  }
  // A sequence of titles opens nothing but the clock.
  Project titles = filmWith({});
  Clip title("t", std::nullopt, "Opening", ClipKind::title, 1, MediaTime::zero, MediaRange(MediaTime::zero, secs(2)),
             1);
  // Differs from the "Opening" given to the constructor, to show which of the two strings the
  // layer's text is taken from.
  title.title = "The End";
  titles.sequences[0].clips = {title};
  auto compiled = compile(titles);
  const RenderLayer* layer = layerOf(*compiled, "t");
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->kind, LayerKind::title);
  EXPECT_EQ(layer->titleText, "The End");
  // Drawn at compile time, at the canvas size.
  ASSERT_TRUE(layer->image);
  EXPECT_EQ(layer->image->width, 64);
  EXPECT_EQ(layer->image->height, 36);
  EXPECT_EQ(compiled->composition().tracks().size(), 1u);
}

TEST_F(CompileTest, GivesNoGPUFirstOnlyForACutWithSomethingInIt) {
  // This variable tells the libglvnd EGL loader which vendor files to read in place of its usual
  // ones. The file named is never created, so EGL finds no driver until the variable is restored
  // at the end of the test.
  ScopedEnv noVendor("__EGL_VENDOR_LIBRARY_FILENAMES", (cache.path() / "no-vendor.json").string());
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  Project film = filmWith({grey});
  try {
    // There is no GPU here either, yet the error is about the empty cut: that check has to come
    // before the probe for a GPU, or a user with nothing on the timeline would be told to install
    // drivers.
    compile(film);
    ADD_FAILURE() << "an empty cut compiled";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "empty_sequence");
  }
  // One clip is the only change, so the compile now gets as far as the probe.
  film.sequences[0].clips = {clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
  try {
    compile(film);
    ADD_FAILURE() << "compiled without a GPU";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "gpu_unavailable");
    EXPECT_EQ(e.message(),
              "Korvessan needs OpenGL ES 3.2 through EGL to draw, and this computer has none. Install Mesa’s drivers: "
              "sudo apt install libegl-mesa0 libgles2 libgl1-mesa-dri.");
  }
  EXPECT_FALSE(std::filesystem::exists(cache.path() / "Render")) << "nothing is written before the probe";
}

// A take's own camera LUT is drawn whatever the case of its ".cube"; the
// film's looks choose for a take that names none or "auto".
TEST_F(CompileTest, ATakesCameraLUTIsDrawnWhateverTheCaseOfItsSuffix) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  const std::string fromLooks = (cache / "looks.cube").string();
  // None of these files is created. The test is about which path the layer ends up with, not about
  // reading a LUT.
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {"/luts/Red.cube", "/luts/Red.cube"},
      {"/luts/Red.CUBE", "/luts/Red.CUBE"},
      {"/luts/Red.Cube", "/luts/Red.Cube"},
      {"none", std::nullopt},
      {"auto", fromLooks},
      {std::nullopt, fromLooks},
  };
  for (const auto& [set, drawn] : cases) {
    SCOPED_TRACE(set.value_or("unset"));
    Project film = filmWith({grey});
    film.assets[0].cameraLUT = set;
    film.sequences[0].clips = {clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
    CompileOptions options;
    options.cacheDirectory = cache.path();
    LookContext looks;
    // The looks offer a LUT for this take in every case, so "none" giving no LUT shows that the
    // word switches it off and does not fall back to the looks.
    looks.cameraLUTs[grey.id] = fromLooks;
    options.looks = looks;
    auto compiled = SequenceRenderer::compile(film, options);
    const RenderLayer* layer = layerOf(*compiled, "a");
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->lut ? std::optional<std::string>(layer->lut->path) : std::nullopt, drawn);
  }
}

TEST_F(CompileTest, LaysHandlesFillsAndSpeedsOntoEachClipsOwnTrack) {
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  MediaAsset late = assetOf(renderFixture("late.mov"));
  // Only for layers fed by footage: trackID is dereferenced unchecked, and a title or a held
  // picture has none.
  auto trackOf = [](const CompiledSequence& compiled, const RenderLayer* layer) {
    return compiled.composition().track(*layer->trackID);
  };
  {
    SCOPED_TRACE("a dissolve takes handles from both sides of the cut");
    Project film = filmWith({grey});
    Clip a = clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)));
    Clip b = clipOf("b", grey, secs(1), MediaRange(secs(1), secs(1)));
    // The window is 0.75 to 1.25 s. "a" plays on for 0.25 s past its end, and "b" starts 0.25 s
    // early, reading its source from 0.75 s.
    b.transition = ClipTransition("dissolve", 12, 0.25, 0.25);
    film.sequences[0].clips = {a, b};
    auto compiled = compile(film);
    const RenderLayer* la = layerOf(*compiled, "a");
    const RenderLayer* lb = layerOf(*compiled, "b");
    ASSERT_TRUE(la && lb);
    EXPECT_DOUBLE_EQ(la->start, 0);
    EXPECT_DOUBLE_EQ(la->end, 1.25);
    ASSERT_TRUE(la->outgoing);
    EXPECT_EQ(la->outgoing->type, "dissolve");
    EXPECT_DOUBLE_EQ(lb->start, 0.75);
    EXPECT_DOUBLE_EQ(lb->end, 2);
    // Both clips show the source time that equals the timeline time, so the handles must continue
    // that line: at 0.8 s, "b" is 0.2 s before its start and reads 1 - 0.2 = 0.8 s.
    EXPECT_EQ(trackOf(*compiled, la)->sourceTime(secs(1.2)), secs(1.2));
    EXPECT_EQ(trackOf(*compiled, lb)->sourceTime(secs(0.8)), secs(0.8));
    // "a" alone up to 0.75 s, both up to 1.25 s, then "b" alone up to 2 s.
    EXPECT_EQ(compiled->videoComposition().instructions.size(), 3u);
  }
  {
    SCOPED_TRACE("a dip makes no overlap but is still the outgoing transition");
    Project film = filmWith({grey});
    Clip a = clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)));
    Clip b = clipOf("b", grey, secs(1), MediaRange(secs(1), secs(1)));
    b.transition = ClipTransition("dipToBlack", 12, 0.25, 0.25);
    film.sequences[0].clips = {a, b};
    auto compiled = compile(film);
    const RenderLayer* la = layerOf(*compiled, "a");
    const RenderLayer* lb = layerOf(*compiled, "b");
    // A dip covers each clip by itself, so neither needs handles and both layers stop at the cut.
    EXPECT_DOUBLE_EQ(la->end, 1);
    EXPECT_DOUBLE_EQ(lb->start, 1);
    // The transition is set on "b", but "a" must know of it too, to be dipped in the 0.25 s before
    // the cut.
    ASSERT_TRUE(la->outgoing);
    EXPECT_EQ(la->outgoing->type, "dipToBlack");
  }
  // Clips count as adjoining when the gap is under half a frame. At 24 fps, 0.4 of a frame is
  // about 17 ms and "a" still gets the transition; 0.6 is 25 ms and it does not.
  for (double frames : {0.4, 0.6}) {
    SCOPED_TRACE(::testing::Message() << "the next clip " << frames << " frame after the end");
    Project film = filmWith({grey});
    Clip a = clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)));
    Clip b = clipOf("b", grey, secs(1 + frames / 24), MediaRange(secs(1), secs(1)));
    b.transition = ClipTransition("dipToWhite", 12, 0.25, 0.25);
    film.sequences[0].clips = {a, b};
    auto compiled = compile(film);
    EXPECT_EQ(layerOf(*compiled, "a")->outgoing.has_value(), frames < 0.5);
  }
  {
    SCOPED_TRACE("a picture that starts late holds its first frame");
    Project film = filmWith({late});
    film.sequences[0].clips = {clipOf("a", late, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)))};
    auto compiled = compile(film);
    const CompositionTrack* track = trackOf(*compiled, layerOf(*compiled, "a"));
    ASSERT_GE(track->segments.size(), 2u);
    // A single frame, 1/24 s of source, is stretched over the first 0.2 s. The next segment then
    // starts at that same frame, so the footage begins where the hold leaves off and nothing is
    // skipped.
    const CompositionSegment& fill = track->segments[0];
    EXPECT_EQ(fill.target.start, MediaTime::zero);
    EXPECT_NEAR(fill.target.duration.seconds(), 0.2, 0.001);
    ASSERT_TRUE(fill.source);
    EXPECT_EQ(fill.source->duration, MediaTime(1, 24));
    EXPECT_EQ(track->segments[1].target.start, fill.target.end());
    EXPECT_EQ(track->segments[1].source->start, fill.source->start);
  }
  {
    SCOPED_TRACE("speed 2 fits two seconds of source into one; speed 1 scales nothing");
    Project film = filmWith({grey});
    // Two seconds of source at speed 2 take up one second, so "a" ends exactly where "b" begins at
    // 1 s.
    film.sequences[0].clips = {clipOf("a", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(2)), 0, 2),
                               clipOf("b", grey, secs(1), MediaRange(secs(1), secs(1)), 0, 1)};
    auto compiled = compile(film);
    const CompositionTrack* fast = trackOf(*compiled, layerOf(*compiled, "a"));
    ASSERT_EQ(fast->segments.size(), 1u);
    EXPECT_EQ(fast->segments[0].target, MediaRange(MediaTime::zero, secs(1)));
    EXPECT_EQ(fast->segments[0].source->duration, secs(2));
    const CompositionTrack* plain = trackOf(*compiled, layerOf(*compiled, "b"));
    // "b" starts at 1 s, so its track may have something before the footage; the last segment is
    // the one to look at.
    const CompositionSegment& main = plain->segments.back();
    // The fields are compared one by one because equal times can be written in different
    // timescales; at speed 1 the duration must not even be rewritten.
    EXPECT_EQ(main.target.duration.value, main.source->duration.value);
    EXPECT_EQ(main.target.duration.timescale, main.source->duration.timescale);
  }
  {
    SCOPED_TRACE("a held clip is a picture made now; a file of sound alone gives no picture layer");
    MediaAsset sound = assetOf(renderFixture("sound-only.m4a"));
    Project film = filmWith({grey, sound});
    // The clip covers one frame of source, 1/24 s from 10/24 s. The hold sets how long it lasts,
    // so the layer ends at 3 s and not after a frame.
    Clip held = clipOf("held", grey, MediaTime::zero, MediaRange(MediaTime(10, 24), MediaTime(1, 24)));
    held.hold = secs(3);
    film.sequences[0].clips = {held, clipOf("voice", sound, MediaTime::zero, MediaRange(MediaTime::zero, secs(1)), 1)};
    auto compiled = compile(film);
    const RenderLayer* layer = layerOf(*compiled, "held");
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->kind, LayerKind::freeze);
    // The frame is already in the layer's image, so there is no track to read while playing.
    EXPECT_FALSE(layer->trackID);
    ASSERT_TRUE(layer->image);
    EXPECT_EQ(layer->image->width, 64);
    EXPECT_DOUBLE_EQ(layer->end, 3);
    EXPECT_EQ(layerOf(*compiled, "voice"), nullptr);
  }
}

}  // namespace
}  // namespace korvessan

namespace korvessan {
namespace {

// A take whose file is gone: a render refuses the cut, the viewer's compile
// leaves the take's clip out, picture and sound, and lays the rest.
TEST_F(CompileTest, AMissingTakeIsRefusedByARenderAndLeftOutOfTheViewersCut) {
  // The copy has to exist while assetOf reads it, and is removed once the project is built.
  const std::filesystem::path copy = cache.path() / "gone.mov";
  std::filesystem::copy_file(renderFixture("grey.mov"), copy);
  MediaAsset grey = assetOf(renderFixture("grey.mov"));
  MediaAsset gone = assetOf(copy);
  // Set before filmWith and clipOf are given the asset, so that the project and the clip are built
  // from the same id.
  gone.id = "asset-gone";
  Project film = filmWith({grey, gone});
  film.sequences[0].clips = {clipOf("here", grey, MediaTime::zero, MediaRange(MediaTime::zero, secs(1))),
                             clipOf("gone", gone, secs(1), MediaRange(MediaTime::zero, secs(1)))};
  std::filesystem::remove(copy);
  // By default a missing file stops the whole compile, although the clip before it could be drawn.
  EXPECT_THROW(compile(film), KorvessanError);
  CompileOptions options;
  options.cacheDirectory = cache.path();
  // The helper above has no parameter for this, so the options are filled in here.
  options.leavesOutMissing = true;
  auto compiled = SequenceRenderer::compile(film, options);
  ASSERT_TRUE(compiled);
  EXPECT_TRUE(layerOf(*compiled, "here"));
  EXPECT_FALSE(layerOf(*compiled, "gone"));
  // Leaving the clip out does not shorten the cut: the sequence still lasts 2 s, and the missing
  // second keeps its place on the timeline.
  EXPECT_EQ(compiled->sequence().duration().seconds(), 2);
}

}  // namespace
}  // namespace korvessan
