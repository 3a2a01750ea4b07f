/*
 * Checks what a notes sheet row shows and how the sheet's list follows the film. The first test
 * passes a table of note specs through noteRowFacts and compares the help texts, words, labels and
 * flags that come back. The fixture then keeps a NotesSheetModel on a FilmModel, writes notes
 * straight into the store, and lets poll() refresh the film while it counts the list's signals.
 * The film learns of those writes through the refresh, so a test writes first, polls next and
 * reads the rows last.
 */
#include "app/AppTestSupport.hpp"
#include "app/fixtures/SampleFilm.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/notes/NotesSheetModel.hpp"
#include "core/store/DirectingFixture.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace korvessan;

namespace {

// Sets no anchor, so a spec used as it stands reads "Whole cut". Drafts get the text and kind too,
// yet their rows are expected to show the placeholder words and an empty kind.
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
  // Takes the spec by value, so a case changes its own copy, and takes the change as auto so that
  // any lambda fits.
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
              // Sets all three anchors at once: the region must win over the range and the time,
              // giving "Box" and not "Stretch" or "Mark".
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
  // Remove help names the anchor only for drafts; any other state says "note". Turned over and
  // dropped notes are not removable but keep their remove texts.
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
  // Without a number nothing fills its place, so the spaces around it stay: two in a row in "Note
  // actions" and one at the end of "Remove note ".
  auto unnumbered = spec(NoteState::written);
  unnumbered.number.reset();
  const auto row = noteRowFacts(*film, SampleFilm::note(unnumbered));
  EXPECT_EQ(row.moreLabel, "Note  actions");
  EXPECT_EQ(row.removeLabel, "Remove note ");
}

// The notes sheet's rows while other processes write notes into the film:
// a poll that brings notes tells the list only the rows that came, went or
// changed, never a reset, and the rows are what a fresh sheet would show.
namespace {

// What one poll told the sheet's list.
struct SheetRowsTold {
  // Inserted and removed count rows, while moved and resets count signals.
  int inserted = 0, removed = 0, moved = 0, resets = 0;
  // A row told twice is listed twice, so a size of 1 means one row told once.
  std::vector<int> changedRows;
};

class NotesSheetRowsTest : public korvessan::testing::DirectingFixture {
protected:
  korvessan::testing::AppPlaces places;
  std::unique_ptr<FilmModel> film;
  // Declared after film so that it is destroyed first; it was handed the film as a raw pointer.
  std::unique_ptr<NotesSheetModel> sheet;
  // Ids in the order written. The tests rely on an index here matching the note's row, as with
  // written[17] at row 17.
  std::vector<std::string> written;

  // The base SetUp comes first because store is used right after it. The 200 notes are written
  // before the film is opened, so they are the starting rows and not insertions for a poll to
  // tell.
  void SetUp() override {
    DirectingFixture::SetUp();
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    for (int i = 0; i < 200; ++i) written.push_back(agentNote("Before " + std::to_string(i)));
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    sheet = std::make_unique<NotesSheetModel>();
    sheet->setFilm(film.get());
  }

  // A note as another process's tool server writes it.
  std::string agentNote(const std::string& text) {
    return store->notes()
        .addComment(text, "Claude", std::nullopt, store->revision(), std::nullopt, std::nullopt,
                    MediaTime::fromSeconds(3), std::nullopt)
        .id;
  }

  // Polls the film as the application's timer does and lets the sheet
  // follow, counting what its list told.
  SheetRowsTold poll() {
    KeyedRows& rows = *sheet->rowModel();
    SheetRowsTold told;
    std::vector<QMetaObject::Connection> links;
    // First and last are both included: 30 rows arriving as 200 to 229 count as 229 - 200 + 1 =
    // 30.
    links.push_back(
        QObject::connect(&rows, &QAbstractItemModel::rowsInserted,
                         [&](const QModelIndex&, int first, int last) { told.inserted += last - first + 1; }));
    links.push_back(
        QObject::connect(&rows, &QAbstractItemModel::rowsRemoved,
                         [&](const QModelIndex&, int first, int last) { told.removed += last - first + 1; }));
    links.push_back(QObject::connect(&rows, &QAbstractItemModel::rowsMoved, [&] { ++told.moved; }));
    links.push_back(QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { ++told.resets; }));
    // A layout change counts as a reset, since it too tells a view to look at everything again
    // instead of naming rows.
    links.push_back(QObject::connect(&rows, &QAbstractItemModel::layoutChanged, [&] { ++told.resets; }));
    links.push_back(
        QObject::connect(&rows, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
          for (int r = from.row(); r <= to.row(); ++r) told.changedRows.push_back(r);
        }));
    // Runs after the connections are made; a signal sent earlier would go uncounted.
    film->refresh(false);
    // The second round lets work that was queued during the first one run before the counts are
    // returned.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The lambdas hold a reference to the local told, so they must be cut off before it goes out
    // of scope, or the next poll would write through a dead reference.
    for (auto& link : links) QObject::disconnect(link);
    return told;
  }

  // The rows a sheet opened on the film now shows.
  QVariantList freshRows() {
    // A second model on the same folder owes nothing to the polled one, so its rows show what the
    // store itself holds.
    FilmModel fresh{std::filesystem::path(folder())};
    NotesSheetModel freshSheet;
    freshSheet.setFilm(&fresh);
    return freshSheet.rows();
  }
};

}  // namespace

TEST_F(NotesSheetRowsTest, APollOfNotesTellsOnlyTheRowsThatChanged) {
  ASSERT_EQ(sheet->rowModel()->count(), 200);
  struct Case {
    const char* name;
    std::function<void()> write;
    int inserted, removed;
    size_t changed;
  };
  // The cases build on one another because the sheet lives through all of them: 200 rows become
  // 230, stay 230 after the rewording, and end at 234.
  const Case cases[] = {
      {"thirty new notes",
       [&] {
         for (int i = 0; i < 30; ++i) written.push_back(agentNote("Flood " + std::to_string(i)));
       },
       30, 0, 0},
      {"one note's words changed",
       [&] {
         store->notes().modifyNote(written[17], "feedback.updated", "Reworded",
                                   [](ReviewComment& n, Database&) { n.text = "Reworded"; });
       },
       0, 0, 1},
      {"one note dropped, five more",
       [&] {
         // Dropping takes the note's row out of the sheet, so it is expected as a removal. The
         // rows that move up behind it must not be told as changed.
         store->notes().modifyNote(written[40], "feedback.updated", "Dropped",
                                   [](ReviewComment& n, Database&) { n.noteState = NoteState::dropped; });
         for (int i = 0; i < 5; ++i) written.push_back(agentNote("More " + std::to_string(i)));
       },
       5, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.write();
    const SheetRowsTold told = poll();
    EXPECT_EQ(told.resets, 0);
    EXPECT_EQ(told.moved, 0);
    EXPECT_EQ(told.inserted, c.inserted);
    EXPECT_EQ(told.removed, c.removed);
    EXPECT_EQ(told.changedRows.size(), c.changed);
    EXPECT_EQ(sheet->rows(), freshRows());
  }
  // The reworded note's own row was the one told.
  EXPECT_EQ(sheet->rowOf(QString::fromStdString(written[17])), 17);
}

TEST_F(NotesSheetRowsTest, WhatRowsShowBesideTheirNotesStillFollowsTheFilm) {
  // Another cut kept, then the first watched again: the sheet looks back,
  // and every row's remove button goes, in place.
  store->cuts().createCut("Cut 2", std::nullopt, std::nullopt);
  (void)poll();
  // The poll above must come first: it brings in the second cut, which makes the front one an
  // older cut.
  film->playback().setWatchedCutID(film->cuts().front().id);
  QCoreApplication::processEvents();
  // Stops here if the film is not looking back, since the missing remove buttons below would then
  // prove nothing.
  ASSERT_TRUE(film->queries().looksBack());
  const QVariantList rows = sheet->rows();
  // An empty list would let the loop below pass without checking a row.
  ASSERT_EQ(rows.size(), 200);
  for (const auto& row : rows) EXPECT_FALSE(row.toMap().value("removable").toBool());
  EXPECT_EQ(sheet->rowOf(QString::fromStdString(written[0])), 0);
}
