/*
 * Asks korvessan_cut_points for places to cut, through the runtime, and checks the points, the
 * sentence that counts them and the take's name. The film comes from the shared fixture, whose
 * words lie at known seconds, so the expected pauses can be worked out by hand. The takes have no
 * files on disk, so what is answered here rests on transcripts and on what the film says of its
 * takes. The last test needs no film: it calls the search's sentence, totalling and length limit
 * directly.
 */
#include "EditFilm.hpp"

#include "core/store/CutStore.hpp"
#include "tools/edit/CutPointSearch.hpp"

namespace korvessan::testing {
namespace {

using CutPointsTool = EditFilm;
using Found = CutPointSearch::Found;

// Builds one expected pause: t is the moment to cut at, while from and to bound the gap between
// words and may reach past the stretch asked for.
JSONValue point(double t, double strength, double from, double to) {
  return JSONValue{{"t", t}, {"kind", "pause"}, {"strength", strength}, {"from", from}, {"to", to}};
}

// A pause's middle gives t, so 1.6–2.4 gives 2. Strength rests on more than length: 0–0.4 and
// 2.6–3.0 both last 0.4 s, but the first counts as after a sentence and scores 0.7 against 0.5.
// The points come in time order here.
TEST_F(CutPointsTool, PausesOfATakeComeFromItsTranscript) {
  JSONValue answer =
      call("korvessan_cut_points",
           JSONValue{{"assetID", "asset-A"}, {"sourceRange", {{"start", 0}, {"end", 6}}}, {"kinds", {"pause"}}});
  // The last pause runs to the take's end; its point is held inside the stretch asked for.
  JSONValue expected = JSONValue::array({point(0.2, 0.7, 0, 0.4), point(2, 1, 1.6, 2.4), point(2.8, 0.5, 2.6, 3),
                                         point(3.4, 0.5, 3.2, 3.6), point(6, 1, 4.4, 20)});
  // The pause 4.4–20 has its middle at 12.2, so t becomes 6 while its from and to stay whole.
  EXPECT_EQ(answer["points"], expected);
  EXPECT_EQ(answer["says"], "5 pauses over 0.00 s–6.00 s of A.");
  EXPECT_EQ(answer["take"], "A");
  // All five points fit in the answer, so no remainder is given, and a request by asset names no
  // clip.
  EXPECT_FALSE(answer.contains("more"));
  EXPECT_FALSE(answer.contains("clipID"));
}

// Cut seconds are the take's plus 14.9 here (17.0 − 2.1), and within 1 reaches 16.5–18.5. The
// points come nearest to 17.5 first: 17.7 is 0.2 away, 16.9 is 0.6 and 18.3 is 0.8.
TEST_F(CutPointsTool, PointsNearAMomentOfAClipInCutSeconds) {
  // clip-R2 plays A from 2.1 at 17.0: the pause 1.6–2.4 straddles its head, so its middle (the
  // take's 2.0) is in the take before the clip's in-point, where a trim can reach.
  JSONValue answer =
      call("korvessan_cut_points", JSONValue{{"clipID", "clip-R2"}, {"at", 17.5}, {"kinds", {"pause"}}, {"within", 1}});
  // 2.0 + 14.9 is 16.9, a tenth of a second before the clip's head, so the point is kept but
  // marked.
  JSONValue outside = point(16.9, 1, 16.5, 17.3);
  outside["outside"] = true;
  EXPECT_EQ(answer["points"], JSONValue::array({point(17.7, 0.5, 17.5, 17.9), outside, point(18.3, 0.5, 18.1, 18.5)}));
  EXPECT_EQ(answer["says"], "3 pauses near 17.50 s.");
  EXPECT_EQ(answer["clipID"], "clip-R2");
  EXPECT_EQ(answer["take"], "A");
}

TEST_F(CutPointsTool, RefusalsNameTheWayOut) {
  struct Case {
    JSONValue arguments;
    std::string code, message;
  };
  // Empty kinds is refused before the missing place is noticed. asset-Long comes without a range,
  // so all its 400 s count. The cut ends at 19.90 s because clip-R2 starts at 17 and runs 2.9 s.
  // clip-S sounds at 9.50 s, yet counts neither as a shot nor as narration.
  const std::vector<Case> cases = {
      {JSONValue::object(), "bad_argument", "Give clipID, at, range, or assetID with sourceRange."},
      {{{"kinds", JSONValue::array()}}, "bad_argument", "kinds names at least one of blink, action and pause."},
      {{{"assetID", "asset-Long"}, {"kinds", {"pause"}}},
       "bad_argument",
       "Ask for 5 minutes of footage or less at a time (sourceRange with assetID, or a shorter range); this asks for 7 "
       "minutes."},
      {{{"assetID", "asset-A"}, {"sourceRange", {{"start", 20}, {"end", 25}}}},
       "bad_argument",
       "sourceRange is {start, end} inside the take, 0–20.00 s, end after start."},
      {{{"assetID", "asset-X"}}, "asset_not_found", "There’s no take asset-X. korvessan_dailies lists them."},
      {{{"clipID", "clip-X"}}, "clip_not_found", "There’s no clip clip-X in the cut. korvessan_timeline lists them."},
      {{{"at", 9.5}, {"kinds", {"pause"}}},
       "bad_argument",
       "There’s no shot of a take on the story, or narration, at 9.50 s."},
      {{{"at", 99}}, "bad_argument", "at is a moment of the cut, 0–19.90 s."},
      {{{"range", {{"start", 8.5}, {"end", 9.5}}}, {"kinds", {"blink"}}},
       "bad_argument",
       "There’s no shot of a take on the story over 8.50 s–9.50 s."},
      // Blinks are measured on the take's file: one that isn't there fails as it is, never answered empty.
      {{{"clipID", "clip-A"}},
       "file_error",
       "Couldn't read " + (folder / "A.mov").string() + ": No such file or directory."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json::dump(c.arguments, false));
    KorvessanError e = refusal("korvessan_cut_points", c.arguments);
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
    // An index points at one operation of an edit batch; this tool takes no batch, so it stays
    // unset.
    EXPECT_FALSE(e.index.has_value());
  }
}

// A kind that can't exist in a take gives an empty list and a reason, not a refusal. Asking for
// blinks of the sound-only S therefore never meets the file_error that clip-A's missing file
// causes.
TEST_F(CutPointsTool, SentencesSayWhyAKindIsMissing) {
  // A take without words, and a take without picture asked for blinks: nothing is measured.
  JSONValue noWords =
      call("korvessan_cut_points",
           JSONValue{{"assetID", "asset-N"}, {"sourceRange", {{"start", 0}, {"end", 5}}}, {"kinds", {"pause"}}});
  EXPECT_EQ(noWords["points"], JSONValue::array());
  EXPECT_EQ(noWords["says"],
            "0 pauses over 0.00 s–5.00 s of N. N has no transcript, so no pauses: korvessan_transcribe makes one.");
  JSONValue soundOnly = call(
      "korvessan_cut_points",
      JSONValue{{"assetID", "asset-S"}, {"sourceRange", {{"start", 0}, {"end", 5}}}, {"kinds", {"blink", "pause"}}});
  EXPECT_EQ(soundOnly["says"],
            "0 blinks and 0 pauses over 0.00 s–5.00 s of S. S is sound only, so it has no blinks or action. S has no "
            "transcript, so no pauses: korvessan_transcribe makes one.");
}

TEST_F(CutPointsTool, EightyPointsAtMostTheRestCounted) {
  // 85 short gaps in a long narration take.
  int64_t revision = store->revision();
  store->update(revision, "narration", "narration", "Narration",
                [&](Project& project) { project.assets.push_back(take("Voice", 200, false, true)); });
  std::vector<TranscriptWord> words;
  // The words run 1–1.5, 2–2.5 and so on to 86–86.5, which leaves 85 gaps. The range asked for
  // begins inside the first word and ends inside the last, so the long silences before and after
  // the speech add no points.
  for (int i = 0; i < 86; ++i)
    words.push_back({"w" + std::to_string(i), "word", MediaRange::fromSeconds(1 + i, 1.5 + i)});
  store->cuts().saveTranscript(SourceTranscript("asset-Voice", 1, "en-US", "test", words));
  JSONValue answer = call(
      "korvessan_cut_points",
      JSONValue{{"assetID", "asset-Voice"}, {"sourceRange", {{"start", 1.2}, {"end", 86.4}}}, {"kinds", {"pause"}}});
  // 80 returned and 5 left over make 85, and the sentence counts them all.
  EXPECT_EQ(answer["points"].size(), 80u);
  EXPECT_EQ(answer["more"], 5);
  EXPECT_EQ(answer["says"], "85 pauses over 1.20 s–86.40 s of Voice.");
}

// A take is named as the dailies name it, whatever its code's digits.
TEST_F(CutPointsTool, TakesAreNamedAsTheDailiesNameThem) {
  const std::string question =
      JSONValue{{"assetID", "asset-A"}, {"sourceRange", {{"start", 0}, {"end", 6}}}, {"kinds", {"pause"}}}.dump();
  struct Case {
    std::string code, take;
  };
  for (const Case& c : {Case{"1234567890123456", "12A Take 1234567890123456"},
                        // An Arabic-Indic three first: no whole number, so the file's name.
                        Case{"\u06632", "A"}, Case{"A", "A"}, Case{"7", "12A Take 7"}}) {
    SCOPED_TRACE(c.code);
    const std::string payload = JSONValue{
        {"scenes", JSONValue::array()},
        {"takes",
         {{"asset-A",
           {{"assetID", "asset-A"},
            {"setupCode", "12A"},
            {"code", c.code},
            {"circled", false},
            {"flags", JSONValue::array()},
            {"unusable", false}}}}}}.dump();
    // Replaces the single dailies row, so each case is read with its own code and nothing of the
    // one before.
    store->database().write([&](Database& db) {
      db.execute("INSERT OR REPLACE INTO directing (key, payload) VALUES ('dailies', ?)", {Blob{payload}});
    });
    EXPECT_EQ(call("korvessan_cut_points", json::parse(question))["take"], c.take);
  }
}

TEST(CutPointSearch, SentencesAndLimits) {
  Found found;
  found.take = "Take 3";
  found.faceSeconds = 0.2;
  // faceSeconds is as low here as in the next check, but blinks were found, so no explanation
  // follows. A single find is worded in the singular.
  EXPECT_EQ(found.says({"blink", "action", "pause"}, {"blink", "blink", "action"}, "near 12.40 s"),
            "2 blinks, 1 peak of action and 0 pauses near 12.40 s.");
  EXPECT_EQ(found.says({"blink"}, {}, "near 1.00 s"),
            "0 blinks near 1.00 s. No face there is turned to the camera and near enough to see its eyes, so there "
            "are no blinks to cut on.");
  // Half a second of faces is enough to drop the explanation that 0.2 s brought.
  found.faceSeconds = 0.5;
  EXPECT_EQ(found.says({"blink"}, {}, "near 1.00 s"), "0 blinks near 1.00 s.");

  // The seconds add up (1 + 2 + 0 = 3), each flag turns false once one part has it false, and the
  // first take that isn't empty stays, so Take 9 doesn't replace Take 7. The total has to start
  // with both flags true, or the parts could not show in them.
  Found total{{}, 0, true, true, ""};
  total.add(Found{{}, 1, false, true, ""});
  total.add(Found{{}, 2, true, false, "Take 7"});
  total.add(Found{{}, 0, true, true, "Take 9"});
  EXPECT_EQ(total.faceSeconds, 3);
  EXPECT_FALSE(total.words);
  EXPECT_FALSE(total.picture);
  EXPECT_EQ(total.take, "Take 7");

  // Exactly 300 s still passes.
  EXPECT_NO_THROW(CutPointSearch::limit(300));
  // The count is the whole minutes plus one: 359 s gives 5 + 1 and 360 s gives 6 + 1. For 1e300
  // the number is held to a bound instead of overflowing.
  for (auto [seconds, minutes] : {std::pair{300.5, 6}, {359.0, 6}, {360.0, 7}, {1e300, 16667}}) {
    SCOPED_TRACE(seconds);
    std::string message;
    // The copy in the capture is needed because C++ before C++20 doesn't let a lambda capture a
    // structured binding by name.
    EXPECT_EQ(failureOf([seconds = seconds] { CutPointSearch::limit(seconds); }, &message), "bad_argument");
    EXPECT_TRUE(message.ends_with("this asks for " + std::to_string(minutes) + " minutes.")) << message;
  }
}

}  // namespace
}  // namespace korvessan::testing
