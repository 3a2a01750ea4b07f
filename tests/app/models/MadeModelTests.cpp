/*
 * Exercises the film's model of made items from three sides: which records it holds, what text
 * describes them, and how one of them plays alone. A record is tied to a film asset by carrying
 * the same id, so tests that play something add the asset under that id first, and tests that omit
 * it check that the id moves without any playback. Cases about stored data or playback write to
 * the store and then build a FilmModel on its folder; the text and selection cases run without a
 * store. Playback cases encode one-second files with ffmpeg, so that program has to be launchable
 * by name.
 */
#include "app/AppTestSupport.hpp"
#include "app/kit/PlayerSurface.hpp"
#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"
#include "core/store/MadeStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/play/TakeSource.hpp"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// Fills in a record without creating the file it names or saving anything. Tests override the
// kind, service, times or sources they care about; the asset id is the part that has to match an
// added asset.
MadeRecord record(const std::string& assetID, MadeKind kind = MadeKind::music) {
  MadeRecord r;
  r.assetID = assetID;
  r.kind = kind;
  r.service = "openrouter";
  r.version = "google/lyria-3-clip";
  r.versionName = "Lyria 3 Clip";
  r.asked = "Sparse felt piano";
  r.file = "Made/" + assetID + ".m4a";
  return r;
}

// Reduces records to their ids in the order given, so the comparisons below check order as well as
// membership.
std::vector<std::string> ids(const std::vector<MadeRecord>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.assetID);
  return out;
}

// A second of sound and picture made by ffmpeg, as the film's asset `id`.
MediaAsset madeFile(const fs::path& folder, const std::string& id, const std::string& lavfi) {
  // The given lavfi text is the first input and supplies the picture, the sine tone is the second
  // and supplies the sound; -shortest ends the file with the shorter of the two.
  const fs::path file = folder / (id + ".mov");
  ChildLaunch how;
  how.program = "ffmpeg";
  how.arguments = {"-v",
                   "error",
                   "-y",
                   "-f",
                   "lavfi",
                   "-i",
                   lavfi,
                   "-f",
                   "lavfi",
                   "-i",
                   "sine=frequency=440:duration=1",
                   "-c:v",
                   "libx264",
                   "-preset",
                   "ultrafast",
                   "-pix_fmt",
                   "yuv420p",
                   "-c:a",
                   "aac",
                   "-shortest",
                   file.string()};
  ChildRun made = ChildProcesses::run(how);
  // A non-fatal check, because GoogleTest's ASSERT macros cannot be used in a function that
  // returns a value. With -v error, the text printed on failure holds ffmpeg's errors and not its
  // usual log.
  EXPECT_EQ(made.termination.status, 0) << made.errors;
  MediaAsset asset = MediaInspector::inspect(file, std::nullopt);
  // Replaces whatever id the inspector gave, so that a record built with the same id finds this
  // asset.
  asset.id = id;
  return asset;
}

class MadeModelTest : public FilmFixture {
protected:
  AppPlaces places;

  void addAsset(const MediaAsset& asset) {
    // The revision is read anew on each call, so a second asset added in the same test builds on
    // the first one's change.
    store->update(store->revision(), "add-" + asset.id, "{}", "Added", [&](Project& p) { p.assets.push_back(asset); });
  }
  // Goes to the database file directly, past the store's own writing code, which lets a test plant
  // a payload that saveMade would not produce.
  std::string sql(const std::string& statement) { return sqliteShell(databasePath(), statement); }
};

// The spy is attached after the film has opened, so the first load of made-1 is not counted. A
// full refresh that reads equal records must leave the count at 0, the arrival of made-2 raises it
// to 1, and the failed read at the end must not add another signal.
TEST_F(MadeModelTest, RefreshReadsTheStoreOnlyChangesOnARealChangeAndKeepsRecordsAStoreCannotRead) {
  MediaAsset asset;
  asset.id = "made-1";
  asset.name = "made-1.m4a";
  asset.path = "Made/made-1.m4a";
  asset.duration = MediaTime::fromSeconds(4);
  asset.audio = {AudioStream(1, 0, "Main", 2, 48000, std::nullopt, {})};
  addAsset(asset);
  store->made().saveMade(record("made-1"));

  FilmModel film{fs::path(folder())};
  ASSERT_EQ(ids(film.made().records()), std::vector<std::string>{"made-1"});
  QSignalSpy changed(&film.made(), &MadeModel::recordsChanged);
  film.refresh(true);
  EXPECT_EQ(changed.count(), 0);

  // A new record arrives with its "made.created" event on a partial reload.
  asset.id = "made-2";
  addAsset(asset);
  store->made().saveMade(record("made-2"));
  film.refresh(false);
  EXPECT_EQ(ids(film.made().records()), (std::vector<std::string>{"made-1", "made-2"}));
  EXPECT_EQ(changed.count(), 1);

  // A payload that no longer reads fails the whole list: what is shown stays.
  sql("UPDATE made SET payload = X'00' WHERE id = 'made-2';");
  film.refresh(true);
  EXPECT_EQ(ids(film.made().records()), (std::vector<std::string>{"made-1", "made-2"}));
  EXPECT_EQ(changed.count(), 1);
}

// All three ids start empty, so setting nullopt first is already a repeat: dailies signals once,
// for "made-1", and playing not at all. Provenance gets the same text twice and signals for the
// first only.
TEST(MadeModelIDs, ASetterGivenTheValueHeldTellsNoOne) {
  MadeModel made;
  QSignalSpy provenance(&made, &MadeModel::provenanceIDChanged);
  QSignalSpy dailies(&made, &MadeModel::dailiesIDChanged);
  QSignalSpy playing(&made, &MadeModel::playingIDChanged);
  made.setProvenanceID("answer:made-1");
  made.setProvenanceID("answer:made-1");
  made.setDailiesID(std::nullopt);
  made.setDailiesID("made-1");
  made.setPlayingID(std::nullopt);
  EXPECT_EQ(provenance.count(), 1);
  EXPECT_EQ(dailies.count(), 1);
  EXPECT_EQ(playing.count(), 0);
}

// A record must first match the note; made-other never appears, even for the cut its own turnover
// made. The cut then narrows the rest through resultCutID: cut-2 leads to turnover-t, which keeps
// made-t, drops made-u and keeps made-none because it names no turnover. With no cut, or with
// cut-9, which no turnover lists as its result, there is nothing to narrow by and all three stay.
TEST(MadeModelNotes, TheRecordsOfANoteAreThoseOfTheTurnoverThatMadeTheCutAndThoseOfNone) {
  FilmModel film;
  Turnover t;
  t.id = "turnover-t";
  t.resultCutID = "cut-2";
  Turnover u;
  u.id = "turnover-u";
  u.resultCutID = "cut-3";
  film.state().setTurnovers({t, u});
  std::vector<MadeRecord> records;
  for (const auto& [id, note, turnover] :
       {std::tuple<std::string, std::string, std::optional<std::string>>{"made-t", "feedback-n", "turnover-t"},
        {"made-none", "feedback-n", std::nullopt},
        {"made-u", "feedback-n", "turnover-u"},
        {"made-other", "feedback-other", "turnover-t"}}) {
    MadeRecord r = record(id);
    r.noteID = note;
    r.turnoverID = turnover;
    records.push_back(r);
  }
  film.made().setRecords(records);
  ReviewComment note;
  note.id = "feedback-n";
  const struct {
    const char* why;
    std::optional<std::string> cut;
    std::vector<std::string> expected;
  } cases[] = {
      {"no cut", std::nullopt, {"made-t", "made-none", "made-u"}},
      {"the cut T made", "cut-2", {"made-t", "made-none"}},
      {"the cut U made", "cut-3", {"made-none", "made-u"}},
      {"a cut no turnover made", "cut-9", {"made-t", "made-none", "made-u"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::optional<ReviewCut> cut;
    if (c.cut) cut = ReviewCut(*c.cut, "Cut", 1, "seq", 0);
    EXPECT_EQ(ids(film.made().recordsFor(note, cut, film)), c.expected);
  }
}

TEST(MadeTexts, TheProvenanceLineNamesKindServiceAndTimeInTheUsersZone) {
  // 3 March 2026 14:05 UTC.
  const double march3 = 1772546700;
  // Locale and zone are passed in, so the expected text does not depend on the machine. One
  // instant gives 14:05 in UTC, 15:05 in Berlin (one hour ahead in early March) and 09:05 in New
  // York (five behind). A service without a display name of its own, such as "elsewhere", is shown
  // with a capital first letter.
  const struct {
    MadeKind kind;
    const char* service;
    const char* zone;
    const char* expected;
  } cases[] = {
      {MadeKind::music, "openrouter", "UTC", "Music · OpenRouter · Mar 3 14:05"},
      {MadeKind::slowMotion, "local", "UTC", "Slow motion · This computer · Mar 3 14:05"},
      {MadeKind::shot, "elsewhere", "Europe/Berlin", "New shot · Elsewhere · Mar 3 15:05"},
      {MadeKind::voice, "openrouter", "America/New_York", "Voice · OpenRouter · Mar 3 09:05"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    MadeRecord r = record("made-1", c.kind);
    r.service = c.service;
    r.createdAt = march3;
    EXPECT_EQ(MadeTexts::provenanceLine(r, "en_US", c.zone), c.expected);
  }
}

TEST(MadeTexts, WhereAMadeItemCameFromByKind) {
  // Stands in for the film's take names: asset-a is 3A T2 and every other id is 4B T1, so a
  // mixed-up first and last frame would show in the bridge case.
  auto take = [](const std::string& id) { return id == "asset-a" ? std::string("3A T2") : std::string("4B T1"); };
  // Times are rounded to whole seconds, not cut off: 12.4 gives 0:12 and 19.6 gives 0:20, while
  // 750 gives 12:30. A kind that lacks a part it needs, such as the end of a range or the last
  // frame of a bridge, yields nothing instead of half a text. For a shot, a first frame without a
  // time means a still.
  const struct {
    const char* why;
    MadeKind kind;
    std::optional<MadeFrom> from;
    std::optional<MadeFrame> first, last;
    std::optional<std::string> expected;
  } cases[] = {
      {"changed shot", MadeKind::changedShot, MadeFrom("asset-a", 12.4, 19.6), {}, {}, "3A T2 · 0:12–0:20"},
      {"slow motion without an end", MadeKind::slowMotion, MadeFrom("asset-a", 2), {}, {}, std::nullopt},
      {"upscale without from", MadeKind::upscale, {}, {}, {}, std::nullopt},
      {"bridge", MadeKind::bridge, {}, MadeFrame("asset-a", 3.0), MadeFrame("asset-b", 1.0), "3A T2 to 4B T1"},
      {"bridge without a last frame", MadeKind::bridge, {}, MadeFrame("asset-a", 3.0), {}, std::nullopt},
      {"extension at the head",
       MadeKind::extension,
       MadeFrom("asset-b", 0, std::nullopt, "head"),
       {},
       {},
       "Start of 4B T1"},
      {"extension at the tail", MadeKind::extension, MadeFrom("asset-a", 0, 8.0, "tail"), {}, {}, "End of 3A T2"},
      {"extension without from", MadeKind::extension, {}, {}, {}, std::nullopt},
      {"shot from a still", MadeKind::shot, {}, MadeFrame("asset-a"), {}, "Still: 3A T2"},
      {"shot from a frame", MadeKind::shot, {}, MadeFrame("asset-a", 12.4), {}, "3A T2 at 0:12"},
      {"music from a take", MadeKind::music, MadeFrom("asset-b", 750), {}, {}, "4B T1 at 12:30"},
      {"music from nothing", MadeKind::music, {}, {}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    MadeRecord r = record("made-1", c.kind);
    r.from = c.from;
    r.first = c.first;
    r.last = c.last;
    EXPECT_EQ(MadeTexts::fromText(r, take), c.expected);
  }
}

// A model built without a folder has no asset for the record. The first call still sets the
// playing id, and the second call with the same record clears it, so the toggle works with no
// player behind it.
TEST(MadeModelAlone, InAPreviewOrWithoutItsAssetTheIDMovesAndNothingPlays) {
  FilmModel preview;
  preview.made().playAlone(record("made-1"), preview);
  EXPECT_EQ(preview.made().playingID(), "made-1");
  EXPECT_FALSE(preview.made().hasPlayer());
  preview.made().playAlone(record("made-1"), preview);
  EXPECT_EQ(preview.made().playingID(), std::nullopt);
}

TEST_F(MadeModelTest, PlayingAloneSwitchesStopsAndEndsWithItsItem) {
  addAsset(madeFile(temp.path(), "made-red", "color=c=red:s=64x48:r=25:d=1"));
  addAsset(madeFile(temp.path(), "made-blue", "color=c=blue:s=64x48:r=25:d=1"));
  FilmModel film{fs::path(folder())};
  // Set beforehand so that the later check for false shows a change made by playAlone.
  film.playback().setPlaying(true);

  // One missing from the film plays nothing, and its second call clears it.
  film.made().playAlone(record("made-gone"), film);
  EXPECT_EQ(film.made().playingID(), "made-gone");
  EXPECT_FALSE(film.made().hasPlayer());
  film.made().playAlone(record("made-gone"), film);
  EXPECT_EQ(film.made().playingID(), std::nullopt);

  film.made().playAlone(record("made-red"), film);
  EXPECT_EQ(film.made().playingID(), "made-red");
  EXPECT_FALSE(film.playback().playing());  // the cut's player stops for it
  // The player is absent until something can really play, so this check has to pass before
  // player() is used.
  ASSERT_TRUE(film.made().hasPlayer());
  const quint64 red = film.made().player().currentItem();
  EXPECT_NE(red, 0u);
  EXPECT_EQ(film.made().player().rate(), 1);

  film.made().playAlone(record("made-blue"), film);
  EXPECT_EQ(film.made().playingID(), "made-blue");
  // Switching loads a new item in place of the red one; calling again with the item already
  // playing stops it. The player itself outlives the stop and is merely left without an item.
  EXPECT_NE(film.made().player().currentItem(), red);
  film.made().playAlone(record("made-blue"), film);
  EXPECT_EQ(film.made().playingID(), std::nullopt);
  EXPECT_FALSE(film.made().player().hasItem());

  // Played to its end, the one-second file lets go of the id by itself.
  film.made().playAlone(record("made-red"), film);
  ASSERT_EQ(film.made().playingID(), "made-red");
  EXPECT_TRUE(spinUntil([&] { return !film.made().playingID(); }));
  EXPECT_FALSE(film.made().player().hasItem());
}

// The cut's own player stops, not only its flag: the next tick of a player
// still running would set the flag again, and both would sound at once.
TEST_F(MadeModelTest, PlayingAlonePausesTheCutsPlayer) {
  addAsset(madeFile(temp.path(), "made-red", "color=c=red:s=64x48:r=25:d=1"));
  const MediaAsset shown = madeFile(temp.path(), "cut-blue", "color=c=blue:s=64x48:r=25:d=1");
  FilmModel film{fs::path(folder())};
  FilmPlayer* cut = film.playback().player();
  ASSERT_NE(cut, nullptr);
  // This file is handed to the cut's player by path and is not added to the film, so the cut has
  // something running without a timeline.
  cut->replaceItem(std::make_shared<play::TakeSource>(fs::path(shown.path)));
  cut->play();
  film.playback().setPlaying(true);
  // Without a rate above zero here, the later check for 0 would pass even if playAlone left this
  // player alone.
  ASSERT_GT(cut->rate(), 0);

  film.made().playAlone(record("made-red"), film);
  EXPECT_EQ(film.made().playingID(), "made-red");
  EXPECT_EQ(cut->rate(), 0);
  EXPECT_FALSE(film.playback().playing());
}

TEST_F(MadeModelTest, TheFilePlayingAloneHandsItsPicturesToTheCardsSurface) {
  addAsset(madeFile(temp.path(), "made-red", "color=c=red:s=64x48:r=25:d=1"));
  FilmModel film{fs::path(folder())};
  ASSERT_NE(film.made().surface(), nullptr);
  EXPECT_EQ(film.made().surface()->posted(), 0u) << "nothing plays yet";

  film.made().playAlone(record("made-red"), film);
  ASSERT_EQ(film.made().playingID(), "made-red");
  std::optional<QImage> frame;
  EXPECT_TRUE(spinUntil([&] {
    // Keeps the first picture taken; once there is one, later passes do not take from the surface
    // again.
    if (!frame) frame = film.made().surface()->take();
    return frame.has_value();
  }));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->size(), QSize(64, 48));
  const QColor middle = frame->pixelColor(32, 24);
  // Limits instead of exact values, since H.264 in yuv420p does not return pure red unchanged. The
  // centre pixel of the 64 by 48 picture is read.
  EXPECT_GT(middle.red(), 200) << "the made file's own picture";
  EXPECT_LT(middle.blue(), 60);
}

}  // namespace
}  // namespace korvessan
