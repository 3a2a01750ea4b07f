/*
 * Exercises the controls that choose who edits and how well, and the request text offered to an
 * editor in the director's own session. A test drives film->editor() and reads the outcome back
 * from the application's editor record, the film's directing state, its event summaries or the
 * clipboard. The model and the fixture's `store` both work on the same film folder, so after a
 * test writes through `store` it calls film->refresh(true) before it asks the model. Choices about
 * the editor live in a record shared by the whole test process, so a value left behind would reach
 * later tests.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/RunStore.hpp"
#include "core/store/TurnoverStore.hpp"

#include <gtest/gtest.h>
#include <QSignalSpy>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

class ClipboardPlatform : public FakePlatform {
public:
  // Every copy is appended, not just the latest kept, so a test can tell one copy from two.
  std::vector<std::string> copied;
  void setClipboard(const std::string& text) override { copied.push_back(text); }
};

class FilmEditorSettingsTest : public DirectingFixture {
protected:
  AppPlaces places;
  ClipboardPlatform platform;
  // Declared after `platform`: members are destroyed in reverse order, so the model is gone before
  // the platform object it was given a pointer to.
  std::unique_ptr<FilmModel> film;

  void SetUp() override {
    DirectingFixture::SetUp();
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->platform = &platform;
  }
  // The application's record of the agent programs outlives the test: leave
  // its choices as they were.
  void TearDown() override {
    EditorSetup::put(applicationEditorPrograms(), "editorRunsOn", std::nullopt);
    EditorSetup::put(applicationEditorPrograms(), "filmQuality", std::nullopt);
  }
  // The bound is exclusive: pass the lastEvent() read before the actions under test. The result
  // holds one summary per line, in the order they were written.
  std::string summaries(int64_t since) {
    return cli("SELECT summary FROM events WHERE id > " + std::to_string(since) +
               " AND kind = 'directing.updated' ORDER BY id;");
  }
};

}  // namespace

TEST_F(FilmEditorSettingsTest, EachControlWritesItsSummaryOnceForARealChange) {
  int64_t since = lastEvent();
  film->editor().chooseEditor(EditorRunsOn::codex);
  film->editor().chooseEditor(EditorRunsOn::codex);
  EXPECT_EQ(film->runs().choice(), EditorRunsOn::codex);
  EXPECT_EQ(EditorSetup::runsOn(applicationEditorPrograms()), EditorRunsOn::codex);
  // Created after the editor was chosen, so the count covers the quality changes alone.
  QSignalSpy reloads(film.get(), &FilmModel::reloaded);
  film->editor().setQuality(FilmQuality::best);
  EXPECT_EQ(reloads.count(), 1);
  film->editor().setQuality(FilmQuality::best);
  EXPECT_EQ(reloads.count(), 1);  // the same quality again: no write, no refresh
  EXPECT_EQ(EditorSetup::value(applicationEditorPrograms(), "filmQuality"), SettingsStore::Value(std::string("best")));

  // The director's own session: pausing only records it.
  film->editor().chooseEditor(EditorRunsOn::yourOwn);
  film->editor().setEditorPaused(true);
  film->editor().setEditorPaused(false);
  EXPECT_FALSE(film->error());
  // Seven calls leave five lines: repeating the same editor and the same quality wrote no summary.
  EXPECT_EQ(summaries(since),
            "Who edits: Codex\nSpeed and quality: Best\nWho edits: Your own session\nPaused the editor\nResumed the "
            "editor\n");
  const DirectingState state = store->directing().directingState();
  EXPECT_EQ(state.editor, "yourOwn");
  EXPECT_EQ(state.quality, FilmQuality(FilmQuality::best));
  EXPECT_FALSE(state.editorPaused);
}

TEST_F(FilmEditorSettingsTest, PausingAnEditorTheApplicationStartsPausesItsRun) {
  film->editor().chooseEditor(EditorRunsOn::codex);
  EditorRun run;
  run.id = "run-1";
  run.job = EditorJob::logFootage;
  run.state = EditorRunState::waitingForYou;
  run.program = "codex";
  store->runs().saveRun(run);
  // The run was saved through the other store, so the model must read it before pausing can find
  // it.
  film->refresh(true);
  film->editor().setEditorPaused(true);
  EXPECT_FALSE(film->error());
  EXPECT_EQ(store->runs().run("run-1")->state, EditorRunState::paused);
  EXPECT_TRUE(store->directing().directingState().editorPaused);
  EXPECT_EQ(film->runs().current()->state, EditorRunState::paused);
}

TEST_F(FilmEditorSettingsTest, TheRequestForTheDirectorsOwnSession) {
  const std::string path = store->url().string();
  EXPECT_EQ(film->editor().editorRequest(), "Check my Korvessan film at " + path + " for anything waiting on you.");
  auto assembly = store->turnovers().turnOver({}, "assembly", Latitude::faithful, false, std::nullopt, std::nullopt);
  film->refresh(true);
  EXPECT_EQ(film->editor().editorRequest(),
            "Build the assembly for my Korvessan film at " + path + " from my circled takes.");
  // The cancelled assembly keeps its place in the count, which is why the request below speaks of
  // turnover 2 and not 1.
  store->turnovers().cancelTurnover(assembly.id);
  const auto n = note("Tighter");
  store->turnovers().turnOver({n.id}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
  film->refresh(true);
  EXPECT_EQ(film->editor().editorRequest(),
            "Pick up turnover 2 in my Korvessan film at " + path + ": read it back, then cut.");

  // In an own session retrying copies the request.
  film->editor().chooseEditor(EditorRunsOn::yourOwn);
  film->editor().retryEditor();
  ASSERT_EQ(platform.copied.size(), 1u);
  EXPECT_EQ(platform.copied.back(), film->editor().editorRequest());
  ASSERT_TRUE(film->layers().toast());
  EXPECT_EQ(film->layers().toast()->title, "Copied for your editor");
  EXPECT_EQ(film->layers().toast()->detail, "Paste it into Claude Code or Codex.");
  EXPECT_TRUE(film->layers().toast()->editor);
  EXPECT_FALSE(film->layers().toast()->actionTitle);

  // A model opened without a film folder has no path to name, so its request is empty.
  FilmModel preview;
  EXPECT_EQ(preview.editor().editorRequest(), "");
}

TEST_F(FilmEditorSettingsTest, TheStandingPreferencesAndTheirFallbacks) {
  using K = NoteKind;
  const std::vector<NoteKind> standard = {K::feeling, K::story, K::pace, K::picture, K::sound};
  struct Case {
    std::optional<std::string> stored;
    std::vector<NoteKind> order;
  };
  // The unset case has to come first, because the loop sets the preference and doesn't clear it
  // again. In the last case the names after the commas begin with a space and match no kind: only
  // "sound" is taken, and the other four follow in the standard order. Empty entries between
  // commas are skipped.
  const std::vector<Case> cases = {
      {std::nullopt, standard},
      // Repaired as the settings show it: the kinds given, then the rest.
      {"story,pace", {K::story, K::pace, K::feeling, K::picture, K::sound}},
      {"sound,picture,pace,story,feeling", {K::sound, K::picture, K::pace, K::story, K::feeling}},
      {"sound,,picture,pace,story,feeling,", {K::sound, K::picture, K::pace, K::story, K::feeling}},
      {"sound, picture, pace, story, feeling", {K::sound, K::feeling, K::story, K::pace, K::picture}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(unset)"));
    if (c.stored) AppPreferences::set("conflictOrder", *c.stored);
    EXPECT_EQ(film->editor().editorPreferences().conflictOrder, c.order);
  }
  EXPECT_EQ(film->editor().editorPreferences().musicDuckDB, 6.0);
  EXPECT_TRUE(film->editor().editorPreferences().twoWaysForFeeling);
  // Stored as an integer on purpose: the preference must read back as 4.0 whichever number type
  // was written.
  AppPreferences::set("musicDucking", std::int64_t(4));
  AppPreferences::set("cutFeelingTwoWays", false);
  AppPreferences::set("handleSeconds", 3.5);
  const EditorPreferences prefs = film->editor().editorPreferences();
  EXPECT_EQ(prefs.musicDuckDB, 4.0);
  EXPECT_FALSE(prefs.twoWaysForFeeling);
  EXPECT_TRUE(prefs.askBeforeGuessing);
  EXPECT_EQ(prefs.handleSeconds, 3.5);
}
