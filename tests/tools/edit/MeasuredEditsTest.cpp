// Which of the picture-measured edit functions the edit tool measures and
// which it leaves to the edit engine. This film's takes are only named, not
// on disk: an operation that is measured fails reading its take's file, one
// that is left alone gets the edit engine's own answer.

#include "EditFilm.hpp"

#include "core/edit/EditBatch.hpp"

namespace korvessan::testing {
namespace {

using MeasuredEdits = EditFilm;

JSONValue batch(int64_t base, JSONValue operation) {
  return JSONValue{{"baseEditRevision", base}, {"operations", JSONValue::array({std::move(operation)})}};
}

TEST_F(MeasuredEdits, EachFunctionIsMeasuredOnlyWithinItsRules) {
  // A freeze frame on V1, a clip on V2 over a shot and one over a clip's very end.
  store->update(store->revision(), "more", "more", "More clips", [&](Project& project) {
    auto& clips = project.sequences.front().clips;
    Clip held = clip("clip-H", "N", 20, 0, 1);
    held.hold = MediaTime::fromSeconds(1);
    clips.push_back(held);
    Clip over = clip("clip-V2", "M", 1, 0, 1);
    over.layer = 1;
    clips.push_back(over);
    Clip atEnd = clip("clip-V2end", "M", 3, 0, 1);  // where clip-A ends and clip-N starts
    atEnd.layer = 1;
    clips.push_back(atEnd);
    Clip overGap = clip("clip-gap", "M", 9, 0, 0.5);
    overGap.layer = 1;
    clips.push_back(overGap);
    Clip raised = clip("clip-up", "N", 30, 0, 2);
    raised.layer = 1;
    clips.push_back(raised);
    Clip steady = clip("clip-St", "N", 40, 0, 2);
    steady.effects = std::vector<ClipEffect>{
        ClipEffect("fx-st", "stabilize", {{"amount", JSONValue(0.5)}},
                   std::map<std::string, std::vector<Keyframe>>{
                       {"dx", {Keyframe(0, 0.01)}}, {"dy", {Keyframe(0, 0)}}, {"rotation", {Keyframe(0, 0)}}})};
    clips.push_back(steady);
  });
  const std::string readA = "Couldn't read " + (folder / "A.mov").string() + ": No such file or directory.";
  const std::string readN = "Couldn't read " + (folder / "N.mov").string() + ": No such file or directory.";
  const JSONValue corners = JSONValue::array({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}});
  struct Case {
    JSONValue op;
    std::string code;  // "" when the batch commits
    std::string message;
  } cases[] = {
      // reframe: follow exactly "face" or "subject", a take with picture, scale 0.1–8 inclusive.
      {{{"op", "reframe"}, {"clipID", "clip-A"}, {"scale", 0.1}, {"follow", "face"}}, "file_error", readA},
      {{{"op", "reframe"}, {"clipID", "clip-A"}, {"scale", 8}, {"follow", "subject"}}, "file_error", readA},
      {{{"op", "reframe"}, {"clipID", "clip-A"}, {"scale", 2}, {"follow", "Face"}},
       "invalid_arguments",
       "arguments.operations[0].follow: use one of face, subject, screen. Nothing was changed; call korvessan_edit "
       "again with this put right."},
      {{{"op", "reframe"}, {"clipID", "clip-A"}, {"scale", 8.01}, {"follow", "face"}},
       "bad_argument",
       "scale is 0.1 to 8."},
      {{{"op", "reframe"}, {"clipID", "clip-A"}, {"scale", 0.09}, {"follow", "face"}},
       "bad_argument",
       "scale is 0.1 to 8."},
      {{{"op", "reframe"}, {"clipID", "clip-A"}, {"scale", 2}}, "", ""},
      // stabilize: a clip target, not held, with picture; a setEffect keeps its keys.
      {{{"op", "addEffect"},
        {"target", "clip"},
        {"clipID", "clip-A"},
        {"effect", "stabilize"},
        {"params", {{"amount", 0.5}}}},
       "file_error",
       readA},
      {{{"op", "addEffect"},
        {"target", "clip"},
        {"clipID", "clip-H"},
        {"effect", "stabilize"},
        {"params", {{"amount", 0.5}}}},
       "bad_argument",
       "stabilize is measured per clip by Korvessan's tools; send it through korvessan_edit."},
      {{{"op", "setEffect"}, {"effectID", "fx-st"}, {"params", {{"amount", 0.8}}}}, "", ""},
      // pin: measured without corners or with follow screen; V1 clips and gaps are not.
      {{{"op", "pin"}, {"clipID", "clip-V2"}}, "file_error", readA},
      {{{"op", "pin"}, {"clipID", "clip-V2"}, {"corners", corners}, {"follow", "screen"}}, "file_error", readA},
      {{{"op", "pin"}, {"clipID", "clip-V2"}, {"corners", corners}}, "", ""},
      {{{"op", "pin"}, {"clipID", "clip-V2end"}}, "file_error", readN},
      {{{"op", "pin"}, {"clipID", "clip-gap"}}, "bad_argument", "There's no shot on V1 under M.mov to pin it into."},
      // zoomThrough: the first id of the edit point on V1, not held.
      {{{"op", "zoomThrough"}, {"editPoint", "|clip-A|clip-N"}}, "file_error", readA},
      {{{"op", "zoomThrough"}, {"editPoint", "clip-up|clip-N"}},
       "bad_argument",
       "clip-up and clip-N don't meet at a cut on one track."},
      // matchBalance: both clips' takes with picture.
      {{{"op", "matchBalance"}, {"clipID", "clip-N"}, {"toClipID", "clip-A"}}, "file_error", readA},
      {{{"op", "matchBalance"}, {"clipID", "clip-A"}, {"toClipID", "clip-S"}},
       "bad_argument",
       "matchBalance is measured by Korvessan's tools; send it through korvessan_edit."},
      // The moves: a take whose faces can't be read is framed centred, the standard moves fill the rest.
      {{{"op", "punchIn"}, {"range", {{"start", 0}, {"end", 6}}}}, "", ""},
      {{{"op", "emphasisPunch"}, {"range", {{"start", 0.5}, {"end", 1.5}}}}, "", ""},
      // Layouts: a name the style doesn't have; screen zooms: words looked for where no recording shows.
      {{{"op", "layout"}, {"layout", "Showing"}, {"range", {{"start", 0}, {"end", 3}}}},
       "bad_argument",
       "This film’s style has no layouts by name. Give one: {kind, corner?, size?, shape?, screen?}."},
      {{{"op", "zoomTo"}, {"range", {{"start", 1}, {"end", 3}}}, {"focus", {{"text", "Export"}}}},
       "bad_argument",
       "There’s no screen recording showing at 1.0 s to find “Export” on."},
      {{{"op", "autoZoom"}, {"range", {{"start", 0}, {"end", 3}}}},
       "bad_argument",
       "There's no screen recording showing between 00:00:00 and 00:03:00. Name its clipID."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(json::dump(c.op, false));
    const int64_t base = store->revision();
    if (c.code.empty()) {
      EXPECT_EQ(call("korvessan_edit", batch(base, c.op))["committed"], true);
      continue;
    }
    KorvessanError e = refusal("korvessan_edit", batch(base, c.op));
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
    EXPECT_NE(e.code(), "measurement_unavailable");
  }
  // The stabilisation set anew keeps the keys it was measured with.
  const Project after = store->read();
  for (const Clip& c : after.sequences.front().clips) {
    if (c.id == "clip-St") {
      EXPECT_EQ(c.effects->front().keys->at("dx").front().v, 0.01);
    }
  }
}

}  // namespace
}  // namespace korvessan::testing
