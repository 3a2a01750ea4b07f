/*
 * Checks the thread's reply box: the fixed quick replies, and how the draft decides whether they
 * show and whether it can be sent. The view works on a fixture film that keeps the drafts by note
 * id, so switching notes switches the draft, number and messages.
 */
#include "app/rooms/changes/ChangesFixtures.hpp"
#include "app/rooms/changes/ThreadView.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

TEST(ThreadView, QuickRepliesAndTheDraft) {
  struct Quick {
    const char* chip;
    const char* help;
    const char* inserts;
  };
  // The first three end in a space so that typing can go on after them; the last is a whole reply.
  const std::vector<Quick> expected{
      {"Not quite", "Insert “Not quite.”", "Not quite. "},
      {"Go further", "Insert “Go further.”", "Go further. "},
      {"Too much", "Insert “Too much.”", "Too much. "},
      {"Put it back", "Insert “Put it back the way it was.”", "Put it back the way it was."},
  };
  const auto quick = ThreadView::quickReplies();
  ASSERT_EQ(quick.size(), int(expected.size()));
  for (int i = 0; i < quick.size(); ++i) {
    const auto m = quick[i].toMap();
    EXPECT_EQ(m["chip"].toString().toStdString(), expected[size_t(i)].chip);
    EXPECT_EQ(m["help"].toString().toStdString(), expected[size_t(i)].help);
    EXPECT_EQ(m["inserts"].toString().toStdString(), expected[size_t(i)].inserts);
  }

  auto film = ChangesFixtures::changesFilm();
  ThreadView view;
  view.setFilm(film.get());
  view.setNoteID("note-3");
  EXPECT_EQ(view.number(), "3");
  struct Case {
    QString draft;
    bool quickShown, canSend;
  };
  // Blank is not the same as empty: spaces hide the quick replies, yet still can't be sent.
  for (const auto& c : std::vector<Case>{{"", true, false}, {"   ", false, false}, {"Not quite.", false, true}}) {
    SCOPED_TRACE(c.draft.toStdString());
    view.setDraft(c.draft);
    EXPECT_EQ(view.draft(), c.draft);
    EXPECT_EQ(view.showsQuickReplies(), c.quickShown);
    EXPECT_EQ(view.canSend(), c.canSend);
  }
  // An emptied draft stays an entry, and drafts are per note.
  view.setDraft("");
  EXPECT_EQ(film->changes().drafts().count("note-3"), 1u);
  view.setNoteID("note-4");
  EXPECT_EQ(view.draft(), "");
  EXPECT_EQ(view.number(), "4");
  EXPECT_FALSE(view.messages().isEmpty());
  // The thread opens with the note itself, under the note's own id.
  EXPECT_EQ(view.messages()[0].toMap()["id"].toString(), "note-4");
}
