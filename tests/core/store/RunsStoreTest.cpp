/*
 * Checks how runs and activity lines are stored in a film's database. The tests write through
 * store->runs() and then look from two sides: through the same store's readers, and through SQL on
 * its tables or the sqlite shell on the file. A successful save, update or activity step also adds
 * a row to events, so the tests check the event summaries or counts as well as the runs and lines.
 * The fixture's helpers build a run, record a step and list events oldest first; the last test
 * needs no film and covers the enumerations and the JSON form of a run.
 */
#include "core/store/RunStore.hpp"
#include "core/store/StoreTestSupport.hpp"

using namespace korvessan;
using namespace korvessan::testing;

namespace {

class RunsStoreTest : public FilmFixture {
protected:
  // Every run made here is a queued turnover, which is why the saved event reads "turnover
  // queued". Only the id and the creation time vary, as the order of the list depends on them.
  EditorRun newRun(const std::string& id, double createdAt = 100) {
    return EditorRun(id, EditorJob::turnover, EditorRunState::queued, "claudeCode", "v1", std::nullopt, std::nullopt,
                     std::nullopt, createdAt);
  }
  // Ordered by id, so back() is the newest event and the size counts every write of that kind.
  std::vector<std::pair<std::string, std::string>> eventsOf(const std::string& kind) {
    auto rows = store->database().read([&](Database& db) {
      return db.fetchAll("SELECT kind, summary FROM events WHERE kind = ? ORDER BY id", {kind});
    });
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& r : rows) out.emplace_back(r.text("kind"), r.text("summary"));
    return out;
  }
  // The input is taken by value and its verb and object are overwritten. The tool is filled in
  // only when empty, so a test that cares which tool survives a merge can set its own.
  EditorActivity record(const std::string& verb, const std::string& object, std::optional<std::string> run, double at,
                        ActivityInput input = {}) {
    input.verb = verb;
    input.object = object;
    if (input.tool.empty()) input.tool = "korvessan_edit";
    return store->runs().recordActivity(input, run, at);
  }
};

TEST_F(RunsStoreTest, RunsAreSavedUpdatedAndListedOldestFirst) {
  // run-b is the oldest at 100, while run-a and run-c tie at 200, so the list shows both rules:
  // creation time first, then the order of saving.
  EditorRun a = newRun("run-a", 200), b = newRun("run-b", 100), c = newRun("run-c", 200);
  // A time no real clock would give: finding more than 1000 in the stored run proves that saving
  // stamps its own time.
  a.updatedAt = 1;
  for (auto* r : {&a, &b, &c}) store->runs().saveRun(*r);
  EXPECT_EQ(a.updatedAt, 1);  // the caller's value is not changed
  auto stored = store->runs().run("run-a");
  ASSERT_TRUE(stored);
  EXPECT_GT(stored->updatedAt, 1000);
  EXPECT_EQ(stored->program, "claudeCode");
  EXPECT_EQ(eventsOf("editor.run").back().second, "turnover queued");

  auto ids = [&] {
    std::vector<std::string> out;
    for (auto& r : store->runs().runs()) out.push_back(r.id);
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<std::string>{"run-b", "run-a", "run-c"}));
  store->runs().saveRun(a);  // a replaced row sorts after others of the same time
  EXPECT_EQ(ids(), (std::vector<std::string>{"run-b", "run-c", "run-a"}));
  EXPECT_EQ(eventsOf("editor.run").size(), 4u);

  // The change may write any field, but updatedAt is stamped after it, so the 7 is lost. The
  // createdAt of 5 doesn't move the run in the list: sorted by 5 it would come before run-b at
  // 100, yet it stays last.
  auto updated = store->runs().updateRun("run-a", [](EditorRun& r) {
    r.state = EditorRunState::working;
    r.createdAt = 5;
    r.updatedAt = 7;
    r.invocations += 1;
  });
  EXPECT_EQ(updated.state, EditorRunState::working);
  EXPECT_GT(updated.updatedAt, 1000);
  EXPECT_EQ(store->runs().run("run-a"), updated);
  EXPECT_EQ(eventsOf("editor.run").back().second, "turnover working");
  // created_at keeps the value of the last save.
  EXPECT_EQ(ids(), (std::vector<std::string>{"run-b", "run-c", "run-a"}));
}

TEST_F(RunsStoreTest, FailedUpdatesWriteNothing) {
  store->runs().saveRun(newRun("run-a"));
  // The raw bytes of the only row. Comparing them catches any rewrite, even one that would only
  // refresh the time of the update.
  auto payload = [&] {
    return store->database().read(
        [](Database& db) { return db.fetchValue("SELECT payload FROM editor_runs")->bytes(); });
  };
  auto before = payload();
  int64_t events = count("events");

  auto e = failure([&] { store->runs().updateRun("run-x", [](EditorRun&) {}); });
  EXPECT_EQ(e.code(), "run_not_found");
  EXPECT_EQ(e.message(), "That run isn't in this film.");
  // The state is already changed when the callback throws, so this shows that a half-made change
  // is dropped with the error, which reaches the caller as thrown.
  e = failure([&] {
    store->runs().updateRun("run-a", [](EditorRun& r) {
      r.state = EditorRunState::done;
      throw KorvessanError("nope", "No.");
    });
  });
  EXPECT_EQ(e.code(), "nope");
  // Here the callback succeeds and the failure comes afterwards: JSON has no form for NaN, so the
  // run can't be stored.
  e = failure([&] { store->runs().updateRun("run-a", [](EditorRun& r) { r.spend = std::nan(""); }); });
  EXPECT_EQ(e.code(), "invalid_number");
  EXPECT_EQ(payload(), before);
  EXPECT_EQ(count("events"), events);

  // A stored run missing a required key is invisible to readers and can't be updated.
  store->database().write([](Database& db) {
    auto doc = json::parse(db.fetchValue("SELECT payload FROM editor_runs")->bytes());
    doc.erase("held");
    db.execute("UPDATE editor_runs SET payload = ?", {Blob{json::dump(doc)}});
  });
  // The readers skip the damaged row instead of throwing, but an update reports invalid_arguments
  // and not run_not_found, because the row is there.
  EXPECT_FALSE(store->runs().run("run-a"));
  EXPECT_TRUE(store->runs().runs().empty());
  EXPECT_EQ(failure([&] { store->runs().updateRun("run-a", [](EditorRun&) {}); }).code(), "invalid_arguments");
}

TEST_F(RunsStoreTest, ARepeatedStepMergesIntoTheLatestLine) {
  ActivityInput first;
  first.detail = "first";
  first.mono = true;
  first.tool = "tool-a";
  auto line = record("Running", "a script", "run-1", 10, first);
  EXPECT_EQ(line.count, 1);
  EXPECT_EQ(line.startedAt, 10);
  ActivityInput again;
  again.tool = "tool-b";
  again.time = 4.5;
  // The gap of almost 20000 seconds doesn't prevent the merge. The line keeps its id, start and
  // first tool, and the detail and mono that this step doesn't set; it takes the new time values
  // and counts 2.
  auto merged = record("Running", "a script", "run-1", 20000, again);
  EXPECT_EQ(merged.id, line.id);
  EXPECT_EQ(merged.count, 2);
  EXPECT_EQ(merged.startedAt, 10);
  EXPECT_EQ(merged.at, 20000);
  EXPECT_EQ(merged.tool, "tool-a");
  EXPECT_TRUE(merged.mono);
  EXPECT_EQ(merged.detail, "first");
  EXPECT_EQ(merged.time, 4.5);
  EXPECT_EQ(store->runs().activity("run-1", 10), std::vector<EditorActivity>{merged});
  // A merge adds no line but still adds an event, so two steps give two equal events.
  EXPECT_EQ(eventsOf("editor.activity"),
            (std::vector<std::pair<std::string, std::string>>(2, {"editor.activity", "Running a script"})));
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT COUNT(*) FROM editor_activity WHERE payload = '{}'"), "0\n");
}

TEST_F(RunsStoreTest, OnlyTheLatestLineOfTheSameRunMerges) {
  struct Step {
    const char* verb;
    std::optional<std::string> run;
  };
  // Six steps give five lines. The third doesn't join the first because B came between them, the
  // fourth belongs to another run, and only the last two, both without a run, merge.
  std::vector<Step> steps = {{"A", "r1"}, {"B", "r1"},         {"A", "r1"},
                             {"A", "r2"}, {"A", std::nullopt}, {"A", std::nullopt}};
  double t = 1;
  for (auto& s : steps) record(s.verb, "x", s.run, t++);
  // Without a run the lines of all runs come back, newest first, so index 0 is the merged pair.
  auto lines = store->runs().activity(std::nullopt, 200);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].count, 2);  // the two steps without a run merged
  EXPECT_FALSE(lines[0].runID);
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].count, 1);
  EXPECT_EQ(store->runs().activity("r1", 200).size(), 3u);
  // The limit keeps the newest lines: of A, B, A in r1 it leaves B and A, with the last A in
  // front.
  EXPECT_EQ(store->runs().activity("r1", 2).size(), 2u);
  EXPECT_EQ(store->runs().activity("r1", 2)[0].verb, "A");
  for (auto& l : lines) EXPECT_EQ(l, store->runs().activity(std::nullopt, 200)[&l - &lines[0]]);
}

TEST_F(RunsStoreTest, EventsCarryTheCurrentRevisionOrZero) {
  // Set by hand to a number the film didn't reach by edits, so the event's 7 can only come from
  // the state row. Deleting that row afterwards must give 0, not a failure.
  store->database().write([](Database& db) { db.execute("UPDATE state SET revision = 7"); });
  store->runs().saveRun(newRun("run-a"));
  store->database().write([](Database& db) { db.execute("DELETE FROM state"); });
  record("Writing", "its folder", std::nullopt, 1);
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT revision FROM events WHERE kind LIKE 'editor.%' ORDER BY id"),
            "7\n0\n");
}

TEST(EditorRunValues, EnumerationsAndJSON) {
  EXPECT_EQ(editorJob::skill(EditorJob::logFootage), "start-project");
  EXPECT_EQ(editorJob::skill(EditorJob::breakdown), "break-down");
  EXPECT_EQ(std::size(editorJob::allCases), 8u);
  // Active and open are different questions: a failed run is still open, while one waiting for the
  // director isn't active.
  EXPECT_TRUE(editorRunState::isActive(EditorRunState::starting));
  EXPECT_FALSE(editorRunState::isActive(EditorRunState::waitingForYou));
  EXPECT_TRUE(editorRunState::isOpen(EditorRunState::failed));
  EXPECT_FALSE(editorRunState::isOpen(EditorRunState::done));

  EditorRun run("run-1", EditorJob::style, EditorRunState::queued, "codex", "m", "turnover-1", 3,
                std::vector<std::string>{"a"}, 12.5);
  // Until it is first saved, a run's update time equals its creation time.
  EXPECT_EQ(run.updatedAt, 12.5);
  JSONValue j = encode(run);
  // An unset optional leaves its key out, whereas an empty list is written as an empty array.
  EXPECT_FALSE(j.contains("reason"));
  EXPECT_EQ(j["needsYou"], JSONValue::array());
  EXPECT_EQ(decode<EditorRun>(j), run);
  j["state"] = "sleeping";
  EXPECT_THROW(decode<EditorRun>(j), KorvessanError);
}

}  // namespace
