// What holds a delivery until the changed passages have been watched, and
// the turnover report's refusals that the catalog's schema never lets an
// agent reach but a script or the application can.

#include "../runtime/FilmFixture.hpp"

#include "core/db/Database.hpp"
#include "core/store/EditStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/directing/DirectingHandlers.hpp"
#include "tools/directing/DirectingTools.hpp"

namespace korvessan::testing {
namespace {

class TurnoverTools : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    addTake("A");
    NoteFields written;
    written.noteState = NoteState::written;
    note = store->notes()
               .addComment("Shorter.", "Director", std::nullopt, store->revision(), std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, written)
               .id;
    turnoverID = store->turnovers().turnOver({note}, "notes", Latitude::exact, false, std::nullopt, std::nullopt).id;
  }

  // One committed edit that changed these stretches of the new cut, stored
  // as the edit store stores every commit; answers its revision.
  int64_t edit(const std::vector<SecondsRange>& changed) {
    Project project = store->read();
    project.editRevision += 1;
    EditResult result;
    result.committed = true;
    result.editRevision = project.editRevision;
    result.baseEditRevision = project.editRevision - 1;
    OperationResult operation;
    for (const SecondsRange& range : changed) operation.changes.push_back({range, range, {}, {}});
    result.operations = {operation};
    store->database().write([&](Database& db) {
      db.execute("CREATE TABLE IF NOT EXISTS edit_changes (revision INTEGER PRIMARY KEY, payload BLOB NOT NULL)");
      EditStore::record(db, project, result, "Edit", store::now());
    });
    return project.editRevision;
  }

  // What the watch tool records when a stretch of the cut has been played.
  void watched(int64_t revision, double start, double end) {
    store->database().write([&](Database& db) {
      db.execute("INSERT INTO index_watched (revision, start, end, created_at) VALUES (?, ?, ?, ?)",
                 {revision, start, end, store::now()});
    });
  }

  std::string refusal(std::optional<int64_t> revision = std::nullopt) {
    std::string message;
    std::string code = failureOf([&] { DirectingTools(*runtime).checkWatched(turnoverID, revision); }, &message);
    return code.empty() ? "" : code + ": " + message;
  }

  std::string note, turnoverID;
};

const std::string kAsk =
    "not_watched: Watch every passage you changed before delivering: korvessan_watch with "
    "changed: true watches the ";

TEST_F(TurnoverTools, ChangedPassagesMergeWithinASecond) {
  struct Case {
    const char* name;
    std::vector<SecondsRange> changed;
    std::string listed;
  };
  const Case cases[] = {
      {"close passages merge", {{12.8, 14}, {10, 12}}, "1 not watched yet (10.0–14.0 s"},
      {"apart stay two", {{10, 12}, {13.5, 14}}, "2 not watched yet (10.0–12.0 s, 13.5–14.0 s"},
      {"an inner passage keeps the longer end", {{10, 20}, {12, 13}}, "1 not watched yet (10.0–20.0 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Whatever earlier cases changed has been watched by now.
    watched(store->revision(), -1, 1000);
    edit(c.changed);
    EXPECT_EQ(refusal(), kAsk + c.listed + ") in one call. Then deliver.");
  }
}

TEST_F(TurnoverTools, NinePassagesListTheFirstEight) {
  std::vector<SecondsRange> changed;
  for (int i = 0; i < 9; ++i) changed.push_back({i * 10.0, i * 10.0 + 1.25});
  edit(changed);
  EXPECT_EQ(refusal(), kAsk +
                           "9 not watched yet (0.0–1.2 s, 10.0–11.2 s, 20.0–21.2 s, 30.0–31.2 s, 40.0–41.2 s, "
                           "50.0–51.2 s, 60.0–61.2 s, 70.0–71.2 s, …) in one call. Then deliver.");
}

TEST_F(TurnoverTools, OnlyWatchingAtTheEditsRevisionClearsAPassage) {
  const int64_t before = store->revision();
  const int64_t first = edit({{10, 12}});
  const int64_t second = edit({{30, 31}});
  // Watched before the edit that changed it: still to watch.
  watched(before, 0, 60);
  EXPECT_EQ(refusal(), kAsk + "2 not watched yet (10.0–12.0 s, 30.0–31.0 s) in one call. Then deliver.");
  // Within half a second of the passage, at its revision, counts.
  watched(first, 12.4, 20);
  EXPECT_EQ(refusal(), kAsk + "1 not watched yet (30.0–31.0 s) in one call. Then deliver.");
  // Delivering at the first edit's revision doesn't ask for the second.
  EXPECT_EQ(refusal(first), "");
  // Ending more than half a second before it doesn't.
  watched(second, 25, 29.4);
  EXPECT_EQ(refusal(), kAsk + "1 not watched yet (30.0–31.0 s) in one call. Then deliver.");
  watched(second + 1, 30.4, 30.6);
  EXPECT_EQ(refusal(), "");
}

TEST_F(TurnoverTools, AssembliesAndUnknownTurnoversAskForNoWatching) {
  edit({{0, 5}});
  EXPECT_TRUE(DirectingTools(*runtime).unwatched("turnover-none", std::nullopt).empty());
  store->turnovers().completeTurnover(turnoverID, std::nullopt, std::nullopt, {AnswerInput(note, "Shorter now.")});
  std::string assembly =
      store->turnovers().turnOver({}, "assembly", Latitude::free, false, std::nullopt, std::nullopt).id;
  edit({{0, 5}});
  EXPECT_TRUE(DirectingTools(*runtime).unwatched(assembly, std::nullopt).empty());
}

TEST_F(TurnoverTools, ReportsTheSchemaKeepsFromAgentsAreStillRefused) {
  Turnover before = store->turnovers().turnover(turnoverID);
  std::string message;
  JSONValue progress{{"turnoverID", turnoverID}, {"progress", {{note, "done"}, {"other", "late"}}}};
  EXPECT_EQ(failureOf([&] { DirectingHandlers::turnoverUpdate(*runtime, progress); }, &message), "invalid_arguments");
  EXPECT_EQ(message, "progress values are queued, working, done, cant or stopped.");
  JSONValue delivered{{"turnoverID", turnoverID}, {"state", "delivered"}};
  EXPECT_EQ(failureOf([&] { DirectingHandlers::turnoverUpdate(*runtime, delivered); }, &message), "invalid_state");
  EXPECT_EQ(message, "Use korvessan_turnover_complete to deliver a cut.");
  JSONValue noPlan{{"turnoverID", turnoverID}, {"readBack", {{{"noteID", note}}}}};
  EXPECT_EQ(failureOf([&] { DirectingHandlers::turnoverUpdate(*runtime, noPlan); }, &message), "invalid_arguments");
  EXPECT_EQ(message, "plan is required.");
  // A range too large for whole minutes is left off rather than written wrong.
  JSONValue huge{
      {"turnoverID", turnoverID},
      {"readBack",
       {{{"noteID", note}, {"plan", "x"}, {"conflictWithNoteID", note}, {"range", {{"start", 1e300}, {"end", 2}}}}}}};
  Turnover read = decode<Turnover>(DirectingHandlers::turnoverUpdate(*runtime, huge).value);
  ASSERT_TRUE(read.readBack.at(0).conflict);
  EXPECT_FALSE(read.readBack.at(0).conflict->range);
  // Nothing of the refused reports was stored.
  before.readBack = read.readBack;
  before.state = read.state;
  before.readBackApproved = read.readBackApproved;
  before.updatedAt = read.updatedAt;
  EXPECT_EQ(store->turnovers().turnover(turnoverID), before);
}

TEST_F(TurnoverTools, ChoicesWithoutLabelsAreRefusedBeforeAnythingIsAsked) {
  JSONValue ask{{"kind", "question"},
                {"text", "Which?"},
                {"noteIDs", JSONValue::array()},
                {"choices", {{{"label", "A"}}, {{"id", "b"}}}}};
  std::string message;
  EXPECT_EQ(failureOf([&] { DirectingHandlers::ask(*runtime, ask); }, &message), "invalid_arguments");
  EXPECT_EQ(message, "label is required.");
  EXPECT_TRUE(store->turnovers().questions().empty());
}

TEST_F(TurnoverTools, ASpendAskNamesItsChoiceAndKeepsOnlyWhatItKnows) {
  ScopedEnv data("XDG_DATA_HOME", (folder / "data").string());
  // The first choice answering to the name by id or label wins, in order.
  const std::vector<QuestionChoice> choices = {QuestionChoice("choice-1", "yes", std::nullopt, std::nullopt, false),
                                               QuestionChoice("yes", "Other", std::nullopt, std::nullopt, false)};
  struct Case {
    JSONValue spend;
    std::string choiceID;
    std::optional<MadeKind> kind;
    std::optional<std::string> version;
  };
  const std::vector<Case> cases = {
      {{{"estimate", 2}, {"choiceID", "yes"}, {"kind", "voice"}, {"version", "v/1"}},
       "choice-1",
       MadeKind::voice,
       "v/1"},
      {{{"estimate", 2}, {"choiceID", "Other"}, {"kind", "sculpture"}, {"version", 7}},
       "yes",
       std::nullopt,
       std::nullopt},
      {{{"estimate", 0}, {"choiceID", "choice-1"}, {"kind", 3}}, "choice-1", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spend.dump());
    auto ask = DirectingTools(*runtime).madeSpendAsk({{"spend", c.spend}}, "spend", choices, std::nullopt);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->estimate, c.spend["estimate"].get<double>());
    EXPECT_EQ(ask->turnoverSpent, 0);
    EXPECT_EQ(ask->limit, 5);
    EXPECT_EQ(ask->choiceID, c.choiceID);
    EXPECT_EQ(ask->kind, c.kind);
    EXPECT_EQ(ask->version, c.version);
  }
  EXPECT_FALSE(DirectingTools(*runtime).madeSpendAsk({{"spend", nullptr}}, "question", choices, std::nullopt));
  // The tool's schema keeps an empty spend from agents; a script still meets the rule.
  std::string message;
  EXPECT_EQ(
      failureOf(
          [&] {
            DirectingTools(*runtime).madeSpendAsk({{"spend", JSONValue::object()}}, "question", choices, std::nullopt);
          },
          &message),
      "invalid_question");
  EXPECT_EQ(message, "spend goes with kind spend.");
}

}  // namespace
}  // namespace korvessan::testing
