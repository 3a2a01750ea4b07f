#include "core/json/Json.hpp"
#include "core/timeline/SpanSignature.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvessan;
using TimelineLocks::signature;

namespace {

Clip clip(const std::string& id, ClipKind kind, int64_t layer, double at, double source, double length,
          const char* asset = "take-1") {
  return Clip(id, asset ? std::optional<std::string>(asset) : std::nullopt, id, kind, layer, MediaTime::fromSeconds(at),
              MediaRange::fromSeconds(source, source + length), 1.0);
}

JSONValue only(const std::vector<std::string>& lines) {
  EXPECT_EQ(lines.size(), 1u);
  return lines.empty() ? JSONValue() : json::parse(lines[0]);
}

}  // namespace

TEST(SpanSignature, WindowEdgesDecideWhatCounts) {
  Project film("Film");
  Sequence s;
  // Ends exactly at the window's start without a tail: nothing.
  s.clips = {clip("a", ClipKind::video, 0, 0, 10, 5)};
  EXPECT_TRUE(signature(s, film, 5, 10, false).empty());
  // With a half-second tail its sound reaches in.
  s.clips[0].soundTail = 0.5;
  JSONValue line = only(signature(s, film, 5, 10, false));
  EXPECT_EQ(line["at"], "0.0");
  EXPECT_EQ(line["len"], "0.5");
  EXPECT_EQ(line["out"], "0.5");
  EXPECT_FALSE(line.contains("in"));
  // A tail too short to reach a microsecond in: only the edge.
  s.clips[0].soundTail = 0.0000005;
  EXPECT_EQ(only(signature(s, film, 5, 10, false)), json::parse(R"({"track":"V1","edgeOut":"5e-07"})"));

  // Begins exactly at the window's end: a line only with a transition reaching before the cut.
  s.clips = {clip("b", ClipKind::video, 0, 10, 0, 4)};
  EXPECT_TRUE(signature(s, film, 5, 10, false).empty());
  s.clips[0].transition = ClipTransition{"dissolve", 12, 0.2, 0.2};
  line = only(signature(s, film, 5, 10, false));
  EXPECT_EQ(line.size(), 2u);
  EXPECT_EQ(line["edgeIn"].get<std::string>().substr(0, 1), "{");
  // A sound lead reaching in counts as inside, from the start of its sound.
  s.clips[0].transition.reset();
  s.clips[0].soundLead = 1.0;
  line = only(signature(s, film, 5, 10, false));
  EXPECT_EQ(line["at"], "4.0");
  EXPECT_EQ(line["len"], "1.0");
  EXPECT_EQ(line["in"], "null|1.0");
  EXPECT_EQ(line["src"], "-1.0");
}

TEST(SpanSignature, MovingClipAndWindowTogetherKeepsTheLines) {
  Project film("Film");
  Sequence s;
  s.clips = {clip("a", ClipKind::video, 0, 2, 10, 3), clip("b", ClipKind::video, 0, 5, 20, 4),
             clip("m", ClipKind::audio, 1, 2, 0, 7), clip("g", ClipKind::video, 1, 3, 0, 2, "graphic-1")};
  s.clips[1].effects = std::vector<ClipEffect>{ClipEffect(
      "fx-1", "blur", {{"radius", 4}},
      std::map<std::string, std::vector<Keyframe>>{{"radius", {Keyframe(20, 0), Keyframe(22, 10), Keyframe(40, 3)}}})};
  s.tracks = std::map<std::string, TrackSettings>{{"V2", TrackSettings{}}, {"A2", TrackSettings{}}};
  (*s.tracks)["V2"].gainDB = -3;
  (*s.tracks)["A2"].gainDB = -3;
  auto before = signature(s, film, 2, 9, false);
  // Sound clips never give a line; a V track with only a gain does (empty fx), an A track never.
  EXPECT_EQ(before.size(), 4u);
  EXPECT_NE(std::find(before.begin(), before.end(), R"({"above":"false","fx":"[]","track":"V2"})"), before.end());

  Sequence moved = s;
  std::reverse(moved.clips.begin(), moved.clips.end());
  for (Clip& c : moved.clips) c.start = c.start + MediaTime::fromSeconds(3);
  EXPECT_EQ(signature(moved, film, 5, 12, false), before);
  EXPECT_NE(signature(moved, film, 2, 9, false), before);

  // Animation inside the window changes the lines; a key far outside only through edge values.
  Sequence animated = s;
  (*(*animated.clips[1].effects)[0].keys)["radius"][1].v = 11;
  EXPECT_NE(signature(animated, film, 2, 9, false), before);
  Sequence far = s;
  (*(*far.clips[1].effects)[0].keys)["radius"].push_back(Keyframe(60, 3));
  EXPECT_EQ(signature(far, film, 2, 9, false), before);

  // With graphics open, a graphic above the picture is left out.
  film.assets.push_back(MediaAsset());
  film.assets.back().id = "graphic-1";
  film.assets.back().graphic = "lower-third";
  EXPECT_EQ(signature(s, film, 2, 9, true).size(), 3u);
  EXPECT_EQ(signature(s, film, 2, 9, false).size(), 4u);
}

TEST(SpanSignature, NumbersAreExactTexts) {
  EXPECT_EQ(TimelineLocks::exactText(2.5), "2.5");
  EXPECT_EQ(TimelineLocks::exactText(3), "3.0");
  EXPECT_EQ(TimelineLocks::exactText(-1), "-1.0");
  EXPECT_EQ(TimelineLocks::exactText(0.1 + 0.2), "0.30000000000000004");
  Project film("Film");
  Sequence s;
  s.clips = {clip("a", ClipKind::video, 0, 0.123456, 1.000049, 2)};
  JSONValue line = only(signature(s, film, 0, 5, false));
  EXPECT_EQ(line["at"], "0.1235");
  EXPECT_EQ(line["src"], "1.0");
}
