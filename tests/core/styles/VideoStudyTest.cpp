/*
 * Checks a video study as a record: read from JSON, written back, and turned into a one-line
 * summary, a Markdown page and a list of music credits. Two fixtures carry the tests: a minimal
 * document with just what reading requires, and a study with its measures filled in, whose page is
 * compared word for word. Reading is strict, so one missing or wrongly typed part makes the whole
 * study unreadable, while an optional part may be absent or null. What wasn't measured should then
 * be missing from the text and the output, with few exceptions.
 */
#include "core/styles/VideoStudy.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace korvessan::testing {
namespace {

// The smallest document the tests rely on to read. It has the six required top-level keys, with
// pace and picture filled in and an empty shots list, and the tests add to it or take away from
// it.
JSONValue study() {
  return JSONValue{{"title", "Night"},
                   {"seconds", 60.5},
                   {"studiedAt", 1700000000.25},
                   {"pace",
                    {{"shots", 1},
                     {"cutsPerMinute", 4.86},
                     {"averageShot", 12.34},
                     {"medianShot", 12.34},
                     {"longestShot", 12.34},
                     {"cutsByMinute", {0, 0}}}},
                   {"picture",
                    {{"close", 0},
                     {"medium", 0},
                     {"wide", 1},
                     {"noFace", 0},
                     {"punchIns", 0},
                     {"brightness", 0.4},
                     {"contrast", 0.2},
                     {"saturation", 0.3},
                     {"warmth", 0}}},
                   {"shots", JSONValue::array()}};
}

TEST(VideoStudyTest, SummaryPiecesFollowWhatWasMeasured) {
  const JSONValue cue = {{"start", 0}, {"end", 20}, {"instruments", JSONValue::array()}, {"underSpeech", 0}};
  struct Case {
    const char* name;
    JSONValue change;
    std::string summary;
  };
  // Seconds per shot of 10 or more lose their decimals and smaller values keep one: 12.34 gives
  // "12 s", while 4.86 cuts give "4.9". A pace of 159.5 words rounds up to 160, and a count of 0
  // words leaves that piece out. A loudness of -0.4 must come out as "0", without a minus sign.
  std::vector<Case> cases = {
      {"pace only", JSONValue::object(), "1 shot, 12 s each (4.9 cuts a minute)"},
      {"words and captions",
       {{"words",
         {{"count", 300},
          {"perMinute", 159.5},
          {"medianPause", 0.2},
          {"longestPause", 1},
          {"pausesOverHalfSecond", 0.1}}},
        {"onScreen", {{"captions", 0.2}, {"otherText", 0}}}},
       "1 shot, 12 s each (4.9 cuts a minute) · 160 words a minute · captions some of the time"},
      {"no words counted, captions mostly",
       {{"words",
         {{"count", 0}, {"perMinute", 0}, {"medianPause", 0}, {"longestPause", 0}, {"pausesOverHalfSecond", 0}}},
        {"onScreen", {{"captions", 0.6}, {"otherText", 0}}}},
       "1 shot, 12 s each (4.9 cuts a minute) · captions most of the time"},
      {"quiet loudness", {{"sound", {{"loudness", -0.4}}}}, "1 shot, 12 s each (4.9 cuts a minute) · 0 LUFS"},
      {"cues and loudness",
       {{"sound", {{"loudness", -14.6}, {"cues", JSONValue::array({cue, cue})}}}},
       "1 shot, 12 s each (4.9 cuts a minute) · 2 music cues · −15 LUFS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JSONValue value = study();
    // The update replaces whole top-level keys and doesn't merge inside them, so a case that gives
    // "sound" supplies the entire sound record.
    value.update(c.change);
    auto read = VideoStudy::fromText(json::dump(value));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->summary(), c.summary);
  }
  JSONValue many = study();
  // The other side of the rounding: 3.04 seconds keeps one decimal as "3.0", 19.6 cuts become
  // "20", and the shot count takes its plural.
  many["pace"]["shots"] = 40;
  many["pace"]["averageShot"] = 3.04;
  many["pace"]["cutsPerMinute"] = 19.6;
  EXPECT_EQ(VideoStudy::fromText(json::dump(many))->summary(), "40 shots, 3.0 s each (20 cuts a minute)");
}

TEST(VideoStudyTest, AStudyMissingARequiredKeyDoesNotRead) {
  // Each key is removed from a fresh document, so a failure can be put down to that key alone.
  for (const char* key : {"shots", "pace", "picture", "title", "seconds", "studiedAt"}) {
    SCOPED_TRACE(key);
    JSONValue value = study();
    value.erase(key);
    EXPECT_FALSE(VideoStudy::fromText(json::dump(value)));
  }
  JSONValue nullBy = study();
  // Null in an optional field counts as absent and doesn't make the study unreadable.
  nullBy["by"] = nullptr;
  auto read = VideoStudy::fromText(json::dump(nullBy));
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->by);
  EXPECT_FALSE(VideoStudy::fromText("not json"));
  // The reference's folder is worked out from the path text alone; neither folder has to exist.
  EXPECT_EQ(VideoStudy::referenceFolder("ref-1", "/films/A.korvessan"), "/films/A.korvessan/Editor/References/ref-1");
}

// A study with every field measured, as the studying service writes one.
VideoStudy everything() {
  VideoStudy s;
  s.title = "Night Drive";
  s.by = "A. Maker";
  s.link = "https://example.com/v/1";
  s.seconds = 192.3;
  s.width = 1920;
  s.height = 1080;
  s.studiedAt = 1700000000.5;
  // These records are filled by position, so the order of the fields matters. Here it is the shot
  // count, cuts a minute, average, median and longest shot, the first cut, then the cuts in each
  // minute.
  s.pace = {3, 0.6, 64.1, 60, 90.2, 30.5, {1, 1, 0, 0}};
  s.words = VideoStudy::Words{420, 131.04, 0.123, 2.26, 0.42};
  VideoStudy::Sound sound;
  sound.loudness = -14.56;
  sound.truePeak = -1.04;
  sound.music = 0.62;
  sound.musicUnderSpeech = 0.3;
  // The last two values say whether the cue starts and ends on a cut, and the three cues mix true,
  // false and unset; just true puts words on the page. Speech over a cue is shown from 0.05 as "5%
  // of it", while 0.04 reads as "no one talking over it".
  sound.cues = std::vector<VideoStudy::Cue>{
      {0.5, 75.6, {"Piano", "Strings"}, 92.5, std::string("A minor"), 0.04, std::nullopt, true},
      {80, 150, {}, std::nullopt, std::string("C major"), 0.05, true, false},
      {151, 191, {"Drums"}, 120, std::string("A minor"), 0.5, false, std::nullopt}};
  sound.stings = std::vector<double>{12, 61};
  // This stretch is the gap between the first cue's end and the second cue's start, and its 4.4
  // seconds show as 0:04.
  sound.breaks = std::vector<VideoStudy::Stretch>{{75.6, 80}};
  sound.musicUnderVoiceDB = -12.4;
  sound.musicAloneDB = 2.5;
  // One whoosh has no word on whether it falls on a cut, so the page says 3 heard but 2 on a cut.
  // The pop is known to be off a cut and gets no such note.
  sound.effects = std::vector<VideoStudy::Effect>{
      {5, "whoosh", std::nullopt}, {12, "whoosh", true}, {30, "whoosh", true}, {61, "pop", false}};
  sound.key = "A minor";
  sound.cutsHeard = 1;
  // Left unset while the number of cuts heard is given: the page then writes 0 instead of leaving
  // the sentence out. The risers below work the same way.
  sound.hitsOnCuts = std::nullopt;
  sound.cutsClearOfTalk = 5;
  sound.risersIntoCuts = std::nullopt;
  s.sound = sound;
  // The warmth of -0.015 prints as -0.01, because the nearest double lies slightly closer to zero
  // than the written number.
  s.picture = {0.33, 0.33, 0.34, 0, 0.5, 0.456, 0.2, 0.31, -0.015};
  // The share of words in capitals, 0.125, is 12.5% and prints as 13%, so halves round away from
  // zero here and not to the even number.
  s.onScreen = VideoStudy::OnScreenText{0.7, 0.1, 3.26, 0.85, 0.125};
  s.musicCredits = std::vector<std::string>{"“Theme” by Someone"};
  s.shots = {{0, 30.5, std::string("close"), std::string("OPEN ROAD")},
             {30.5, 100, std::nullopt, std::nullopt},
             {100, 192.3, std::string("wide"), std::nullopt}};
  return s;
}

TEST(VideoStudyTest, EveryFieldEncodesSortedAndCompactAndDecodesEqual) {
  const VideoStudy study = everything();
  const std::string text = study.encoded();
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // Unset optional values are left out of the text altogether and never written as null. No text
  // in the fixture contains that word, so a plain search is enough.
  EXPECT_EQ(text.find("null"), std::string::npos);
  EXPECT_NE(text.find("\"link\":\"https://example.com/v/1\""), std::string::npos) << "slashes stay plain";
  // The document's keys come in sorted order.
  std::vector<std::string> keys;
  // An ordered parse keeps the keys as they stand in the text. The default JSON object sorts its
  // keys, which would make this check pass whatever order was written.
  const auto ordered = nlohmann::ordered_json::parse(text);
  for (const auto& [key, value] : ordered.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"by", "height", "link", "musicCredits", "onScreen", "pace", "picture",
                                            "seconds", "shots", "sound", "studiedAt", "title", "width", "words"}));
  auto back = VideoStudy::fromText(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, study);
  // Writing the decoded study again gives the same bytes, so no number shifts on the way through
  // text.
  EXPECT_EQ(back->encoded(), text);

  VideoStudy later = study;
  later.studiedAt += 1;
  EXPECT_NE(later, study);

  VideoStudy broken = study;
  // JSON has no way to write NaN, so encoding must raise an error and not produce a document that
  // can't be read back.
  broken.picture.warmth = std::nan("");
  try {
    (void)broken.encoded();
    FAIL() << "a study with NaN was written";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "bad_argument");
  }
}

TEST(VideoStudyTest, OptionalRecordsAreLeftOutAndWrongKindsFailWhole) {
  VideoStudy bare = *VideoStudy::fromText(json::dump(study()));
  const JSONValue written = json::parse(bare.encoded());
  for (const char* key : {"by", "link", "width", "height", "words", "sound", "onScreen", "musicCredits"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(written.contains(key));
  }
  // Optional values inside a required record are left out in the same way as whole records.
  EXPECT_FALSE(written["pace"].contains("firstCut"));

  struct Case {
    const char* name;
    JSONValue change;
  };
  // One bad part fails the whole study and isn't skipped: a shot without an end, a cue without
  // instruments, or a number given as text. Since the update replaces the whole key, a picture
  // with just "close" lacks its other measures.
  const std::vector<Case> cases = {
      {"shots not an array", {{"shots", "none"}}},
      {"a shot without an end", {{"shots", JSONValue::array({{{"start", 0}}})}}},
      {"width as text", {{"width", "1920"}}},
      {"a cue without instruments",
       {{"sound", {{"cues", JSONValue::array({{{"start", 0}, {"end", 1}, {"underSpeech", 0}}})}}}}},
      {"picture missing its warmth", {{"picture", {{"close", 0}}}}},
      {"onScreen without otherText", {{"onScreen", {{"captions", 0.2}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JSONValue value = study();
    value.update(c.change);
    EXPECT_FALSE(VideoStudy::fromText(json::dump(value)));
  }
  JSONValue nulls = study();
  // Null measures inside a sound record read as unset, but the record itself is still present,
  // which differs from having no sound at all. The unknown key added next is ignored.
  nulls["sound"] = {{"loudness", nullptr}, {"cues", nullptr}};
  nulls["extra"] = 1;
  auto read = VideoStudy::fromText(json::dump(nulls));
  ASSERT_TRUE(read);
  ASSERT_TRUE(read->sound);
  EXPECT_FALSE(read->sound->loudness);
  EXPECT_FALSE(read->sound->cues);
}

TEST(VideoStudyTest, ReadsTheFolderFileAndNothingFromADamagedOne) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const auto folder = std::filesystem::temp_directory_path() / ("study-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The folder exists but holds no study file yet, which gives no study and no error.
  EXPECT_FALSE(VideoStudy::read(folder));
  const std::string text = everything().encoded();
  { std::ofstream(folder / "study.json", std::ios::binary) << text; }
  auto read = VideoStudy::read(folder);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, everything());
  { std::ofstream(folder / "study.json", std::ios::binary) << text.substr(0, text.size() / 2); }
  // Half of the text isn't valid JSON, so nothing is read, not even the fields that came through
  // whole.
  EXPECT_FALSE(VideoStudy::read(folder));
  std::filesystem::remove_all(folder);
}

TEST(VideoStudyTest, TheMarkdownPageStatesEveryMeasure) {
  // Times and lengths are rounded separately. The first cue runs from 0.5 to 75.6, shown as 0:01
  // and 1:16, while its length of 75.1 shows as 1:15. The cues last 75.1, 70 and 40 seconds, 61.7
  // on average or 1:02, and three of them in 192.3 seconds make 0.9 a minute.
  const std::string expected =
      "# Night Drive\n"
      "\n"
      "By A. Maker. From https://example.com/v/1. 3:12.3 long, 1920×1080.\n"
      "\n"
      "Measured by Korvessan. Use these numbers as they are; judge the rest from the contact sheets and the words.\n"
      "\n"
      "## Pace\n"
      "- 3 shots: 64.1 s on average, 60.0 s at the median, the longest 90.2 s; 0.6 cuts a minute.\n"
      "- The first cut comes at 30.5 s.\n"
      "- Cuts in each minute: 1, 1, 0, 0.\n"
      "\n"
      "## Words\n"
      "- 420 words, 131 a minute.\n"
      "- Gaps between words: 0.12 s at the median, the longest 2.3 s; of the pauses, 42% run over half a second.\n"
      "\n"
      "## Sound\n"
      "- -14.6 LUFS integrated, true peak -1.0 dBTP.\n"
      "- Music 62% of the time, under the speech 30% of the time.\n"
      "- In the pauses between words the music sits 12 dB under the voice; with nobody talking it plays 3 dB over it.\n"
      "- Across the cues, the notes fit A minor best; cues read in another key: C major.\n"
      "- 3 music cues, 1:02 on average, the longest 1:15; 0.9 a minute.\n"
      "- The music stops for 1 stretch of talk, the longest 0:04: at 1:16.\n"
      "- 2 short bursts of music (risers, transitions, hits) at 0:12, 1:01.\n"
      "- Of the 1 cut with music playing and no word starting on them, 0 have a sound starting right on the cut: a "
      "hit, or the next shot’s own sound.\n"
      "- Of the 5 cuts with no talk in the two seconds before, the level rises into 0 (a riser). Under the voice a "
      "riser can’t be told.\n"
      "- Other sounds heard (added effects, or the footage’s own): whoosh 3 (2 on a cut) at 0:05, 0:12, 0:30; pop 1 "
      "at 1:01.\n"
      "\n"
      "## Music cues\n"
      "\n"
      "1. 0:01–1:16 (1:15): Piano, Strings · about 93 beats a minute · A minor · no one talking over it · ends on a "
      "cut\n"
      "2. 1:20–2:30 (1:10): no steady beat · C major · under the voice 5% of it · starts on a cut\n"
      "3. 2:31–3:11 (0:40): Drums · about 120 beats a minute · A minor · under the voice 50% of it\n"
      "\n"
      "Beats and keys are estimated from the whole mix, voice and all: a beat can read double or half, and a minor "
      "key and its relative major (A minor, C major) are easy to confuse. A cue boundary inside continuous music is "
      "where its chords changed. Genre isn’t measured; name it from these.\n"
      "\n"
      "## Music on the page\n"
      "\n"
      "As the video’s page lists it:\n"
      "- “Theme” by Someone\n"
      "\n"
      "## Picture\n"
      "- Shots by the face: 33% close, 33% medium, 34% wide, 0% with no face.\n"
      "- Cuts between two shots of the same face that change its size: 50%.\n"
      "- Brightness 0.46, contrast 0.20, saturation 0.31, warmth -0.01 (0 is neutral).\n"
      "\n"
      "## Words on screen\n"
      "- Captions on 70% of the looks (one a second), 3.3 words at a time, centered 85% of the way down, 13% of their "
      "words in capitals.\n"
      "- Other text on 10% of the looks.\n"
      "\n"
      "## Shots\n"
      "\n"
      "1. 0:00.0–0:30.5 (30.5 s), close: “OPEN ROAD”\n"
      "2. 0:30.5–1:40.0 (69.5 s)\n"
      "3. 1:40.0–3:12.3 (92.3 s), wide\n";
  EXPECT_EQ(everything().markdown(), expected);
}

TEST(VideoStudyTest, TheMarkdownLeavesOutWhatWasNotMeasured) {
  VideoStudy bare = *VideoStudy::fromText(json::dump(study()));
  bare.width = 1920;  // a width without a height gives no size
  const std::string page = bare.markdown();
  EXPECT_NE(page.find("\n1:00.5 long.\n"), std::string::npos) << page;
  // These sections are there even for the smallest study, because their records are required.
  for (const char* part : {"## Pace\n", "## Picture\n", "## Shots\n\n"}) EXPECT_NE(page.find(part), std::string::npos);
  // Searching for "## Words" also catches "## Words on screen", and "## Music" covers both the cue
  // and the credit sections.
  for (const char* part : {"## Words", "## Sound", "## Words on screen", "## Music", "first cut"})
    EXPECT_EQ(page.find(part), std::string::npos) << part;
  // The shots heading is written even when the list is empty, and it ends the page.
  EXPECT_TRUE(page.ends_with("## Shots\n\n"));

  struct Case {
    const char* name;
    VideoStudy::Sound sound;
    const char* line;
  };
  VideoStudy::Sound zero, under, fewCuts, manyStings, tenStings;
  zero.musicAloneDB = 0;
  // One fewer than the 5 in the full fixture, which does get a riser sentence, so the two tests
  // pin the limit from both sides.
  fewCuts.cutsClearOfTalk = 4;
  // The optional list has to be created before anything can be added to it.
  manyStings.stings.emplace();
  // Fifteen times from 0 to 140 seconds. The page lists the first twelve, up to 1:50, and sums up
  // the rest as "3 more", while the ten copied below are listed in full.
  for (int i = 0; i < 15; ++i) manyStings.stings->push_back(i * 10);
  tenStings.stings = std::vector<double>(manyStings.stings->begin(), manyStings.stings->begin() + 10);
  const std::vector<Case> cases = {
      {"0 dB is under", zero, "- With nobody talking the music plays 0 dB under the voice.\n"},
      {"four clear cuts give no riser line", fewCuts, nullptr},
      {"ten stings all listed", tenStings,
       "- 10 short bursts of music (risers, transitions, hits) at 0:00, 0:10, 0:20, 0:30, 0:40, 0:50, 1:00, 1:10, "
       "1:20, 1:30.\n"},
      {"fifteen stings", manyStings,
       "- 15 short bursts of music (risers, transitions, hits) at 0:00, 0:10, 0:20, 0:30, 0:40, 0:50, 1:00, 1:10, "
       "1:20, 1:30, 1:40, 1:50 and 3 more.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VideoStudy s = bare;
    s.sound = c.sound;
    const std::string text = s.markdown();
    // A null line turns the check round: the word "riser" must not appear anywhere on the page.
    // That works because this case has no stings, whose sentence also mentions risers.
    if (c.line)
      EXPECT_NE(text.find(c.line), std::string::npos) << text;
    else
      EXPECT_EQ(text.find("riser"), std::string::npos) << text;
  }
}

TEST(VideoStudyTest, MusicCreditsTakeTheTrackAndTheLinesThatCreditMusic) {
  struct Case {
    const char* name;
    std::optional<std::string> description, track, artist;
    std::vector<std::string> credits;
  };
  // The line has 207 characters: 7 for "Music: " and 200 more. The expected credit keeps 159 of
  // them and adds the ellipsis, 160 in all.
  const std::string longLine = "Music: " + std::string(200, 'x');
  // A line counts when it holds a music word as a whole word in any case, so "musical" and
  // "recomposed" don't count. Lines are trimmed, and they part at form feeds and the Unicode line
  // separators too. A blank track gives no credit even with an artist, while an empty artist still
  // leaves " by " behind.
  const std::vector<Case> cases = {
      {"padded track, no artist", std::nullopt, std::string("  Theme \t"), std::nullopt, {"“Theme”"}},
      {"empty artist keeps its space", std::nullopt, std::string("Theme"), std::string(""), {"“Theme” by "}},
      {"blank track is no line", std::nullopt, std::string(" \t "), std::string("X"), {}},
      {"whole words only",
       std::string("Music by someone\nmusical theatre\n  Track: x  \n♪ Theme\nSONGS we love\r\nLicensed via "
                   "Artlist\nrecomposed\n"),
       std::nullopt,
       std::nullopt,
       {"Music by someone", "Track: x", "♪ Theme", "SONGS we love", "Licensed via Artlist"}},
      {"every newline character parts lines",
       std::string("intro\u0085Music by A\u2028song two\u2029Track: three\fsoundtrack four"),
       std::nullopt,
       std::nullopt,
       {"Music by A", "song two", "Track: three", "soundtrack four"}},
      {"a long line is cut", longLine, std::nullopt, std::nullopt, {"Music: " + std::string(152, 'x') + "…"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VideoStudy::musicCreditsFrom(c.description, c.track, c.artist), c.credits);
  }
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "song " + std::to_string(i) + "\n";
  // Ten lines match, but the list stops at 8.
  EXPECT_EQ(VideoStudy::musicCreditsFrom(ten, std::nullopt, std::nullopt).size(), 8u);
  const auto withTrack = VideoStudy::musicCreditsFrom(ten, std::string("T"), std::string("A"));
  ASSERT_EQ(withTrack.size(), 8u);
  EXPECT_EQ(withTrack.front(), "“T” by A");
  // The track's own credit comes first and uses one of the 8 places, which leaves room for "song
  // 0" to "song 6".
  EXPECT_EQ(withTrack.back(), "song 6");
}

}  // namespace
}  // namespace korvessan::testing
