/*
 * Runs EditorJobs::text on whole jobs. Six of them are compared with stored files, script and
 * breakdown are checked for leftover placeholders, and the two turnover jobs are also run without
 * a turnover to see the error. runOf makes a bare run, the test sets the fields its job needs, and
 * expectGolden renders and compares.
 */
#include "editor/jobs/EditorPrompt.hpp"

#include "core/KorvessanError.hpp"
#include "core/store/TurnoverStore.hpp"
#include "editor/jobs/PromptFilm.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace korvessan {
namespace {

using testing::PromptFilm;
using testing::readFile;
using testing::replaced;
using testing::writeFile;

// Each job's whole prompt on the fixture film, against its golden file
// (KORVESSAN_UPDATE_GOLDEN=1 rewrites them).
class PromptGolden : public PromptFilm {
protected:
  void expectGolden(const std::string& name, const EditorRun& run) {
    // The folder path and the turnover id can differ from one test run to the next, so both are
    // swapped for fixed marks before comparing.
    std::string prompt = replaced(EditorJobs::text(run, *store), root.path().string(), "<root>");
    if (run.turnoverID) prompt = replaced(prompt, *run.turnoverID, "<turnover>");
    auto golden = std::filesystem::path(KORVESSAN_SOURCE_DIR) / "tests/editor/jobs/golden" / (name + ".md");
    // The variable's presence is enough: even the value 0 rewrites the file, and the comparison
    // below then reads back what was just written.
    if (std::getenv("KORVESSAN_UPDATE_GOLDEN")) writeFile(golden, prompt);
    EXPECT_EQ(prompt, readFile(golden)) << name;
  }
  EditorRun runOf(EditorJob job) {
    EditorRun run("run-1", job, EditorRunState::queued, "claudeCode", "", std::nullopt, std::nullopt, std::nullopt, 0);
    return run;
  }
};

TEST_F(PromptGolden, EveryJob) {
  EditorRun log = runOf(EditorJob::logFootage);
  log.assetIDs = std::vector<std::string>{takeA, sound, still, "asset-gone"};
  expectGolden("log-footage", log);

  Turnover assembly =
      store->turnovers().turnOver({}, "assembly", Latitude::faithful, false, std::nullopt, std::nullopt);
  EditorRun assemble = runOf(EditorJob::assemble);
  assemble.turnoverID = assembly.id;
  expectGolden("assemble", assemble);
  // Withdrawn before the notes turnover is made, so the two are never open together in this one
  // store.
  store->turnovers().cancelTurnover(assembly.id);

  Turnover notes = store->turnovers().turnOver({noteThree, noteNone, noteOne}, "notes", Latitude::exact, true, cuts[1],
                                               std::nullopt);
  EditorRun turnover = runOf(EditorJob::turnover);
  turnover.turnoverID = notes.id;
  expectGolden("turnover", turnover);

  expectGolden("finish", runOf(EditorJob::finish));

  EditorRun style = runOf(EditorJob::style);
  style.request = "Make it like my last film.\nBut slower.";
  style.fromFilm = true;
  expectGolden("style", style);

  EditorRun technique = runOf(EditorJob::technique);
  technique.learnFolder = (root.path() / "Packet").string();
  writeFile(root.path() / "Packet" / "video.info.json",
            R"({"title":"The J cut","uploader":"Cutting Room","webpage_url":"https://example.com/v/1"})");
  expectGolden("technique", technique);
}

TEST_F(PromptGolden, ScriptAndBreakdownFillTheirPrepValues) {
  for (EditorJob job : {EditorJob::script, EditorJob::breakdown}) {
    // The fixture stores neither a script nor a breakdown, so this covers the prompts of a film
    // that has none yet.
    std::string text = EditorJobs::text(runOf(job), *store);
    EXPECT_EQ(text.find("{{task}}"), std::string::npos);
    EXPECT_EQ(text.find("{{notes}}"), std::string::npos);
  }
}

TEST_F(PromptGolden, TurnoverJobsNeedTheirTurnover) {
  for (EditorJob job : {EditorJob::assemble, EditorJob::turnover}) {
    try {
      EditorJobs::text(runOf(job), *store);
      // Reached when nothing was thrown. Without it a missing error would pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "turnover_not_found");
      EXPECT_EQ(e.message(), "This run has no turnover.");
    }
  }
}

}  // namespace
}  // namespace korvessan
