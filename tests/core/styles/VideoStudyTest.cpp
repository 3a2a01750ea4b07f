#include "core/styles/VideoStudy.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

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
  struct Case {
    const char* name;
    JSONValue change;
    std::string summary;
  };
  std::vector<Case> cases = {
      {"pace only", JSONValue::object(), "1 shot, 12 s each (4.9 cuts a minute)"},
      {"words and captions",
       {{"words", {{"count", 300}, {"perMinute", 159.5}, {"medianPause", 0.2}, {"longestPause", 1}, {"pausesOverHalfSecond", 0.1}}},
        {"onScreen", {{"captions", 0.2}, {"otherText", 0}}}},
       "1 shot, 12 s each (4.9 cuts a minute) · 160 words a minute · captions some of the time"},
      {"no words counted, captions mostly",
       {{"words", {{"count", 0}, {"perMinute", 0}, {"medianPause", 0}, {"longestPause", 0}, {"pausesOverHalfSecond", 0}}},
        {"onScreen", {{"captions", 0.6}, {"otherText", 0}}}},
       "1 shot, 12 s each (4.9 cuts a minute) · captions most of the time"},
      {"quiet loudness", {{"sound", {{"loudness", -0.4}}}}, "1 shot, 12 s each (4.9 cuts a minute) · 0 LUFS"},
      {"cues and loudness",
       {{"sound", {{"loudness", -14.6}, {"cues", JSONValue::array({JSONValue::object(), JSONValue::object()})}}}},
       "1 shot, 12 s each (4.9 cuts a minute) · 2 music cues · −15 LUFS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JSONValue value = study();
    value.update(c.change);
    auto read = VideoStudy::fromText(json::dump(value));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->summary(), c.summary);
  }
  JSONValue many = study();
  many["pace"]["shots"] = 40;
  many["pace"]["averageShot"] = 3.04;
  many["pace"]["cutsPerMinute"] = 19.6;
  EXPECT_EQ(VideoStudy::fromText(json::dump(many))->summary(), "40 shots, 3.0 s each (20 cuts a minute)");
}

TEST(VideoStudyTest, AStudyMissingARequiredKeyDoesNotRead) {
  for (const char* key : {"shots", "pace", "picture", "title", "seconds", "studiedAt"}) {
    SCOPED_TRACE(key);
    JSONValue value = study();
    value.erase(key);
    EXPECT_FALSE(VideoStudy::fromText(json::dump(value)));
  }
  JSONValue nullBy = study();
  nullBy["by"] = nullptr;
  auto read = VideoStudy::fromText(json::dump(nullBy));
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->by);
  EXPECT_FALSE(VideoStudy::fromText("not json"));
  EXPECT_EQ(VideoStudy::referenceFolder("ref-1", "/films/A.korvessan"), "/films/A.korvessan/Editor/References/ref-1");
}

}  // namespace
}  // namespace korvessan::testing
