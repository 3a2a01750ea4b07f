/*
 * Checks how a made kind and a model version derive their properties, mostly through tables of
 * inputs and expected answers. The version tests start from one plain version, change its id,
 * listing, prices or frames, and ask what it can then do, so each expectation rests on the field
 * just changed. Encoding to JSON and back must give an equal value, and unknown texts or absent
 * fields must throw. SCOPED_TRACE names the row in hand when an expectation in a loop fails.
 */
#include "core/made/MadeVersion.hpp"
#include "core/made/SpendLedger.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

// Sets only the id, name and listing and leaves every other field at its default, so a capability
// seen in a test comes from the id or from what the test sets afterwards.
MadeVersion video(std::string id) {
  MadeVersion v;
  v.id = std::move(id);
  v.name = "Some model";
  v.listing = MadeListing::video;
  return v;
}

TEST(MadeKind, EachKindHasItsFixedProperties) {
  struct Row {
    MadeKind kind;
    std::string_view label;
    MadeListing listing;
    bool picture, madeShot, seconds, range;
  };
  const Row rows[] = {
      {MadeKind::music, "Music", MadeListing::audio, false, false, true, false},
      {MadeKind::soundEffect, "Sound effect", MadeListing::audio, false, false, true, false},
      {MadeKind::voice, "Voice", MadeListing::speech, false, false, false, false},
      {MadeKind::still, "Still", MadeListing::image, true, false, false, false},
      {MadeKind::shot, "New shot", MadeListing::video, true, true, true, false},
      {MadeKind::extension, "Extended shot", MadeListing::video, true, true, true, false},
      {MadeKind::bridge, "Bridge", MadeListing::video, true, true, true, false},
      {MadeKind::changedShot, "Changed shot", MadeListing::video, true, true, false, true},
      {MadeKind::slowMotion, "Slow motion", MadeListing::video, true, false, false, true},
      {MadeKind::upscale, "Sharpened", MadeListing::video, true, false, false, true},
  };
  // ASSERT rather than EXPECT, because the loop indexes allCases by row and must not run with
  // tables of different lengths. A new kind needs a row here, at the same position as in allCases.
  ASSERT_EQ(std::size(rows), MadeKind::allCases.size());
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(std::string(row.kind.rawValue()));
    EXPECT_EQ(MadeKind::allCases[i], row.kind);
    EXPECT_EQ(row.kind.label(), row.label);
    EXPECT_EQ(row.kind.listing(), row.listing);
    EXPECT_EQ(row.kind.isPicture(), row.picture);
    EXPECT_EQ(row.kind.isMadeShot(), row.madeShot);
    EXPECT_EQ(row.kind.needsSeconds(), row.seconds);
    EXPECT_EQ(row.kind.worksOnRange(), row.range);
    // Every made kind is spent under the spend kind of its own name.
    EXPECT_EQ(enumName(row.kind.spendKind()), row.kind.rawValue());
    EXPECT_EQ(decode<MadeKind>(encode(row.kind)), row.kind);
  }
}

TEST(MadeKind, RawTextsAreCaseSensitive) {
  // "Music" is the label of MadeKind::music, not its raw text. The name look-up reports a miss
  // with an empty result, while decode throws for the same text.
  EXPECT_FALSE(enumFromName<MadeKind>("Music"));
  EXPECT_THROW(decode<MadeKind>(JSONValue("Music")), KorvessanError);
  EXPECT_THROW(decode<MadeListing>(JSONValue("Video")), KorvessanError);
  EXPECT_EQ(decode<MadeListing>(JSONValue("speech")), MadeListing::speech);
}

TEST(MadeVersion, DisplayNamesDropTheMakerTheRemarkAndPreview) {
  struct Case {
    std::string name, id, expected;
  };
  // For "Google: Veo 3.1 Preview" the text up to the first ": " goes, then the closing "Preview",
  // leaving "Veo 3.1". The Lyria row needs both the bracketed remark and the closing word removed.
  // An empty name falls back to the id, which gets the same trimming, and a name that is only
  // "Preview" stays, as nothing would be left. The openai/tts-1-hd row keeps its maker, without
  // the colon.
  const Case cases[] = {
      {"Google: Veo 3.1 Preview", "google/veo-3.1", "Veo 3.1"},
      {"OpenAI: GPT-4o mini TTS", "x/y", "GPT-4o mini TTS"},
      {"OpenAI: TTS 1 HD", "openai/tts-1-hd", "OpenAI TTS 1 HD"},
      {"Runway: Aleph 2.0 (video to video)", "runway/aleph-2", "Aleph 2.0"},
      {"Lyria 3 Clip (Preview) Preview", "g/l", "Lyria 3 Clip"},
      // Only the first ": " splits.
      {"A: B: C", "a/b", "B: C"},
      {"", "google/veo-3.1", "google/veo-3.1"},
      {"", "maker: Thing Preview", "Thing"},
      {"Preview", "p", "Preview"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " / " + c.id);
    EXPECT_EQ(MadeVersion::displayName(c.name, c.id), c.expected);
  }
}

TEST(MadeVersion, CapabilitiesFollowTheIdTheListingAndThePrices) {
  MadeVersion hailuo = video("minimax/hailuo-3-max");
  // The listing offers a last frame, yet the id hailuo-3-max rules it out. The copy below differs
  // only in its id and takes one.
  hailuo.frames = {"first_frame", "last_frame"};
  EXPECT_FALSE(hailuo.takesLastFrame());
  EXPECT_FALSE(hailuo.takesReferences());
  EXPECT_TRUE(hailuo.makesShots());

  MadeVersion hailuo3 = hailuo;
  hailuo3.id = "minimax/hailuo-3";
  EXPECT_TRUE(hailuo3.takesLastFrame());
  EXPECT_TRUE(hailuo3.takesReferences());
  EXPECT_FALSE(hailuo3.takesReferencesWithFrames());

  MadeVersion sharpener = video("topaz/upscale-video");
  // A version that upscales takes video as input but counts neither as changing video nor as
  // making shots.
  sharpener.upscales = true;
  EXPECT_FALSE(sharpener.changesVideo());
  EXPECT_FALSE(sharpener.makesShots());
  EXPECT_TRUE(sharpener.takesVideo());

  MadeVersion aleph = video("runway/aleph-2");
  EXPECT_TRUE(aleph.changesVideo());
  EXPECT_TRUE(aleph.takesVideo());
  EXPECT_FALSE(aleph.makesShots());
  // The id alone isn't enough: the same model under the image listing no longer changes video.
  MadeVersion alephImage = aleph;
  alephImage.listing = MadeListing::image;
  EXPECT_FALSE(alephImage.changesVideo());

  EXPECT_FALSE(video("heygen/avatar-4").makesShots());
  MadeVersion withInput = video("kling/v3");
  // A price key that names video input is enough to show that the model accepts video, whatever
  // its id.
  withInput.skus = {{"per_second_video_input", "0.1"}};
  EXPECT_TRUE(withInput.takesVideo());

  MadeVersion seed;
  seed.id = "bytedance-seed/seed-audio-1-0";
  EXPECT_TRUE(seed.makesEffects());
  seed.id = "Bytedance-seed/seed-audio-1-0";  // exact, case-sensitive tests
  EXPECT_FALSE(seed.makesEffects());

  EXPECT_TRUE(MadeVersion::frameInterpolation().isLocal());
  EXPECT_TRUE(MadeVersion::superResolution().isLocal());
  EXPECT_EQ(MadeVersion::superResolution().name, "This computer");
  EXPECT_FALSE(MadeVersion::superResolution().upscales);
}

TEST(MadeVersion, AlwaysMakesSoundOnlyWhenEverySecondPriceHasSound) {
  struct Case {
    std::map<std::string, std::string> skus;
    bool expected;
  };
  // Only prices by the second count, and at least one is needed. A price per generation is
  // ignored, so it neither grants sound by itself nor spoils the row where the one price by the
  // second has audio. A plain "duration_seconds" says nothing of audio and gives false.
  const Case cases[] = {
      {{}, false},
      {{{"per_generation", "0.5"}}, false},
      {{{"duration_seconds_with_audio", "0.4"}, {"duration_seconds_without_audio", "0.2"}}, false},
      {{{"duration_seconds_with_audio", "0.4"}, {"duration_seconds_with_audio_4k", "0.6"}}, true},
      {{{"duration_seconds_with_audio", "0.4"}, {"per_generation", "1"}}, true},
      {{{"duration_seconds", "0.4"}}, false},
  };
  for (const Case& c : cases) {
    MadeVersion v = video("google/veo-3.1");
    v.skus = c.skus;
    SCOPED_TRACE(json::dump(encode(v.skus)));
    EXPECT_EQ(v.alwaysMakesSound(), c.expected);
  }
}

TEST(MadeVersion, APriceIsAFiniteNumberAboveZero) {
  MadeVersion v = video("a/b");
  // The whole text must be a number: "0.4 dollars" is refused instead of being read as 0.4. "inf"
  // and "nan" are texts that common number parsers accept, hence the finite rule, and a leading
  // plus must work although std::from_chars refuses one. Zero gives no price at all, not a price
  // of 0.
  v.pricing = {{"zero", "0"},  {"word", "free"},        {"completion", "0.0025"}, {"negative", "-1"}, {"inf", "inf"},
               {"nan", "nan"}, {"tail", "0.4 dollars"}, {"plus", "+0.5"},         {"exp", "1.5e-6"},  {"blank", ""}};
  EXPECT_FALSE(v.price("zero"));
  EXPECT_FALSE(v.price("word"));
  EXPECT_FALSE(v.price("missing"));
  EXPECT_FALSE(v.price("negative"));
  EXPECT_FALSE(v.price("inf"));
  EXPECT_FALSE(v.price("nan"));
  EXPECT_FALSE(v.price("tail"));
  EXPECT_FALSE(v.price("blank"));
  EXPECT_EQ(v.price("completion"), 0.0025);
  EXPECT_EQ(v.price("plus"), 0.5);
  EXPECT_EQ(v.price("exp"), 1.5e-6);
}

TEST(MadeVersion, DecodingNeedsEveryFieldButMakesSound) {
  MadeVersion v = video("google/veo-3.1");
  v.skus = {{"duration_seconds_with_audio", "0.40"}};
  v.durations = {4, 6, 8};
  v.frames = {"first_frame"};
  v.makesSound = true;
  JSONValue coded = encode(v);
  EXPECT_EQ(coded["listing"], "video");
  EXPECT_EQ(decode<MadeVersion>(coded), v);
  EXPECT_EQ(hashValue(decode<MadeVersion>(coded)), hashValue(v));

  // Erases from a copy, so the full JSON stays intact for the checks below. An absent makesSound
  // decodes as unknown, which differs from the true that was encoded.
  JSONValue noSound = coded;
  noSound.erase("makesSound");
  MadeVersion decoded = decode<MadeVersion>(noSound);
  EXPECT_FALSE(decoded.makesSound.has_value());
  EXPECT_NE(decoded, v);

  for (const char* key : {"skus", "pricing", "durations", "frames", "upscales", "listing", "name"}) {
    SCOPED_TRACE(key);
    JSONValue without = coded;
    without.erase(key);
    EXPECT_THROW(decode<MadeVersion>(without), KorvessanError);
  }
  JSONValue fraction = coded;
  // Durations are whole seconds, and 4.5 must throw instead of being cut to 4.
  fraction["durations"] = {4.5};
  EXPECT_THROW(decode<MadeVersion>(fraction), KorvessanError);
}

}  // namespace
}  // namespace korvessan
