/*
 * Checks the text put ahead of a job: which tools are read for which job, and how playbook, notes
 * and tool answers are joined under size and time limits. Pure functions come first; the
 * OpeningFake tests then run `EditorOpening::text` against files they write and answers they set,
 * so both must be in place before the call. What can't be put in is either named as a call to make
 * or left out silently, and the tests tell these two apart. The last test runs the same path with
 * the film's own tools.
 */
#include "editor/jobs/EditorOpening.hpp"

#include "core/KorvessanError.hpp"
#include "core/store/TurnoverStore.hpp"
#include "editor/jobs/EditorFolder.hpp"
#include "editor/jobs/EditorJobs.hpp"
#include "editor/jobs/EditorText.hpp"
#include "editor/jobs/PromptFilm.hpp"
#include "tools/catalog/ToolCatalog.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

namespace korvessan {
namespace {

using EditorOpening::Read;
using testing::PromptFilm;
using testing::readFile;
using testing::TestFolder;
using testing::writeFile;

// The optional facts stay unset, so a test that needs one, such as a turnover, sets it on the
// returned run.
EditorRun runOf(EditorJob job) {
  return EditorRun("run-1", job, EditorRunState::starting, "claudeCode", "", std::nullopt, std::nullopt, std::nullopt,
                   0);
}

TEST(EditorOpeningReads, ByJobAndFacts) {
  auto names = [](const std::vector<Read>& reads) {
    std::vector<std::string> out;
    for (const Read& r : reads) out.push_back(r.name);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(
      names(EditorOpening::reads(EditorJob::assemble, true, true)),
      (V{"korvessan_turnovers", "korvessan_dailies", "korvessan_timeline", "korvessan_style", "korvessan_breakdown"}));
  EXPECT_EQ(names(EditorOpening::reads(EditorJob::assemble, false, false)),
            (V{"korvessan_turnovers", "korvessan_dailies", "korvessan_timeline"}));
  // Both flags are set here, yet finish gets the timeline alone: the flags add reads only for some
  // jobs.
  EXPECT_EQ(names(EditorOpening::reads(EditorJob::finish, true, true)), (V{"korvessan_timeline"}));
  EXPECT_EQ(names(EditorOpening::reads(EditorJob::breakdown, false, true)),
            (V{"korvessan_style", "korvessan_breakdown"}));
  for (EditorJob job : {EditorJob::logFootage, EditorJob::style, EditorJob::technique})
    EXPECT_TRUE(EditorOpening::reads(job, true, true).empty());
  EXPECT_EQ(names(EditorOpening::readsAgain(EditorJob::turnover)), (V{"korvessan_turnovers", "korvessan_questions"}));
  EXPECT_EQ(names(EditorOpening::readsAgain(EditorJob::script)), (V{"korvessan_questions"}));

  EXPECT_EQ(EditorOpening::call("korvessan_timeline", JSONValue::object()), "korvessan.timeline({})");
  EXPECT_EQ(EditorOpening::call("korvessan_breakdown", JSONValue{{"includeScript", true}}),
            "korvessan.breakdown({\"includeScript\":true})");
  EXPECT_EQ(EditorOpening::call("other", JSONValue{{"path", "a/b"}}), "korvessan.other({\"path\":\"a/b\"})");

  EXPECT_EQ(EditorOpening::body("---\nname: x\n---\n\n# Body\n"), "# Body");
  // Front matter counts only when a second `---` closes it. Without one the whole text is kept and
  // just trimmed, so nothing of a playbook is lost to a missing line.
  EXPECT_EQ(EditorOpening::body("---\nname: x\n# no close\n"), "---\nname: x\n# no close");
  EXPECT_EQ(EditorOpening::body("  plain \n"), "plain");
}

// A film whose folder the test fills, and tools that answer what the test says.
// A read past its limit runs on after the call returns, so the fake keeps what
// it touches in state of its own that the late read shares.
class OpeningFake : public ::testing::Test {
protected:
  // One mutex guards the calls and the count. condition_variable_any is used because its wait
  // accepts a stop token, which std::condition_variable's does not.
  struct Fake {
    std::mutex mutex;
    std::condition_variable_any changed;
    std::map<std::string, std::string> answers;
    std::vector<std::string> calls;
    int slowEnded = 0;
  };

  void SetUp() override { store = ProjectStore::create(root.path() / "Film", "Film"); }

  std::string text(EditorJob job, bool continuing = false, EditorOpening::Limits limits = {}) {
    // The closures hold this copy of the pointer and never `this`, so a read that outlives the
    // call, or the whole fixture, still has valid state.
    std::shared_ptr<Fake> state = fake;
    ToolInvokerMaker maker = [state] {
      return ToolInvoker([state](const std::string& name, const JSONValue&, std::stop_token stop) -> JSONValue {
        std::unique_lock lock(state->mutex);
        // Recorded before the answer is looked up, so a read that fails still shows in `calls`.
        state->calls.push_back(name);
        auto found = state->answers.find(name);
        if (found == state->answers.end()) throw KorvessanError("broken", "No answer.");
        // The predicate is always false, so the wait ends only when a stop is requested. It gives
        // up the mutex meanwhile, which lets other reads be answered.
        if (found->second == "SLOW") {
          // Waits for the deadline to stop it.
          state->changed.wait(lock, stop, [] { return false; });
          ++state->slowEnded;
          state->changed.notify_all();
          throw KorvessanError("stopped", "Stopped.");
        }
        // The text becomes a JSON string, so `t` appears in the opening as `"t"`, and its two
        // quotes count towards the limits.
        return found->second;
      });
    };
    return EditorOpening::text(runOf(job), *store, editor(), continuing, maker, {}, limits);
  }
  std::filesystem::path editor() const { return root.path() / "Film" / "Editor"; }
  // A JSON text answer whose encoding is exactly `characters` long.
  static std::string answerOf(int64_t characters) { return std::string(static_cast<size_t>(characters - 2), 'a'); }
  // Returns a copy made under the lock, since a late read may still be adding its name.
  std::vector<std::string> calls() {
    std::lock_guard lock(fake->mutex);
    return fake->calls;
  }
  void clearCalls() {
    std::lock_guard lock(fake->mutex);
    fake->calls.clear();
  }

  // The order of these members matters: `root` comes first and so is destroyed after the store
  // inside it, and `answers` is a reference into `fake`, which must be built before it.
  TestFolder root;
  std::shared_ptr<ProjectStore> store;
  std::shared_ptr<Fake> fake = std::make_shared<Fake>();
  std::map<std::string, std::string>& answers = fake->answers;  // set before a read starts
};

TEST_F(OpeningFake, NothingReadIsEmpty) {
  EXPECT_EQ(text(EditorJob::logFootage), "");
  EXPECT_EQ(text(EditorJob::turnover), "");  // both reads fail, nothing else: no head naming them
  EXPECT_EQ(calls(), (std::vector<std::string>{"korvessan_turnovers", "korvessan_timeline"}));
}

TEST_F(OpeningFake, PlaybookNotesAndAnswersInOrder) {
  writeFile(editor() / ".claude/skills/take-turnover/SKILL.md", "---\nname: take-turnover\n---\nRead back first.\n");
  writeFile(editor() / "NOTES.md", "\n  Anna is the pilot.  \n");
  // Only turnovers gets an answer. The timeline read throws, so the opening names its call for the
  // agent to make itself.
  answers["korvessan_turnovers"] = "t";
  std::string opening = text(EditorJob::turnover);
  EXPECT_EQ(opening,
            "## Read for you\n\nKorvessan read these for you as the job started: the playbook, your notes, and what "
            "you’d read first. Don’t read them again; start from them, and read only what isn’t here.\n\nToo long to "
            "put here, so read it yourself: `korvessan.timeline({})`.\n\n### The `take-turnover` playbook "
            "(`.claude/skills/take-turnover/SKILL.md`)\n\nRead back first.\n\n### Your notes from earlier runs "
            "(`NOTES.md`)\n\nAnna is the pilot.\n\n### `korvessan.turnovers({})` answered\n\n\"t\"\n");

  // Continuing: only the questions are read again, no playbook or notes.
  answers["korvessan_questions"] = "q";
  clearCalls();
  std::string again = text(EditorJob::finish, true);
  EXPECT_EQ(calls(), (std::vector<std::string>{"korvessan_questions"}));
  EXPECT_EQ(again,
            "## Read for you\n\nKorvessan read these again for you as the director answered. Don’t read them again; "
            "start from them.\n\n### `korvessan.questions({})` answered\n\n\"q\"\n");
}

TEST_F(OpeningFake, NotesAndAnswersAtTheirLimits) {
  // style has no reads, so the notes are all that can appear: 32,000 characters go in, and one
  // more leaves the opening empty.
  writeFile(editor() / "NOTES.md", std::string(32000, 'n'));
  answers["korvessan_questions"] = "q";
  EXPECT_NE(text(EditorJob::style).find("(`NOTES.md`)"), std::string::npos);
  writeFile(editor() / "NOTES.md", std::string(32001, 'n'));
  EXPECT_EQ(text(EditorJob::style), "");  // too long: left out, not named

  // Answers: 32,000 is put in, 32,001 is named; then the budget.
  writeFile(editor() / "NOTES.md", "");
  // 31,998 letters and two quotes make 32,000.
  answers["korvessan_turnovers"] = answerOf(32000);
  answers["korvessan_dailies"] = answerOf(32001);
  answers["korvessan_timeline"] = answerOf(32000);
  std::string opening = text(EditorJob::assemble);
  EXPECT_NE(opening.find("so read it yourself: `korvessan.dailies({})`."), std::string::npos);
  EXPECT_NE(opening.find("### `korvessan.turnovers({})` answered"), std::string::npos);
  EXPECT_NE(opening.find("### `korvessan.timeline({})` answered"), std::string::npos);

  // An answer of exactly what the budget has left fits; the next is named.
  EditorOpening::Limits limits;
  // Turnovers takes 100 of 32,100 and leaves 32,000, which dailies fills exactly. Nothing is left
  // for the three characters of timeline.
  limits.budget = 32000 + 100;
  answers["korvessan_turnovers"] = answerOf(100);
  answers["korvessan_dailies"] = answerOf(32000);
  answers["korvessan_timeline"] = answerOf(3);
  opening = text(EditorJob::assemble, false, limits);
  EXPECT_NE(opening.find("so read it yourself: `korvessan.timeline({})`."), std::string::npos);
  EXPECT_NE(opening.find("### `korvessan.dailies({})` answered"), std::string::npos);

  // A playbook past the whole budget goes in whole; every answer is then named.
  writeFile(editor() / ".claude/skills/assemble/SKILL.md", std::string(80001, 'p'));
  // The default limits apply again. The answers from above would fit on their own, so it is the
  // playbook's length, charged first, that pushes them out.
  opening = text(EditorJob::assemble);
  EXPECT_NE(opening.find(std::string(80001, 'p')), std::string::npos);
  EXPECT_NE(opening.find("so read them yourself: `korvessan.turnovers({})`, `korvessan.dailies({})`, "
                         "`korvessan.timeline({})`."),
            std::string::npos);
}

// NOTES.md is the agent's to write, so it may be anything: what is no plain
// file inside the folder is left out, and nothing blocks or reads forever.
TEST_F(OpeningFake, NotesThatAreNoPlainFileInsideAreLeftOut) {
  TestFolder outside;
  writeFile(outside / "secret.md", "The key is 1234.");
  writeFile(outside / "notes/NOTES.md", "Outside notes.");
  std::filesystem::create_directories(editor());
  const std::filesystem::path notes = editor() / "NOTES.md";
  // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero has no end, so
  // a plain read would hang the test instead of failing it.
  struct Case {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(notes.c_str(), 0644), 0); }},
      {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", notes); }},
      {"a link to a file outside", [&] { std::filesystem::create_symlink(outside / "secret.md", notes); }},
      {"too large", [&] { writeFile(notes, std::string(EditorText::readLimit + 1, 'n')); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's entry, or mkfifo and create_symlink would find the name taken.
    // For a link this removes the link, not its target.
    std::filesystem::remove(notes);
    c.make();
    // The character limit is raised to twice readLimit, so a file of readLimit + 1 bytes can be
    // refused only by the read limit itself.
    EXPECT_EQ(text(EditorJob::style, false, {.largest = int64_t(EditorText::readLimit) * 2}), "");
  }
  // A folder on the way that leads out: the playbook behind it is not read.
  std::filesystem::remove(notes);
  writeFile(outside / "skills/make-style/SKILL.md", "Outside playbook.");
  std::filesystem::create_directories(editor() / ".claude");
  // The playbook itself is a plain file here; only a folder above it is a link, so checking the
  // last name alone would let it in.
  std::filesystem::create_directory_symlink(outside / "skills", editor() / ".claude/skills");
  EXPECT_EQ(text(EditorJob::style), "");
}

TEST_F(OpeningFake, SlowReadsAreNamed) {
  writeFile(editor() / "NOTES.md", "notes");
  answers["korvessan_turnovers"] = "SLOW";
  answers["korvessan_dailies"] = "d";
  answers["korvessan_timeline"] = "t";
  EditorOpening::Limits limits;
  limits.perRead = 1;  // long enough that a loaded machine still answers the quick reads
  std::string opening = text(EditorJob::assemble, false, limits);
  EXPECT_NE(opening.find("so read it yourself: `korvessan.turnovers({})`."), std::string::npos);
  EXPECT_NE(opening.find("### `korvessan.timeline({})` answered"), std::string::npos);
  {
    // The slow read may start only now, on a loaded machine; it ends once stopped.
    std::unique_lock lock(fake->mutex);
    // Needed before clearCalls below: a slow read that starts late would otherwise record its name
    // in the cleared list and break the check that no read started.
    ASSERT_TRUE(fake->changed.wait_for(lock, std::chrono::seconds(60), [&] { return fake->slowEnded == 1; }));
  }

  // Once the start limit has passed no read starts: each is named.
  limits.startWithin = 0;
  clearCalls();
  opening = text(EditorJob::assemble, false, limits);
  EXPECT_TRUE(calls().empty());
  EXPECT_NE(opening.find("so read them yourself: `korvessan.turnovers({})`, `korvessan.dailies({})`, "
                         "`korvessan.timeline({})`."),
            std::string::npos);
}

TEST_F(OpeningFake, CancelledIsEmpty) {
  writeFile(editor() / "NOTES.md", "notes");
  answers["korvessan_turnovers"] = "t";
  std::stop_source stop;
  stop.request_stop();
  // These tools answer every read, so the empty result comes from the stop request and not from
  // failing reads.
  ToolInvokerMaker maker = [] {
    return ToolInvoker([](const std::string&, const JSONValue&, std::stop_token) { return JSONValue("x"); });
  };
  EXPECT_EQ(EditorOpening::text(runOf(EditorJob::turnover), *store, editor(), false, maker, stop.get_token()), "");
}

// Through the film's real tools.
TEST_F(PromptFilm, OpeningReadThroughTheRealRuntime) {
  Turnover assembly =
      store->turnovers().turnOver({}, "assembly", Latitude::faithful, false, std::nullopt, std::nullopt);
  // Must come before the opening is read: it puts the playbook and the notes file in the folder,
  // which this test doesn't write itself.
  std::filesystem::path folder = EditorJobs::prepareFolder(film(), EditorJob::assemble);
  EditorRun run = runOf(EditorJob::assemble);
  run.turnoverID = assembly.id;
  std::string opening = EditorOpening::text(run, store, folder, false);
  size_t playbook = opening.find("### The `assemble` playbook (`.claude/skills/assemble/SKILL.md`)");
  size_t notes = opening.find("### Your notes from earlier runs (`NOTES.md`)\n\n# Notes between runs");
  size_t turnovers = opening.find("### `korvessan.turnovers({})` answered\n\n");
  size_t dailies = opening.find("### `korvessan.dailies({})` answered\n\n");
  size_t timeline = opening.find("### `korvessan.timeline({})` answered\n\n");
  // Checked before the comparisons because npos is the largest size_t: a missing timeline would
  // pass `dailies < timeline`.
  ASSERT_NE(playbook, std::string::npos);
  ASSERT_NE(notes, std::string::npos);
  ASSERT_NE(turnovers, std::string::npos);
  ASSERT_NE(dailies, std::string::npos);
  ASSERT_NE(timeline, std::string::npos);
  EXPECT_LT(playbook, notes);
  EXPECT_LT(notes, turnovers);
  EXPECT_LT(turnovers, dailies);
  EXPECT_LT(dailies, timeline);
  // The search starts at the answer's heading, so an id mentioned earlier, in the playbook or
  // notes, doesn't count.
  EXPECT_NE(opening.find(assembly.id, turnovers), std::string::npos);
  EXPECT_NE(opening.find("Wheelhouse", dailies), std::string::npos);
  // The playbook's front matter stays out; its tool names read as script calls.
  EXPECT_EQ(opening.find("name: assemble"), std::string::npos);
  EXPECT_NE(opening.find("korvessan.turnover_update"), std::string::npos);
}

}  // namespace
}  // namespace korvessan
