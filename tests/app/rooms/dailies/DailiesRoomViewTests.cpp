// The Dailies room's view model on a real film: the frozen interface state a
// snapshot hands in, and the sidebar's renaming, menu and delete
// confirmation, with the film's store read back by the sqlite3 shell.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/DailiesPreview.hpp"
#include "app/rooms/dailies/DailiesRoomView.hpp"
#include "app/rooms/dailies/DailiesSceneViewModel.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/DirectingValues.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Drives DailiesRoomView over a film opened from a real store. SetUp writes six takes and three
// scenes, opens the film on that folder and hands it to the room. Tests then open rows, rename, or
// pick from the menu through the room, and compare its rows with the titles and events in the
// store. Take cards come from a scene view model built on the room's current bin and preview. The
// preview value itself is tested apart, without a film.
MediaAsset roomFootage(const std::string& id) {
  MediaAsset a;
  a.id = id;
  a.name = id + ".mov";
  a.path = "/v/" + id + ".mov";
  a.duration = sec(75);
  a.video = {VideoStream(1, 1920, 1080, 24)};
  return a;
}

// Takes t1..t4 in "Kitchen" (t1 suggested), t5 in no scene; scenes
// "Kitchen", "Hall" (empty) and "Roof" (t6 only, locked).
class DailiesRoomTest : public DirectingFixture {
protected:
  // The order of these members matters: the film is given pointers to platform and undo, and the
  // room one to the film. Destruction runs backwards, so each holder goes before what it points
  // to.
  FakePlatform platform;
  UndoManager undo;
  std::unique_ptr<FilmModel> film;
  DailiesRoomView room;
  std::string kitchen, hall, roof;

  void SetUp() override {
    DirectingFixture::SetUp();
    store->update(store->revision(), "takes", "r", "Takes", [](Project& p) {
      for (int i = 1; i <= 6; ++i) p.assets.push_back(roomFootage("t" + std::to_string(i)));
    });
    kitchen = store->dailies().addScene("Kitchen").id;
    hall = store->dailies().addScene("Hall").id;
    roof = store->dailies().addScene("Roof").id;
    store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "set up", [&](Dailies& d) {
      for (int i = 1; i <= 6; ++i) {
        TakeInfo t;
        t.assetID = "t" + std::to_string(i);
        if (i <= 4) t.sceneID = kitchen;
        if (i == 6) t.sceneID = roof;
        d.takes[t.assetID] = t;
      }
      // This makes t1 the one suggested take in Kitchen, which is what enables the menu's circling
      // entry there.
      d.takes["t1"].suggestion = "steadiest\nThe steadiest of the wides.";
      for (auto& s : d.scenes)
        if (s.id == roof) s.locked = true;
    });
    // Opened after all the writes above, so the film starts from the finished scenes and takes.
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
    film->platform = &platform;
    room.setFilm(film.get());
  }

  // The scenes' titles as the store holds them, in stored order.
  std::string storedTitles() {
    // The shell prints one title per line, so the three scenes come back as "Kitchen\nHall\nRoof".
    return shell(
        "SELECT json_extract(s.value, '$.title') FROM directing, json_each(CAST(payload AS TEXT), '$.scenes') s "
        "WHERE directing.key = 'dailies';");
  }
  // What the sqlite3 shell prints, without its last line feed.
  std::string shell(const std::string& sql) {
    std::string out = cli(sql);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // The grid of the room's scene as its view makes it: the room's film, bin
  // and preview.
  std::unique_ptr<DailiesSceneViewModel> grid() {
    // Built anew on each call, so it takes the bin and preview of that moment; a grid kept from
    // before a setPreview would not have been given the new map.
    auto made = std::make_unique<DailiesSceneViewModel>();
    made->setFilmObject(film.get());
    made->setSceneID(room.currentBin());
    made->setPreviewMap(room.preview());
    return made;
  }
  // A shown take's card, with whether the grid has it selected.
  QVariantMap shown(const QString& id) {
    const auto shownGrid = grid();
    // A take outside the current bin gives an empty map, in which each flag reads as false. A test
    // that expects false should also check something that is present, such as the length.
    if (!shownGrid->orderList().contains(id)) return {};
    QVariantMap card = shownGrid->card(id);
    card["selected"] = shownGrid->selectionList().contains(id);
    return card;
  }
  // Looks through the scene rows and then the bins; an unknown id gives an empty map.
  QVariantMap row(const QString& id) {
    for (const QVariant& r : room.sceneRows() + room.binRows())
      if (r.toMap().value("id") == id) return r.toMap();
    return {};
  }
  // Runs queued work, such as the field's focus request.
  void settle() { QCoreApplication::processEvents(); }
};

}  // namespace

TEST(DailiesPreviewValue, TravelsThroughTheViewsAndIgnoresWhatItCannotRead) {
  EXPECT_TRUE(DailiesPreview{}.live());
  EXPECT_TRUE(DailiesPreview{}.toVariant().isEmpty());

  DailiesPreview full;
  full.art = {{"a", FootageArt::hands}, {"b", FootageArt::night}};
  full.hoverTakeID = "a";
  full.selectedTakeID = "b";
  full.draggingTakeID = "c";
  full.dropSceneID = "scene-4";
  full.takePosition = 229.0 / 12;
  full.takePlaying = true;
  EXPECT_FALSE(full.live());
  // Hover, selection and dragging hold three different ids, so two of them swapped on the way
  // would break the equality.
  EXPECT_EQ(DailiesPreview::fromVariant(full.toVariant()), full);

  struct Case {
    const char* name;
    QVariantMap in;
    DailiesPreview out;
  };
  DailiesPreview onlyDay;
  onlyDay.art = {{"b", FootageArt::day}};
  // A bad entry is dropped by itself, not the whole map: "a" with the unknown "sunset" goes while
  // "b" keeps its day picture.
  for (const auto& c : std::vector<Case>{
           {"empty texts are none", {{"hoverTakeID", ""}, {"dropSceneID", QString()}}, {}},
           {"an art name not known is left out", {{"art", QVariantMap{{"a", "sunset"}, {"b", "day"}}}}, onlyDay},
           {"a position that is no number freezes nothing", {{"takePosition", "soon"}}, {}},
           {"a position that is not finite freezes nothing",
            {{"takePosition", std::numeric_limits<double>::quiet_NaN()}},
            {}},
           {"unknown keys are ignored", {{"hover", "t1"}}, {}},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DailiesPreview::fromVariant(c.in), c.out);
  }
}

TEST_F(DailiesRoomTest, TheDefaultPreviewLeavesEveryTakeLive) {
  // The grid follows the current bin, so Kitchen must be selected before its four takes can be
  // listed.
  film->layers().setSelectedSceneID(kitchen);
  const QStringList ids = grid()->orderList();
  ASSERT_EQ(ids.size(), 4);
  for (const QString& id : ids) {
    SCOPED_TRACE(id.toStdString());
    const QVariantMap t = shown(id);
    EXPECT_FALSE(t.value("hovered").toBool());
    EXPECT_FALSE(t.value("selected").toBool());
    EXPECT_FALSE(t.value("dragging").toBool());
    EXPECT_FALSE(t.value("preview").toBool());
    // 75 seconds read as 1:15. This also proves that the card was found, which the false flags
    // above cannot.
    EXPECT_EQ(t.value("length"), "1:15");
  }
  for (const QVariant& r : room.sceneRows() + room.binRows()) EXPECT_FALSE(r.toMap().value("targeted").toBool());
  EXPECT_FALSE(room.dragGhost().value("visible").toBool());
}

TEST_F(DailiesRoomTest, AFrozenPreviewDrawsItsTakesTargetAndPicture) {
  film->layers().setSelectedSceneID(kitchen);
  // Taken before the preview is set, to show later that painting t2 left its neighbour alone.
  const QString before = shown("t3").value("art").toString();
  DailiesPreview frozen;
  // t2 painted otherwise than the film would; an id naming no take changes nothing.
  const FootageArt other = footageArtNamed(shown("t2").value("art").toString().toStdString()) == FootageArt::night
                               ? FootageArt::day
                               : FootageArt::night;
  frozen.art = {{"t2", other}, {"nobody", FootageArt::hands}};
  frozen.hoverTakeID = "t1";
  frozen.selectedTakeID = "t2";
  // t5 is in no scene, so it has no card in the Kitchen grid, yet the ghost must still carry it.
  frozen.draggingTakeID = "t5";
  frozen.dropSceneID = hall;
  room.setPreview(frozen.toVariant());
  EXPECT_EQ(room.frozen(), frozen);
  EXPECT_EQ(shown("t2").value("art").toString().toStdString(), footageArtName(other));
  EXPECT_EQ(shown("t3").value("art").toString(), before);
  EXPECT_TRUE(shown("t1").value("hovered").toBool());
  EXPECT_TRUE(shown("t2").value("selected").toBool());
  EXPECT_FALSE(shown("t1").value("selected").toBool());
  EXPECT_TRUE(row(QString::fromStdString(hall)).value("targeted").toBool());
  EXPECT_FALSE(row(QString::fromStdString(kitchen)).value("targeted").toBool());
  const QVariantMap ghost = room.dragGhost();
  EXPECT_TRUE(ghost.value("visible").toBool());
  EXPECT_EQ(ghost.value("takeID"), "t5");
  // Hall was added second, so the label gives its number 2 and then its title.
  EXPECT_EQ(ghost.value("label"), "Move to 2 Hall");
  // Hall is at row index 1, one step of 31 below 50, so y is 81.
  EXPECT_EQ(ghost.value("y"), 50 + 31);

  // The dragged take is still set; a target that names no scene is enough to hide the ghost.
  frozen.dropSceneID = "scene-gone";
  room.setPreview(frozen.toVariant());
  EXPECT_FALSE(room.dragGhost().value("visible").toBool());
}

TEST_F(DailiesRoomTest, RenamingInTheRowCommitsTrimmedOrNotAtAll) {
  const QString id = QString::fromStdString(kitchen);
  struct Case {
    const char* name;
    QString typed;
    bool byEscape;
    std::string titles;
    bool wrote;
  };
  // The cases share one film, so the one that changes the title comes last; placed earlier, it
  // would alter what the others expect to find stored.
  for (const auto& c : std::vector<Case>{
           {"the unchanged title writes nothing", "Kitchen", false, "Kitchen\nHall\nRoof", false},
           {"spaces only leave the old title", "  \t ", false, "Kitchen\nHall\nRoof", false},
           {"Escape keeps the old title", "Galley", true, "Kitchen\nHall\nRoof", false},
           {"a typed title is stored trimmed", "  Galley \n", false, "Galley\nHall\nRoof", true},
       }) {
    SCOPED_TRACE(c.name);
    const int64_t since = lastEvent();
    room.startRename(id, room.sceneRows().at(0).toMap().value("title").toString());
    EXPECT_EQ(room.renaming(), id);
    EXPECT_FALSE(room.renameFocused());
    // The focus request is queued, so renameFocused() turns true only after the event loop has
    // run. The field has to hold the focus before the commit below can come from losing it.
    settle();
    EXPECT_TRUE(room.renameFocused());
    room.setRenameText(c.typed);
    if (c.byEscape)
      room.cancelRename();
    else
      room.setRenameFocused(false);  // the field lost the keyboard
    EXPECT_EQ(room.renaming(), "");
    EXPECT_EQ(storedTitles(), c.titles);
    // The titles alone could not tell a skipped write from one that stored the same title again;
    // the event list can.
    EXPECT_EQ(eventsSince(since).empty(), !c.wrote) << eventsSince(since);
  }
  EXPECT_EQ(undo.undoName(), "Rename Scene");
}

TEST_F(DailiesRoomTest, OpeningAnotherRowCommitsTheEditButItsOwnRowKeepsIt) {
  const QString a = QString::fromStdString(kitchen), b = QString::fromStdString(hall);
  film->layers().setOpenTakeID(std::string("t1"));
  room.startRename(a, "Kitchen");
  room.setRenameText("Scullery");
  // Opening the row being edited neither commits nor ends the edit, but it still closes the open
  // take.
  room.open(a);
  EXPECT_EQ(room.renaming(), a);
  EXPECT_EQ(storedTitles(), "Kitchen\nHall\nRoof");
  EXPECT_EQ(film->layers().openTakeID(), std::nullopt);
  // Moving to another row commits "Scullery" first and then selects Hall.
  room.open(b);
  EXPECT_EQ(room.renaming(), "");
  EXPECT_EQ(storedTitles(), "Scullery\nHall\nRoof");
  EXPECT_EQ(film->layers().selectedSceneID(), hall);
  // A bin opens the same way.
  film->layers().setOpenTakeID(std::string("t1"));
  room.open(unusableBin);
  EXPECT_EQ(film->layers().openTakeID(), std::nullopt);
  EXPECT_EQ(room.currentBin(), unusableBin);
}

TEST_F(DailiesRoomTest, AnAddedSceneOpensWithItsTitleField) {
  ASSERT_NE(film->runtime(), nullptr);
  room.addScene();
  ASSERT_EQ(room.sceneRows().size(), 4);
  // SetUp made three scenes, so the new one is the last, at index 3.
  const QString made = room.sceneRows().at(3).toMap().value("id").toString();
  EXPECT_EQ(film->layers().selectedSceneID(), made.toStdString());
  EXPECT_EQ(room.renaming(), made);
  EXPECT_EQ(room.renameText(), "New scene");
  // Cancelling ends only the title edit. The scene was already stored as "New scene" and stays.
  room.cancelRename();
  EXPECT_EQ(storedTitles(), "Kitchen\nHall\nRoof\nNew scene");
}

TEST_F(DailiesRoomTest, TheSceneMenuOffersWhatTheSceneAllows) {
  // Flattens each entry to one string: "| " in front marks a separator and " (off)" behind marks a
  // disabled entry. The positions in this list are the indexes pickSceneMenu takes, from 0 for
  // Open to 4 for Delete.
  auto titles = [&](const std::string& id) {
    std::vector<std::string> out;
    for (const QVariant& e : room.sceneMenu(QString::fromStdString(id))) {
      const QVariantMap m = e.toMap();
      out.push_back((m.value("separatorBefore").toBool() ? "| " : "") + m.value("title").toString().toStdString() +
                    (m.value("enabled").toBool() ? "" : " (off)"));
    }
    return out;
  };
  EXPECT_EQ(titles(kitchen), (std::vector<std::string>{"Open", "Rename…", "Lock Scene",
                                                       "| Circle Suggestions in This Scene", "| Delete Scene…"}));
  EXPECT_EQ(titles(roof),
            (std::vector<std::string>{"Open", "Rename…", "Unlock Scene", "| Circle Suggestions in This Scene (off)",
                                      "| Delete Scene… (off)"}));
  // A disabled entry does nothing when picked.
  room.pickSceneMenu(QString::fromStdString(roof), 4);
  // Deleting asks through the platform's alert, so an empty list shows that the pick on the locked
  // Roof stopped before the question.
  EXPECT_TRUE(platform.alerts.empty());

  // Circling the suggestions hands on only the suggested takes not yet circled,
  // and leaves the rows themselves (and any title being edited) in place.
  int rowsRemade = 0;
  QObject::connect(&room, &DailiesRoomView::sceneIDsChanged, [&] { ++rowsRemade; });
  room.pickSceneMenu(QString::fromStdString(kitchen), 3);
  // Runs the queued work first, so that a late sceneIDsChanged would be counted too.
  settle();
  EXPECT_EQ(rowsRemade, 0);
  EXPECT_TRUE(film->dailies().take("t1").circled);
  EXPECT_FALSE(film->dailies().take("t2").circled);
  // t1 was the only suggestion in Kitchen; once it is circled there is nothing left to circle and
  // the entry turns off.
  EXPECT_EQ(titles(kitchen)[3], "| Circle Suggestions in This Scene (off)");

  room.pickSceneMenu(QString::fromStdString(kitchen), 2);
  EXPECT_TRUE(film->queries().scene(kitchen)->locked);
  room.pickSceneMenu(QString::fromStdString(hall), 1);
  EXPECT_EQ(room.renaming().toStdString(), hall);
  // Still zero after the circling, the lock and the start of a rename: none of them replaced the
  // list of scenes.
  EXPECT_EQ(rowsRemade, 0);
  EXPECT_EQ(room.renameText(), "Hall");
}

TEST_F(DailiesRoomTest, DeletingAsksFirstAndTheTakesGoBackToUnsorted) {
  struct Case {
    size_t takes;
    const char* message;
  };
  DailiesScene scene;
  scene.number = 3;
  scene.title = "Roof";
  // None, one and several takes each have their own wording; only the plural carries the number.
  for (const auto& c : {Case{0, "You can undo this."},
                        Case{1,
                             "Its take goes back to Unsorted, circles and all. Nothing on disk changes, and you can "
                             "undo it."},
                        Case{4,
                             "Its 4 takes go back to Unsorted, circles and all. Nothing on disk changes, and you "
                             "can undo it."}}) {
    SCOPED_TRACE(c.takes);
    const AlertRequest alert = DailiesRoomView::deleteAlert(scene, c.takes);
    EXPECT_EQ(alert.message, "Delete scene 3, Roof?");
    EXPECT_EQ(alert.informative, c.message);
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Delete Scene", "Cancel"}));
    // An index into buttons: 0 is "Delete Scene". The alertAnswer values below count the same way,
    // so 1 cancels and 0 confirms.
    EXPECT_EQ(alert.destructive, 0);
  }

  // Cancelled: nothing changes.
  platform.alertAnswer = 1;
  room.pickSceneMenu(QString::fromStdString(kitchen), 4);
  ASSERT_EQ(platform.alerts.size(), 1u);
  EXPECT_EQ(platform.alerts[0].message, "Delete scene 1, Kitchen?");
  // rfind from position 0 tests the start of the text only.
  EXPECT_EQ(platform.alerts[0].informative.rfind("Its 4 takes go back", 0), 0u);
  EXPECT_EQ(storedTitles(), "Kitchen\nHall\nRoof");
  EXPECT_EQ(room.deleting(), "");

  // Confirmed: the scene goes and its takes are unsorted, until undone.
  platform.alertAnswer = 0;
  room.pickSceneMenu(QString::fromStdString(kitchen), 4);
  EXPECT_EQ(storedTitles(), "Hall\nRoof");
  EXPECT_EQ(room.sceneIDs(), (QStringList{QString::fromStdString(hall), QString::fromStdString(roof)}));
  // The four Kitchen takes join t5, which makes 5, while t6 stays in Roof. json_extract yields
  // NULL for a missing sceneID as well as for a null one, so either form counts as unsorted.
  EXPECT_EQ(shell("SELECT COUNT(*) FROM directing, json_each(CAST(payload AS TEXT), '$.takes') t WHERE directing.key = "
                  "'dailies' AND json_extract(t.value, '$.sceneID') IS NULL;"),
            "5");
  EXPECT_EQ(row(unsortedBin).value("count"), "5");
  EXPECT_EQ(room.deleting(), "");
  ASSERT_TRUE(undo.canUndo());
  // One undo must bring the scene back at its old place in the order, not at the end.
  undo.undo();
  EXPECT_EQ(storedTitles(), "Kitchen\nHall\nRoof");
}

// The copy line counts the file being copied and says the whole share aloud.
TEST_F(DailiesRoomTest, TheCopyLineCountsTheFileBeingCopiedAndReadsItsShareAloud) {
  struct Case {
    FootageCopying copying;
    const char* text;
    double fraction;
    const char* label;
  };
  // The fraction is the finished files plus the share of the current one, over the total: (1 +
  // 0.5) / 5 = 0.3 and (0 + 0.16) / 4 = 0.04. The text names the file after the finished ones,
  // capped at the total, so 5 finished of 5 reads "5 of 5" and not "6 of 5".
  for (const Case& c : {Case{{1, 5, 0.5}, "Copying 2 of 5", 0.3, "Copying 2 of 5 into the film, 30 percent"},
                        Case{{0, 4, 0.16}, "Copying 1 of 4", 0.04, "Copying 1 of 4 into the film, 4 percent"},
                        Case{{5, 5, 0}, "Copying 5 of 5", 1, "Copying 5 of 5 into the film, 100 percent"}}) {
    SCOPED_TRACE(c.text);
    film->imports().setCopyingFootage(c.copying);
    EXPECT_EQ(room.copyingText().toStdString(), c.text);
    EXPECT_DOUBLE_EQ(room.copyingFraction(), c.fraction);
    EXPECT_EQ(room.copyingLabel().toStdString(), c.label);
  }
  // With no copy under way there is no label left to read aloud.
  film->imports().setCopyingFootage(std::nullopt);
  EXPECT_TRUE(room.copyingLabel().isEmpty());
}
