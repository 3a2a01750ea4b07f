// The prep tools through the MCP SDK's own client against the real
// `korvessan mcp --project <film>`, on a film whose script is written into
// its directing table: pages, updates, refusals, and two servers at once.

#include "OneTakeFilm.hpp"
#include "SdkCalls.hpp"

#include "core/db/Database.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/PrepStore.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace korvessan::testing {
namespace {

using sdk::answered;
using sdk::call;
using sdk::refusal;

// Each test writes a script straight into the film's database, sends a batch of tool calls to a
// server on that film, and compares the answers in whole or field by field. The calls of a batch
// run in order, so a read placed after updates shows what they left behind. The store stays open
// in the test process meanwhile, which lets the last test check the revision and event count the
// servers wrote.
struct PrepFilm : sdk::OneTakeFilm {
  // Goes around the update tools, so the script keeps the revision it was given. The last test
  // also relies on this write adding no "script.updated" event.
  void storeScript(const AVScript& script) {
    store->database().write([&](Database& db) { DirectingValues::setValue(db, "script", script); });
  }
  // COUNT(*) gives a row even when nothing matches, so there is a value to read and an unknown
  // kind counts as 0.
  int64_t events(const std::string& kind) {
    return store->database().read(
        [&](Database& db) { return db.fetchValue("SELECT COUNT(*) FROM events WHERE kind = ?", {kind})->integer(); });
  }
};

// Rows have a voice line and no picture, and the revision is 1, the base from which later tests
// count updates.
AVScript rows(int count) {
  AVScript s;
  s.revision = 1;
  // Counts from 1 so that "row-1" is also row number 1 in the answers.
  for (int i = 1; i <= count; ++i) {
    AVRow row = AVRow::make("row-" + std::to_string(i), std::nullopt, {}, {HeardKind::voice, std::nullopt, "Line"});
    s.rows.push_back(row);
  }
  return s;
}

// Keeps the page's order, so front() is the first row the page shows.
std::vector<int64_t> numbers(const JSONValue& page) {
  std::vector<int64_t> out;
  for (const JSONValue& row : page["rows"]) out.push_back(row["number"].get<int64_t>());
  return out;
}

TEST(PrepToolsServer, ReadingWithoutAScriptOrBreakdown) {
  PrepFilm f;
  // Nothing has been stored, so this covers the empty film. Reads succeed with a null and a note,
  // while updates are refused with a code.
  JSONValue answers = f.call(JSONValue::array({call("korvessan_script"), call("korvessan_breakdown"),
                                               call("korvessan_script_update"), call("korvessan_breakdown_update")}));
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0],
            answered({{"script", nullptr},
                      {"note", "This film has no script. The director brings one in from the Script room."}}));
  // A missing script gets the same note here as one that is not OK'd yet.
  EXPECT_EQ(answers[1], answered({{"breakdown", nullptr}, {"note", "The script isn't OK'd yet."}}));
  EXPECT_EQ(answers[2], refusal("script_not_found", "This film has no script yet."));
  EXPECT_EQ(answers[3], refusal("script_not_found", "This film has no script to break down."));
}

TEST(PrepToolsServer, ScriptPages) {
  PrepFilm f;
  AVScript script = rows(100);
  script.storyNotes = "The idea";
  // Rows refer to a section by id, while the page shows its title, "Open".
  script.sections = {{"section-1", "Open"}};
  script.rows[0].section = "section-1";
  // Blanks alone count as no picture. With only row 2 described, 99 of the 100 rows lack one, and
  // row 1 is answered without a picture field.
  script.rows[0].picture.text = "   ";
  script.rows[1].picture = {"A hand", ShotSize::close};
  script.source = ScriptSource{"draft.md", std::nullopt, 200, 1};
  f.storeScript(script);
  // The huge number is 2^63 − 1024, the largest double below 2^63, so it survives a client that
  // holds numbers as doubles. Added to itself it passes the 64-bit limit.
  JSONValue answers = f.call(JSONValue::array(
      {call("korvessan_script"), call("korvessan_script", {{"from", 81}}), call("korvessan_script", {{"from", 101}}),
       call("korvessan_script", {{"from", 0}, {"count", 0}}), call("korvessan_script", {{"from", 2}, {"count", 1}}),
       call("korvessan_script", {{"from", 9223372036854774784LL}, {"count", 9223372036854774784LL}}),
       call("korvessan_script", {{"from", -1}})}));
  ASSERT_EQ(answers.size(), 7u);
  const JSONValue& first = answers[0]["value"];
  // Without arguments a page holds 40 rows, so the next one starts at 41.
  EXPECT_EQ(numbers(first).size(), 40u);
  EXPECT_EQ(first["next"], 41);
  EXPECT_EQ(first["total"], 100);
  EXPECT_EQ(first["storyNotes"], "The idea");
  EXPECT_EQ(first["source"], "draft.md, 200 words");
  EXPECT_EQ(first["kind"], "script");
  EXPECT_EQ(first["withoutSound"], nullptr);
  EXPECT_EQ(first["withoutPicture"], 99);
  EXPECT_EQ(first["rows"][0], (JSONValue{{"id", "row-1"},
                                         {"number", 1},
                                         {"section", "Open"},
                                         {"seconds", 1.5},
                                         {"sound", {{"kind", "voice"}, {"text", "Line"}}}}));
  EXPECT_EQ(first["rows"][1]["picture"], (JSONValue{{"text", "A hand"}, {"size", "close"}}));
  // Pins the number of fields, so adding or dropping one in the page fails here.
  EXPECT_EQ(first.size(), 14u);
  EXPECT_EQ(numbers(answers[1]["value"]).front(), 81);
  // Rows 81–100 are fewer than a full page, so nothing follows.
  EXPECT_EQ(answers[1]["value"]["next"], nullptr);
  // Starting just past the last row is an empty page, not an error.
  EXPECT_TRUE(answers[2]["value"]["rows"].empty());
  EXPECT_EQ(answers[2]["value"]["next"], nullptr);
  // From 0 and count 0 are both raised to 1, which gives row 1 alone and then 2 as the next start.
  EXPECT_EQ(numbers(answers[3]["value"]), (std::vector<int64_t>{1}));
  EXPECT_EQ(answers[3]["value"]["next"], 2);
  // Story notes came with the opening page; one starting at row 2 goes without them.
  EXPECT_EQ(answers[4]["value"]["storyNotes"], nullptr);
  // A page whose end overflows reads as reaching past the last row.
  EXPECT_TRUE(answers[5]["value"]["rows"].empty()) << json::dump(answers[5]);
  EXPECT_EQ(answers[5]["value"]["next"], nullptr);
  EXPECT_TRUE(answers[6]["isError"]);  // below 0: the argument checker's
}

TEST(PrepToolsServer, UpdatesRefusalsAndBadArguments) {
  PrepFilm f;
  AVScript script = rows(3);
  script.rows[2].picture = {"Mine"};
  // Marks the picture as the director's own, which is what gets the change to row 3 refused below.
  script.rows[2].picture.yours = true;
  // The first note is turned over and also names a row that doesn't exist. The second is only
  // written, so it neither opens row 2's words to change nor shows up among the notes.
  script.notes = {PrepNote{"prepnote-1", 1, std::vector<std::string>{"row-1", "row-gone"}, std::nullopt, NoteKind::pace,
                           "Slower", PrepNoteState::turnedOver, std::nullopt, 1},
                  PrepNote{"prepnote-2", 2, std::vector<std::string>{"row-2"}, std::nullopt, std::nullopt, "x",
                           PrepNoteState::written, std::nullopt, 1}};
  f.storeScript(script);
  // Five choices, one more than a question may have.
  JSONValue choices =
      JSONValue::array({{{"label", "A"}}, {{"label", "B"}}, {{"label", "C"}}, {{"label", "D"}}, {{"label", "E"}}});
  // The first call mixes changes that are taken with ones that are refused. The next five must
  // each fail whole, and the script read after them shows whether any left a trace.
  JSONValue answers = f.call(JSONValue::array(
      {call("korvessan_script_update",
            {{"pictures", {{{"rowID", "row-1"}, {"text", "A door"}}, {{"rowID", "row-3"}, {"text", "No"}}}},
             {"sounds", {{{"rowID", "row-2"}, {"text", "New words"}}}},
             {"replies", {{{"noteID", "1"}, {"reply", "Slower now."}}}},
             {"questions",
              {{{"rowID", "row-2"},
                {"text", "Which?"},
                {"choices", {{{"label", "A"}}, {{"id", "x"}, {"label", "B"}}}}}}}}),
       call("korvessan_script_update", {{"replies", {{{"noteID", "prepnote-1"}}}}}),
       call("korvessan_script_update", {{"questions", {{{"rowID", "row-1"}, {"text", "?"}, {"choices", choices}}}}}),
       call("korvessan_script_update", {{"replies", {{{"noteID", 7}, {"reply", "x"}}}}}),
       call("korvessan_script_update", {{"pictures", {{{"rowID", "row-1"}}}}}),
       call("korvessan_script_update", {{"pictures", {{{"rowID", "row-1"}, {"text", "x"}, {"size", "huge"}}}}}),
       call("korvessan_script"), call("korvessan_breakdown")}));
  ASSERT_EQ(answers.size(), 8u);
  // A refused item doesn't stop the rest: the call moves the revision from 1 to 2 and lists its
  // refusals. Row 1 has just got a picture and row 3 has the director's, so only row 2 lacks one.
  // The reply found its note by number, "1", and leaves none waiting.
  EXPECT_EQ(answers[0],
            answered({{"revision", 2},
                      {"pass", 1},
                      {"rowsWithoutPicture", {2}},
                      {"notesWaiting", JSONValue::array()},
                      {"refused",
                       {"Row 3: the director wrote this picture; change it only when a note on the row asks",
                        "Row 2: the words are the script’s; change them only when a note on the row asks"}}}));
  // Replies and choices that break the schema never reach the tool.
  EXPECT_EQ(answers[1]["value"]["code"], "invalid_arguments");
  // Compared in full because this refusal has the tool's own wording; the calls around it are
  // checked by code or error flag only.
  EXPECT_EQ(answers[2],
            refusal("invalid_arguments", "Each question is {rowID, text, choices: 1–4 of {label, detail?}}."));
  // This noteID is a number, where the first call gave text.
  EXPECT_EQ(answers[3]["value"]["code"], "invalid_arguments");
  EXPECT_TRUE(answers[4]["isError"]);
  EXPECT_TRUE(answers[5]["isError"]);
  const JSONValue& page = answers[6]["value"];
  EXPECT_EQ(page["revision"], 2);  // the refused calls changed nothing
  const JSONValue& question = page["rows"][1]["question"];
  // A choice sent without an id is given one, while "x" below is kept as sent.
  EXPECT_EQ(question["choices"][0], (JSONValue{{"id", "choice-1"}, {"label", "A"}}));
  EXPECT_EQ(question["choices"][1], (JSONValue{{"id", "x"}, {"label", "B"}}));
  // Only the start is checked, as the rest of the id is made by the server.
  EXPECT_TRUE(question["id"].get<std::string>().starts_with("ask-"));
  ASSERT_EQ(page["notes"].size(), 1u);
  // The reply turned the note from turned over to done, and the row that doesn't exist is left out
  // of its rows.
  EXPECT_EQ(page["notes"][0], (JSONValue{{"id", "prepnote-1"},
                                         {"number", 1},
                                         {"rows", {1}},
                                         {"kind", "pace"},
                                         {"text", "Slower"},
                                         {"state", "done"},
                                         {"reply", "Slower now."}}));
  EXPECT_EQ(answers[7], answered({{"breakdown", nullptr}, {"note", "The script isn't OK'd yet."}}));
}

TEST(PrepToolsServer, BreakdownReadAndUpdate) {
  PrepFilm f;
  AVScript script = rows(3);
  // Setting this is what opens the breakdown: the first answer is now "Not broken down yet."
  // instead of the note about the OK.
  script.okAt = 5;
  f.storeScript(script);
  // The shots are sent against the script's order, one with its setup in lower case and one naming
  // a setup that isn't there, so one call covers ordering, name matching and refusal.
  JSONValue answers = f.call(JSONValue::array(
      {call("korvessan_breakdown"),
       call("korvessan_breakdown_update", {{"setups", {{{"name", "Kitchen"}, {"needs", "Tea, see 1C"}}}},
                                           {"shots",
                                            {{{"setup", "Kitchen"}, {"rowIDs", {"row-2"}}, {"what", "Pours"}},
                                             {{"setup", "kitchen"}, {"rowIDs", {"row-1"}}, {"what", "Sits"}},
                                             {{"setup", "Garden"}, {"what", "Digs"}}}}}),
       call("korvessan_breakdown", {{"includeScript", true}, {"count", 2}})}));
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0], answered({{"breakdown", nullptr}, {"note", "Not broken down yet."}}));
  // Codes follow the script's rows, not the order sent: Sits covers row 1 and becomes 1A, Pours
  // covers row 2 and becomes 1B. "kitchen" matched "Kitchen", and row 3 is left without a shot.
  // Naming 1C when the shots end at 1B is reported to fix, but the setup is still saved with that
  // text.
  EXPECT_EQ(answers[1], answered({{"setups", 1},
                                  {"shots", {"1A Sits", "1B Pours"}},
                                  {"rowsWithoutShot", {3}},
                                  {"notesWaiting", JSONValue::array()},
                                  {"refused", {"Digs: name a setup from this breakdown"}},
                                  {"toFix", {"Setup 1 names 1C, but no shot has that number."}}}));
  const JSONValue& read = answers[2]["value"];
  ASSERT_EQ(read["setups"].size(), 1u);
  const JSONValue& setup = read["setups"][0];
  EXPECT_EQ(setup["noCamera"], false);
  EXPECT_EQ(setup["needs"], "Tea, see 1C");
  EXPECT_EQ(setup["shots"][0]["code"], "1A");
  EXPECT_EQ(setup["shots"][0]["rows"], JSONValue::array({1}));
  EXPECT_EQ(setup["shots"][0]["coverage"], "planned");
  EXPECT_EQ(read["scriptChanged"], false);
  EXPECT_EQ(read["estimate"], 0);
  // The count of 2 pages the script inside the breakdown, so row 3 is next.
  EXPECT_EQ(read["script"]["rows"].size(), 2u);
  EXPECT_EQ(read["script"]["next"], 3);
}

TEST(PrepToolsServer, TwoServersUpdatingOneScriptLoseNoChange) {
  PrepFilm f;
  f.storeScript(rows(2));
  const int perServer = 15;
  JSONValue calls = JSONValue::array();
  // Sends the kind the row already has and no words, so it isn't refused as a change to the
  // script's text. It still counts as an update each time.
  for (int i = 0; i < perServer; ++i)
    calls.push_back(call("korvessan_script_update", {{"sounds", {{{"rowID", "row-1"}, {"kind", "voice"}}}}}));
  // A folder for each client run, so the two share nothing but the film.
  TestFolder a, b;
  JSONValue first, second;
  // Each thread writes only its own answers, and they are read after both joins.
  std::thread one([&] { first = sdk::callTools(a.path(), f.film, calls); });
  std::thread two([&] { second = sdk::callTools(b.path(), f.film, calls); });
  one.join();
  two.join();
  ASSERT_EQ(first.size(), size_t(perServer));
  ASSERT_EQ(second.size(), size_t(perServer));
  for (const JSONValue& answer : first) EXPECT_FALSE(answer["isError"]) << json::dump(answer);
  // 1 + 2 × 15 = 31. Had two updates started from the same revision and one overwritten the other,
  // the number would fall short.
  EXPECT_EQ(f.store->prep().script()->revision, 1 + 2 * perServer);
  // Counted apart from the revision, so each update must also have left its own event, 30 in all.
  EXPECT_EQ(f.events("script.updated"), 2 * perServer);
}

}  // namespace
}  // namespace korvessan::testing
