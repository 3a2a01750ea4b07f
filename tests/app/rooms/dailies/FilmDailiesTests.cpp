// The dailies log's queries and changes on a real film: queries as tables of
// cases, changes with their undo groups on the real undo manager, and one
// "dailies.updated" event per store step read back with the sqlite3 shell.

#include "app/AppTestSupport.hpp"
#include "app/models/DailiesFormat.hpp"
#include "app/models/FilmDailies.hpp"
#include "app/models/FilmModel.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/DirectingValues.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Stands for "no number" in the take order. As the largest 64-bit value it sorts after the other
// numbers, and a code whose digits spell this very value can't be told apart from one without
// digits.
constexpr int64_t noNumber = std::numeric_limits<int64_t>::max();

// The path is built from the id and nothing here creates the file, so tests on this asset must
// stay with what the project records about it.
MediaAsset dailiesFootage(const std::string& id, double seconds) {
  MediaAsset a;
  a.id = id;
  a.name = id + ".mov";
  a.path = "/v/" + id + ".mov";
  a.duration = sec(seconds);
  a.video = {VideoStream(1, 1920, 1080, 24)};
  a.audio = {AudioStream(2, 0, "Main", 2, 48000, std::nullopt, {})};
  return a;
}

TakeInfo takeInfo(const std::string& id) {
  TakeInfo t;
  t.assetID = id;
  return t;
}

// Takes t1..t6 after the fixture's asset-1; scenes 1 "Kitchen" (setups A, B),
// 2 "Hall" and 3 "Roof".
class FilmDailiesTest : public DirectingFixture {
protected:
  // Declared before film so that it is destroyed after it: the film model holds a plain pointer to
  // this undo manager.
  UndoManager undo;
  std::unique_ptr<FilmModel> film;
  std::string kitchen, hall, roof;

  // The order matters: assets first, then scenes, then a take for each new asset, and the film
  // model last. It therefore opens on a filled store, and the undo manager, attached only then,
  // starts without steps.
  void SetUp() override {
    DirectingFixture::SetUp();
    // Six assets of ten seconds each. The fixture's own asset-1 gets no take entry below, which
    // lets tests tell assets from logged takes.
    store->update(store->revision(), "takes", "r", "Takes", [](Project& p) {
      for (int i = 1; i <= 6; ++i) p.assets.push_back(dailiesFootage("t" + std::to_string(i), 10));
    });
    kitchen = store->dailies().addScene("Kitchen").id;
    hall = store->dailies().addScene("Hall").id;
    roof = store->dailies().addScene("Roof").id;
    change([&](Dailies& d) {
      d.scenes[0].setups = {{"A", "Wide"}, {"B", "Close"}};
      // The map key and the take's assetID must be the same id, since queries look takes up by key
      // and report assetID.
      for (int i = 1; i <= 6; ++i) d.takes["t" + std::to_string(i)] = takeInfo("t" + std::to_string(i));
    });
    open();
  }
  void open() {
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
  }
  // Writes straight to the store, past the film model and its undo manager. A test has to call
  // film->refresh(true) before asking the film, and must read lastEvent() after this call, because
  // the write itself logs a "dailies.updated" event.
  template <class F>
  void change(F&& f) {
    store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "set up", std::forward<F>(f));
  }
  // Makes a new FilmDailies for each call, so whatever carries over from one step to the next
  // lives in the film model or the store.
  FilmDailies log() { return FilmDailies(*film); }
  // Asks the film model rather than the store, so it also checks that the model has taken up the
  // change just made.
  std::optional<std::string> sceneOf(const std::string& id) { return film->dailies().take(id).sceneID; }
  // Counts strictly after the given event id. It reads the database through the shell, so it sees
  // what was really committed and not what the model believes.
  int64_t dailiesEventsSince(int64_t since) {
    return std::stoll(
        cli("SELECT COUNT(*) FROM events WHERE kind = 'dailies.updated' AND id > " + std::to_string(since) + ";"));
  }
};

}  // namespace

// The scene's number picks the picture: 7 gives room, 0 and 1 give night, 3 gives dusk. A guessed
// scene is used when the take isn't filed in one, and a take with neither, or with a scene that
// doesn't exist, falls back to room.
TEST_F(FilmDailiesTest, PlaceholderArtFollowsTheSceneThenTheGuess) {
  change([&](Dailies& d) {
    d.scenes[1].number = 7;
    d.scenes[2].number = 0;
    d.takes["t1"].sceneID = hall;  // scene 7
    d.takes["t2"].sceneID = roof;  // scene 0
    d.takes["t3"].guessSceneID = kitchen;
    d.takes["t4"].sceneID = "scene-gone";
    // A fourth scene carrying number 3, because the fixture's third scene was just renumbered to
    // 0.
    d.scenes.push_back({"scene-3", 3, "Three", false, {}});
    d.takes["t5"].guessSceneID = "scene-3";
  });
  film->refresh(true);
  struct Case {
    const char* id;
    FootageArt art;
  };
  // t3 follows its guess to scene 1, and t5 its guess to scene 3. The id "unlogged" has no take
  // entry at all and still gets an answer.
  for (const auto& c : {Case{"t1", FootageArt::room}, Case{"t2", FootageArt::night}, Case{"t3", FootageArt::night},
                        Case{"t4", FootageArt::room}, Case{"t5", FootageArt::dusk}, Case{"t6", FootageArt::room},
                        Case{"unlogged", FootageArt::room}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(log().dailiesArt(c.id), c.art);
  }
}

// Declared setups come first in their declared order, even when empty like A. Codes found only on
// takes follow, without a description, and takes with no setup close the list under an empty code.
TEST_F(FilmDailiesTest, ScenesGroupTheirTakesByDeclaredSetupsThenByTheirOwn) {
  change([&](Dailies& d) {
    auto file = [&](const char* id, std::optional<std::string> setup, std::optional<std::string> code) {
      d.takes[id].sceneID = kitchen;
      d.takes[id].setupCode = setup;
      d.takes[id].code = code;
    };
    // T10 is filed before T2 on purpose: sorting the codes as text would keep T10 first, while
    // sorting by number puts T2 ahead.
    file("t1", "B", "T10");
    file("t2", "B", "T2");
    file("t3", "B", "T");
    file("t4", "C", "C-1");
    file("t5", std::nullopt, "x");
    d.takes["t5"].unusable = true;  // set aside, still one of the scene's
    file("t6", std::nullopt, "y");
  });
  film->refresh(true);
  const auto groups = log().dailiesSetups(kitchen);
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0], (DailiesSetupGroup{"A", "Wide", {}}));
  EXPECT_EQ(groups[1].code, "B");
  EXPECT_EQ(groups[2].code, "C");
  EXPECT_EQ(groups[2].description, "");
  EXPECT_EQ(groups[3].code, "");
  EXPECT_EQ(groups[3].description, "Other takes");
  // The flat take list must run in the same order as the groups: B's three takes, then C's one,
  // then the two without a setup.
  std::vector<std::string> takeOrder;
  for (const auto& t : log().dailiesTakes(kitchen)) takeOrder.push_back(t.assetID);
  // T2 before T10, the code without digits last; no digits: by asset id.
  EXPECT_EQ(takeOrder, (std::vector<std::string>{"t2", "t1", "t3", "t4", "t5", "t6"}));
  // An unknown scene gives no groups at all, not even the closing one for other takes.
  EXPECT_TRUE(log().dailiesSetups("scene-none").empty());
}

// A take whose scene no longer exists counts as unsorted, like one never filed. Being set aside
// outranks that: t2 shows up only among the unusable, and t4 is listed there although its scene
// still exists.
TEST_F(FilmDailiesTest, BinsCountsAndRunningTime) {
  change([&](Dailies& d) {
    d.takes["t1"].sceneID = "scene-deleted";
    d.takes["t2"].sceneID = "scene-deleted";
    d.takes["t2"].unusable = true;
    d.takes["t3"].sceneID = hall;
    d.takes["t3"].circled = true;
    d.takes["t4"].sceneID = hall;
    d.takes["t4"].circled = true;
    d.takes["t4"].unusable = true;         // circled and set aside still counts
    d.takes["ghost"] = takeInfo("ghost");  // no asset: never listed
  });
  film->refresh(true);
  std::vector<std::string> unsorted;
  for (const auto& t : log().dailiesUnsorted()) unsorted.push_back(t.assetID);
  EXPECT_EQ(unsorted, (std::vector<std::string>{"t1", "t5", "t6"}));
  std::vector<std::string> aside;
  for (const auto& t : log().dailiesUnusable()) aside.push_back(t.assetID);
  EXPECT_EQ(aside, (std::vector<std::string>{"t2", "t4"}));
  // t1 to t6 are logged. asset-1 has no take entry and "ghost" has no asset, so neither is
  // counted.
  EXPECT_EQ(log().dailiesLogged().size(), 6u);
  EXPECT_EQ(log().dailiesCircles(hall), 2);
  EXPECT_EQ(log().dailiesCircles(kitchen), 0);
  // The sum runs over the film's assets, not its logged takes: asset-1 brings 60 seconds without
  // being logged, and the takes set aside still bring their 10 each, making 120.
  EXPECT_DOUBLE_EQ(log().dailiesTotalSeconds(), 60 + 6 * 10);

  // A length without seconds (the store refuses one; a preview can hold it)
  // adds nothing rather than making the total NaN.
  FilmModel preview;
  // Starts from the same project as the real film, so the expected total stays 120 and any
  // difference would come from the odd asset alone.
  Project p = *film->project();
  MediaAsset odd = dailiesFootage("odd", 0);
  odd.duration = MediaTime(5, 0);
  p.assets.push_back(odd);
  preview.state().setProject(p);
  EXPECT_DOUBLE_EQ(FilmDailies(preview).dailiesTotalSeconds(), 120);
}

// Takes in one sync group are angles of the same moment. The query names the code of another
// circled angle, but only while the asked take isn't circled itself. A take outside the group,
// like t3, gets nothing.
TEST_F(FilmDailiesTest, AnotherAngleCircledIsNamed) {
  SyncGroup group;
  group.id = "sync-1";
  group.soundAssetID = "t1";
  group.takes = {{"t1", 0, 1}, {"t2", 0, 1}};
  group.method = "sound";
  store->dailies().saveSync({group}, {"t1", "t2"}, true);
  // The code is what the query returns, so it has to be in the store before the refresh.
  change([](Dailies& d) { d.takes["t2"].code = "2B-1"; });
  film->refresh(true);
  EXPECT_EQ(log().circledAngle("t1"), std::nullopt);
  film->director().setCircle("t2", true);
  EXPECT_EQ(log().circledAngle("t1"), "2B-1");
  // With both angles circled there is nothing left to point out, so t1's answer goes back to none.
  film->director().setCircle("t1", true);
  EXPECT_EQ(log().circledAngle("t1"), std::nullopt);
  EXPECT_EQ(log().circledAngle("t3"), std::nullopt);
}

// The short form depends on the shape of the trimmed text. With a line break it is the first line
// untouched; on a single line it is the part before a comma, full stop or em dash, starting in
// lower case. The split instead divides after the first sentence and has no second part when
// nothing follows.
TEST(DailiesTexts, SuggestionsInShortAndSplit) {
  struct Case {
    std::optional<std::string> text;
    std::optional<std::string> shortForm;
    std::optional<SuggestionReason> split;
  };
  // Row by row: text made only of separators is returned whole instead of becoming empty, and text
  // made only of white space counts as no suggestion. A line break without a full stop before it
  // doesn't split the reason; it turns into a space, as in "One Two".
  const Case cases[] = {
      {"  Keeps the laugh; best energy.\nAlso: sound is clean  ", "Keeps the laugh; best energy.",
       SuggestionReason{"Keeps the laugh; best energy.", "Also: sound is clean"}},
      {"Best energy, clean sound", "best energy", SuggestionReason{"Best energy, clean sound", std::nullopt}},
      {"Best read, clean sound", "best read", SuggestionReason{"Best read, clean sound", std::nullopt}},
      {"Strong read. Second half drifts.", "strong read", SuggestionReason{"Strong read.", "Second half drifts."}},
      {"Wait. \t", "wait", SuggestionReason{"Wait.", std::nullopt}},
      {"Strong read. \u00A0Second half drifts.", "strong read",
       SuggestionReason{"Strong read.", "Second half drifts."}},
      {"\xC3\x89nergie \xE2\x80\x94 best", "\xC3\xA9nergie ",
       SuggestionReason{"\xC3\x89nergie \xE2\x80\x94 best", std::nullopt}},
      {",,;", ",,;", SuggestionReason{",,;", std::nullopt}},
      {" \n\t ", std::nullopt, std::nullopt},
      // White space and line breaks of any kind: a no-break space, the line
      // and paragraph separators, the next-line character.
      {"\u00A0Best read\u00A0", "best read", SuggestionReason{"Best read", std::nullopt}},
      {"\u00A0\u2028\u3000", std::nullopt, std::nullopt},
      {"First look\u2028then the rest", "First look", SuggestionReason{"First look then the rest", std::nullopt}},
      {"Clean take.\u2029Sound drifts", "Clean take.", SuggestionReason{"Clean take.", "Sound drifts"}},
      {"One\u0085Two", "One", SuggestionReason{"One Two", std::nullopt}},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // An optional can't be streamed into the trace as it is, so a missing text gets a readable
    // label.
    SCOPED_TRACE(c.text.value_or("(none)"));
    TakeInfo t;
    t.suggestion = c.text;
    EXPECT_EQ(suggestionShort(t), c.shortForm);
    EXPECT_EQ(suggestionReason(t), c.split);
  }
}

// The digits of the whole code are joined into one number, so "3A-12" reads as 3, 1, 2 and gives
// 312. Only the ASCII digits count, leading zeros drop out, and a value past the 64-bit range
// sorts last instead of wrapping round.
TEST(DailiesTexts, TakeNumbersReadTheCodesDigitsOrSortLast) {
  struct Case {
    std::optional<std::string> code;
    int64_t number;
  };
  const Case cases[] = {
      {"3A-12", 312},
      {"T2", 2},
      {"T", noNumber},
      {std::nullopt, noNumber},
      {"T9223372036854775807", noNumber},
      {"T9223372036854775808", noNumber},  // past the range
      {"T99999999999999999999999", noNumber},
      {"T\xC2\xBD", noNumber},  // a fraction is numeric but no digit
      {"T\xD9\xA3", noNumber},  // another script's digit
      {"T007", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code.value_or("(none)"));
    TakeInfo t;
    t.code = c.code;
    EXPECT_EQ(takeNumber(t), c.number);
  }
}

// Without a given plural the count adds an "s", and zero takes the plural. Durations are rounded
// to whole minutes before being split into hours.
TEST(DailiesTexts, CountsAndDurations) {
  EXPECT_EQ(DailiesFormat::count(1, "take"), "1 take");
  EXPECT_EQ(DailiesFormat::count(0, "take"), "0 takes");
  EXPECT_EQ(DailiesFormat::count(2, "take"), "2 takes");
  EXPECT_EQ(DailiesFormat::count(3, "scene", "scenes"), "3 scenes");
  EXPECT_EQ(DailiesFormat::count(2, "shot", "shots"), "2 shots");
  struct Case {
    double seconds;
    const char* text;
  };
  // The rounding comes first: 3569 seconds are 59.48 minutes and stay at 59, while 3570 are 59.5,
  // round up to 60 and become one hour. Exact halves go up, as 30 and 90 show; a negative or NaN
  // length reads as zero.
  for (const auto& c :
       {Case{3725, "1 h 2 m"}, Case{3569, "59 m"}, Case{3570, "1 h 0 m"}, Case{29, "0 m"}, Case{30, "1 m"},
        Case{89.9, "1 m"}, Case{90, "2 m"}, Case{11520, "3 h 12 m"}, Case{-30, "0 m"}, Case{std::nan(""), "0 m"}}) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(DailiesFormat::hoursMinutes(c.seconds), c.text);
  }
  // Out of range clamps to a text, never undefined behaviour.
  EXPECT_EQ(DailiesFormat::hoursMinutes(std::numeric_limits<double>::infinity()).back(), 'm');
  // Both values lie far beyond the clamp, so they must end in the same text.
  EXPECT_EQ(DailiesFormat::hoursMinutes(1e300), DailiesFormat::hoursMinutes(std::numeric_limits<double>::max()));
}

// A name is trimmed of Unicode white space before it is compared. If nothing is left, if it equals
// the current title or if the scene is unknown, neither an event nor an undo step may appear.
TEST_F(FilmDailiesTest, RenamingASceneTrimsAndUndoes) {
  const int64_t since = lastEvent();
  for (const char* same : {"Kitchen", "  Kitchen \n", " \t\n", "\u00A0Kitchen\u2028", "\u00A0\u3000"}) {
    SCOPED_TRACE(same);
    log().renameScene(kitchen, same);
  }
  log().renameScene("scene-none", "Hallway");
  // Checked once after all the attempts above, so a single stray step from any of them fails here.
  EXPECT_FALSE(undo.canUndo());
  EXPECT_EQ(dailiesEventsSince(since), 0);

  log().renameScene(kitchen, "\u00A0Hallway\u2029");
  EXPECT_EQ(film->queries().scene(kitchen)->title, "Hallway");
  EXPECT_EQ(undo.undoName(), "Rename Scene");
  undo.undo();
  EXPECT_EQ(film->queries().scene(kitchen)->title, "Kitchen");
  EXPECT_EQ(undo.redoName(), "Rename Scene");
  undo.redo();
  EXPECT_EQ(film->queries().scene(kitchen)->title, "Hallway");
  // The rename, its undo and its redo each write to the store, which makes three events. The
  // ignored names before them add none.
  EXPECT_EQ(dailiesEventsSince(since), 3);
}

// Each take that really moves is a store step of its own, while the whole call is one undo group.
TEST_F(FilmDailiesTest, MovingTakesIsOneUndoGroupThatSkipsTakesAlreadyThere) {
  change([&](Dailies& d) {
    d.takes["t2"].sceneID = hall;
    d.takes["t3"].sceneID = kitchen;
  });
  film->refresh(true);
  const int64_t since = lastEvent();
  // t2 is already in the hall, so only t1 and t3 are written: two events for three ids.
  log().moveTakes({"t1", "t2", "t3"}, hall);
  EXPECT_EQ(dailiesEventsSince(since), 2);
  EXPECT_EQ(undo.undoCount(), 1);
  EXPECT_EQ(undo.undoName(), "Move Takes");
  EXPECT_EQ(sceneOf("t1"), hall);
  EXPECT_EQ(sceneOf("t3"), hall);
  // One undo puts each take back where it came from: t1 to no scene and t3 to the kitchen. t2
  // stays, since the group never touched it.
  undo.undo();
  EXPECT_EQ(sceneOf("t1"), std::nullopt);
  EXPECT_EQ(sceneOf("t2"), hall);
  EXPECT_EQ(sceneOf("t3"), kitchen);
  undo.redo();
  EXPECT_EQ(sceneOf("t1"), hall);
  EXPECT_EQ(sceneOf("t3"), hall);

  // To its own scene: nothing written, the last step keeps its name.
  const int64_t later = lastEvent();
  log().moveTakes({"t1"}, hall);
  EXPECT_EQ(dailiesEventsSince(later), 0);
  EXPECT_EQ(undo.undoCount(), 1);
  EXPECT_EQ(undo.undoName(), "Move Takes");

  // Out of every scene; the unsorted take is skipped.
  log().moveTakes({"t1", "t4"}, std::nullopt);
  // Counted from the same mark as the move that did nothing, so the single event can only be t1
  // leaving the hall.
  EXPECT_EQ(dailiesEventsSince(later), 1);
  EXPECT_EQ(sceneOf("t1"), std::nullopt);
  std::vector<std::string> unsorted;
  for (const auto& t : log().dailiesUnsorted()) unsorted.push_back(t.assetID);
  EXPECT_EQ(unsorted.front(), "t1");
  log().moveTakes({"t5"}, roof);
  // The step's name follows the number of takes: moving one alone uses the singular.
  EXPECT_EQ(undo.undoName(), "Move Take");
}

// Filing a take in its guessed scene uses up the guess. A guess the film already knows to be dead
// is passed over in silence and keeps its value, while a move the store refuses sets the error
// line; neither is counted in the toast.
TEST_F(FilmDailiesTest, AcceptingGuessesMovesTheGuessedTakesAndCountsOnlyThoseThatLanded) {
  change([&](Dailies& d) {
    d.takes["t1"].guessSceneID = kitchen;
    d.takes["t2"].guessSceneID = hall;
    d.takes["t3"].guessSceneID = "scene-deleted";
  });
  film->refresh(true);
  const int64_t since = lastEvent();
  log().acceptGuesses();
  // t3's guess points at no existing scene, so only two of the three guesses are written.
  EXPECT_EQ(dailiesEventsSince(since), 2);
  EXPECT_EQ(sceneOf("t1"), kitchen);
  EXPECT_EQ(sceneOf("t2"), hall);
  EXPECT_EQ(film->dailies().take("t1").guessSceneID, std::nullopt);
  EXPECT_EQ(film->dailies().take("t3").guessSceneID, "scene-deleted");
  ASSERT_TRUE(film->layers().toast());
  EXPECT_EQ(film->layers().toast()->title, "Moved 2 takes. Undo Ctrl+Z");
  EXPECT_FALSE(film->layers().toast()->detail);
  EXPECT_FALSE(film->layers().toast()->actionTitle);
  EXPECT_EQ(undo.undoName(), "Accept Guesses");
  undo.undo();
  EXPECT_EQ(sceneOf("t1"), std::nullopt);
  EXPECT_EQ(sceneOf("t2"), std::nullopt);
  EXPECT_EQ(film->dailies().take("t1").guessSceneID, std::nullopt);  // the guess stays gone

  // A scene deleted behind the model's back: that move is refused, counted out.
  change([&](Dailies& d) {
    // The undo above didn't bring back the guesses of t1 and t2, so only t4 and t5 are in play for
    // this round.
    d.takes["t4"].guessSceneID = roof;
    d.takes["t5"].guessSceneID = hall;
  });
  film->refresh(true);
  // Clears the earlier toast so that the check below can't pass on the old one.
  film->layers().setToast(std::nullopt);
  // Deleted in the store after the refresh, so the film still believes the scene exists and tries
  // the move. Refreshing after this line would make the film skip the guess without an error.
  store->dailies().deleteScene(roof);
  log().acceptGuesses();
  EXPECT_EQ(film->error(), "Scene not found.");
  ASSERT_TRUE(film->layers().toast());
  EXPECT_EQ(film->layers().toast()->title, "Moved 1 take. Undo Ctrl+Z");

  // Every move refused: the error line alone, no toast of success.
  change([&](Dailies& d) { d.takes["t6"].guessSceneID = kitchen; });
  film->refresh(true);
  film->layers().setToast(std::nullopt);
  store->dailies().deleteScene(kitchen);
  log().acceptGuesses();
  EXPECT_FALSE(film->layers().toast());

  // Nothing guessed: nothing happens.
  film->refresh(true);
  const int steps = undo.undoCount();
  log().acceptGuesses();
  EXPECT_EQ(undo.undoCount(), steps);
}

// A toggle looks at the takes it may change as one set: if at least one of them is off, the
// missing ones are switched on, and only when they are all on are they switched off. For circles,
// unknown ids and takes set aside don't belong to the set.
TEST_F(FilmDailiesTest, TogglingCirclesAndSettingAside) {
  change([](Dailies& d) {
    d.takes["t1"].circled = true;
    d.takes["t3"].unusable = true;
  });
  film->refresh(true);
  const int64_t since = lastEvent();
  log().toggleCircles({"t1", "t2", "t3", "ghost"});  // circles t2 only
  // t1 has its circle already, t3 is set aside and "ghost" is unknown, so one write is enough for
  // four ids.
  EXPECT_EQ(dailiesEventsSince(since), 1);
  EXPECT_TRUE(film->dailies().take("t2").circled);
  EXPECT_FALSE(film->dailies().take("t3").circled);
  EXPECT_EQ(undo.undoName(), "Circle Take");
  log().toggleCircles({"t1", "t2"});  // both circled: both go
  EXPECT_FALSE(film->dailies().take("t1").circled);
  EXPECT_FALSE(film->dailies().take("t2").circled);
  EXPECT_EQ(undo.undoName(), "Uncircle Take");
  // The two removed circles were one group, so a single undo returns both.
  undo.undo();
  EXPECT_TRUE(film->dailies().take("t1").circled);
  EXPECT_TRUE(film->dailies().take("t2").circled);
  const int steps = undo.undoCount();
  // With nothing left that may be circled, the call must not leave an empty undo step behind.
  log().toggleCircles({"t3"});
  log().toggleCircles({"ghost"});
  EXPECT_EQ(undo.undoCount(), steps);

  // A circled take set aside loses its circle, and comes back uncircled.
  log().toggleUnusable({"t1"});
  EXPECT_TRUE(film->dailies().take("t1").unusable);
  EXPECT_FALSE(film->dailies().take("t1").circled);
  EXPECT_EQ(undo.undoName(), "Mark Not Usable");
  log().toggleUnusable({"t1"});
  EXPECT_FALSE(film->dailies().take("t1").unusable);
  EXPECT_FALSE(film->dailies().take("t1").circled);
  EXPECT_EQ(undo.undoName(), "Mark Usable");
  // One of two set aside: both go aside, in one step.
  const int before = undo.undoCount();
  log().toggleUnusable({"t3", "t4"});
  EXPECT_TRUE(film->dailies().take("t4").unusable);
  EXPECT_EQ(undo.undoCount(), before + 1);
  // t3 was aside before the call and so isn't part of the step: the undo frees t4 alone.
  undo.undo();
  EXPECT_FALSE(film->dailies().take("t4").unusable);
  EXPECT_TRUE(film->dailies().take("t3").unusable);
}

// Compares the last event of any kind, so a write under another event name would be noticed too.
TEST_F(FilmDailiesTest, RevealingTakesTheFilmDoesNotHaveDoesNothing) {
  const int64_t since = lastEvent();
  log().revealTakes({"ghost", "other"});
  EXPECT_EQ(lastEvent(), since);
  EXPECT_FALSE(undo.canUndo());
}

namespace {

// The id comes from the text, so two words with the same text in one transcript share an id.
// Unless given, the length is 0.4 seconds, which leaves a gap of 0.1 between words half a second
// apart.
TranscriptWord word(const std::string& text, double start, double length = 0.4) {
  return {"w-" + text, text, MediaRange(sec(start), sec(length))};
}

// Appends " [p]" to asides so that text and flag can be compared in a single string.
std::vector<std::string> lineTexts(const std::vector<DailiesLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.text + (l.parenthetical ? " [p]" : ""));
  return out;
}

}  // namespace

// Words are put in order of their start and joined until a sentence ends, a long pause comes or an
// aside begins. An opening parenthesis closes the line before it, and inside the aside neither
// full stops nor pauses break the line until the closing one.
TEST(DailiesLines, SentencesPausesAndAsides) {
  struct Case {
    const char* name;
    std::vector<TranscriptWord> words;
    std::vector<std::string> lines;
  };
  // The gap is measured from the end of one word to the start of the next. "One" ends at 0.5, so
  // "two" at 1.5 leaves 1.0 second and stays on the line, while at 2 it leaves 1.5 and starts a
  // new one. An aside that isn't closed runs to the last word and keeps its flag.
  const Case cases[] = {
      {"sentences",
       {word("Hello", 0), word("there.", 0.5), word("How", 1), word("are", 1.5), word("you?", 2)},
       {"Hello there.", "How are you?"}},
      {"a pause of one second", {word("One", 0, 0.5), word("two", 1.5)}, {"One two"}},
      {"a pause of one and a half", {word("One", 0, 0.5), word("two", 2)}, {"One", "two"}},
      {"an aside", {word("Okay", 0), word("(laughs)", 0.5), word("go", 1)}, {"Okay", "(laughs) [p]", "go"}},
      {"an aside over pauses",
       {word("(door", 0), word("slams.", 5), word("Long", 9), word("pause", 20), word("here)", 30),
        word("Action.", 31)},
       {"(door slams. Long pause here) [p]", "Action."}},
      {"an aside that never closes", {word("(music", 0), word("plays.", 9), word("on", 20)}, {"(music plays. on [p]"}},
      {"spaces kept inside, trimmed outside",
       {word(" Wait\xE2\x80\xA6 ", 0), word("go", 0.5)},
       {"Wait\xE2\x80\xA6", "go"}},
      {"out of order", {word("second.", 1), word("First", 0, 0.3)}, {"First second."}},
      {"an aside closed before a no-break space",
       {word("Okay", 0), word("(laughs)\u00A0", 0.5), word("go", 1)},
       {"Okay", "(laughs) [p]", "go"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SourceTranscript t("a", 1, "en", "test", c.words);
    EXPECT_EQ(lineTexts(FilmDailies::dailiesLines({t})), c.lines);
  }
  const auto lines = FilmDailies::dailiesLines({SourceTranscript("a", 1, "en", "test", cases[0].words)});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].id, 0);
  EXPECT_EQ(lines[1].id, 1);
  EXPECT_DOUBLE_EQ(lines[0].start, 0);
  // The line ends where its last word ends: "there." starts at 0.5 and lasts 0.4. Line ids count
  // up from 0.
  EXPECT_DOUBLE_EQ(lines[0].end, 0.9);
  EXPECT_TRUE(FilmDailies::dailiesLines(std::vector<SourceTranscript>{}).empty());
}

TEST(DailiesLines, EqualStartsKeepTheirOrderAndTheChosenTranscriptWins) {
  // Equal as rationals at different timescales: stored order stays.
  std::vector<TranscriptWord> same = {{"a", "b", MediaRange(MediaTime(1, 2), sec(0.1))},
                                      {"b", "a.", MediaRange(MediaTime(300000, 600000), sec(0.1))}};
  // 1/2 and 300000/600000 are the same moment, so the sort has to be stable; ordering ties by text
  // would put "a." first.
  EXPECT_EQ(lineTexts(FilmDailies::dailiesLines({SourceTranscript("a", 1, "en", "t", same)})),
            (std::vector<std::string>{"b a."}));
  // Without seconds a word's pause is unknown and keeps the line.
  std::vector<TranscriptWord> odd = {word("x", 0), {"y", "y", MediaRange(MediaTime(9, 0), sec(0.1))}};
  EXPECT_EQ(FilmDailies::dailiesLines({SourceTranscript("a", 1, "en", "t", odd)}).size(), 1u);

  SourceTranscript more("a", 1, "en", "more", {word("Many", 0), word("words", 0.5), word("here.", 1)});
  SourceTranscript chosen("a", 2, "en", "chosen", {word("Chosen.", 0)});
  // A selection time outranks the word count: one chosen word beats three that were not chosen.
  chosen.selectedAt = 100;
  EXPECT_EQ(lineTexts(FilmDailies::dailiesLines({more, chosen})), (std::vector<std::string>{"Chosen."}));
  chosen.selectedAt.reset();
  // Without a selection the transcript with more words wins, although it stands second in the list
  // here.
  EXPECT_EQ(lineTexts(FilmDailies::dailiesLines({chosen, more})), (std::vector<std::string>{"Many words here."}));
  SourceTranscript tie("a", 3, "en", "tie", {word("Tie.", 0)});
  // One word each and neither selected: the earlier in the list is kept.
  EXPECT_EQ(lineTexts(FilmDailies::dailiesLines({chosen, tie})), (std::vector<std::string>{"Chosen."}));
}

// A caption is looked for in steps: the stored one, then a spoken line in quotation marks, then
// the asset's name, and for a take without an asset an empty text. Asides don't count as spoken,
// so t1 falls back to its file name and t2 passes over "(music)".
TEST_F(FilmDailiesTest, CaptionsAndTranscription) {
  store->cuts().saveTranscript(SourceTranscript("t1", 2, "en", "test", {word("(music)", 0)}));
  store->cuts().saveTranscript(
      SourceTranscript("t2", 2, "en", "test", {word("(music)", 0), word("We", 1), word("go", 1.5), word("again.", 2)}));
  store->cuts().saveTranscript(SourceTranscript("t3", 2, "en", "test", {}));
  film->refresh(true);
  TakeInfo captioned = takeInfo("t2");
  captioned.caption = "Stored caption";
  EXPECT_EQ(log().dailiesCaption(captioned), "Stored caption");
  EXPECT_EQ(log().dailiesCaption(takeInfo("t1")), "t1.mov");
  EXPECT_EQ(log().dailiesCaption(takeInfo("t2")), "\xE2\x80\x9CWe go again.\xE2\x80\x9D");
  EXPECT_EQ(log().dailiesCaption(takeInfo("ghost")), "");
  // A single aside is enough to count as transcribed, but a saved transcript without words, like
  // t3's, is not.
  EXPECT_TRUE(log().dailiesIsTranscribed("t1"));
  EXPECT_FALSE(log().dailiesIsTranscribed("t3"));
  EXPECT_FALSE(log().dailiesIsTranscribed("t4"));
}

// A remark counts when it contains "flub" in either case together with a minutes:seconds time. The
// result pairs the whole remark with the time in seconds, so 2:05 becomes 2 * 60 + 5 = 125.
TEST(DailiesFlub, TheFirstRemarkWithAReadableTime) {
  struct Case {
    std::vector<std::string> flags;
    std::optional<std::pair<std::string, double>> flub;
  };
  // The seconds need two digits but may pass 59: 1:75 gives 60 + 75 = 135. Digits of another
  // script and minutes too large to hold make a remark unreadable, and the search goes on to the
  // next. A time in a remark without the word is never borrowed.
  const Case cases[] = {
      {{"Flubbed line at 0:31"}, std::pair<std::string, double>("Flubbed line at 0:31", 31)},
      {{"flub 2:05"}, std::pair<std::string, double>("flub 2:05", 125)},
      {{"flub early on", "Flub at 1:02"}, std::pair<std::string, double>("Flub at 1:02", 62)},
      {{"FLUB 1:75"}, std::pair<std::string, double>("FLUB 1:75", 135)},
      {{"late at 0:12", "flub"}, std::nullopt},
      {{"flub 1:5"}, std::nullopt},
      {{"flub \xD9\xA1:\xD9\xA2\xD9\xA3", "flub 0:04"}, std::pair<std::string, double>("flub 0:04", 4)},
      {{"flub 99999999999999999999:00", "flub 3:00"}, std::pair<std::string, double>("flub 3:00", 180)},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags.empty() ? std::string("(none)") : c.flags.front());
    TakeInfo t;
    t.flags = c.flags;
    EXPECT_EQ(FilmDailies::dailiesFlub(t), c.flub);
  }
}
