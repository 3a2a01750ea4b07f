#include "app/models/FilmModel.hpp"
#include "app/rooms/notes/NotesSheetModel.hpp"
#include "app/fixtures/SampleFilm.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

SampleFilm::NoteSpec spec(NoteState state) {
  SampleFilm::NoteSpec s;
  s.number = 9;
  s.text = "Hold on her.";
  s.kind = NoteKind::feeling;
  s.state = state;
  return s;
}

}  // namespace

TEST(NoteRowFacts, AnchorHelpRemoveWordsAndChipsFollowTheNote) {
  auto film = SampleFilm::make(Room::cut);
  struct Case {
    const char* name;
    SampleFilm::NoteSpec note;
    std::string anchorHelp, removeHelp, words, kind;
    bool removable, turnedOver;
  };
  auto with = [](SampleFilm::NoteSpec s, auto change) {
    change(s);
    return s;
  };
  const FrameRegion box{0.1, 0.1, 0.4, 0.25};
  const std::vector<Case> cases = {
      {"a draft mark", with(spec(NoteState::draft), [](auto& s) { s.time = 12; }), "Mark", "Remove this mark (⌫)",
       "Click to write this note.", "", true, false},
      {"a written mark names a note", with(spec(NoteState::written), [](auto& s) { s.time = 12; }), "Mark",
       "Remove this note (⌫)", "Hold on her.", "Feeling", true, false},
      {"a box wins over its moment and stretch",
       with(spec(NoteState::draft),
            [&](auto& s) {
              s.time = 12;
              s.range = std::pair{10.0, 14.0};
              s.region = box;
            }),
       "Box", "Remove this box (⌫)", "Click to write this note.", "", true, false},
      {"a draft stretch",
       with(spec(NoteState::draft),
            [](auto& s) {
              s.range = std::pair{10.0, 14.0};
            }),
       "Stretch", "Remove this stretch (⌫)", "Click to write this note.", "", true, false},
      {"a scene note", with(spec(NoteState::written), [](auto& s) { s.scene = "scene-gone"; }), "Scene",
       "Remove this note (⌫)", "Hold on her.", "Feeling", true, false},
      {"the whole cut, turned over", spec(NoteState::turnedOver), "Whole cut", "Remove this note (⌫)", "Hold on her.",
       "Feeling", false, true},
      {"dropped keeps its words and kind", spec(NoteState::dropped), "Whole cut", "Remove this note (⌫)",
       "Hold on her.", "Feeling", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto row = noteRowFacts(*film, SampleFilm::note(c.note));
    EXPECT_EQ(row.anchorHelp, c.anchorHelp);
    EXPECT_EQ(row.removeHelp, c.removeHelp);
    EXPECT_EQ(row.words, c.words);
    EXPECT_EQ(row.kindLabel, c.kind);
    EXPECT_EQ(row.removable, c.removable);
    EXPECT_EQ(row.turnedOver, c.turnedOver);
    EXPECT_EQ(row.moreLabel, "Note 9 actions");
    EXPECT_EQ(row.removeLabel, "Remove note 9");
  }
  auto unnumbered = spec(NoteState::written);
  unnumbered.number.reset();
  const auto row = noteRowFacts(*film, SampleFilm::note(unnumbered));
  EXPECT_EQ(row.moreLabel, "Note  actions");
  EXPECT_EQ(row.removeLabel, "Remove note ");
}
