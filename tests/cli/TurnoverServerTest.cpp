// The turnover and question tools through the MCP SDK's own client against
// the real `korvessan mcp --project <film>`: an editor reads a turnover,
// posts its read-back, cuts, is held until it has watched what it changed,
// delivers, and asks the director; answers and exact refusals.

#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/json/Json.hpp"
#include "core/model/Project.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/TakeFilingStore.hpp"
#include "core/store/TurnoverStore.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
using sdk::call;
using sdk::refusal;

// A film of two takes and a four-second still cut one after another, the
// takes logged in two scenes (the second locked), and three numbered notes
// of which the first two are turned over with a wait for the director's OK.
struct TurnedOverFilm {
  // Members are built in declaration order and destroyed in reverse. `folder` must stay first
  // because the initializers below build their paths from it, and it must outlive the store that
  // keeps its files there.
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  // The spend ledger and the shared settings are the test's own.
  ScopedEnv data{"XDG_DATA_HOME", (folder / "data").string()};
  // These variables are in place before the constructor body creates the project, and the server
  // started later for the calls sees them too.
  ScopedEnv settings{"KORVESSAN_CONFIG_DIR", (folder / "config").string()};
  fs::path film = folder / "Turned.korvessan";
  // The test holds its own store on the same film the server works on. That lets it play the
  // director between batches and read back what the server wrote.
  std::shared_ptr<ProjectStore> store;
  std::string n1, n2, n3, turnoverID;

  TurnedOverFilm() {
    store = ProjectStore::create(film, "Turned");
    auto take = [&](const std::string& name) {
      return MediaAsset("asset-" + name, name + ".mov", (folder / (name + ".mov")).string(), MediaTime::fromSeconds(10),
                        {VideoStream(0, 1920, 1080, 30)},
                        {AudioStream(1, 1, "Stereo", 2, 48000, std::nullopt, AudioSettings())}, 1000, 0, std::nullopt);
    };
    MediaAsset still("asset-S", "card.png", (folder / "card.png").string(), MediaTime::fromSeconds(4),
                     {VideoStream(0, 1920, 1080, 0)}, {}, 500, 0, std::nullopt);
    // A still has no frame rate, hence the 0 above, and is told from a take by this flag, which is
    // set after construction.
    still.isImage = true;
    store->update(store->revision(), "cut", "cut", "Cut the takes", [&](Project& project) {
      // The three clips butt together without gaps: A fills 0 to 5 s, B 5 to 10 s and the still 10
      // to 14 s. Each take is 10 s long but only its first half is used.
      project.assets = {take("A"), take("B"), still};
      project.sequences.front().clips = {Clip("clip-A", "asset-A", "A.mov", ClipKind::video, 0,
                                              MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, 5), 1),
                                         Clip("clip-B", "asset-B", "B.mov", ClipKind::video, 0,
                                              MediaTime::fromSeconds(5), MediaRange::fromSeconds(0, 5), 1),
                                         Clip("clip-S", "asset-S", "card.png", ClipKind::video, 0,
                                              MediaTime::fromSeconds(10), MediaRange::fromSeconds(0, 4), 1)};
    });
    Dailies dailies;
    dailies.scenes = {DailiesScene{"scene-1", 1, "Kitchen"}, DailiesScene{"scene-2", 2, "Garden"}};
    // The map is keyed by asset, and each `TakeInfo` also carries the asset's id, which is filled
    // in separately. The two must name the same asset.
    dailies.takes["asset-A"] = TakeInfo(std::string("scene-1"), std::nullopt, std::string("T1"));
    dailies.takes["asset-A"].assetID = "asset-A";
    dailies.takes["asset-B"] = TakeInfo(std::string("scene-2"), std::nullopt, std::string("T1"));
    dailies.takes["asset-B"].assetID = "asset-B";
    store->takeFiling().logDailies(dailies);
    // Scene 2 is locked after the dailies that define it are logged. It is the single scene the
    // tests expect under `locks`.
    store->directing().lockScene("scene-2", true);

    NoteFields written;
    written.noteState = NoteState::written;
    // The revision is read once, so all three notes are pinned to the same state of the cut.
    const int64_t revision = store->revision();
    auto note = [&](const std::string& text) {
      return store->notes()
          .addComment(text, "Director", std::nullopt, revision, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                      written)
          .id;
    };
    // The two mentions are there to be resolved: `@Scene 1` should surface under `footageNamed`
    // and `@dissolve` under `libraryNamed`. The other notes mention nothing, so each of those
    // lists has exactly one entry.
    n1 = note("Open on @Scene 1 with a @dissolve.");
    n2 = note("Shorter middle.");
    n3 = note("Later.");
    // The third note stays out of the turnover on purpose. It exists in the film, so calls naming
    // it test membership in the turnover and not whether the note exists.
    turnoverID =
        store->turnovers().turnOver({n1, n2}, "notes", Latitude::faithful, true, std::nullopt, std::nullopt).id;
  }

  // Runs the calls in order through the SDK client; answers [{isError, value}].
  JSONValue call(const JSONValue& calls) { return sdk::callTools(folder.path(), film, calls); }

  // Queries the database file through the sqlite3 program, past the stores. Every row ends in a
  // newline, so a count of one reads `1\n`. The status check is an EXPECT because a fatal ASSERT
  // can't be used in a function that returns a value.
  std::string sql(const std::string& query) {
    auto run = subprocess::runProgram({"sqlite3", (film / "project.sqlite").string(), query}, "");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
};

const std::string kNotApproved = "The director asked to OK the read-back before cutting.";

// Four batches follow the turnover through its states, and between them the test acts as the
// director, first approving the read-back and then recording a watched passage. Each batch relies
// on what the one before it left in the film.
TEST(TurnoverServer, AnEditorReadsBackCutsWatchesAndDelivers) {
  ASSERT_TRUE(fs::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  TurnedOverFilm f;
  const std::string& t = f.turnoverID;
  // The two lines name each other as conflicts but fill in different optional fields. The first
  // leaves out `delta`, `twoWays` and `following`, and the second leaves out `detail`, so the
  // stored form shows what happens to a field that isn't sent.
  JSONValue readBack = JSONValue::array({
      {{"noteID", f.n1},
       {"plan", "Open on the kitchen wide, dissolve in."},
       {"conflictWithNoteID", f.n2},
       {"range", {{"start", 65.5}, {"end", 72}}},
       {"detail", "Both want the open."}},
      {{"noteID", f.n2},
       {"plan", "Lose 4 s of the middle."},
       {"delta", "−4 s"},
       {"twoWays", true},
       {"conflictWithNoteID", f.n1},
       {"following", f.n1},
       {"range", {{"start", 3}, {"end", 7.5}}}},
  });

  // Of the update and complete calls here only the third, the plain read-back, is accepted. The
  // refusals around it are placed so that the second listing can show that none of them changed
  // the turnover.
  JSONValue first = f.call({
      call("korvessan_turnovers", JSONValue::object()),
      call("korvessan_turnover_update", {{"turnoverID", t}, {"readBack", readBack}, {"state", "cutting"}}),
      call("korvessan_turnover_update", {{"turnoverID", t}, {"readBack", readBack}}),
      call("korvessan_turnover_update",
           {{"turnoverID", t},
            {"readBack", {{{"noteID", f.n3}, {"plan", "x"}, {"range", {{"start", 1}, {"end", 2}}}}}}}),
      call("korvessan_turnover_update", {{"turnoverID", ""}}),
      call("korvessan_turnover_update", {{"turnoverID", "turnover-none"}, {"phase", "x"}}),
      call("korvessan_turnover_update", {{"turnoverID", t}, {"state", "cutting"}}),
      call("korvessan_turnovers", JSONValue::object()),
      call("korvessan_turnover_complete",
           {{"turnoverID", t},
            {"answers", {{{"noteID", f.n1}, {"summary", "x"}}, {{"noteID", f.n2}, {"summary", "y"}}}}}),
      call("korvessan_turnover_complete", {{"turnoverID", "turnover-none"}, {"answers", JSONValue::array()}}),
  });
  ASSERT_EQ(first.size(), 10u);

  ASSERT_FALSE(first[0]["isError"]) << first[0];
  const JSONValue& listed = first[0]["value"];
  ASSERT_EQ(listed["turnovers"].size(), 1u);
  const JSONValue& entry = listed["turnovers"][0];
  EXPECT_EQ(entry["turnover"]["id"], t);
  EXPECT_EQ(entry["turnover"]["state"], "waiting");
  ASSERT_EQ(entry["notes"].size(), 2u);
  EXPECT_EQ(entry["notes"][0]["id"], f.n1);
  EXPECT_EQ(entry["notes"][1]["text"], "Shorter middle.");
  // The note was added without a range or clip, so it is described as applying to the whole cut.
  EXPECT_EQ(entry["notes"][0]["anchored"], "the whole cut");
  EXPECT_EQ(entry["libraryNamed"],
            JSONValue::array({{{"noteID", f.n1},
                               {"names",
                                "@Dissolve is Korvessan's own transition: One shot fades through into the "
                                "next. Use the transition edit with type dissolve."}}}));
  ASSERT_EQ(entry["footageNamed"].size(), 1u);
  EXPECT_EQ(entry["footageNamed"][0]["noteID"], f.n1);
  // `rfind(text, 0)` looks only at position 0, which makes it a prefix test. The wording after the
  // scene's name is left open.
  EXPECT_EQ(entry["footageNamed"][0]["names"].get<std::string>().rfind("@Scene 1 is ", 0), 0u) << entry["footageNamed"];
  EXPECT_EQ(entry["questions"], JSONValue::array());
  EXPECT_EQ(entry["latitudeMeaning"], "Interpret the intent. Try Feeling notes two ways.");
  EXPECT_EQ(entry["mayStartCutting"], false);
  // Nothing in the film sets preferences, so these are the values an editor gets by default.
  EXPECT_EQ(listed["preferences"], JSONValue({{"twoWaysForFeeling", true},
                                              {"askBeforeGuessing", true},
                                              {"conflictOrder", {"feeling", "story", "pace", "picture", "sound"}},
                                              {"handleSeconds", 2}}));
  EXPECT_EQ(listed["locks"]["pictureLocked"], false);
  ASSERT_EQ(listed["locks"]["scenes"].size(), 1u);
  EXPECT_EQ(listed["locks"]["line"].get<std::string>().rfind(
                "Locked (recut nothing in them; their color and sound stay open): ", 0),
            0u);
  EXPECT_TRUE(listed["brief"].is_object());

  // Read-back and cutting in one call: the read-back waits for the OK, so nothing is stored.
  EXPECT_EQ(first[1], refusal("readback_not_approved", kNotApproved));
  ASSERT_FALSE(first[2]["isError"]) << first[2];
  const JSONValue& read = first[2]["value"];
  EXPECT_EQ(read["state"], "readBack");
  EXPECT_EQ(read["readBackApproved"], false);
  // Ranges sent in seconds are stored as minutes and seconds with one decimal, inside the
  // conflict: 65.5 to 72 becomes `1:05.5–1:12.0`. The first line sent no `following` and comes
  // back following its own note. `twoWays` defaults to false, while an unsent `delta` or `detail`
  // is left out altogether.
  EXPECT_EQ(
      read["readBack"],
      JSONValue::array({{{"noteID", f.n1},
                         {"plan", "Open on the kitchen wide, dissolve in."},
                         {"twoWays", false},
                         {"conflict",
                          {{"withNoteID", f.n2},
                           {"following", f.n1},
                           {"range", "1:05.5–1:12.0"},
                           {"detail", "Both want the open."}}}},
                        {{"noteID", f.n2},
                         {"plan", "Lose 4 s of the middle."},
                         {"delta", "−4 s"},
                         {"twoWays", true},
                         {"conflict", {{"withNoteID", f.n1}, {"following", f.n1}, {"range", "0:03.0–0:07.5"}}}}}));
  EXPECT_EQ(first[3], refusal("feedback_not_found", "Read-back line refers to a note outside this turnover."));
  // An empty id is refused as a bad argument, while a well-formed but unknown one, in the next
  // check, gets as far as the lookup.
  EXPECT_EQ(first[4], refusal("invalid_arguments", "turnoverID must be a nonempty string."));
  EXPECT_EQ(first[5], refusal("turnover_not_found", "Turnover not found."));
  EXPECT_EQ(first[6], refusal("readback_not_approved", kNotApproved));
  // The refused calls left the read-back as posted.
  EXPECT_EQ(first[7]["value"]["turnovers"][0]["turnover"], read);
  EXPECT_EQ(first[7]["value"]["turnovers"][0]["mayStartCutting"], false);
  // Both notes were answered in this call, so the missing approval is the only thing holding the
  // delivery back.
  EXPECT_EQ(first[8], refusal("readback_not_approved", kNotApproved));
  // No such turnover asks for no watching, and the store then says so.
  EXPECT_EQ(first[9], refusal("turnover_not_found", "Turnover not found."));

  // The approval goes straight through the store, as the director's act. The revision is read
  // after it so that the edit below starts from the current one.
  f.store->turnovers().approveReadBack(t);
  const int64_t base = f.store->revision();
  // The update mixes in values that need correcting: progress for a note outside the turnover and
  // a percent above 1. The edit names its note by number, 1, where the turnover calls use ids.
  JSONValue second = f.call({
      call("korvessan_turnovers", JSONValue::object()),
      call("korvessan_turnover_update", {{"turnoverID", t},
                                         {"state", "cutting"},
                                         {"progress", {{f.n1, "working"}, {f.n2, "done"}, {f.n3, "done"}}},
                                         {"phase", "Trimming the open"},
                                         {"percent", 1.5},
                                         {"message", "Halfway."}}),
      call("korvessan_edit", {{"baseEditRevision", base},
                              {"idempotencyKey", "turnover-edit-1"},
                              {"summary", "Quieter open"},
                              {"notes", {1}},
                              {"operations", {{{"op", "gain"}, {"clipID", "clip-A"}, {"dB", -3}}}}}),
      call("korvessan_turnover_complete", {{"turnoverID", t}, {"answers", JSONValue::array()}}),
  });
  ASSERT_EQ(second.size(), 4u);
  EXPECT_EQ(second[0]["value"]["turnovers"][0]["mayStartCutting"], true);
  ASSERT_FALSE(second[1]["isError"]) << second[1];
  const JSONValue& cutting = second[1]["value"];
  EXPECT_EQ(cutting["state"], "cutting");
  // Progress for the third note is dropped without a refusal, unlike a read-back line for it,
  // which fails the whole call.
  EXPECT_EQ(cutting["progress"], JSONValue({{f.n1, "working"}, {f.n2, "done"}}));
  EXPECT_EQ(cutting["phase"], "Trimming the open");
  // The percent is a fraction capped at 1, so the 1.5 that was sent is stored as 1.
  EXPECT_EQ(cutting["percent"], 1);
  EXPECT_EQ(cutting["message"], "Halfway.");
  ASSERT_FALSE(second[2]["isError"]) << second[2];
  const int64_t edited = second[2]["value"]["editRevision"];
  // The changed passage is taken from the edit's own answer, so the refusal text and the watched
  // row below both follow whatever range the edit reports.
  const JSONValue& changed = second[2]["value"]["operations"][0]["changes"][0]["new"];
  const double from = changed["start"], to = changed["end"];
  // This delivery also answered none of the notes, yet the refusal is about watching. The watch
  // check therefore comes before the check that every note has an answer.
  EXPECT_EQ(second[3], refusal("not_watched", fmt::format("Watch every passage you changed before delivering: "
                                                          "korvessan_watch with changed: true watches the 1 not "
                                                          "watched yet ({:.1f}–{:.1f} s) in one call. Then deliver.",
                                                          from, to)));

  // The director watches the changed passage at the edit's revision.
  f.sql(
      fmt::format("INSERT INTO index_watched (revision, start, end, created_at) VALUES ({}, {}, {}, "
                  "(julianday('now') - 2440587.5) * 86400.0)",
                  edited, from, to));
  JSONValue answered =
      JSONValue::array({{{"noteID", f.n1}, {"summary", "I opened on the kitchen wide."}, {"start", 0}, {"end", 5}},
                        {{"noteID", f.n2}, {"summary", "I took 4 s out of the middle."}, {"delta", "−4 s"}}});
  JSONValue option{{"label", "A"}, {"summary", "Wide"}, {"revision", edited}};
  // The same option is used twice, so the labels collide although each option has a revision.
  JSONValue twoOptions{{"noteID", f.n1}, {"summary", "Two opens."}, {"options", {option, option}}};
  // The rule is 301 characters long, one over the limit the refusal states.
  JSONValue longRule{{"noteID", f.n1}, {"summary", "Wide."}, {"rule", {{"text", std::string(301, 'a')}}}};
  // The four faulty deliveries must come before the good one. Once that closes the turnover, each
  // further update or completion is refused as closed whatever it contains, which is what the
  // sixth and seventh calls check.
  JSONValue third = f.call({
      call("korvessan_turnover_complete", {{"turnoverID", t}, {"answers", {answered[0]}}}),
      call("korvessan_turnover_complete",
           {{"turnoverID", t}, {"answers", {answered[0], answered[1], {{"noteID", f.n3}, {"summary", "x"}}}}}),
      call("korvessan_turnover_complete", {{"turnoverID", t}, {"answers", {answered[1], twoOptions}}}),
      call("korvessan_turnover_complete", {{"turnoverID", t}, {"answers", {answered[1], longRule}}}),
      call("korvessan_turnover_complete", {{"turnoverID", t}, {"answers", answered}}),
      call("korvessan_turnover_complete", {{"turnoverID", t}, {"answers", answered}}),
      call("korvessan_turnover_update", {{"turnoverID", t}, {"phase", "More"}}),
      call("korvessan_turnovers", JSONValue::object()),
      call("korvessan_turnovers", {{"includeClosed", true}}),
  });
  ASSERT_EQ(third.size(), 9u);
  EXPECT_EQ(third[0], refusal("note_unanswered",
                              "Answer every note in the turnover (#2 has none); for one you "
                              "couldn't do, say why and what would."));
  // Both of the turnover's notes are answered here, so it is the extra answer alone that sinks the
  // call.
  EXPECT_EQ(third[1], refusal("feedback_not_found", "Answer refers to a note outside this turnover."));
  EXPECT_EQ(third[2], refusal("invalid_options",
                              "Give each option its own label. Two versions of the cut each need "
                              "the revision you committed them at, so the director can put either "
                              "one in; looks carry none."));
  EXPECT_EQ(third[3],
            refusal("invalid_rule", "A rule is one sentence of up to 300 characters; scope is style or house."));
  ASSERT_FALSE(third[4]["isError"]) << third[4];
  const JSONValue& delivered = third[4]["value"];
  EXPECT_EQ(delivered["turnover"]["state"], "delivered");
  EXPECT_EQ(delivered["turnover"]["percent"], 1);
  EXPECT_EQ(delivered["cut"]["name"], "Assembly");
  EXPECT_EQ(delivered["cut"]["editRevision"], edited);
  // The turnover and its cut must point at each other's data: the cut is made at the edit's
  // revision, and its id is stored as the turnover's result.
  EXPECT_EQ(delivered["turnover"]["resultCutID"], delivered["cut"]["id"]);
  // Delivering the same answers a second time isn't treated as a repeat of the first success. The
  // single row counted in `cuts` below confirms that it made no second cut.
  EXPECT_EQ(third[5], refusal("turnover_closed", "This turnover is closed."));
  EXPECT_EQ(third[6], refusal("turnover_closed", "This turnover is closed."));
  // A closed turnover leaves the default listing and appears only when `includeClosed` is asked
  // for.
  EXPECT_EQ(third[7]["value"]["turnovers"], JSONValue::array());
  ASSERT_EQ(third[8]["value"]["turnovers"].size(), 1u);
  EXPECT_EQ(third[8]["value"]["turnovers"][0]["turnover"]["state"], "delivered");
  EXPECT_EQ(f.sql("SELECT count(*) FROM cuts"), "1\n");
  // Read through the test's own store, this shows the server's answer reached the film's data and
  // not just its reply.
  EXPECT_EQ(f.store->notes().comment(f.n2).answers.value().at(0).summary, "I took 4 s out of the middle.");

  // An assembly needs no OK to cut and no watching to deliver.
  std::string assembly =
      f.store->turnovers().turnOver({}, "assembly", Latitude::free, true, std::nullopt, std::nullopt).id;
  // The assembly was turned over with the same wait flag as the notes, yet cutting is allowed at
  // once. Its edit starts from `edited`, which is still accepted after the delivery, and no
  // watched row is added for the passage it changes.
  JSONValue fourth = f.call({
      call("korvessan_turnovers", JSONValue::object()),
      call("korvessan_turnover_update", {{"turnoverID", assembly}, {"state", "cutting"}}),
      call("korvessan_edit", {{"baseEditRevision", edited},
                              {"idempotencyKey", "assembly-edit-1"},
                              {"summary", "Louder close"},
                              {"operations", {{{"op", "gain"}, {"clipID", "clip-B"}, {"dB", 2}}}}}),
      call("korvessan_turnover_complete", {{"turnoverID", assembly}, {"answers", JSONValue::array()}}),
  });
  ASSERT_EQ(fourth.size(), 4u);
  const JSONValue& asked = fourth[0]["value"]["turnovers"][0];
  EXPECT_EQ(asked["mayStartCutting"], true);
  EXPECT_EQ(asked["notes"], JSONValue::array());
  EXPECT_EQ(asked["latitudeMeaning"], "Also suggest changes you didn't ask for, marked Unasked.");
  EXPECT_EQ(fourth[1]["value"]["state"], "cutting");
  ASSERT_FALSE(fourth[2]["isError"]) << fourth[2];
  ASSERT_FALSE(fourth[3]["isError"]) << fourth[3];
  EXPECT_EQ(fourth[3]["value"]["cut"]["name"], "Assembly");
  EXPECT_EQ(fourth[3]["value"]["turnover"]["state"], "delivered");
}

// One batch mixes three acceptable questions, at answers 1, 2 and 11, with nine that are refused.
// The listings at the end and the event log then show that only those three left a trace.
TEST(TurnoverServer, AnEditorAsksAndReadsItsQuestions) {
  TurnedOverFilm f;
  const std::string& t = f.turnoverID;
  JSONValue two = JSONValue::array({{{"label", "Wide"}}, {{"label", "Close"}}});
  JSONValue five = JSONValue::array();
  // Five is one more than the four choices a can't-do report may carry.
  for (int i = 0; i < 5; ++i) five.push_back({{"label", "Way " + std::to_string(i)}});
  // Starts from a complete, valid question and lets each case replace or add fields. A refusal can
  // then be traced to the fields the case names.
  auto question = [&](JSONValue extra) {
    JSONValue arguments{{"kind", "question"}, {"noteIDs", JSONValue::array()}, {"text", "Which?"}, {"choices", two}};
    for (auto& [key, value] : extra.items()) arguments[key] = value;
    return call("korvessan_ask", arguments);
  };

  JSONValue answers = f.call({
      call("korvessan_questions", JSONValue::object()),
      question({{"turnoverID", t},
                {"noteIDs", {f.n1}},
                {"text", "Which open?"},
                {"detail", "Both play."},
                {"choices",
                 {{{"label", "Wide"}},
                  {{"id", "keep"}, {"label", "Close"}, {"recommended", true}},
                  {{"label", "Both"}, {"assetID", "asset-A"}}}}}),
      question(
          {{"kind", "cant"}, {"text", "Scene 2 is locked."}, {"choices", JSONValue::array()}, {"allowsText", false}}),
      question({{"kind", "cant"}, {"choices", five}}),
      question({{"choices", {{{"label", "Only"}}}}}),
      question({{"text", " \n  "}}),
      question({{"noteIDs", {f.n1, "feedback-gone"}}}),
      question({{"text", ""}}),
      question({{"spend", {{"estimate", 2}, {"choiceID", "choice-1"}}}}),
      question({{"kind", "spend"}}),
      question({{"kind", "spend"}, {"spend", {{"estimate", 3}, {"choiceID", "Neither"}}}}),
      question({{"kind", "spend"}, {"spend", {{"estimate", 3}, {"choiceID", "Close"}, {"kind", "music"}}}}),
      call("korvessan_questions", JSONValue::object()),
      call("korvessan_turnovers", JSONValue::object()),
  });
  ASSERT_EQ(answers.size(), 14u);
  EXPECT_EQ(answers[0], JSONValue({{"isError", false}, {"value", {{"questions", JSONValue::array()}}}}));

  ASSERT_FALSE(answers[1]["isError"]) << answers[1];
  // This is a copy, so the generated id and time can be checked and removed for an exact
  // comparison, while the full answer stays intact for matching against the listings below.
  JSONValue asked = answers[1]["value"];
  EXPECT_EQ(asked["id"].get<std::string>().rfind("question-", 0), 0u);
  EXPECT_GT(asked["createdAt"].get<double>(), 0);
  asked.erase("id");
  asked.erase("createdAt");
  // A choice without an id gets one from its position, counting from 1 and including choices that
  // brought their own. The third is therefore `choice-3`, although the second is called `keep`.
  EXPECT_EQ(asked,
            JSONValue({{"turnoverID", t},
                       {"kind", "question"},
                       {"noteIDs", {f.n1}},
                       {"text", "Which open?"},
                       {"detail", "Both play."},
                       {"allowsText", true},
                       {"choices",
                        {{{"id", "choice-1"}, {"label", "Wide"}, {"recommended", false}},
                         {{"id", "keep"}, {"label", "Close"}, {"recommended", true}},
                         {{"id", "choice-3"}, {"label", "Both"}, {"assetID", "asset-A"}, {"recommended", false}}}}}));
  ASSERT_FALSE(answers[2]["isError"]) << answers[2];
  EXPECT_EQ(answers[2]["value"]["kind"], "cant");
  EXPECT_EQ(answers[2]["value"]["choices"], JSONValue::array());
  EXPECT_EQ(answers[2]["value"]["allowsText"], false);
  EXPECT_FALSE(answers[2]["value"].contains("turnoverID"));

  const std::string choices = "Questions carry 2–4 concrete choices; can't-do reports up to 4.";
  EXPECT_EQ(answers[3], refusal("invalid_question", choices));
  EXPECT_EQ(answers[4], refusal("invalid_question", choices));
  // Text made only of blanks passes the argument check and is refused as a question. The truly
  // empty text two checks below is stopped earlier, as a bad argument.
  EXPECT_EQ(answers[5], refusal("invalid_question", "A question needs words."));
  // One unknown note is enough to refuse the question, even though the first id in the list is
  // good.
  EXPECT_EQ(answers[6], refusal("feedback_not_found", "Note feedback-gone not found."));
  EXPECT_EQ(answers[7], refusal("invalid_arguments", "text must be a nonempty string."));
  EXPECT_EQ(answers[8], refusal("invalid_question", "spend goes with kind spend."));
  EXPECT_EQ(answers[9], refusal("invalid_question", "A spend question needs spend: {estimate, choiceID}."));
  EXPECT_EQ(answers[10], refusal("invalid_question", "spend.choiceID must name the choice that agrees to spend."));
  ASSERT_FALSE(answers[11]["isError"]) << answers[11];
  // The choice was named by its label, `Close`, and is stored by its id, `choice-2`. The question
  // belongs to no turnover, so nothing counts as spent, and with no settings file the limit is 5.
  EXPECT_EQ(
      answers[11]["value"]["spend"],
      JSONValue({{"estimate", 3}, {"turnoverSpent", 0}, {"limit", 5}, {"choiceID", "choice-2"}, {"kind", "music"}}));

  // Only the stored questions, oldest first; the turnover lists its own.
  ASSERT_EQ(answers[12]["value"]["questions"].size(), 3u);
  EXPECT_EQ(answers[12]["value"]["questions"][0], answers[1]["value"]);
  EXPECT_EQ(answers[12]["value"]["questions"][1], answers[2]["value"]);
  EXPECT_EQ(answers[12]["value"]["questions"][2], answers[11]["value"]);
  // The other two stored questions were asked without a `turnoverID`, so the turnover lists just
  // the first.
  EXPECT_EQ(answers[13]["value"]["turnovers"][0]["questions"], JSONValue::array({answers[1]["value"]}));
  // Each stored question logs one event, with a can't-do report worded differently from the other
  // kinds. Three lines in asking order mean the refused calls logged nothing.
  EXPECT_EQ(f.sql("SELECT summary FROM events WHERE kind = 'question.created' ORDER BY id"),
            "The editor has a question\nThe editor can't do a note\nThe editor has a question\n");
}

// The ledger and the settings are written as plain files where the server will read them, so the
// numbers in a spend question can be checked without spending anything.
TEST(TurnoverServer, ASpendQuestionCarriesWhatTheTurnoverSpentAndTheLimit) {
  TurnedOverFilm f;
  const std::string filmID = f.store->read().id;
  auto entry = [&](const std::string& id, const std::string& film, double dollars) {
    return JSONValue{{"id", id},
                     {"at", double(std::time(nullptr))},
                     {"kind", "music"},
                     {"service", "openrouter"},
                     {"version", "google/lyria-3-clip"},
                     {"estimate", dollars},
                     {"spend", dollars},
                     {"filmID", film},
                     {"turnoverID", f.turnoverID}};
  };
  // The path must match the data folder the fixture put in the environment. The directory is made
  // first because `std::ofstream` doesn't create missing ones.
  fs::create_directories(f.folder / "data/Korvessan");
  // Both entries carry this turnover's id, but the second belongs to another film, so the total
  // must be 3.8 and not 13.8. The stream is a temporary that closes at the end of the statement,
  // which puts the ledger on disk before the server looks for it.
  std::ofstream(f.folder / "data/Korvessan/spend.json")
      << JSONValue{{"entries", {entry("spend-1", filmID, 3.8), entry("spend-2", "project-other", 10)}}}.dump();

  JSONValue two = JSONValue::array({{{"label", "Make it"}}, {{"label", "Leave it"}}});
  auto spend = [&](JSONValue ask) {
    return call("korvessan_ask", {{"kind", "spend"},
                                  {"turnoverID", f.turnoverID},
                                  {"noteIDs", JSONValue::array()},
                                  {"text", "Go over the limit?"},
                                  {"choices", two},
                                  {"spend", ask}});
  };
  JSONValue first = f.call({
      spend({{"estimate", 2.5}, {"choiceID", "Make it"}, {"kind", "music"}}),
      spend({{"estimate", -1}, {"choiceID", "choice-1"}}),
      call("korvessan_questions", JSONValue::object()),
  });
  ASSERT_EQ(first.size(), 3u);
  ASSERT_FALSE(first[0]["isError"]) << first[0];
  const JSONValue asked = {
      {"estimate", 2.5}, {"turnoverSpent", 3.8}, {"limit", 5}, {"choiceID", "choice-1"}, {"kind", "music"}};
  EXPECT_EQ(first[0]["value"]["spend"], asked);
  // The message holds a typographic apostrophe, written as an escape, so a plain one would not
  // match.
  EXPECT_EQ(first[1], refusal("invalid_question", "A spend question\u2019s estimate is a positive amount in dollars."));
  ASSERT_EQ(first[2]["value"]["questions"].size(), 1u);
  EXPECT_EQ(first[2]["value"]["questions"][0]["spend"], asked);
  EXPECT_EQ(f.sql("SELECT count(*) FROM questions"), "1\n");

  // The limit is the shared setting at the moment of asking.
  fs::create_directories(f.folder / "config");
  // Written only after the first batch, so that batch saw the default limit of 5 and the next one
  // sees 10.
  std::ofstream(f.folder / "config/app.korvessan.shared.json") << R"({"spendAskAbovePerTurnover": {"double": 10}})";
  // The explicit array keeps a single call a list of one, where bare braces around one value could
  // be taken as the value itself.
  JSONValue second = f.call(
      JSONValue::array({spend({{"estimate", 1}, {"choiceID", "choice-2"}, {"version", "google/lyria-3-clip"}})}));
  ASSERT_FALSE(second[0]["isError"]) << second[0];
  // The amount spent is still 3.8, so the 2.5 asked for earlier wasn't added: a question's
  // estimate doesn't count as spending. At 1 + 3.8 = 4.8 the request is below the limit of 10 and
  // the question is accepted all the same.
  EXPECT_EQ(second[0]["value"]["spend"], JSONValue({{"estimate", 1},
                                                    {"turnoverSpent", 3.8},
                                                    {"limit", 10},
                                                    {"choiceID", "choice-2"},
                                                    {"version", "google/lyria-3-clip"}}));
}

}  // namespace
}  // namespace korvessan::testing
