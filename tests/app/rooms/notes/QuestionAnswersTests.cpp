// Answering the editor's questions on a real film folder: what the store
// keeps, the replies left on the held notes, refusals that keep the pending
// answer, and the unlock that must hold before "Unlock" is the answer.
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/pieces/QuestionAnswers.hpp"
#include "app/rooms/cut/CutKeys.hpp"
#include "app/rooms/notes/QuestionsModel.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/TurnoverStore.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Works on one film folder from two sides: the store writes to it directly, and a film model
// opened on the same folder runs the app's own functions, whose results are then checked with SQL.
// The three held notes are made before each test, the model only at the first ask.
class QuestionAnswersTest : public DirectingFixture {
protected:
  std::unique_ptr<FilmModel> film;
  std::vector<std::string> held;
  void SetUp() override {
    DirectingFixture::SetUp();
    held = {note("First").id, note("Second").id, note("Third").id};
  }
  void TearDown() override {
    film.reset();
    DirectingFixture::TearDown();
  }
  // Asks through the store and then refreshes the model so that it sees the question. What the
  // store gave back is returned, not the local q, because picks and typed words are keyed by the
  // stored question's id.
  EditorQuestion ask(std::vector<QuestionChoice> choices, std::vector<std::string> notes,
                     std::string kind = "question") {
    EditorQuestion q;
    q.kind = std::move(kind);
    q.noteIDs = std::move(notes);
    q.text = "Which one?";
    q.choices = std::move(choices);
    q.allowsText = true;
    const auto made = store->turnovers().ask(q);
    // Made once and then kept, so a test that wants a fresh model must reset film before it asks
    // again.
    if (!film) film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->refresh(true);
    return made;
  }
  NotesUI& ui() { return film->writing().notesUI(); }
};

TEST_F(QuestionAnswersTest, TypedWordsAreTrimmedAndEveryHeldNoteGetsOneReplyInOrder) {
  // The notes are held in the order third, first, second, unlike the order they were made in, so
  // the checks below can tell which of the two the replies follow.
  const auto q = ask({QuestionChoice("a", "Use the close one", std::nullopt, std::nullopt, false),
                      QuestionChoice("b", "Use the far one", std::nullopt, std::nullopt, false)},
                     {held[2], held[0], held[1]});
  ui().setAnswerText({{q.id, "  Use the wide one \n"}});
  film->writing().setNotesTab(NotesTab::questions);
  const auto since = lastEvent();
  EXPECT_TRUE(answerQuestion(*film, q));
  // Typed words are stored without a choice: the spaces before them and the space and newline
  // after them are gone, and choiceID is NULL, which prints as 1.
  EXPECT_EQ(cli("SELECT json_extract(payload, '$.answer.text'), json_extract(payload, '$.answer.choiceID') IS NULL "
                "FROM questions;"),
            "Use the wide one|1\n");
  // One reply per held note, written in the question's order.
  EXPECT_EQ(cli("SELECT kind FROM events WHERE id > " + std::to_string(since) + " ORDER BY id;"),
            "question.answered\nfeedback.updated\nfeedback.updated\nfeedback.updated\n");
  // Writing a reply moves the note's cursor on, so sorting by cursor gives the order in which the
  // notes were last written.
  EXPECT_EQ(cli("SELECT id FROM comments ORDER BY cursor;"), held[2] + "\n" + held[0] + "\n" + held[1] + "\n");
  for (const auto& id : held)
    EXPECT_EQ(cli("SELECT json_extract(payload, '$.replies[0].text') FROM comments WHERE id = " + quotedSQL(id) + ";"),
              "Answered the editor: Use the wide one\n");
  EXPECT_TRUE(ui().answerText().empty());
  EXPECT_EQ(film->writing().notesTab(), NotesTab::sheet);
  film->refresh(true);
  EXPECT_EQ(answerSummary(film->questions().front()), "You said: “Use the wide one”");
}

TEST_F(QuestionAnswersTest, ARefusedAnswerWritesNoReplyAndKeepsThePickAndTheWords) {
  const auto q = ask({QuestionChoice("a", "Use T2", std::nullopt, std::nullopt, false),
                      QuestionChoice("b", "Use T5", std::nullopt, std::nullopt, false)},
                     {held[0]});
  struct Case {
    const char* name;
    std::string questionID;
    std::string pick;
    std::string error;
  };
  // Each case breaks one thing: the first has a real question and an unknown choice, the second a
  // known choice and an unknown question.
  for (const Case& c :
       std::vector<Case>{{"a pick that is not a choice", q.id, "zzz", "Pick one of the editor's choices."},
                         {"a question that is gone", "question-gone", "a", "Question not found."}}) {
    SCOPED_TRACE(c.name);
    EditorQuestion asked = q;
    asked.id = c.questionID;
    ui().setChoices({{asked.id, c.pick}});
    ui().setAnswerText({{asked.id, "typed"}});
    const std::string before = everything();
    EXPECT_FALSE(answerQuestion(*film, asked));
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(film->error(), c.error);
    EXPECT_EQ(ui().choices().at(asked.id), c.pick);
    EXPECT_EQ(ui().answerText().at(asked.id), "typed");
  }
  // Nothing picked and only white space: nothing at all happens.
  ui().setChoices({});
  // Trimming leaves an empty string, which counts as no answer, so with no pick there is nothing
  // to send.
  ui().setAnswerText({{q.id, " \n\t"}});
  const std::string before = everything();
  EXPECT_FALSE(answerQuestion(*film, q));
  EXPECT_EQ(everything(), before);
}

// An unlock takes two calls. With the unlocking choice picked, answerOrConfirm only opens the
// confirmation and stores no answer; confirmUnlock then unlocks the scene and answers, in that
// order.
TEST_F(QuestionAnswersTest, UnlockAnswersOnlyAfterTheSceneIsUnlocked) {
  const auto harbour = store->dailies().addScene("Harbour");
  store->directing().lockScene(harbour.id, true);
  // The label has harbour in lower case while the title is Harbour; the match must ignore case for
  // the confirmation to open.
  const auto q = ask({QuestionChoice("unlock", "Unlock harbour and use 4A", std::nullopt, std::nullopt, false),
                      QuestionChoice("skip", "Skip it", std::nullopt, std::nullopt, false)},
                     {held[0]}, "cant");
  // Nothing picked: a can't-do notice waits for a choice.
  answerOrConfirm(*film, q);
  EXPECT_FALSE(ui().confirmingUnlock());
  ui().setChoices({{q.id, "unlock"}});
  answerOrConfirm(*film, q);
  EXPECT_EQ(ui().confirmingUnlock(), q.id);
  EXPECT_EQ(cli("SELECT json_extract(payload, '$.answer') IS NULL FROM questions;"), "1\n");
  QuestionsModel model;
  model.setFilm(film.get());
  EXPECT_EQ(model.confirming().toMap().value("message").toString().toStdString(),
            "The editor may change it for note 1 only.");
  const auto since = lastEvent();
  confirmUnlock(*film, q);
  // The reply on the held note adds an event too; the filter leaves it out, so that just the order
  // of the two steps is compared: the lock first, the answer after it.
  EXPECT_EQ(cli("SELECT kind || ':' || summary FROM events WHERE id > " + std::to_string(since) +
                " AND kind IN ('lock.updated', 'question.answered') ORDER BY id;"),
            "lock.updated:Unlocked a scene\nquestion.answered:You answered the editor\n");
  EXPECT_FALSE(ui().confirmingUnlock());
  EXPECT_FALSE(film->queries().scene(harbour.id)->locked);
}

TEST_F(QuestionAnswersTest, AnUnlockThatFailsLeavesTheQuestionOpenWithItsPick) {
  const auto q = ask({QuestionChoice("unlock", "Unlock Pier", std::nullopt, std::nullopt, false)}, {held[0]}, "cant");
  // The window still shows a locked scene the store no longer has.
  Dailies shown = film->dailies();
  DailiesScene pier;
  pier.id = "scene-pier";
  pier.number = 9;
  pier.title = "Pier";
  pier.locked = true;
  shown.scenes.push_back(pier);
  // Only the model's state takes the extra scene. The label therefore matches a locked scene and
  // the confirmation opens, but the store knows no such id and refuses the unlock, which must stop
  // the answer as well.
  film->state().setDailies(shown);
  ui().setChoices({{q.id, "unlock"}});
  answerOrConfirm(*film, q);
  ASSERT_EQ(ui().confirmingUnlock(), q.id);
  const std::string before = cli("SELECT hex(payload) FROM questions;");
  confirmUnlock(*film, q);
  EXPECT_EQ(film->error(), "Scene not found.");
  EXPECT_EQ(cli("SELECT hex(payload) FROM questions;"), before);
  EXPECT_EQ(ui().choices().at(q.id), "unlock");
  EXPECT_FALSE(ui().confirmingUnlock());
}

// A choice's take shows its own thumbnail file when it has one, filed under
// its scene's art; a take without one, and a choice without a take, have none.
TEST_F(QuestionAnswersTest, AChoicesTakeCarriesItsThumbnailAndItsScene) {
  const auto hall = store->dailies().addScene("Hall");
  store->dailies().setTakeScene("asset-1", hall.id);
  store->update(store->revision(), "thumb", "r", "Thumbnail",
                [](Project& p) { p.assets[0].thumbnailPath = "/films/thumbs/asset-1.jpg"; });
  for (const char* kind : {"question", "cant"}) {
    SCOPED_TRACE(kind);
    // Without the reset, ask would go on using the model from the round before.
    film.reset();
    ask({QuestionChoice("a", "Use T2", std::nullopt, std::string("asset-1"), false),
         QuestionChoice("b", "Skip it", std::nullopt, std::nullopt, false)},
        {held[0]}, kind);
    QuestionsModel model;
    model.setFilm(film.get());
    ASSERT_FALSE(model.cards().isEmpty());
    const QVariantList choices = model.cards().back().toMap().value("choices").toList();
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(choices[0].toMap().value("thumbnail").toString().toStdString(), "/films/thumbs/asset-1.jpg");
    EXPECT_EQ(choices[0].toMap().value("scene").toInt(), hall.number);
    EXPECT_TRUE(choices[1].toMap().value("thumbnail").toString().isEmpty());
    // Answers this round's question so that it is not still open when the next kind is asked;
    // which choice is taken does not matter.
    store->turnovers().answerQuestion(model.cards().back().toMap().value("id").toString().toStdString(), "b",
                                      std::nullopt);
  }
}

TEST_F(QuestionAnswersTest, TheCutRoomsArrowsPickAndReturnAnswersTheWaitingQuestion) {
  const auto q = ask({QuestionChoice("a", "Use T2", std::nullopt, std::nullopt, false),
                      QuestionChoice("b", "Use T5", std::nullopt, std::nullopt, false)},
                     {held[1]});
  film->state().setRoom(Room::cut);
  // A film without a brief opens on it; the room's keys wait under a sheet.
  film->state().setSheet(std::nullopt);
  film->writing().setNotesTab(NotesTab::questions);
  const auto press = [&](int key) {
    return CutKeys::press(*film, CutKeys::Press{key, QString(), Qt::NoModifier, false}, false).action;
  };
  // With nothing picked yet, Up starts from the end of the list, so of a and b it picks b.
  EXPECT_EQ(press(Qt::Key_Up), CutKeys::Action::moveChoice);
  EXPECT_EQ(ui().choices().at(q.id), "b");
  EXPECT_EQ(press(Qt::Key_Return), CutKeys::Action::answerQuestion);
  EXPECT_EQ(cli("SELECT json_extract(payload, '$.answer.choiceID') FROM questions;"), "b\n");
  // The reply quotes the picked choice by its label, Use T5, and not by its id, b.
  EXPECT_EQ(
      cli("SELECT json_extract(payload, '$.replies[0].text') FROM comments WHERE id = " + quotedSQL(held[1]) + ";"),
      "Answered the editor: Use T5\n");
  EXPECT_FALSE(film->error());
}

TEST(QuestionRules, MovingThePickSummariesAndUnlockScenes) {
  FilmModel film;
  EditorQuestion q;
  q.id = "q";
  q.choices = {QuestionChoice("a", "Use the wide take", std::nullopt, std::nullopt, false),
               QuestionChoice("b", "Trim the end", std::nullopt, std::nullopt, false),
               QuestionChoice("c", "Unlock scene 4", std::nullopt, std::nullopt, false)};
  NotesUI& ui = film.writing().notesUI();
  struct Move {
    std::optional<std::string> from;
    int offset;
    std::string to;
  };
  // With no pick, a step forward lands on the first choice and a step back on the last. With a
  // pick, the step stops at the ends: from c, +1 stays on c, and from a, -1 stays on a. A pick
  // that is no longer among the choices counts as none, and with an offset of 0 that gives the
  // last one, c.
  for (const Move& m : std::vector<Move>{{std::nullopt, 1, "a"},
                                         {std::nullopt, -1, "c"},
                                         {std::string("c"), 1, "c"},
                                         {std::string("a"), -1, "a"},
                                         {std::string("a"), 1, "b"},
                                         {std::string("gone"), 0, "c"}}) {
    SCOPED_TRACE(m.to + std::to_string(m.offset));
    ui.setChoices(m.from ? std::map<std::string, std::string>{{"q", *m.from}} : std::map<std::string, std::string>{});
    ui.setAnswerText({{"q", "typed"}});
    moveChoice(film, q, m.offset);
    EXPECT_EQ(ui.choices().at("q"), m.to);
    EXPECT_TRUE(ui.answerText().empty());
  }
  // A label that begins with Use is worked into the sentence without that word, so Use the wide
  // take becomes "the wide take". Trim the end does not begin so and is quoted whole.
  q.answer = QuestionAnswer{std::string("a"), std::nullopt, 0};
  EXPECT_EQ(answerSummary(q), "You chose the wide take.");
  q.answer->choiceID = "b";
  EXPECT_EQ(answerSummary(q), "You chose “Trim the end”.");
  q.answer = QuestionAnswer{std::string("gone"), std::nullopt, 0};
  EXPECT_EQ(answerSummary(q), "");
  q.answer.reset();
  EXPECT_EQ(answerSummary(q), "");

  Dailies dailies;
  DailiesScene harbour;
  harbour.id = "s4";
  harbour.number = 4;
  harbour.title = "Harbour";
  harbour.locked = true;
  DailiesScene open = harbour;
  open.id = "s5";
  open.title = "Harbour Road";
  open.locked = false;
  DailiesScene untitled = harbour;
  untitled.id = "s6";
  // This scene is still locked, being a copy of harbour. An empty title is contained in every
  // string, so untitled scenes must be passed over or this one would match each unlock label.
  untitled.title = "";
  dailies.scenes = {open, harbour, untitled};
  TakeInfo take;
  take.setupCode = "12";
  take.code = "3";
  dailies.takes["asset-a"] = take;
  TakeInfo bare;
  bare.code = "T2";
  dailies.takes["asset-b"] = bare;
  dailies.takes["asset-c"] = TakeInfo{};
  film.state().setDailies(dailies);
  const auto names = [&](const std::string& label) {
    std::vector<std::string> ids;
    for (const auto& s : unlockScenes(film, QuestionChoice("x", label, std::nullopt, std::nullopt, false)))
      ids.push_back(s.id);
    return ids;
  };
  // Scenes are matched by title and not by number, so this finds none although all three scenes
  // have number 4.
  EXPECT_TRUE(names("Unlock scene 4").empty());
  // With case ignored, both Harbour and Harbour Road occur in this label, but Harbour Road is not
  // locked, so s4 alone comes back.
  EXPECT_EQ(names("UNLOCK harbour road"), (std::vector<std::string>{"s4"}));
  // Naming a locked scene is not enough; the label must also speak of unlocking.
  EXPECT_TRUE(names("Use Harbour").empty());
  // Setup and take code are joined by a space, 12 and 3 giving "12 3". Without a setup the code
  // stands alone, and with neither there is no code at all.
  EXPECT_EQ(takeCode(film, std::string("asset-a")), "12 3");
  EXPECT_EQ(takeCode(film, std::string("asset-b")), "T2");
  EXPECT_FALSE(takeCode(film, std::string("asset-c")));
  EXPECT_FALSE(takeCode(film, std::nullopt));
}

}  // namespace
