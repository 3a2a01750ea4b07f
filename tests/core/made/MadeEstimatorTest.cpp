/*
 * Checks the sums MadeEstimator makes from a version's price keys, and the texts MadeFormat makes
 * for money, lengths and price lines. The versions come from the built-in catalogue, looked up by
 * id, or are built in the test with a few price keys. Whole estimates go through the local
 * estimate helper, while perSecond, videoDuration, videoResolution and clips are also called
 * directly to show the parts of a sum. The expected sums are written out as numbers, so a changed
 * built-in price has to be matched here.
 */
#include "core/made/MadeCatalog.hpp"
#include "core/made/MadeEstimator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvessan::madeestimatortest {
namespace {

namespace E = MadeEstimator;
namespace F = MadeFormat;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int64_t most = std::numeric_limits<int64_t>::max();

// Throws when the id isn't found, so a renamed version ends the test with an error. The reference
// points into the catalogue's own list, so that catalogue has to outlive the call.
const MadeVersion& builtIn(std::string_view id) {
  for (const MadeVersion& v : MadeCatalog::builtIn().versions)
    if (v.id == id) return v;
  throw std::runtime_error("no such built-in version");
}
const MadeVersion& veo() {
  return builtIn("google/veo-3.1");
}
const MadeVersion& aleph() {
  return builtIn("runway/aleph-2");
}
const MadeVersion& lyria() {
  return builtIn("google/lyria-3-clip-preview");
}
const MadeVersion& seed() {
  return builtIn("bytedance-seed/seed-audio-1-0");
}
const MadeVersion& tts() {
  return builtIn("openai/gpt-4o-mini-tts-2025-12-15");
}
const MadeVersion& banana() {
  return builtIn("google/gemini-3.1-flash-image");
}

// Charges one cent per megapixel of output per second. With no size given, the expected sums fit
// 3840 by 2160, or 8.2944 megapixels: five seconds make 8.2944 * 5 * 0.01 = 0.41472.
MadeVersion sharpener() {
  MadeVersion v;
  v.id = "topaz/upscale";
  v.listing = MadeListing::video;
  v.upscales = true;
  v.skus = {{"cents_per_megapixel_second_precise", "1"}};
  return v;
}

// Fills in what a test leaves out. The order differs from the real call, where the words come
// before the ways, and the argument between sound and pixels is fixed at false.
MadeEstimate estimate(MadeKind kind, const MadeVersion& v, std::optional<double> seconds = std::nullopt,
                      int64_t ways = 1, std::optional<std::string> resolution = std::nullopt, bool sound = false,
                      std::string_view words = "", std::optional<double> pixels = std::nullopt) {
  return E::estimate(kind, v, seconds, words, ways, resolution, sound, false, pixels);
}

// With no length given, the shot takes the version's 8 s, and 8 * 0.40 with sound makes 3.20. The
// price lines quote the price without sound, which is why 4K reads $0.40 and not $0.60.
TEST(MadeEstimator, TheBuiltInVersionsArePricedAsTheirKeysSay) {
  MadeEstimate shot = estimate(MadeKind::shot, veo(), std::nullopt, 1, std::nullopt, true);
  EXPECT_EQ(shot.duration, 8);
  EXPECT_EQ(shot.seconds, 8);
  EXPECT_EQ(shot.resolution, "1080p");
  EXPECT_DOUBLE_EQ(shot.spend, 3.20);
  EXPECT_EQ(shot.requests, 1);
  EXPECT_TRUE(shot.priced);
  EXPECT_DOUBLE_EQ(estimate(MadeKind::shot, veo(), std::nullopt, 2, std::nullopt, true).spend, 6.40);

  EXPECT_DOUBLE_EQ(E::perSecond(veo(), "4K", false, false).value(), 0.40);
  EXPECT_DOUBLE_EQ(E::perSecond(veo(), "4K", true, false).value(), 0.60);
  EXPECT_DOUBLE_EQ(E::perSecond(veo(), "1080p", false, false).value(), 0.20);
  EXPECT_EQ(F::priceLine(MadeKind::shot, veo(), "4K"), "About $0.40 a second at 4K");
  EXPECT_EQ(F::priceLine(MadeKind::extension, veo(), std::nullopt), "About $0.20 a second at 1080p");

  MadeEstimate changed = estimate(MadeKind::changedShot, aleph());
  EXPECT_DOUBLE_EQ(changed.spend, 1.40);
  EXPECT_EQ(changed.seconds, 5);
  EXPECT_FALSE(changed.duration);
  EXPECT_FALSE(changed.resolution);
  EXPECT_DOUBLE_EQ(estimate(MadeKind::changedShot, aleph(), 1).spend, 0.56);  // the minimum
  // The minimum applies to each way: one is raised to 0.56, and two make 1.12. Raising the total
  // instead would leave it at 0.56.
  EXPECT_DOUBLE_EQ(estimate(MadeKind::changedShot, aleph(), 0.2, 2).spend, 1.12);
  EXPECT_EQ(F::priceLine(MadeKind::changedShot, aleph(), "4K"), "About $0.28 a second");

  // The counts fit a first clip of 30 s and 29.5 s more for each further one. Two clips reach 59.5
  // s, so a minute needs three, and 3 * 0.04 = 0.12.
  MadeEstimate music = estimate(MadeKind::music, lyria(), 60);
  EXPECT_EQ(music.requests, 3);
  EXPECT_DOUBLE_EQ(music.spend, 0.12);
  EXPECT_TRUE(music.priced);
  EXPECT_EQ(music.seconds, 60);
  EXPECT_EQ(estimate(MadeKind::music, lyria(), 60, 2).requests, 6);
  EXPECT_EQ(F::priceLine(MadeKind::music, lyria(), std::nullopt), "About $0.04 a 30 s clip");

  // At 0.0025 a second, 30 s cost 0.075. Four seconds would cost 0.01 but come to 0.025, the price
  // of ten, so short effects meet a floor.
  EXPECT_DOUBLE_EQ(estimate(MadeKind::soundEffect, seed(), 30).spend, 0.075);
  EXPECT_DOUBLE_EQ(estimate(MadeKind::soundEffect, seed(), 4).spend, 0.025);
  EXPECT_EQ(F::priceLine(MadeKind::soundEffect, seed(), std::nullopt), "About $0.08 for 30 s");

  MadeEstimate voice = estimate(MadeKind::voice, tts(), std::nullopt, 1, std::nullopt, false, "Hello there");
  EXPECT_DOUBLE_EQ(*voice.seconds, 11.0 / 15);
  EXPECT_DOUBLE_EQ(voice.spend, 11 * 0.0000006);
  EXPECT_TRUE(voice.priced);
  EXPECT_FALSE(F::priceLine(MadeKind::voice, tts(), std::nullopt));

  MadeEstimate still = estimate(MadeKind::still, banana(), std::nullopt, 6);
  EXPECT_EQ(still.requests, 4);
  EXPECT_DOUBLE_EQ(still.spend, 0.3096);
  EXPECT_FALSE(still.seconds);
  EXPECT_FALSE(F::priceLine(MadeKind::still, banana(), std::nullopt));
}

// Local versions cost nothing and send no request whatever the ways, yet count as priced, which
// sets them apart from a version whose price is unknown.
TEST(MadeEstimator, LocalAndUpscalingVersions) {
  for (const MadeVersion* v : {&MadeVersion::frameInterpolation(), &MadeVersion::superResolution()}) {
    MadeEstimate e = estimate(MadeKind::slowMotion, *v, 3.5, 2);
    EXPECT_EQ(e, (MadeEstimate{0, 3.5, 0, std::nullopt, std::nullopt, true}));
    EXPECT_EQ(F::priceLine(MadeKind::upscale, *v, std::nullopt), "Nothing, on this computer");
  }
  EXPECT_FALSE(estimate(MadeKind::slowMotion, MadeVersion::frameInterpolation()).seconds);

  MadeEstimate sharp = estimate(MadeKind::upscale, sharpener(), 5, 2);
  EXPECT_DOUBLE_EQ(sharp.spend, 0.41472);
  EXPECT_EQ(sharp.requests, 1);  // ways don't count
  EXPECT_TRUE(sharp.priced);
  EXPECT_DOUBLE_EQ(estimate(MadeKind::upscale, sharpener(), std::nullopt, 1, std::nullopt, false, "", 2e6).spend, 0.1);
  EXPECT_EQ(estimate(MadeKind::upscale, sharpener(), 0.25).seconds, 1);
  // A price that can't be read as a number gives a spend of 0 as well, so priced has to be looked
  // at before the 0 is taken for a price.
  MadeVersion unpriced = sharpener();
  unpriced.skus = {{"cents_per_megapixel_second_precise", "lots"}};
  MadeEstimate none = estimate(MadeKind::upscale, unpriced, 5);
  EXPECT_FALSE(none.priced);
  EXPECT_EQ(none.spend, 0);
}

TEST(MadeEstimator, SoundVoiceAndStillPricesFromTheirKeys) {
  MadeVersion song;
  song.id = "maker/song-1";
  song.listing = MadeListing::audio;
  song.pricing = {{"completion", "0.001"}, {"request", "0.02"}};
  EXPECT_DOUBLE_EQ(estimate(MadeKind::music, song, 20).spend, 20 * 0.001 * 10 + 0.02);
  // audio_output goes before completion when both are there. Without a length 30 s are assumed at
  // 10 tokens a second, so one way costs 30 * 0.002 * 10 + 0.02 = 0.62, and the second way pays
  // the request price again.
  song.pricing["audio_output"] = "0.002";
  EXPECT_DOUBLE_EQ(estimate(MadeKind::music, song, std::nullopt, 2).spend, 2 * (30 * 0.002 * 10 + 0.02));
  song.pricing = {};
  EXPECT_FALSE(estimate(MadeKind::music, song, 20).priced);

  // A clip-priced model's own request price comes before the table's.
  MadeVersion own = lyria();
  own.pricing = {{"request", "0.05"}};
  EXPECT_DOUBLE_EQ(estimate(MadeKind::music, own, 10).spend, 0.05);
  MadeVersion stranger = lyria();
  stranger.id = "other/lyria-x";
  MadeEstimate unknown = estimate(MadeKind::music, stranger, 10);
  EXPECT_FALSE(unknown.priced);
  EXPECT_EQ(unknown.requests, 1);

  MadeVersion speaker;
  speaker.id = "maker/voice";
  speaker.listing = MadeListing::speech;
  speaker.pricing = {{"completion", "0.01"}, {"request", "0.001"}};
  // "é" written as e and a combining accent, and a flag, count once each.
  MadeEstimate v =
      estimate(MadeKind::voice, speaker, std::nullopt, 1, std::nullopt, false, "Cafe\u0301 \U0001F1EB\U0001F1F7");
  // The six are C, a, f, é, the space and the flag; counting code points would give eight. At 15
  // characters a second that is 0.4 s, and 0.001 + 0.01 * 0.4 = 0.005.
  EXPECT_DOUBLE_EQ(*v.seconds, 6.0 / 15);
  EXPECT_DOUBLE_EQ(v.spend, 0.001 + 0.01 * 6.0 / 15);
  EXPECT_EQ(estimate(MadeKind::voice, speaker, 0.1, 1, std::nullopt, false, "x").seconds, 0.1);  // not raised
  EXPECT_EQ(estimate(MadeKind::voice, speaker, std::nullopt, 1, std::nullopt, false, "").seconds, 1.0 / 15);

  struct Free {
    std::map<std::string, std::string> pricing;
    bool priced;
  };
  // The spend is 0 in each case, so priced alone tells free from unknown. An empty map means free
  // for a voice, whereas for music above it means there is no price.
  const Free frees[] = {{{}, true}, {{{"prompt", "0"}, {"completion", "0.0"}}, true}, {{{"prompt", "free"}}, false}};
  for (const Free& f : frees) {
    speaker.pricing = f.pricing;
    MadeEstimate e = estimate(MadeKind::voice, speaker, std::nullopt, 1, std::nullopt, false, "Hi");
    SCOPED_TRACE(json::dump(encode(f.pricing)));
    EXPECT_EQ(e.priced, f.priced);
    EXPECT_EQ(e.spend, 0);
  }

  MadeVersion painter;
  painter.id = "maker/paint";
  painter.listing = MadeListing::image;
  painter.pricing = {{"completion", "0.00001"}, {"request", "0.01"}};
  EXPECT_DOUBLE_EQ(estimate(MadeKind::still, painter, std::nullopt, 2).spend, 2 * (0.00001 * 1290 + 0.01));
  painter.pricing = {{"image", "0.04"}, {"image_output", "1"}};
  EXPECT_DOUBLE_EQ(estimate(MadeKind::still, painter).spend, 0.04);
  painter.pricing = {{"request", "0.01"}};
  MadeEstimate onlyRequest = estimate(MadeKind::still, painter);
  EXPECT_FALSE(onlyRequest.priced);  // a request price alone is no price of a picture
  EXPECT_DOUBLE_EQ(onlyRequest.spend, 0.01);
}

// The matching key with the best score wins, and case and hyphens in a key don't matter. The keys
// priced at 9 are for something other than a plain second of film and have to be passed over, so a
// 9 in a result shows that one got through.
TEST(MadeEstimator, PerSecondPriceKeysScoreByResolutionSoundAndStart) {
  MadeVersion v;
  v.id = "maker/video";
  v.listing = MadeListing::video;
  v.skus = {{"Image-To-Video_Per_Second", "0.30"}, {"text_to_video_per_second", "0.25"}, {"per_second_720p", "0.10"},
            {"per_second_reference", "9"},         {"per_second_minimum", "9"},          {"per_megapixel_second", "9"},
            {"continuation_per_second", "9"},      {"per_second_broken", "n/a"}};
  struct Case {
    std::optional<std::string> resolution;
    bool fromImage;
    double expected;
  };
  const Case cases[] = {
      {std::nullopt, false, 0.25},  // text to video +1; image to video skipped
      {std::nullopt, true, 0.30},   // image to video +1 over text to video -1
      {"720P", false, 0.10},        // the tag scores 4
      {"1080p", true, 0.30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution.value_or("(none)") + (c.fromImage ? " from an image" : ""));
    EXPECT_DOUBLE_EQ(E::perSecond(v, c.resolution, false, c.fromImage).value(), c.expected);
  }

  MadeVersion cents;
  cents.listing = MadeListing::video;
  cents.skus = {{"cents_per_second_output", "28"}};
  EXPECT_DOUBLE_EQ(E::perSecond(cents, std::nullopt, true, false).value(), 0.28);

  MadeVersion tokens;
  tokens.listing = MadeListing::video;
  // A second takes width * height * 24 / 1024 tokens. At 1080p that is 48600, or 0.0972; without a
  // resolution 1280 by 720 is assumed, giving 21600 tokens or 0.0432. The one-second shot at the
  // end is therefore below the 10 cents it is raised to.
  tokens.skus = {{"video_tokens", "0.000002"}, {"minimum_cents_per_generation", "10"}};
  EXPECT_DOUBLE_EQ(E::perSecond(tokens, "1080p", false, false).value(), 0.000002 * 2073600 * 24 / 1024);
  EXPECT_DOUBLE_EQ(E::perSecond(tokens, "480p", false, false).value(), 0.000002 * 409920 * 24 / 1024);
  EXPECT_DOUBLE_EQ(E::perSecond(tokens, std::nullopt, false, false).value(), 0.000002 * 921600 * 24 / 1024);
  EXPECT_DOUBLE_EQ(E::perSecond(veo(), "8K", false, false).value(), 0.20);  // no 8k keys: the untagged ones
  EXPECT_FALSE(E::perSecond(MadeVersion(), std::nullopt, false, false));
  // A cheap shot is raised to the version's minimum.
  EXPECT_DOUBLE_EQ(estimate(MadeKind::shot, tokens, 1).spend, 0.10);
}

TEST(MadeEstimator, LengthsResolutionsAndClips) {
  MadeVersion v;
  v.listing = MadeListing::video;
  // Listed out of order, so a search that expects a sorted list fails here. The shortest length
  // that covers the wish wins, else the longest: 5 gives 6 and 9 gives 8. A tiny excess is let
  // pass, so 6.0005 stays at 6.
  v.durations = {8, 4, 6};
  EXPECT_EQ(E::videoDuration(v, 5), 6);
  EXPECT_EQ(E::videoDuration(v, 9), 8);
  EXPECT_EQ(E::videoDuration(v, 7.9995), 8);
  EXPECT_EQ(E::videoDuration(v, 6.0005), 6);
  EXPECT_EQ(E::videoDuration(v, nan), 8);
  // Without a list the wish is rounded up to whole seconds and held between 1 and the largest
  // count.
  EXPECT_EQ(E::videoDuration(MadeVersion(), 0.2), 1);
  EXPECT_EQ(E::videoDuration(MadeVersion(), 4.1), 5);
  EXPECT_EQ(E::videoDuration(MadeVersion(), -3), 1);
  EXPECT_EQ(E::videoDuration(MadeVersion(), 1e300), most);
  EXPECT_EQ(E::videoDuration(MadeVersion(), inf), most);
  EXPECT_EQ(E::videoDuration(MadeVersion(), nan), 1);

  struct Res {
    std::vector<std::string> listed;
    std::optional<std::string> expected;
  };
  // The expectations fit an order of 1080p, 768p, 720p and then the first listed, so 480p doesn't
  // win over "wide".
  const Res resolutions[] = {{{"4K", "720p", "480p"}, "720p"},   {{"2K", "4K"}, "2K"},       {{"wide", "480p"}, "wide"},
                             {{"480p", "4K", "1080p"}, "1080p"}, {{"720p", "768p"}, "768p"}, {{}, std::nullopt}};
  for (const Res& r : resolutions) {
    v.resolutions = r.listed;
    SCOPED_TRACE(json::dump(encode(r.listed)));
    EXPECT_EQ(E::videoResolution(v), r.expected);
  }
  // Made small where the film is sharpened here afterwards, except at best.
  EXPECT_EQ(E::videoResolution(veo(), FilmQuality::balanced, true), "720p");
  EXPECT_EQ(E::videoResolution(veo(), FilmQuality::fastest, true), "720p");
  EXPECT_EQ(E::videoResolution(veo(), FilmQuality::best, true), "1080p");
  EXPECT_EQ(E::videoResolution(veo(), FilmQuality::balanced, false), "1080p");
  v.resolutions = {"1080p", "768p"};
  EXPECT_EQ(E::videoResolution(v, FilmQuality::faster, true), "768p");
  v.upscales = true;
  EXPECT_EQ(E::videoResolution(v, FilmQuality::faster, true), "1080p");

  // 89 s is 30 + 2 * 29.5 and just fits three clips, while 89.1 needs a fourth. Zero, nan and -inf
  // still ask for one.
  const std::pair<double, int64_t> clips[] = {{30, 1},  {30.5, 2},   {89, 3},       {89.1, 4}, {0, 1},
                                              {nan, 1}, {inf, most}, {1e300, most}, {-inf, 1}};
  for (const auto& [seconds, count] : clips) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(E::clips(seconds), count);
  }
}

// The defaults apply as if no length were given: 8 s for the shot, 5 s for the changed shot, and 3
// / 15 = 0.2 s for "abc". A finite 1e300 is kept and held at the largest count.
TEST(MadeEstimator, LengthsThatAreNotFiniteCountAsNotGivenAndCountsSaturate) {
  MadeEstimate shot = estimate(MadeKind::shot, veo(), inf, 1, std::nullopt, true);
  EXPECT_EQ(shot.duration, 8);
  EXPECT_DOUBLE_EQ(shot.spend, 3.20);
  EXPECT_EQ(estimate(MadeKind::music, lyria(), nan).requests, 1);
  EXPECT_EQ(estimate(MadeKind::changedShot, aleph(), -inf).seconds, 5);
  EXPECT_EQ(estimate(MadeKind::voice, tts(), nan, 1, std::nullopt, false, "abc").seconds, 0.2);
  EXPECT_DOUBLE_EQ(estimate(MadeKind::upscale, sharpener(), 5, 1, std::nullopt, false, "", nan).spend, 0.41472);

  MadeEstimate long_ = estimate(MadeKind::music, lyria(), 1e300, most);
  EXPECT_EQ(long_.requests, most);  // clips times two ways, held at the largest count
  EXPECT_TRUE(std::isfinite(long_.spend));
  EXPECT_EQ(estimate(MadeKind::still, banana(), std::nullopt, std::numeric_limits<int64_t>::min()).requests, 1);

  MadeVersion open;
  open.listing = MadeListing::video;
  open.skus = {{"per_second", "1"}};
  EXPECT_EQ(estimate(MadeKind::shot, open, 1e300).duration, most);
}

// Half a cent is rounded away from zero by its decimal value: 1.005 is stored slightly below
// itself, and plain formatting would give $1.00. A result that rounds to zero carries no minus
// sign.
TEST(MadeFormat, MoneyAndLengthTexts) {
  const std::pair<double, std::string_view> money[] = {{0.005, "$0.01"},
                                                       {0.075, "$0.08"},
                                                       {30 * 0.0025, "$0.08"},
                                                       {1.005, "$1.01"},
                                                       {3.2, "$3.20"},
                                                       {0, "$0.00"},
                                                       {0.004999, "$0.00"},
                                                       {9.995, "$10.00"},
                                                       {-0.5, "$-0.50"},
                                                       {-0.001, "$0.00"},
                                                       {-0.005, "$-0.01"},
                                                       {50, "$50.00"},
                                                       {1e20, "$100000000000000000000.00"},
                                                       {inf, "$∞"},
                                                       {nan, "$—"}};
  for (const auto& [dollars, text] : money) {
    SCOPED_TRACE(dollars);
    EXPECT_EQ(F::money(dollars), text);
  }
  // Seconds are rounded before the split into minutes, so 59.5 reads 1:00 and not 0:60. 1e300 is
  // held at the largest int64, which leaves 7 when divided by 60, while inf reads 0:00.
  const std::pair<double, std::string_view> lengths[] = {
      {59.5, "1:00"}, {65, "1:05"},   {3600, "60:00"}, {0.4, "0:00"}, {0.5, "0:01"},
      {-65, "-1:05"}, {-0.4, "0:00"}, {nan, "0:00"},   {inf, "0:00"}, {1e300, "153722867280912930:07"}};
  for (const auto& [seconds, text] : lengths) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(F::length(seconds), text);
  }
}

// An absent field leaves out its key and doesn't write a null, and decoding has to bring back an
// equal estimate.
TEST(MadeEstimate, CodingLeavesOutWhatIsAbsent) {
  MadeEstimate e{0.12, std::nullopt, 3, std::nullopt, std::nullopt, true};
  EXPECT_EQ(json::dump(encode(e)), R"({"priced":true,"requests":3,"spend":0.12})");
  MadeEstimate shot = estimate(MadeKind::shot, veo(), 5);
  EXPECT_EQ(decode<MadeEstimate>(encode(shot)), shot);
  EXPECT_EQ(encode(shot)["resolution"], "1080p");
}

}  // namespace
}  // namespace korvessan::madeestimatortest
