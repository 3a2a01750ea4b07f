/*
 * Checks the words that EditorActivityLog gives to an agent's tool calls: a tool name and its JSON
 * arguments become a verb, an object and sometimes a detail and a time, or no line. In the first
 * three tests the table rows go through run, which parses the arguments, asks for the activity and
 * hands it to expectLine. film builds a fresh Context on each call, so a test can add turnovers or
 * drop the project without touching the others. The later tests call the smaller pieces directly.
 */
#include "core/json/Json.hpp"
#include "tools/activity/EditorActivityLog.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvessan;
namespace wording = korvessan::EditorActivityLog;

namespace {

// Each clip's source range begins at 5 s wherever the clip lies, so a source time mistaken for a
// timeline time shows up as a wrong number: c2 plays source 5 to 15 s at film time 10 to 20 s.
Clip videoClip(const std::string& id, std::optional<std::string> asset, double at, double length,
               ClipKind kind = ClipKind::video, int64_t layer = 0) {
  return Clip(id, std::move(asset), id, kind, layer, MediaTime::fromSeconds(at), MediaRange::fromSeconds(5, 5 + length),
              1.0);
}

// A film of two takes: the interview (logged as 12A 3, scene 4) from 0 to 10 s
// and the beach (scene 2, no codes) from 10 to 20 s.
wording::Context film() {
  wording::Context c;
  Project p("Test");
  p.assets.resize(2);
  p.assets[0].id = "asset-a";
  p.assets[0].name = "Interview A.mov";
  p.assets[1].id = "asset-b";
  p.assets[1].name = "Beach.mov";
  // The title t1 lies from 2 to 5 s above the takes and has no asset, so there is no take or scene
  // to name for it. seq-2 holds only d1, an id seq-1 lacks, which tells the two timelines apart.
  p.sequences = {Sequence("seq-1", "Main edit", 1920, 1080, FrameRate(24, 1),
                          {videoClip("c1", "asset-a", 0, 10), videoClip("c2", "asset-b", 10, 10),
                           videoClip("t1", std::nullopt, 2, 3, ClipKind::title, 1)}),
                 Sequence("seq-2", "Copy", 1920, 1080, FrameRate(30, 1), {videoClip("d1", "asset-b", 0, 4)})};
  c.project = p;
  // asset-a has take codes and is called 12A 3; asset-b has none, so its wording falls back to the
  // asset's name, Beach.mov. The scene ids lead to the numbers in sceneNumbers.
  c.takes = {{"asset-a", {"12A", "3", "scene-x"}}, {"asset-b", {std::nullopt, std::nullopt, "scene-y"}}};
  c.sceneNumbers = {{"scene-x", 4}, {"scene-y", 2}};
  // feedback-1 is note 2 and feedback-2 is note 5, so code that read the number out of the id
  // would fail.
  c.noteNumbers = [] {
    return std::map<std::string, int64_t>{{"feedback-1", 2}, {"feedback-2", 5}, {"feedback-7", 7}};
  };
  return c;
}

// An expected line without its tool, which expectLine checks against the name passed in. The
// defaults make a short row fail on an unexpected detail, time or turnover id.
struct Line {
  std::string verb;
  std::string object;
  std::optional<std::string> detail = std::nullopt;
  bool mono = false;
  std::optional<double> time = std::nullopt;
  std::optional<std::string> turnoverID = std::nullopt;
};

// An expected value of nullopt means that the call gives no line at all, as with korvessan_jobs.
struct Case {
  const char* tool;
  const char* arguments;
  std::optional<Line> expected;
};

// ASSERT_EQ leaves only this function, so run goes on to its next row. Presence is compared first
// because the checks below read through both optionals.
void expectLine(const std::optional<ActivityInput>& got, const std::optional<Line>& want, const std::string& tool) {
  ASSERT_EQ(got.has_value(), want.has_value());
  if (!want) return;
  EXPECT_EQ(got->verb, want->verb);
  EXPECT_EQ(got->object, want->object);
  EXPECT_EQ(got->detail, want->detail);
  EXPECT_EQ(got->mono, want->mono);
  EXPECT_EQ(got->time, want->time);
  EXPECT_EQ(got->turnoverID, want->turnoverID);
  EXPECT_EQ(got->tool, tool);
}

void run(const std::vector<Case>& cases, const wording::Context& context) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
    expectLine(wording::activity(c.tool, json::parse(c.arguments), context), c.expected, c.tool);
  }
}

}  // namespace

// An assetID of the wrong type still counts as given: 7 turns measuring the mix into listening to
// the footage. A range that ends before it starts, 10 to 5, becomes the cut and has no time.
TEST(ActivityWording, WatchingListeningAndLooking) {
  // Moments are worded from the earliest to the latest: 12, 64 and 30 give 0:12–1:04, not
  // 0:12–0:30. A rational time is value over timescale, so 1200/600 is 2 s, and a zero timescale
  // reads as 0. Start and duration may differ in timescale: 600/60 is 10 s and 5/1 adds 5 s, hence
  // 0:10–0:15.
  run(
      {
          {"korvessan_frame", R"({"times":[12,64,30]})", Line{"Watching", "3 moments, 0:12–1:04", {}, true, 12}},
          {"korvessan_frame", R"({"times":[12]})", Line{"Watching", "0:12", {}, true, 12}},
          {"korvessan_frame", R"({})", Line{"Watching", "0:00", {}, true, 0}},
          {"korvessan_frame", R"({"time":{"value":1200,"timescale":600}})", Line{"Watching", "0:02", {}, true, 2}},
          {"korvessan_frame", R"({"time":{"value":1200,"timescale":0}})", Line{"Watching", "0:00", {}, true, 0}},
          {"korvessan_frame", R"({"time":"12"})", Line{"Watching", "0:00", {}, true, 0}},
          {"korvessan_frame", R"({"assetID":"asset-b","time":3})", Line{"Looking at", "Beach.mov"}},
          {"korvessan_watch", R"({"start":10,"end":5})", Line{"Watching", "the cut"}},
          {"korvessan_watch", R"({"start":10,"end":75})", Line{"Watching", "0:10–1:15", {}, true, 10}},
          {"korvessan_preview",
           R"({"range":{"start":{"value":600,"timescale":60},"duration":{"value":5,"timescale":1}}})",
           Line{"Watching", "0:10–0:15", {}, true, 10}},
          {"korvessan_measure_audio", R"({})", Line{"Measuring", "the mix"}},
          {"korvessan_measure_audio", R"({"assetID":"asset-a"})", Line{"Listening to", "12A 3"}},
          {"korvessan_measure_audio", R"({"assetID":7})", Line{"Listening to", "the footage"}},
          {"korvessan_transcribe", R"({"assetID":"asset-gone"})", Line{"Listening to", "a take"}},
          {"korvessan_contact_sheet", R"({})", Line{"Looking at", "the footage"}},
          {"korvessan_sync_takes", R"({})", Line{"Matching", "the takes’ sound"}},
          {"korvessan_check", R"({"checks":["cuts"]})", Line{"Checking", "the cuts for jumps"}},
          {"korvessan_check", R"({"checks":["cuts",3]})", Line{"Checking", "the cuts for jumps"}},
          {"korvessan_check", R"({"checks":["cuts","sound"]})", Line{"Checking", "the cut as it delivers"}},
          {"korvessan_check", R"({})", Line{"Checking", "the cut as it delivers"}},
          {"korvessan_cut_points", R"({"assetID":"asset-a"})", Line{"Finding where to cut in", "12A 3"}},
          {"korvessan_cut_points", R"({"at":3725})", Line{"Finding where to cut near", "1:02:05", {}, true, 3725}},
          {"korvessan_cut_points", R"({})", Line{"Finding where to cut", "the shots"}},
          {"korvessan_screen_text", R"({"assetID":"asset-b"})", Line{"Reading the screen in", "Beach.mov"}},
          {"korvessan_search_footage", R"({"text":"red car"})", Line{"Searching footage for", "“red car”"}},
          {"korvessan_search_footage", R"({})", Line{"Searching footage for", "“”"}},
      },
      film());
}

TEST(ActivityWording, MakingAskingAndDelivering) {
  wording::Context context = film();
  // With two cuts of seq-1 saved, completing the notes turnover is worded as Cut 3, while
  // completing the assembly turnover stays Assembly.
  context.turnovers = {{"turnover-1", "assembly", "seq-1", false}, {"turnover-2", "notes", "seq-1", true}};
  context.cuts = {ReviewCut("cut-2", "Two", 5, "seq-1", 2), ReviewCut("cut-1", "One", 3, "seq-1", 1)};
  // The text in does loses its outer white space and full stops, then gives its first word as the
  // verb and the rest as the object; "..." leaves nothing, so fixed words take over. Note ids are
  // looked up, while a plain number is used as it is. Revision 12.7 is cut to 12, but "12" as text
  // is not taken for a revision. Tool names match by case, so Korvessan_Inspect is worded from its
  // own name.
  run(
      {
          {"korvessan_run", R"({"does":" Checking. "})", Line{"Checking", ""}},
          {"korvessan_run", R"({"does":"..."})", Line{"Working through", "several steps at once"}},
          {"korvessan_run", R"({"does":"Trimming the long pauses.\n"})", Line{"Trimming", "the long pauses"}},
          {"korvessan_make", R"({"kind":"music","note":3})", Line{"Making", "music for note 3"}},
          {"korvessan_make", R"({"type":"voice","noteIDs":["feedback-1","feedback-2"]})",
           Line{"Making", "a voice for notes 2 and 5"}},
          {"korvessan_make", R"({"kind":"changedShot"})", Line{"Changing", "a take"}},
          {"korvessan_make", R"({"kind":"hologram","estimateOnly":true})", Line{"Pricing", "hologram"}},
          {"korvessan_make", R"({})", Line{"Making", "something"}},
          {"korvessan_estimate", R"({"steps":[{}]})", Line{"Pricing", "one step"}},
          {"korvessan_estimate", R"({"steps":[{},{},{}]})", Line{"Pricing", "a plan of 3 steps"}},
          {"korvessan_estimate", R"({})", Line{"Pricing", "a plan of 0 steps"}},
          {"korvessan_graphic", R"({"title":"Lower third","note":"feedback-7","start":4})",
           Line{"Drawing", "Lower third for note 7", {}, false, 4}},
          {"korvessan_copy", R"({"to":"Fonts/Inter.ttf/"})", Line{"Bringing in", "Inter.ttf"}},
          {"korvessan_copy", R"({"font":"Inter"})", Line{"Bringing in", "the font Inter"}},
          {"korvessan_make_look", R"({"name":"Dusk"})", Line{"Making a look", "Dusk"}},
          {"korvessan_make_look", R"({"notes":[2,"x"]})", Line{"Making a look", "for note 2"}},
          {"korvessan_make_look", R"({})", Line{"Making a look", "for the film"}},
          {"korvessan_turnover_update", R"({"turnoverID":"turnover-2"})", std::nullopt},
          {"korvessan_turnover_update", R"({"turnoverID":"turnover-2","readBack":[{}]})",
           Line{"Reading back", "1 note", {}, false, {}, "turnover-2"}},
          {"korvessan_ask", R"({"noteIDs":["feedback-1","feedback-2"],"turnoverID":"turnover-2"})",
           Line{"Asking you", "about notes 2 and 5", {}, false, {}, "turnover-2"}},
          {"korvessan_ask", R"({"noteIDs":["feedback-9","3"]})", Line{"Asking you", "a question"}},
          {"korvessan_turnover_complete", R"({"turnoverID":"turnover-1"})",
           Line{"Delivering", "Assembly", {}, false, {}, "turnover-1"}},
          {"korvessan_turnover_complete", R"({"turnoverID":"turnover-2"})",
           Line{"Delivering", "Cut 3", {}, false, {}, "turnover-2"}},
          {"korvessan_log_dailies", R"({"takes":[1,2,3]})", Line{"Logging", "3 takes"}},
          {"korvessan_log_dailies", R"({"takes":[]})", Line{"Logging", "the footage"}},
          {"korvessan_finishing", R"({"items":[{"title":"Sound MIX"}]})", Line{"Finishing", "sound mix"}},
          {"korvessan_finishing", R"({})", Line{"Reading", "the finishing list"}},
          {"korvessan_import", R"({"path":"/media/Day 1/A001.mov"})", Line{"Bringing in", "A001.mov"}},
          {"korvessan_import", R"({})", Line{"Bringing in", "footage"}},
          {"korvessan_create_cut", R"({})", Line{"Saving", "a cut"}},
          {"korvessan_restore", R"({"revision":12.7})", Line{"Restoring", "revision 12"}},
          {"korvessan_restore", R"({"revision":"12"})", Line{"Restoring", "an earlier cut"}},
          {"korvessan_feedback_reply", R"({"commentID":"feedback-2"})", Line{"Answering", "note 5"}},
          {"korvessan_feedback_context", R"({"commentID":"feedback-x"})", Line{"Reading", "a note"}},
          {"korvessan_add_outside_note", R"({"name":"Ana"})", Line{"Bringing in", "a note from Ana"}},
          {"korvessan_jobs", R"({})", std::nullopt},
          {"korvessan_open_project", R"({"path":"/x"})", std::nullopt},
          {"korvessan_inspect", R"({})", Line{"Reading", "the cut"}},
          {"korvessan_questions", R"({})", Line{"Reading", "your answers"}},
          {"korvessan_graphic_examples", R"({})", Line{"Reading", "the graphic examples"}},
          {"Korvessan_Inspect", R"({})", Line{"Reading", "the Korvessan Inspect"}},
      },
      context);

  // A fresh film has neither turnovers nor cuts, so turnover-9 is unknown: the words fall back to
  // Assembly and the line carries no turnover id.
  wording::Context noCuts = film();
  run({{"korvessan_turnover_complete", R"({"turnoverID":"turnover-9"})", Line{"Delivering", "Assembly"}}}, noCuts);
}

// In a batch of several operations the verb is the first one's: a split edit followed by a move
// reads as overlapping sound. Scenes are listed by number, not by their order in the film.
TEST(ActivityWording, EditBatches) {
  wording::Context context = film();
  // Frames count at the sequence's rate: 6 at 24 a second are 0.25 s, shown as 0.3, and the line's
  // time is c2's start. Removing 8 to 10.5 s cuts into c1 (scene 4) and c2 (scene 2), hence both
  // scenes and 2.5 s. An unknown operation reads as Editing, with the scene found from its time: 1
  // s lies in c1.
  run(
      {
          {"korvessan_edit", R"({"operations":[{"op":"trim","clipID":"c2","frames":-6,"note":"7"}]})",
           Line{"Trimming", "scene 2", "−0.3 s · note 7", false, 10}},
          {"korvessan_edit", R"({"operations":[{"op":"removeRange","start":8,"end":10.5}]})",
           Line{"Trimming", "scenes 2 and 4", "−2.5 s", false, 8}},
          {"korvessan_edit", R"({"operations":[{"op":"rename","clipID":"c1","name":"x"}]})",
           Line{"Renaming", "the cut", {}, false, 0}},
          {"korvessan_edit", R"({"operations":[]})", Line{"Editing", "the cut"}},
          {"korvessan_edit", R"({})", Line{"Editing", "the cut"}},
          {"korvessan_edit", R"({"operations":[{"op":"reframe","clipID":"c1","scale":1.5}]})",
           Line{"Reframing", "12A 3 to 1.5×", {}, false, 0}},
          {"korvessan_edit", R"({"operations":[{"op":"reframe","clipID":"t1","scale":2}]})",
           Line{"Reframing", "the shot to 2×", {}, false, 2}},
          // The older form carries the batch inside "batch"; notes come from the batch.
          {"korvessan_edit",
           R"({"batch":{"notes":["feedback-1",5],"operations":[{"type":"splitEdit","editPoint":"c1|c2"},{"op":"move","at":15}]}})",
           Line{"Overlapping sound in", "scenes 2 and 4", "notes 2 and 5", false, 10}},
          {"korvessan_edit", R"({"operations":[{"op":"gain","assetID":"asset-b"}]})", Line{"Mixing", "scene 2"}},
          {"korvessan_edit", R"({"operations":[{"op":"unheardOf","at":1}]})", Line{"Editing", "scene 4", {}, false, 1}},
      },
      context);

  // Without a film the trim counts 24 frames a second and no scene is found.
  wording::Context empty;
  run({{"korvessan_edit", R"({"operations":[{"op":"trim","frames":12}]})", Line{"Trimming", "the cut", "+0.5 s"}}},
      empty);
}

TEST(ActivityWording, TheNewestOpenTurnoverChoosesTheTimeline) {
  wording::Context context = film();
  EXPECT_EQ(context.sequence()->id, "seq-1");
  // Later entries are newer. t-2 comes last but is closed, so t-1 decides and the timeline is
  // seq-2. clip searches that sequence alone, so c1 gives a null pointer though seq-1 has it.
  context.turnovers = {{"t-1", "notes", "seq-2", true}, {"t-2", "notes", "seq-1", false}};
  EXPECT_EQ(context.sequence()->id, "seq-2");
  EXPECT_EQ(wording::clip(JSONValue("d1"), context)->id, "d1");
  EXPECT_EQ(wording::clip(JSONValue("c1"), context), nullptr);
  // t-3 is now the newest open turnover, and its missing sequence is not passed over in favour of
  // t-1, which would give seq-2.
  context.turnovers.push_back({"t-3", "notes", "seq-gone", true});
  EXPECT_EQ(context.sequence()->id, "seq-1") << "a sequence the film lacks falls back to the first";
  context.project.reset();
  EXPECT_EQ(context.sequence(), nullptr);
}

TEST(ActivityWording, NoteNumbersAndTextPieces) {
  wording::Context context = film();
  struct NoteCase {
    const char* value;
    std::optional<std::vector<int64_t>> numbers;
  };
  // Text may be a note id or a signed whole number, and 7a fails because not all of it is a
  // number. Twenty nines and 1e300 don't fit in int64_t and give nothing, not a wrapped value. In
  // a list, nested lists are opened and true is skipped, and an empty list gives nullopt, not an
  // empty vector.
  NoteCase cases[] = {
      {R"("feedback-2")", std::vector<int64_t>{5}},
      {R"("+5")", std::vector<int64_t>{5}},
      {R"("-3")", std::vector<int64_t>{-3}},
      {R"("")", std::nullopt},
      {R"("7a")", std::nullopt},
      {R"("99999999999999999999")", std::nullopt},
      {R"(3.9)", std::vector<int64_t>{3}},
      {R"(1e300)", std::nullopt},
      {R"([1,"feedback-1",[4],true])", std::vector<int64_t>{1, 2, 4}},
      {R"([])", std::nullopt},
      {R"(true)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(wording::noteNumbers(json::parse(c.value), context), c.numbers);
  }
  EXPECT_EQ(wording::list({}), "");
  EXPECT_EQ(wording::list({"2", "3", "5"}), "2, 3 and 5");
  EXPECT_EQ(wording::number(2), "2");
  EXPECT_EQ(wording::number(1.5), "1.5");
  EXPECT_EQ(wording::number(NAN), "nan");
  // The sign follows the rounded value, so −0.04 becomes +0.0 s and not a negative zero. Negative
  // amounts are written with the true minus sign, not a hyphen.
  EXPECT_EQ(wording::delta(0), "+0.0 s");
  EXPECT_EQ(wording::delta(-0.04), "+0.0 s");
  EXPECT_EQ(wording::delta(-2.5), "−2.5 s");
  EXPECT_EQ(wording::count(1, "take"), "1 take");
  EXPECT_EQ(wording::count(0, "note"), "0 notes");
  EXPECT_EQ(wording::madeKind("sound"), "a sound effect");
  EXPECT_EQ(wording::madeKind(std::nullopt), "something");
  // Adding or removing a verb must change this number too.
  EXPECT_EQ(wording::editVerbs().size(), 43u);
}

TEST(ActivityWording, TheAgentsOwnTools) {
  struct ProgramCase {
    const char* tool;
    std::optional<std::string> path;
    std::optional<std::pair<std::string, std::string>> words;
  };
  // The file's name or extension chooses the object, in upper or lower case: .PNG is a frame, .JS
  // a graphic. A SKILL.md is worded from its folder, with spaces for hyphens, so my-skill gives
  // "how to my skill"; with no folder it is just its notes.
  ProgramCase cases[] = {
      {"Read", ".claude/skills/take-turnover/SKILL.md", std::pair{"Reading", "how to take your notes"}},
      {"Read", ".claude/skills/my-skill/SKILL.md", std::pair{"Reading", "how to my skill"}},
      {"Read", "skill.md", std::pair{"Reading", "its notes"}},
      {"NotebookRead", "/film/CLAUDE.md", std::pair{"Reading", "what it’s here to do"}},
      {"Read", "Frames/f.PNG", std::pair{"Looking at", "a frame"}},
      {"Read", "take.MOV", std::pair{"Looking at", "footage"}},
      {"Read", "mix.aiff", std::pair{"Listening to", "sound"}},
      {"Read", std::nullopt, std::pair{"Reading", "its notes"}},
      {"Edit", "look.metal", std::pair{"Writing", "a new effect"}},
      {"Edit", "Effects/look.glsl", std::pair{"Writing", "a new effect"}},
      {"Edit", "Main.JS", std::pair{"Writing", "a graphic"}},
      {"file_change", "run.sh", std::pair{"Writing", "a script"}},
      {"Write", "NOTES.md", std::pair{"Writing", "its notes"}},
      {"MultiEdit", std::nullopt, std::pair{"Writing", "a file"}},
      {"Grep", "x", std::pair{"Looking through", "its folder"}},
      {"command_execution", std::nullopt, std::pair{"Running", "a script"}},
      {"WebFetch", "https://example.com", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.path.value_or("(none)"));
    auto got = wording::programActivity(c.tool, c.path);
    // Here the assertion stands in the test itself, so a mismatch ends the whole table, unlike in
    // expectLine.
    ASSERT_EQ(got.has_value(), c.words.has_value());
    if (!got) continue;
    EXPECT_EQ(got->verb, c.words->first);
    EXPECT_EQ(got->object, c.words->second);
    EXPECT_EQ(got->tool, c.tool);
    EXPECT_FALSE(got->mono);
  }
}

TEST(ActivityWording, Timecode) {
  struct TimecodeCase {
    double seconds, rate;
    const char* text;
  };
  // The frame is the fraction of a second times the rate, rounded down: 65.5 s at 24 gives 12, and
  // 0.9999999 s stays at frame 23 without carrying. Negative times are held at zero, and 100 hours
  // (360000 s) gives dashes. A NaN rate counts as 24. At 1e300 half a second gives 500000000000
  // frames, as a rate held at 1e12 would.
  TimecodeCase cases[] = {
      {65.5, 24, "01:05:12"},         {3603, 29.97, "1:00:03:00"}, {-4, 24, "00:00:00"},
      {360000, 24, "--:--:--"},       {NAN, 24, "--:--:--"},       {0.9999999, 24, "00:00:23"},
      {1.5, NAN, "00:01:12"},         {1.5, 0.2, "00:01:00"},      {1.5, 1e300, "00:01:500000000000"},
      {359999.99, 25, "99:59:59:24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(wording::timecode(c.seconds, c.rate), c.text);
  }
}
