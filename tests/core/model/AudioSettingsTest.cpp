/*
 * Checks how AudioSettings and its effects are written as JSON, read back, compared, hashed and
 * patched. Encoded text is compared in full, so a changed default, key order or number format
 * fails here. The patch test starts from one base value and compares results with hand-edited
 * copies, which also catches a field that should have stayed as it was.
 */
#include "core/model/AudioSettings.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

TEST(AudioSettings, NewSettingsJSON) {
  // The two raw strings join into one literal. Keys come in alphabetical order, and thresholdDB is
  // -20 even while the compressor is off.
  EXPECT_EQ(encodeText(AudioSettings(false, 0)),
            R"({"effects":{"bassDB":0,"compressor":false,"highPassHz":0,"limiter":false,"thresholdDB":-20,)"
            R"("trebleDB":0},"fadeIn":0,"fadeOut":0,"gainDB":0,"muted":false})");
  AudioSettings s(true, -3.5);
  s.effects.highPassHz = 80;
  EXPECT_EQ(decodeText<AudioSettings>(encodeText(s)), s);
  EXPECT_EQ(encodeText(DuckSettings("A1", -6, 0.25, 0.5)), R"({"attack":0.25,"dB":-6,"release":0.5,"under":"A1"})");

  struct Bad {
    const char* text;
    const char* message;
  };
  const std::string effects =
      R"("effects":{"bassDB":0,"compressor":false,"highPassHz":0,"limiter":false,"trebleDB":0})";
  EXPECT_THROW(decodeText<AudioSettings>(R"({"fadeIn":0,"fadeOut":0,"gainDB":0,"muted":false})"), KorvessanError);
  try {
    // Here effects is present but lacks thresholdDB, so the message gives the dotted path; a
    // missing top-level key, like release below, is named alone.
    decodeText<AudioSettings>("{" + effects + R"(,"fadeIn":0,"fadeOut":0,"gainDB":0,"muted":false})");
    ADD_FAILURE();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.message(), "effects.thresholdDB is required.");
  }
  try {
    decodeText<DuckSettings>(R"({"attack":0.25,"dB":-6,"under":"A1"})");
    ADD_FAILURE();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.message(), "release is required.");
  }
}

TEST(AudioSettings, EqualityAndHash) {
  // 0 and -0.0 compare equal but differ in their bits, so a hash over the raw bits would break the
  // rule that equal values hash alike.
  AudioSettings a(false, 0), b(false, -0.0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<AudioSettings>{}(a), std::hash<AudioSettings>{}(b));
  b.effects.thresholdDB = -30;  // the compressor is off, yet the settings differ
  EXPECT_NE(a, b);
  EXPECT_NE(std::hash<AudioSettings>{}(a), std::hash<AudioSettings>{}(b));
}

TEST(AudioEffects, IsActive) {
  struct Case {
    const char* name;
    void (*change)(AudioEffects&);
    bool active;
  };
  // A bass cut of -2 counts as much as a treble boost of 0.5, but a high-pass of -10 doesn't, and
  // a threshold does nothing without the compressor.
  const Case cases[] = {
      {"defaults", [](AudioEffects&) {}, false},
      {"threshold alone", [](AudioEffects& e) { e.thresholdDB = -30; }, false},
      {"negative high-pass", [](AudioEffects& e) { e.highPassHz = -10; }, false},
      {"high-pass", [](AudioEffects& e) { e.highPassHz = 80; }, true},
      {"bass", [](AudioEffects& e) { e.bassDB = -2; }, true},
      {"treble", [](AudioEffects& e) { e.trebleDB = 0.5; }, true},
      {"compressor", [](AudioEffects& e) { e.compressor = true; }, true},
      {"limiter", [](AudioEffects& e) { e.limiter = true; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioEffects e;
    c.change(e);
    EXPECT_EQ(e.isActive(), c.active);
  }
}

TEST(AudioSettings, ApplyingPatches) {
  AudioSettings base(false, -1);
  base.fadeIn = 0.5;
  base.effects.highPassHz = 80;
  base.effects.compressor = true;
  base.effects.thresholdDB = -24;

  EXPECT_EQ(base.applying(JSONValue::object()), base);

  AudioSettings muted = base.applying(json::parse(R"({"muted":true})"));
  AudioSettings want = base;
  want.muted = true;
  EXPECT_EQ(muted, want);

  // Effects merge key by key: naming the limiter alone must keep the high-pass at 80, the
  // compressor on and the threshold at -24.
  AudioSettings limited = base.applying(json::parse(R"({"effects":{"limiter":true}})"));
  want = base;
  want.effects.limiter = true;
  EXPECT_EQ(limited, want);

  AudioSettings louder = base.applying(json::parse(R"({"gainDB":-3,"colour":"blue"})"));
  EXPECT_EQ(louder.gainDB, -3);
  EXPECT_EQ(louder.fadeIn, 0.5);

  auto merged = base.merging(json::parse(R"({"gainDB":-3,"colour":"blue","effects":{"bassDB":2}})"));
  ASSERT_TRUE(merged);
  EXPECT_EQ((*merged)["colour"], "blue");
  EXPECT_EQ((*merged)["effects"]["bassDB"], 2);
  EXPECT_EQ((*merged)["effects"]["highPassHz"], 80);

  // One value of the wrong type refuses the patch: 1 is no boolean, and null doesn't mean "leave
  // alone".
  for (const char* patch : {R"({"effects":true})", R"({"effects":null})", R"({"gainDB":"-3"})",
                            R"({"effects":{"limiter":1}})", R"({"muted":null})"}) {
    SCOPED_TRACE(patch);
    try {
      base.applying(json::parse(patch));
      ADD_FAILURE() << "applied";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "bad_argument");
      EXPECT_EQ(e.message(), "audio settings: {muted, gainDB, fadeIn, fadeOut, effects}, naming only what changes.");
      EXPECT_FALSE(e.index);
    }
  }
  // A patch that isn't an object is no error: merging gives nothing and applying returns the base
  // unchanged.
  for (const char* patch : {"[1]", "3", R"("muted")", "null"}) {
    SCOPED_TRACE(patch);
    EXPECT_FALSE(base.merging(json::parse(patch)));
    EXPECT_EQ(base.applying(json::parse(patch)), base);
  }
}

}  // namespace
