/*
 * Feeds single edit operations to the snap resolver and checks both the operation it rewrites and
 * the warning that explains the result. The fixture reads the project from the store, then adds
 * its own clips to a copy of the sequence, so nothing here is committed. Requests go through
 * snap(), which parses them as outside input, resolves them in place and hands back the operation
 * and its warnings separately. The expected operation is parsed the same way, so only the snap can
 * make the two differ. The blink that moves a head comes from a stubbed measurement.
 */
#include "EditFilm.hpp"

#include "tools/edit/EditResolvers.hpp"

namespace korvessan::testing {
namespace {

class Snapping : public EditFilm {
protected:
  void SetUp() override {
    EditFilm::SetUp();
    film_ = store->read();
    // This is a copy: the clips pushed below exist in cut alone, not in film_ or the store, so
    // resolveSnap has to be given cut to find them.
    cut = film_.sequences.front();
    // A freeze of A, a two-frame piece of A, and a freeze whose sound edge a roll would put inside "How".
    Clip freeze = clip("clip-F", "A", 30, 5, 5 + 1.0 / 30);
    freeze.hold = MediaTime::fromSeconds(1);
    cut.clips.push_back(freeze);
    Clip tiny = clip("clip-T", "A", 40, 0, 0);
    // Replaces the range given to clip(). Two thirtieths of a second is two frames, fewer than the
    // three that the clip-T row in the table asks to trim away.
    tiny.sourceRange = MediaRange(MediaTime::fromSeconds(2.75), MediaTime(2, 30));
    cut.clips.push_back(tiny);
    Clip held = clip("clip-W", "A", 3, 2.2, 2.2 + 1.0 / 30);
    held.hold = MediaTime::fromSeconds(1);
    cut.clips.push_back(held);
  }

  struct Outcome {
    JSONValue op;
    std::vector<std::string> warnings;
  };
  Outcome snap(JSONValue sent) {
    EditOperation op = EditOperation::readOutside(sent);
    // resolveSnap changes op itself and leaves its messages in op.resolved, so both results are
    // read from op afterwards.
    EditResolvers(*runtime).resolveSnap(op, film_, cut);
    Outcome outcome{op.json(), {}};
    // Dropped so that the comparison covers the request's own members; the warnings inside it are
    // compared on their own.
    outcome.op.erase("resolved");
    if (op.resolved && op.resolved->warnings) outcome.warnings = *op.resolved->warnings;
    return outcome;
  }

  Project film_;
  Sequence cut;
};

// An empty changed means the operation must come back as it was sent. A changed value equal to the
// one sent marks a request that was on a pause already.
struct Row {
  JSONValue op;
  std::optional<JSONValue> changed;  // the member the snap rewrote, and its new value
  std::string warning;
};

// Positive frames extend the clip at either edge and negative ones trim it, so the sign doesn't
// give a direction in time: a head extended by 4 starts earlier.
JSONValue trim(const std::string& clipID, const std::string& edge, int64_t frames, const std::string& kind = "pause") {
  return JSONValue{{"op", "trim"}, {"clipID", clipID}, {"edge", edge}, {"frames", frames}, {"snap", kind}};
}

JSONValue split(const std::string& clipID, double at, const std::string& kind = "pause") {
  return JSONValue{{"op", "split"}, {"clipID", clipID}, {"at", at}, {"snap", kind}};
}

JSONValue roll(const std::string& editPoint, int64_t frames) {
  return JSONValue{{"op", "roll"}, {"editPoint", editPoint}, {"frames", frames}, {"snap", "pause"}};
}

// At 30 frames a second, 9 frames past 3.0 is 3.3 and 3 frames before it is 2.9, each 0.1 s inside
// a pause. The split keeps the same margin: 2.6, where a pause begins, moves 3 frames to 2.7.
TEST_F(Snapping, WarningsOnThePauseRoad) {
  const std::vector<Row> rows = {
      // Trims: the tail of clip-A is at the take's 3.0, between the pauses 2.6–3.0 and 3.2–3.6.
      {trim("clip-A", "tail", 2), JSONValue{{"frames", 9}}, "Snapped A’s tail to a pause: extended 9 frames, not 2."},
      {trim("clip-A", "tail", -2), JSONValue{{"frames", -3}}, "Snapped A’s tail to a pause: trimmed 3 frames, not 2."},
      {trim("clip-A", "tail", -3), JSONValue{{"frames", -3}}, "The tail lands on a pause already."},
      {trim("clip-A", "head", 2), std::nullopt, "No pause within 8 frames in A, so the cut is where you asked."},
      {trim("clip-T", "tail", -3), std::nullopt,
       "The nearest pause is further than A can reach, so the cut is where you asked."},
      {JSONValue{{"op", "trim"}, {"clipID", "clip-A"}, {"edge", "tail"}, {"snap", "pause"}}, std::nullopt,
       "snap goes with a trim by edge and frames, so this trim is as asked."},
      {trim("clip-M", "head", 2), std::nullopt, "M has no sound: pauses are between words, so the trim is as asked."},
      {trim("clip-F", "tail", 2), std::nullopt, "A is a freeze there: it has no pauses, so the trim is as asked."},
      {trim("clip-S", "tail", 2, "blink"), std::nullopt,
       "S is sound only: blinks need picture, so the trim is as asked."},
      {trim("clip-N", "tail", 2), std::nullopt,
       "No pause within 8 frames in N, so the cut is where you asked. N has no transcript: korvessan_transcribe makes "
       "one."},
      // Splits.
      {split("clip-A", 2.6), JSONValue{{"at", MediaTime::fromSeconds(2.7).seconds()}},
       "Snapped the split to a pause in A at 2.70 s, 3 frames later than asked."},
      {split("clip-A", 2.0), JSONValue{{"at", 2.0}}, "The split is on a pause already."},
      {split("clip-F", 30.5, "action"), std::nullopt,
       "A is a freeze there: it has no peaks of action, so the split is where you asked."},
      // Rolls: both shots are searched and the value nearest the asked roll wins.
      {roll("clip-A|clip-N", 2), JSONValue{{"frames", 9}}, "Snapped the cut to a pause: rolled 9 frames later, not 2."},
      {roll("clip-A|clip-N", -2), std::nullopt,
       "The nearest pause is further than A or N can reach, so the cut is where you asked."},
      {roll("clip-N2|clip-R2", 2), JSONValue{{"frames", 2}}, "The cut lands on a pause already."},
      // The only pause would put the freeze's sound edge inside the word "How".
      {roll("clip-A|clip-W", 2), std::nullopt,
       "The nearest pause is further than A or A can reach, so the cut is where you asked."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(json::dump(row.op, false));
    Outcome outcome = snap(row.op);
    // Starts from the parsed request, then overwrites only what the row says changed. A split's
    // time is held in encoded form, so a plain number of seconds has to be encoded before it can
    // match.
    JSONValue expected = EditOperation::readOutside(row.op).json();
    if (row.changed)
      for (const auto& [key, value] : row.changed->items())
        expected[key] = key == "at" ? encode(MediaTime::fromSeconds(value.get<double>())) : value;
    EXPECT_EQ(outcome.op, expected);
    // Compares the whole list, so a second warning fails the row as surely as a wrong one.
    EXPECT_EQ(outcome.warnings, std::vector<std::string>{row.warning});
  }
}

// Unlike the rows above, which say why a snap was dropped, these requests come back unchanged and
// without a word: among them one with no snap at all, a roll of zero frames and an edit point that
// names a single clip.
TEST_F(Snapping, SilentWhereThereIsNothingToSnap) {
  for (const JSONValue& sent : {JSONValue{{"op", "trim"}, {"clipID", "clip-A"}, {"edge", "tail"}, {"frames", 2}},
                                trim("clip-X", "tail", 2), roll("clip-A|clip-X", 2), roll("clip-A|clip-N", 0),
                                JSONValue{{"op", "roll"}, {"editPoint", "clip-A"}, {"frames", 2}, {"snap", "pause"}}}) {
    SCOPED_TRACE(json::dump(sent, false));
    Outcome outcome = snap(sent);
    EXPECT_EQ(outcome.op, EditOperation::readOutside(sent).json());
    EXPECT_TRUE(outcome.warnings.empty());
  }
}

// The order matters: the failing call has to run before Measurements::set, because the stub
// installed there returns its blink without opening a file.
TEST_F(Snapping, BlinksNeedTheMeasurementAndUseTheirEndAtAHead) {
  // A take whose file can't be read fails the blink snap, never silently left as asked.
  EXPECT_EQ(failureOf([&] { snap(trim("clip-A", "tail", 2, "blink")); }), "file_error");

  Measurements measured;
  measured.pictureCuts = [](const MediaAsset&, double, double, const std::filesystem::path&) {
    PictureCuts cuts;
    cuts.blinks.push_back({2.0, 1.9, 1.96, 0.8, 0.5});
    cuts.faceSeconds = 3;
    cuts.faces = 1;
    return cuts;
  };
  Measurements::set(measured);
  // clip-R2's head is at the take's 2.1: a head counts the blink where the eyes open again (1.96).
  Outcome head = snap(trim("clip-R2", "head", 2, "blink"));
  // The head goes from 2.1 to 2.1 - 4/30, about 1.967, the first whole frame step that isn't
  // before 1.96. Counting from the blink's 2.0 would give 3 frames and from its 1.9 would give 6,
  // so 4 shows which time was used.
  EXPECT_EQ(head.op["frames"], 4);
  EXPECT_EQ(head.warnings, std::vector<std::string>{"Snapped A’s head to a blink: extended 4 frames, not 2."});
}

}  // namespace
}  // namespace korvessan::testing
