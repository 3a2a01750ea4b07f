// A spend question's words and rows as the question card reads them, and a
// failed turnover told as its editor run's stop when that run failed on it.
#include "app/models/FilmModel.hpp"
#include "app/rooms/notes/CuttingModel.hpp"
#include "app/rooms/notes/NotesFixtures.hpp"
#include "app/rooms/notes/QuestionsModel.hpp"
#include "app/rooms/notes/SpendTexts.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/TurnoverStore.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

using Runs = std::vector<SpendTexts::Run>;

// The second amount is a sum, 1.70 already spent plus the 0.40 estimate, which gives $2.10. The
// spoken sentence and the runs are two forms of the same line.
TEST(SpendTexts, TheLineReadsTheCostAgainstTheLimit) {
  SpendAsk spend;
  spend.estimate = 0.4;
  spend.turnoverSpent = 1.7;
  spend.limit = 5;
  EXPECT_EQ(SpendTexts::spokenLine(spend), "About $0.40. This turnover would reach $2.10 of your $5.00 limit.");
  const auto runs = SpendTexts::line(spend);
  // Three runs are money and five are plain words, one more than the four gaps around three
  // amounts can hold singly. Two plain runs therefore stand side by side, and joining neighbours
  // would break this count.
  ASSERT_EQ(runs.size(), 8u);
  std::vector<std::string> money;
  for (const auto& run : runs)
    if (run.money) money.push_back(run.text);
  EXPECT_EQ(money, (std::vector<std::string>{"$0.40", "$2.10", "$5.00"}));
}

// An amount is a dollar sign, digits, a point and two digits, with nothing between them. A comma
// breaks it, and so does a missing sign or a single decimal. Matching stops after the second
// decimal, so "$12.345" gives "$12.34" and leaves "5" as plain words. No empty runs are made: a
// text that is all money gives one run, and an empty text gives none.
TEST(SpendTexts, OnlyWholeCentAmountsAreSetApart) {
  struct Case {
    const char* text;
    Runs runs;
  };
  const std::vector<Case> cases = {
      {"Two takes, $1.20 each, plus $0.05 to store",
       {{"Two takes, ", false}, {"$1.20", true}, {" each, plus ", false}, {"$0.05", true}, {" to store", false}}},
      {"$5 flat", {{"$5 flat", false}}},
      {"$1,200.00 in all", {{"$1,200.00 in all", false}}},
      {"costs 3.50", {{"costs 3.50", false}}},
      {"$3.5 or $.50", {{"$3.5 or $.50", false}}},
      {"$0.40", {{"$0.40", true}}},
      {"ends at $9.99", {{"ends at ", false}, {"$9.99", true}}},
      {"$12.345", {{"$12.34", true}, {"5", false}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SpendTexts::moneyIn(c.text), c.runs);
  }
}

TEST(SpendTexts, TheReframeZoomAndTheSearchTile) {
  struct Case {
    const char* label;
    const char* question;
    double zoom;
  };
  // The label decides whether the row is a reframe, in upper or lower case, and the question
  // supplies the first number followed by ×. The result 1 means no zoom: it stands for a label of
  // another kind, for no number with the sign, and for a number out of range, which is not pulled
  // back to the nearest limit. So 4× gives 1.
  const std::vector<Case> cases = {
      {"Reframe the wide", "Push in 1.5× on the wide?", 1.5},
      {"REFRAME it", "2× or 3×?", 2},
      {"reframe", "Zoom 4× on her?", 1},
      {"reframe", "Zoom 1× on her?", 1},
      {"reframe", "Zoom 0.5× on her?", 1},
      {"reframe", "No number here", 1},
      {"reframe", "A plain 1.5 without the sign", 1},
      {"Make a new shot", "Push in 1.5× on the wide?", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " / " + c.question);
    EXPECT_DOUBLE_EQ(SpendTexts::reframe(c.label, c.question), c.zoom);
  }
  EXPECT_TRUE(SpendTexts::searches("Find a stock shot"));
  EXPECT_TRUE(SpendTexts::searches("SEARCH the library"));
  EXPECT_FALSE(SpendTexts::searches("Make one"));
  // The word has to stand by itself; "find" inside a longer word does not count.
  EXPECT_FALSE(SpendTexts::searches("Refind"));
}

// Each test makes its film after it has filled the store. The film is released before the base
// fixture is torn down.
class SpendCardTest : public DirectingFixture {
protected:
  std::unique_ptr<FilmModel> film;
  void TearDown() override {
    film.reset();
    DirectingFixture::TearDown();
  }
};

TEST_F(SpendCardTest, ASpendQuestionsCardCarriesItsLineAndItsRowsLooks) {
  const auto held = note("Sky").id;
  EditorQuestion spendQ;
  spendQ.id = "question-spend";
  spendQ.kind = "spend";
  spendQ.noteIDs = {held};
  // The 1.5× is what the reframe row must pick up as its zoom, since the label of that row has no
  // number.
  spendQ.text = "Reframe 1.5× or make a new sky?";
  spendQ.choices = {
      QuestionChoice("make", "Make a new sky", std::string("About $0.40 for one take"), std::nullopt, true),
      QuestionChoice("find", "Find one in the dailies", std::nullopt, std::nullopt, false),
      QuestionChoice("reframe", "Reframe the take", std::nullopt, std::string("asset-none"), false)};
  SpendAsk spend;
  spend.estimate = 0.4;
  spend.turnoverSpent = 1.7;
  spend.limit = 5;
  spend.choiceID = "make";
  spendQ.spend = spend;
  EditorQuestion plain;
  plain.id = "question-plain";
  plain.kind = "question";
  plain.noteIDs = {held};
  plain.text = "Which one?";
  plain.choices = {QuestionChoice("a", "Find the wide", std::nullopt, std::nullopt, false),
                   QuestionChoice("b", "Keep the close", std::nullopt, std::nullopt, false)};
  // The questions are stored before the film is made, and the cards are expected in the order they
  // were asked.
  store->turnovers().ask(spendQ);
  store->turnovers().ask(plain);
  film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
  film->refresh(true);
  QuestionsModel model;
  model.setFilm(film.get());
  const auto cards = model.cards();
  ASSERT_EQ(cards.size(), 2);
  const auto spendCard = cards[0].toMap();
  ASSERT_EQ(spendCard.value("text").toString(), "Reframe 1.5× or make a new sky?");
  const auto line = spendCard.value("spend").toMap();
  EXPECT_EQ(line.value("spoken").toString(), "About $0.40. This turnover would reach $2.10 of your $5.00 limit.");
  EXPECT_EQ(line.value("runs").toList().size(), 8);
  const auto rows = spendCard.value("choices").toList();
  ASSERT_EQ(rows.size(), 3);
  const auto make = rows[0].toMap(), find = rows[1].toMap(), reframe = rows[2].toMap();
  EXPECT_TRUE(make.value("recommended").toBool());
  const auto detail = make.value("detailRuns").toList();
  // "About ", "$0.40" and " for one take": a row's detail is split the same way as moneyIn()
  // splits a text.
  ASSERT_EQ(detail.size(), 3);
  EXPECT_EQ(detail[1].toMap().value("text").toString(), "$0.40");
  EXPECT_TRUE(detail[1].toMap().value("money").toBool());
  EXPECT_FALSE(make.value("searches").toBool());
  EXPECT_TRUE(find.value("searches").toBool());
  // Every row shares the question's 1.5×, but this label does not say reframe, so its zoom stays
  // 1.
  EXPECT_DOUBLE_EQ(find.value("reframe").toDouble(), 1);
  EXPECT_DOUBLE_EQ(reframe.value("reframe").toDouble(), 1.5);
  // A take filed under no scene falls back to scene 3.
  EXPECT_EQ(reframe.value("thumbScene").toInt(), 3);
  EXPECT_FALSE(reframe.value("searches").toBool());
  // An ordinary question has no spend line and its rows none of the spend looks.
  const auto plainCard = cards[1].toMap();
  EXPECT_FALSE(plainCard.value("spend").isValid());
  // The label "Find the wide" would pass as a search. The key is missing altogether because the
  // question is not about spending, so a reader must not expect it on every row.
  EXPECT_FALSE(plainCard.value("choices").toList()[0].toMap().contains("searches"));
}

// Puts one run at a time into a film whose turnover has failed, and checks when the editor's stop
// is told in place of the turnover's own error. Both conditions must hold: the run's state is
// failed, and it belongs to this very turnover. A reason is not needed, as a general sentence
// fills in for it.
TEST(EditorStoppedNotice, AFailedTurnoverShowsItsOwnFailedRunsStop) {
  auto film = NotesFixtures::cuttingError();
  const auto turnover = film->writing().notesTurnover();
  ASSERT_TRUE(turnover);
  CuttingModel model;
  model.setFilm(film.get());
  ASSERT_FALSE(model.failure().isNull());
  // With no run to blame yet, only the turnover's own failure is there to show.
  EXPECT_TRUE(model.editorStopped().isNull());

  // The job, the editor and the run id are the same for every case, so only state, turnover and
  // reason can change the outcome.
  const auto runOf = [&](EditorRunState state, std::optional<std::string> turnoverID,
                         std::optional<EditorRunReason> reason) {
    EditorRun run("run-1", EditorJob::turnover, state, "codex", "1.0", std::move(turnoverID), std::nullopt,
                  std::nullopt, 100);
    run.reason = reason;
    run.updatedAt = 200;
    return run;
  };
  struct Case {
    const char* name;
    EditorRun run;
    const char* title;  // empty: the turnover's own error card
  };
  const std::vector<Case> cases = {
      {"failed on this turnover", runOf(EditorRunState::failed, turnover->id, EditorRunReason::notSignedIn),
       "The editor stopped: Codex isn’t signed in."},
      {"failed without a reason", runOf(EditorRunState::failed, turnover->id, std::nullopt),
       "The editor stopped: The editor stopped before finishing."},
      {"failed on another turnover", runOf(EditorRunState::failed, "turnover-other", EditorRunReason::offline), ""},
      {"failed outside a turnover", runOf(EditorRunState::failed, std::nullopt, EditorRunReason::offline), ""},
      {"stopped, not failed", runOf(EditorRunState::stopped, turnover->id, EditorRunReason::stoppedByYou), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the whole list, so no run is left over from the case before. The model is not given
    // the film again: editorStopped() has to reflect the runs as they stand now.
    film->runs().setRuns({c.run});
    // When there is no stop the value is null and turns into an empty map. Its title then reads as
    // an empty string, which matches the empty title in the table.
    const auto stopped = model.editorStopped().toMap();
    EXPECT_EQ(stopped.value("title").toString().toStdString(), c.title);
    if (*c.title) {
      // The run's own explanation, with the turnover it left open.
      EXPECT_EQ(stopped.value("detail").toString().toStdString(), film->runs().stopBody(c.run, film->runsLink()));
      if (c.run.reason == EditorRunReason::notSignedIn) {
        // rfind() with position 0 can only match at the very start, so this tests a prefix. The
        // wording after "notes " is left open here; the comparison with stopBody() above covers
        // the full text.
        EXPECT_EQ(stopped.value("detail").toString().toStdString().rfind(
                      "Open a terminal, run codex login, and sign in. Then try again. Cut 4 isn’t finished; notes ", 0),
                  0u);
      }
    }
  }
}

}  // namespace
