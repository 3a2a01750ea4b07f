// The shots of a take as the take viewer shows them: what all shots share,
// the shot under the playhead, each card's line, the arrows' steps, the
// lane's marks, the keyframe descriptors, and the contact sheet's cells.

#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "app/rooms/index/DailiesContactSheet.hpp"
#include "app/rooms/index/DailiesShotsRow.hpp"
#include "app/rooms/index/ShotKeyframe.hpp"

#include "app/AppTestSupport.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/IndexStore.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Ids and numbers come from one static counter shared by the whole test run, so they depend on
// which tests ran before; compare times and texts, not these values. With described false the shot
// gets no look at all, and the size and flags passed in are dropped.
Shot shot(double start, double end, std::optional<std::string> size = std::nullopt, std::vector<std::string> flags = {},
          bool described = true) {
  static int n = 0;
  Shot s;
  s.id = "shot-" + std::to_string(++n);
  s.assetID = "take";
  s.number = n;
  s.start = start;
  s.end = end;
  if (described) {
    ShotLook look;
    look.description = "A shot";
    look.size = std::move(size);
    look.flags = std::move(flags);
    s.look = look;
  }
  return s;
}

// The video stream runs at 25 frames a second, which the timecodes expected below rely on. With
// video false the stream list stays empty.
MediaAsset asset(const std::string& id, MediaTime duration, bool video = true) {
  MediaAsset a;
  a.id = id;
  a.name = id + ".mov";
  a.path = "/footage/" + id + ".mov";
  a.duration = duration;
  if (video) a.video = {VideoStream(1, 1920, 1080, 25)};
  return a;
}

// Replaces the whole project, so assets from an earlier call are gone. That lets a test swap a
// take for one with the same id and other properties.
void withAssets(FilmModel& film, std::vector<MediaAsset> assets) {
  Project p;
  p.assets = std::move(assets);
  film.state().setProject(p);
}

}  // namespace

TEST(DailiesShotsRow, TheHeaderClaimsOnlyWhatEveryDescribedShotShares) {
  // Sizes and flags are compared and shown in lower case. A size is claimed only if all the shots
  // have the same one, and a flag only if it is on each of them, so "soft" on the third shot alone
  // is left out. Blurry is named before shaky although the first shot lists them the other way
  // round. A single described shot claims nothing, either on its own or beside an undescribed one.
  struct Case {
    const char* name;
    std::vector<Shot> shots;
    std::string line;
  } cases[] = {
      {"one described shot", {shot(0, 1, "close")}, "1 shot"},
      {"no shots", {}, "0 shots"},
      {"sizes differ only in case",
       {shot(0, 1, "Close-up", {"Shaky", "blurry"}), shot(1, 2, "close-up", {"shaky", "BLURRY"}),
        shot(2, 3, "CLOSE-UP", {"blurry", "shaky", "soft"})},
       "3 shots, all close-up, all blurry, all shaky"},
      {"one without a size", {shot(0, 1, "wide"), shot(1, 2, std::nullopt), shot(2, 3, "wide")}, "3 shots"},
      {"letters beyond ASCII lowered too",
       {shot(0, 1, "\u00C9TROIT", {"FLOU"}), shot(1, 2, "\u00C9troit", {"Flou", "\u00C9BLOUI"})},
       "2 shots, all \u00E9troit, all flou"},
      {"one undescribed", {shot(0, 1, "wide", {"soft"}), shot(1, 2, "wide", {"soft"}, false)}, "2 shots"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The count is passed separately because the header counts undescribed shots too, though they
    // add nothing to what is shared.
    EXPECT_EQ(DailiesShotsRow::common(c.shots).line(int(c.shots.size())), c.line);
  }
}

TEST(DailiesShotsRow, TheShotUnderThePlayheadStartsByHalfAFrameLater) {
  const std::vector<Shot> shots{shot(1, 5), shot(5.0, 9)};
  // At 25 frames a second half a frame is 0.02 s: 4.98 reaches the shot starting at 5, while 4.97
  // gets only to 4.99 and stays on the first. A rate of 0 still gives an answer, and its rows fit
  // an allowance of half a second: 4.8 reaches 5, 4.4 does not. Before the first start there is no
  // shot, and past the last end the last shot stays current.
  struct Case {
    double position;
    double fps;
    std::optional<size_t> on;
  } cases[] = {{4.98, 25, 1}, {4.97, 25, 0}, {0.5, 25, std::nullopt}, {100, 25, 1}, {4.8, 0, 1}, {4.4, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(DailiesShotsRow::under(c.position, shots, c.fps), c.on);
  }
  EXPECT_EQ(DailiesShotsRow::under(1, {}, 24), std::nullopt);
}

TEST(DailiesShotsRow, CardsListWhatSetsTheirShotApart) {
  // Medium and soft are shared here, so the cards leave them out. The second card below keeps
  // "wide" and "shaky" but not "soft". Its 12.4 seconds are written as 12 s, while 9.96 keeps one
  // decimal and reads 10.0 s.
  const DailiesShotsRow::Common common =
      DailiesShotsRow::common({shot(0, 9.96, "medium", {"soft"}), shot(9.96, 22.36, "Medium", {"Soft", "shaky"})});
  EXPECT_EQ(DailiesShotsRow::meta(shot(0, 9.96, "medium", {"soft"}), common), "0:00 \u00B7 10.0 s");
  EXPECT_EQ(DailiesShotsRow::meta(shot(70, 82.4, "wide", {"Shaky", "soft"}), common),
            "1:10 \u00B7 12 s \u00B7 wide \u00B7 shaky");
  // A shot without a look has only its start and length on the card.
  EXPECT_EQ(DailiesShotsRow::meta(shot(0, 3, "wide", {"soft"}, false), common), "0:00 \u00B7 3.0 s");
  EXPECT_EQ(DailiesShotsRow::meta(shot(0, 3, "\u00C9TROIT", {"\u00C9BLOUI"}), common),
            "0:00 \u00B7 3.0 s \u00B7 \u00E9troit \u00B7 \u00E9bloui");
}

TEST(DailiesShotsRow, TheRowReadsTheTakesShotsStepsAndMarksItsLane) {
  FilmModel film;
  // MediaTime takes a count and its units per second, so 46 * 600 over 600 is 46 seconds, the end
  // of the last shot.
  withAssets(film, {asset("take", MediaTime(46 * 600, 600))});
  film.index().setPreviewShots({{"take", {shot(0, 9.5, "wide"), shot(9.5, 23, "medium"), shot(23, 46, "medium")}}});
  IndexSound speech{"take", 2, 5, SoundKind::speech, "speech", 0.9};
  IndexSound quiet{"take", 5, 6, SoundKind::silence, "silence", 0.9};
  // The laugh runs to 50, past the take's 46 seconds, to exercise the clamp at the end of the
  // lane.
  IndexSound laugh{"take", 41, 50, SoundKind::laughter, "laughter", 0.8};
  film.index().setPreviewSounds({{"take", {speech, quiet, laugh}}});
  DailiesShotsRow row;
  row.setFilmObject(&film);
  row.setTakeID("take");
  row.setPosition(12);
  EXPECT_TRUE(row.shows());
  // Position 12 lies in the shot from 9.5 to 23, the second one, so the index counts from 0.
  EXPECT_EQ(row.onIndex(), 1);
  EXPECT_EQ(row.headerLine(), "3 shots");
  // Three cards of 168 with two gaps of 10 make 524. The five cards used further down make 880.
  EXPECT_EQ(row.headerWidth(), 3 * 168 + 2 * 10);
  EXPECT_FALSE(row.roomBelow());  // 524 points
  const auto cards = row.cards();
  ASSERT_EQ(cards.size(), 3);
  EXPECT_TRUE(cards[1].toMap()["on"].toBool());
  EXPECT_FALSE(cards[0].toMap()["on"].toBool());
  // The asset's 25 frames a second.
  EXPECT_EQ(cards[1].toMap()["help"].toString().toStdString(),
            "A shot\n00:09:12\u201300:23:00. Click to play from its start.");
  // Not every shot is medium, so this card says so.
  EXPECT_EQ(cards[2].toMap()["meta"].toString().toStdString(), "0:23 \u00B7 23 s \u00B7 medium");

  // A step returns a time to play from, not an index. Going back from inside the second shot gives
  // the first shot's start, 0, and not the current shot's own start at 9.5.
  EXPECT_EQ(row.step(-1), 0);
  EXPECT_EQ(row.step(1), 23);
  row.setPosition(30);
  EXPECT_EQ(row.step(1), 23);  // the last shot's own start again
  row.setPosition(0);
  // At the first shot there is nothing earlier, so a step back stays at 0.
  EXPECT_EQ(row.step(-1), 0);

  const auto cuts = row.cuts();
  // Three shots have two cuts between them: the first shot's start is no cut. Each mark is a
  // fraction of the take's length, so the cut at 9.5 seconds stands at 9.5 / 46.
  ASSERT_EQ(cuts.size(), 2);
  EXPECT_DOUBLE_EQ(cuts[0].toDouble(), 9.5 / 46);
  const auto sounds = row.sounds();
  ASSERT_EQ(sounds.size(), 2);  // silence is not drawn
  EXPECT_EQ(sounds[0].toMap()["step"].toInt(), 7);
  EXPECT_EQ(sounds[0].toMap()["help"].toString().toStdString(), "Speech \u00B7 0:02\u20130:05");
  EXPECT_EQ(sounds[1].toMap()["step"].toInt(), 9);
  EXPECT_DOUBLE_EQ(sounds[1].toMap()["end"].toDouble(), 1);  // held inside the lane

  // Five cards run past 700 points; with no picture stream the row hides.
  film.index().setPreviewShots({{"take", {shot(0, 1), shot(1, 2), shot(2, 3), shot(3, 4), shot(4, 5)}}});
  EXPECT_TRUE(row.roomBelow());
  withAssets(film, {asset("take", MediaTime(46 * 600, 600), false)});
  EXPECT_FALSE(row.shows());
  // An empty take id follows the open take.
  row.setTakeID("");
  EXPECT_EQ(row.count(), 0);
  film.layers().setOpenTakeID(std::string("take"));
  // The shots are still counted although the take now has no picture stream; the absent stream
  // hides the row without emptying it.
  EXPECT_EQ(row.count(), 5);
  EXPECT_EQ(row.shownTake(), "take");
}

TEST(DailiesShotsRow, ALaneOfATakeWithoutLengthDrawsEverythingAtTheStart) {
  // A length of zero or one that is not a number gives 0 rather than a division result that could
  // not be drawn. A time before the start is held at 0 as well.
  EXPECT_EQ(DailiesShotsRow::along(5, 0), 0);
  EXPECT_EQ(DailiesShotsRow::along(5, std::nan("")), 0);
  EXPECT_EQ(DailiesShotsRow::along(-1, 10), 0);
  EXPECT_EQ(DailiesShotsRow::along(5, 10), 0.5);
  EXPECT_EQ(DailiesShotsRow::colorStep(SoundKind::music), 8);
  EXPECT_EQ(DailiesShotsRow::colorStep(SoundKind::traffic), 6);
  // Having no color step marks a sound that is not drawn, which fits the lane above showing two
  // marks for three sounds.
  EXPECT_EQ(DailiesShotsRow::colorStep(SoundKind::silence), std::nullopt);
}

TEST(ShotKeyframe, DescriptorsNameArtScaleAnchorAndBrightness) {
  // After the "preview:" prefix come art, scale, x, y and brightness, with defaults of no art, 1,
  // 0.5, 0.5 and 0. Brightness is kept as its distance from 1, so 0.85 becomes -0.15. Empty fields
  // are skipped without holding a place: "preview::hands::2:x:0.3" reads as hands, scale 2, an x
  // that is no number and so 0.5, and y 0.3. Values such as nan and inf also fall back to the
  // default, and text without the prefix is no descriptor.
  struct Case {
    const char* text;
    std::optional<KeyframeDescriptor> descriptor;
  } cases[] = {
      {"/footage/k1.jpg", std::nullopt},
      {"preview:room:1.75:0.70:0.40:0.85", KeyframeDescriptor{FootageArt::room, 1.75, 0.70, 0.40, 0.85 - 1}},
      {"preview:nothing", KeyframeDescriptor{std::nullopt, 1, 0.5, 0.5, 0}},
      {"preview:", KeyframeDescriptor{std::nullopt, 1, 0.5, 0.5, 0}},
      {"preview::hands::2:x:0.3", KeyframeDescriptor{FootageArt::hands, 2, 0.5, 0.3, 0}},
      {"preview:day:nan:inf:0.2:1.05", KeyframeDescriptor{FootageArt::day, 1, 0.5, 0.2, 1.05 - 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = ShotKeyframe::descriptor(c.text);
    ASSERT_EQ(got.has_value(), c.descriptor.has_value());
    if (!got) continue;
    EXPECT_EQ(got->art, c.descriptor->art);
    EXPECT_DOUBLE_EQ(got->scale, c.descriptor->scale);
    EXPECT_DOUBLE_EQ(got->x, c.descriptor->x);
    EXPECT_DOUBLE_EQ(got->y, c.descriptor->y);
    EXPECT_NEAR(got->brightness, c.descriptor->brightness, 1e-12);
  }
}

TEST(DailiesContactSheet, CellsSitTopLeftFirstWithStoredOrComputedTimes) {
  FilmModel film;
  // The second asset has zero units per second, so its length in seconds is not a number.
  withAssets(film, {asset("take", MediaTime(64 * 600, 600)), asset("broken", MediaTime(64, 0))});
  DailiesContactSheet sheet;
  sheet.setFilmObject(&film);
  sheet.setTakeID("take");
  auto cells = sheet.cells();
  ASSERT_EQ(cells.size(), 16);
  const QVariantMap first = cells[0].toMap();
  const QVariantMap last = cells[15].toMap();
  // With no stored times, each cell takes the middle of its share of the take: 64 seconds over 16
  // cells is 4 seconds each, so the first stands at 2 and the last at 62.
  EXPECT_DOUBLE_EQ(first["time"].toDouble(), 2);
  EXPECT_DOUBLE_EQ(last["time"].toDouble(), 62);
  EXPECT_LT(first["y"].toDouble(), last["y"].toDouble());
  EXPECT_LT(first["x"].toDouble(), last["x"].toDouble());
  // Position, width and height are sheet measures multiplied by one scale: 8 becomes 3.14, 390
  // becomes 153.075 and the height of 916 becomes 359.53.
  EXPECT_NEAR(first["x"].toDouble(), 8 * 0.3925, 1e-9);
  EXPECT_NEAR(first["width"].toDouble(), 390 * 0.3925, 1e-9);
  EXPECT_NEAR(sheet.sheetHeight(), 916 * 0.3925, 1e-9);
  // The asset counts 25 frames a second.
  EXPECT_EQ(first["help"].toString(), "Play from 00:02:00");
  EXPECT_EQ(sheet.countLine().toStdString(), "16 frames \u00B7 1:04");
  EXPECT_EQ(sheet.picture(), "");  // a preview film draws the placeholder

  // A take the film does not have: every time at 0, 16:9, 24 frames a second.
  sheet.setTakeID("gone");
  EXPECT_EQ(sheet.countLine().toStdString(), "16 frames \u00B7 0:00");
  EXPECT_EQ(sheet.cells()[15].toMap()["time"].toDouble(), 0);
  EXPECT_EQ(sheet.label(), "");
  // A length that is no number: the placeholder length and every time at the start.
  sheet.setTakeID("broken");
  EXPECT_TRUE(std::isnan(sheet.duration()));
  EXPECT_EQ(sheet.countLine().toStdString(), "16 frames \u00B7 \u2013:\u2013\u2013");
  for (const auto& cell : sheet.cells()) EXPECT_EQ(cell.toMap()["time"].toDouble(), 0);
}

// These tests write records through the fixture's store and read them back through a FilmModel
// opened on the same folder, so each write has to come before a refresh of the film.
class ContactSheetFilmTest : public DirectingFixture {
protected:
  AppPlaces places;
};

TEST_F(ContactSheetFilmTest, StoredTimesAndTheRenderedSheetComeFromTheTakesIndexRecord) {
  const MediaAsset take = store->read().assets.front();
  // The fingerprint is computed from the asset as stored, which ties the record to this very take.
  TakeIndex record(take.id, IndexState::done, TakeIndex::fingerprintOf(take), 10);
  // Only the path is compared, so no picture is written there.
  record.contactSheet = (places.root / "sheet.jpg").string();
  // The stored times run from 100 to 115, so the cell at index 3 must read 103.
  for (int i = 0; i < 16; ++i) record.sheetTimes.push_back(100 + i);
  store->index().saveTakeIndex(record);
  FilmModel film{std::filesystem::path(folder())};
  film.refresh(true);
  DailiesContactSheet sheet;
  sheet.setFilmObject(&film);
  sheet.setTakeID(QString::fromStdString(take.id));
  EXPECT_EQ(sheet.picture().toStdString(), *record.contactSheet);
  EXPECT_DOUBLE_EQ(sheet.times()[3], 103);
  EXPECT_DOUBLE_EQ(sheet.cells()[3].toMap()["time"].toDouble(), 103);

  // Fifteen stored times are not the sheet's: the computed ones stand.
  record.sheetTimes.pop_back();
  record.updatedAt = 11;
  store->index().saveTakeIndex(record);
  film.refresh(true);
  const double length = take.duration.seconds();
  // Half of the first sixteenth of the take, the same middle-of-the-share rule that gives 2 for a
  // take of 64 seconds.
  EXPECT_DOUBLE_EQ(sheet.times()[0], 0.5 * length / 16);
  film.close();
}

// Shots the look left undescribed say why, as the take's record keeps it.
TEST_F(ContactSheetFilmTest, UndescribedShotsSayWhyTheLookSkippedThem) {
  const MediaAsset take = store->read().assets.front();
  Shot first = shot(0, 1, std::nullopt, {}, false);
  // The helper names its asset "take", so the id has to be replaced with the stored take's before
  // the shot is saved under it.
  first.assetID = take.id;
  store->index().replaceShots(take.id, {first}, {});
  TakeIndex record(take.id, IndexState::done, TakeIndex::fingerprintOf(take), 10);
  // The reason belongs to the take's record and not to a shot. The card puts "Not described yet."
  // in front of it and repeats it word for word, so the expected text below changes with this
  // string.
  record.describeSkipped =
      "The download stopped. mlx-community/Qwen3-VL-8B-Instruct-4bit isn\u2019t available from the model hub.";
  store->index().saveTakeIndex(record);
  FilmModel film{std::filesystem::path(folder())};
  film.refresh(true);
  DailiesShotsRow row;
  row.setFilmObject(&film);
  row.setTakeID(QString::fromStdString(take.id));
  const auto cards = row.cards();
  ASSERT_EQ(cards.size(), 1);
  EXPECT_EQ(
      cards[0].toMap()["description"].toString().toStdString(),
      "Not described yet. The download stopped. mlx-community/Qwen3-VL-8B-Instruct-4bit isn\u2019t available from "
      "the model hub.");
  film.close();
}
