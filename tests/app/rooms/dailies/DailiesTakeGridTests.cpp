// The take grids' decisions: the picking rules as tables of clicks and keys,
// and on a real film the scene grid's blocks, counts, summary and empty
// texts, drops, the cards' statuses and spoken labels, the sync badge, the
// take menu, the bar, the move picker and the two bins, with the store's
// events read back through the sqlite3 shell.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/dailies/DailiesBinGrid.hpp"
#include "app/rooms/dailies/DailiesGridKeys.hpp"
#include "app/rooms/dailies/DailiesSceneViewModel.hpp"
#include "app/rooms/dailies/DailiesTakeMenu.hpp"
#include "core/index/IndexRecords.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/IndexStore.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

using Ids = std::vector<std::string>;
using Set = std::set<std::string>;

// Seven takes in shown order, so the last index is 6. Ids such as "hidden" and "gone" are left out
// of this list, which is how the cases below stand for takes that are picked but not shown.
const Ids order{"a", "b", "c", "d", "e", "f", "g"};

// --- Picking rules -------------------------------------------------------------------------

TEST(DailiesPickingTest, ClicksFollowTheModifiersHeldInTurn) {
  struct Click {
    std::string id;
    // Both modifiers default to false, so {"c"} in the table is a plain click, {"c", true} a
    // shift-click and {"c", false, true} a command-click.
    bool shift = false, command = false;
  };
  struct Case {
    const char* name;
    DailiesPicking start;
    std::vector<Click> clicks;
    Set selection;
    std::optional<std::string> anchor;
    bool selecting;
    // One entry for each click, in order: whether that click opened the take. In the table just
    // the clicks that act as plain ones outside select mode give true; command, range and toggle
    // clicks give false.
    std::vector<bool> opened;
  };
  // Two cases are easy to misread. After a plain click on "a", a command-click on "d" leaves only
  // "d", because a pick made outside select mode is not carried into it. And the plain clicks in
  // select mode start with "a" picked: "b" is added, "a" is removed, and the anchor still moves to
  // "a", the last id clicked, though it is no longer picked.
  const Case cases[] = {
      {"a plain click opens and picks", {}, {{"c"}}, {"c"}, "c", false, {true}},
      {"the first shift-click without an anchor acts as plain", {}, {{"c", true}}, {"c"}, "c", false, {true}},
      {"command then shift picks the range, anchor stays",
       {},
       {{"c", false, true}, {"g", true}},
       {"c", "d", "e", "f", "g"},
       "c",
       true,
       {false, false}},
      {"a range runs either way", {{}, "e", true}, {{"b", true}}, {"b", "c", "d", "e"}, "e", true, {false}},
      {"command outside select mode drops the last plain pick",
       {},
       {{"a"}, {"d", false, true}},
       {"d"},
       "d",
       true,
       {true, false}},
      {"command on the only pick empties it, select mode stays",
       {{"d"}, "d", true},
       {{"d", false, true}},
       {},
       "d",
       true,
       {false}},
      {"plain clicks in select mode toggle", {{"a"}, "a", true}, {{"b"}, {"a"}}, {"b"}, "a", true, {false, false}},
      {"a shift-click whose anchor is not shown acts without shift",
       {{"gone"}, "gone", false},
       {{"b", true}},
       {"b"},
       "b",
       false,
       {true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because click() changes the state it is given and the case table is const.
    DailiesPicking state = c.start;
    std::vector<bool> opened;
    for (const auto& click : c.clicks)
      opened.push_back(DailiesGrid::click(state, order, click.id, click.shift, click.command));
    EXPECT_EQ(state.selection, c.selection);
    EXPECT_EQ(state.anchor, c.anchor);
    EXPECT_EQ(state.selecting, c.selecting);
    EXPECT_EQ(opened, c.opened);
  }
}

// The payload is the text a drag carries: ids joined by newlines, in grid order rather than the
// set's or the drag's. Dragging "e" or "b" takes both picks along and leaves "hidden" out;
// dragging "a", which is not among the picks, carries "a" alone and ignores the selection.
TEST(DailiesPickingTest, PayloadsCarryTheShownPicksInGridOrder) {
  const DailiesPicking state{{"e", "b", "hidden"}, "e", true};
  EXPECT_EQ(DailiesGrid::payload(state, order, "e"), "b\ne");
  EXPECT_EQ(DailiesGrid::payload(state, order, "b"), "b\ne");
  EXPECT_EQ(DailiesGrid::payload(state, order, "a"), "a");
}

// The step is a signed distance in the shown order, so a row of four is plus or minus 4. The
// target index is clamped to 0..6: "c" at 2 minus 4 gives -2 and lands on "a", "e" at 4 plus 4
// gives 8 and lands on "g". Without a shown anchor the step is ignored and the first take is
// picked.
TEST(DailiesPickingTest, ArrowsMoveTheOnePickAndClampAtTheEnds) {
  struct Case {
    const char* name;
    DailiesPicking start;
    int step;
    std::optional<std::string> anchor;
    bool selecting;
  };
  const Case cases[] = {
      {"no anchor picks the first take", {}, 4, "a", false},
      {"an anchor not shown picks the first take", {{}, "gone"}, -1, "a", false},
      {"right on the last stays and collapses the picks", {{"f", "g"}, "g", true}, 1, "g", true},
      {"left on the first stays", {{"a"}, "a"}, -1, "a", false},
      {"up from the first row goes to the first take", {{}, "c"}, -4, "a", false},
      {"down from the last row goes to the last take", {{}, "e"}, 4, "g", false},
      {"down a row", {{}, "b"}, 4, "f", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DailiesPicking state = c.start;
    DailiesGrid::arrow(state, order, c.step);
    EXPECT_EQ(state.anchor, c.anchor);
    // The anchor is dereferenced without a test, so each case in the table must expect one; the
    // grid without takes is checked apart, after the loop. The selection must hold just that
    // anchor, which is what collapses several picks into one.
    EXPECT_EQ(state.selection, Set{*c.anchor});
    EXPECT_EQ(state.selecting, c.selecting);
  }
  // With no takes shown an arrow must change nothing: no anchor is made up and select mode stays
  // off.
  DailiesPicking empty;
  DailiesGrid::arrow(empty, {}, 1);
  EXPECT_EQ(empty, DailiesPicking{});
}

// key() only decides: it gets the state as const here and returns an action with the ids it
// applies to. The ids come in shown order without hidden picks, so {"c", "a", "hidden"} gives
// {"a", "c"}. Move carries no ids.
TEST(DailiesPickingTest, SingleKeysActOnShownPicksWithShiftAloneAndNoTextFocus) {
  using A = DailiesGrid::KeyAction;
  const DailiesPicking picked{{"c", "a", "hidden"}, "c", true};
  const DailiesPicking onlyHidden{{"hidden"}, "hidden", false};
  struct Case {
    const char* name;
    DailiesPicking state;
    std::string text;
    // The flags follow the order of key()'s parameters: openKey marks Return or Space, allowed is
    // false when command, option or control is held, and textFocus is true while a text field has
    // the keyboard. Being three bools in a row, they are easy to swap unnoticed.
    bool openKey, allowed, textFocus;
    // A default decision means the key is not used and passes on to whoever handles it next.
    DailiesGrid::KeyDecision decision;
  };
  // Opening is more lenient than circling: with only a hidden pick, C passes on, yet Space still
  // opens the anchor "hidden". Return prefers the first shown pick, "a", over the anchor "c".
  const Case cases[] = {
      {"c circles the shown picks in order", picked, "c", false, true, false, {A::circle, {"a", "c"}}},
      {"shift-c circles like c", picked, "C", false, true, false, {A::circle, {"a", "c"}}},
      {"x sets aside", picked, "x", false, true, false, {A::unusable, {"a", "c"}}},
      {"m opens the move picker", picked, "m", false, true, false, {A::move, {}}},
      {"command, option or control is ignored", picked, "c", false, false, false, {}},
      {"a text field keeps the key", picked, "c", false, true, true, {}},
      {"another letter passes on", picked, "q", false, true, false, {}},
      {"nothing shown picked: c passes on", onlyHidden, "c", false, true, false, {}},
      {"return opens the first shown pick", picked, "", true, true, false, {A::open, {"a"}}},
      {"space without a shown pick opens the anchor", onlyHidden, " ", true, true, false, {A::open, {"hidden"}}},
      {"space with neither passes on", {}, " ", true, true, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DailiesGrid::key(c.state, order, c.text, c.openKey, c.allowed, c.textFocus), c.decision);
  }
}

// These calls share one state, so their order matters: each expectation builds on what the call
// before it left behind.
TEST(DailiesPickingTest, EscapeSelectAllAndTheSelectButton) {
  DailiesPicking state{{"a", "b"}, "b", false};
  EXPECT_FALSE(DailiesGrid::escape(state, false));  // outside select mode it passes on
  state.selecting = true;
  // With true as the second argument escape passes on even in select mode, and it must leave the
  // state alone, or the next call would have nothing left to end.
  EXPECT_FALSE(DailiesGrid::escape(state, true));
  EXPECT_TRUE(DailiesGrid::escape(state, false));
  // Leaving select mode clears the picks but keeps the anchor, so arrows and ranges can go on from
  // "b".
  EXPECT_EQ(state, (DailiesPicking{{}, "b", false}));

  // Select all turns select mode on by itself and moves the anchor to the first shown take, here
  // from "b" to "a".
  DailiesGrid::selectAll(state, order);
  EXPECT_EQ(state.selection, Set(order.begin(), order.end()));
  EXPECT_EQ(state.anchor, "a");
  EXPECT_TRUE(state.selecting);
  DailiesPicking none{{}, "x"};
  // With nothing shown, select all still enters select mode, but the old anchor "x" is dropped
  // because there is no first take to replace it.
  DailiesGrid::selectAll(none, {});
  EXPECT_EQ(none, (DailiesPicking{{}, std::nullopt, true}));

  // The Select button clears the picks in both directions and keeps the anchor. The first toggle
  // starts from seven picks in select mode, the second from none outside it.
  DailiesGrid::toggleSelecting(state);
  EXPECT_EQ(state, (DailiesPicking{{}, "a", false}));
  DailiesGrid::toggleSelecting(state);
  EXPECT_EQ(state, (DailiesPicking{{}, "a", true}));
}

// --- On a real film --------------------------------------------------------------------------

MediaAsset footage(const std::string& id, double seconds, bool sound = true) {
  MediaAsset a;
  a.id = id;
  a.name = id + ".mov";
  a.path = "/v/" + id + ".mov";
  a.duration = sec(seconds);
  a.video = {VideoStream(1, 1920, 1080, 24)};
  // Without sound the audio list stays empty. The take menu depends on this: it offers no
  // transcribing for such a take.
  if (sound) a.audio = {AudioStream(2, 0, "Main", 2, 48000, std::nullopt, {})};
  return a;
}

// Scene 1 "Kitchen" declares A "Wide" (t1 T3 20 s circled, t2 T1 10 s
// suggested, t3 T2 20 s set aside) and B "Close" (no takes); t4 carries C;
// t5 has no setup. Scene 2 "Hall" holds t6; t7 and t8 are unsorted.
class DailiesTakeGridTest : public DirectingFixture {
protected:
  // Declared before the film, which keeps a pointer to it: members are destroyed in reverse order,
  // so the film goes first and the pointer stays valid as long as the film exists.
  UndoManager undo;
  std::unique_ptr<FilmModel> film;
  std::string kitchen, hall;

  void SetUp() override {
    // The base fixture comes first because everything below writes through its store.
    DirectingFixture::SetUp();
    store->update(store->revision(), "takes", "r", "Takes", [](Project& p) {
      const double lengths[] = {20, 10, 20, 5, 30, 8, 8, 8};
      // Only t8 is made without sound. The lengths give Kitchen 20 + 10 + 20 + 5 + 30 = 85
      // seconds, the 1:25 expected in the summary line.
      for (int i = 1; i <= 8; ++i) p.assets.push_back(footage("t" + std::to_string(i), lengths[i - 1], i != 8));
    });
    kitchen = store->dailies().addScene("Kitchen").id;
    hall = store->dailies().addScene("Hall").id;
    // The film does not exist yet, so this change only writes to the store, and the film built
    // afterwards starts from the finished data. The scenes are addressed by index: 0 is Kitchen,
    // because it was added first.
    change([&](Dailies& d) {
      d.scenes[0].setups = {{"A", "Wide"}, {"B", "Close"}};
      // Files one take under its asset's id. A missing scene means Unsorted, and a missing setup
      // puts the take in the block without a code.
      auto file = [&](const char* id, std::optional<std::string> scene, std::optional<std::string> setup,
                      std::optional<std::string> code) {
        TakeInfo t(scene, setup, code);
        t.assetID = id;
        d.takes[id] = t;
      };
      // The take numbers run against the ids on purpose of the order checks: by number Kitchen's
      // setup A reads t2, t3, t1, so a grid sorted by id would fail.
      file("t1", kitchen, "A", "T3");
      file("t2", kitchen, "A", "T1");
      file("t3", kitchen, "A", "T2");
      file("t4", kitchen, "C", "T1");
      file("t5", kitchen, std::nullopt, "T9");
      file("t6", hall, "A", "T1");
      file("t7", std::nullopt, std::nullopt, "T1");
      file("t8", std::nullopt, std::nullopt, "T2");
      // One take for each state the filters, cards and bins tell apart: circled, suggested, set
      // aside, guessed into Hall, and flagged without a guess.
      d.takes["t1"].circled = true;
      d.takes["t2"].suggestion = "Take this one, the best read. Steady.";
      d.takes["t3"].unusable = true;
      d.takes["t7"].guessSceneID = hall;
      d.takes["t8"].flags = {"Soft", "Room Tone"};
    });
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
  }
  template <class F>
  void change(F&& f) {
    // Writes straight to the store, past the film's undo manager, so setting up adds no undo step.
    // It does record a "dailies.updated" event, which is why tests take their event count after
    // setting up and compare differences.
    store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "set up", std::forward<F>(f));
    // The film must be told to reload, or views built on it would go on showing the data from
    // before the change.
    if (film) film->refresh(true);
  }
  // The view gets the film by plain pointer and does not own it; the film must outlive the view.
  // It does, since the tests hold views as locals and the fixture holds the film.
  std::unique_ptr<DailiesSceneViewModel> scene(const std::string& id) {
    auto view = std::make_unique<DailiesSceneViewModel>();
    view->setFilmObject(film.get());
    view->setScene(id);
    return view;
  }
  static Ids shown(const DailiesSceneViewModel& view) { return view.order(); }
  // Counts the events in the database itself rather than asking the film, so it proves what was
  // stored. stoll throws if the shell prints no number, which fails the test.
  int64_t dailiesEvents() { return std::stoll(cli("SELECT COUNT(*) FROM events WHERE kind = 'dailies.updated';")); }
};

TEST_F(DailiesTakeGridTest, FiltersHidingAndLongestFirstShapeTheBlocksNotTheCounts) {
  using F = DailiesSceneViewModel::Filter;
  struct Case {
    const char* name;
    F filter;
    bool hide, longest;
    Ids order;
    std::vector<std::string> codes;
    const char* empty;
  };
  // Sorting works inside a block. Longest first puts t3 and t1, both 20 seconds, before t2 with
  // 10, and T2 stays ahead of T3 among the equals. t5 is the longest at 30 seconds but stays last,
  // in the block without a code. Setup B has no takes and so gets no block.
  const Case cases[] = {
      {"all, in take-number order", F::all, false, false, {"t2", "t3", "t1", "t4", "t5"}, {"A", "C", ""}, ""},
      {"longest first keeps equal lengths in take order",
       F::all,
       false,
       true,
       {"t3", "t1", "t2", "t4", "t5"},
       {"A", "C", ""},
       ""},
      {"hiding drops the set-aside take", F::all, true, false, {"t2", "t1", "t4", "t5"}, {"A", "C", ""}, ""},
      {"circled", F::circled, false, false, {"t1"}, {"A"}, ""},
      {"suggested", F::suggested, false, false, {"t2"}, {"A"}, ""},
  };
  auto view = scene(kitchen);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One view serves all cases, so each sets all three options; leaving one out would let the
    // previous case's value leak in.
    view->setFilter(c.filter);
    view->setHideUnusable(c.hide);
    view->setLongestFirst(c.longest);
    EXPECT_EQ(shown(*view), c.order);
    std::vector<std::string> codes;
    for (const auto& g : view->groups()) codes.push_back(g.code);
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(view->emptyText().toStdString(), c.empty);
    // The titles and the summary cover the whole scene whatever is filtered or hidden: still five
    // takes and 1:25 when only t1 is shown.
    EXPECT_EQ(view->filterTitles(), (QStringList{"All 5", "Circled 1", "Suggested 1"}));
    EXPECT_EQ(view->meta(), "5 takes · 1:25");
  }
  // The last case left the suggested filter on, which shows a single block; the checks below need
  // all three.
  view->setFilter(F::all);
  const auto blocks = view->groupList();
  EXPECT_EQ(blocks.back().toMap()["description"], "Other takes");
  // The block for takes without a setup has an empty code, which is why a gap stands between
  // "Setup" and the comma.
  EXPECT_EQ(blocks.back().toMap()["accessibility"], "Setup , Other takes");
  EXPECT_EQ(blocks[1].toMap()["count"], "1 take");
  EXPECT_EQ(blocks.front().toMap()["count"], "3 takes");
}

TEST_F(DailiesTakeGridTest, EmptyTextsAndAnEmptySuggestionThatStillCounts) {
  auto view = scene(kitchen);
  change([&](Dailies& d) {
    d.takes["t1"].circled = false;
    // An empty string is still a value in the optional, so t2 counts as suggested. Only the reset
    // further down takes the suggestion away and brings up the empty text.
    d.takes["t2"].suggestion = std::string();
  });
  view->setFilter(DailiesSceneViewModel::Filter::circled);
  EXPECT_EQ(view->emptyText(), "Nothing circled in this scene yet.");
  view->setFilter(DailiesSceneViewModel::Filter::suggested);
  EXPECT_EQ(shown(*view), Ids{"t2"});
  change([&](Dailies& d) { d.takes["t2"].suggestion.reset(); });
  EXPECT_EQ(view->emptyText(), "The editor hasn't suggested a take here.");

  // A scene id that matches nothing must give a harmless empty view: no title, not locked, zero
  // takes and a hidden bar.
  auto gone = scene("scene-gone");
  EXPECT_EQ(gone->title(), "");
  EXPECT_FALSE(gone->locked());
  EXPECT_EQ(gone->meta(), "0 takes · 0:00");
  EXPECT_EQ(gone->emptyText(), "No takes in this scene yet. Drag takes here from Unsorted.");
  EXPECT_FALSE(gone->bar()["visible"].toBool());

  change([&](Dailies& d) { d.scenes[0].locked = true; });
  EXPECT_EQ(view->meta(), "Locked · 5 takes · 1:25");
  EXPECT_TRUE(view->locked());
}

TEST_F(DailiesTakeGridTest, DropsMoveOnlyKnownTakesFromElsewhereAsOneStep) {
  auto view = scene(kitchen);
  const int64_t before = dailiesEvents();
  // Each list entry may hold several ids separated by newlines, the form payload() produces. When
  // nothing is left to move the drop is refused, with neither an event nor an undo step.
  EXPECT_FALSE(view->dropHere({"t1\nt2", "nobody"}));  // all here already, or unknown
  EXPECT_EQ(dailiesEvents(), before);
  EXPECT_FALSE(undo.canUndo());

  // The blank line and t1, already in Kitchen, are skipped; t6 and t7 move.
  EXPECT_TRUE(view->dropHere({"t6\n\nt1", "t7"}));
  EXPECT_EQ(film->dailies().take("t6").sceneID, kitchen);
  EXPECT_EQ(film->dailies().take("t7").sceneID, kitchen);
  // Two moved takes give two events but a single undo step: one undo sends t6 back to Hall and t7
  // back to Unsorted.
  EXPECT_EQ(dailiesEvents(), before + 2);
  EXPECT_EQ(undo.undoName(), "Move Takes");
  undo.undo();
  EXPECT_EQ(film->dailies().take("t6").sceneID, hall);
  EXPECT_EQ(film->dailies().take("t7").sceneID, std::nullopt);
}

TEST_F(DailiesTakeGridTest, GridKeysAndBarActOnTheFilm) {
  auto view = scene(kitchen);
  // With nothing picked the bar stays in place as a dimmed hint, with circling disabled.
  EXPECT_EQ(view->bar()["title"], "Click a take to watch it");
  EXPECT_EQ(view->bar()["opacity"].toDouble(), 0.7);
  EXPECT_FALSE(view->bar()["circleEnabled"].toBool());

  EXPECT_TRUE(view->click("t2", false, false));  // plain: opens
  EXPECT_EQ(film->layers().openTakeID(), "t2");
  // The open take is cleared but the pick on t2 remains, and that pick is what the C key circles
  // next.
  film->layers().setOpenTakeID(std::nullopt);
  EXPECT_TRUE(view->keyPress(Qt::Key_C, "c", Qt::NoModifier));
  EXPECT_TRUE(film->dailies().take("t2").circled);
  EXPECT_EQ(undo.undoName(), "Circle Take");
  // With Control held the key is not taken, so shortcuts that use it can get through.
  EXPECT_FALSE(view->keyPress(Qt::Key_C, "c", Qt::ControlModifier));

  // The plain pick on t2 is dropped here, and the next plain click toggles it back in because
  // select mode is now on. The picks read t2, t1 in grid order, not in the order clicked.
  view->click("t1", false, true);  // command: select mode, only t1
  view->click("t2", false, false);
  EXPECT_EQ(view->pickedShown(), (QStringList{"t2", "t1"}));
  EXPECT_EQ(view->bar()["title"], "2 takes");
  // Both picks are circled by now, t1 from the set-up and t2 by the C key, so the button offers
  // the reverse.
  EXPECT_EQ(view->bar()["circle"], "Uncircle");
  EXPECT_EQ(view->bar()["middle"], "Move…");
  EXPECT_EQ(view->payload("t1"), "t2\nt1");
  // Shift does not block a single-key command. Afterwards both picks are unusable, so the bar
  // offers "Usable Again" and disables circling.
  EXPECT_TRUE(view->keyPress(Qt::Key_X, "X", Qt::ShiftModifier));
  EXPECT_TRUE(film->dailies().take("t1").unusable);
  EXPECT_TRUE(film->dailies().take("t2").unusable);
  EXPECT_EQ(view->bar()["usable"], "Usable Again");
  EXPECT_FALSE(view->bar()["circleEnabled"].toBool());

  EXPECT_TRUE(view->keyPress(Qt::Key_M, "m", Qt::NoModifier));
  EXPECT_TRUE(view->showMove());
  // Choosing a scene moves the picks and closes the picker in one call.
  view->moveTo(QString::fromStdString(hall));
  EXPECT_FALSE(view->showMove());
  EXPECT_EQ(film->dailies().take("t1").sceneID, hall);
  EXPECT_EQ(undo.undoName(), "Move Takes");
  // The moved takes stay picked though no longer shown: the move picker still gets them.
  EXPECT_EQ(view->selectionList().size(), 2);
  EXPECT_EQ(view->moveTitle(), "Move 2 takes to");
  EXPECT_TRUE(view->pickedShown().isEmpty());

  // Ends select mode and clears the two picks that went to Hall. Kitchen now shows t3, t4, t5,
  // with t3 among them because hiding set-aside takes is off.
  EXPECT_TRUE(view->escape());
  EXPECT_FALSE(view->selecting());
  EXPECT_TRUE(view->arrowKey(Qt::Key_Down));
  EXPECT_EQ(view->pickedShown(), (QStringList{"t3"}));  // the anchor moved away: the first take
}

TEST_F(DailiesTakeGridTest, AFrozenPickedTakeHoldsWhicheverWayTheGridIsSetUp) {
  DailiesPreview frozen;
  frozen.selectedTakeID = "t2";
  // A preview can arrive before or after the scene is set. Setting the scene resets picks and
  // filter, so the view has to keep the frozen pick through that reset in the one order and apply
  // it on top in the other.
  for (bool previewFirst : {true, false}) {
    SCOPED_TRACE(previewFirst);
    DailiesSceneViewModel view;
    view.setFilmObject(film.get());
    if (previewFirst) view.setPreviewMap(frozen.toVariant());
    view.setScene(kitchen);
    if (!previewFirst) view.setPreviewMap(frozen.toVariant());
    EXPECT_EQ(view.selectionList(), QStringList{"t2"});
    EXPECT_FALSE(view.selecting());
    EXPECT_EQ(view.bar()["title"], "A T1");
    // Another scene starts afresh, the frozen pick aside.
    view.setFilter(DailiesSceneViewModel::Filter::circled);
    view.setScene(hall);
    EXPECT_EQ(view.filter(), DailiesSceneViewModel::Filter::all);
  }
}

TEST_F(DailiesTakeGridTest, CardsSayTheirStatusAndTheirSpokenLabel) {
  // The failed index record carries the fingerprint taken from t4's own asset. It is saved before
  // the change below, whose refresh reloads the film.
  TakeIndex failed("t4", IndexState::failed, TakeIndex::fingerprintOf(film->queries().asset("t4").value()), 10);
  store->index().saveTakeIndex(failed);
  change([&](Dailies& d) {
    d.takes["t4"].circled = true;
    // Three flags, because the card and the spoken label differ: the card shows the first two, the
    // label reads them all.
    d.takes["t5"].flags = {"Flubbed line at 0:31", "Soft at 0:06", "Boom in shot"};
    d.takes["t5"].setupCode.reset();
    d.takes["t5"].code = "Pickup";
    // Groups t6 with t1 and makes t6 the take whose sound is used. t6 is not circled itself, but
    // t1 is, so t6 reports the circle it shares with "A T3".
    d.syncGroups = std::vector<SyncGroup>{{"sync-1", "t6", {{"t6", 0, 1}, {"t1", 0.5, 0.9}}}};
  });
  using S = DailiesTakeCard::Status;
  struct Case {
    const char* id;
    std::optional<S> status;
  };
  // The table also fixes which status wins: t4 is circled, yet the failed look is what its card
  // shows. For t2 the hint stops after the suggestion's first sentence, so "Steady." is missing.
  const Case cases[] = {
      {"t3", S{"Not usable as a take", "disabled", ""}},
      {"t4", S{"Couldn’t look at this take", "disabled", ""}},
      {"t1", S{"Circled", "director", ""}},
      {"t2", S{"Suggested", "agent", "Take this one, the best read."}},
      {"t5", S{"Flubbed line at 0:31 · Soft at 0:06", "disabled", ""}},
      {"t6", S{"Circled with A T3", "directorFaint",
               "The same moment as A T3, which you circled. The editor treats it as circled too."}},
      {"t7", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(DailiesTakeCard::status(*film, film->dailies().take(c.id)), c.status);
  }
  // The code "Pickup" yields neither a setup nor a take number, so both places in the spoken label
  // stay empty, while "T1" with setup A reads "A Take 1". The visible code below still shows
  // "Pickup" whole.
  EXPECT_EQ(DailiesTakeCard::accessibilityText(*film, film->dailies().take("t5")),
            " Take , 30 seconds. t5.mov. Not circled. Flubbed line at 0:31. Soft at 0:06. Boom in shot");
  // The spoken suggestion is shorter than the card's: it stops at the first comma and starts in
  // lower case.
  EXPECT_EQ(DailiesTakeCard::accessibilityText(*film, film->dailies().take("t2")),
            "A Take 1, 10 seconds. t2.mov. Suggested by the editor: take this one. Not circled");
  EXPECT_EQ(DailiesTakeCard::code(*film, film->dailies().take("t5")), "Pickup");

  const auto sound = DailiesSyncBadge::badge(*film, "t6");
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->names, "A T3");
  EXPECT_EQ(sound->help,
            "In sync with A T3 by sound. The cut uses this take’s sound. Right-click for Not in Sync or Use This "
            "Take’s Sound.");
  EXPECT_EQ(sound->accessibility, "In sync with A T3, its sound is used");
  // Both takes of the group have a badge, but only t6 supplies the sound; t2 is in no group and
  // gets none.
  EXPECT_FALSE(DailiesSyncBadge::badge(*film, "t1")->soundIsCut);
  EXPECT_FALSE(DailiesSyncBadge::badge(*film, "t2"));
}

TEST_F(DailiesTakeGridTest, TheTakeMenuShowsAndEnablesItsItemsByTheTakes) {
  TakeIndex failed("t4", IndexState::failed, TakeIndex::fingerprintOf(film->queries().asset("t4").value()), 10);
  store->index().saveTakeIndex(failed);
  change([&](Dailies& d) {
    d.syncGroups = std::vector<SyncGroup>{{"sync-1", "t6", {{"t6", 0, 1}, {"t1", 0.5, 0.9}}}};
  });
  using A = DailiesTakeMenu::Action;
  using Item = DailiesTakeMenu::Item;
  const Item circle{A::circle, "Circle", true}, play{A::play, "Play", true}, move{A::move, "Move to Scene", true},
      notUsable{A::usable, "Not Usable", true}, reveal{A::reveal, "Show in Files", true, true};
  struct Case {
    const char* name;
    Ids ids;
    std::vector<Item> items;
  };
  // With several takes the menu speaks for all of them: t1 is circled but t4 and t2 are not, so it
  // says "Circle", and Play is disabled. One failed take is enough to turn "Transcribe Again" into
  // "Try Again", and t1's sync items are gone. For t6 alone, "Use This Take’s Sound" is shown but
  // disabled, as its sound is already used.
  const Case cases[] = {
      {"one plain take with sound",
       {"t2"},
       {circle, play, move, notUsable, {A::transcribe, "Transcribe Again"}, reveal}},
      {"one unusable take",
       {"t3"},
       {{A::circle, "Circle", false},
        play,
        move,
        {A::usable, "Usable Again"},
        {A::transcribe, "Transcribe Again"},
        reveal}},
      {"the sound take of its group",
       {"t6"},
       {circle,
        play,
        move,
        notUsable,
        {A::useSound, "Use This Take’s Sound", false, true},
        {A::notInSync, "Not in Sync"},
        {A::transcribe, "Transcribe Again"},
        reveal}},
      {"a circled angle of the group",
       {"t1"},
       {{A::circle, "Uncircle"},
        play,
        move,
        notUsable,
        {A::useSound, "Use This Take’s Sound", true, true},
        {A::notInSync, "Not in Sync"},
        {A::transcribe, "Transcribe Again"},
        reveal}},
      {"a take without sound", {"t8"}, {circle, play, move, notUsable, reveal}},
      {"a take not logged", {"asset-1"}, {circle, play, move, notUsable, {A::transcribe, "Transcribe Again"}, reveal}},
      {"three, the second failed",
       {"t1", "t4", "t2"},
       {circle, {A::play, "Play", false}, move, notUsable, {A::tryAgain, "Try Again"}, reveal}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DailiesTakeMenu::items(*film, c.ids), c.items);
  }

  using Scene = DailiesTakeMenu::SceneItem;
  const Scene unsorted{std::nullopt, "Unsorted", true, true};
  // A scene is disabled when the takes are already in it. With t1 in Kitchen and t6 in Hall both
  // stay enabled, since either choice moves one of them. For the take that is not logged both
  // scenes are disabled.
  EXPECT_EQ(DailiesTakeMenu::scenes(*film, {"t1"}),
            (std::vector<Scene>{{kitchen, "1 Kitchen", false}, {hall, "2 Hall", true}, unsorted}));
  EXPECT_EQ(DailiesTakeMenu::scenes(*film, {"t1", "t6"}),
            (std::vector<Scene>{{kitchen, "1 Kitchen", true}, {hall, "2 Hall", true}, unsorted}));
  EXPECT_EQ(DailiesTakeMenu::scenes(*film, {"asset-1"}),
            (std::vector<Scene>{{kitchen, "1 Kitchen", false}, {hall, "2 Hall", false}, unsorted}));

  DailiesTakeMenuModel menu;
  menu.setFilmObject(film.get());
  menu.setIDs({"t7"});
  // pick() takes an item's position in the list. Play and move come back by name for the caller to
  // carry out; an empty string means the menu did the work itself, as with position 3, "Not
  // Usable".
  EXPECT_EQ(menu.pick(1), "play");
  EXPECT_EQ(menu.pick(2), "move");
  // Scene positions follow the submenu: 0 Kitchen, 1 Hall, 2 Unsorted.
  menu.pickScene(0);
  EXPECT_EQ(film->dailies().take("t7").sceneID, kitchen);
  EXPECT_EQ(undo.undoName(), "Move Take");
  menu.pickScene(2);
  EXPECT_EQ(film->dailies().take("t7").sceneID, std::nullopt);
  EXPECT_EQ(menu.pick(3), "");
  EXPECT_TRUE(film->dailies().take("t7").unusable);
  EXPECT_EQ(undo.undoName(), "Mark Not Usable");
  // "Not in Sync" takes the take out of its group in the store, with no undo step.
  menu.setIDs({"t6"});
  const int64_t before = dailiesEvents();
  const std::string lastUndo = undo.undoName();
  // Position 5 exists only because t6 is in a sync group: circle, play, move, usable and use sound
  // take 0 to 4, then comes "Not in Sync".
  EXPECT_EQ(menu.pick(5), "");
  EXPECT_EQ(dailiesEvents(), before + 1);
  EXPECT_FALSE(film->dailies().syncGroup("t6"));
  EXPECT_EQ(undo.undoName(), lastUndo);
}

TEST_F(DailiesTakeGridTest, TheMovePickerMarksTheGuessOfOneTakeOnly) {
  auto guessed = [&](const Ids& ids) {
    std::vector<std::string> out;
    // A star after the title marks the row flagged as the guess, so titles, order and mark are
    // compared in one go.
    for (const auto& row : DailiesMovePicker::rows(*film, ids))
      out.push_back(row.toMap()["title"].toString().toStdString() + (row.toMap()["guess"].toBool() ? "*" : ""));
    return out;
  };
  EXPECT_EQ(guessed({"t7"}), (std::vector<std::string>{"1 Kitchen", "2 Hall*", "Unsorted"}));
  // t7 still has its guess, but with a second take picked no row is marked.
  EXPECT_EQ(guessed({"t7", "t8"}), (std::vector<std::string>{"1 Kitchen", "2 Hall", "Unsorted"}));
  EXPECT_EQ(DailiesMovePicker::title(1), "Move take to");
  EXPECT_EQ(DailiesMovePicker::title(0), "Move 0 takes to");
}

TEST_F(DailiesTakeGridTest, BinsCountGuessAndBringTakesBack) {
  DailiesBinGridModel bin;
  bin.setFilmObject(film.get());
  // A new model shows the unsorted takes until another bin is set.
  EXPECT_EQ(bin.order(), (Ids{"t7", "t8"}));
  EXPECT_EQ(bin.subtitle(),
            "2 takes the editor couldn't place with confidence. Drag one onto a scene, or accept a guess.");
  EXPECT_EQ(bin.acceptTitle(), "Accept 1 guess");
  EXPECT_TRUE(bin.acceptEnabled());
  const auto guess = bin.guessRow(film->dailies().take("t7"));
  // Scenes are named by their place in the list, so Hall, the second scene, is 2.
  EXPECT_EQ(guess["text"], "Probably 2");
  EXPECT_EQ(guess["help"], "Move to 2 Hall, the editor's guess");
  EXPECT_EQ(guess["accessibility"], "Move to scene 2 (editor's guess)");
  EXPECT_EQ(bin.guessRow(film->dailies().take("t8"))["text"], "soft · room tone · No guess");
  EXPECT_EQ(bin.columns(), 5);
  // Flags are lower-cased as text, letters beyond ASCII included.
  const std::pair<std::vector<std::string>, QString> lines[] = {
      {{}, "No guess"},
      {{"ÉCHO", "Ärger"}, "écho · ärger · No guess"},
      {{"ΣΟΦΊΑ"}, "σοφία · No guess"},
  };
  for (const auto& [flags, text] : lines) {
    SCOPED_TRACE(text.toStdString());
    // Works on a copy with other flags: guessRow reads the take it is handed, so neither the store
    // nor the film has to change.
    TakeInfo take = film->dailies().take("t8");
    take.flags = flags;
    EXPECT_EQ(bin.guessRow(take)["text"], text);
  }

  // Accepting moves only takes that have a guess: t7 goes to Hall and t8 stays behind.
  bin.accept();
  EXPECT_EQ(film->dailies().take("t7").sceneID, hall);
  EXPECT_EQ(undo.undoName(), "Accept Guesses");
  // The trailing space matters: "1 takes" would also begin with "1 take", so it is the space that
  // proves the singular.
  EXPECT_EQ(bin.subtitle().left(7), "1 take ");
  EXPECT_EQ(bin.acceptTitle(), "Accept 0 guesses");
  EXPECT_FALSE(bin.acceptEnabled());
  bin.moveToGuess("t8");  // no guess: stays
  EXPECT_EQ(film->dailies().take("t8").sceneID, std::nullopt);
  // Setting t8 aside empties this bin although t8 still has no scene, so the unsorted bin must
  // leave out unusable takes.
  bin.setAside("t8");
  EXPECT_EQ(bin.emptyTitle(), "Everything's in a scene.");
  EXPECT_EQ(bin.subtitle().left(8), "0 takes ");

  bin.setBin("dailies:unusable");
  // This bin gathers set-aside takes from anywhere, t3 from Kitchen and t8 from no scene, which is
  // why each card's footer names the place.
  EXPECT_EQ(bin.order(), (Ids{"t3", "t8"}));
  EXPECT_EQ(bin.card("t8")["footer"].toMap()["text"], "Not in a scene");
  EXPECT_EQ(bin.card("t3")["footer"].toMap()["text"], "1 Kitchen");
  bin.usableAgain("t8");
  EXPECT_EQ(undo.undoName(), "Mark Usable");
  EXPECT_EQ(bin.order(), (Ids{"t3"}));
  EXPECT_EQ(bin.subtitle(), "1 take set aside. They're never used in a cut.");
}

}  // namespace
