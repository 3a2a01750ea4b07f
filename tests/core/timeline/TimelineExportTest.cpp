/*
 * Builds small cuts in memory and compares what TimelineExport makes of them: a text outline with
 * one row per clip, and an OpenTimelineIO document in JSON. A Cut bundles all the inputs of one
 * export; a test changes its fields first, then asks for lines() or otio(), which run the export
 * afresh on each call. Expected numbers follow from the clips' start, source range and speed and
 * from the sequence's frame rate. At the end the fixture cuts are also written to disk and checked
 * by a Node script against the schema and the invariants.
 */
#include "core/edit/EditFixtures.hpp"
#include "core/interchange/Programs.hpp"
#include "core/timeline/TimelineExport.hpp"
#include "support/TestFolder.hpp"

#include <fstream>

namespace korvessan::testing {
namespace {

// Holds by value everything an export reads. An empty looks gives "no look" and an empty range
// exports the whole cut.
struct Cut {
  Project project;
  Dailies dailies;
  std::vector<ReviewComment> notes;
  std::optional<LookContext> looks;
  std::optional<MediaRange> range;

  // Takes the first sequence without a check, so a Cut's project must have one, even when it has
  // no clips.
  Sequence& sequence() { return project.sequences.front(); }
  TimelineExport::TimelineDocument document() const {
    return TimelineExport::document({project, project.sequences.front(), "Cut 2", dailies, notes, looks, range});
  }
  // Splits the outline at its newlines. The extra "\n" pushes out the last row, which would
  // otherwise stay in the buffer. An outline that itself ended in a newline would give an empty
  // last entry, so comparing whole lists also proves there is none.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::string text = document().outline, line;
    for (char c : text + "\n") {
      if (c == '\n') {
        out.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return out;
  }
};

Cut cutOf(std::vector<MediaAsset> assets, std::vector<Clip> clips) {
  return Cut{film(std::move(assets), std::move(clips)), Dailies(), {}, std::nullopt, std::nullopt};
}

JSONValue otio(const Cut& cut) {
  return cut.document().otio;
}

// Returns a reference into the document passed in. Keep that document in a variable, or use the
// result within the same expression, since a temporary is gone by the next statement.
const JSONValue& track(const JSONValue& document, size_t i) {
  return document["tracks"]["children"][i];
}

TEST(TimelineOutline, FirstLineAndLengths) {
  struct Case {
    const char* what;
    double length;
    // Applied to the finished cut just before the outline is made, so each case states only how it
    // differs from a plain one-clip cut.
    std::function<void(Cut&)> change;
    std::string first;
  };
  // The last field of a length is frames and the hours appear only when needed: 3663 s is
  // 1:01:03:00, and 42 s and ten thirtieths is 0:42:10. The mix gain of −1.25 must read −1.3; it
  // is exact in binary, so formatting that rounds ties to even would give −1.2. A scene look is
  // shown by the scene's number, found through the dailies, so one whose id matches no scene reads
  // as no look.
  const std::vector<Case> cases = {
      {"over an hour", 3663, [](Cut&) {}, "Cut 2 · 1:01:03:00 · 1920×1080 · 30 · no look"},
      {"minutes", 540, [](Cut&) {}, "Cut 2 · 9:00:00 · 1920×1080 · 30 · no look"},
      {"film look and mix", 42 + 10.0 / 30,
       [](Cut& c) {
         c.looks = LookContext();
         c.looks->look.film = LookSettings{"Warm", std::nullopt, 1, {}, {}, "director"};
         c.sequence().mixGainDB = -1.25;
       },
       "Cut 2 · 0:42:10 · 1920×1080 · 30 · look \"Warm\" (film) · mix −1.3 dB"},
      {"a scene look", 1,
       [](Cut& c) {
         c.looks = LookContext();
         c.looks->look.scenes["scene-4"] = LookSettings{"Night", std::nullopt, 1, {}, {}, "editor"};
         c.dailies.scenes = {DailiesScene{"scene-4", 4, "Roof", false}};
         c.sequence().frameRate = FrameRate(30000, 1001);
       },
       "Cut 2 · 0:01:00 · 1920×1080 · 29.97 · look \"Night\" (scene 4)"},
      {"a scene look of no scene", 1,
       [](Cut& c) {
         c.looks = LookContext();
         c.looks->look.scenes["scene-9"] = LookSettings{"Night", std::nullopt, 1, {}, {}, "editor"};
       },
       "Cut 2 · 0:01:00 · 1920×1080 · 30 · no look"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cut cut = cutOf({take("a", 4000)}, {clip("c", "a", 0, 0, c.length)});
    c.change(cut);
    EXPECT_EQ(cut.lines().front(), c.first);
  }
  Cut empty = cutOf({}, {});
  // Track settings get rows even when no clip is there, in the order of the map's keys, A2 before
  // V1. A3 has only aboveLook set and gets no row.
  empty.sequence().tracks = std::map<std::string, TrackSettings>{};
  (*empty.sequence().tracks)["A2"].gainDB = -3;
  (*empty.sequence().tracks)["V1"].effects = std::vector<ClipEffect>{ClipEffect("fx", "filter.grain")};
  (*empty.sequence().tracks)["A3"].aboveLook = true;
  EXPECT_EQ(empty.lines(), (std::vector<std::string>{"Cut 2 · 0:00:00 · 1920×1080 · 30 · no look", "A2  track  −3 dB",
                                                     "V1  track  filter.grain"}));
}

Cut rowsCut() {
  MediaAsset uhd = take("uhd", 60);
  // Twice the pixel width of a 1920-wide take, so its row allows a larger scale before the picture
  // goes soft.
  uhd.video = {VideoStream(0, 3840, 2160, 30)};
  MediaAsset song = take("song", 300, true, false);
  song.song = "Theme";
  song.part = "Drums";
  Clip wide = clip("wide", "uhd", 0, 0, 2);
  Clip title = clip("t", "", 0, 0, 1, 1, ClipKind::title);
  // The line break has to become a space in the outline, or this one clip would take up two rows.
  title.title = "Hello\nworld";
  Clip frozen = clip("frozen", "a", 2, 5, 6);
  // The hold alone sets the length on the timeline, 2 s from 2 to 4. The source shows as
  // 00:05:00–00:05:00, and the speed set below is not shown for a frozen clip.
  frozen.hold = sec(2);
  frozen.speed = 2;
  Clip slow = clip("slow", "a", 4, 0, 1);
  // One second of source at half speed fills two seconds, so this clip runs from 4 to 6 and the
  // next starts there.
  slow.speed = 0.5;
  slow.blend = "add";
  Clip normal = clip("normal", "a", 6, 0, 1);
  // Spelled out but without effect, so its row carries no blend word, unlike the "add" above.
  normal.blend = "normal";
  Clip faded = clip("faded", "a", 7, 0, 1);
  // Fades are shown in frames: 0.4 s at 30 is 12f.
  faded.fadeIn = 0.4;
  faded.grade.tint = 0.1;
  faded.effects = std::vector<ClipEffect>{ClipEffect("fx-1", "filter.grain", {{"amount", 0.7}}),
                                          ClipEffect("fx-2", "shader", {{"file", "Effects/glow.glsl"}})};
  Clip one = clip("p1", "song", 0, 0, 4, 1, ClipKind::audio);
  // Half a second of sound before the cut is shown as J 15f.
  one.soundLead = 0.5;
  one.fadeIn = 0.2;
  Clip two = clip("p2", "song", 4, 20, 24, 1, ClipKind::audio);
  // A joined piece reports where the song was left: p1 ends at 4 s of its source, so this row says
  // joined from 00:04:00. The lead and both fades set below last one frame each, and the row
  // leaves them out.
  two.joined = true;
  two.fadeIn = 1.0 / 30;
  two.soundLead = 1.0 / 30;
  two.fadeOut = 1.0 / 30;
  Clip three = clip("p3", "song", 8, 40, 44, 1, ClipKind::audio);
  three.joined = true;
  three.fadeIn = 1.0 / 30;
  // Long enough to be shown, as L 3f, while the one-frame fade in at the join reads 0f.
  three.soundTail = 0.1;
  three.fadeOut = 1;
  Cut cut = cutOf({uhd, take("a", 60), song}, {wide, title, frozen, slow, normal, faded, one, two, three});
  // Turning the frame upright brings out the scale figures. 16:9 footage fitted to 1080 wide is
  // 607.5 high, so it needs 1920/607.5 = 3.16 to fill the frame. It stays sharp up to source width
  // over frame width: 3840/1080 = 3.56 for uhd, and 1.78 for a 1920-wide take.
  cut.sequence().width = 1080;
  cut.sequence().height = 1920;
  // With take info the rows show 1B 1B-1; the uhd clip has none and shows its own name.
  cut.dailies.takes["a"] = TakeInfo(std::nullopt, std::string("1B"), std::string("1B-1"));
  return cut;
}

TEST(TimelineOutline, Rows) {
  Cut cut = rowsCut();
  // Picture rows run from the top track down, then come the sound rows; within a track they go by
  // start time.
  const std::vector<std::string> expected = {
      "Cut 2 · 0:12:00 · 1080×1920 · 30 · no look",
      "V2  00:00:00–00:01:00  t  title \"Hello world\"  src 00:00:00–00:01:00",
      "V1  00:00:00–00:02:00  wide  wide  src 00:00:00–00:02:00  16:9 footage, fills at 3.16×, sharp to 3.56×",
      "V1  00:02:00–00:04:00  frozen  1B 1B-1  src 00:05:00–00:05:00  16:9 footage, fills at 3.16×, sharp to 1.78×  "
      "freeze(2.0 s)",
      "V1  00:04:00–00:06:00  slow  1B 1B-1  src 00:00:00–00:01:00  16:9 footage, fills at 3.16×, sharp to 1.78×  "
      "speed(0.5×)  add",
      "V1  00:06:00–00:07:00  normal  1B 1B-1  src 00:00:00–00:01:00  16:9 footage, fills at 3.16×, sharp to 1.78×",
      "V1  00:07:00–00:08:00  faded  1B 1B-1  src 00:00:00–00:01:00  16:9 footage, fills at 3.16×, sharp to 1.78×  "
      "filter.grain(0.7)  shader(glow)  balance  fade 12f/0f",
      "A2  00:00:00–00:04:00  p1  music \"Theme\" Drums  src 00:00:00–00:04:00  J 15f  fade 6f/0f",
      "A2  00:04:00–00:08:00  p2  music \"Theme\" Drums  src 00:20:00–00:24:00  joined from 00:04:00 of the song",
      "A2  00:08:00–00:12:00  p3  music \"Theme\" Drums  src 00:40:00–00:44:00  joined from 00:24:00 of the song  L 3f "
      " "
      "fade 0f/30f",
  };
  EXPECT_EQ(cut.lines(), expected);
}

Cut layoutCut() {
  // This clip and the camera below cover the same four seconds on two layers, yet together they
  // make one Layout row.
  Clip screen = clip("screen", "a", 0, 0, 4, 1);
  screen.layout = ClipLayout{FrameLayout{}, ClipLayout::Role::screen, true};
  Clip camera = clip("camera", "b", 0, 0, 4, 2);
  camera.layout = ClipLayout{FrameLayout{}, ClipLayout::Role::camera, true};
  // Starts half a microsecond after the pair above ends. So small a step must not break the run,
  // so one row covers 0 to 6 s.
  Clip later = clip("later", "b", 4.0000005, 0, 2, 2);
  later.layout = ClipLayout{FrameLayout{}, ClipLayout::Role::camera, std::nullopt};
  Clip named = clip("named", "b", 8, 0, 1, 2);
  FrameLayout showing;
  showing.kind = FrameLayout::Kind::screen;
  showing.screen = FrameLayout::Screen::framed;
  // Comes after a two-second gap and with another layout, so it gets a row of its own. Its mark is
  // unset, and the row lacks the words "(the director’s)".
  named.layout = ClipLayout{showing, ClipLayout::Role::screen, std::nullopt};
  Cut cut = cutOf({take("a", 60), take("b", 60)},
                  {clip("s1", "a", 0, 0, 4), clip("s2", "a", 4, 4, 8), screen, camera, later, named});
  cut.dailies.scenes = {DailiesScene{"scene-4", 4, "Roof", true}};
  cut.dailies.takes["a"] = TakeInfo(std::string("scene-4"), std::string("4A"), std::string("2"));
  return cut;
}

TEST(TimelineOutline, LayoutsScenesAndRanges) {
  Cut cut = layoutCut();
  std::vector<std::string> lines = cut.lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Layout  00:00:00–00:06:00  Screen and you · bottom right  (the director’s)");
  EXPECT_EQ(lines[2], "Layout  00:08:00–00:09:00  Screen, framed");
  // The scene is named on the row of its last clip, s2, and not on s1, which belongs to the same
  // scene.
  EXPECT_TRUE(lines.back().ends_with("s2  4A 2  src 00:04:00–00:08:00  ‹scene 4 · locked›")) << lines.back();

  // With a range only the rows that meet it are left; the scene's end shows
  // only where its last clip has a row.
  cut.range = span(1, 3);
  lines = cut.lines();
  EXPECT_EQ(lines.size(), 6u);
  // s2 runs from 4 to 8 s, outside the range, and it alone carried the scene's name.
  for (const auto& line : lines) EXPECT_EQ(line.find("‹scene"), std::string::npos) << line;
  EXPECT_EQ(lines[1].substr(0, 6), "Layout");
}

Cut keyedCut() {
  // Four seconds of source, 10 to 14, at double speed take two seconds on the timeline, from 100
  // to 102. The tests below build on these numbers.
  Clip keyed = clip("k", "a", 100, 10, 14);
  keyed.speed = 2;
  keyed.effects = std::vector<ClipEffect>{ClipEffect("fx-1", "blur", {{"radius", 4}})};
  keyed.effects->front().keys = std::map<std::string, std::vector<Keyframe>>{{"radius", {Keyframe(12, 1, "smooth")}}};
  return cutOf({take("a", 60)}, {clip("first", "a", 0, 0, 7), keyed, clip("after", "a", 10, 0, 1, 1)});
}

TEST(TimelineDocument, TimesAndKeys) {
  JSONValue doc = otio(keyedCut());
  const JSONValue& v1 = track(doc, 0);
  ASSERT_EQ(v1["children"].size(), 3u);
  EXPECT_EQ(v1["children"][1]["OTIO_SCHEMA"], "Gap.1");
  // The first clip ends at 7 s and the keyed one starts at 100, which leaves 93 s of gap.
  EXPECT_EQ(v1["children"][1]["source_range"]["duration"]["value"], 93 * 30);
  const JSONValue& k = v1["children"][2];
  EXPECT_EQ(k["source_range"]["duration"]["value"], 60);
  // The clip's own effects come first and the time warp made from its speed follows them.
  EXPECT_EQ(k["effects"][1]["OTIO_SCHEMA"], "LinearTimeWarp.1");
  EXPECT_EQ(k["effects"][1]["time_scalar"], 2);
  // Keys are set in source time and exported in timeline time: the key at 12 is 2 s into the
  // source, 1 s at double speed, so 100+1 = 101.
  EXPECT_EQ(k["effects"][0]["metadata"]["korvessan"]["keys"]["radius"][0],
            (JSONValue{{"t", 101}, {"v", 1}, {"ease", "smooth"}}));
  const JSONValue& v2 = track(doc, 1);
  EXPECT_EQ(v2["children"][0]["source_range"]["duration"]["value"], 300);  // a 10 s gap
  EXPECT_EQ(doc["global_start_time"], (JSONValue{{"OTIO_SCHEMA", "RationalTime.1"}, {"rate", 30}, {"value", 0}}));

  Cut third = cutOf({take("a", 60)}, {clip("c", "a", 0, 0, 1.0 / 3)});
  // A third of a second isn't exact in binary, but the value must still come out as a whole 10
  // frames.
  EXPECT_EQ(track(otio(third), 0)["children"][0]["source_range"]["duration"]["value"], 10);
  Cut ntsc = cutOf({take("a", 60)}, {clip("c", "a", 0, 0, 2)});
  ntsc.sequence().frameRate = FrameRate(30000, 1001);
  // Two seconds at 30000/1001 are 59.94005994… frames. The value is rounded to fewer decimals but
  // not to a whole frame, and EXPECT_DOUBLE_EQ would notice the unrounded number.
  EXPECT_DOUBLE_EQ(track(otio(ntsc), 0)["children"][0]["source_range"]["duration"]["value"].get<double>(), 59.94006);
}

Cut lanesCut() {
  // Two seconds of source at double speed, so the picture runs from 1 to 2 s and its sound begins
  // at 0.5 s.
  Clip jcut = clip("j", "a", 1, 2, 4);
  jcut.soundLead = 0.5;
  jcut.speed = 2;
  Clip frozen = clip("f", "a", 3, 0, 1);
  frozen.hold = sec(1);
  frozen.speed = 3;
  // Starts while the frozen clip still runs, from 3 to 4 s. Children of one track can't overlap,
  // so this clip goes to a second V1 track marked as lane 2.
  Clip overlap = clip("o", "a", 3.5, 0, 1);
  Clip dip = clip("d", "a", 5, 0, 1);
  dip.transition = ClipTransition("dipToWhite", 6, 0.1, 0.1);
  Clip upper = clip("u", "a", 0, 0, 1, 1);
  Clip music = clip("m", "a", 0, 0, 1, 1, ClipKind::audio);
  return cutOf({take("a", 60)}, {jcut, frozen, overlap, dip, upper, music});
}

TEST(TimelineDocument, TracksLanesAndSound) {
  JSONValue doc = otio(lanesCut());
  std::vector<std::string> names;
  for (const auto& t : doc["tracks"]["children"]) names.push_back(t["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"V1", "V1", "V2", "A1", "A2", "V2 sound"}));
  EXPECT_EQ(track(doc, 1)["metadata"]["korvessan"]["lane"], 2);
  EXPECT_FALSE(track(doc, 0)["metadata"]["korvessan"].contains("lane"));
  // Gaps take up places too: the children are gap, j, gap, f, gap, transition, d.
  const JSONValue& frozenClip = track(doc, 0)["children"][3];
  ASSERT_EQ(frozenClip["metadata"]["korvessan"]["id"], "f");
  // Only the freeze is exported; the speed of 3 set on the frozen clip must not add a time warp.
  ASSERT_EQ(frozenClip["effects"].size(), 1u);
  EXPECT_EQ(frozenClip["effects"][0]["OTIO_SCHEMA"], "FreezeFrame.1");
  EXPECT_EQ(track(doc, 0)["children"][5]["transition_type"], "Korvessan_dipToWhite");
  EXPECT_EQ(track(doc, 0)["children"][6]["metadata"]["korvessan"]["id"], "d");

  // A1: the J-cut's sound copy starts half a second early, a second earlier in the source.
  const JSONValue& a1 = track(doc, 3);
  const JSONValue& copy = a1["children"][1];
  ASSERT_EQ(copy["metadata"]["korvessan"]["id"], "j");
  EXPECT_EQ(copy["metadata"]["korvessan"]["linked"], "picture");
  EXPECT_EQ(a1["children"][0]["source_range"]["duration"]["value"], 15);
  // Half a second on the timeline is one second of source at double speed, so the sound starts at
  // 2−1 = 1 s, frame 30. Its length is counted on the timeline: 1.5 s, or 45 frames.
  EXPECT_EQ(copy["source_range"]["start_time"]["value"], 30);
  EXPECT_EQ(copy["source_range"]["duration"]["value"], 45);
  // A held picture has no running sound, so f must have no copy on the sound track.
  for (const auto& child : a1["children"])
    if (child["OTIO_SCHEMA"] == "Clip.2") {
      EXPECT_NE(child["metadata"]["korvessan"]["id"], "f");
    }
}

Cut markersCut() {
  // All four clips belong to scene 4, but only s1 and s2 meet exactly. s3 starts 0.01 s after s2
  // ends, and late starts 0.01 s before s3 does, so there are three runs and three markers.
  Cut cut = cutOf({take("a", 200), take("b", 200)}, {clip("s1", "a", 0, 0, 50), clip("s2", "a", 50, 0, 20),
                                                     clip("s3", "b", 70.01, 0, 20), clip("late", "b", 90, 0, 5)});
  cut.dailies.scenes = {DailiesScene{"scene-4", 4, "", false}};
  cut.dailies.takes["a"] = TakeInfo(std::string("scene-4"), std::nullopt, std::nullopt);
  cut.dailies.takes["b"] = TakeInfo(std::string("scene-4"), std::nullopt, std::nullopt);
  // Makes a note that would be exported as it stands, tied to this sequence and its current
  // revision. The lines below then change one thing at a time.
  auto note = [&](int64_t number) {
    ReviewComment n;
    n.id = "feedback-" + std::to_string(number);
    n.sequenceID = cut.sequence().id;
    n.editRevision = cut.project.editRevision;
    n.scope = "range";
    n.range = span(65, 66);
    n.number = number;
    n.text = "Note text";
    n.kind = NoteKind::pace;
    return n;
  };
  // Notes 1 and 4 get markers. Note 2 is dropped, note 3 comes from outside without being
  // accepted, and the last has no number. The indexes are one less than the numbers.
  cut.notes = {note(1), note(2), note(3), note(4), note(5)};
  cut.notes[1].noteState = NoteState::dropped;
  cut.notes[2].authorRole = "outside";
  cut.notes[3].authorRole = "outside";
  cut.notes[3].outsideState = "accepted";
  cut.notes[4].number.reset();
  return cut;
}

TEST(TimelineDocument, MarkersAndRange) {
  Cut cut = markersCut();
  JSONValue doc = otio(cut);
  const JSONValue& markers = track(doc, 0)["markers"];
  ASSERT_EQ(markers.size(), 3u);  // a hundredth of a second apart splits the run
  // The space at the end is where the scene's heading would follow; the fixture leaves it empty.
  EXPECT_EQ(markers[0]["name"], "Scene 4 ");
  EXPECT_EQ(markers[0]["color"], "GREEN");
  EXPECT_EQ(markers[0]["marked_range"]["duration"]["value"], 70 * 30);
  const JSONValue& notes = doc["tracks"]["markers"];
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0]["name"], "Note 1");
  EXPECT_EQ(notes[1]["name"], "Note 4");
  EXPECT_EQ(notes[0]["metadata"]["korvessan"]["note"],
            (JSONValue{{"number", 1}, {"id", "feedback-1"}, {"kind", "pace"}}));

  cut.range = span(60, 90);
  doc = otio(cut);
  const JSONValue& children = track(doc, 0)["children"];
  ASSERT_EQ(children.size(), 4u);
  // A clip that meets the range is kept whole: s2 starts at 50 s, before the range does, so the
  // gap ahead of it is 50 s and not 60. Times still count from the start of the cut.
  EXPECT_EQ(children[0]["source_range"]["duration"]["value"], 50 * 30);
  EXPECT_EQ(children[1]["metadata"]["korvessan"]["id"], "s2");
  EXPECT_EQ(children[3]["metadata"]["korvessan"]["id"], "s3");
  EXPECT_EQ(doc["metadata"]["korvessan"]["range"], (JSONValue{{"start", 60}, {"end", 90}}));
}

// Every fixture cut, whole and over a range, passes the schema and the invariants.
TEST(TimelineDocument, EveryFixturePassesTheSchema) {
  std::vector<Cut> cuts = {rowsCut(), layoutCut(), keyedCut(), lanesCut(), markersCut(), cutOf({}, {})};
  // Set before the cuts are doubled, so the copy with a range carries this look as well.
  cuts.back().looks = LookContext();
  cuts.back().looks->look.film = LookSettings{"Warm", std::string("/looks/warm.cube"), 0.5, {}, {}, "director"};
  // n is fixed before the loop because the vector grows inside it; testing against cuts.size()
  // would never end. The six cuts become twelve.
  for (size_t i = 0, n = cuts.size(); i < n; ++i) {
    cuts.push_back(cuts[i]);
    cuts.back().range = span(1, 3);
  }
  TestFolder folder;
  std::vector<std::string> args = {"node", std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/otio-check.mjs"};
  for (size_t i = 0; i < cuts.size(); ++i) {
    std::string path = (folder / ("doc-" + std::to_string(i) + ".json")).string();
    // The stream is closed at the end of the statement, so each document is complete on disk
    // before the script starts.
    std::ofstream(path) << json::dump(otio(cuts[i]));
    args.push_back(path);
  }
  // One run checks all the documents. The folder must outlive it, since the arguments are paths
  // into that folder.
  ProgramResult result = runProgram(args);
  // Stops here on a failed run and shows its output, which need not be JSON that the next line
  // could parse.
  ASSERT_EQ(result.status, 0) << result.output;
  JSONValue answer = json::parse(result.output);
  // A schema that didn't compile would make the error lists below meaningless, so this is checked
  // first.
  EXPECT_EQ(answer["compileErrors"], JSONValue::array());
  for (const auto& document : answer["documents"]) {
    EXPECT_EQ(document["schemaErrors"], JSONValue::array()) << document["file"];
    EXPECT_EQ(document["invariantErrors"], JSONValue::array()) << document["file"];
  }
}

}  // namespace
}  // namespace korvessan::testing
