/*
 * Checks a clip's defaults, JSON form, time mapping, sound range, track name and effect lookup. A
 * helper builds each clip from seconds, and the tests then set the optional fields they need.
 * Times are compared as exact MediaTime values rather than as doubles, so conversions through
 * speed must land on the same rational time. Required members are removed one at a time to see
 * that the error names the right one.
 */
#include "core/model/Clip.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace korvessan;

namespace {

MediaTime secs(double s) {
  return MediaTime::fromSeconds(s);
}

// Fixes identity, kind and layer, so tests vary only the numbers that drive timing. The first
// argument is the place in the sequence; the next two select the part of the source.
Clip clipAt(double start, double sourceStart, double sourceDuration, double speed) {
  return Clip("clip-1", "asset-1", "Take 1", ClipKind::video, 0, secs(start),
              MediaRange(secs(sourceStart), secs(sourceDuration)), speed);
}

TEST(Clip, NewClipAndItsJSON) {
  Clip c = clipAt(0, 0, 4, 1);
  // A new clip takes its own id as its lineage.
  EXPECT_EQ(c.lineageID, "clip-1");
  EXPECT_EQ(c.grade, (ColorGrade{0, 1, 1, 0, 0}));
  EXPECT_EQ(c.framing, (Framing{true, 1, 0, 0, 1}));
  EXPECT_TRUE(c.audioOverrides.empty());
  EXPECT_EQ(
      encodeText(c),
      R"({"assetID":"asset-1","audioOverrides":{},"framing":{"fit":true,"offsetX":0,"offsetY":0,"opacity":1,"scale":1},)"
      R"("grade":{"contrast":1,"exposure":0,"saturation":1,"temperature":0,"tint":0},"id":"clip-1","kind":"video",)"
      R"("layer":0,"lineageID":"clip-1","name":"Take 1","sourceRange":{"duration":{"timescale":600000,"value":2400000},)"
      R"("start":{"timescale":600000,"value":0}},"speed":1,"start":{"timescale":600000,"value":0}})");

  // The eleven required keys, and nothing more, make a clip.
  JSONValue j = encode(c);
  // The asset is optional, as for a clip without media, so dropping it from the twelve written
  // keys leaves the eleven required ones.
  j.erase("assetID");
  Clip bare = decode<Clip>(j);
  EXPECT_FALSE(bare.assetID);
  EXPECT_FALSE(bare.effects);
  EXPECT_FALSE(bare.transition);
  EXPECT_EQ(encode(bare).size(), 11u);
  for (const char* key : {"id", "lineageID", "name", "kind", "layer", "start", "sourceRange", "speed", "grade",
                          "framing", "audioOverrides"}) {
    SCOPED_TRACE(key);
    JSONValue broken = j;
    broken.erase(key);
    try {
      decode<Clip>(broken);
      ADD_FAILURE() << "decoded";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.message(), std::string(key) + " is required.");
    }
  }
  JSONValue badKind = j;
  badKind["kind"] = "Video";
  EXPECT_THROW(decode<Clip>(badKind), KorvessanError);
  JSONValue badGrade = j;
  badGrade["grade"].erase("tint");
  try {
    decode<Clip>(badGrade);
    ADD_FAILURE();
  } catch (const KorvessanError& e) {
    // Errors inside a nested object are prefixed with the member that holds it.
    EXPECT_EQ(e.message(), "grade.tint is required.");
  }
}

TEST(Clip, EveryOptionalFieldRoundTrips) {
  // Sets all sixteen optional members. Together with the twelve keys of a plain clip they make the
  // 28 counted below, so a member forgotten by the encoder changes the count.
  Clip c = clipAt(1, 2, 3, 1.5);
  c.audioOverrides["2"] = AudioSettings(true, -6);
  c.title = "Hello";
  c.effects = std::vector<ClipEffect>{ClipEffect("fx-1", "blur", {{"amount", 0.3}})};
  c.blend = "screen";
  c.aboveLook = true;
  c.transition = ClipTransition("dipToBlack", 10, 0, 10 / 30.0);
  c.gainDB = -3;
  c.gainKeys = std::vector<Keyframe>{{0, 0}, {1, -6, "smooth"}};
  c.duckKeys = std::vector<Keyframe>{{0, -12}};
  c.fadeIn = 0.1;
  c.fadeOut = 0.2;
  c.soundLead = 0.3;
  c.soundTail = 0.4;
  c.hold = MediaTime(1001, 30000);
  c.synced = true;
  c.layout = ClipLayout{FrameLayout{}, ClipLayout::Role::screen, true};
  // False is still a present value: it must be written and must not collapse into an absent
  // member.
  c.joined = false;
  JSONValue j = encode(c);
  EXPECT_EQ(j.size(), 28u);
  EXPECT_EQ(j["layout"]["role"], "screen");
  Clip back = decode<Clip>(j);
  EXPECT_EQ(back, c);
  EXPECT_EQ(std::hash<Clip>{}(back), std::hash<Clip>{}(c));
  // 2002/60000 reduces to 1001/30000. Since the two clips are equal, their hashes must agree as
  // well, so hashing cannot use the raw value and timescale.
  back.hold = MediaTime(2002, 60000);  // the same time written otherwise
  EXPECT_EQ(back, c);
  EXPECT_EQ(std::hash<Clip>{}(back), std::hash<Clip>{}(c));
  back.grade.exposure = 0.5;
  EXPECT_NE(back, c);

  JSONValue badRole = j;
  badRole["layout"]["role"] = "director";
  EXPECT_THROW(decode<Clip>(badRole), KorvessanError);
  JSONValue badEffect = j;
  badEffect["effects"][0].erase("id");
  try {
    decode<Clip>(badEffect);
    ADD_FAILURE();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.message(), "effects[0].id is required.");
  }
}

TEST(Clip, TimeFunctions) {
  struct Case {
    const char* name;
    Clip clip;
    double duration;
  };
  // Four source seconds at speed 2 would last 2 seconds; the hold replaces that, so the clip lasts
  // 3.
  Clip held = clipAt(0, 0, 4, 2);
  held.hold = secs(3);
  // Without a hold the length is source duration divided by speed, so 4.5 seconds at speed 3 last
  // 1.5. The 0.7 row needs rounding to the time scale, as neither number is exact in binary.
  const Case cases[] = {
      {"speed 2", clipAt(0, 0, 4, 2), 2},
      {"speed 0.5", clipAt(0, 0, 4, 0.5), 8},
      {"speed 3", clipAt(0, 0, 4.5, 3), 1.5},
      {"speed 0.7", clipAt(0, 0, 0.7, 0.7), 1},
      {"held", held, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.clip.duration(), secs(c.duration));
    EXPECT_EQ(c.clip.end(), c.clip.start + secs(c.duration));
    EXPECT_EQ(c.clip.range(), MediaRange(c.clip.start, secs(c.duration)));
  }

  Clip c = clipAt(10, 100, 8, 2);
  // Source time is 100 + (12 - 10) * 2 = 104, and the inverse is 10 + (104 - 100) / 2 = 12.
  EXPECT_EQ(c.sourceTime(secs(12)), secs(104));
  EXPECT_EQ(c.sequenceTime(secs(104)), secs(12));
  // Unclamped on both sides.
  EXPECT_EQ(c.sourceTime(secs(8)), secs(96));
  // The clip ends at 14, yet source time 120 maps to 10 + 20 / 2 = 20. Callers who need a time
  // inside the clip must limit it themselves.
  EXPECT_EQ(c.sequenceTime(secs(120)), secs(20));
  // A held clip shows one frame, so every sequence time gives the source start; the inverse has no
  // single answer and returns the clip's start.
  for (double t : {0.0, 11.0, 99.0}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(held.sourceTime(secs(t)), held.sourceRange.start);
    EXPECT_EQ(held.sequenceTime(secs(t)), held.start);
  }

  // Frames at 30000/1001 map through speed 1 exactly.
  Clip ntsc("clip-2", "asset-1", "n", ClipKind::video, 0, MediaTime(1001, 30000),
            MediaRange(MediaTime(3003, 30000), MediaTime(30030, 30000)), 1);
  // In units of 1/30000 this is 3003 + (2002 - 1001) = 4004, with no rounding to another time
  // scale.
  EXPECT_EQ(ntsc.sourceTime(MediaTime(2002, 30000)), MediaTime(4004, 30000));
  EXPECT_EQ(ntsc.end(), MediaTime(31031, 30000));

  // A speed that is no positive number gives invalid times, never a crash.
  for (double speed : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    // Invalidity has to spread from the duration to everything derived from it, so a caller can
    // test any of these results.
    SCOPED_TRACE(speed);
    Clip odd = clipAt(0, 0, 4, speed);
    EXPECT_FALSE(odd.duration().isValid());
    EXPECT_FALSE(odd.end().isValid());
    EXPECT_FALSE(odd.range().isValid());
    EXPECT_FALSE(odd.sourceTime(secs(1)).isValid());
    EXPECT_FALSE(odd.sequenceTime(secs(1)).isValid());
    EXPECT_FALSE(odd.soundRange().isValid());
  }
}

TEST(Clip, SoundRange) {
  Clip c = clipAt(10, 0, 2, 1);
  EXPECT_EQ(c.soundRange(), c.range());
  c.soundLead = 0.5;
  c.soundTail = 0.25;
  // The lead moves the start back to 10 - 0.5 = 9.5, and both extras lengthen the range: 2 + 0.5 +
  // 0.25 = 2.75.
  EXPECT_EQ(c.soundRange(), MediaRange(secs(9.5), secs(2.75)));
  Clip early = clipAt(0.2, 0, 1, 1);
  early.soundLead = 0.5;
  // The start may fall before zero; 0.2 - 0.5 is not clamped.
  EXPECT_EQ(early.soundRange().start, secs(-0.3));
  early.soundTail = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(early.soundRange().duration.isValid());
  EXPECT_FALSE(early.soundRange().isValid());
}

TEST(Clip, TrackNamesAndEffects) {
  struct Case {
    ClipKind kind;
    int64_t layer;
    const char* name;
  };
  // The number shown is layer plus one, and titles share the V tracks with video. The largest
  // layer must give one more than int64_t can hold, so the addition cannot be done in that type.
  const Case cases[] = {
      {ClipKind::video, 0, "V1"},
      {ClipKind::title, 2, "V3"},
      {ClipKind::audio, 0, "A1"},
      {ClipKind::audio, 1, "A2"},
      {ClipKind::video, std::numeric_limits<int64_t>::max(), "V9223372036854775808"},
      {ClipKind::video, -1, "V0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clip clip = clipAt(0, 0, 1, 1);
    clip.kind = c.kind;
    clip.layer = c.layer;
    EXPECT_EQ(clip.trackName(), c.name);
  }

  Clip c = clipAt(0, 0, 1, 1);
  EXPECT_FALSE(c.effect("fx-1"));
  // Two effects share the id fx-1; the lookup returns the first in list order, which is blur.
  c.effects =
      std::vector<ClipEffect>{ClipEffect("fx-1", "blur"), ClipEffect("fx-2", "sharpen"), ClipEffect("fx-1", "mask")};
  ASSERT_TRUE(c.effect("fx-1"));
  EXPECT_EQ(c.effect("fx-1")->name, "blur");
  EXPECT_EQ(c.effect("fx-2")->name, "sharpen");
  EXPECT_FALSE(c.effect("fx-3"));
}

}  // namespace
