// What an answered note's row shows in each state, and keeping its rule on a
// film in a temporary folder.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/SubModels.hpp"
#include "app/rooms/cut/AnsweredRows.hpp"
#include "app/rooms/cut/SheetAnswersModel.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/styles/StyleLibrary.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

const ReviewCut rowCut2("cut-2", "Cut 2", 4, "sequence-1", 100);
const ReviewCut rowCut3("cut-3", "Cut 3", 8, "sequence-1", 200);

NoteAnswer rowAnswerIn(const std::string& cutID, const std::string& state = "unreviewed") {
  NoteAnswer a;
  a.cutID = cutID;
  a.summary = "Trimmed the first shot";
  a.delta = "\u22121.5 s";
  a.state = state;
  return a;
}

ReviewComment rowNoteWith(std::vector<NoteAnswer> answers, NoteState state = NoteState::answered) {
  ReviewComment n;
  n.id = "note-4";
  n.number = 4;
  n.text = "Tighten the opening";
  n.noteState = state;
  n.status = "answered";
  n.answers = std::move(answers);
  return n;
}

AnsweredRowFacts factsOf(const ReviewComment& note, const std::function<void(FilmModel&)>& more = {}) {
  FilmModel film;
  film.state().setCuts({rowCut2, rowCut3});
  film.state().setNotes({note});
  if (more) more(film);
  return answeredRowFacts(film, *film.queries().note(note.id));
}

}  // namespace

TEST(AnsweredRow, TheStateTable) {
  // Still to look at: full words, the sentence over four lines, the actions.
  auto facts = factsOf(rowNoteWith({rowAnswerIn("cut-3")}));
  EXPECT_EQ(facts.status, AnswerStatus::toLook);
  EXPECT_EQ(facts.sentenceLines, 4);
  EXPECT_EQ(facts.replyOpacity, 1);
  EXPECT_TRUE(facts.showsActions);
  EXPECT_TRUE(facts.accept);
  EXPECT_FALSE(facts.compare);
  EXPECT_FALSE(facts.replyNormal);
  EXPECT_EQ(facts.acceptSpoken, "Accept note 4");
  EXPECT_EQ(facts.summaryRun, "Trimmed the first shot");
  EXPECT_EQ(facts.deltaRun, "\u22121.5 s");
  EXPECT_EQ(facts.spoken, "Note 4, Tighten the opening, Trimmed the first shot, minus 1.5 seconds");

  // Partly, in any mix of cases: no accept, the reply a normal button.
  for (const char* partly : {"partly", "Partly", "PARTLY"}) {
    auto a = rowAnswerIn("cut-3");
    a.delta = partly;
    facts = factsOf(rowNoteWith({a}));
    EXPECT_TRUE(facts.partly) << partly;
    EXPECT_FALSE(facts.accept) << partly;
    EXPECT_TRUE(facts.replyNormal) << partly;
  }

  // Two options and no pick: "Pick A or B"; once picked, accept returns.
  auto options = rowAnswerIn("cut-3");
  options.options = std::vector<NoteOption>(2);
  options.options->at(0).label = "A";
  options.options->at(1).label = "B";
  facts = factsOf(rowNoteWith({options}));
  EXPECT_TRUE(facts.compare);
  EXPECT_FALSE(facts.accept);
  options.pick = "B";
  facts = factsOf(rowNoteWith({options}));
  EXPECT_FALSE(facts.compare);
  EXPECT_TRUE(facts.accept);

  // Picture locked, or an older cut watched: no actions, the "Replying" chip still.
  facts = factsOf(rowNoteWith({rowAnswerIn("cut-3")}), [](FilmModel& f) {
    DirectingState locked = f.directing();
    locked.pictureLocked = true;
    f.state().setDirecting(locked);
    f.changes().setReplyingNoteID(std::string("note-4"));
  });
  EXPECT_FALSE(facts.showsActions);
  EXPECT_TRUE(facts.replying);
  facts = factsOf(rowNoteWith({rowAnswerIn("cut-2"), rowAnswerIn("cut-3")}),
                  [](FilmModel& f) { f.playback().setWatchedCutID(std::string("cut-2")); });
  EXPECT_FALSE(facts.showsActions);

  // Accepted: tertiary words, two lines, the done label; the keep button
  // only with a rule not yet kept and not while looking back.
  auto accepted = rowAnswerIn("cut-3", "accepted");
  accepted.rule = RuleSuggestion{"Hold wides longer.", std::nullopt, std::nullopt, std::nullopt};
  facts = factsOf(rowNoteWith({accepted}, NoteState::accepted));
  EXPECT_EQ(facts.status, AnswerStatus::accepted);
  EXPECT_EQ(facts.sentenceLines, 2);
  EXPECT_EQ(facts.replyOpacity, 0.7);
  EXPECT_FALSE(facts.showsThumb);
  EXPECT_FALSE(facts.showsActions);
  EXPECT_TRUE(facts.mayKeepRule);
  EXPECT_EQ(facts.ruleText, "Hold wides longer.");
  EXPECT_EQ(facts.doneLabel, "Accepted");
  EXPECT_EQ(facts.spoken, "Note 4, Tighten the opening, Trimmed the first shot, minus 1.5 seconds, Accepted");
  accepted.keptRule = KeptRule{"rule-1", "house", "House style"};
  facts = factsOf(rowNoteWith({accepted}, NoteState::accepted));
  EXPECT_FALSE(facts.mayKeepRule);
  EXPECT_EQ(facts.keptRuleStyle, "House style");

  // Reopened by a revert request: "Reverting", "Put back" unless turned over.
  auto reverted = rowNoteWith({rowAnswerIn("cut-3", "reopened")}, NoteState::reopened);
  reverted.replies = {FeedbackReply("reply-1", "Director", "Put this back the way it was in Cut 2.", 8, 300)};
  facts = factsOf(reverted);
  EXPECT_EQ(facts.reopenedChip, "Reverting");
  EXPECT_TRUE(facts.mayPutBack);
  EXPECT_EQ(facts.spoken, "Note 4, Tighten the opening, Trimmed the first shot, minus 1.5 seconds, Reopened");
  reverted.noteState = NoteState::turnedOver;
  facts = factsOf(reverted);
  EXPECT_FALSE(facts.mayPutBack);
  // Seen in an older cut whose answer is not the latest: "Reopened", never "Put back".
  auto older = rowNoteWith({rowAnswerIn("cut-2", "reopened"), rowAnswerIn("cut-3")}, NoteState::reopened);
  older.replies = reverted.replies;
  facts = factsOf(older, [](FilmModel& f) { f.playback().setWatchedCutID(std::string("cut-2")); });
  EXPECT_EQ(facts.reopenedChip, "Reopened");
  EXPECT_FALSE(facts.mayPutBack);

  // Unasked: "Unasked" in place of the words, which are not spoken.
  auto unasked = rowNoteWith({rowAnswerIn("cut-3")});
  unasked.authorRole = "editor";
  unasked.number.reset();
  facts = factsOf(unasked);
  EXPECT_TRUE(facts.unasked);
  EXPECT_EQ(facts.words, "Unasked");
  EXPECT_EQ(facts.acceptSpoken, "Accept note ");
  EXPECT_EQ(facts.spoken, "Unasked, Trimmed the first shot, minus 1.5 seconds");

  // No answer in the watched cut: the note's own words make the sentence, without a delta.
  facts = factsOf(rowNoteWith({rowAnswerIn("cut-2")}));
  EXPECT_EQ(facts.summaryRun, "Tighten the opening");
  EXPECT_EQ(facts.deltaRun, "");
  auto a = rowAnswerIn("cut-3");
  a.delta = "+2.0 s";
  facts = factsOf(rowNoteWith({a}));
  EXPECT_EQ(facts.spoken, "Note 4, Tighten the opening, Trimmed the first shot, +2.0 seconds");
}

namespace {

class KeepRuleTest : public DirectingFixture {
protected:
  std::unique_ptr<FilmModel> film;
  SheetAnswersModel answers;

  void SetUp() override {
    DirectingFixture::SetUp();
    std::filesystem::create_directories(LibraryFolders::stylesFolder());
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    answers.setFilm(film.get());
  }
  void TearDown() override {
    answers.setFilm(nullptr);
    film.reset();
    std::filesystem::remove_all(LibraryFolders::stylesFolder());
    DirectingFixture::TearDown();
  }
};

}  // namespace

TEST_F(KeepRuleTest, WithoutAFilmStyleTheRuleGoesIntoTheHouseStyle) {
  const std::string id = note("Tighten the opening").id;
  const ReviewCut watched = store->cuts().createCut("Cut 3", std::nullopt, std::nullopt);
  rewriteNote(id, [&](ReviewComment& n) {
    NoteAnswer a;
    a.cutID = watched.id;
    a.summary = "Trimmed";
    a.state = "accepted";
    a.rule = RuleSuggestion{"Hold wides longer.", std::string("pace"), std::string("house"), std::nullopt};
    n.answers = std::vector{a};
  });
  film->refresh(true);
  answers.beginKeeping(QString::fromStdString(id));
  const QVariantMap form = answers.keepForm(QString::fromStdString(id));
  EXPECT_EQ(form.value("text").toString(), "Hold wides longer.");
  EXPECT_FALSE(form.value("hasFilmStyle").toBool()) << "no \"For\" row";
  EXPECT_FALSE(form.value("inStyle").toBool());
  EXPECT_EQ(form.value("houseExplanation").toString(),
            "It goes into your house style. Every film follows it, unless its style says otherwise.");
  EXPECT_TRUE(form.value("replaced").toList().isEmpty());

  // Asked for the film's style, which it hasn't: the house style it is.
  const int64_t since = lastEvent();
  answers.keep(QString::fromStdString(id), " Hold wides a beat longer. ", true);
  EXPECT_NE(eventsSince(since).find("Kept a rule"), std::string::npos);
  EXPECT_TRUE(answers.keepingNoteID().isEmpty());
  ASSERT_TRUE(film->layers().toast());
  EXPECT_EQ(film->layers().toast()->title, "Kept as a rule");
  EXPECT_EQ(film->layers().toast()->detail, "Every film follows it from its next turnover.");
  EXPECT_FALSE(film->layers().toast()->editor);
  const Style house = StyleLibrary::house(LibraryFolders::stylesFolder());
  ASSERT_FALSE(house.rules().empty());
  EXPECT_EQ(house.rules().back().text, "Hold wides a beat longer.");
  EXPECT_EQ(house.rules().back().area, "pace");
  const auto stored = store->notes().comment(id);
  ASSERT_TRUE(stored.answers->back().keptRule);
  EXPECT_EQ(stored.answers->back().keptRule->styleID, "house");
}
