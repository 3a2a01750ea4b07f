// The screening fixtures' model: a screening's marks, and the write-up after.

#include "app/models/NotesUI.hpp"
#include "app/rooms/cut/ScreeningFixtures.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korvessan {
namespace {

TEST(ScreeningFixtures, WatchBackEndsTheScreeningAndOpensTheFirstMark) {
  auto film = ScreeningFixtures::screening(4, 160);
  EXPECT_EQ(film->notes().size(), 4u);
  EXPECT_EQ(film->screenings().screeningMarkIDs(), (std::vector<std::string>{"note-1", "note-2", "note-3", "note-4"}));
  EXPECT_EQ(film->writing().noteTime(*film->queries().note("note-4")).value_or(0), 103.0 + 5.0 / 6.0);
  film->screenings().endScreening(true);
  EXPECT_FALSE(film->screenings().watchingCut());
  EXPECT_FALSE(film->playback().playing());
  // Opening the first mark for writing selects it, which moves the playhead there.
  EXPECT_NEAR(film->playback().position(), 18.0 + 1.0 / 6.0, 1e-6);
  EXPECT_EQ(film->writing().notesTab(), NotesTab::sheet);
  EXPECT_EQ(film->writing().notesUI().editingNoteID(), "note-1");
}

}  // namespace
}  // namespace korvessan
