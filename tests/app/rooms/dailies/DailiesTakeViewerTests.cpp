// The take viewer's decisions as tables, its derived values over the
// dailies scenes' film, and its life on a real film whose takes ffmpeg made:
// loaded on show, the playhead carried to the next take, stopped on hide.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "app/rooms/dailies/DailiesFixtures.hpp"
#include "app/rooms/dailies/DailiesRoomView.hpp"
#include "app/rooms/dailies/DailiesTakePlayer.hpp"
#include "app/rooms/dailies/DailiesTakeViewerModel.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>

#include <spawn.h>
#include <sys/wait.h>

namespace korvessan {
namespace {

using namespace korvessan::testing;
using Viewer = DailiesTakeViewerModel;
namespace fs = std::filesystem;

// The last field is worked out from the text: true when it opens with a parenthesis, false for
// other text and for empty text.
DailiesLine line(int id, double start, double end, std::string text) {
  return DailiesLine{id, start, end, text, !text.empty() && text[0] == '('};
}

// The rate each key gives is fed into the next key. Forward stops doubling at 4 and backward at
// -16, so the bounds differ. A key for the other direction starts again at 1 or -1 and does not
// step down through the old rate: after l gives 1, j gives -1.
TEST(DailiesTakeViewerDecisions, TheShuttleDoublesBoundedBothWays) {
  struct Case {
    const char* keys;
    std::vector<double> rates;
  };
  const std::vector<Case> cases = {
      {"llll", {1, 2, 4, 4}}, {"lj", {1, -1}},    {"jjj", {-1, -2, -4}}, {"jjjjjjj", {-1, -2, -4, -8, -16, -16, -16}},
      {"jk", {-1, 0}},        {"llk", {1, 2, 0}}, {"jl", {-1, 1}},       {"k", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    double rate = 0;
    std::vector<double> seen;
    for (const char* k = c.keys; *k; ++k) seen.push_back(rate = Viewer::shuttle(*k, rate));
    EXPECT_EQ(seen, c.rates);
  }
}

// The margins take 40 from the width and 8 from the height. An area of 1000 by 500 leaves 960 by
// 492; 960 wide would need a height of 540, so the height decides and the width is 492 * 16 / 9,
// about 874.7. An area of 360 by 1000 leaves 320 wide, so there the width decides and the height
// is 180. When either side has nothing left after its margin, the box is 0 by 0 and not negative.
TEST(DailiesTakeViewerDecisions, ThePictureBoxIsTheLargest16By9InsideTheMargins) {
  struct Case {
    QSizeF area;
    QSizeF box;
  };
  for (const Case& c : {Case{{1000, 500}, {492 * 16.0 / 9, 492}}, Case{{40, 500}, {0, 0}}, Case{{10, 10}, {0, 0}},
                        Case{{360, 1000}, {320, 180}}, Case{{1000, 8}, {0, 0}}}) {
    SCOPED_TRACE(c.area.width());
    QSizeF box = Viewer::pictureBox(c.area);
    EXPECT_NEAR(box.width(), c.box.width(), 1e-9);
    EXPECT_NEAR(box.height(), c.box.height(), 1e-9);
  }
  EXPECT_NEAR(Viewer::pictureBox({1000, 500}).width(), 874.7, 0.05);
}

// Positive is late and negative is early. The unit is chosen before rounding, so 0.9996 stays in
// milliseconds and reads 1000 ms, while exactly 1 second already reads in seconds. Halves round
// away from zero: -0.0125 is 12.5 ms and reads 13 ms early.
TEST(DailiesTakeViewerDecisions, OffsetsReadInMillisecondsUnderASecond) {
  struct Case {
    double offset;
    const char* text;
  };
  for (const Case& c :
       {Case{0, "in step"}, Case{0.04, "40 ms late"}, Case{-0.0125, "13 ms early"}, Case{2.5, "2.5 s late"},
        Case{-1.0, "1.0 s early"}, Case{0.9996, "1000 ms late"}, Case{0.089, "89 ms late"}}) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(Viewer::offsetText(c.offset), c.text);
  }
}

// Under a locale that writes a decimal comma (Qt takes the desktop's as the
// application starts), a second's fraction still reads with a full stop.
TEST(DailiesTakeViewerDecisions, OffsetsReadTheSameUnderADecimalCommaLocale) {
  TestFolder folder;
  const std::string made = (folder / "de_DE.utf8").string();
  // The locale is compiled into the test's own folder, so the machine need not have de_DE
  // installed as a ready locale. It does need the localedef tool and the de_DE source it reads.
  const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", made.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // LOCPATH makes setlocale look in that folder, so it must be set before the de_DE call. The C
  // library treats UTF-8 and utf8 as the same codeset name, which is why the folder and the call
  // may spell it differently.
  ScopedEnv where("LOCPATH", folder.path().string());
  // Copied into a string because a later setlocale call may overwrite the text behind the returned
  // pointer. The locale belongs to the whole process, so the old name is needed at the end to put
  // it back for the tests that follow.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  char written[16];
  // Without this check the test could pass under a locale that never changed, since a full stop
  // would then be the normal output.
  std::snprintf(written, sizeof written, "%.1f", 2.5);
  EXPECT_STREQ(written, "2,5");  // the locale is in force
  EXPECT_EQ(Viewer::offsetText(2.5), "2.5 s late");
  EXPECT_EQ(Viewer::offsetText(-1.0), "1.0 s early");
  EXPECT_EQ(Viewer::offsetText(0.04), "40 ms late");
  std::setlocale(LC_NUMERIC, before.c_str());
}

TEST(DailiesTakeViewerDecisions, ArrowsStepThroughRowsAndStopAtEdges) {
  auto takes = [](std::initializer_list<const char*> ids) {
    std::vector<TakeInfo> row;
    for (const char* id : ids) row.emplace_back(std::string(id));
    return row;
  };
  // The rows differ in length so that moving up or down has to fit the column to the new row: a4
  // is in column 3, and row b ends at column 1, so down lands on b2. There is no wrapping, so a
  // step off an edge gives no take, as does starting from an id that is in none of the rows.
  const std::vector<std::vector<TakeInfo>> rows = {takes({"a1", "a2", "a3", "a4"}), takes({"b1", "b2"}),
                                                   takes({"c1", "c2", "c3"})};
  using A = Viewer::Arrow;
  struct Case {
    const char* from;
    A arrow;
    std::optional<std::string> to;
  };
  const std::vector<Case> cases = {
      {"a4", A::down, "b2"},           {"a1", A::up, std::nullopt},    {"c2", A::down, std::nullopt},
      {"a1", A::left, std::nullopt},   {"a4", A::right, std::nullopt}, {"a2", A::right, "a3"},
      {"a2", A::left, "a1"},           {"b2", A::down, "c2"},          {"c3", A::up, "b2"},
      {"gone", A::down, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + std::to_string(int(c.arrow)));
    EXPECT_EQ(Viewer::step(rows, c.from, c.arrow), c.to);
  }
  const std::vector<std::vector<TakeInfo>> alone = {takes({"only"})};
  for (A arrow : {A::up, A::down, A::left, A::right}) EXPECT_EQ(Viewer::step(alone, "only", arrow), std::nullopt);
}

TEST(DailiesTakeViewerDecisions, ThePlayheadIsCarriedBySyncThenLinesThenInProportion) {
  using Carry = Viewer::Carry;
  auto lines = [](std::vector<std::pair<double, std::string>> timed) {
    std::vector<DailiesLine> out;
    // A line's id is its index and it lasts 2 s. A position of 12.5 is therefore past the end of a
    // line that starts at 10, yet still belongs to it, because a line stays the current one until
    // the next begins.
    for (size_t i = 0; i < timed.size(); ++i)
      out.push_back(line(int(i), timed[i].first, timed[i].first + 2, timed[i].second));
    return out;
  };
  struct Case {
    const char* name;
    // In order: the position in the take being left, that take's length, the next take's length,
    // the synced time if there is one, then the lines of both takes.
    Carry carry;
    double expected;
  };
  // A synced time wins and is held between 0 and 0.05 s before the end, so 31 in a 30 s take gives
  // 29.95. Next come lines: 12.5 is 2.5 s into the line at 10, and the line with the same words
  // starts at 8, giving 10.5. Without matching words the line at the same index is used, 30 + 2.5
  // = 32.5. Failing that the time is scaled, 5 / 20 * 40 = 10. Scaling is capped at the full
  // length, without the 0.05 s, and a left take of length 0 gives 0.
  const std::vector<Case> cases = {
      {"synced before the start", {12, 20, 30, -0.3, {}, {}}, 0},
      {"synced beyond the end", {12, 20, 30, 31.0, {}, {}}, 29.95},
      {"synced inside", {12, 20, 30, 12.089, {}, {}}, 12.089},
      {"matching line by its words",
       {12.5, 40, 40, std::nullopt, lines({{1, "Hi."}, {10.0, "Hello, there!"}}), lines({{8.0, "hello there"}})},
       10.5},
      {"no match, no line at that index: in proportion",
       {5, 20, 40, std::nullopt, lines({{1, "One"}, {3, "Two"}}), lines({{2, "Else"}})},
       10},
      {"no match, the line at the same index",
       {12.5, 40, 60, std::nullopt, lines({{1, "A"}, {5, "B"}, {10.0, "C"}}), lines({{3, "x"}, {6, "y"}, {30.0, "z"}})},
       32.5},
      {"before the first line: in proportion", {0, 20, 40, std::nullopt, lines({{1, "A"}}), lines({{1, "A"}})}, 0},
      {"a line carried past the end is held at the end",
       {12.5, 40, 9, std::nullopt, lines({{10.0, "Hello"}}), lines({{8.0, "hello"}})},
       8.95},
      {"the take left has no asset", {7, 0, 40, std::nullopt, {}, {}}, 0},
      {"in proportion held at the full length", {30, 20, 40, std::nullopt, {}, {}}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(Viewer::carried(c.carry), c.expected, 1e-9);
  }
}

TEST(DailiesTakeViewerDecisions, LinesTimesFlubsAndTheCurrentLine) {
  std::vector<DailiesLine> two = {line(0, 0.0005, 1.5, "First"), line(1, 2.0, 3.0, "Second")};
  struct Current {
    double position;
    int line;
  };
  // A line stays current through the gap after it: at 1.8 the first has ended at 1.5 but the
  // second has not begun. Position 0 still finds the line that starts at 0.0005, so a tiny lead at
  // the start is forgiven.
  for (Current c : {Current{0, 0}, Current{1.8, 0}, Current{2.0, 1}, Current{99, 1}}) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(Viewer::currentLineAt(two, c.position), c.line);
  }
  // -1 means no line has begun yet, so callers must test for it before using the result as an
  // index.
  EXPECT_EQ(Viewer::currentLineAt({line(0, 1.0, 2.0, "Late")}, 0.5), -1);

  // A very short line is stretched so its mark can be seen: one that lasts from 4.0 to 4.1 still
  // counts at 4.2 but no longer at 4.5. A longer line keeps its own end, and nothing counts before
  // the start.
  EXPECT_TRUE(Viewer::flubOn(line(0, 4.0, 4.1, "x"), 4.2));
  EXPECT_FALSE(Viewer::flubOn(line(0, 4.0, 4.1, "x"), 4.5));
  EXPECT_TRUE(Viewer::flubOn(line(0, 4.0, 6.0, "x"), 5.9));
  EXPECT_FALSE(Viewer::flubOn(line(0, 4.0, 6.0, "x"), 3.9));

  struct Time {
    double start;
    const char* text;
    const char* label;
  };
  // Seconds are cut and not rounded, so 75.9 reads 01:15. Minutes run on past an hour, 3600 giving
  // 60:00, and a start that is not a number reads as 0 in both texts.
  for (Time t : {Time{75.9, "01:15", "Hi, at 75 seconds"}, Time{0, "00:00", "Hi, at 0 seconds"},
                 Time{std::nan(""), "00:00", "Hi, at 0 seconds"}, Time{3600, "60:00", "Hi, at 3600 seconds"}}) {
    SCOPED_TRACE(t.start);
    EXPECT_EQ(Viewer::lineTime(t.start), t.text);
    EXPECT_EQ(Viewer::lineLabel(line(0, t.start, t.start + 1, "Hi")), t.label);
  }
  // Case, punctuation and digits are dropped but spaces stay, so removing the 9 and its full stop
  // leaves a space at the end. This is the form in which lines of two takes can match by their
  // words.
  EXPECT_EQ(Viewer::normalised("Hello, there! It's 9."), "hello there its ");
}

TEST(DailiesTakeViewerDecisions, TheStripSeeksInsideTheTake) {
  struct Case {
    double x, width, duration, time;
  };
  // The time is x / width * duration, held between 0 and the duration. A width under 1 is taken as
  // 1, so x 0.5 on a strip 0.2 wide gives 0.5 / 1 * 20 = 10 and there is no division by nearly
  // nothing. A duration of 0 or not a number gives 0.
  for (Case c : {Case{50, 100, 20, 10}, Case{150, 100, 20, 20}, Case{-5, 100, 20, 0}, Case{0.5, 0.2, 20, 10},
                 Case{3, 0.5, 20, 20}, Case{50, 100, 0, 0}, Case{50, 100, std::nan(""), 0}}) {
    SCOPED_TRACE(c.x);
    EXPECT_DOUBLE_EQ(Viewer::stripTime(c.x, c.width, c.duration), c.time);
  }
  // The same sum the other way round: 5 / 20 * 200 = 50. A position past the end stays on the
  // strip's right edge, and an unknown duration puts the playhead at the left.
  EXPECT_DOUBLE_EQ(Viewer::playheadX(5, 20, 200), 50);
  EXPECT_DOUBLE_EQ(Viewer::playheadX(30, 20, 200), 200);
  EXPECT_DOUBLE_EQ(Viewer::playheadX(5, 0, 200), 0);
  EXPECT_DOUBLE_EQ(Viewer::playheadX(5, std::nan(""), 200), 0);
}

// --- Over the dailies scenes' film ---------------------------------------------------------

class DailiesTakeViewerSceneTest : public ::testing::Test {
protected:
  AppPlaces places;
  std::unique_ptr<FilmModel> film = DailiesFixtures::film();
  DailiesRoomView room;
  // Declared last, so it is destroyed before the room and the film whose plain pointers it is
  // given.
  Viewer viewer;

  // The scene is fixed to scene-2, so ids passed here are expected to belong to it. The selection
  // is made on the film before the room and the viewer get it, and the preview's time and play
  // state come from the room, so they read a finished state when they are joined.
  void open(const std::string& id, DailiesPreview preview = {}) {
    film->layers().setSelectedSceneID("scene-2");
    film->layers().setOpenTakeID(id);
    room.setFilm(film.get());
    preview.art = DailiesFixtures::art();
    room.setPreview(preview.toVariant());
    viewer.setFilm(film.get());
    viewer.setRoom(&room);
  }
  // Values come back through QVariant's text form, so a bool reads as true or false, and a key
  // that is missing gives an empty string.
  std::vector<std::string> texts(const QVariantList& list, const char* key) {
    std::vector<std::string> out;
    for (const QVariant& v : list) out.push_back(v.toMap().value(key).toString().toStdString());
    return out;
  }
};

TEST_F(DailiesTakeViewerSceneTest, TheOpenTakesHeaderTimeReelAndTranscript) {
  // 229 / 12 is about 19.08 s, which the time tag and the current line's time below both cut to
  // 19.
  open("take-2a-t3", {.takePosition = 229.0 / 12, .takePlaying = true});
  EXPECT_EQ(viewer.label(), "2A T3");
  EXPECT_EQ(viewer.subtitle(), "Wide, window light · A011_C002_1021.mov");
  EXPECT_TRUE(viewer.suggested());
  EXPECT_EQ(viewer.timeTag(), "0:19 / 0:46");
  EXPECT_TRUE(viewer.playing());
  EXPECT_EQ(viewer.pictureLabel(), "Picture, 2A T3");
  // The preview alone supplies the position and the play state here, so no player is made and no
  // media is needed.
  EXPECT_EQ(viewer.player(), nullptr);
  EXPECT_DOUBLE_EQ(viewer.fps(), 23.976);

  QVariantList reel = viewer.reel();
  EXPECT_EQ(texts(reel, "label"), (std::vector<std::string>{"2A T1", "2A T2", "2A T3", "2A T4"}));
  EXPECT_EQ(texts(reel, "open"), (std::vector<std::string>{"false", "false", "true", "false"}));
  // Each carries the grid card's fields, so the reel draws the grid's picture.
  EXPECT_EQ(texts(reel, "circled"), (std::vector<std::string>{"false", "true", "false", "false"}));
  for (const QVariant& entry : reel) {
    const QVariantMap take = entry.toMap();
    EXPECT_FALSE(take.value("code").toString().isEmpty()) << take.value("id").toString().toStdString();
    EXPECT_FALSE(take.value("length").toString().isEmpty());
    EXPECT_EQ(take.value("assetID"), take.value("id"));
    EXPECT_EQ(take.value("numberLabel").toString(),
              (take.value("circled").toBool() ? "Uncircle " : "Circle ") + take.value("label").toString());
  }

  QVariantList lines = viewer.lines();
  ASSERT_EQ(lines.size(), 7);
  int current = viewer.currentLine();
  ASSERT_EQ(current, 3);
  EXPECT_EQ(lines[current].toMap()["text"].toString(), "Editing was the part nobody wanted.");
  EXPECT_EQ(lines[current].toMap()["time"].toString(), "00:19");
  // The spoken text is the line's words with the time added after a comma. The line's own full
  // stop is kept, hence the full stop and comma side by side.
  EXPECT_EQ(lines[current].toMap()["accessible"].toString(), "Editing was the part nobody wanted., at 19 seconds");
  // Frozen: no transcribing offered, the last case of the empty state.
  EXPECT_FALSE(viewer.canTranscribeAgain());
  EXPECT_FALSE(viewer.canTranscribe());
  EXPECT_EQ(viewer.transcriptCase(), "none");

  QVariantMap summary = viewer.summary();
  EXPECT_TRUE(summary.contains("main"));
  EXPECT_FALSE(summary.contains("caption"));
  // The scenes' film starts without a sync group; the angles test below has to add one to get any.
  EXPECT_TRUE(viewer.angles().isEmpty());
}

TEST_F(DailiesTakeViewerSceneTest, RowsAreTheScenesSetupsAndArrowsOpenTheirTakes) {
  open("take-2a-t4");
  auto rows = viewer.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].size(), 4u);
  EXPECT_EQ(rows[1].size(), 3u);
  // Take 4 is in the fourth column and the row below has three takes, so the move lands on the
  // third. The viewer writes the new take to the film's layers, and its own takeID follows from
  // there.
  EXPECT_TRUE(viewer.move(Qt::Key_Down));
  EXPECT_EQ(film->layers().openTakeID(), std::optional<std::string>("take-2b-t3"));
  EXPECT_EQ(viewer.takeID(), "take-2b-t3");
  // There is no row further down, so the take stays, but the key still counts as handled. False is
  // kept for keys that are not arrows, such as Page Down below.
  EXPECT_TRUE(viewer.move(Qt::Key_Down));
  EXPECT_EQ(viewer.takeID(), "take-2b-t3");
  EXPECT_TRUE(viewer.move(Qt::Key_Left));
  EXPECT_EQ(viewer.takeID(), "take-2b-t2");
  EXPECT_FALSE(viewer.move(Qt::Key_PageDown));
}

TEST_F(DailiesTakeViewerSceneTest, AnglesOfASyncGroup) {
  // A copy is changed and then set back on the film, and this happens before open so that the
  // viewer joins a film that already has the group and the circled take.
  Dailies dailies = film->dailies();
  dailies.syncGroups = std::vector<SyncGroup>{DailiesFixtures::syncGroup()};
  dailies.takes["take-2b-t2"].circled = true;
  film->state().setDailies(dailies);
  open("take-2b-t2");
  QVariantList angles = viewer.angles();
  ASSERT_EQ(angles.size(), 2);
  // The sound take comes first although the other angle is the open one. Its help tells of the
  // sound; the other's gives its offset from the sound take, in the same words as offsetText.
  QVariantMap sound = angles[0].toMap(), other = angles[1].toMap();
  EXPECT_EQ(sound["label"].toString(), "2A T3");
  EXPECT_TRUE(sound["sound"].toBool());
  EXPECT_EQ(sound["help"].toString(), "2A T3: the cut uses this take’s sound");
  EXPECT_EQ(other["label"].toString(), "2B T2");
  EXPECT_TRUE(other["open"].toBool());
  EXPECT_EQ(other["help"].toString(), "2B T2, 89 ms late from the sound take");
  EXPECT_EQ(other["accessible"].toString(), "2B T2, circled, open");
  // The open angle does nothing; the other opens.
  viewer.open("take-2b-t2");
  EXPECT_EQ(viewer.takeID(), "take-2b-t2");
  viewer.open("take-2a-t3");
  EXPECT_EQ(viewer.takeID(), "take-2a-t3");
}

TEST_F(DailiesTakeViewerSceneTest, KeysOnlyUnmodifiedAndNotWhileTyping) {
  open("take-2a-t3");
  // The columns are the key code, the text it types, the modifiers, whether a text field has the
  // focus, and whether the viewer should claim the key. Shift is let through, so a capital K
  // works, while Control and Alt leave the key to other shortcuts.
  struct Case {
    const char* name;
    int key;
    const char* text;
    int modifiers;
    bool typing;
    bool handled;
  };
  const std::vector<Case> cases = {
      {"space", Qt::Key_Space, " ", 0, false, true},
      {"j", Qt::Key_J, "j", 0, false, true},
      {"shift k", Qt::Key_K, "K", Qt::ShiftModifier, false, true},
      {"ctrl c", Qt::Key_C, "c", Qt::ControlModifier, false, false},
      {"alt l", Qt::Key_L, "l", Qt::AltModifier, false, false},
      {"c while typing", Qt::Key_C, "c", 0, true, false},
      {"q", Qt::Key_Q, "q", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(viewer.keys(c.key, c.text, c.modifiers, c.typing), c.handled);
  }
  // A frozen film is left unchanged by space: no player is made.
  EXPECT_EQ(viewer.player(), nullptr);
}

TEST_F(DailiesTakeViewerSceneTest, APendingSearchHitIsTakenOnlyByItsTake) {
  open("take-2a-t3");
  // Asking for the start time has a side effect: it uses up the pending hit when the hit names the
  // open take. A hit for another take gives 0 and stays pending; a matching one gives its time
  // once, and the second call gives 0 again.
  film->index().setOpenAt(SearchOpenAt{"take-2b-t1", 4});
  EXPECT_DOUBLE_EQ(viewer.startTime(), 0);
  EXPECT_TRUE(film->index().openAt().has_value());
  film->index().setOpenAt(SearchOpenAt{"take-2a-t3", 12.5});
  EXPECT_DOUBLE_EQ(viewer.startTime(), 12.5);
  EXPECT_FALSE(film->index().openAt().has_value());
  EXPECT_DOUBLE_EQ(viewer.startTime(), 0);
}

TEST_F(DailiesTakeViewerSceneTest, ATakeWithNoEntryFallsBackToItsBin) {
  // Goes round the open helper because that one selects scene-2. With no setup to name, the
  // subtitle is the file name alone, and the rows shrink to one that holds the bin's takes.
  film->layers().setSelectedSceneID(unsortedBin);
  film->layers().setOpenTakeID("unsorted-3");
  room.setFilm(film.get());
  viewer.setFilm(film.get());
  viewer.setRoom(&room);
  auto rows = viewer.rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_GT(rows[0].size(), 1u);
  EXPECT_EQ(viewer.subtitle(), "B001_C009_1018.mov");
  EXPECT_EQ(viewer.summary()["caption"].toString(), "Street, car passing");

  // An id that matches nothing must give plain defaults and no crash: empty lists, length 0 and 24
  // fps. C is still claimed as a key, though there is no take to circle.
  film->layers().setOpenTakeID("no-such-take");
  Viewer lost;
  lost.setFilm(film.get());
  lost.setRoom(&room);
  EXPECT_FALSE(lost.known());
  EXPECT_EQ(lost.pictureLabel(), "Picture, ");
  EXPECT_TRUE(lost.reel().isEmpty());
  EXPECT_DOUBLE_EQ(lost.length(), 0);
  EXPECT_DOUBLE_EQ(lost.fps(), 24);
  EXPECT_TRUE(lost.keys(Qt::Key_C, "c", 0, false));
  EXPECT_TRUE(lost.summary().isEmpty());
}

// --- Its life on a real film ---------------------------------------------------------------

// Scene "Dock" with setup A holding t1 (10 s) and t2 (20 s), both made by ffmpeg, and t3 whose file is gone.
class DailiesTakeViewerLifeTest : public DirectingFixture {
protected:
  AppPlaces places;
  std::unique_ptr<FilmModel> film;
  DailiesRoomView room;
  std::string scene;

  static void make(const fs::path& file, int seconds) {
    ChildLaunch how;
    how.program = "ffmpeg";
    // A key frame every 25 frames at 25 fps is one a second, and the tiny picture keeps the
    // encoding quick.
    how.arguments = {
        "-v",   "error",   "-y", "-f", "lavfi",    "-i",      "testsrc2=s=64x36:r=25:d=" + std::to_string(seconds),
        "-c:v", "libx264", "-g", "25", "-pix_fmt", "yuv420p", file.string()};
    ChildRun made = ChildProcesses::run(how);
    ASSERT_EQ(made.termination.status, 0) << made.errors;
  }
  void SetUp() override {
    DirectingFixture::SetUp();
    fs::path root = places.root.path();
    make(root / "t1.mp4", 10);
    make(root / "t2.mp4", 20);
    std::vector<MediaAsset> assets;
    for (const char* id : {"t1", "t2"}) {
      // The inspector reads the real length and streams from the file; the id is then replaced so
      // the takes below can name the asset by a fixed string.
      MediaAsset a = MediaInspector::inspect(root / (std::string(id) + ".mp4"), std::nullopt);
      a.id = id;
      assets.push_back(a);
    }
    // Copied from t1 so that the id and the path are all that differ: the asset looks complete,
    // but no file is ever made at its path.
    MediaAsset gone = assets[0];
    gone.id = "t3";
    gone.path = (root / "gone.mp4").string();
    assets.push_back(gone);
    store->update(store->revision(), "takes", "r", "Takes", [&](Project& p) {
      for (const auto& a : assets) p.assets.push_back(a);
    });
    scene = store->dailies().addScene("Dock").id;
    store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "set up", [&](Dailies& d) {
      d.scenes[0].setups = {{"A", "Wide"}};
      int n = 1;
      for (const char* id : {"t1", "t2", "t3"}) {
        // The take gets its names in the scene and setup from the constructor, T1 to T3 in loop
        // order, while the map key and the asset id are the same string. The viewer test relies on
        // that order when it steps right from t1 to t2.
        TakeInfo t(scene, std::string("A"), "T" + std::to_string(n++));
        t.assetID = id;
        d.takes[id] = t;
      }
    });
    // Opened on the store's folder after the assets, the scene and the takes have been written, so
    // the model starts with all of them.
    film = std::make_unique<FilmModel>(fs::path(folder()));
    film->layers().setSelectedSceneID(scene);
    room.setFilm(film.get());
  }
};

TEST_F(DailiesTakeViewerLifeTest, ShownItLoadsCarriesThePlayheadAndHiddenItStops) {
  film->layers().setOpenTakeID(std::string("t1"));
  film->index().setOpenAt(SearchOpenAt{"t1", 4});
  Viewer viewer;
  viewer.setFilm(film.get());
  viewer.setRoom(&room);
  // The pending hit at 4 s is set before the viewer appears, because appearing loads the open take
  // at its start time and uses the hit up. The take is loaded but does not start to play.
  viewer.appear();
  DailiesTakePlayer* player = viewer.player();
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(film->index().openAt().has_value());
  EXPECT_DOUBLE_EQ(viewer.position(), 4.0);
  EXPECT_EQ(viewer.timeTag(), "0:04 / 0:10");
  EXPECT_FALSE(viewer.playing());
  ASSERT_TRUE(spinUntil([&] { return !player->seeking(); }, 60'000));

  // Space plays; the arrow carries the playhead in proportion (no lines, no sync) and plays on.
  EXPECT_TRUE(viewer.keys(Qt::Key_Space, " ", 0, false));
  EXPECT_TRUE(viewer.playing());
  EXPECT_TRUE(viewer.keys(Qt::Key_Space, " ", 0, false));
  EXPECT_FALSE(viewer.playing());
  // The short play above may have moved the playhead, so it is put back to exactly 4.0. The loop
  // is not spun between the space key and the arrow, which keeps the carried time exact: 4 / 10 *
  // 20 = 8.0.
  player->seek(4.0);
  ASSERT_TRUE(spinUntil([&] { return !player->seeking(); }, 60'000));
  EXPECT_TRUE(viewer.keys(Qt::Key_Space, " ", 0, false));
  EXPECT_TRUE(viewer.move(Qt::Key_Right));
  EXPECT_EQ(viewer.takeID(), "t2");
  // The same player object moves on to the next file, so the pointer taken after the first appear
  // stays good for the rest of the test.
  EXPECT_EQ(viewer.player(), player);
  EXPECT_DOUBLE_EQ(viewer.position(), 8.0);
  EXPECT_TRUE(viewer.playing());
  EXPECT_EQ(*player->path(), (places.root / "t2.mp4").string());

  // l, l: rate 2; k stops.
  EXPECT_TRUE(viewer.keys(Qt::Key_L, "l", 0, false));
  EXPECT_DOUBLE_EQ(player->rate(), 2);
  EXPECT_TRUE(viewer.keys(Qt::Key_K, "k", 0, false));
  EXPECT_FALSE(viewer.playing());

  // C circles through the film, with its undo step.
  EXPECT_TRUE(viewer.keys(Qt::Key_C, "c", 0, false));
  // The change reaches the film's dailies some time after the key is handled, so the test waits
  // for it before asking the viewer.
  ASSERT_TRUE(spinUntil([&] { return film->dailies().take("t2").circled; }, 30'000));
  EXPECT_TRUE(viewer.circled());

  // X sets it aside, which takes its circle; C then does nothing; X again brings it back.
  EXPECT_TRUE(viewer.keys(Qt::Key_X, "x", 0, false));
  ASSERT_TRUE(spinUntil([&] { return film->dailies().take("t2").unusable; }, 30'000));
  EXPECT_TRUE(viewer.unusable());
  EXPECT_FALSE(viewer.circled());
  EXPECT_TRUE(viewer.keys(Qt::Key_C, "C", Qt::ShiftModifier, false));
  // Nothing should change here, so there is no state to wait for. The refresh brings the film up
  // to date first, so that a circle wrongly written would be seen by the check below.
  film->refresh(true);
  EXPECT_FALSE(film->dailies().take("t2").circled);
  EXPECT_TRUE(viewer.keys(Qt::Key_X, "x", 0, false));
  ASSERT_TRUE(spinUntil([&] { return !film->dailies().take("t2").unusable; }, 30'000));
  // Bringing the take back does not bring back the circle it lost when it was set aside.
  EXPECT_FALSE(film->dailies().take("t2").circled);

  // The gone file: missing, with its path, and playing stays off.
  viewer.open("t3");
  EXPECT_TRUE(viewer.missing());
  EXPECT_EQ(viewer.filePath().toStdString(), (places.root / "gone.mp4").string());
  EXPECT_FALSE(viewer.playing());

  // Hiding empties the player but does not destroy it, as the checks below still go through the
  // pointer.
  viewer.disappear();
  EXPECT_FALSE(player->path().has_value());
  EXPECT_FALSE(player->player().hasItem());
  EXPECT_FALSE(player->observing());

  // Escape closes: no take open.
  viewer.appear();
  EXPECT_TRUE(viewer.keys(Qt::Key_Escape, "", 0, false));
  EXPECT_FALSE(film->layers().openTakeID().has_value());
  EXPECT_FALSE(player->player().hasItem());
}

}  // namespace
}  // namespace korvessan
