/*
 * Checks how index records are stored as JSON and read back, and the small values computed from
 * them. Records pass through encode and decode, or their text forms, and are compared with literal
 * text or with the record they came from. A payload that breaks a rule must throw KorvessanError
 * instead of being patched up. The remaining tests call the helpers directly: fingerprints, the
 * test for missing descriptions, timecodes, enum names and text gists.
 */
#include "core/index/IndexRecords.hpp"
#include "core/json/Json.hpp"
#include "core/model/MediaAsset.hpp"
#include "core/model/Transcript.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace korvessan {
namespace {

// Parses a fresh object on every call, so a test can erase or overwrite one key without the change
// reaching the next case.
JSONValue takeJSON() {
  return json::parse(R"({"assetID":"a","state":"done","fingerprint":"f","shotCount":3,"described":1,
    "sheetTimes":[1.5],"loudness":[-9.03],"firstPassDone":true,"updatedAt":12.5})");
}

TEST(IndexRecords, ATakeRecordRefusesAMissingOrNullRequiredFieldAndReadsOptionalsAsAbsent) {
  const TakeIndex record = decode<TakeIndex>(takeJSON());
  EXPECT_EQ(record.state, IndexState::done);
  EXPECT_FALSE(record.step);
  EXPECT_FALSE(record.engine);
  EXPECT_FALSE(record.spend);
  ASSERT_EQ(record.loudness.size(), 1u);
  // A required field fails both when its key is gone and when it holds null. Both are tried per
  // key because a decoder could easily treat null as a default.
  for (const char* key : {"firstPassDone", "sheetTimes", "loudness", "assetID", "updatedAt", "shotCount"}) {
    SCOPED_TRACE(key);
    JSONValue missing = takeJSON();
    missing.erase(key);
    EXPECT_THROW(decode<TakeIndex>(missing), KorvessanError);
    JSONValue null = takeJSON();
    null[key] = nullptr;
    EXPECT_THROW(decode<TakeIndex>(null), KorvessanError);
  }
  // Nothing is coerced: "Done" differs from "done" only by case, 1.5 is not rounded to a count,
  // and 1 does not pass for true.
  const struct {
    const char* key;
    JSONValue value;
  } wrong[] = {{"state", "Done"}, {"shotCount", 1.5}, {"firstPassDone", 1}, {"loudness", "x"}};
  for (const auto& w : wrong) {
    SCOPED_TRACE(w.key);
    JSONValue bad = takeJSON();
    bad[w.key] = w.value;
    EXPECT_THROW(decode<TakeIndex>(bad), KorvessanError);
  }
  // For an optional field null means the same as a missing key, unlike the required ones above.
  JSONValue nulls = takeJSON();
  nulls["step"] = nullptr;
  nulls["screenTextVersion"] = nullptr;
  EXPECT_FALSE(decode<TakeIndex>(nulls).screenTextVersion);
}

TEST(IndexRecords, StoredFormKeepsFloatsShortLeavesAbsentFieldsOutAndReadsBack) {
  TakeIndex record("a/b", IndexState::looking, "/F/x.mov|10|2.0", 100);
  // These values must be written as floats. Widened to double first, 0.1f would print as
  // 0.10000000149011612, and -90 shows that a whole number carries no fraction.
  record.loudness = {-9.03f, -90.f, 0.1f};
  record.step = "shots";
  record.screenTextVersion = 1;
  const std::string text = encodeText(record);
  EXPECT_NE(text.find("\"loudness\":[-9.03,-90,0.1]"), std::string::npos) << text;
  EXPECT_NE(text.find("\"assetID\":\"a/b\""), std::string::npos) << text;
  // The search covers the whole text, so an absent optional must leave out its key and not be
  // written as null. No value in this record may contain the word either.
  EXPECT_EQ(text.find("engine"), std::string::npos);
  EXPECT_EQ(decodeText<TakeIndex>(text), record);

  // Round trips a shot first without a look, then with one whose movement and setting are absent
  // and whose flags are empty.
  Shot shot{"shot-1", "a", 1, 0, 4, {"/k/1-1.jpg"}, std::nullopt, std::nullopt};
  EXPECT_EQ(decodeText<Shot>(encodeText(shot)), shot);
  shot.look = ShotLook{"Wide on a road.", "wide", std::nullopt, {"man"}, std::nullopt, {}};
  shot.engine = "OpenRouter · m";
  EXPECT_EQ(decodeText<Shot>(encodeText(shot)), shot);
  // "hum" is not a name in soundKinds, so the record is refused instead of getting some default
  // kind.
  EXPECT_THROW(decodeText<IndexSound>(R"({"assetID":"a","start":0,"end":1,"kind":"hum","label":"x","confidence":1})"),
               KorvessanError);
  const IndexSound sound{"a", 0, 1, SoundKind::music, "music", 0.5};
  EXPECT_EQ(decodeText<IndexSound>(encodeText(sound)), sound);
  const ScreenText screen{"a", "shot-1", 0, 2, {"EXIT"}};
  EXPECT_EQ(decodeText<ScreenText>(encodeText(screen)), screen);
}

TEST(IndexRecords, Fingerprints) {
  MediaAsset take("a", "A", "/Footage/A001.mov", MediaTime(1, 1), {}, {}, 1048576, 12.25);
  EXPECT_EQ(TakeIndex::fingerprintOf(take), "/Footage/A001.mov|1048576|12.25");
  // A whole modification time keeps its ".0". A change to this format would make fingerprints
  // stored earlier stop matching the same unchanged file.
  take.modifiedAt = 12;
  EXPECT_EQ(TakeIndex::fingerprintOf(take), "/Footage/A001.mov|1048576|12.0");

  auto words = [](int n) {
    std::vector<TranscriptWord> out;
    for (int i = 0; i < n; ++i) out.push_back({"w" + std::to_string(i), "w", MediaRange{}});
    return out;
  };
  std::vector<SourceTranscript> list;
  EXPECT_EQ(TakeIndex::wordsFingerprintOf(list), "");
  // Both transcripts have 312 words and no selection time. The first entry is expected to win, so
  // a higher revision alone does not count.
  list.push_back(SourceTranscript("a", 1, "en", "p1", words(312)));
  list.push_back(SourceTranscript("a", 2, "en", "p2", words(312)));
  EXPECT_EQ(TakeIndex::wordsFingerprintOf(list), "1|p1|312|0.0");
  // More words win while the selection times are equal: 400 beats 312.
  list.push_back(SourceTranscript("a", 3, "en", "p3", words(400)));
  EXPECT_EQ(TakeIndex::wordsFingerprintOf(list), "3|p3|400|0.0");
  // A selection time outranks the word count, so the 312-word transcript wins again over the one
  // with 400.
  list[0].selectedAt = 5.5;
  EXPECT_EQ(TakeIndex::wordsFingerprintOf(list), "1|p1|312|5.5");
}

TEST(IndexRecords, NeedsDescriptions) {
  TakeIndex done("a", IndexState::done, "f", 0);
  // Two shots with one described leaves work to do, but only when an engine is given and it is not
  // the one already tried.
  done.shotCount = 2;
  done.described = 1;
  EXPECT_TRUE(done.needsDescriptions("E"));
  EXPECT_FALSE(done.needsDescriptions(std::nullopt));
  done.triedEngine = "E";
  EXPECT_FALSE(done.needsDescriptions("E"));
  EXPECT_TRUE(done.needsDescriptions("F"));
  // triedEngine is cleared so that the state alone can be the reason for the refusal.
  for (IndexState state : {IndexState::looking, IndexState::failed, IndexState::waiting}) {
    TakeIndex other = done;
    other.state = state;
    other.triedEngine.reset();
    EXPECT_FALSE(other.needsDescriptions("E"));
  }
  TakeIndex none("a", IndexState::done, "f", 0);
  EXPECT_FALSE(none.needsDescriptions("E"));
}

TEST(IndexRecords, Timecodes) {
  // Frames are rounded down: 59.999 s at 24 fps is frame 1439, shown as 00:59:23. The hour field
  // appears from 3600 s, 100 hours or a non-finite time gives dashes, and a negative time is held
  // at zero. A rate of 0 or NAN counts as 24, so 1.5 s gives 12 frames. At 29.97 the frame field
  // counts to 30 within real seconds; splitting 120 × 29.97 = 3596 frames by 30 would give
  // 01:59:26.
  const struct {
    double seconds, fps;
    const char* text;
  } cases[] = {{59.999, 24, "00:59:23"}, {3600, 25, "1:00:00:00"},  {359999.99, 30, "99:59:59:29"},
               {360000, 30, "--:--:--"}, {NAN, 30, "--:--:--"},     {-5, 30, "00:00:00"},
               {1.5, 0, "00:01:12"},     {1.5, NAN, "00:01:12"},    {0.99999999, 30, "00:00:29"},
               {120, 29.97, "02:00:00"}, {INFINITY, 24, "--:--:--"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(SourceTimecode::format(c.seconds, c.fps), c.text);
  }
  EXPECT_EQ(SourceTimecode::range(10, 12.5, 24), "00:10:00–00:12:12");
}

TEST(IndexRecords, CaseListsTextsAndDerivedValues) {
  std::vector<std::string> states, kinds;
  // The order of these lists is checked as well as the names, so inserting or moving a case fails
  // here.
  for (IndexState state : indexStates) states.emplace_back(enumName(state));
  for (SoundKind kind : soundKinds) kinds.emplace_back(enumName(kind));
  EXPECT_EQ(states, (std::vector<std::string>{"waiting", "looking", "done", "failed"}));
  EXPECT_EQ(kinds, (std::vector<std::string>{"speech", "laughter", "music", "applause", "wind", "traffic", "silence"}));
  const struct {
    const char* text;
    bool known;
  } texts[] = {{"done", true}, {"Done", false}, {" done", false}, {"", false}, {"DONE", false}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(enumFromName<IndexState>(t.text).has_value(), t.known);
  }
  EXPECT_EQ(enumFromName<SoundKind>("wind"), SoundKind::wind);
  EXPECT_FALSE(enumFromName<SoundKind>("Wind"));

  const Shot shot{"shot-1", "a", 1, 2.5, 6, {}, std::nullopt, std::nullopt};
  EXPECT_EQ(shot.duration(), 3.5);
  EXPECT_EQ(shot.middle(), 4.25);
  // An empty line in the middle is kept, which gives two line breaks in a row.
  EXPECT_EQ((ScreenText{"a", "s", 0, 1, {"EXIT", "", "Fire door"}}.text()), "EXIT\n\nFire door");
  EXPECT_EQ(ScreenText{}.text(), "");

  // A shot payload without a look is an undescribed shot; one without keyframes fails.
  const Shot bare = decodeText<Shot>(R"({"id":"s","assetID":"a","number":2,"start":0,"end":1,"keyframes":[]})");
  EXPECT_FALSE(bare.look);
  EXPECT_THROW(decodeText<Shot>(R"({"id":"s","assetID":"a","number":2,"start":0,"end":1})"), KorvessanError);

  const WatchedRange watched{7, 1.5, 4, 1700000000.25};
  // Keys come out in alphabetical order, and the whole end time prints as 4, without the ".0" that
  // fingerprints keep.
  EXPECT_EQ(encodeText(watched), R"({"at":1700000000.25,"end":4,"revision":7,"start":1.5})");
  EXPECT_EQ(decodeText<WatchedRange>(encodeText(watched)), watched);
  for (const char* key : {"revision", "start", "end", "at"}) {
    SCOPED_TRACE(key);
    JSONValue missing = encode(watched);
    missing.erase(key);
    EXPECT_THROW(decode<WatchedRange>(missing), KorvessanError);
  }
}

TEST(IndexRecords, Gists) {
  const ScreenText house{"a", "s", 0, 1, {"OPEN HOUSE", "Saturday 10 to 4", "Bring a friend"}};
  // Whole lines are added while they fit the word limit. The first has 2 words and the second 4,
  // so 6 would pass the limit of 5 and only the first remains.
  EXPECT_EQ(house.gist(5), "OPEN HOUSE");
  EXPECT_EQ(house.gist(40), "OPEN HOUSE · Saturday 10 to 4 · Bring a friend");
  // A first line that is too long by itself is cut at the limit and gets an ellipsis, so the gist
  // does not come out empty.
  const ScreenText longLine{"a", "s", 0, 1, {"one two three four five six seven"}};
  EXPECT_EQ(longLine.gist(5), "one two three four five…");
  EXPECT_EQ(ScreenText{}.gist(5), "");
  // The text on screen for 7 s goes before the one shown for 1 s, and "Exit" is then dropped as a
  // repeat of "EXIT" that differs only by case.
  const ScreenText shortOne{"a", "s", 0, 1, {"Exit"}}, longOne{"a", "s", 2, 9, {"EXIT", "Door"}};
  EXPECT_EQ(ScreenText::gist({shortOne, longOne}, 24), "EXIT · Door");
}

}  // namespace
}  // namespace korvessan
