// The script room's view on a real film: the page's state across reloads,
// find and its steps, the keys, and what the cells and the row menu store.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/script/ScriptCellText.hpp"
#include "app/rooms/script/ScriptRoomView.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreTestSupport.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// The header gives no row, so this makes four. The word door is in the picture of the first and
// the fourth and in the sound of the third: three hits. The third is the only one without a
// picture.
const char* table =
    "| Picture | Sound |\n|---|---|\n"
    "| A door opens. | HOST: Come in. |\n"
    "| The lake at dawn. | Birds. |\n"
    "| | VO: The door was always open. |\n"
    "| Close on the door. | HOST: Again. |\n";

class ScriptRoomTest : public FilmFixture {
protected:
  AppPlaces places;
  std::unique_ptr<FilmModel> film;
  // Declared after the film, so it is destroyed before it: the view is given a plain pointer to
  // the film.
  ScriptRoomView view;

  void SetUp() override {
    FilmFixture::SetUp();
    // The script is imported before the film model opens the folder, so the view starts with four
    // rows and needs no refresh.
    store->prep().importScript(table, "draft.md", std::nullopt, ScriptKind::script);
    film = std::make_unique<FilmModel>(fs::path(folder()));
    view.setFilmObject(film.get());
  }
  // A position, not a fixed row: after a move, an addition or a removal the same number can give
  // another id. Tests that follow one row keep its id first.
  std::string id(size_t at) const { return film->script()->rows.at(at).id; }
  QString qid(size_t at) const { return QString::fromStdString(id(at)); }
  // The position counts in the rows the view lists, which are the filtered ones. Under a filter it
  // differs from the position id() takes.
  QVariantMap entry(size_t at) {
    auto* rows = static_cast<ScriptRows*>(view.rows());
    return rows->entries().at(int(at)).toMap();
  }
  std::string cli(const std::string& sql) { return sqliteShell(databasePath(), sql); }
  // The film's change signal comes once per event-loop turn.
  void settle() { QCoreApplication::processEvents(); }
};

}  // namespace

TEST_F(ScriptRoomTest, AFilmWithoutAScriptShowsTheEmptyStateAndAnEmptyScriptThePage) {
  TempFolder other;
  auto bare = ProjectStore::create(other / "Bare.korvessan", "Bare");
  FilmModel empty{fs::path(other / "Bare.korvessan")};
  ScriptRoomView room;
  room.setFilmObject(&empty);
  EXPECT_EQ(room.shows(), "empty");

  ASSERT_EQ(view.shows(), "page");
  ASSERT_EQ(film->script()->rows.size(), 4u);
  // The first row is removed four times, with the script read again on each turn, because the rows
  // behind it move up.
  for (size_t i = 0; i < 4; ++i) store->prep().removeRow(store->prep().script()->rows.at(0).id);
  // The rows were removed through the store, not through the view, so the film has to be told to
  // read again before the page can follow.
  film->refresh(true);
  settle();
  EXPECT_EQ(view.shows(), "page") << "a script of no rows is still a page";
  EXPECT_EQ(view.lengthRows(), "0 rows ");
  view.addRow();
  settle();
  EXPECT_EQ(film->script()->rows.size(), 1u);
}

TEST_F(ScriptRoomTest, TheSelectionFindAndFilterOutliveAReload) {
  view.select(qid(1), false, false);
  // The last argument is the command key: it adds the fourth row to the second instead of
  // replacing it.
  view.select(qid(3), false, true);
  view.setFind(" DOOR ");
  EXPECT_EQ(view.counter(), "1 of 3");
  EXPECT_EQ(view.center(), qid(0));
  view.step(1);
  view.step(1);
  EXPECT_EQ(view.counter(), "3 of 3");
  EXPECT_EQ(view.center(), qid(3));
  view.step(1);
  EXPECT_EQ(view.counter(), "1 of 3") << "past the last wraps to the first";

  view.step(-1);
  EXPECT_EQ(view.counter(), "3 of 3") << "back from the first wraps to the last";
  // The filter leaves one hit while the position is still 2. The counter clamps only what it
  // shows; the position itself is kept, which is why "3 of 3" is back once all rows show again.
  view.setFilterText("empty");
  EXPECT_EQ(view.hitCount(), 1) << "only the row without a picture";
  EXPECT_EQ(view.counter(), "1 of 1") << "the third hit was current: clamped";
  // The third row is the first one listed now, and as the only hit it is the current one.
  EXPECT_EQ(entry(0).value("id").toString(), qid(2));
  EXPECT_TRUE(entry(0).value("current").toBool());
  view.setFilterText("all");
  // Gives the third row a picture with the word in it. Its sound matched before, so the row stays
  // one hit and the count stays 3.
  store->prep().editRow(id(2), "A door", {}, {}, std::nullopt, std::nullopt, {}, std::nullopt);
  film->refresh(true);
  settle();
  EXPECT_EQ(view.selection(), (QStringList{qid(1), qid(3)}));
  EXPECT_EQ(view.counter(), "3 of 3") << "row 3's door is in its sound already; the hit stays";
  EXPECT_EQ(view.status(), "2 rows selected");

  view.setFilterText("empty");
  EXPECT_EQ(view.hitCount(), 0) << "row 3 has a picture now";
  EXPECT_EQ(view.counter(), "No matches");
  // The capital makes it no filter's name, so the filter chosen before stays.
  view.setFilterText("All");
  EXPECT_EQ(view.filterText(), "empty") << "a text naming no filter changes nothing";
}

TEST_F(ScriptRoomTest, KeysSelectEditAndClear) {
  // With nothing selected, N takes the first row and turns to the notes, where the new note is to
  // be written.
  EXPECT_TRUE(view.key(Qt::Key_N, "n", 0, false, false));
  EXPECT_EQ(view.selection(), QStringList{qid(0)});
  EXPECT_EQ(view.tab(), "notes");
  EXPECT_FALSE(view.key(Qt::Key_N, "n", 0, true, false)) << "Caps Lock on";
  EXPECT_FALSE(view.key(Qt::Key_N, "N", int(Qt::ShiftModifier), false, false));
  EXPECT_TRUE(view.key(Qt::Key_Return, "\r", 0, false, false));
  EXPECT_EQ(view.focusCell(), "picture:" + qid(0));
  EXPECT_EQ(view.status(), "\u21A9 saves \u00B7 esc puts it back");
  // While a cell is edited the page leaves its keys alone. Only after endEdit() does the same
  // Escape reach the selection and clear it.
  EXPECT_FALSE(view.key(Qt::Key_Escape, "\x1b", 0, false, false)) << "the cell takes its own Escape";
  view.endEdit();
  EXPECT_TRUE(view.key(Qt::Key_Escape, "\x1b", 0, false, false));
  EXPECT_TRUE(view.selection().isEmpty());

  view.edit("sound", qid(2));
  EXPECT_EQ(view.selection(), QStringList{qid(2)}) << "editing a row not selected selects it alone";
  view.select(qid(2), false, false);
  EXPECT_EQ(view.focusCell(), "sound:" + qid(2)) << "a click in the edited row goes on editing";
  view.select(qid(0), false, false);
  EXPECT_EQ(view.focusCell(), "") << "a click on another row ends it";

  // Asking does three things at once: it turns to the questions, marks the row as asked about and
  // selects it alone.
  view.ask(qid(1));
  EXPECT_EQ(view.tab(), "questions");
  EXPECT_EQ(view.asking(), qid(1));
  EXPECT_EQ(view.selection(), QStringList{qid(1)});
}

TEST_F(ScriptRoomTest, ACellCommitsOnceAsTheDirectorsWords) {
  // Counted beforehand, since setting up the film may have logged such events already; the test
  // looks only at how many are added.
  const std::string before = cli("SELECT COUNT(*) FROM events WHERE kind = 'script.updated';");
  ScriptCellText cell;
  // Wires the cell to the view by hand, in place of the page. The row is looked up by position at
  // the moment of the commit, which works as no row moves in this test.
  QObject::connect(&cell, &ScriptCellText::commit, &view,
                   [&](const QString& text) { view.commitPicture(qid(2), text); });
  cell.setStored(QString::fromStdString(film->script()->rows[2].picture.text));
  cell.focusIn();
  cell.type("  A dark hall. \n");
  cell.submit();
  settle();
  // Hands the saved text back before the focus leaves, in the order a reload on the page would.
  // The focus change must then add no second event.
  cell.setStored(QString::fromStdString(film->script()->rows[2].picture.text));
  cell.focusOut();
  settle();
  EXPECT_EQ(film->script()->rows[2].picture.text, "A dark hall.");
  EXPECT_EQ(film->script()->rows[2].picture.yours, true);
  EXPECT_EQ(std::stoi(cli("SELECT COUNT(*) FROM events WHERE kind = 'script.updated';")), std::stoi(before) + 1)
      << "Return and the focus leaving commit once";
  EXPECT_EQ(entry(2).value("picture").toMap().value("chips").toList().size(), 1);
}

TEST_F(ScriptRoomTest, TheRowMenuMovesAddsTakesOutAndSetsTheSound) {
  // Kept before the move, because afterwards position 1 holds another row.
  const std::string second = id(1);
  QVariantMap menu = view.rowMenu(qid(0));
  EXPECT_FALSE(menu.value("canMoveUp").toBool());
  EXPECT_EQ(menu.value("editSound").toString(), "Edit Words");
  view.select(qid(1), false, false);
  view.moveSelection(-1);
  settle();
  // The second row went up by one, so the former first row is now at position 1.
  EXPECT_EQ(id(0), second);

  view.addRowAfter(QString::fromStdString(second));
  settle();
  ASSERT_EQ(film->script()->rows.size(), 5u);
  EXPECT_TRUE(film->script()->rows[1].picture.isEmpty());
  EXPECT_EQ(view.selection(), QStringList{QString::fromStdString(second)}) << "the new row is not selected";
  // Position 1 is the empty row just added after the moved one. Taking it out leaves the four rows
  // from before, with the former first row at position 1 again.
  view.removeRow(qid(1));
  settle();
  EXPECT_EQ(film->script()->rows.size(), 4u);

  view.chooseSoundKind(qid(1), "music");
  settle();
  EXPECT_EQ(film->script()->rows[1].sound.kind, HeardKind::music);
  // The menu is asked for anew, as it describes the row at the time of the call: with the sound
  // now music, own words can't be chosen.
  EXPECT_FALSE(view.rowMenu(qid(1)).value("ownWordsEnabled").toBool());
  view.setOwnWords(qid(0), true);
  settle();
  EXPECT_EQ(film->script()->rows[0].sound.ownWords, true);
  EXPECT_EQ(cli("SELECT summary FROM events WHERE kind = 'script.updated' ORDER BY id DESC LIMIT 1;").empty(), false);
}

TEST_F(ScriptRoomTest, APreviewSeedsThePageOnce) {
  ScriptRoomView scene;
  // The preview is given before the film, so its row numbers can be matched only when the script
  // arrives. Of 2 and 9 only the second row exists and is selected.
  scene.setPreview(QVariantMap{{"selected", QVariantList{2, 9}},
                               {"editing", 2},
                               {"editingText", "Wide on the lake."},
                               {"find", "door"},
                               {"tab", "questions"}});
  scene.setFilmObject(film.get());
  EXPECT_EQ(scene.selection(), QStringList{qid(1)});
  EXPECT_EQ(scene.counter(), "1 of 3");
  EXPECT_EQ(scene.tab(), "questions");
  auto* rows = static_cast<ScriptRows*>(scene.rows());
  // The text appears only as the row's preview, at position 1 for row number 2.
  EXPECT_EQ(rows->entries().at(1).toMap().value("picture").toMap().value("preview").toString(), "Wide on the lake.");
  // Changes the selection away from the seeded one, so that seeding again on the refresh would
  // show.
  scene.select(qid(3), false, false);
  film->refresh(true);
  settle();
  EXPECT_EQ(scene.selection(), QStringList{qid(3)}) << "a reload seeds nothing again";
}

}  // namespace korvessan
